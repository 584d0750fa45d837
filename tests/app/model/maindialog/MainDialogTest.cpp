// The main dialog's set-up from the settings files, its caption, placement,
// resizing, the about command, control events, posted messages and its end.

#include "app/model/window/DialogGeometry.h"
#include "app/model/dialogs/ProgressState.h"
#include "platform/Version.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"
#include "tests/app/model/pages/QueueDispatcher.h"

namespace {

// Drives CLundraxDlg without a real window: the tests call the handlers a window would call, then
// read back the state kept for window, controls, tabs and pages. The fixture's make() and
// started() destroy the dialog before them, so a reference from an earlier call must not be used
// again. Settings files have to be written before started(), because building and setting up the
// dialog reads them. The message test stands apart: it builds its own dialog on a queue, so that a
// second thread can post while the test's thread decides when the posted calls run.
const char* const kSettings = "[DisplayMode]\r\n"
                              "Direction=1\r\n"
                              "[Configuration]\r\n"
                              "AutoBack=1\r\n"
                              "MyFavorite=Gain#Offset\r\n"
                              "[FwType]\r\n"
                              "MTU=1\r\n";

} // namespace

TEST_F(MainDialogTest, StartUpReadsBothSettingsFilesAndSetsTheControls)
{
    // This file has CRLF line ends and the on-line one plain LF; both must parse. Its text is
    // compared again at the end, so start-up may not even normalise the line ends.
    writeFile("offlinetool.ini", kSettings);
    writeFile("onlinetool.ini", "[BootFlow]\nQueryRecal=TRUE-and-more-text\n");
    // Must come before started(), because onInitDialog places the window on the work area.
    prompt.setWorkArea(rectAt(0, 0, 1920, 1040));
    CLundraxDlg& d = started();

    EXPECT_EQ(platform::programFileVersion(), "1.0.0");
    EXPECT_EQ(d.baseCaption(), "Lundrax 1.0.0");
    EXPECT_EQ(d.window().caption, "Lundrax 1.0.0");
    EXPECT_EQ(d.window().aboutMenuText, "About Lundrax(&A)...");
    EXPECT_EQ(d.displayDirection(), 1);
    EXPECT_TRUE(d.tabs().vertical());
    EXPECT_EQ(d.autoBack, 1);
    EXPECT_TRUE(d.controls().isChecked(kAutoBackUp));
    EXPECT_TRUE(d.controls().isChecked(kMtu));
    // The value is kept to ten characters: of "TRUE-and-more-text" the part "TRUE-and-m" is left,
    // and the rest is dropped without an error.
    EXPECT_EQ(d.queryRecal(), "TRUE-and-m");
    EXPECT_EQ(d.controller.favoriteNames, (std::vector<std::string>{"Gain", "Offset"}));
    EXPECT_FALSE(d.allMode());
    EXPECT_FALSE(d.favoritesView());
    EXPECT_EQ(d.busy, 0);
    EXPECT_TRUE(d.controls().get(kBackUpPath).readOnly);
    // Entry 0 stands for all images, so it is there and selected before an image is loaded; image
    // n then sits at entry n + 1.
    EXPECT_EQ(d.controls().items(kImageCombo), std::vector<std::string>{"All bin files"});
    EXPECT_EQ(d.controls().current(kImageCombo), 0);
    EXPECT_EQ(d.controller.binSelection, 0);
    EXPECT_FALSE(d.controls().isVisible(kAddRecord));
    EXPECT_FALSE(d.controls().isVisible(kDeleteRecord));

    EXPECT_EQ(disabled(), kDisabledAtStart);
    // Start-up reads the settings and writes nothing.
    EXPECT_EQ(readFile("offlinetool.ini"), kSettings);
}

// Without the files each setting falls back to its default, the text "False" for QueryRecal
// included, and reading must not create the files as a side effect.
TEST_F(MainDialogTest, MissingSettingsGiveTheDefaults)
{
    CLundraxDlg& d = started();
    EXPECT_EQ(d.displayDirection(), 0);
    EXPECT_FALSE(d.tabs().vertical());
    EXPECT_EQ(d.autoBack, 0);
    EXPECT_FALSE(d.controls().isChecked(kAutoBackUp));
    EXPECT_FALSE(d.controls().isChecked(kMtu));
    EXPECT_EQ(d.queryRecal(), "False");
    EXPECT_TRUE(d.controller.favoriteNames.empty());
    EXPECT_FALSE(exists("offlinetool.ini"));
    EXPECT_FALSE(exists("onlinetool.ini"));
}

