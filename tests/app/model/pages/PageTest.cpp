/*
 * Checks that the grids of the register pages follow the record table: which rows a page lists,
 * what each cell shows, and how inserts, updates, removals, filters and images change them. Most
 * tests load the pins example, change a record through the controller's table with notification
 * on, and compare the cells of the affected pages. With notification off, the grid catches up at
 * the next reload. Image columns are inserted after the register name, so later columns shift and
 * their position comes from getColumnIndex. A few tests build a page by hand, without the
 * controller.
 */
#include "tests/app/model/pages/PageTestSupport.h"

#include <climits>

namespace {

// The example image with MaxX (bytes 0x8000-0x8001) set to `maxX`.
std::function<void(Bytes&, size_t)> maxXPerImage(std::vector<int> maxX)
{
    // maxX is captured by value because the returned function outlives the call. It needs one
    // entry for each image loaded, as the index is not checked. 1000 becomes 0x03 and 0xE8.
    return [maxX](Bytes& bytes, size_t i) {
        bytes[0x8000] = static_cast<unsigned char>(maxX[i] >> 8);
        bytes[0x8001] = static_cast<unsigned char>(maxX[i]);
    };
}

} // namespace

TEST_F(PageTest, TwoImagesGiveTheirColumnsAndEveryRowItsTexts)
{
    loadPinsWithImages({"a.bin", "b.bin"}, maxXPerImage({1280, 1000}));
    RegisterShowPage* all = showPage("All");
    ASSERT_NE(all, nullptr);

    const std::vector<std::string> expected = {
        "Off-line Address Offset", "On-line Address Offset", "Register Name", "a.bin", "b.bin",
        "Value(*.bin)", "New Value", "Current Value", "Past Value", "Default", "Description",
        "Define_Correlation", "Status", "SerialNum"};
    EXPECT_EQ(titles(*all), expected);
    EXPECT_EQ(all->columnTitles(), expected);
    // A width of 0 keeps a column in the grid without showing it: the off-line address,
    // "Value(*.bin)", Status and SerialNum. The code still reads those cells, for example to find
    // a row by its serial number.
    EXPECT_EQ(widths(*all), (std::vector<int>{0, 100, 150, 70, 70, 0, 80, 80, 80, 90, 200, 200, 0, 0}));

    // The last image's value stands in "Value(*.bin)"; blanks of the table's
    // texts are gone.
    EXPECT_EQ(rowTexts(*all, 0),
              (std::vector<std::string>{"0x00000000", "", "MaxX", "1280", "1000", "1000", "", "", "", "1920",
                                        "Horizontalresolution", "", "1", serialText("MaxX")}));
    const int hover = rowNamed(*all, "HoverLevel");
    EXPECT_EQ(rowTexts(*all, hover),
              (std::vector<std::string>{"0x00000014", "", "HoverLevel", "30", "30", "30", "", "", "", "25",
                                        "Hoverthreshold", "EN_HOVER", "1", serialText("HoverLevel")}));
    // A define is drawn grey, whatever its value.
    EXPECT_EQ(cellOf(*all, "EN_HOVER", kColStatus), "2");
    EXPECT_EQ(all->rowBackground(rowNamed(*all, "EN_HOVER")), kDisabledRowColor);
    EXPECT_EQ(all->rowBackground(hover), kEnabledRowColor);
}

TEST_F(PageTest, EveryPageListsItsGroupInTableOrder)
{
    loadPinsWithImages({"a.bin"});
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Touch", {"MaxX", "MaxY", "TouchLevel", "LeaveLevel", "reserved"}},
        {"Order", {"ItoOrder0", "ItoOrder1", "ItoOrder2", "ItoOrder3", "TxOrder0", "TxOrder1", "TxOrder2"}},
        {"DefineTable", {"EN_HOVER"}},
        {"Hover", {"HoverLevel", "HoverDebounce"}},
        {kFavoritePageName, {}},
    };
    size_t all = 0;
    for (const auto& [name, rows] : cases) {
        RegisterShowPage* p = showPage(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(names(*p), rows) << name;
        all += rows.size();
    }
    // The groups add up to 5 + 7 + 1 + 2 = 15 rows. Equal totals on "All" and in the table show
    // that no record is missing from the pages or listed on two of them.
    EXPECT_EQ(names(*showPage("All")).size(), all);
    EXPECT_EQ(static_cast<int>(all), controller->table->getCount());
}

