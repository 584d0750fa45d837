// Loading off-line and on-line register tables into a controller.

#include "tests/app/model/ControllerTestSupport.h"

#include "app/model/writers/RegisterTableText.h"
#include "parser/CCsvParser.h"
#include "platform/Paths.h"

#include <climits>
#include <cstring>
#include <sstream>

namespace {

// Everything a refused load must leave as it was, as one comparable text.
std::string snapshot(const FwRecordController& c, const RecordingPageFactory& pages)
{
    // Fields are written with labels and separators so that neighbouring numbers cannot run
    // together and hide a difference. A refusal test sees only what is printed here, so a
    // controller field that a load can alter has to be added to this text, or a change to it would
    // pass unnoticed.
    std::ostringstream s;
    s << "count=" << c.table->getCount() << " serials=";
    for (int i = 0; i < c.table->getCount(); ++i) {
        // The serial number is part of the text, so a record that was dropped and recreated with
        // the same name and addresses still shows up as a change if it got a new serial.
        FwRecord r = c.table->getRecord(i);
        s << r.serialNum << ':' << r.name << ':' << r.offlineAddress << ':' << r.onlineAddress << ':'
          << r.defaultValue << ',';
    }
    s << " pages=";
    for (const auto& p : c.pages)
        s << p->getName() << ',';
    // The map is printed as a pointer, which compares its identity and not its contents. The count
    // of live pages comes from the factory, so a page that was created but not entered in the
    // controller's list would still be noticed, and the observer count does the same for
    // attachments to the table.
    s << " fav=" << (c.favoritePage ? 1 : 0) << " live=" << pages.live().size()
      << " observers=" << c.table->observerCount() << " start=" << c.startAddress << " id=" << c.idAddress
      << '/' << c.idLength << " chip=" << c.chipModel << " map=" << c.fwIdAddressMap.get()
      << " orders=" << c.itoOrderCount << '/' << c.itoOrderStart << '/' << c.txOrderCount << '/'
      << c.txOrderStart << " regs=" << c.offlineRegisterCount << '/' << c.onlineRegisterCount
      << " flags=" << c.offlineTableIsCsv << c.onlineTableIsCsv << c.tableIsTbl << c.offlineTableLoaded
      << c.onlineTableLoaded << c.anyTableLoaded << c.byteMode << c.hasMainCodeId << c.hasUsbDescId
      << " main=" << c.mainCodeId << " build=" << c.buildTime << " usb=" << c.usbDescId
      << " types=" << c.offlineTableType << '/' << c.onlineTableType << " pins=" << c.rxPins.count() << '/'
      << c.txPins.count() << '/' << c.rxPins.perBin.size() << " ctrl=" << c.ctrlPinCount << '/' << c.ctrlRowCount
      << " max=" << c.maxItoLine << '/' << c.maxWSize << '/' << c.maxHSize << " shown=" << c.shownIndexCount
      << " undo=" << c.undoStack.size();
    return s.str();
}

using TableLoad = ControllerTest;

// Fixes the state that the other tests start from: no records, no pages, no address map and no
// table loaded. Tests that load a single table rely on this, because a load acts differently once
// a table is present.
TEST_F(TableLoad, NewControllerDefaults)
{
    EXPECT_EQ(controller->chipModel, kChipVyl);
    // INT_MAX is the value a limit keeps until a table supplies one. Loads that bring no MAX_*
    // rows are checked against this same value further down.
    EXPECT_EQ(controller->maxItoLine, INT_MAX);
    EXPECT_EQ(controller->maxWSize, INT_MAX);
    EXPECT_EQ(controller->maxHSize, INT_MAX);
    EXPECT_EQ(controller->toolFolder, platform::programDir());
    EXPECT_FALSE(controller->toolFolder.empty());
    EXPECT_EQ(controller->table->getCount(), 0);
    EXPECT_TRUE(controller->pages.empty());
    EXPECT_EQ(controller->fwIdAddressMap, nullptr);
    EXPECT_EQ(controller->ctrlChipColumn, -1);
    EXPECT_FALSE(controller->isAnyTableLoaded());
}

// Loads one off-line table into a fresh controller and follows the result from the header fields
// through the records and pages to the pins. The later tests on merging and reloading look mainly
// at what differs from this plain case.
TEST_F(TableLoad, OfflineBitTable)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    FwRecordController& c = *controller;

    // Type 2 goes together with bit mode. The tables of type 5, 3 and 1 used in the other tests
    // come out in byte mode, and the pages are told the mode as well, as the loop over them
    // checks.
    EXPECT_EQ(c.offlineTableType, 2);
    EXPECT_FALSE(c.byteMode);
    EXPECT_TRUE(c.offlineTableLoaded);
    EXPECT_FALSE(c.onlineTableLoaded);
    EXPECT_TRUE(c.anyTableLoaded);
    EXPECT_TRUE(c.offlineTableIsCsv);
    EXPECT_FALSE(c.tableIsTbl);
    EXPECT_EQ(c.startAddress, 0xc100u);
    EXPECT_EQ(c.chipModel, kChipKez);
    ASSERT_NE(c.fwIdAddressMap, nullptr);
    EXPECT_EQ(c.fwIdAddressMap->chipModel(), kChipKez);
    EXPECT_EQ(c.idAddress, 0xff00);
    EXPECT_EQ(c.idLength, 32);
    EXPECT_STREQ(c.mainCodeId, "00 01 02 00");
    EXPECT_STREQ(c.buildTime, "202612011030");
    EXPECT_TRUE(c.hasMainCodeId);
    EXPECT_FALSE(c.hasUsbDescId);
    // This count includes the "reserved" record, so it equals the size of the table and not the
    // number of shown records, which is 7.
    EXPECT_EQ(c.offlineRegisterCount, 8);