TEST_F(MainDialogTest, TheWindowIsPlacedOnTheWorkArea)
{
    struct Case {
        Rect workArea;
        Rect placed;
        bool maximized;
    };
    // The window starts at left 352 and is 1216 wide, so it needs 1568 pixels. At 1920 it keeps
    // its place; at 1280 it moves to 1280 - 1216 = 64; at 1024 even left 0 is not enough and the
    // width is cut to 1024. Top and height come from the work area in each case.
    const std::vector<Case> cases = {
        {rectAt(0, 0, 1920, 1040), rectAt(352, 0, 1216, 1040), false},
        {rectAt(0, 40, 1920, 801), rectAt(352, 40, 1216, 801), false},
        // The window stays inside the work area, moved left and narrowed.
        {rectAt(0, 0, 1280, 800), rectAt(64, 0, 1216, 800), true},
        {rectAt(0, 0, 1024, 768), rectAt(0, 0, 1024, 768), true},
    };
    for (const Case& c : cases) {
        prompt.setWorkArea(c.workArea);
        make();
        // Set before onInitDialog, which adjusts the rectangle it finds; starting from the same
        // one in each turn makes the result depend on the work area alone.
        dlg->setWindowRect(rectAt(352, 100, 1216, 839));
        dlg->onInitDialog();
        EXPECT_EQ(dlg->window().rect, c.placed);
        EXPECT_EQ(dlg->window().maximized, c.maximized);
    }
}

TEST_F(MainDialogTest, TheCaptionNamesTheOfflineTable)
{
    CLundraxDlg& d = started();
    d.controls().setText(kOfflineTableName, "offline_pins.csv");
    // buildCaption returns the text and showCaption puts it into the window. The blank before the
    // table name is added only with a name, so clearing the name brings back the bare base
    // caption.
    EXPECT_EQ(d.buildCaption(), "Lundrax 1.0.0 offline_pins.csv");
    d.showCaption();
    EXPECT_EQ(d.window().caption, "Lundrax 1.0.0 offline_pins.csv");
    d.controls().setText(kOfflineTableName, "");
    d.showCaption();
    EXPECT_EQ(d.window().caption, "Lundrax 1.0.0");
    // Without a version the caption keeps its blank.
    EXPECT_EQ(CLundraxDlg::baseCaptionOf("Lundrax", ""), "Lundrax ");
}

TEST_F(MainDialogTest, ClosingWritesTheFavouritesEscAndEnterDoNot)
{
    struct Case {
        std::string saved;
        std::vector<std::string> names;
    };
    // "Gain#" is two names, the second empty, while an empty value is no name at all. Splitting
    // and joining must keep that difference, or closing would change the file.
    const std::vector<Case> cases = {
        {"Gain#Offset", {"Gain", "Offset"}},
        {"Gain#", {"Gain", ""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::string before = "[Configuration]\nAutoBack=0\nMyFavorite=" + c.saved + "\n[Other]\nKey=1\n";
        writeFile("offlinetool.ini", before);
        started();
        EXPECT_EQ(dlg->controller.favoriteNames, c.names);

        // onOK gets the id of the control it came from; with an id other than kOkControl it leaves
        // the dialog open.
        dlg->onOK(kOfflineTableName);   // Enter with the focus anywhere
        EXPECT_FALSE(dlg->window().ended);
        dlg->onCancel();                // Esc
        EXPECT_TRUE(dlg->window().ended);
        EXPECT_FALSE(dlg->window().endedWithOk);
        EXPECT_EQ(readFile("offlinetool.ini"), before);

        // A fresh dialog is needed, as the one before has already ended. It reads the same file,
        // so writing the unchanged list must give back the same text, the other sections and keys
        // included.
        started();
        dlg->onClose();
        EXPECT_TRUE(dlg->window().ended);
        EXPECT_EQ(readFile("offlinetool.ini"), before) << c.saved;
    }

    // A changed list is written as it stands, whole.
    writeFile("offlinetool.ini", "");
    started();
    // Joined with '#', the 500 names make 6390 + 499 = 6889 characters, so a length limit like the
    // one on QueryRecal would show up here as lost names.
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i)
        many.push_back("Parameter_" + std::to_string(i));
    dlg->controller.favoriteNames = many;
    dlg->onClose();
    started();
    EXPECT_EQ(dlg->controller.favoriteNames, many);
}

TEST_F(MainDialogTest, OnlyTheOkControlEndsTheDialogWithOk)
{
    CLundraxDlg& d = started();
    d.onOK(CLundraxDlg::kOkControl);
    EXPECT_TRUE(d.window().ended);
    EXPECT_TRUE(d.window().endedWithOk);
}

TEST_F(MainDialogTest, TheAboutCommandsRunTheAboutBox)
{
    CLundraxDlg& d = started();
    struct Case {
        int command;
        bool handled;
    };
    // The cases fit a comparison with the low four bits cleared, bits Windows keeps for itself in
    // system commands: 0x1F becomes 0x10 and is handled, while 0x0F becomes 0 and 0x20 stays 0x20.
    // 0xF060 is the system's own close command and must be left to it.
    const std::vector<Case> cases = {{0x10, true}, {0x1F, true}, {0x20, false}, {0x0F, false}, {0xF060, false}};
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // The answer holds a reference to shown, which lives for one turn of the loop, so it must
        // not run after that turn.
        prompt.scriptModal([&](ModalForm& form) {
            auto* about = dynamic_cast<AboutForm*>(&form);
            EXPECT_NE(about, nullptr);
            shown.push_back(std::string(about->kCaption) + "|" + about->kText);
            return PromptAnswer::Ok;
        });
        // Taking the difference keeps the dialogs run in earlier turns out of the count.
        const int before = prompt.modalRuns();
        EXPECT_EQ(d.onSysCommand(c.command), c.handled) << c.command;
        EXPECT_EQ(prompt.modalRuns() - before, c.handled ? 1 : 0);
        if (c.handled)
            EXPECT_EQ(shown, std::vector<std::string>{"About Lundrax|Lundrax, 1.0 version"});
        prompt.clear();
    }
}

