// The main window offscreen: what the user does reaches the dialog's logic by
// control id, and the window shows the logic's state.

#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/CLundraxDlgView.h"
#include "app/ui/ControlNames.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterShowPageView.h"
#include "tests/Fixtures.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/app/ui/TextFit.h"
#include "tests/common/textfile/TempFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// Unlike a fixture that opens the window in SetUp, this one leaves it to the test to call
// started(), so that a test can first write the settings file or change the work area that the
// window reads as it starts.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::setSettingsFolder(files.dir());
        // Large enough for the window to open at its normal size; a test that wants it maximised
        // sets a smaller area before started().
        prompt.setWorkArea(rectAt(0, 0, 1600, 1000));
    }

    void TearDown() override
    {
        // The window was built on the dialog, so it goes first.
        view.reset();
        dlg.reset();
    }

    std::string path(const std::string& name) const { return files.path(name); }
    void writeFile(const std::string& name, const std::string& text) const { files.write(name, text); }
    std::string readFile(const std::string& name) const { return TempFiles::read(path(name)); }

    // Builds a fresh dialog and window and waits until it is on screen. A test that calls this
    // again must reset view and then dlg first: assigning dlg here would otherwise destroy the
    // dialog under the old window. The wait is an EXPECT because ASSERT can't be used in a
    // function that returns a value.
    CLundraxDlgView& started()
    {
        dlg = std::make_unique<CLundraxDlg>(prompt, ui, pages);
        view = std::make_unique<CLundraxDlgView>(*dlg, ui);
        view->start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // Loads the pins example table and arranges its pages.
    void loadTable()
    {
        // Tests that open several windows load the table again in the same folder; without
        // overwrite_existing the second copy would throw.
        const std::string table = path("offline_pins.csv");
        std::filesystem::copy_file(fixturePath("offline_pins.csv"), table,
                                   std::filesystem::copy_options::overwrite_existing);
        // A failure leaves this helper but not the calling test. Loading through the controller
        // only fills the data, so the tabs and tree are built by the separate call that follows.
        ASSERT_TRUE(dlg->controller.loadOfflineTable(table.c_str()));
        dlg->buildTabsAndTree();
    }

    template <class W>
    W* widget(int id) const
    {
        return qobject_cast<W*>(view->control(id));
    }

    // Goes from the controller's page to the page object behind it and on to its view. Gives null
    // if no page has that name, for instance before a table is loaded.
    RegisterShowPageView* pageView(const std::string& name) const
    {
        for (const auto& page : dlg->controller.pages) {
            if (page->getName() == name)
                return RegisterShowPageView::of(*RegisterShowPageFactory::pageOf(page.get()));
        }
        return nullptr;
    }

    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < view->tabBar()->count(); ++i)
            texts.append(view->tabBar()->tabText(i));
        return texts;
    }

    // Declared in the order of need: the page factory refers to the prompt, the dispatcher and the
    // view factory, and the dialog is built on all of these.
    TempFiles files;
    FakeUserPrompt prompt;
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    RegisterShowPageFactory pages{ui, prompt, &views};
    std::unique_ptr<CLundraxDlg> dlg;
    std::unique_ptr<CLundraxDlgView> view;
};