    // Records in file order, blanks removed from the texts.
    ASSERT_EQ(c.table->getCount(), 8);
    FwRecord scan = c.getRecord(0);
    EXPECT_STREQ(scan.name, "ScanRate");
    EXPECT_STREQ(scan.offlineAddress, "0x00000000");
    // A record that comes from an off-line table alone has an empty on-line address. The merge
    // tests use the two address texts to tell which tables contributed to a record.
    EXPECT_STREQ(scan.onlineAddress, "");
    EXPECT_EQ(scan.lsb, 0);
    EXPECT_EQ(scan.bits, 8);
    EXPECT_EQ(scan.defaultValue, 120);
    // After a load the working default and the table's own default are equal; both are checked
    // because they are separate fields.
    EXPECT_EQ(scan.tableDefault, 120);
    EXPECT_STREQ(scan.description, "ScanrateinHz");
    EXPECT_STREQ(scan.group, "General");
    // A table supplies defaults but no current value, so the value stays at the empty marker after
    // loading, even though the default is 120.
    EXPECT_EQ(scan.value, kEmptyValue);
    EXPECT_NE(scan.serialNum, 0);
    FwRecord palm = record("PalmThreshold");
    EXPECT_STREQ(palm.defineCorrelation, "EN_PALM");
    EXPECT_FALSE(palm.enabled);   // EN_PALM defaults to 0
    EXPECT_TRUE(record("GestureMode").enabled);
    FwRecord def = record("EN_PALM");
    EXPECT_TRUE(def.isDefine);
    EXPECT_STREQ(def.group, "DefineTable");

    // Pages: "All", one per group, the favourites page apart.
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All", "General", "Palm", "DefineTable"}));
    ASSERT_NE(c.favoritePage, nullptr);
    EXPECT_EQ(c.favoritePage->getName(), "MyFavorite");
    EXPECT_EQ(page("All")->getGroup(), "");
    EXPECT_EQ(page("Palm")->getGroup(), "Palm");
    EXPECT_EQ(page("Palm")->rows().size(), 2u);
    EXPECT_EQ(page("All")->rows().size(), 8u);
    // The factory's live pages include the favourites page, which the controller's page list
    // leaves out. That is why the loop has to treat "MyFavorite" by name.
    for (RecordingPage* p : pages.live()) {
        SCOPED_TRACE(p->getName());
        EXPECT_TRUE(p->windowCreated);
        EXPECT_EQ(p->table(), c.table.get());
        EXPECT_EQ(p->controller(), &c);
        EXPECT_TRUE(p->offlineTableLoaded);
        EXPECT_FALSE(p->byteMode);
        EXPECT_FALSE(p->binValuesRead);
        // Counting exactly one reload catches a page that is filled twice as well as one that is
        // not filled. The favourites page is expected to get none from this load.
        EXPECT_EQ(p->reloads, p->getName() == "MyFavorite" ? 0 : 1);
    }
    // Four listed pages plus the favourites page make 5. The controller itself is not among the
    // observers, in contrast to the test that attaches it while images are loaded.
    EXPECT_EQ(c.table->observerCount(), 5);

    // Plain pin section into the Rx table, values as they are.
    ASSERT_EQ(c.rxPins.count(), 1);
    EXPECT_STREQ(c.rxPins.entries[0].name, "KZ100");
    EXPECT_EQ(c.rxPins.entries[0].chipId, 0x11);
    EXPECT_EQ(c.rxPins.entries[0].pinCount, 4);
    EXPECT_EQ(c.rxPins.entries[0].pinOrder, (std::vector<int>{0, 1, 5, 6}));
    EXPECT_EQ(c.txPins.count(), 0);
    EXPECT_EQ(c.ctrlPinCount, 0);

    // Every record but "reserved" is walked, in table order.
    EXPECT_EQ(c.shownIndexCount, 7);
    EXPECT_EQ(c.getRecordCount(), 8);   // a .csv table walks the whole table
    // For a .csv table the position is the table index, so 5 gives 5 although the reserved record
    // 3 lies before it. The .tbl twin skips that record, so the same position would give 6.
    EXPECT_EQ(c.getTableIndex(5), 5);
}

