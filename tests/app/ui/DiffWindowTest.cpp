// The comparison window offscreen: the main window's Diff button opens
// windows of their own beside it that go when closed, the list draws the
// logic's rows with their colours and hidden SerialNums, the controls reach
// the logic by id, and the value editor takes whole numbers only and stays
// open for one that does not fit its field.

#include "app/model/dialogs/DiffParmEditForm.h"
#include "app/ui/CDiffDlgView.h"
#include "app/ui/ControlNames.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/DiffParmEditDlg.h"
#include "app/ui/ReportGridModel.h"
#include "app/ui/ReportGridView.h"
#include "tests/app/model/diff/DiffTestSupport.h"
#include "tests/app/ui/ProgramOnScreen.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <climits>
#include <filesystem>

using namespace difftest;

namespace {

// Closing a window with WA_DeleteOnClose only posts its deletion. This carries out the pending
// deletions at once, so a test can check right after that the window is gone.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window over a logic that a fake prompt answers, with its controller
// pages drawn by nothing.
class DiffViewTest : public DiffTest {
protected:
    void SetUp() override
    {
        DiffTest::SetUp();
        // The logic that the base fixture made moves into the view, so dlg is empty from here on
        // and logic() is the way to reach it.
        view = new CDiffDlgView(std::move(dlg));
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.data()));
    }
    void TearDown() override
    {
        // A test may have closed the window already; the QPointer is then null and the delete does
        // nothing. The view goes first because it owns the logic built on the base fixture.
        delete view.data();
        DiffTest::TearDown();
    }

    CDiffDlg& logic() const { return view->dlg(); }
    // Gives null if the id is unknown or its control is of another class, so the type asked for is
    // checked as well.
    template <class W>
    W* widget(int id) const
    {
        return qobject_cast<W*>(view->control(id));
    }
    // A file name is queued in the fake prompt before the click, because the click itself asks for
    // the file. Without one, nothing is queued.
    void click(int id, const std::string& file = std::string())
    {
        if (!file.empty())
            prompt.scriptFiles({file});
        QTest::mouseClick(widget<QAbstractButton>(id), Qt::LeftButton);
    }
    QModelIndex at(int row, int column) const { return view->list()->model()->index(row, column); }
    // Reads the colour the model hands to the view for painting, not pixels from the screen.
    QColor background(int row) const { return at(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(); }

    QPointer<CDiffDlgView> view;
};

} // namespace