TEST_F(MainDialogTest, ResizingPlacesTheTreeOnceThenScalesEveryControl)
{
    CLundraxDlg& d = make();
    // Before set-up the tab control does not exist: nothing moves.
    const Rect load = d.controls().rect(kLoadOfflineTable);
    // This size must not be remembered either: as a base it would make the 1200 x 900 below scale
    // the controls instead of counting as the first size.
    d.onSize(600, 400);
    EXPECT_EQ(d.controls().rect(kLoadOfflineTable), load);

    d.onInitDialog();
    d.onSize(1200, 900);
    // The first size stretches tree and tab control to the client's bottom edge, and the tab
    // control to 20 pixels from its right edge: 1200 - 20 = 1180.
    EXPECT_EQ(d.controls().rect(kPhaseTree), (Rect{20, 286, 180, 900}));
    EXPECT_EQ(d.controls().rect(kTabControl), (Rect{185, 286, 1180, 900}));
    EXPECT_EQ(d.controls().rect(kLoadOfflineTable), load);
    // The tab control is 995 x 614; margins of 10 at the sides and 20 above and below leave 985
    // and 594 as the far edges.
    EXPECT_EQ(d.pageArea().rect, (Rect{10, 20, 985, 594}));

    // Minimised and restored: nothing moves.
    std::map<int, Rect> before;
    for (int id : d.controls().ids())
        before[id] = d.controls().rect(id);
    // A size of 0 x 0 must not become the base for the next scaling, as there is no ratio from
    // zero. The following 1200 x 900 is then compared with the last real size and changes nothing.
    d.onSize(0, 0);
    d.onSize(1200, 900);
    for (int id : d.controls().ids())
        EXPECT_EQ(d.controls().rect(id), before[id]) << id;

    // Half of 1200 x 900, so each edge is halved and fractions are cut: the tab control's left
    // edge 185 becomes 92, not 92.5.
    d.onSize(600, 450);
    EXPECT_EQ(d.controls().rect(kLoadOfflineTable), (Rect{140, 14, 172, 26}));
    EXPECT_EQ(d.controls().rect(kPhaseTree), (Rect{10, 143, 90, 450}));
    EXPECT_EQ(d.controls().rect(kTabControl), (Rect{92, 143, 590, 450}));
    // The pages follow the tab control: 498 x 307 less the margins.
    EXPECT_EQ(d.pageArea().rect, (Rect{10, 20, 488, 287}));
    // No control may have an id outside the scaled range, or resizing by that range would leave it
    // behind.
    for (int id : d.controls().ids()) {
        EXPECT_GE(id, kFirstScaledControl);
        EXPECT_LE(id, kLastScaledControl);
    }
}