// Loads the .csv and .tbl forms of one table into two controllers and compares them by table
// index. The contents must agree, while the walk over shown positions differs between the two
// forms.
TEST_F(TableLoad, ScrambledTwinLoadsTheSameRecords)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    // The records are copied out first, so the comparison below does not depend on the first
    // controller any more.
    std::vector<FwRecord> plain;
    for (int i = 0; i < controller->table->getCount(); ++i)
        plain.push_back(controller->getRecord(i));

    FwRecordController other(prompt, pages);
    ASSERT_TRUE(other.loadOfflineTable(example("offline_bits.tbl").c_str()));
    EXPECT_TRUE(other.tableIsTbl);
    EXPECT_FALSE(other.offlineTableIsCsv);
    ASSERT_EQ(other.table->getCount(), static_cast<int>(plain.size()));
    for (std::size_t i = 0; i < plain.size(); ++i) {
        FwRecord r = other.getRecord(static_cast<int>(i));
        EXPECT_STREQ(r.name, plain[i].name);
        EXPECT_STREQ(r.description, plain[i].description);
        EXPECT_EQ(r.defaultValue, plain[i].defaultValue);
        EXPECT_EQ(r.enabled, plain[i].enabled);
    }
    // A .tbl table walks the records that are not reserved, through the map.
    EXPECT_EQ(other.getRecordCount(), 7);
    EXPECT_EQ(other.getTableIndex(2), 2);
    EXPECT_EQ(other.getTableIndex(3), 4);   // record 3 is "reserved"
    EXPECT_EQ(other.getTableIndex(6), 7);
    // There are 7 shown records, so position 6 is the last one and position 7 must give -1 instead
    // of an index.
    EXPECT_EQ(other.getTableIndex(7), -1);
}

// Runs each pair of files through two new controllers and compares records, pages, ids and pins.
// New controllers are needed for each pair because a second load into the same one would replace,
// merge or be refused.
TEST_F(TableLoad, EveryExampleTableAndItsScrambledTwin)
{
    struct Example {
        const char* name;
        bool online;
        int records;
        int type;
    };
    const Example examples[] = {
        {"offline_bits", false, 8, 2},
        {"offline_pins", false, 15, 5},
        {"online", true, 10, 1},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        // The page factories are declared before the controllers and are therefore destroyed after
        // them, so a controller can still release its pages while its factory exists.
        RecordingPageFactory csvPages, tblPages;
        FwRecordController plain(prompt, csvPages);
        FwRecordController scrambled(prompt, tblPages);
        std::string csv = example(std::string(e.name) + ".csv");
        std::string tbl = example(std::string(e.name) + ".tbl");
        ASSERT_TRUE(e.online ? plain.loadOnlineTable(csv.c_str()) : plain.loadOfflineTable(csv.c_str()));
        ASSERT_TRUE(e.online ? scrambled.loadOnlineTable(tbl.c_str()) : scrambled.loadOfflineTable(tbl.c_str()));
        EXPECT_EQ(e.online ? plain.onlineTableType : plain.offlineTableType, e.type);
        // Both counts are asserted before the loop, since it uses the expected count as the bound
        // for reading from both controllers.
        ASSERT_EQ(plain.table->getCount(), e.records);
        ASSERT_EQ(scrambled.table->getCount(), e.records);
        for (int i = 0; i < e.records; ++i) {
            FwRecord a = plain.getRecord(i);
            FwRecord b = scrambled.getRecord(i);
            EXPECT_STREQ(a.name, b.name);
            EXPECT_STREQ(a.offlineAddress, b.offlineAddress);
            EXPECT_STREQ(a.onlineAddress, b.onlineAddress);
            EXPECT_STREQ(a.type, b.type);
            EXPECT_STREQ(a.description, b.description);
            EXPECT_STREQ(a.defineCorrelation, b.defineCorrelation);
            EXPECT_STREQ(a.group, b.group);
            EXPECT_EQ(a.lsb, b.lsb);
            EXPECT_EQ(a.bits, b.bits);
            EXPECT_EQ(a.byteOffset, b.byteOffset);
            EXPECT_EQ(a.byteLength, b.byteLength);
            EXPECT_EQ(a.defaultValue, b.defaultValue);
            EXPECT_EQ(a.enabled, b.enabled);
            EXPECT_EQ(a.isDefine, b.isDefine);
            EXPECT_EQ(a.isItoOrder, b.isItoOrder);
            EXPECT_EQ(a.isTxOrder, b.isTxOrder);
        }
        // Page names are collected in list order, so the comparison also fails when the same
        // groups appear in a different order.
        std::vector<std::string> plainPages, scrambledPages;
        for (const auto& p : plain.pages)
            plainPages.push_back(p->getName());
        for (const auto& p : scrambled.pages)
            scrambledPages.push_back(p->getName());
        EXPECT_EQ(plainPages, scrambledPages);
        EXPECT_STREQ(plain.mainCodeId, scrambled.mainCodeId);
        EXPECT_STREQ(plain.usbDescId, scrambled.usbDescId);
        EXPECT_EQ(plain.startAddress, scrambled.startAddress);
        EXPECT_EQ(plain.rxPins.count(), scrambled.rxPins.count());
        EXPECT_EQ(plain.txPins.count(), scrambled.txPins.count());
        for (int chip = 0; chip < plain.rxPins.count(); ++chip)
            EXPECT_EQ(plain.rxPins.entries[chip].pinOrder, scrambled.rxPins.entries[chip].pinOrder);
        EXPECT_EQ(plain.ctrlRowNames, scrambled.ctrlRowNames);
        EXPECT_TRUE(scrambled.tableIsTbl);
    }
}