TEST_F(DiffViewTest, ListDrawsTheRowsWithTheirColoursAndHidesTheSerialNums)
{
    // Each side gets its table and then its image; write() returns the path, which becomes the
    // answer to the file question.
    click(CDiffDlg::kLoadExperimentalTable, write("left/left.csv", byteTable(kLeftRegisters)));
    click(CDiffDlg::kLoadControlTable, write("right/right.csv", byteTable(kRightRegisters)));
    click(CDiffDlg::kLoadExperimentalImage, write("left/left.bin", leftImage()));
    click(CDiffDlg::kLoadControlImage, write("right/right.bin", rightImage()));
    // The fields show the bare file name, without the folder it was loaded from.
    EXPECT_EQ(widget<QLineEdit>(CDiffDlg::kExperimentalTableName)->text(), "left.csv");
    EXPECT_EQ(widget<QLineEdit>(CDiffDlg::kControlImageName)->text(), "right.bin");
    click(CDiffDlg::kStartDiff);
    ASSERT_TRUE(prompt.texts().empty());

    QTableView* list = view->list();
    EXPECT_EQ(list->objectName(), controlName(CDiffDlg::kList));
    ASSERT_EQ(list->model()->rowCount(), 9);
    const QStringList titles = {"Index", "Experimental value", "Register name", "Control value",
                                "Experimental SerialNum", "Control SerialNum"};
    for (int c = 0; c < 6; ++c) {
        // The two SerialNum columns are hidden in the view but remain in the model with titles and
        // texts, so all six are compared.
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(list->isColumnHidden(c), c >= 4) << c;
    }
    // The logic's widths; the Index column (40) no narrower than its title.
    EXPECT_EQ(list->columnWidth(2), 260);
    EXPECT_GE(list->columnWidth(0), 40);
    EXPECT_GE(list->columnWidth(0), list->horizontalHeader()->sectionSizeHint(0));
    EXPECT_EQ(at(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // Only the Index column is known to ask for centring here; the value column gives no alignment
    // and gets the view's default.
    EXPECT_FALSE(at(0, 1).data(Qt::TextAlignmentRole).isValid());
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(at(r, c).data().toString().toStdString(), logic().list().cell(r, c));
    }
    // White, magenta (Wide), light green (OnlyLeft), light blue (OnlyRight),
    // the Windows values turned into Qt colours.
    const int wide = rowOf("Wide");
    EXPECT_EQ(background(rowOf("Alpha")), QColor(255, 255, 255));
    EXPECT_EQ(background(wide), QColor(0xFF, 0x00, 0xFF));
    // Windows colours keep red in the lowest byte, Qt's constructor takes it first. White and
    // magenta read the same either way round, so the two light colours are what would reveal a
    // swap: AD FF 2F would turn into 2F FF AD.
    EXPECT_EQ(background(rowOf("OnlyLeft")), QColor(0xAD, 0xFF, 0x2F));
    EXPECT_EQ(background(rowOf("OnlyRight")), QColor(0x97, 0xCB, 0xFF));

    // Selecting in the view selects in the logic; copying repaints the row.
    list->selectRow(wide);
    EXPECT_EQ(logic().list().selectedRows(), std::vector<int>{wide});
    click(CDiffDlg::kCopyToControl);
    EXPECT_EQ(at(wide, CDiffDlg::kColControlValue).data().toString(), "-1");
    // After the copy both sides hold -1, so the row is no longer a difference and turns from
    // magenta to white.
    EXPECT_EQ(background(wide), QColor(255, 255, 255));

    // A double click edits the row through the editor.
    prompt.scriptModal([](ModalForm& form) {
        dynamic_cast<DiffParmEditForm&>(form).controlValue = 7;
        return PromptAnswer::Ok;
    });
    // Mouse events go to the viewport, whose coordinates visualRect() uses.
    const QPoint cell = list->visualRect(at(wide, 2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(prompt.modalRuns(), 1);
    EXPECT_EQ(at(wide, CDiffDlg::kColControlValue).data().toString(), "7");
    // The edit lands in the working copy tmpBinary_right.bin. Wide fills the four bytes from 0xC,
    // high byte first, so 7 is stored as 00 00 00 07.
    EXPECT_TRUE(
        sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), {{0xC, 0}, {0xD, 0}, {0xE, 0}, {0xF, 7}})));
}

TEST_F(DiffViewTest, FilterOnlyDiffAndTheKeysReachTheLogic)
{
    click(CDiffDlg::kLoadExperimentalTable, write("left/left.csv", byteTable(kLeftRegisters)));
    click(CDiffDlg::kLoadControlTable, write("right/right.csv", byteTable(kRightRegisters)));
    QLineEdit* filter = widget<QLineEdit>(CDiffDlg::kFilter);
    QTest::keyClicks(filter, "ETA");
    EXPECT_EQ(logic().controls().text(CDiffDlg::kFilter), "ETA");
    // The control keeps the text as typed while the logic holds it in lower case, so the filter
    // matches in any case.
    EXPECT_EQ(logic().filter(), "eta");
    EXPECT_EQ(view->list()->model()->rowCount(), 2);

    auto* onlyDiff = widget<QCheckBox>(CDiffDlg::kOnlyDiff);
    EXPECT_EQ(onlyDiff->text(), "Only Diff");
    click(CDiffDlg::kOnlyDiff);
    EXPECT_TRUE(logic().onlyDiff());
    EXPECT_TRUE(onlyDiff->isChecked());
    EXPECT_EQ(widget<QPushButton>(CDiffDlg::kCopyToControl)->text(), "Copy  -->");
    EXPECT_EQ(widget<QPushButton>(CDiffDlg::kCopyToExperimental)->text(), "<-- Copy ");

    // Enter clicks no button; Esc closes the window, which goes.
    const std::size_t requests = prompt.fileRequests().size();
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(prompt.fileRequests().size(), requests);
    EXPECT_TRUE(view->isVisible());
    QTest::keyClick(filter, Qt::Key_Escape);
    deleteClosedWindows();
    // The QPointer turns null with the deletion, and TearDown then has nothing left to delete.
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(prompt.texts().empty());
}