TEST_F(MainWindowTest, TheWindowShowsTheDialogsState)
{
    // Written before started(), since the checkbox tested below gets its state from this file at
    // start.
    writeFile("offlinetool.ini", "[Configuration]\nAutoBack=1\n");
    CLundraxDlgView& v = started();
    EXPECT_EQ(v.windowTitle(), "Lundrax 1.0.0");
    EXPECT_TRUE(v.aboutAction()->isVisible());
    EXPECT_EQ(v.aboutAction()->text(), "About Lundrax(&A)...");
    EXPECT_FALSE(v.isMaximized());
    // Every control of the dialog is there under its id, as the logic has it.
    for (int id : dlg->controls().ids()) {
        // Searched by object name, not through control(), so that the naming by id is tested as
        // well.
        QWidget* w = v.findChild<QWidget*>(controlName(id));
        ASSERT_NE(w, nullptr) << id;
        const ControlState& c = dlg->controls().get(id);
        EXPECT_EQ(w->isEnabled(), c.enabled) << id;
        EXPECT_EQ(w->isVisible(), c.visible) << id;
        // The logic keeps edges while QRect takes a position and a size, so the width and height
        // are passed, not right and bottom.
        EXPECT_EQ(w->geometry(), QRect(c.rect.left, c.rect.top, c.rect.width(), c.rect.height())) << id;
    }
    EXPECT_TRUE(widget<QCheckBox>(kAutoBackUp)->isChecked());
    // In a Qt button text a doubled ampersand shows as one; a single one would mark a shortcut
    // letter.
    EXPECT_EQ(widget<QPushButton>(kConnect)->text(), "Connect to Device && Get Ram Value");
    EXPECT_TRUE(widget<QLineEdit>(kBackUpPath)->isReadOnly());

    // Here the change starts in the logic, without any click, and the widgets have to follow it.
    dlg->setItemText(kOfflineTableName, "offline_pins.csv");
    dlg->showCaption();
    EXPECT_EQ(widget<QLineEdit>(kOfflineTableName)->text(), "offline_pins.csv");
    EXPECT_EQ(v.windowTitle(), "Lundrax 1.0.0 offline_pins.csv");
    // The tree and tabs fill the client area below the start address.
    const QRect client = v.clientArea()->rect();
    EXPECT_EQ(v.phaseTree()->geometry().bottom(), client.bottom());
    // QRect::bottom() is the last row inside the rectangle: a field at top 10 with height 20 ends
    // at 29, and the tree then begins at 30.
    EXPECT_EQ(v.phaseTree()->geometry().top(), widget<QLineEdit>(kStartAddress)->geometry().bottom() + 1);
}

TEST_F(MainWindowTest, ClicksTypingAndLeavingAFieldReachTheHandlerOfTheControl)
{
    started();
    std::vector<std::string> calls;
    // The handlers only write down what reached them. The numbers in the strings are plain labels
    // for the comparison below.
    dlg->setHandler(kLoadOfflineTable, ControlEvent::Clicked, [&] { calls.push_back("1002 clicked"); });
    dlg->setHandler(kAutoBackUp, ControlEvent::Clicked, [&] {
        // Reads the state inside the handler, which proves that the logic's copy is updated before
        // the handler runs and not after it.
        calls.push_back(dlg->controls().isChecked(kAutoBackUp) ? "1049 checked" : "1049 unchecked");
    });
    dlg->setHandler(kFilter, ControlEvent::TextChanged, [&] { calls.push_back("1034 " + dlg->controls().text(kFilter)); });
    dlg->setHandler(kFilter, ControlEvent::FocusLost, [&] { calls.push_back("1034 left"); });

    QTest::mouseClick(widget<QPushButton>(kLoadOfflineTable), Qt::LeftButton);
    QTest::mouseClick(widget<QCheckBox>(kAutoBackUp), Qt::LeftButton);
    auto* filter = widget<QLineEdit>(kFilter);
    // Focus events go to the active window, and the FocusLost entry depends on them.
    view->activateWindow();
    filter->setFocus();
    QTest::keyClicks(filter, "Ga");
    // Moving the focus to another field is what ends the editing and yields "1034 left". The two
    // keys before it gave one TextChanged each, with "G" and then "Ga".
    widget<QLineEdit>(kBackUpPath)->setFocus();
    EXPECT_EQ(calls, (std::vector<std::string>{"1002 clicked", "1049 checked", "1034 G", "1034 Ga", "1034 left"}));
    EXPECT_TRUE(dlg->controls().isChecked(kAutoBackUp));
    // A disabled button clicks nothing.
    QTest::mouseClick(widget<QPushButton>(kConnect), Qt::LeftButton);
    EXPECT_EQ(calls.size(), 5u);
}