TEST_F(TableLoad, OfflineTableWithRxTxAndControlPins)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_pins.csv").c_str()));
    FwRecordController& c = *controller;
    EXPECT_EQ(c.offlineTableType, 5);
    EXPECT_TRUE(c.byteMode);
    EXPECT_EQ(c.startAddress, 0x8000u);
    EXPECT_EQ(c.chipModel, kChipVyl);
    EXPECT_TRUE(c.hasUsbDescId);
    EXPECT_STREQ(c.usbDescId, "1234");
    EXPECT_EQ(c.maxItoLine, INT_MAX);   // no MAX_* rows in this table

    // The order blocks as the parser counted them.
    EXPECT_EQ(c.itoOrderCount, 4);
    EXPECT_EQ(c.txOrderCount, 3);
    // The start values are table indices that can be passed to getRecord. Together with the counts
    // they describe a run of records, here 4 beginning at ItoOrder0 and 3 beginning at TxOrder0.
    EXPECT_STREQ(c.getRecord(c.itoOrderStart).name, "ItoOrder0");
    EXPECT_STREQ(c.getRecord(c.txOrderStart).name, "TxOrder0");
    EXPECT_TRUE(c.getRecord(c.itoOrderStart).isItoOrder);

    // Pin and control tables copied from what the parser read.
    CCsvParser parser(example("offline_pins.csv").c_str());
    auto t = std::make_unique<RegisterTable>(parser.getTable());
    ASSERT_EQ(c.rxPins.count(), 2);
    ASSERT_EQ(c.txPins.count(), 2);
    EXPECT_STREQ(c.rxPins.entries[1].name, "VY200S");
    EXPECT_EQ(c.rxPins.entries[1].chipId, 0x29);
    // The pin count is the chip's own, while its pin order is as long as that of the longest chip
    // in the section. Here 3 pins stand in a list of 4 rows, so the size of the list must not be
    // taken for the number of pins.
    EXPECT_EQ(c.rxPins.entries[1].pinCount, 3);
    for (int chip = 0; chip < 2; ++chip) {
        ASSERT_EQ(c.rxPins.entries[chip].pinOrder.size(), 4u);   // the longest chip's rows
        ASSERT_EQ(c.txPins.entries[chip].pinOrder.size(), 3u);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(c.rxPins.entries[chip].pinOrder[r], t->pinAssignRx[chip].pinList[r]);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(c.txPins.entries[chip].pinOrder[r], t->pinAssignTx[chip].pinList[r]);
    }
    EXPECT_EQ(c.rxPins.entries[0].pinOrder[0], 1);   // CIN0, one-based in Rx/Tx sections
    EXPECT_EQ(c.rxPins.entries[1].pinOrder[3], 0);   // the shorter chip has no pin there

    ASSERT_EQ(c.ctrlPinCount, 2);
    ASSERT_EQ(c.ctrlRowCount, 2);
    ASSERT_EQ(c.ctrlPins.size(), 2u);
    EXPECT_EQ(c.ctrlRowNames, (std::vector<std::string>{"INT", "RESET"}));
    EXPECT_STREQ(c.ctrlPins[1].name, "VY200S");
    EXPECT_EQ(c.ctrlPins[1].id, 0x29);
    // The value list has a fixed 300 entries per chip, of which only the first ctrlRowCount, here
    // 2, belong to rows of the table. Loops must therefore be bounded by the row count, as the one
    // below is.
    EXPECT_EQ(c.ctrlPins[0].values.size(), 300u);
    for (int col = 0; col < 2; ++col) {
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(c.ctrlPins[col].values[r], t->ctrlPins[col].values[r]);
    }
}

// Builds a small type-5 table that has limits but leaves one out, pin numbers below zero and a
// chip name too long to store, and checks what each of these becomes.
TEST_F(TableLoad, TypeFiveLimitsNegativePinsAndLongChipNames)
{
    std::string text = offlineHeader("00008000", "01 02 05 01")
        + "////Limits\n"
          "0x00000000,0,2,MAX_ITO_LINE,40,,\n"
          "0x00000000,2,2,MAX_H_SIZE,1080,,\n"
          "\n"
          "Pin Assignment,Rx\n"
          "chip,A very long chip name that goes on and on,B\n"
          "id,0x01,0x02\n"
          "pins,2,2\n"
          ",CIN-5,CIN1\n"
          ",CIN2,CIN-3\n";
    FwRecordController& c = *controller;
    c.maxWSize = 1234;   // no MAX_W_SIZE row: the earlier value stays
    ASSERT_TRUE(c.loadOfflineTable(writeFile("limits.csv", text).c_str()));
    EXPECT_EQ(c.offlineTableType, 5);
    EXPECT_EQ(c.maxItoLine, 40);
    EXPECT_EQ(c.maxHSize, 1080);
    EXPECT_EQ(c.maxWSize, 1234);
    ASSERT_EQ(c.rxPins.count(), 2);
    // The cut comes before the blanks are removed. The first 31 characters end with "goes" and
    // contain 6 blanks, which leaves 25 characters. Removing the blanks first would have kept
    // "onando" at the end as well.
    EXPECT_STREQ(c.rxPins.entries[0].name, "Averylongchipnamethatgoes");   // 31 characters, then no blanks
    // CIN-5 + 1 and CIN-3 + 1 are negative: taken as 0.
    EXPECT_EQ(c.rxPins.entries[0].pinOrder, (std::vector<int>{0, 3}));
    // CIN1 becomes 2 by the one-based rule, and CIN-3 becomes -2 and then 0, the same value that
    // stands for a row without a pin.
    EXPECT_EQ(c.rxPins.entries[1].pinOrder, (std::vector<int>{2, 0}));
}

