// The main dialog's editing commands: the value copies, the start address,
// Edit, Undo and Redo, Copy Rom to Bin, the favourites; burning with its two
// check boxes; Reset and the controls it leaves enabled.

#include "app/model/dialogs/ParameterSettingForm.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Paths.h"
#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/SavedImage.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"
#include "tests/tools/StandInTool.h"

#include <functional>

namespace {

// The virtual controller is one object for the whole test program, so calls, log and plugged state
// would leak from test to test. It is therefore reset on both sides of each test and plugged in
// before the body runs; a test that needs it open calls openDevice itself.
class EditingCommandsTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        device().reset();
        device().plugIn();
    }
    void TearDown() override
    {
        CommandsTest::TearDown();
        device().reset();
    }
    static ostrel::VirtualController& device() { return ostrel::VirtualController::instance(); }

    // Gives the names in the grid's row order, so comparing the result checks the order as well as
    // the content. The page has to exist when this is called, since its pointer is used at once.
    Texts rowNames(const std::string& pageName) const
    {
        RegisterShowPage* p = page(pageName);
        Texts names;
        for (int row = 0; row < p->grid().rowCount(); ++row)
            names.push_back(p->grid().cell(row, kColName));
        return names;
    }

    // Returns a copy taken at the time of the call: it does not follow later commands, and
    // changing it does not change the table. Tests therefore call it again after each click. The
    // name must be one the loaded table holds.
    FwRecord recordNamed(const std::string& name) const
    {
        return dlg->controller.getRecord(dlg->controller.getRecordTable()->indexOfName(name));
    }
};

TEST_F(EditingCommandsTest, TheValueCopiesNeedTheTableAndAnImage)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    // With the table but no image both copies do nothing and ask nothing, which the unchanged
    // default of 60 confirms.
    click(kCopyValueAllToDefault);
    click(kCopyDefaultAllToValue);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(recordNamed("TouchLevel").defaultValue, 60);

    loadImages("offline_pins.bin", {"a.bin", "b.bin"});
    // The two images get different values so that the default taken later tells which image it
    // came from.
    edit("TouchLevel", 71, 0);
    edit("TouchLevel", 72, 1);
    prompt.clear();
    // Value to default takes one image.
    click(kCopyValueAllToDefault);
    EXPECT_EQ(prompt.texts(), Texts{"Please select a bin file."});
    // Entry 0 of the list is all images, so entry 2 is the image with index 1. Its 72 becomes the
    // default, not the 71 of the first image.
    choose(kImageCombo, 2);
    click(kCopyValueAllToDefault);
    EXPECT_EQ(recordNamed("TouchLevel").defaultValue, 72);

    // Default to value goes into every selected image.
    choose(kImageCombo, 0);
    // The first image is moved away from 72; the value found there afterwards can then only come
    // from the default.
    edit("TouchLevel", 5, 0);
    click(kCopyDefaultAllToValue);
    EXPECT_EQ(value("TouchLevel", 0), 72);
    EXPECT_EQ(value("TouchLevel", 1), 72);
    // The prompts were last cleared before the refused copy, so this one message is still that
    // refusal: the three commands after it asked nothing.
    EXPECT_EQ(prompt.texts(), Texts{"Please select a bin file."});
    EXPECT_EQ(d.controller.binSelection, 0);
}

// Typing and leaving are two steps. Each edit stores the number read so far in the controller
// without any message; only leaving the field checks it, and a bad address is reported and the
// field emptied while the controller keeps the number.
TEST_F(EditingCommandsTest, TheStartAddressIsReadAsTypedAndCheckedWhenLeft)
{
    CLundraxDlg& d = started();
    loadTable("offline_bits.csv");
    ASSERT_EQ(text(kStartAddress), "c100");
    prompt.clear();

    const struct {
        const char* typed;
        unsigned address;      // as typed
        const char* message;   // when left
        const char* left;      // the field then
    } cases[] = {
        {"c200", 0xc200, nullptr, "c200"},
        {"0xC300", 0xc300, nullptr, "0xC300"},
        {"zz", 0xc300, "Invalid Address Value.", ""},
        {"c202", 0xc202, "Address value need to be the multiple of four bytes.", ""},
        // A number past 32 bits is held to them.
        {"12345678900000", 0xffffffff, "Invalid Address Value.", ""},
    };
    for (const auto& c : cases) {
        prompt.clear();
        d.userEdited(kStartAddress, c.typed);
        EXPECT_EQ(d.controller.startAddress, c.address) << c.typed;
        d.userLeft(kStartAddress);
        EXPECT_EQ(prompt.texts(), c.message ? Texts{c.message} : Texts{}) << c.typed;
        EXPECT_EQ(text(kStartAddress), c.left) << c.typed;
        // Emptying the field leaves the address as it was.
        EXPECT_EQ(d.controller.startAddress, c.address) << c.typed;
    }
}