TEST_F(MainDialogTest, AFirstSizeNarrowerThanTheResourceTakesTheControlsAcrossAndTheFontAlong)
{
    CLundraxDlg& d = started();
    EXPECT_EQ(d.window().fontPixels, MainDialogResource::kFontPixels);
    std::map<int, Rect> resource;
    for (int id : d.controls().ids())
        resource[id] = d.controls().rect(id);

    // A 1024 x 768 work area: the client is 1024 x 745; the controls keep
    // their heights and go across by 1024/1200.
    d.onSize(1024, 745);
    for (int id : d.controls().ids()) {
        const Rect r = d.controls().rect(id);
        EXPECT_LE(r.right, 1024) << id;
        if (id == kPhaseTree || id == kTabControl)
            continue;
        // The height is 745 on both sides of the ratio, so only left and right change. Tree and
        // tab control are skipped above because they are placed from the client's edges, not
        // scaled.
        EXPECT_EQ(r, geometry::scaleRect(resource[id], 1200, 745, 1024, 745)) << id;
    }
    EXPECT_EQ(d.controls().rect(kReset), (Rect{948, 230, 1017, 256}));
    EXPECT_EQ(d.controls().rect(kConnect), (Rect{711, 28, 909, 52}));
    EXPECT_EQ(d.controls().rect(kPhaseTree), (Rect{20, 286, 180, 745}));
    EXPECT_EQ(d.controls().rect(kTabControl), (Rect{185, 286, 1004, 745}));
    EXPECT_EQ(d.window().fontPixels, 9);

    // Later sizes scale from this one, the font along: back to the
    // resource's width at this height gives the resource's places (less
    // what the truncations lost) and font.
    d.onSize(1200, 745);
    // Each scaling cuts fractions: a right edge of 1017 returns as 1017 * 1200 / 1024 = 1191.8,
    // cut to 1191. Hence the tolerance of 2 instead of equality.
    EXPECT_NEAR(d.controls().rect(kReset).left, resource[kReset].left, 2);
    EXPECT_NEAR(d.controls().rect(kReset).right, resource[kReset].right, 2);
    EXPECT_EQ(d.window().fontPixels, MainDialogResource::kFontPixels);
    // Minimised, the font stays; half the size halves it (down to the least).
    d.onSize(0, 0);
    EXPECT_EQ(d.window().fontPixels, MainDialogResource::kFontPixels);
    d.onSize(1200, 745);
    d.onSize(600, 745);
    EXPECT_EQ(d.window().fontPixels, geometry::kMinFontPixels);
}

TEST_F(MainDialogTest, AFirstSizeAsWideAsTheResourceOrWiderLeavesTheControlsAndTheFont)
{
    // One client is exactly 1200 wide and tall, the other wider but low: the width alone decides
    // whether the first size scales the controls.
    for (const Rect& client : {rectAt(0, 0, 1200, 1150), rectAt(0, 0, 1500, 700)}) {
        CLundraxDlg& d = started();
        std::map<int, Rect> resource;
        for (int id : d.controls().ids())
            resource[id] = d.controls().rect(id);
        d.onSize(client.width(), client.height());
        for (int id : d.controls().ids()) {
            if (id != kPhaseTree && id != kTabControl)
                EXPECT_EQ(d.controls().rect(id), resource[id]) << id;
        }
        EXPECT_EQ(d.window().fontPixels, MainDialogResource::kFontPixels);
    }
}

TEST_F(MainDialogTest, PaintingHidesAddAndDeleteUnlessTheTableCameFromCsv)
{
    CLundraxDlg& d = started();
    for (const char* table : {"offline_pins.tbl", "offline_pins.csv"}) {
        ASSERT_TRUE(d.controller.loadOfflineTable(copyExample(table).c_str()));
        // Start-up leaves both buttons hidden, so they are shown by hand first; if one is hidden
        // afterwards, the paint did it.
        d.controls().show(kAddRecord, true);
        d.controls().show(kDeleteRecord, true);
        d.onPaint();
        const bool csv = std::string(table).ends_with(".csv");
        EXPECT_EQ(d.controls().isVisible(kAddRecord), csv) << table;
        EXPECT_EQ(d.controls().isVisible(kDeleteRecord), csv) << table;
    }
}

