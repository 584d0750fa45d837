// The main dialog's table commands: loading the off-line and on-line tables
// (fields, tabs and tree, the controls enabled), a refused table, the small
// screen's All mode, and saving the tables.

#include "tests/app/model/SameTable.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"

#include <memory>

namespace {

using FileDialog = FakeUserPrompt::FileDialog;
using FileRequest = FakeUserPrompt::FileRequest;

// Both load commands pass this filter. It is compared as part of the whole request, so the leading
// space and the closing bars count.
const char* const kTableFilter = " FW table(*.csv; *.tbl)|*.csv; *.tbl||";

TEST_F(CommandsTest, LoadingTheOfflineTableFillsTheFieldsTabsAndTree)
{
    CLundraxDlg& d = started();
    // Goes through the Load button and the file dialog, unlike the helpers that call the
    // controller, so the fields and enabled controls are set as for a user.
    loadTable("offline_pins.csv");

    // Opening a file passes no extension and no name to start with; saving passes both.
    const FileRequest request{FileDialog::Open, "Load FW Register Table", kTableFilter, "", ""};
    EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{request});
    EXPECT_EQ(d.tablePath, path("offline_pins.csv"));
    EXPECT_EQ(text(kOfflineTableName), "offline_pins.csv");
    EXPECT_EQ(d.window().caption, d.baseCaption() + " offline_pins.csv");
    // The field shows the address in hexadecimal without a prefix: "8000" is 0x8000.
    EXPECT_EQ(text(kStartAddress), "8000");
    EXPECT_EQ(d.controller.startAddress, 0x8000u);
    EXPECT_EQ(text(kMainCodeIdText), "MainCodeID : 01 02 05 01");
    EXPECT_EQ(text(kBuildTimeText), "BuildTime : 202611150915");
    // The identity texts describe a loaded image. With a table alone they keep their empty form.
    EXPECT_EQ(text(kFirmwareIdText), "Firmware ID:");
    EXPECT_EQ(text(kChipName), "");
    EXPECT_EQ(text(kFwFileName), "(FWID File Format)");
    // The whole set is compared: loading enables exactly these six controls, and one enabled or
    // disabled beyond them fails the test too.
    EXPECT_EQ(disabled(), without(kDisabledAtStart, {1023, 1052, 1069, 1071, 1072, 1078}));
    EXPECT_TRUE(prompt.texts().empty());

    EXPECT_EQ(shownNames(), (Texts{"All", "Touch", "Order", "DefineTable", "Hover"}));
    EXPECT_EQ(visibleNames(), Texts{"All"});
    EXPECT_EQ(d.tabs().texts(), shownNames());
    // Every group item open; the tabs stay as they were built.
    for (int g = 0; g < CLundraxDlg::kGroupCount; ++g)
        EXPECT_TRUE(d.tree().isExpanded(d.groupItem(static_cast<CLundraxDlg::Group>(g)))) << g;
    // The dialog opens the groups itself here. A group the user expands would become the current
    // one and replace the tabs.
    EXPECT_EQ(d.currentGroupItem(), TreeState::kNone);
    EXPECT_FALSE(d.allMode());
}

TEST_F(CommandsTest, LoadingTheOnlineTableAlsoEnablesTheDeviceButtons)
{
    CLundraxDlg& d = started();
    loadOnlineTable("online.csv");

    const FileRequest request{FileDialog::Open, "Load On-Line Table", kTableFilter, "", ""};
    EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{request});
    EXPECT_EQ(text(kOnlineTableName), "online.csv");
    // The off-line name and the caption stay as they were, since the caption names the off-line
    // table only.
    EXPECT_EQ(text(kOfflineTableName), "");
    EXPECT_EQ(d.window().caption, d.baseCaption());
    EXPECT_EQ(text(kMainCodeIdText), "MainCodeID : 01 02 05 01");
    // The six controls of an off-line load and five more.
    EXPECT_EQ(disabled(), without(kDisabledAtStart, {1023, 1052, 1069, 1071, 1072, 1078, 1062, 1010, 1063, 1064,
                                                     1065}));
    EXPECT_EQ(shownNames(), (Texts{"All", "Status", "Raw", "DefineTable", "DefineData"}));
}

TEST_F(CommandsTest, CancellingTheTableDialogChangesNothing)
{
    CLundraxDlg& d = started();
    // A table is loaded first, so that a cancelled dialog has something it could lose.
    loadTable("offline_pins.csv");
    const IdSet before = disabled();
    for (int button : {kLoadOfflineTable, kLoadOnlineTable}) {
        // No chosen path stands for Cancel.
        load(button, {});
        EXPECT_EQ(disabled(), before);
        EXPECT_EQ(text(kOfflineTableName), "offline_pins.csv");
        EXPECT_EQ(shownNames().size(), 5u);
    }
    EXPECT_TRUE(d.controller.isOfflineTableLoaded());
}