TEST_F(EditingCommandsTest, EditActsOnThePageInViewAndUndoRedoFollow)
{
    // The favourites come from this file, written before the dialog starts. The third case depends
    // on it, because it selects HoverLevel on the favourites page without adding it first.
    writeFile("offlinetool.ini", "[Configuration]\nMyFavorite=MaxY#HoverLevel\n");
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    loadOnlineTable("online.csv");
    // The on-line table's name chooses the chip before an edit.
    d.setItemText(kOnlineTableName, "online_S1.csv");

    std::vector<std::string> edited;
    // Plays the user on the edit dialog: it notes which record the form opened with, types another
    // name and cancels. The cancel matters further down, where HoverLevel is still looked up by
    // its own name. Each script serves one dialog, so it is set again before each click.
    auto scriptEdit = [&](const char* newName) {
        prompt.scriptModal([&edited, newName](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterSettingForm&>(modal);
            edited.push_back(form.getName());
            form.setName(newName);
            return PromptAnswer::Cancel;
        });
    };
    const struct {
        const char* action;
        const char* pageName;
        const char* record;
    } cases[] = {
        {"tab", "Hover", "HoverDebounce"},
        {"all", "All", "TouchLevel"},
        {"favourites", kFavoritePageName, "HoverLevel"},
    };
    for (const auto& c : cases) {
        const std::string action = c.action;
        // Each branch brings another page into view, and the selection is then made on that page.
        // Tab 4 is the Hover page. All mode is a toggle, so its case clicks it once more at the
        // end to leave the tabs in view for the next case.
        if (action == "tab")
            d.userSelectedTab(4);
        else if (action == "all")
            click(kAllMode);
        else
            click(kMyFavorites);
        selectRecords(c.pageName, {c.record});
        // The log is emptied just before the click, so the first entry is the first call this edit
        // makes. Choosing the chip has to come before any other device call.
        device().clearCalls();
        device().setCallLog(true);
        scriptEdit("x");
        click(kEditRecord);
        // A click that opened no dialog would leave the previous case's name at the back. The
        // three names differ, so that would show here.
        EXPECT_EQ(edited.back(), c.record) << c.action;
        const Texts calls = device().callTexts();
        // An empty log is compared as an empty text, because front() on an empty vector is
        // undefined; the test then fails with a readable message.
        EXPECT_EQ(calls.empty() ? "" : calls.front(), "IO_SetChipIndex(6)") << c.action;
        if (action == "all")
            click(kAllMode);
    }
    EXPECT_EQ(edited.size(), 3u);

    // Undo and Redo take back and bring back an edit.
    const int index = d.controller.getRecordTable()->indexOfName("HoverLevel");
    FwRecord r = d.controller.getRecord(index);
    const std::string before = r.description;
    std::snprintf(r.description, sizeof r.description, "changed");
    // The edit goes straight to the controller and not through the dialog, whose scripted user
    // always cancels. One Undo then has exactly this edit to take back.
    d.controller.editRecord(index, r);
    click(kUndo);
    EXPECT_EQ(std::string(d.controller.getRecord(index).description), before);
    click(kRedo);
    EXPECT_EQ(std::string(d.controller.getRecord(index).description), "changed");
}