TEST_F(PageTest, AnUpdateRewritesTheRowOnEveryPageButItsAddressesAndName)
{
    loadPinsWithImages({"a.bin"});
    const int index = controller->table->indexOfName("TouchLevel");
    FwRecord r = controller->getRecord(index);
    setText(r.name, "Renamed");
    setText(r.offlineAddress, "0x00000040");
    setText(r.onlineAddress, "0x20000000");
    r.values[0] = 77;
    // The "Value(*.bin)" cell is filled from this field and not from values, so the row shows 77
    // for the image and a blank beside it.
    r.value = kEmptyValue;
    setText(r.newValue, "5");
    setText(r.currentValue, "6");
    setText(r.pastValue, "7");
    r.defaultValue = -3;
    setText(r.description, "Changed");
    controller->table->setRecord(index, r, true);

    for (const char* name : {"All", "Touch"}) {
        RegisterShowPage* p = showPage(name);
        // The row is looked up by its old name, which the update leaves in the grid. serialText
        // needs the new name, because it asks the table.
        const int row = rowNamed(*p, "TouchLevel");
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(rowTexts(*p, row),
                  (std::vector<std::string>{"0x00000004", "", "TouchLevel", "77", "", "5", "6", "7", "-3", "Changed",
                                            "", "1", serialText("Renamed")}))
            << name;
    }
    // Pages of other groups are not touched.
    EXPECT_EQ(names(*showPage("Hover")), (std::vector<std::string>{"HoverLevel", "HoverDebounce"}));
}

TEST_F(PageTest, AnInsertedRecordStandsBelowItsPredecessorOrAtTheEnd)
{
    loadPinsWithImages({"a.bin"});
    const int touch = controller->table->indexOfName("TouchLevel");
    FwRecord copy = copyRecordWithNewSerial(controller->getRecord(touch));
    setText(copy.name, "Inserted");
    // The copy stands behind TouchLevel in the table but belongs to another group, so its
    // predecessor has a row on "All" and none on "Hover".
    setText(copy.group, "Hover");
    controller->table->insertRecord(touch + 1, copy, true);

    // Below TouchLevel where it has a row, appended where it has none.
    EXPECT_EQ(rowNamed(*showPage("All"), "Inserted"), rowNamed(*showPage("All"), "TouchLevel") + 1);
    EXPECT_EQ(names(*showPage("Hover")), (std::vector<std::string>{"HoverLevel", "HoverDebounce", "Inserted"}));
    EXPECT_EQ(rowNamed(*showPage("Touch"), "Inserted"), -1);

    // At the top of the table there is no predecessor: the row goes last.
    FwRecord top = copyRecordWithNewSerial(controller->getRecord(touch));
    setText(top.name, "Top");
    // The record is first in the table yet last on both pages. Row order and table order can
    // therefore differ after an insert, and a row number must not be used as a table index.
    controller->table->insertRecord(0, top, true);
    EXPECT_EQ(names(*showPage("All")).back(), "Top");
    EXPECT_EQ(names(*showPage("Touch")).back(), "Top");
}