TEST(DiffWindow, TheDiffButtonOpensWindowsBesideTheMainWindowThatGoWhenClosed)
{
    ProgramOnScreen screen;
    ASSERT_TRUE(screen.shown);
    ProgramWindow& program = screen.program;
    const TempFiles& files = screen.files;

    auto* diff = qobject_cast<QPushButton*>(program.window.control(kDiff));
    ASSERT_NE(diff, nullptr);
    QTest::mouseClick(diff, Qt::LeftButton);
    // The second click gets through because the first window is not modal; two clicks give two
    // separate windows.
    QTest::mouseClick(diff, Qt::LeftButton);
    const QList<CDiffDlgView*> windows = program.window.findChildren<CDiffDlgView*>();
    ASSERT_EQ(windows.size(), 2);
    for (CDiffDlgView* w : windows) {
        EXPECT_TRUE(w->isVisible());
        // They are top-level windows even though the main window is their parent, which ties their
        // lifetime to it.
        EXPECT_TRUE(w->isWindow());
        EXPECT_FALSE(w->isModal());
        EXPECT_EQ(w->parentWidget(), &program.window);
        EXPECT_EQ(w->windowTitle(), "Diff Dialog");
        EXPECT_EQ(w->objectName(), controlName(CDiffDlg::kDialogId));
        EXPECT_EQ(w->dlg().list().columnCount(), 6);
    }

    // A message of the window the user is in belongs to that window.
    CDiffDlgView* first = windows[0];
    first->raise();
    first->activateWindow();
    // Activation takes effect through events, so it is waited for; the owner of the message below
    // depends on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isActiveWindow(); }, 2000));
    QString text;
    // Both results are kept outside the lambda and checked after the click has returned.
    QWidget* owner = nullptr;
    {
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        // No table is loaded, so starting the comparison brings up the message. The answerer lives
        // only in this block, so it is gone before the next one is set up.
        QTest::mouseClick(qobject_cast<QPushButton*>(first->control(CDiffDlg::kStartDiff)), Qt::LeftButton);
    }
    EXPECT_EQ(text, "Please load experimental table!");
    EXPECT_EQ(owner, first);
    // So does the next one, asked while no window is active yet (the window
    // manager has not given the focus back after the first box).
    owner = nullptr;
    // Clears the active window, so the owner of the next box has to come from somewhere other than
    // activeWindow().
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    {
        ModalAnswerer answerer([&](QWidget* modal) {
            owner = modal->parentWidget();
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(qobject_cast<QPushButton*>(first->control(CDiffDlg::kStartDiff)), Qt::LeftButton);
    }
    EXPECT_EQ(owner, first);

    // A closed window goes with its working copies; the other stays.
    const std::string table = files.write("left.csv", byteTable(kLeftRegisters));
    const std::string image = files.write("left.bin", leftImage());
    FwRecordController& group = first->dlg().experimental;
    // The table comes before the image, and loading the image is what is expected to leave the
    // working copy tmpBinary_left.bin beside it.
    ASSERT_TRUE(group.loadOfflineTable(table.c_str()));
    group.setBinSelection(1);
    ASSERT_TRUE(group.loadBin(image.c_str()));
    // Asserted before closing, or its absence afterwards would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(files.path("tmpBinary_left.bin")));
    // first is a plain pointer and dangles once the window is deleted; this one turns null and can
    // still be asked.
    QPointer<CDiffDlgView> closing = first;
    first->close();
    deleteClosedWindows();
    EXPECT_TRUE(closing.isNull());
    EXPECT_FALSE(std::filesystem::exists(files.path("tmpBinary_left.bin")));
    EXPECT_EQ(program.window.findChildren<CDiffDlgView*>().size(), 1);
}

// Runs the editor once for each case, starting from 10 and -20. The accepted cases must hand over
// what was typed; the cancelled one must leave both numbers as they were, whatever the fields
// held.
TEST(DiffWindow, TheEditorTakesWholeNumbersOverTheIntRange)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    struct Case {
        bool ok;
        const char* experiment;   // typed over the field's text
        const char* control;
        int experimentAfter;
        int controlAfter;
    };
    const Case cases[] = {
        {true, "-2147483648", "2147483647", INT_MIN, INT_MAX},
        // Letters and a second sign are refused as they are typed.
        {true, "1x2", "-3-", 12, -3},
        {false, "5", "6", 10, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.experiment);
        DiffParmEditForm form(prompt);
        form.experimentValue = 10;
        form.controlValue = -20;
        // Filled while the editor is open and compared after it has closed. It stays 0, 0 if the
        // answerer never gets that far, so the comparison also shows that it ran.
        std::pair<int, int> shown{};
        QStringList labels;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dlg = qobject_cast<DiffParmEditDlg*>(modal);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Parameter Editor");
            EXPECT_EQ(dlg->objectName(), controlName(DiffParmEditForm::kDialogId));
            for (QLabel* label : dlg->findChildren<QLabel*>())
                labels.append(label->text());
            shown = {dlg->experimentField()->value(), dlg->controlField()->value()};
            EXPECT_EQ(dlg->experimentField()->minimum(), INT_MIN);
            EXPECT_EQ(dlg->experimentField()->maximum(), INT_MAX);
            EXPECT_EQ(dlg->controlField()->objectName(), controlName(DiffParmEditForm::kControlField));
            for (auto [field, typed] : {std::make_pair(dlg->experimentField(), c.experiment),
                                        std::make_pair(dlg->controlField(), c.control)}) {
                // Selecting all makes the typed text replace the old number instead of being added
                // to it.
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            auto* button = dlg->findChild<QPushButton*>(
                controlName(c.ok ? kOkButtonId : kCancelButtonId));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), c.ok ? "Ok" : "Cancel");
            button->click();
        });
        // Returns once the answerer has pressed the button of this case.
        EXPECT_EQ(prompt.runModal(form), c.ok ? PromptAnswer::Ok : PromptAnswer::Cancel);
        EXPECT_EQ(shown, std::make_pair(10, -20));
        EXPECT_TRUE(labels.contains("Experiment Value"));
        EXPECT_TRUE(labels.contains("Control Value"));
        EXPECT_EQ(form.experimentValue, c.experimentAfter);
        EXPECT_EQ(form.controlValue, c.controlAfter);
    }
}

TEST(DiffWindow, TheEditorStaysOpenForAValueThatDoesNotFitItsField)
{
    FakeUserPrompt prompt;
    DiffParmEditForm form(prompt);
    // Eight bits can be read as signed or unsigned, so the editor takes anything from -128 to 255;
    // 300 lies outside both.
    form.experimentBits = 8;
    form.controlBits = 8;
    DiffParmEditDlg dlg(form);
    dlg.show();
    auto* ok = dlg.findChild<QPushButton*>(controlName(kOkButtonId));
    ASSERT_NE(ok, nullptr);
    dlg.experimentField()->selectAll();
    QTest::keyClicks(dlg.experimentField(), "300");
    ok->click();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Experiment Value must be between -128 and 255."});
    EXPECT_TRUE(dlg.isVisible());
    // The result is 0 before a dialog finishes and also after a rejection, so it is the visible
    // window that shows the editor still open.
    EXPECT_EQ(dlg.result(), 0);

    dlg.experimentField()->selectAll();
    // The lowest value allowed is accepted, which shows that the bound itself belongs to the
    // range.
    QTest::keyClicks(dlg.experimentField(), "-128");
    ok->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(form.experimentValue, -128);
}