TEST_F(EditingCommandsTest, FavouritesAreAddedShownAloneAndRemoved)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");

    // A tab's page adds its selected rows.
    d.userSelectedTab(1);
    // Rows are added after the names already there, so the list follows the order of the clicks:
    // the two from Touch first, then HoverLevel from the All page.
    selectRecords("Touch", {"MaxX", "TouchLevel"});
    click(kAddToFavorites);
    // In All mode the first page does.
    click(kAllMode);
    selectRecords("All", {"HoverLevel"});
    click(kAddToFavorites);
    // Leaves All mode again, so that the favourites view is entered from the tabs here. Entering
    // it from All mode is tried at the end.
    click(kAllMode);
    EXPECT_EQ(d.controller.favoriteNames, (Texts{"MaxX", "TouchLevel", "HoverLevel"}));

    // The favourites view: its page alone, filled anew.
    click(kMyFavorites);
    EXPECT_TRUE(d.favoritesView());
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_TRUE(d.tree().items().empty());
    EXPECT_TRUE(d.pageArea().favoriteVisible);
    EXPECT_EQ(rowNames(kFavoritePageName), (Texts{"MaxX", "TouchLevel", "HoverLevel"}));
    EXPECT_EQ(page(kFavoritePageName)->grid().column(kColOfflineAddress).width, 100);

    // With no tab there, Add does nothing; Remove takes the favourites page's
    // rows and shows what is left.
    selectRecords(kFavoritePageName, {"TouchLevel"});
    // TouchLevel stays selected through the Add that does nothing, and the Remove that follows
    // takes the same row. The list going from three names to two shows both at once.
    click(kAddToFavorites);
    click(kRemoveFromFavorites);
    EXPECT_EQ(d.controller.favoriteNames, (Texts{"MaxX", "HoverLevel"}));
    EXPECT_EQ(rowNames(kFavoritePageName), (Texts{"MaxX", "HoverLevel"}));

    // Back to the tabs; Remove works on a tab's page too.
    click(kMyFavorites);
    EXPECT_FALSE(d.favoritesView());
    EXPECT_FALSE(d.pageArea().favoriteVisible);
    EXPECT_EQ(d.tabs().texts().size(), 5u);
    // On a tab's page the favourite is found by the name of the selected row: HoverLevel is
    // removed although the favourites page is not in view.
    d.userSelectedTab(4);
    selectRecords("Hover", {"HoverLevel"});
    click(kRemoveFromFavorites);
    EXPECT_EQ(d.controller.favoriteNames, Texts{"MaxX"});

    // The view switches All mode off.
    click(kAllMode);
    // All mode and the favourites view exclude each other. Both the dialog's state and the check
    // box are tested, since one could change without the other.
    click(kMyFavorites);
    EXPECT_FALSE(d.allMode());
    EXPECT_FALSE(d.controls().isChecked(kAllMode));
    EXPECT_EQ(rowNames(kFavoritePageName), Texts{"MaxX"});
}

TEST_F(EditingCommandsTest, CopyRomToBinTakesTheValuesReadFromTheDevice)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    loadOnlineTable("online.csv");
    loadImages("offline_pins.bin", {"a.bin", "b.bin"});
    choose(kImageCombo, 2);
    const int index = d.controller.getRecordTable()->indexOfName("MaxY");
    FwRecord r = d.controller.getRecord(index);
    // This stands for a value read from the device: it is put into the record as text, and the
    // command later turns "1234" into the number 1234 in the image.
    std::snprintf(r.currentValue, sizeof r.currentValue, "1234");
    d.controller.getRecordTable()->setRecord(index, r, false);

    click(kCopyRomToBin);   // the device is closed
    EXPECT_NE(value("MaxY", 1), 1234);
    // The same click before and after opening the device shows that the command depends on it
    // being open. With b.bin chosen only the image with index 1 takes the value; the first keeps
    // its own.
    ASSERT_TRUE(d.controller.openDevice());
    click(kCopyRomToBin);
    EXPECT_EQ(value("MaxY", 1), 1234);
    EXPECT_NE(value("MaxY", 0), 1234);
}