TEST_F(PageTest, ARemovedRecordsRowGoesAndTheRowTakingItsPlaceIsSelected)
{
    loadPinsWithImages({"a.bin"});
    RegisterShowPage* all = showPage("All");
    RegisterShowPage* touch = showPage("Touch");
    // MaxY is row 1 on both pages. Only "All" has a selection beforehand, yet after the removal
    // both pages select row 1, where TouchLevel now stands.
    all->grid().setSelected(1, true);
    controller->table->removeRecord(controller->table->indexOfName("MaxY"), true);

    EXPECT_EQ(rowNamed(*all, "MaxY"), -1);
    EXPECT_EQ(names(*touch), (std::vector<std::string>{"MaxX", "TouchLevel", "LeaveLevel", "reserved"}));
    EXPECT_EQ(all->grid().selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(all->grid().cell(1, kColName), "TouchLevel");
    EXPECT_EQ(touch->grid().selectedRows(), (std::vector<int>{1}));
    // A page the record was never on keeps its rows and selection.
    EXPECT_TRUE(showPage("Hover")->grid().selectedRows().empty());
}

TEST_F(PageTest, ARowKeepsItsTextsWhenAnUpdateStopsMatchingTheFilter)
{
    loadPinsWithImages({"a.bin"});
    controller->setFilter("Max");
    RegisterShowPage* all = showPage("All");
    ASSERT_EQ(names(*all), (std::vector<std::string>{"MaxX", "MaxY"}));

    const int index = controller->table->indexOfName("MaxX");
    FwRecord r = controller->getRecord(index);
    setText(r.description, "Width");   // still matches: the name holds "Max"
    r.values[0] = 640;
    controller->table->setRecord(index, r, true);
    EXPECT_EQ(cellOf(*all, "MaxX", kColDescription), "Width");

    // Neither the new name "Wide" nor the description "Width" holds "Max", so this update fails
    // the filter. The cells keep 640 and "MaxX" although the record already holds 320 and "Wide".
    setText(r.name, "Wide");
    r.values[0] = 320;
    controller->table->setRecord(index, r, true);
    // No longer matching: the row is left as it was until the next reload.
    EXPECT_EQ(rowTexts(*all, 0)[3], "640");
    EXPECT_EQ(rowTexts(*all, 0)[2], "MaxX");
    all->reload();
    EXPECT_EQ(names(*all), (std::vector<std::string>{"MaxY"}));
}

TEST_F(PageTest, TheFilterMatchesNameDescriptionOrTheHexOfflineAddress)
{
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("filter.csv", offlineHeader("00008000", "01 02 05 01")
                                                                             + "////G\n"
                                                                               "0x00000000,0,1,Alpha,1,first,\n"
                                                                               "0x00000004,0,1,beta1A,2,,\n"
                                                                               "0x0000001a,0,1,Gamma,3,,\n"
                                                                               "0x00000020,0,1,Delta,4,has0xinside,\n")
                                                 .c_str()));
    // A record only the on-line table knows has no off-line address.
    FwRecord online = createRecord();
    setText(online.name, "Epsilon");
    setText(online.group, "G");
    // Inserted without notification. The row appears because setFilter rebuilds the lists before
    // the names are read.
    controller->table->insertRecord(-1, online, false);

    // Name and description are searched as text, with case: "1A" finds beta1A and "1a" does not.
    // The address is compared as a number, so both find Gamma at 0x1a. "0x" counts as the hex
    // number 0 and finds Alpha at address 0, while Delta matches through its description. "0" does
    // not find beta1A, although the text of its address is full of zeros, nor Epsilon, which has
    // no address.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"Alpha", "beta1A", "Gamma", "Delta", "Epsilon"}},
        {"1A", {"beta1A", "Gamma"}},
        {"1a", {"Gamma"}},
        {"0x1A", {"Gamma"}},
        {"0x", {"Alpha", "Delta"}},
        {"0", {"Alpha", "Delta"}},
        {"first", {"Alpha"}},
        {"alpha", {}},
        {"Zeta", {}},
    };
    for (const auto& [filter, expected] : cases) {
        controller->setFilter(filter);
        EXPECT_EQ(names(*showPage("All")), expected) << '"' << filter << '"';
        EXPECT_EQ(names(*showPage("G")), expected) << '"' << filter << '"';
    }
}

TEST_F(PageTest, ClearedDeviceValuesEmptyTheThreeRamColumnsOnly)
{
    loadPinsWithImages({"a.bin", "b.bin"});
    const int index = controller->table->indexOfName("MaxX");
    FwRecord r = controller->getRecord(index);
    setText(r.newValue, "1");
    setText(r.currentValue, "2");
    setText(r.pastValue, "3");
    controller->table->setRecord(index, r, true);
    RegisterShowPage* all = showPage("All");
    // Reads the row again at each call, so one lambda serves before and after clearing. With two
    // images, cells 3 to 9 are the two image values, "Value(*.bin)", the new, current and past
    // values, and the default.
    const auto valueCells = [all] {
        const std::vector<std::string> row = rowTexts(*all, 0);
        return std::vector<std::string>(row.begin() + 3, row.begin() + 10);
    };
    EXPECT_EQ(valueCells(), (std::vector<std::string>{"1280", "1280", "1280", "1", "2", "3", "1920"}));

    controller->table->clearRamValues();
    EXPECT_EQ(valueCells(), (std::vector<std::string>{"1280", "1280", "1280", "", "", "", "1920"}));
}