// Both addresses are written with an upper half of a000, which must be gone after the load:
// a0004100 gives 0x4100 and a0004002 gives 0x4002.
TEST_F(TableLoad, StartAndIdAddressNormalised)
{
    std::string text = offlineHeader("a0004100", "00 01 02 01", "", true, "a0004002")
        + "////G\n0x00000000,0,1,One,1,,\n";
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("norm.csv", text).c_str()));
    EXPECT_EQ(controller->startAddress, 0x4100u);
    EXPECT_EQ(controller->idAddress, 0x4002);
    EXPECT_EQ(controller->chipModel, kChipVyl);
    EXPECT_EQ(controller->offlineTableType, 3);
    EXPECT_TRUE(controller->byteMode);
}

// An on-line load fills the type and byte position of a record where an off-line load fills the
// bit position, and it reports itself through its own set of flags, type and register count.
TEST_F(TableLoad, OnlineTable)
{
    ASSERT_TRUE(controller->loadOnlineTable(example("online.csv").c_str()));
    FwRecordController& c = *controller;
    EXPECT_EQ(c.onlineTableType, 1);
    EXPECT_TRUE(c.onlineTableLoaded);
    EXPECT_FALSE(c.offlineTableLoaded);
    EXPECT_TRUE(c.byteMode);
    EXPECT_TRUE(c.onlineTableIsCsv);
    EXPECT_STREQ(c.mainCodeId, "01 02 05 01");
    EXPECT_STREQ(c.usbDescId, "1234");
    EXPECT_EQ(c.onlineRegisterCount, 10);
    EXPECT_EQ(c.maxItoLine, INT_MAX);   // limits come from type-5 off-line tables only

    FwRecord maxY = record("MaxY");
    EXPECT_STREQ(maxY.type, "short");
    EXPECT_STREQ(maxY.onlineAddress, "0x00000000");
    EXPECT_STREQ(maxY.offlineAddress, "");
    // MaxX and MaxY carry the same on-line address, 0x00000000, so the address alone does not
    // locate a value. The byte offset, 2 for MaxY, completes it.
    EXPECT_EQ(maxY.byteOffset, 2);
    EXPECT_EQ(maxY.byteLength, 2);
    EXPECT_STREQ(maxY.description, "Verticalresolution");
    EXPECT_STREQ(record("RawBase").defineCorrelation, "EN_RAW");

    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All", "Status", "Raw", "DefineTable", "DefineData"}));
    // The favourites page comes with an off-line load into a controller that holds no on-line
    // table. An on-line load on its own does not create it.
    EXPECT_EQ(c.favoritePage, nullptr);
    for (RecordingPage* p : pages.live()) {
        EXPECT_TRUE(p->onlineTableLoaded);
        EXPECT_TRUE(p->byteMode);
        EXPECT_FALSE(p->offlineTableLoaded);
    }
}

// With a table of the other kind already present, a load merges: records are matched by name,
// matched ones gain the missing fields, and the rest are added behind them. The serial number and
// page pointer taken before the second load prove that the existing objects were kept and not
// rebuilt.
TEST_F(TableLoad, OnlineThenOfflineMergesByName)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    int maxXSerial = record("MaxX").serialNum;
    RecordingPage* all = page("All");
    ASSERT_NE(all, nullptr);

    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    EXPECT_TRUE(c.onlineTableLoaded);
    EXPECT_TRUE(c.offlineTableLoaded);
    EXPECT_EQ(page("All"), all);   // the pages stay

    // A name both tables know: one record with the fields of both.
    FwRecord maxX = record("MaxX");
    EXPECT_EQ(maxX.serialNum, maxXSerial);
    EXPECT_STREQ(maxX.onlineAddress, "0x00000000");
    EXPECT_STREQ(maxX.type, "short");
    EXPECT_STREQ(maxX.offlineAddress, "0x00000000");
    EXPECT_EQ(maxX.lsb, 0);
    EXPECT_EQ(maxX.bits, 2);
    EXPECT_EQ(maxX.defaultValue, 1920);
    EXPECT_EQ(maxX.tableDefault, 1920);
    EXPECT_STREQ(maxX.group, "Status");   // the first table's group
    // Found records were stored with notification.
    bool told = false;
    // The page records the updates it was notified of. The record is looked up by serial number,
    // which the merge leaves unchanged.
    for (const FwRecord& r : all->updated)
        told = told || r.serialNum == maxXSerial;
    EXPECT_TRUE(told);

    // Names only the off-line table knows become new records with new pages.
    EXPECT_EQ(c.table->getCount(), 10 + 13);
    FwRecord hover = record("HoverLevel");
    EXPECT_STREQ(hover.offlineAddress, "0x00000014");
    EXPECT_EQ(hover.defaultValue, 25);
    // Existing pages keep their places and new groups are appended in order of appearance.
    // DefineTable occurs in both tables but gets one page.
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All", "Status", "Raw", "DefineTable", "DefineData", "Touch",
                                                      "Order", "Hover"}));
    // Pin tables are not taken during a merge; no favourites page either.
    EXPECT_EQ(c.rxPins.count(), 0);
    EXPECT_EQ(c.ctrlPinCount, 0);
    EXPECT_EQ(c.favoritePage, nullptr);
    EXPECT_EQ(c.offlineTableType, 5);
    // Header values such as the type and start address are still taken over in a merge, although
    // the pin tables are not.
    EXPECT_EQ(c.startAddress, 0x8000u);
}