TEST_F(MainWindowTest, TreeSelectionExpansionAndTabsReachTheLogicAndThePagesFollow)
{
    // The settings give each page a phase number. DefineTable has 5, for which the tree has no
    // phase of its own, so the page is expected under "Unknown".
    writeFile("offlinetool.ini", "[ParmPhase]\nAll=0\nTouch=1\nOrder=2\nDefineTable=5\nHover=3\n");
    CLundraxDlgView& v = started();
    loadTable();
    EXPECT_EQ(tabTexts(), (QStringList{"All", "Touch", "Order", "DefineTable", "Hover"}));
    QTreeWidget* tree = v.phaseTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "All");
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(3)->text(0), "Unknown");
    // The number in a leaf is the page's place among the loaded tabs, not its phase: DefineTable
    // is fourth, so 3, although its phase number is 5. Hover is in the same way "4 Hover".
    EXPECT_EQ(root->child(3)->child(1)->text(0), "3 DefineTable");

    // The pages stand in the tab control at the logic's rectangle; the first shows.
    const Rect r = dlg->pageArea().rect;
    ASSERT_NE(pageView("All"), nullptr);
    // The rectangle compared next is relative to this parent, so the parent has to be right for
    // the position to mean anything.
    EXPECT_EQ(pageView("All")->parentWidget(), v.control(kTabControl));
    EXPECT_EQ(pageView("All")->geometry(), QRect(r.left, r.top, r.width(), r.height()));
    EXPECT_TRUE(pageView("All")->isVisible());
    EXPECT_FALSE(pageView("Hover")->isVisible());

    // The user selects the leaf "4 Hover".
    tree->setCurrentItem(root->child(2)->child(0));
    // The chosen leaf also selects its group: Hover has phase number 3, and the tabs shrink to
    // that phase's page.
    EXPECT_EQ(dlg->currentGroupItem(), dlg->groupItem(CLundraxDlg::kGroupPhase3));
    EXPECT_EQ(tabTexts(), QStringList{"Hover"});
    EXPECT_TRUE(pageView("Hover")->isVisible());
    EXPECT_FALSE(pageView("All")->isVisible());

    // The user expands "Phase 1": its flag is set and its tabs come.
    root->child(0)->setExpanded(true);
    // Expanding is enough to switch the tabs, without selecting the phase.
    EXPECT_TRUE(dlg->groupExpanded(CLundraxDlg::kGroupPhase1));
    EXPECT_EQ(tabTexts(), QStringList{"Touch"});
    root->child(0)->setExpanded(false);
    EXPECT_FALSE(dlg->groupExpanded(CLundraxDlg::kGroupPhase1));

    // The user selects the root, then the third tab.
    tree->setCurrentItem(root);
    // The root brings back the pages of the phases but not DefineTable, which was among the five
    // tabs right after loading. Index 2 below is therefore "Order".
    EXPECT_EQ(tabTexts(), (QStringList{"All", "Touch", "Order", "Hover"}));
    // Changing the index sends the same signal as a click on the tab, so the logic is reached by
    // the usual way.
    v.tabBar()->setCurrentIndex(2);
    EXPECT_EQ(dlg->tabs().current(), 2);
    EXPECT_TRUE(pageView("Order")->isVisible());
    EXPECT_FALSE(pageView("All")->isVisible());
}

TEST_F(MainWindowTest, ResizingTheWindowScalesTheControlsAsTheLogicSays)
{
    CLundraxDlgView& v = started();
    const QSize before = v.clientArea()->size();
    v.resize(v.width() / 2, v.height() / 2);
    // A resize may take effect later, through the event loop, so the test waits for the client
    // area to change before it reads positions.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.clientArea()->size() != before; }));
    // Half the size: the button stands about half as far in, half as wide.
    const Rect load = dlg->controls().rect(kLoadOfflineTable);
    // The tolerance of 2 is for scaling to whole pixels. The last check has none: the widget must
    // stand exactly where the logic says.
    EXPECT_NEAR(load.left, 140, 2);
    EXPECT_NEAR(load.width(), 32, 2);
    EXPECT_NEAR(load.top, 14, 2);
    EXPECT_EQ(widget<QPushButton>(kLoadOfflineTable)->geometry(), QRect(load.left, load.top, load.width(), load.height()));
}

