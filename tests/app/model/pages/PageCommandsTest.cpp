/*
 * Runs the commands of a register page against a loaded record table and two images, then checks
 * the grid cells and the records behind them. The fixture loads a.bin and b.bin before each test,
 * with a few bytes of b changed so that a value taken from the wrong image shows. A test selects
 * rows by name, runs the command on the page and compares the table, the grids, the prompt texts
 * or the files. Some tests first change the table without notification, so that grid and table
 * disagree and the result tells which of them the command reads.
 */
#include "tests/app/model/pages/PageTestSupport.h"

#include "platform/Files.h"

namespace {

// The pins example with image b's MaxX (bytes 0x8000-0x8001) 1000 and
// HoverLevel (0x8014-0x8015) 31; image a as the example has them (1280, 30).
void secondImageDiffers(Bytes& bytes, size_t i)
{
    if (i == 0)
        return;
    // Values are stored high byte first: 0x03E8 is 1000. 31 fits the low byte, so 0x8014 keeps the
    // zero it has for 30.
    bytes[0x8000] = 0x03;
    bytes[0x8001] = 0xE8;
    bytes[0x8015] = 31;
}

std::string fileText(const std::string& path)
{
    std::string text;
    platform::readFile(path, text);
    return text;
}

} // namespace

class PageCommandsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The order matters: secondImageDiffers goes by position, and the tests count a.bin as
        // image 0 and b.bin as image 1.
        loadPinsWithImages({"a.bin", "b.bin"}, secondImageDiffers);
    }

    // Selects exactly the rows showing these names.
    static void select(RegisterShowPage& p, const std::vector<std::string>& rowNames)
    {
        // Names are turned into row numbers at each call, because inserts and removals move the
        // rows. A name without a row gives -1, so callers pass names the page shows.
        std::vector<int> rows;
        for (const std::string& n : rowNames)
            rows.push_back(rowNamed(p, n));
        p.grid().selectOnly(rows);
    }

    // Gives -1 for a name the table does not hold. An index goes out of date once a record above
    // it is inserted or removed.
    int indexOf(const std::string& name) const { return controller->table->indexOfName(name); }
};

TEST_F(PageCommandsTest, DeleteRemovesTheFirstSelectedEnabledRecordFromTableAndPages)
{
    RegisterShowPage* all = showPage("All");
    const int count = controller->table->getCount();

    all->deleteSelected();
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"No items were selected!"}));

    // A disabled (grey) record stays, silently.
    select(*all, {"EN_HOVER"});
    all->deleteSelected();
    EXPECT_EQ(controller->table->getCount(), count);

    // One call deletes one record, however many rows are selected: MaxY goes, LeaveLevel stays,
    // and the row that moves up into MaxY's place becomes the selection.
    select(*all, {"MaxY", "LeaveLevel"});
    all->deleteSelected();
    EXPECT_EQ(controller->table->getCount(), count - 1);
    EXPECT_EQ(indexOf("MaxY"), -1);
    EXPECT_GE(indexOf("LeaveLevel"), 0);
    EXPECT_EQ(names(*showPage("Touch")), (std::vector<std::string>{"MaxX", "TouchLevel", "LeaveLevel", "reserved"}));
    EXPECT_EQ(all->grid().cell(all->grid().firstSelected(), kColName), "TouchLevel");

    // A row whose record the table no longer holds is skipped.
    controller->table->removeRecord(indexOf("TouchLevel"), false);
    select(*all, {"TouchLevel"});
    all->deleteSelected();
    // The two missing records are MaxY and the TouchLevel removed directly above; the last command
    // took none. It did not warn either, since a row was selected.
    EXPECT_EQ(controller->table->getCount(), count - 2);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(PageCommandsTest, AddInsertsACopyWithANewSerialNumberRightBelowTheRecord)
{
    RegisterShowPage* touch = showPage("Touch");
    touch->addCopyOfSelected();
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"No items were selected!"}));

    // Taken before the copy is made. The copy is expected at i + 1, directly behind its source in
    // the table.
    const int i = indexOf("TouchLevel");
    const FwRecord original = controller->getRecord(i);
    select(*touch, {"TouchLevel"});
    touch->addCopyOfSelected();

    const FwRecord copy = controller->getRecord(i + 1);
    EXPECT_STREQ(copy.name, "TouchLevel");
    EXPECT_EQ(copy.values, original.values);
    EXPECT_NE(copy.serialNum, original.serialNum);
    // The new serial number must differ from that of every other record, because the pages find a
    // record's row by it.
    for (int k = 0; k < controller->table->getCount(); ++k) {
        if (k != i + 1) {
            EXPECT_NE(controller->getRecord(k).serialNum, copy.serialNum) << k;
        }
    }
    for (const char* name : {"All", "Touch"}) {
        RegisterShowPage* p = showPage(name);
        // Source and copy share a name, so rowNamed stops at the upper row and the serial number
        // identifies the one below.
        const int row = rowNamed(*p, "TouchLevel");
        EXPECT_EQ(p->grid().cell(row + 1, p->getColumnIndex(kColSerialNum)), std::to_string(copy.serialNum))
            << name;
    }
    // Disabled records are not copied.
    RegisterShowPage* all = showPage("All");
    const int count = controller->table->getCount();
    select(*all, {"EN_HOVER"});
    all->addCopyOfSelected();
    EXPECT_EQ(controller->table->getCount(), count);
}