TEST_F(PageTest, ARowIsWhiteWhenItsRecordIsEnabledAndGreyOtherwise)
{
    RegisterShowPage page(ui, prompt);
    page.createWindow();
    struct Case {
        bool isDefine;
        bool enabled;
        const char* status;
        ColorRef color;
    };
    // The status is 2 for a define plus 1 for an enabled record, which gives 0 to 3. The colour
    // depends on the enabled part alone: odd is white, even is grey.
    const Case cases[] = {
        {false, false, "0", kDisabledRowColor},
        {false, true, "1", kEnabledRowColor},
        {true, false, "2", kDisabledRowColor},
        {true, true, "3", kEnabledRowColor},
    };
    for (const Case& c : cases) {
        FwRecord r = createRecord();
        r.isDefine = c.isDefine;
        r.enabled = c.enabled;
        // -1 appends, so the new row is the last one. The page has no image columns, which is why
        // kColStatus can be used as a grid column without conversion.
        page.addRow(-1, r);
        const int row = page.grid().rowCount() - 1;
        EXPECT_EQ(page.grid().cell(row, kColStatus), c.status);
        EXPECT_EQ(page.rowBackground(row), c.color) << c.status;
    }
}

TEST_F(PageTest, APageMadeAfterImagesHasTheirColumns)
{
    loadPinsWithImages({"img.bin"});
    // An on-line table merged now brings a group of its own.
    ASSERT_TRUE(controller->loadOnlineTable(
        writeFile("live.csv", onlineHeader("01 02 05 01") + "////Live\nchar Fresh,0x00000100,0,1,Newone\n").c_str()));
    RegisterShowPage* live = showPage("Live");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(titles(*live)[3], "img.bin");
    EXPECT_EQ(titles(*live)[4], "Value(*.bin)");
    ASSERT_EQ(names(*live), (std::vector<std::string>{"Fresh"}));
    // The record has no image value: its image cell stays empty and every
    // other cell stands in its own column.
    EXPECT_EQ(rowTexts(*live, 0),
              (std::vector<std::string>{"", "0x00000100", "Fresh", "", "2147483647", "", "", "", "0", "Newone", "",
                                        "1", serialText("Fresh")}));
    EXPECT_TRUE(live->offlineTableLoaded());
    EXPECT_TRUE(live->onlineTableLoaded());
    EXPECT_TRUE(live->binLoaded());

    // Loading the off-line table again makes every page anew, with the
    // loaded image's column.
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    // Fetched after the load, because the pages from before it, live among them, have been
    // replaced.
    RegisterShowPage* all = showPage("All");
    EXPECT_EQ(titles(*all)[3], "img.bin");
    EXPECT_EQ(cellOf(*all, "MaxX", kColSerialNum), serialText("MaxX"));
    // SerialNum is the last of twelve logical columns, index 11. One image column moves it to grid
    // column 12.
    EXPECT_EQ(all->grid().cell(rowNamed(*all, "MaxX"), 12), serialText("MaxX"));
}

TEST_F(PageTest, TheFavouritesPageListsTheFavouriteRecordsInTheirOrder)
{
    loadPinsWithImages({"a.bin"});
    // The last entry equals the record count, one past the highest valid index. TouchLevel comes
    // before MaxX here, the reverse of their table order.
    controller->favoriteRecords = {controller->table->indexOfName("TouchLevel"),
                                   controller->table->indexOfName("MaxX"), controller->table->getCount()};
    RegisterShowPage* favorites = showPage(kFavoritePageName);
    // Assigning the list directly notifies no page, so the page must be told to read it again.
    favorites->reload();
    // An entry past the table's end has no row.
    EXPECT_EQ(names(*favorites), (std::vector<std::string>{"TouchLevel", "MaxX"}));
    // The page follows the table like any other.
    controller->table->removeRecord(controller->table->indexOfName("MaxX"), true);
    EXPECT_EQ(names(*favorites), (std::vector<std::string>{"TouchLevel"}));
}