TEST_F(MainDialogTest, ControlEventsReachTheHandlerOfTheirIdAndEvent)
{
    CLundraxDlg& d = started();
    std::vector<std::string> calls;
    // The returned handler outlives this call, so it copies the pointer what, which points to a
    // string literal, and refers only to calls, which lives as long as the test.
    auto record = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
    d.setHandler(kStartAddress, ControlEvent::TextChanged, record("1023 changed"));
    d.setHandler(kStartAddress, ControlEvent::FocusLost, record("1023 left"));
    d.setHandler(kMtu, ControlEvent::Clicked, record("1126 clicked"));
    d.setHandler(kImageCombo, ControlEvent::SelectionChanged, record("1112 selected"));
    // The label gets a handler on purpose: its missing entry in calls then proves that the change
    // was not reported, not that nobody listened.
    d.setHandler(kFirmwareIdText, ControlEvent::TextChanged, record("1032 changed"));

    d.userEdited(kStartAddress, "8000");
    EXPECT_EQ(d.controls().text(kStartAddress), "8000");
    d.userLeft(kStartAddress);
    d.userClicked(kMtu);
    EXPECT_TRUE(d.controls().isChecked(kMtu));
    d.userClicked(kMtu);
    EXPECT_FALSE(d.controls().isChecked(kMtu));
    d.controls().addItem(kImageCombo, "a.bin");
    d.userSelected(kImageCombo, 1);
    EXPECT_EQ(d.controls().current(kImageCombo), 1);
    // Set by the program: an edit field reports the change, a label does not.
    d.setItemText(kStartAddress, "");
    d.setItemText(kFirmwareIdText, "Firmware ID:");
    EXPECT_EQ(calls, (std::vector<std::string>{"1023 changed", "1023 left", "1126 clicked", "1126 clicked",
                                               "1112 selected", "1023 changed"}));
    EXPECT_EQ(d.controls().text(kFirmwareIdText), "Firmware ID:");
    // dispatch returns false when no handler is set for the pair, be it a known control with
    // another event or an unknown id.
    EXPECT_FALSE(d.dispatch(kLoadImages, ControlEvent::TextChanged));
    EXPECT_FALSE(d.dispatch(4242, ControlEvent::Clicked));
}

TEST_F(MainDialogTest, TheListenerHearsEachChangedControlOnce)
{
    CLundraxDlg& d = started();
    std::vector<int> heard;
    // Set after start-up, so the changes made during set-up are not in the list.
    d.setListener([&](int id) { heard.push_back(id); });
    d.controls().setText(kFilter, "Gain");
    d.controls().setText(kFilter, "Gain");   // unchanged
    d.controls().enable(kLoadImages, false);
    d.tabs().append("All");
    d.tree().insert("All");
    d.controls().setText(4242, "no such control");
    d.showCaption();   // unchanged
    d.controls().setText(kOfflineTableName, "t.csv");
    // The table name is reported as its own control and the new caption as the dialog's id, so
    // this step adds the last entry.
    d.showCaption();
    EXPECT_EQ(heard, (std::vector<int>{kFilter, kLoadImages, kTabControl, kPhaseTree, kOfflineTableName,
                                       CLundraxDlg::kDialogId}));
}

TEST(MainDialogMessages, ThePostedDoneMessageClearsTheBusyFlagOnTheUiThread)
{
    FakeUserPrompt prompt;
    QueueDispatcher ui;
    RegisterShowPageFactory pages(ui, prompt);
    // Declared after prompt, ui and pages, which the dialog is given, so it is destroyed before
    // them. It is never set up: messages need no onInitDialog.
    auto d = std::make_unique<CLundraxDlg>(prompt, ui, pages);
    d->busy = 1;
    std::thread worker([&] {
        d->postMessage(WM_PROGRESS_STEP, 3);
        d->postMessage(WM_PROGRESS_DONE);
    });
    worker.join();
    // The worker has finished, yet the flag still stands: posting only queues the call, and the
    // dialog's state changes on the thread that runs the queue.
    EXPECT_EQ(d->busy, 1);
    int run = 0;
    // The second function counts the calls run, one for each of the two posted messages.
    ui.runUntil([&] { return run == 2; }, [&] { ++run; });
    EXPECT_EQ(d->busy, 0);
    EXPECT_EQ(d->handleMessage(WM_PROGRESS_STEP, 0), 0);
    EXPECT_EQ(d->handleMessage(WM_PROGRESS_DONE, 0), 1);

    // A message that arrives after the dialog has gone is dropped.
    d->postMessage(WM_PROGRESS_DONE);
    // The dialog goes while its message is still queued. The call is still run and counted as the
    // third, but must not touch the destroyed dialog.
    d.reset();
    ui.runUntil([&] { return run == 3; }, [&] { ++run; });
}