TEST_F(EditingCommandsTest, AutoBackUpAndMtuAreWrittenWithoutLosingEachOther)
{
    // Several owners write into this one file: the auto back up, the update settings and the
    // pages' phases. Each must change its own key and leave the rest. The STU path is there to be
    // lost if a writer saved the whole file from what it knows.
    writeFile("offlinetool.ini", "[Configuration]\nAutoBack=0\n[FwType]\nMTU=0\n[FwConsoleToolPath]\nSTU=/stu\n");
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");   // writes the pages' phases

    click(kAutoBackUp);
    EXPECT_EQ(d.autoBack, 1);
    click(kMtu);
    EXPECT_EQ(updates->mtu, 1);
    // This object is used again after the second pair of clicks and must then give 0, so it has to
    // read the file at each call. The update settings hold the values they read, so a new object
    // is built for each look at the file.
    const settings::OfflineToolKeys keys(path("offlinetool.ini"));
    EXPECT_EQ(keys.autoBack(), 1);
    EXPECT_EQ(keys.parmPhase("Touch"), 0);
    EXPECT_NE(readFile("offlinetool.ini").find("[ParmPhase]"), std::string::npos);
    EXPECT_EQ(FwUpdateSettings(path("offlinetool.ini")).mtu, 1);
    EXPECT_EQ(FwUpdateSettings(path("offlinetool.ini")).stu, "/stu");

    click(kAutoBackUp);
    click(kMtu);
    EXPECT_EQ(d.autoBack, 0);
    EXPECT_EQ(keys.autoBack(), 0);
    EXPECT_EQ(FwUpdateSettings(path("offlinetool.ini")).mtu, 0);
}

TEST_F(EditingCommandsTest, BurningHandsTheWorkingCopiesToTheToolAndShowsTheBackUpFolder)
{
    const std::string tool = standInTool();
    writeFile("offlinetool.ini", "[FwType]\nMTU=0\n[FwConsoleToolPath]\nSTU=" + platform::dirOfPath(tool)
                                     + "\n[UpdateFw]\nCmd=" + platform::fileNameOfPath(tool)
                                     + "\nUpdateFwCmd=UpdateFwKez\nUpdateFwCmdParam=\nTimeoutPerChip=30000\n");
    // Burning makes the program's folder the current one.
    struct RestoreCurrentDir {
        std::string dir = platform::currentDir();
        ~RestoreCurrentDir() { platform::setCurrentDir(dir); }
    } restoreCurrentDir;
    StandInSettings standIn(path("record.txt"));
    CLundraxDlg& d = started();
    // The folder has to exist before a burn, which makes it the current one.
    std::filesystem::create_directories(path("program"));
    d.controller.toolFolder = path("program");

    // Without an image neither button gets as far as the tool; the message is all that happens.
    for (int button : {kBurnFirmware, kBurnParameter}) {
        click(button);
        EXPECT_EQ(prompt.texts(), Texts{"FW Bin File not read."});
        prompt.clear();
    }
    loadTable("offline_bits.csv");
    loadImages("offline_bits.bin", {"k1.bin", "k2.bin"});
    prompt.clear();

    const struct {
        int button;
        bool autoBack;
        Texts lastArgs;
        std::string backUpPath;
    } cases[] = {
        {kBurnFirmware, false, {path("tmpBinary_k2.bin")}, ""},
        {kBurnParameter, true, {path("tmpBinary_k2.bin"), "/r"}, files.dir()},
    };
    for (const auto& c : cases) {
        // The check box toggles, so it is clicked only when its state is not the one the case
        // wants.
        if (d.controls().isChecked(kAutoBackUp) != c.autoBack)
            click(kAutoBackUp);
        prompt.clear();
        click(c.button);
        const StandInRecord ran = readStandInRecord(path("record.txt"));
        ASSERT_TRUE(ran.present);
        Texts expected{"/C", platform::dirOfPath(tool) + "/UpdateFwKez", path("tmpBinary_k1.bin")};
        expected.insert(expected.end(), c.lastArgs.begin(), c.lastArgs.end());
        EXPECT_EQ(ran.args, expected);
        EXPECT_EQ(prompt.texts(), Texts{"Update Firmware Success !"});
        EXPECT_EQ(text(kBackUpPath), c.backUpPath);
        // Removed so that the next case cannot pass on the record of this one if its tool never
        // ran.
        std::filesystem::remove(path("record.txt"));
    }
}