TEST_F(PageTest, HexNumbersAndTheSelectionWarning)
{
    // The prefix alone counts as a number, in either case, but empty text does not. An x without
    // its leading 0 is an ordinary wrong digit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false}, {"0x", true}, {"0X1f", true}, {"1A", true}, {"g", false}, {"0x1g", false}, {"x1", false},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(RegisterShowPage::isHexNumber(text), hex) << text;

    loadPinsWithImages({"a.bin"});
    RegisterShowPage* touch = showPage("Touch");
    // Without a selection the result is the row count, 5 on this page, which is one past the last
    // row. Callers must compare it with the row count before using it.
    EXPECT_EQ(touch->selectedRowOrWarn(), 5);
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"No items were selected!"}));
    touch->grid().setSelected(3, true);
    touch->grid().setSelected(2, true);
    // The lowest selected row is returned, whatever the order of selecting, and no second warning
    // is given.
    EXPECT_EQ(touch->selectedRowOrWarn(), 2);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(PageTest, APageWithoutItsWindowHasNoRows)
{
    RegisterShowPage page(ui, prompt);
    FwRecordTable table;
    table.insertRecord(-1, createRecord(), false);
    page.setTable(&table);
    // Before createWindow both calls leave the grid without rows and columns. They are not made up
    // for later: the window starts with the logical columns alone, and the reload below supplies
    // the row.
    page.reload();
    page.addBinColumn("a.bin");
    EXPECT_EQ(page.grid().rowCount(), 0);
    EXPECT_EQ(page.grid().columnCount(), 0);
    page.createWindow();
    page.reload();
    EXPECT_EQ(page.grid().rowCount(), 1);
    EXPECT_EQ(page.grid().columnCount(), kLogicalColumnCount);
}

namespace {

// Every record's description := "<step>:<name>", stored with notification.
void describeEveryRecord(FwRecordController& controller, int step)
{
    for (int i = 0; i < controller.table->getCount(); ++i) {
        FwRecord r = controller.getRecord(i);
        setText(r.description, (std::to_string(step) + ":" + r.name).c_str());
        controller.table->setRecord(i, r, true);
    }
}

} // namespace