TEST_F(PageCommandsTest, AFullTableTakesNoCopy)
{
    // The table is filled to exactly kMaxRecords, so one more record would exceed the limit.
    // Neither the table nor the grid may grow.
    ASSERT_TRUE(controller->loadOfflineTable(
        writeFile("full.csv", offlineHeader("00008000", "01 02 05 01") + offlineRegisters(kMaxRecords)).c_str()));
    RegisterShowPage* all = showPage("All");
    all->grid().setSelected(0, true);
    all->addCopyOfSelected();
    EXPECT_EQ(controller->table->getCount(), kMaxRecords);
    EXPECT_EQ(all->grid().rowCount(), kMaxRecords);
}

TEST_F(PageCommandsTest, FavouritesAreAddedOnceAndRemovedWithEveryEntryOfTheirName)
{
    RegisterShowPage* touch = showPage("Touch");
    select(*touch, {"MaxX", "TouchLevel", "reserved"});
    touch->addToFavorites();
    // favoriteRecords holds table indices and favoriteNames the names, both in the same order. A
    // second add must leave both lists as they are.
    const std::vector<int> indices = {indexOf("MaxX"), indexOf("TouchLevel"), indexOf("reserved")};
    EXPECT_EQ(controller->favoriteRecords, indices);
    EXPECT_EQ(controller->favoriteNames, (std::vector<std::string>{"MaxX", "TouchLevel", "reserved"}));
    touch->addToFavorites();
    EXPECT_EQ(controller->favoriteRecords, indices);
    EXPECT_EQ(controller->favoriteNames.size(), 3u);

    // The settings file may hold a name twice in a row; both go.
    controller->favoriteNames = {"MaxX", "TouchLevel", "TouchLevel", "reserved"};
    // LeaveLevel is no favourite, so selecting it along with TouchLevel takes nothing else out of
    // the lists.
    select(*touch, {"TouchLevel", "LeaveLevel"});
    touch->removeFromFavorites();
    EXPECT_EQ(controller->favoriteRecords, (std::vector<int>{indexOf("MaxX"), indexOf("reserved")}));
    EXPECT_EQ(controller->favoriteNames, (std::vector<std::string>{"MaxX", "reserved"}));

    // A row whose record is gone changes nothing.
    controller->table->removeRecord(indexOf("MaxX"), false);
    select(*touch, {"MaxX"});
    touch->removeFromFavorites();
    touch->addToFavorites();
    EXPECT_EQ(controller->favoriteNames, (std::vector<std::string>{"MaxX", "reserved"}));
}