TEST_F(MainWindowTest, ClosingWritesTheFavouritesEscWritesNothingEnterDoesNothing)
{
    const std::string settings = "[Configuration]\nMyFavorite=Gain#\n";
    for (const char* how : {"enter", "esc", "close"}) {
        writeFile("offlinetool.ini", settings);
        CLundraxDlgView& v = started();
        // Differs from the file on purpose. Were the names the same, a wrong write after Enter or
        // Esc could go unnoticed.
        dlg->controller.favoriteNames = {"Gain", "Offset"};
        // QDialog sends finished when it ends, so a count of 0 after Enter shows that the dialog
        // is still running and not merely still visible.
        QSignalSpy finished(&v, &QDialog::finished);
        widget<QLineEdit>(kFilter)->setFocus();
        if (std::string(how) == "enter") {
            QTest::keyClick(widget<QLineEdit>(kFilter), Qt::Key_Return);
            EXPECT_TRUE(v.isVisible());
            EXPECT_EQ(finished.count(), 0);
            EXPECT_EQ(readFile("offlinetool.ini"), settings);
        } else if (std::string(how) == "esc") {
            QTest::keyClick(widget<QLineEdit>(kFilter), Qt::Key_Escape);
            EXPECT_FALSE(v.isVisible());
            EXPECT_EQ(finished.count(), 1);
            EXPECT_EQ(readFile("offlinetool.ini"), settings);
        } else {
            v.close();
            EXPECT_FALSE(v.isVisible());
            EXPECT_EQ(finished.count(), 1);
            // The names are joined by '#' with none at the end: Gain and Offset become
            // "Gain#Offset".
            EXPECT_EQ(readFile("offlinetool.ini"), "[Configuration]\nMyFavorite=Gain#Offset\n");
        }
        view.reset();
        dlg.reset();
    }
}