// The update of a record reaches the row that shows it on every page, however
// the rows moved: inserted and removed above it, the list rebuilt, an image
// column added, a filter set and cleared.
TEST_F(PageTest, EveryUpdateFindsItsRowAfterTheRowsMoved)
{
    loadPinsWithImages({"a.bin"});
    controller->favoriteRecords = {controller->table->indexOfName("HoverLevel"), controller->table->indexOfName("MaxX")};
    showPage(kFavoritePageName)->reload();

    // Each copy gets a name of its own because the checks below look up the serial number by the
    // name shown. Two records of one name would make that lookup ambiguous.
    const auto insertCopy = [this](const std::string& of, const std::string& name, int at) {
        FwRecord copy = copyRecordWithNewSerial(record(of));
        setText(copy.name, name.c_str());
        controller->table->insertRecord(at, copy, true);
    };
    // The steps build on one another, so their order matters: "removed at the top" takes out
    // TopCopy, inserted at index 0 earlier, and the filter steps run with two image columns
    // present.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"as loaded", [] {}},
        {"inserted in the middle",
         [&] { insertCopy("TouchLevel", "TouchCopy", controller->table->indexOfName("TouchLevel") + 1); }},
        {"removed above", [&] { controller->table->removeRecord(controller->table->indexOfName("MaxY"), true); }},
        {"inserted at the top", [&] { insertCopy("HoverLevel", "TopCopy", 0); }},
        {"reloaded", [&] { controller->reloadPages(); }},
        {"second image", [&] { ASSERT_TRUE(loadImage(copyExample("offline_pins.bin"))); }},
        {"filtered", [&] { controller->setFilter("Level"); }},
        {"filter cleared", [&] { controller->setFilter(""); }},
        {"removed at the top", [&] { controller->table->removeRecord(0, true); }},
    };
    int step = 0;
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        ++step;
        describeEveryRecord(*controller, step);
        int rows = 0;
        for (const char* name : {"All", "Touch", "Order", "DefineTable", "Hover", kFavoritePageName}) {
            // The page is fetched and its columns are worked out anew in each round, since a step
            // may rebuild the lists or add an image column, which moves Description and SerialNum.
            const RegisterShowPage& p = *showPage(name);
            for (int row = 0; row < p.grid().rowCount(); ++row, ++rows) {
                const std::string shown = p.grid().cell(row, kColName);
                EXPECT_EQ(p.grid().cell(row, p.getColumnIndex(kColDescription)), std::to_string(step) + ":" + shown)
                    << name << ' ' << row;
                EXPECT_EQ(p.grid().cell(row, p.getColumnIndex(kColSerialNum)), serialText(shown)) << name << ' ' << row;
            }
        }
        // Keeps the loops from passing on empty grids. Each record has a row on "All" and one on
        // its group's page, hence twice the count. With the filter "Level", the names TouchLevel,
        // LeaveLevel and HoverLevel give three rows on "All", two on "Touch" and one on "Hover":
        // 6. Favourites may add to either number.
        EXPECT_GE(rows, what == "filtered" ? 6 : 2 * controller->table->getCount());
    }
    // The rows went where the inserts and the removals put them.
    EXPECT_EQ(names(*showPage("Touch")), (std::vector<std::string>{"MaxX", "TouchLevel", "TouchCopy", "LeaveLevel",
                                                                    "reserved"}));
    EXPECT_EQ(names(*showPage("Hover")), (std::vector<std::string>{"HoverLevel", "HoverDebounce"}));
}

// Rows are found by the number their SerialNum cell holds: a serial number
// past INT_MAX finds its row, and of two rows with one serial number the
// first takes the update.
TEST_F(PageTest, AnUpdateGoesToTheFirstRowOfItsSerialNumber)
{
    RegisterShowPage page(ui, prompt);
    FwRecordTable table;
    page.setTable(&table);
    page.createWindow();
    // setTable names the table that reload reads; attaching makes the page receive the changes
    // stored with notification.
    table.attach(&page);
    const auto make = [&](int serial, const char* name) {
        FwRecord r;
        r.serialNum = serial;
        setText(r.name, name);
        table.insertRecord(-1, r, false);
    };
    make(7, "First");
    // The cell shows the serial number as unsigned 32 bits: 4294967296 - 2 = 4294967294. The
    // lookup must read it back the same way, or the row called High would miss its update.
    make(-2, "High");       // shown as 4294967294
    make(7, "Twin");
    make(9, "Last");
    page.reload();
    ASSERT_EQ(names(page), (std::vector<std::string>{"First", "High", "Twin", "Last"}));
    EXPECT_EQ(page.grid().cell(1, kColSerialNum), "4294967294");

    // All four records are updated, so a blank cell afterwards marks a row that no update reached.
    // Here that is row 2, the twin's.
    for (int index : {0, 1, 2, 3}) {
        FwRecord r = table.getRecord(index);
        setText(r.currentValue, "x");
        table.setRecord(index, r, true);
    }
    // The twin's update went to the first row of serial number 7.
    std::vector<std::string> current;
    for (int row = 0; row < 4; ++row)
        current.push_back(page.grid().cell(row, kColCurrentValue));
    EXPECT_EQ(current, (std::vector<std::string>{"x", "x", "", "x"}));
    // The row of a record inserted below the twin's serial goes below the
    // first of the two.
    FwRecord below;
    below.serialNum = 11;
    setText(below.name, "Below");
    // Index 3 makes the twin, at index 2, the predecessor. Its serial number 7 leads to row 0, so
    // the new row becomes row 1, although the record stands fourth in the table.
    table.insertRecord(3, below, true);
    EXPECT_EQ(names(page), (std::vector<std::string>{"First", "Below", "High", "Twin", "Last"}));
    // Ends the notifications while page and table both still exist.
    table.detachAll();
}