// Neither button, plain or cascade, starts the tool on a working copy that an
// earlier run of it cut to half, emptied or grew: the burn names the image and
// fails. With the copy's size back both start the tool again.
TEST_F(EditingCommandsTest, BurningRefusesAWorkingCopyOfAnotherSize)
{
    const std::string tool = standInTool();
    const std::string folder = platform::dirOfPath(tool);
    writeFile("offlinetool.ini", standInToolSettings());
    struct RestoreCurrentDir {
        std::string dir = platform::currentDir();
        ~RestoreCurrentDir() { platform::setCurrentDir(dir); }
    } restoreCurrentDir;
    platform::ScopedSleep noPause{[](int) {}};   // the cascade's pause before its message
    StandInSettings standIn(path("record.txt"));
    std::filesystem::create_directories(path("program"));
    const std::string copy = path("tmpBinary_k.bin");
    const std::string told = "The working copy of " + path("k.bin") + " changed size; nothing was written.";

    const struct {
        const char* table;
        const char* image;
        const char* command;   // the plain or the cascade update tool
        const char* action;    // what the first burn's tool does to the copy
    } cases[] = {
        {"offline_bits.csv", "offline_bits.bin", "UpdateFwKez", "half"},
        {"offline_bits.csv", "offline_bits.bin", "UpdateFwKez", "empty"},
        {"offline_bits.csv", "offline_bits.bin", "UpdateFwKez", "grow"},
        {"offline_pins.csv", "offline_pins.bin", "nUpdateFw", "half"},
        {"offline_pins.csv", "offline_pins.bin", "nUpdateFw", "empty"},
        {"offline_pins.csv", "offline_pins.bin", "nUpdateFw", "grow"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.command) + " " + c.action;
        CLundraxDlg& d = started();
        d.controller.toolFolder = path("program");
        loadTable(c.table);
        loadImages(c.image, {"k.bin"});
        // Taken from the loaded file before any burn; it is the size the working copy has to keep.
        const auto size = std::filesystem::file_size(path("k.bin"));
        standIn.treatCopies(c.action);
        prompt.clear();
        click(kBurnFirmware);
        // Switched off right after the first burn, otherwise the last burns of this case would
        // change the copy again and the second button would be refused.
        standIn.treatCopies("");
        ASSERT_EQ(prompt.texts(), Texts{"Update Firmware Success !"}) << label;
        // Makes sure the tool did change the copy. If it had not, the refusals below would be
        // tested against a good file.
        ASSERT_NE(std::filesystem::file_size(copy), size) << label;
        std::filesystem::remove(path("record.txt"));

        for (int button : {kBurnFirmware, kBurnParameter}) {
            prompt.clear();
            // The refusal leaves the copy as it is, so the second button meets the same wrong size
            // as the first.
            click(button);
            EXPECT_EQ(prompt.texts(), Texts{told}) << label << " " << button;
            EXPECT_FALSE(exists("record.txt")) << label << " " << button << ": the tool was started";
        }

        // Only the size is put back, not the content: an emptied copy is now filled with zeros,
        // and half of a halved one is. That the burn goes ahead shows the check is about the size
        // alone.
        std::filesystem::resize_file(copy, size);
        for (int button : {kBurnFirmware, kBurnParameter}) {
            prompt.clear();
            click(button);
            EXPECT_EQ(prompt.texts(), Texts{"Update Firmware Success !"}) << label << " " << button;
            const StandInRecord ran = readStandInRecord(path("record.txt"));
            // An ASSERT, because the next lines index the arguments: 1 is the update command and 2
            // the first working copy.
            ASSERT_GE(ran.args.size(), 3u) << label << " " << button;
            EXPECT_EQ(ran.args[1], folder + "/" + c.command) << label << " " << button;
            EXPECT_EQ(ran.args[2], copy) << label << " " << button;
            std::filesystem::remove(path("record.txt"));
        }
    }
}