// The reverse order of the previous test. It ends with the same number of records, but group,
// default and pins follow the table that was loaded first.
TEST_F(TableLoad, OfflineThenOnlineMergesKeepingTheOfflineDefaults)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    FwRecord maxY = record("MaxY");
    EXPECT_EQ(maxY.defaultValue, 1080);   // the off-line default stays
    EXPECT_STREQ(maxY.type, "short");
    EXPECT_EQ(maxY.byteOffset, 2);
    // A new name from the on-line merge keeps the default its table gives.
    FwRecord limit = record("MAX_ITO_LINE");
    // MAX_ITO_LINE arrives as an ordinary record with default 32, yet the controller's limit stays
    // at INT_MAX, because an on-line table does not set limits.
    EXPECT_EQ(limit.defaultValue, 32);
    EXPECT_STREQ(limit.group, "DefineData");
    EXPECT_EQ(c.maxItoLine, INT_MAX);
    // Of the 10 on-line records, MaxX and MaxY are matched by name, so 8 are added to the 15
    // off-line ones.
    EXPECT_EQ(c.table->getCount(), 15 + 8);
    // Pin tables of the off-line table stay.
    EXPECT_EQ(c.rxPins.count(), 2);
    EXPECT_EQ(c.byteMode, true);
}

TEST_F(TableLoad, MergeIntoTblTableFindsEveryRecordAtItsOwnIndex)
{
    // offline_pins.tbl has "reserved" at index 4, so its shown positions and
    // its table indices part from there on. The on-line names must land on
    // the records of the same name, including the last one.
    std::string live = writeFile("live.csv", onlineHeader("01 02 05 01")
                                                 + "////Status\n"
                                                   "char ItoOrder0,0x00000040,0,1,x\n"
                                                   "char ItoOrder1,0x00000041,0,1,x\n"
                                                   "char HoverDebounce,0x00000044,0,1,x\n");
    // The conversion writes live.tbl next to the .csv file, and that result is what gets loaded
    // below. Both tables are then in .tbl form, where shown positions go through the index map.
    ASSERT_TRUE(convertCsvToTbl(live.c_str()));
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.tbl").c_str()));
    const int records = c.table->getCount();
    ASSERT_TRUE(c.loadOnlineTable(path("live.tbl").c_str()));
    EXPECT_EQ(c.table->getCount(), records);   // no name was taken for a new one
    const struct {
        const char* name;
        const char* address;
    } expected[] = {{"ItoOrder0", "0x00000040"}, {"ItoOrder1", "0x00000041"}, {"HoverDebounce", "0x00000044"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        FwRecord r = record(e.name);
        EXPECT_STREQ(r.onlineAddress, e.address);
        EXPECT_NE(r.offlineAddress[0], '\0');   // still the off-line record
    }
    // ItoOrder2 is not named by the on-line table, so an address appearing here would mean that a
    // neighbour's data was written one record too far.
    EXPECT_STREQ(record("ItoOrder2").onlineAddress, "");
    // The reserved record must still be at index 4. A merge that used shown position 4 as a table
    // index would have hit it, since that position belongs to index 5.
    EXPECT_STREQ(c.getRecord(4).name, "reserved");
}

// With one kind of table loaded, another of the same kind replaces it, even if its main-code id
// differs. Compare the refusal tests, where both kinds are present and a differing id is rejected.
TEST_F(TableLoad, ReloadingTheSameKindReplacesRecordsAndPages)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    int deleted = 0;
    // The history stacks own their commands through plain pointers, and a CountingCommand adds to
    // the counter when it is destroyed. The expected 2 therefore proves that the entries were
    // deleted and not merely dropped from the stacks.
    c.undoStack.push_back(new CountingCommand(&deleted));
    c.redoStack.push_back(new CountingCommand(&deleted));
    // Selecting a chip fills the per-bin selection, so that the check for an empty one after the
    // reload means something.
    c.rxPins.selectById(0x29, 0);

    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    EXPECT_EQ(c.table->getCount(), 8);
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All", "General", "Palm", "DefineTable"}));
    // Four listed pages and the favourites page. Pages left over from the first table would raise
    // this number.
    EXPECT_EQ(pages.live().size(), 5u);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(c.undoStack.empty());
    EXPECT_TRUE(c.redoStack.empty());
    EXPECT_TRUE(c.rxPins.perBin.empty());
    EXPECT_EQ(c.chipModel, kChipKez);
    EXPECT_EQ(c.rxPins.count(), 1);   // the plain section of the bit table
    EXPECT_EQ(c.txPins.count(), 2);   // only type-5 tables bring Tx chips and control pins
    EXPECT_EQ(c.ctrlPinCount, 2);
}

// The history's entries hold records with the fields of the table loaded
// before: a table merged in empties it, as one that replaces the records does.
TEST_F(TableLoad, ATableMergedInEmptiesTheHistory)
{
    int deleted = 0;   // outlives every controller that holds the commands
    for (const bool offlineFirst : {true, false}) {
        SCOPED_TRACE(offlineFirst ? "on-line merged into off-line" : "off-line merged into on-line");
        // Assigning a new controller destroys the one from the previous round, so the counter is
        // reset after this line and not before it. Anything that destruction deletes is then not
        // counted for this round.
        controller = std::make_unique<FwRecordController>(prompt, pageFactory());
        deleted = 0;
        FwRecordController& c = *controller;
        auto load = [&c, this](bool offline) {
            return offline ? c.loadOfflineTable(example("offline_pins.csv").c_str())
                           : c.loadOnlineTable(example("online.csv").c_str());
        };
        ASSERT_TRUE(load(offlineFirst));
        c.undoStack.push_back(new CountingCommand(&deleted));
        c.redoStack.push_back(new CountingCommand(&deleted));
        ASSERT_TRUE(load(!offlineFirst));
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(c.undoStack.empty());
        EXPECT_TRUE(c.redoStack.empty());
    }
}