TEST_F(CommandsTest, ARefusedTableResetsTheTablePartOfTheDialog)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    // Images are loaded as well, so that the image controls are on before the refusal has to turn
    // them off.
    loadImages("offline_pins.bin", {"a.bin"});
    // Drops the requests and messages of the loading, so that the refusal must be the only text
    // below.
    prompt.clear();

    writeFile("broken.csv", "not a table\n");
    load(kLoadOfflineTable, {path("broken.csv")});

    EXPECT_EQ(prompt.texts(), Texts{"Not a valid FW Register Table"});
    EXPECT_EQ(text(kOfflineTableName), "");
    EXPECT_EQ(d.window().caption, d.baseCaption());
    EXPECT_EQ(text(kStartAddress), "");
    // The labels stay and only their values go, so the text ends with the space after the colon.
    EXPECT_EQ(text(kMainCodeIdText), "MainCodeID : ");
    EXPECT_EQ(text(kBuildTimeText), "BuildTime : ");
    EXPECT_EQ(text(kFirmwareIdText), "Firmware ID:");
    EXPECT_EQ(text(kChipName), "");
    EXPECT_EQ(text(kFwFileName), "(FWID File Format)");
    EXPECT_TRUE(d.controls().items(kRxChip).empty());
    EXPECT_TRUE(d.controls().items(kTxChip).empty());
    EXPECT_TRUE(d.tabs().texts().empty());
    EXPECT_TRUE(d.tree().items().empty());
    // The image controls and Edit, Undo, Redo off; MyFav, the image combo and
    // Parm Copy as they were.
    const IdSet after = disabled();
    // Five of these, 1023, 1052, 1069, 1071 and 1072, were enabled by the table load and go off
    // again. The sixth of that load, 1078, stays on and is checked below.
    for (int id : {1022, 1021, 1040, 1039, 1043, 1038, 1011, 1052, 1008, 1009, 1023, 1069, 1071, 1072})
        EXPECT_TRUE(after.count(id)) << id;
    for (int id : {1078, 1112, 1075})
        EXPECT_FALSE(after.count(id)) << id;
}

TEST_F(CommandsTest, ASmallScreenShowsOnlyTheFirstPage)
{
    // The limit is inclusive: a work area 600 high is small, 601 is not.
    const struct {
        int height;
        bool allMode;
    } cases[] = {{600, true}, {601, false}, {400, true}};
    for (const auto& c : cases) {
        // Set before the dialog starts, so that the start and the load both see this screen.
        prompt.setWorkArea(rectAt(0, 0, 1024, c.height));
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        EXPECT_EQ(d.allMode(), c.allMode) << c.height;
        EXPECT_EQ(d.controls().isChecked(kAllMode), c.allMode) << c.height;
        EXPECT_EQ(shownNames(), c.allMode ? Texts{"All"} : Texts({"All", "Touch", "Order", "DefineTable", "Hover"}));
        // A second table keeps All mode on.
        loadTable("offline_pins.csv");
        EXPECT_EQ(d.allMode(), c.allMode) << c.height;
        EXPECT_EQ(shownNames().size(), c.allMode ? 1u : 5u) << c.height;
    }
}

TEST_F(CommandsTest, ATableLoadEndsTheFavouritesView)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    click(kMyFavorites);
    // The view must really be on here, or the checks after the second load would pass without
    // showing anything.
    ASSERT_TRUE(d.favoritesView());
    ASSERT_TRUE(d.pageArea().favoriteVisible);

    loadTable("offline_pins.csv");
    EXPECT_FALSE(d.favoritesView());
    EXPECT_FALSE(d.controls().isChecked(kMyFavorites));
    EXPECT_FALSE(d.pageArea().favoriteVisible);
    EXPECT_EQ(shownNames().size(), 5u);
}

TEST_F(CommandsTest, TheFilterFieldFiltersTheNewTablesPages)
{
    CLundraxDlg& d = started();
    // Typed while no table is loaded, so there are no pages yet to filter; the text has to be
    // applied to the pages the load creates.
    d.userEdited(kFilter, "Level");
    loadTable("offline_pins.csv");
    // The first page shown is All, which is why the expected names are not limited to one group of
    // registers.
    RegisterShowPage* all = RegisterShowPageFactory::pageOf(d.pageArea().shown.front());
    Texts names;
    for (int row = 0; row < all->grid().rowCount(); ++row)
        names.push_back(all->grid().cell(row, kColName));
    EXPECT_EQ(names, (Texts{"TouchLevel", "LeaveLevel", "HoverLevel"}));
}