TEST_F(EditingCommandsTest, ResetUnloadsEverythingAndDisablesTheTableControls)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    loadOnlineTable("online.csv");
    loadImages("offline_pins.bin", {"a.bin", "b.bin"});
    // The device is opened so that Reset has something to close; this is checked below together
    // with the unloaded tables and images.
    ASSERT_TRUE(d.controller.openDevice());
    // Both tables and the images: only the start address, the device button
    // Connect's read enables, the record buttons, the chip combos and the
    // pin-order fields (which only show) are off.
    const IdSet loaded{1006, 1008, 1009, 1011, 1023, 1038, 1059, 1073};
    EXPECT_EQ(disabled(), loaded);
    choose(kImageCombo, 1);
    EXPECT_EQ(disabled(), loaded);

    click(kReset);
    // Reset turns off eight more controls and turns none on: those that were off with everything
    // loaded stay off.
    EXPECT_EQ(disabled(), with(loaded, {1040, 1052, 1069, 1071, 1072, 1075, 1078, 1112}));
    for (int id : {kOfflineTableName, kOnlineTableName, kStartAddress, kChipName})
        EXPECT_EQ(text(id), "") << id;
    EXPECT_EQ(text(kMainCodeIdText), "MainCodeID : ");
    EXPECT_EQ(text(kBuildTimeText), "BuildTime : ");
    EXPECT_EQ(text(kFirmwareIdText), "Firmware ID:");
    EXPECT_EQ(text(kFwFileName), "(FWID File Format)");
    // The list keeps its first entry, all images, and selects it, so the combo is never without a
    // current entry.
    EXPECT_EQ(d.controls().items(kImageCombo), Texts{"All bin files"});
    EXPECT_EQ(d.controls().current(kImageCombo), 0);
    EXPECT_EQ(d.window().caption, d.baseCaption());
    EXPECT_TRUE(d.imagePaths.empty());
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_TRUE(d.tree().items().empty());
    EXPECT_TRUE(d.pageArea().shown.empty());
    EXPECT_FALSE(d.controller.isOfflineTableLoaded());
    EXPECT_FALSE(d.controller.isOnlineTableLoaded());
    EXPECT_FALSE(d.controller.isBinLoaded());
    EXPECT_TRUE(d.controller.pages.empty());
    EXPECT_FALSE(d.controller.isDeviceOpen());
    // The working copies belong to the loaded images, so Reset deletes them from the disk too.
    EXPECT_FALSE(exists("tmpBinary_a.bin"));
    EXPECT_TRUE(prompt.texts().empty());

    // Loading again starts over.
    loadTable("offline_pins.csv");
    // Only c.bin may be listed. An older path or list entry left behind would put the image
    // indexes and the combo entries out of step.
    loadImages("offline_pins.bin", {"c.bin"});
    EXPECT_EQ(d.controls().items(kImageCombo), (Texts{"All bin files", "c.bin"}));
    EXPECT_EQ(d.imagePaths, Texts{path("c.bin")});
}