// The display copies follow the controller's copies, which store without
// notification: each cell shows what its record holds then, and no record
// changes.
TEST_F(PageCommandsTest, TheDisplayCopiesShowWhatTheRecordsHold)
{
    RegisterShowPage* touch = showPage("Touch");
    FwRecord maxX = record("MaxX");
    maxX.defaultValue = 1000;
    controller->table->setRecord(indexOf("MaxX"), maxX, false);
    FwRecord hover = record("HoverLevel");
    hover.values = {40, 41};
    controller->table->setRecord(indexOf("HoverLevel"), hover, false);
    const FwRecord touchLevel = record("TouchLevel");
    // Makes sure the silent change has not reached the grid yet; otherwise the check after the
    // command would prove nothing.
    ASSERT_NE(cellOf(*touch, "MaxX", kColDefault), "1000");

    controller->setBinSelection(2);   // image b
    touch->copyValueToDefaultColumn();
    EXPECT_EQ(cellOf(*touch, "MaxX", kColDefault), "1000");
    EXPECT_EQ(cellOf(*touch, "TouchLevel", kColDefault), std::to_string(touchLevel.defaultValue));

    // Only the selected image's cells.
    controller->setBinSelection(1);   // image a
    RegisterShowPage* page = showPage("Hover");
    page->copyDefaultToValueColumns();
    // HoverLevel's record holds 40 and 41 with a default of 25. The cell of image a takes the
    // record's 40, not the default, and the cell of image b still shows the loaded 31 because that
    // image is not selected.
    EXPECT_EQ(page->grid().cell(rowNamed(*page, "HoverLevel"), page->binColumn(0)), "40");
    EXPECT_EQ(page->grid().cell(rowNamed(*page, "HoverLevel"), page->binColumn(1)), "31");
    EXPECT_EQ(record("MaxX").defaultValue, 1000);
    EXPECT_EQ(record("HoverLevel").values, (std::vector<int>{40, 41}));
    EXPECT_EQ(record("TouchLevel").defaultValue, touchLevel.defaultValue);
}

TEST_F(PageCommandsTest, CopyBinValuesStoresThePagesRecordsAndWritesTheImages)
{
    // A record the on-line table alone knows has no image values: skipped.
    FwRecord online = createRecord();
    setText(online.name, "LiveOnly");
    setText(online.group, "Touch");
    controller->table->insertRecord(-1, online, true);

    controller->setSelectedBins({1});
    // Copies from image 0 to image 1, counted from zero, whereas setBinSelection above takes 1 for
    // image a. HoverLevel is on another page and so keeps 30 and 31.
    showPage("Touch")->copyBinValues(0, {1});
    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1280, 1280}));
    EXPECT_EQ(record("HoverLevel").values, (std::vector<int>{30, 31}));
    EXPECT_TRUE(record("LiveOnly").values.empty());
    RegisterShowPage* all = showPage("All");
    EXPECT_EQ(all->grid().cell(rowNamed(*all, "MaxX"), all->binColumn(1)), "1280");
    // The controller wrote the stored values into image b's working copy.
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[1]), 0x8000, 2), (Bytes{0x05, 0x00}));
}

TEST_F(PageCommandsTest, ValuesOfBinFollowTheRows)
{
    EXPECT_EQ(showPage("Touch")->valuesOfBin(1), (std::vector<int>{1000, 800, 70, 45, 0}));
    EXPECT_EQ(showPage("Hover")->valuesOfBin(0), (std::vector<int>{30, 5}));
    // With two images loaded, index 2 is past the last one and gives an empty list. The favourites
    // page has no rows, so a valid index gives an empty list too.
    EXPECT_TRUE(showPage("Hover")->valuesOfBin(2).empty());
    EXPECT_TRUE(showPage(kFavoritePageName)->valuesOfBin(0).empty());
}

TEST_F(PageCommandsTest, ThePhaseIsReadAndWrittenBackUnderThePageName)
{
    writeFile("offlinetool.ini", "[Configuration]\nAutoBack=1\n[ParmPhase]\nTouch=2\n");
    showPage("Touch")->loadParmPhase();
    // Order has no entry in the file. Its phase becomes 0 and is written into the section as a new
    // line, while Touch keeps its 2 and the other section is unchanged.
    showPage("Order")->loadParmPhase();
    EXPECT_EQ(showPage("Touch")->getPhase(), 2);
    EXPECT_EQ(showPage("Order")->getPhase(), 0);
    EXPECT_EQ(fileText(controller->settingsFile), "[Configuration]\nAutoBack=1\n[ParmPhase]\nTouch=2\nOrder=0\n");
}