TEST_F(TableLoad, ReplacingLoadKeepsControllerAttachedWhileImagesAreLoaded)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    // Sets up by hand the state of a controller with images loaded: the flag is set and the
    // controller observes the table. A replacing load exchanges the pages but has to keep this
    // attachment.
    c.binLoaded = true;
    c.table->attach(&c);
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    // Pages "All", Touch, Order, DefineTable, Hover, the favourites page and the controller.
    EXPECT_EQ(c.table->observerCount(), 7);
    // Detaching the controller takes the count from 7 to 6, which shows that it was really one of
    // the seven and that the total was not reached by an extra page.
    c.table->detach(&c);
    EXPECT_EQ(c.table->observerCount(), 6);
}

// Each case starts from a controller holding both kinds of table and must return false with an
// unchanged snapshot. Messages are part of the contract: exceeding the record limit tells the
// user, while a wrong kind, a wrong id or a missing file is refused silently.
TEST_F(TableLoad, RefusalsChangeNothing)
{
    std::string tooMany = writeFile("toomany.csv", offlineHeader("00008000", "01 02 05 01") + offlineRegisters(1601));
    // 1590 registers would fit into an empty table, but the controller already holds 23 records,
    // and 1590 new names would bring it to 1613, above the limit of 1600.
    std::string bigOnline = writeFile("bigonline.csv", onlineHeader("01 02 05 01") + onlineRegisters(1590));
    struct Case {
        const char* what;
        bool online;
        std::string path;
        const char* message;   // nullptr: no message
    };
    const Case cases[] = {
        {"off-line table with another main-code id", false, example("offline_bits.csv"), nullptr},
        {"on-line loader given an off-line table", true, example("offline_pins.csv"), nullptr},
        {"off-line loader given an on-line table", false, example("online.csv"), nullptr},
        {"missing file", false, path("absent.csv"), nullptr},
        {"more than 1600 registers", false, tooMany, "The number of parameters is out of array index!!"},
        {"merge beyond 1600 records", true, bigOnline, "The number of parameters is out of array index!!"},
    };
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    // The second kind is needed for the first case: with an off-line table alone, offline_bits.csv
    // would replace it instead of being refused.
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));   // merges again
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        prompt.clear();
        // The snapshot is taken anew for each case, so that one refusal that does change something
        // is reported once and does not make the following cases fail too.
        std::string before = snapshot(c, pages);
        bool ok = k.online ? c.loadOnlineTable(k.path.c_str()) : c.loadOfflineTable(k.path.c_str());
        EXPECT_FALSE(ok);
        EXPECT_EQ(snapshot(c, pages), before);
        if (k.message)
            EXPECT_EQ(prompt.texts(), std::vector<std::string>{k.message});
        else
            EXPECT_TRUE(prompt.texts().empty());
    }
}

// The same rule seen from the on-line side: the off-line table has main-code id "00 01 02 00", the
// on-line one "01 02 05 01", and the load is refused without a message.
TEST_F(TableLoad, OnlineTableWithOtherMainCodeIdIsRefusedAfterOffline)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    std::string before = snapshot(c, pages);
    EXPECT_FALSE(c.loadOnlineTable(example("online.csv").c_str()));
    EXPECT_EQ(snapshot(c, pages), before);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(TableLoad, UsbDescIdWarning)
{
    // Two tables that merge with online.csv by main-code id but differ in the USB id: one has
    // another id, the next has none.
    std::string other = writeFile("other.csv", offlineHeader("00008000", "01 02 05 01", "0A0B0C0D")
                                                    + "////G\n0x00000000,0,1,One,1,,\n");
    std::string none = writeFile("none.csv", offlineHeader("00008000", "01 02 05 01") + "////G\n0x00000000,0,1,One,1,,\n");
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    ASSERT_STREQ(c.usbDescId, "1234");

    // Warnings off (no settings file): nothing shown, the id stays.
    ASSERT_TRUE(c.loadOfflineTable(other.c_str()));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_STREQ(c.usbDescId, "1234");

    // The settings file is written between two loads into the same controller, and the next load
    // already follows it. The setting is therefore looked up during loading and not fixed when the
    // controller is created.
    writeFile("offlinetool.ini", "[ShowWarning]\r\nUSBDescId_Mismatch=1\r\n");
    ASSERT_TRUE(c.loadOfflineTable(other.c_str()));
    ASSERT_TRUE(c.loadOfflineTable(none.c_str()));
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));   // the same id: no warning
    // Both messages name 1234 as the current id, so the first mismatching table did not replace
    // it. A table without an id counts as different and shows an empty text. The mismatch is a
    // warning only, as both loads succeed.
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{
                                  "USBDescId on offline table : \n\x0b\x0c\x0d is different from current one : 1234",
                                  "USBDescId on offline table :  is different from current one : 1234"}));
}