TEST_F(CommandsTest, SavingATableRefusesWithoutItAndWritesItsKind)
{
    // Without a table both buttons stop with the message before a file dialog opens, so no request
    // is recorded.
    CLundraxDlg& d = started();
    for (int button : {kSaveOfflineTable, kSaveOnlineTable}) {
        prompt.clear();
        click(button);
        EXPECT_EQ(prompt.texts(), Texts{"Please load the FW Bin file first."}) << button;
        EXPECT_TRUE(prompt.fileRequests().empty());
    }

    loadTable("offline_pins.csv");
    // Loaded from a .tbl file on purpose, as the form the table was read from decides what its
    // save offers.
    loadOnlineTable("online.tbl");
    prompt.clear();

    const struct {
        int button;
        FileRequest request;
        const char* chosen;
        bool written;
        int nameField;
    } cases[] = {
        {kSaveOfflineTable,
         {FileDialog::Save, "Save FW Register Table", " FW Register Table(*.csv)|*.csv||", "csv", "*.csv"},
         "saved.csv", true, kOfflineTableName},
        // An on-line table read from a ".tbl" file is offered as one and not written.
        {kSaveOnlineTable,
         {FileDialog::Save, "Save FW Register Table", " FW Register Table(*.tbl)|*.tbl||", "tbl", "*.tbl"},
         "saved-online.tbl", false, kOnlineTableName},
    };
    for (const auto& c : cases) {
        prompt.clear();
        // Kept for the save that writes nothing: the field must then still show the name from
        // before and not the chosen one.
        const std::string nameBefore = text(c.nameField);
        // The helper presses any button with the given answer to the file dialog, so it serves for
        // saving too.
        load(c.button, {path(c.chosen)});
        EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{c.request}) << c.chosen;
        EXPECT_EQ(exists(c.chosen), c.written) << c.chosen;
        EXPECT_EQ(text(c.nameField), c.written ? std::string(c.chosen) : nameBefore);
        EXPECT_TRUE(prompt.texts().empty());
    }
    // The off-line table went out as a plain table with its scrambled twin.
    EXPECT_TRUE(exists("saved.tbl"));
    EXPECT_EQ(d.window().caption, d.baseCaption() + " saved.csv");

    // A table that cannot be written says so and keeps its name.
    prompt.clear();
    // The folder does not exist, so the file cannot be opened. The name checked afterwards is the
    // one from the successful save above.
    load(kSaveOfflineTable, {path("no-such-folder/x.csv")});
    EXPECT_EQ(prompt.texts(), Texts{"can not open file!!!\n."});
    EXPECT_EQ(text(kOfflineTableName), "saved.csv");
}

// An off-line table saved through its Save button, in the form it was loaded
// in (a .csv with its twin, or directly a .tbl) and with or without the
// on-line table loaded, loads again through the Load buttons with the
// records, header and pin tables the window had, and images load with it.
TEST_F(CommandsTest, ASavedOfflineTableLoadsAgainAsTheWindowHadIt)
{
    // Two file forms, each with and without the on-line table, make four rounds.
    for (const char* table : {"offline_pins.csv", "offline_pins.tbl"})
        for (const bool online : {false, true}) {
            SCOPED_TRACE(std::string(table) + (online ? " with online.csv" : " alone"));
            started();
            loadTable(table);
            if (online)
                loadOnlineTable("online.csv");
            // The last four characters are the extension, so "offline_pins.tbl" is saved as
            // "saved.tbl" and keeps its form.
            const std::string saved = "saved" + std::string(table).substr(std::strlen(table) - 4);
            prompt.clear();
            load(kSaveOfflineTable, {path(saved)});
            ASSERT_TRUE(prompt.texts().empty());
            ASSERT_EQ(text(kOfflineTableName), saved);
            // Moved out of the fixture so that the first window outlives the start of the second
            // and its controller can still be compared.
            const std::unique_ptr<CLundraxDlg> window = std::move(dlg);

            CLundraxDlg& d = started();
            load(kLoadOfflineTable, {path(saved)});
            // Loaded after the off-line table, in the same order as in the first window, so that
            // both controllers are filled the same way.
            if (online)
                loadOnlineTable("online.csv");
            EXPECT_TRUE(prompt.texts().empty());
            expectSameTable(window->controller, d.controller);
            // Equal records are not taken as enough: the reloaded table must also accept an image.
            loadImages("offline_pins.bin", {"a.bin"});
            EXPECT_TRUE(prompt.texts().empty());
            EXPECT_EQ(d.imagePaths, Texts{path("a.bin")});
        }
}

TEST_F(CommandsTest, TheTableIsCheckedBeforeItIsSavedOrImagesAreLoaded)
{
    started();
    // The one register takes two bytes from offset 3, and this is the row the check complains
    // about.
    writeFile("bad.csv", "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,64,MainCodeID,01 02 05 01,"
                         "BuildTime,202611150915\n"
                         "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                         "////Touch\n0x00000000,3,2,MaxX,1920,,\n");
    load(kLoadOfflineTable, {path("bad.csv")});
    // Loading accepts the table; the rule about the register's position is applied only when the
    // table is to be used.
    ASSERT_TRUE(dlg->controller.isOfflineTableLoaded());
    for (int button : {kSaveOfflineTable, kLoadImages}) {
        prompt.clear();
        click(button);
        EXPECT_EQ(prompt.texts(), Texts{"The (LSB+Bits) value of RegisterName=MaxX must be less than 32."});
        // The check comes before the file dialog, so the user is not asked for a file that would
        // then be refused.
        EXPECT_TRUE(prompt.fileRequests().empty());
    }
}

} // namespace