TEST_F(MainWindowTest, EnterPressesNothingWhereverTheFocusIsSpacePressesTheFocusedButton)
{
    struct Case {
        const char* where;
        // A function and not a pointer, because the widgets exist only once the window for the
        // case has been started.
        std::function<QWidget*()> focus;   // nothing: as the window starts
    };
    const std::vector<Case> cases = {
        {"start-up", [] { return nullptr; }},
        {"page list",
         [this] {
             // Gives the list a current row, so that Enter has a row it could act on.
             QTableView* list = pageView("All")->list();
             list->setCurrentIndex(list->model()->index(0, 0));
             return list;
         }},
        {"phase tree", [this] { return view->phaseTree(); }},
        {"edit field", [this] { return widget<QLineEdit>(kFilter); }},
        {"push button", [this] { return widget<QPushButton>(kLoadOfflineTable); }},
        {"other push button", [this] { return widget<QPushButton>(kSaveImages); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        CLundraxDlgView& v = started();
        // The start-up case skips loading, to test the window in the state in which it opens.
        if (std::string(c.where) != "start-up")
            loadTable();
        QWidget* target = c.focus();
        if (target)
            target->setFocus(Qt::TabFocusReason);
        // Keys go to the chosen widget, else to the one that took the focus at start, else to the
        // window itself.
        QWidget* receiver = target ? target : v.focusWidget() ? v.focusWidget() : &v;
        // Every button is watched, because QDialog would pass Enter on to a default button that
        // need not be the focused one. The spies are held by pointer since a QObject can't be
        // copied or moved into the vector.
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> clicks;
        for (QPushButton* button : v.findChildren<QPushButton*>())
            clicks.emplace_back(button->objectName(), std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
        // Forgets what opening and loading left in the prompt, so that the checks below see just
        // the effects of the keys.
        prompt.clear();

        QTest::keyClick(receiver, Qt::Key_Return);
        // The main Return key and the keypad's Enter are two different keys in Qt, so both are
        // tried.
        QTest::keyClick(receiver, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(prompt.fileRequests().empty());
        EXPECT_TRUE(prompt.shown().empty());
        for (const auto& [name, spy] : clicks)
            EXPECT_EQ(spy->count(), 0) << name.toStdString();
        EXPECT_TRUE(v.isVisible());

        // The counter-test: the same button answers to Space with a file request, so the silence
        // after Enter is not due to a dead button.
        if (std::string(c.where) == "push button") {
            QTest::keyClick(receiver, Qt::Key_Space);
            EXPECT_EQ(prompt.fileRequests().size(), 1u);
        }
        view.reset();
        dlg.reset();
    }
}

TEST_F(MainWindowTest, TheHelpMenusAboutEntryRunsTheAboutCommand)
{
    CLundraxDlgView& v = started();
    int runs = 0;
    prompt.scriptModal([&](ModalForm& form) {
        // Adds 1 for the about form and 0 for any other, so a wrong dialog makes the count fail
        // instead of passing unseen.
        runs += dynamic_cast<AboutForm*>(&form) != nullptr;
        return PromptAnswer::Ok;
    });
    v.aboutAction()->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, ASmallWorkAreaMaximisesTheWindow)
{
    // Replaces the area from SetUp and has to come before started(), which places the window by
    // it.
    prompt.setWorkArea(rectAt(0, 0, 1024, 768));
    CLundraxDlgView& v = started();
    EXPECT_TRUE(dlg->window().maximized);
    EXPECT_TRUE(v.isMaximized());
}

namespace {

// Writes a rectangle for failure messages: x 10, y 20, width 300 and height 200 give "10,20
// 300x200". The local variable of the same name in the loop below hides this function there.
std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

} // namespace

// On a large screen the window stands at the size it was drawn for; on a
// 1024 x 768 one it is maximised, narrower than drawn. Either way it stands
// inside the screen's work area, every control inside the window and every
// caption whole in its control, in a font that the pages take too.
TEST_F(MainWindowTest, TheFirstPlacementStaysInsideTheWorkAreaAndEveryCaptionFits)
{
    struct Case {
        const char* screen;
        bool maximized;
        int fontPixels;
    };
    for (const Case& c : {Case{kLargeScreen, false, MainDialogResource::kFontPixels}, Case{kSmallScreen, true, 9}}) {
        SCOPED_TRACE(c.screen);
        QScreen* screen = screenNamed(c.screen);
        ASSERT_NE(screen, nullptr);
        const QRect area = screen->availableGeometry();
        // The logic gets the work area of the very screen that Qt puts the window on; otherwise
        // the two would place it by different sizes.
        prompt.setWorkArea(rectAt(area.x(), area.y(), area.width(), area.height()));
        // Built by hand instead of by started(), because the screen has to be set between making
        // the window and starting it.
        dlg = std::make_unique<CLundraxDlg>(prompt, ui, pages);
        view = std::make_unique<CLundraxDlgView>(*dlg, ui);
        view->setScreen(screen);
        view->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_EQ(view->isMaximized(), c.maximized);
        // Lets waiting resize and layout events run before any geometry is read.
        QCoreApplication::processEvents();

        // The frame includes the title bar and borders, which also have to be on the screen.
        EXPECT_TRUE(area.contains(view->frameGeometry())) << text(view->frameGeometry());
        const QRect client = view->clientArea()->rect();
        QStringList clippedOnes;
        for (const MainDialogResource::Control& control : MainDialogResource::controls()) {
            QWidget* w = view->control(control.id);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(client.contains(w->geometry())) << control.id;
            const QString text = QString::fromStdString(control.state.text);
            // Controls without a drawn caption, or for which contentsWidth gives a negative
            // result, have no text to measure.
            if (text.isEmpty() || contentsWidth(*w) < 0)
                continue;
            // Shown whole: not shortened, and as wide as the control at most.
            EXPECT_EQ(captionOf(*w), text) << control.id;
            // Collected over the whole loop, so that one failure lists every caption that does not
            // fit.
            const QString c = clipped(*w, text);
            if (!c.isEmpty())
                clippedOnes.append(c);
        }
        EXPECT_TRUE(clippedOnes.isEmpty()) << clippedOnes.join(QStringLiteral("; ")).toStdString();
        // The font drawn for, scaled with the controls, fits as it is.
        EXPECT_EQ(dlg->window().fontPixels, c.fontPixels);
        // The line above checks the size the logic chose, this one that the widget really uses it.
        EXPECT_EQ(view->control(kConnect)->font().pixelSize(), c.fontPixels);
        // The pages take it too, every part of them.
        loadTable();
        RegisterShowPageView* page = pageView("All");
        ASSERT_NE(page, nullptr);
        // The search goes through all levels, so headers and viewports inside the list are
        // included.
        for (const QWidget* part : page->findChildren<QWidget*>())
            EXPECT_EQ(part->font().pixelSize(), c.fontPixels) << part->metaObject()->className();
        view.reset();
        dlg.reset();
    }
}