TEST_F(TableLoad, UsbDescIdWarningOnOnlineLoad)
{
    // This settings file uses plain line feeds where the previous test used carriage return and
    // line feed; both endings have to be understood.
    writeFile("offlinetool.ini", "[ShowWarning]\nUSBDescId_Mismatch=1\n");
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(writeFile("a.csv", offlineHeader("00008000", "01 02 05 01", "05060708")
                                                          + "////G\n0x00000000,0,1,One,1,,\n")
                                       .c_str()));
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    // The message names the kind of table being loaded, here the on-line one, and compares it with
    // the id kept from the off-line table, whose header value 05060708 is shown as 5678.
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"USBDescId on online table : 1234 is different from current one : 5678"});
}

TEST_F(TableLoad, GroupPagesFollowTitleChanges)
{
    // The first register stands before the first title, and the title "Two Words" comes back after
    // "B". This covers an empty group as well as a group that is interrupted and continued.
    std::string text = offlineHeader("00008000", "00 01 02 01")
        + "0x00000000,0,1,Loose,1,,\n"
          "////Two Words\n"
          "0x00000000,1,1,A1,1,first one,\n"
          "////B\n"
          "0x00000000,2,1,B1,1,,\n"
          "////Two Words\n"
          "0x00000000,3,1,A2,1,,\n";
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(writeFile("groups.csv", text).c_str()));
    // No page for the empty title of the first register; "TwoWords" once.
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All", "TwoWords", "B"}));
    EXPECT_STREQ(record("A2").group, "TwoWords");
    EXPECT_STREQ(record("Loose").group, "");
    // A1 and A2 come from two separate blocks with the same title and must end up on one page, so
    // rows are gathered by group name and not by block.
    EXPECT_EQ(page("TwoWords")->rows().size(), 2u);
    EXPECT_FALSE(c.hasPage("MyFavorite"));
}

TEST_F(TableLoad, FavouritesRebuiltByName)
{
    std::string text = offlineHeader("00008000", "00 01 02 01")
        + "////G\n"
          "0x00000000,0,2,PanelLength[AXIS_NUM][0],800,,\n"
          "0x00000000,2,2,Gain,3,,\n";
    FwRecordController& c = *controller;
    // The names are set before the load, which turns them into record indices. The index 42 is a
    // leftover that the load has to discard.
    c.favoriteNames = {"Gain", "Unknown", "PanelLength[0]"};
    c.favoriteRecords = {42};
    ASSERT_TRUE(c.loadOfflineTable(writeFile("fav.csv", text).c_str()));
    // The result follows the order of the favourite names, not of the table: Gain is record 1 and
    // comes first. "Unknown" has no record and is left out. "PanelLength[0]" finds record 0, so
    // the "[AXIS_NUM]" part of the table's name does not count in the comparison.
    EXPECT_EQ(c.favoriteRecords, (std::vector<int>{1, 0}));
}

// This is not a refusal that leaves things as they were: the load returns false, yet the off-line
// flag is set and the "All" page exists. Code that wants to know whether there is something to
// work with has to look at anyTableLoaded or the return value.
TEST_F(TableLoad, TableWithoutRegistersLoadsNothingUsable)
{
    FwRecordController& c = *controller;
    ASSERT_FALSE(c.loadOfflineTable(writeFile("empty.csv", offlineHeader("00008000", "00 01 02 01")).c_str()));
    EXPECT_EQ(c.table->getCount(), 0);
    EXPECT_TRUE(c.offlineTableLoaded);
    EXPECT_FALSE(c.anyTableLoaded);
    EXPECT_EQ(pageNames(), (std::vector<std::string>{"All"}));
}

// Tests the limit from below: exactly 1600 records are accepted, whereas 1601 are refused in the
// test above. The 16 groups hold 100 registers each, and numbering starts at 0, so the last names
// are Group15 and Param1599.
TEST_F(TableLoad, FullTableOf1600RegistersAndItsPages)
{
    std::string full = writeFile("full.csv", offlineHeader("00008000", "01 02 05 01") + offlineRegisters(1600));
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(full.c_str()));
    EXPECT_EQ(c.table->getCount(), 1600);
    EXPECT_EQ(c.offlineRegisterCount, 1600);
    EXPECT_EQ(c.pages.size(), 17u);   // "All" and 16 groups
    EXPECT_EQ(page("All")->rows().size(), 1600u);
    EXPECT_EQ(page("Group15")->rows().size(), 100u);
    EXPECT_STREQ(c.getRecord(1599).name, "Param1599");
    EXPECT_STREQ(c.getRecord(1599).description, "Value1599");

    // Full: an on-line table with one new name does not fit.
    std::string one = writeFile("one.csv", onlineHeader("01 02 05 01") + "////X\nchar Brandnew,0x0,0,1,x\n");
    std::string before = snapshot(c, pages);
    EXPECT_FALSE(c.loadOnlineTable(one.c_str()));
    EXPECT_EQ(snapshot(c, pages), before);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"The number of parameters is out of array index!!"});

    // ... but one that only names known registers merges.
    std::string known = writeFile("known.csv", onlineHeader("01 02 05 01") + "////X\nchar Param7,0x00000040,0,1,x\n");
    ASSERT_TRUE(c.loadOnlineTable(known.c_str()));
    EXPECT_STREQ(c.getRecord(7).onlineAddress, "0x00000040");
    EXPECT_EQ(c.table->getCount(), 1600);
}

} // namespace
