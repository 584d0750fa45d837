/*
 * Checks that a page and its view stay the same in both directions. Data goes from the
 * controller's table through the page's grid into the view's model, and a changed record has to
 * show up in the views without a reload by the test. Selections and double clicks go the other
 * way, from the list widget to the page and on to the prompt. Each test loads the pins table with
 * images first, since without it there are no pages. The last test changes the table from a worker
 * thread and expects the model's signals on the UI thread.
 */
#include "app/ui/ControlNames.h"
#include "tests/app/ui/QtPageTestSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QThread>

TEST_F(QtPageTest, EveryPagesViewShowsWhatThePageHolds)
{
    loadPinsWithImages({"a.bin", "b.bin"});
    for (const char* name : {"All", "Touch", "Order", "DefineTable", "Hover", kFavoritePageName}) {
        RegisterShowPage* page = showPage(name);
        RegisterShowPageView* view = viewOf(name);
        ASSERT_NE(view, nullptr) << name;
        QTableView* list = view->list();
        EXPECT_EQ(list->objectName(), controlName(RegisterShowPage::kListControl));
        EXPECT_EQ(view->findChild<QTableView*>(controlName(RegisterShowPage::kListControl)), list);
        EXPECT_TRUE(list->showGrid());
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(view->layout()->contentsMargins(), QMargins(5, 5, 5, 5));

        const ReportGrid& grid = page->grid();
        ASSERT_EQ(view->model()->rowCount(), grid.rowCount()) << name;
        // Hidden columns are counted too, so a column has the same index in the grid, the model
        // and the list.
        ASSERT_EQ(view->model()->columnCount(), 14) << name;
        for (int c = 0; c < grid.columnCount(); ++c) {
            EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString().toStdString(), titles(*page)[c]);
            EXPECT_EQ(list->isColumnHidden(c), c == 0 || c == 5 || c == 12 || c == 13) << name << ' ' << c;
        }
        for (int r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < grid.columnCount(); ++c)
                EXPECT_EQ(shown(*view, r, c).toStdString(), grid.cell(r, c)) << name << ' ' << r << ' ' << c;
            const bool define = grid.cell(r, kColName) == "EN_HOVER";
            // After loading, EN_HOVER is the one row in grey. Further down a disabled record turns
            // grey as well.
            EXPECT_EQ(background(*view, r), define ? kGrey : kWhite) << name << ' ' << r;
        }
    }
    RegisterShowPageView* all = viewOf("All");
    EXPECT_EQ(shown(*all, 0, 2), "MaxX");
    EXPECT_EQ(shown(*all, 0, 3), "1280");

    // The main window shows the off-line addresses; an update reaches the view.
    showPage("All")->setColumnWidth(0, 200);
    // Column 0 was hidden until the page gave it a width, so setting a width also has to bring it
    // into view.
    EXPECT_FALSE(all->list()->isColumnHidden(0));
    EXPECT_EQ(all->list()->columnWidth(0), 200);
    const int index = controller->table->indexOfName("MaxX");
    FwRecord r = controller->getRecord(index);
    // The two values appear in columns 3 and 4, where column 3 showed 1280 before.
    r.values = {11, 22};
    r.enabled = false;
    controller->table->setRecord(index, r, true);
    EXPECT_EQ(shown(*all, 0, 3), "11");
    EXPECT_EQ(shown(*all, 0, 4), "22");
    EXPECT_EQ(background(*all, 0), kGrey);
    // MaxX is the first row on both pages, so one change to the table must repaint two views.
    EXPECT_EQ(background(*viewOf("Touch"), 0), kGrey);
}

TEST_F(QtPageTest, TheSelectionGoesFromTheViewToThePageAndBack)
{
    loadPinsWithImages({"a.bin"});
    RegisterShowPage* touch = showPage("Touch");
    QTableView* list = viewOf("Touch")->list();
    QItemSelection selection;
    // Only some cells of rows 1 and 3 are named; the Rows flag widens the selection to whole rows.
    selection.select(list->model()->index(1, 0), list->model()->index(1, 1));
    selection.select(list->model()->index(3, 2), list->model()->index(3, 2));
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(touch->grid().selectedRows(), (std::vector<int>{1, 3}));

    // Removing MaxY takes its row and selects the one that takes its place.
    controller->table->removeRecord(controller->table->indexOfName("MaxY"), true);
    // With one row gone above it, old row 3 becomes row 2, while row 1 is still selected. The
    // widget's own selection is then checked against the page's.
    EXPECT_EQ(touch->grid().selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, QModelIndex()));

    list->clearSelection();
    EXPECT_TRUE(touch->grid().selectedRows().empty());
}

TEST_F(QtPageTest, ADoubleClickEditsTheRecordOfTheClickedRow)
{
    loadPinsWithImages({"a.bin"});
    RegisterShowPageView* view = viewOf("Touch");
    // The list needs a size and a shown window, or the position of the cell computed below would
    // not be a real one.
    view->resize(900, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    std::string edited;
    prompt.scriptModal([&](ModalForm& form) {
        // Casting to a reference throws if some other form is opened, so the test can't pass with
        // the wrong dialog. Cancel then closes it without taking over any change.
        edited = dynamic_cast<ParameterSettingForm&>(form).getName();
        return PromptAnswer::Cancel;
    });
    const QPoint at = view->list()->visualRect(view->model()->index(2, 2)).center();
    // An item view receives its mouse events in the viewport, and visualRect uses the same
    // coordinates. The single click comes first, as from a real mouse, and must not open a dialog
    // itself.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(prompt.modalRuns(), 1);
    EXPECT_EQ(edited, "TouchLevel");
}

TEST_F(QtPageTest, AWorkersUpdatesReachTheViewsOnTheUiThread)
{
    loadPinsWithImages({"a.bin"});
    RegisterShowPageView* all = viewOf("All");
    int changesOffUiThread = 0;
    // Connected without a receiver object, so the lambda runs directly in whichever thread sends
    // the signal; that is what lets it detect a change made off the UI thread.
    QObject::connect(all->model(), &QAbstractItemModel::dataChanged, [&] {
        if (QThread::currentThread() != qApp->thread())
            ++changesOffUiThread;
    });
    const int maxX = controller->table->indexOfName("MaxX");
    // The event loop keeps running beside the worker, so that updates meant for the UI thread can
    // be carried out there.
    ASSERT_TRUE(runBesideEventLoop([&] {
        for (int v = 1; v <= 100; ++v) {
            FwRecord r = controller->getRecord(maxX);
            r.values[0] = v;
            // Twice the value, so the two columns can't be mixed up: the last round, v = 100, must
            // leave 100 and 200 in the view.
            setText(r.currentValue, std::to_string(v * 2).c_str());
            controller->table->setRecord(maxX, r, true);
        }
        controller->reloadPages();
    }));
    EXPECT_EQ(changesOffUiThread, 0);
    EXPECT_EQ(shown(*all, 0, 3), "100");
    EXPECT_EQ(shown(*all, 0, all->page().getColumnIndex(kColCurrentValue)), "200");
    EXPECT_EQ(shown(*viewOf("Touch"), 0, 3), "100");
}