// Undo and Redo with several images, whichever image is chosen when they run
// and whichever images were loaded after the edit: after a save every image
// file holds the MaxY its column shows, and is otherwise byte for byte as it
// was but for the build count and time the save stamps; a copy saved under
// a new name holds it too.
TEST_F(EditingCommandsTest, UndoAndRedoLeaveEveryImageFileAsTheWindowShowsIt)
{
    // The cases are built once, but each act runs only after a dialog was started and a table
    // loaded, so it works on fresh images whose MaxY is 800.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<int> maxY;   // per image, as shown and saved
    };
    // Loading adds to the images already there; the new one comes last and takes the next index.
    const auto loadMore = [this](const std::string& name) { loadImages("offline_pins.bin", {name}); };
    // a.bin edited, b.bin loaded, the edit undone, c.bin loaded.
    const auto undoneThenThirdLoaded = [&] {
        loadImages("offline_pins.bin", {"a.bin"});
        editBinValue("MaxY", 802);
        loadMore("b.bin");
        click(kUndo);
        loadMore("c.bin");
    };
    const Case cases[] = {
        {"undone with the second image chosen",
         [&] {
             loadImages("offline_pins.bin", {"a.bin", "b.bin"});
             editBinValue("MaxY", 802);
             choose(kImageCombo, 2);
             click(kUndo);
         },
         {800, 800}},
        {"redone with the second image chosen",
         [&] {
             // No image is chosen here, so the edit goes into both. The redo must bring 802 back
             // in both, although only the second is chosen by then.
             loadImages("offline_pins.bin", {"a.bin", "b.bin"});
             editBinValue("MaxY", 802);
             click(kUndo);
             choose(kImageCombo, 2);
             click(kRedo);
         },
         {802, 802}},
        {"undone with the first image chosen after an edit of the second",
         [&] {
             loadImages("offline_pins.bin", {"a.bin", "b.bin"});
             choose(kImageCombo, 2);
             editBinValue("MaxY", 803);
             choose(kImageCombo, 1);
             click(kUndo);
             click(kRedo);
             click(kUndo);
         },
         {800, 800}},
        {"undone after another image was loaded",
         [&] {
             loadImages("offline_pins.bin", {"a.bin"});
             editBinValue("MaxY", 802);
             loadMore("b.bin");
             click(kUndo);
         },
         {800, 800}},
        {"redone after another image was loaded",
         [&] {
             // b.bin was not there when the edit was made, so the redo gives 802 to a.bin and
             // leaves b.bin at its own 800.
             loadImages("offline_pins.bin", {"a.bin"});
             editBinValue("MaxY", 802);
             click(kUndo);
             loadMore("b.bin");
             click(kRedo);
         },
         {802, 800}},
        {"undone, a third image loaded, the first image edited",
         [&] {
             undoneThenThirdLoaded();
             choose(kImageCombo, 1);
             editBinValue("MaxY", 805);
         },
         {805, 800, 800}},
        {"undone, a third image loaded, every image edited",
         [&] {
             // The first edit is already undone when 806 goes into all three images, so this undo
             // takes back only that: 806 becomes 800 in each, c.bin included.
             undoneThenThirdLoaded();
             editBinValue("MaxY", 806);
             click(kUndo);
         },
         {800, 800, 800}},
    };
    const Bytes original = fileBytes(fixturePath("offline_pins.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        c.act();
        choose(kImageCombo, 0);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        // Checked before the loops, which use the expected values' positions as image indexes.
        ASSERT_EQ(d.controller.imageCount(), static_cast<int>(c.maxY.size()));
        for (std::size_t i = 0; i < c.maxY.size(); ++i)
            EXPECT_EQ(shownValue("MaxY", static_cast<int>(i)), std::to_string(c.maxY[i])) << "image " << i;

        click(kSaveImages);
        // Saving under a new name is done with one image chosen and one path given: entry 1 is
        // a.bin, so copy.bin must hold the first expected value.
        choose(kImageCombo, 1);
        load(kSaveImagesAs, {path("copy.bin")});
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(maxYIn(bytes("copy.bin")), c.maxY[0]);

        for (std::size_t i = 0; i < c.maxY.size(); ++i) {
            // Image 0 is a.bin, 1 is b.bin and 2 is c.bin, the order in which every case loads
            // them.
            const std::string name = std::string(1, static_cast<char>('a' + i)) + ".bin";
            const Bytes saved = bytes(name);
            EXPECT_EQ(maxYIn(saved), c.maxY[i]) << name;
            // The expected bytes are built from the untouched example with the expected MaxY put
            // in. An undo that wrote to a wrong place in the file would show here, even with the
            // right MaxY.
            EXPECT_TRUE(sameImageBytes(saved, savedImage(original, saved, d.controller, maxYBytes(c.maxY[i])))) << name;
        }
        // In the cases that end at 800 the value itself is as in the example, so this difference
        // is what shows that the save really wrote the file.
        EXPECT_NE(bytes("a.bin"), original) << "the save stamps its count";
    }
}

// An image loaded after an edit keeps its values through Undo: its cell
// shows it, and the value copies reach it.
TEST_F(EditingCommandsTest, UndoKeepsTheValuesOfAnImageLoadedAfterTheEdit)
{
    started();
    loadTable("offline_pins.csv");
    loadImages("offline_pins.bin", {"a.bin"});
    editBinValue("MaxY", 802);
    loadImages("offline_pins.bin", {"b.bin"});
    click(kUndo);
    // When the edit was made there was one image and so one value. Undo has to take a.bin from 802
    // back to 800 and still keep the second place, which b.bin brought with it.
    EXPECT_EQ(recordNamed("MaxY").values, (std::vector<int>{800, 800}));
    EXPECT_EQ(shownValue("MaxY", 1), "800");

    // The default, 1080, differs from both 800 and 802, so finding it in both places shows that
    // the copy reached each image.
    click(kCopyDefaultAllToValue);
    EXPECT_EQ(recordNamed("MaxY").values, (std::vector<int>{1080, 1080}));
    // Read from the working copy on the disk, since the record could be right while the file was
    // passed over.
    EXPECT_EQ(maxYIn(bytes("tmpBinary_b.bin")), 1080);
}

} // namespace
