// The tests' copies of the example tables (tests/fixtures/) parse to the
// tables they describe. The examples themselves are the user's to change, so
// they are held only to what a save in the program keeps: every table parses,
// and every .tbl twin is the scrambled form of its .csv and parses the same.

#include "parser/CCfgParser.h"
#include "parser/CCsvParser.h"

#include "tests/Fixtures.h"
#include "tests/parser/ParserFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The tests append .csv or .tbl to these base names, under either the examples or the fixtures
// path. The order matters, because TablesParseAndTwinsParseTheSame pairs each name with an
// expected file type by position.
constexpr const char* kTables[] = {"offline_bits", "offline_pins", "online"};

// One expected register row, filled positionally by the brace lists in the tests. The order of the
// members is therefore part of the tests: lsb, length and defaultValue are all int, so swapping
// two values in a row still compiles.
struct Expected {
    const char* name;
    const char* address;
    // Compared with lsbOrOffset, so its unit follows the table. In the bit table, FilterLevel with
    // 8 and 4 takes bits 8 to 11; in the byte table, MaxY with 2 and 2 takes bytes 2 and 3.
    int lsb;
    int length;
    int defaultValue;
    const char* description;
    const char* defineCorrelation;
    const char* section;
    bool enabled;
    bool isDefine;
    // The default lets rows without a type leave the last value out; such a row then requires the
    // parsed type to be an empty string.
    const char* type = "";
};

// Compares the rows by position, so a register parsed in the wrong place fails even if its fields
// are right.
void expectRegisters(const RegisterTable& t, const std::vector<Expected>& expected)
{
    // The loop below indexes the table by the size of the expected list, so the counts must agree
    // first. A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(t.registerCount, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const Register& r = t.registers[i];
        const Expected& e = expected[i];
        // Every row runs through the same checks, so the trace is what tells which register a
        // failure belongs to.
        SCOPED_TRACE(std::string("register ") + e.name);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_STREQ(r.address, e.address);
        EXPECT_EQ(r.lsbOrOffset, e.lsb);
        EXPECT_EQ(r.length, e.length);
        EXPECT_EQ(r.defaultValue, e.defaultValue);
        EXPECT_STREQ(r.description, e.description);
        EXPECT_STREQ(r.defineCorrelation, e.defineCorrelation);
        EXPECT_STREQ(r.section, e.section);
        EXPECT_EQ(r.enabled, e.enabled);
        EXPECT_EQ(r.isDefine, e.isDefine);
        EXPECT_STREQ(r.type, e.type);
    }
}

// The length of list, not pins, decides how many rows are compared. A list may thus be longer than
// the chip's pin count to check the filler: VY200S has 3 pins but is given {8, 9, 10, 0}, which
// requires row 3 to be 0.
void expectPins(const ChipPin& chip, const char* name, int id, int pins, const std::vector<int>& list)
{
    SCOPED_TRACE(name);
    EXPECT_STREQ(chip.name, name);
    EXPECT_EQ(chip.id, id);
    EXPECT_EQ(chip.pins, pins);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(chip.pinList[i], list[i]) << "row " << i;
}

// Compares file contents rather than parsed tables, so an edit to a .csv makes its twin stale even
// when both would still parse alike.
TEST(Examples, ScrambledTwinsAreInSync)
{
    for (const char* base : kTables) {
        std::string plain = TempFiles::read(examplePath(std::string(base) + ".csv"));
        ASSERT_FALSE(plain.empty()) << base;
        std::string text;
        // Drops a carriage return only when a newline directly follows, so "a\r\nb" becomes "a\nb"
        // while a lone or final one stays. The expected twin is then the same whether the .csv has
        // Windows or Unix line ends.
        for (size_t i = 0; i < plain.size(); ++i)
            if (!(plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n'))
                text.push_back(plain[i]);
        EXPECT_EQ(TempFiles::read(examplePath(std::string(base) + ".tbl")), scrambled(text))
            << base << ".tbl is stale: run examples/make-tbl.sh";
    }
}

TEST(ExampleFixtures, OfflineBitTable)
{
    Parsed p = parseFile(fixturePath("offline_bits.csv"));
    const RegisterTable& t = *p.table;
    // The parse must also leave the captured output empty.
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(t.fileType, 2);
    EXPECT_EQ(t.startAddr, 0xc100u);
    EXPECT_EQ(t.idAddress, 0xff00);
    EXPECT_EQ(t.idLength, 32);
    EXPECT_STREQ(t.mainCodeId, "00 01 02 00");
    EXPECT_STREQ(t.buildTime, "202612011030");
    EXPECT_FALSE(t.hasUsbDescId);
    // GestureMode and the Palm rows show both outcomes of a define: EN_GESTURE defaults to 1 and
    // its row is enabled, EN_PALM defaults to 0 and its rows are not. The four rows at address 0
    // fill 32 bits: 8 + 4 + 4 + 16.
    expectRegisters(t, {
        {"ScanRate", "0x00000000", 0, 8, 120, "Scan rate in Hz", "", "General", true, false},
        {"FilterLevel", "0x00000000", 8, 4, 3, "Noise filter level Higher levels smooth more", "", "General", true, false},
        {"GestureMode", "0x00000000", 12, 4, 1, "Gesture mode", "EN_GESTURE", "General", true, false},
        {"reserved", "0x00000000", 16, 16, 0, "", "", "General", true, false},
        {"PalmThreshold", "0x00000004", 0, 16, 800, "Palm area threshold", "EN_PALM", "Palm", false, false},
        {"PalmDebounce", "0x00000004", 16, 16, 4,
         "Palm debounce frames Frames before a palm is reported. Zero turns debouncing off.", "EN_PALM", "Palm", false,
         false},
        {"EN_GESTURE", "0x00000008", 0, 1, 1, "Gesture support", "", "DefineTable", false, true},
        {"EN_PALM", "0x00000008", 1, 1, 0, "Palm rejection", "", "DefineTable", false, true},
    });
    ASSERT_EQ(t.pinAssignCount, 1);
    expectPins(t.pinAssign[0], "KZ100", 0x11, 4, {0, 1, 5, 6});
    // One sum covers three counts: this table has no receive, transmit or control pin section.
    EXPECT_EQ(t.pinAssignRxCount + t.pinAssignTxCount + t.ctrlPinCount, 0);
    EXPECT_EQ(t.itoOrderCount + t.txOrderCount, 0);
}

TEST(ExampleFixtures, OfflineByteTableWithPinSections)
{
    Parsed p = parseFile(fixturePath("offline_pins.csv"));
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 5);
    EXPECT_EQ(t.startAddr, 0x8000u);
    EXPECT_EQ(t.idAddress, 0x9f00);
    EXPECT_EQ(t.idLength, 64);
    EXPECT_STREQ(t.mainCodeId, "01 02 05 01");
    ASSERT_TRUE(t.hasUsbDescId);
    EXPECT_STREQ(t.usbDescId, "1234");
    // HoverLevel and HoverDebounce are expected to be enabled although EN_HOVER defaults to 0,
    // unlike the Palm rows of the bit table. Do not derive the enabled column from the define's
    // default alone.
    expectRegisters(t, {
        {"MaxX", "0x00000000", 0, 2, 1920, "Horizontal resolution", "", "Touch", true, false},
        {"MaxY", "0x00000000", 2, 2, 1080, "Vertical resolution", "", "Touch", true, false},
        {"TouchLevel", "0x00000004", 0, 1, 60, "Touch threshold", "", "Touch", true, false},
        {"LeaveLevel", "0x00000004", 1, 1, 40, "Release threshold", "", "Touch", true, false},
        {"reserved", "0x00000004", 2, 2, 0, "", "", "Touch", true, false},
        {"ItoOrder0", "0x00000008", 0, 1, 0, "Rx channel order", "", "Order", true, false},
        {"ItoOrder1", "0x00000008", 1, 1, 1, "", "", "Order", true, false},
        {"ItoOrder2", "0x00000008", 2, 1, 2, "", "", "Order", true, false},
        {"ItoOrder3", "0x00000008", 3, 1, 3, "", "", "Order", true, false},
        {"TxOrder0", "0x0000000c", 0, 1, 0, "Tx channel order", "", "Order", true, false},
        {"TxOrder1", "0x0000000c", 1, 1, 1, "", "", "Order", true, false},
        {"TxOrder2", "0x0000000c", 2, 1, 2, "", "", "Order", true, false},
        {"EN_HOVER", "0x00000010", 0, 1, 0, "Hover detection", "", "DefineTable", false, true},
        {"HoverLevel", "0x00000014", 0, 2, 25, "Hover threshold", "EN_HOVER", "Hover", true, false},
        {"HoverDebounce", "0x00000014", 2, 1, 3, "Hover debounce frames Frames before hover is reported.", "EN_HOVER",
         "Hover", true, false},
    });
    EXPECT_EQ(t.itoOrderCount, 4);
    // The start is an index into registers with the reserved row counted: five rows precede
    // ItoOrder0, giving 5, and its four order rows put TxOrder0 at 5 + 4 = 9.
    EXPECT_EQ(t.itoOrderStart, 5);
    EXPECT_EQ(t.txOrderCount, 3);
    EXPECT_EQ(t.txOrderStart, 9);
    EXPECT_TRUE(t.registers[5].isItoOrder);
    EXPECT_TRUE(t.registers[9].isTxOrder);

    // With separate receive and transmit sections, the plain pin list stays empty.
    ASSERT_EQ(t.pinAssignCount, 0);
    ASSERT_EQ(t.pinAssignRxCount, 2);
    expectPins(t.pinAssignRx[0], "VY200", 0x28, 4, {1, 2, 3, 4});
    expectPins(t.pinAssignRx[1], "VY200S", 0x29, 3, {8, 9, 10, 0});
    ASSERT_EQ(t.pinAssignTxCount, 2);
    expectPins(t.pinAssignTx[0], "VY200", 0x28, 3, {11, 12, 13, 0});
    expectPins(t.pinAssignTx[1], "VY200S", 0x29, 3, {21, 22, 23, 0});
    ASSERT_EQ(t.ctrlPinCount, 2);
    ASSERT_EQ(t.ctrlRowCount, 2);
    EXPECT_EQ(t.ctrlRowNames[0], "INT");
    EXPECT_EQ(t.ctrlRowNames[1], "RESET");
    EXPECT_STREQ(t.ctrlPins[1].name, "VY200S");
    EXPECT_EQ(t.ctrlPins[1].id, 0x29);
    // Values are indexed by chip first, then by control row: chip 0 has INT on 30 and RESET on 32,
    // chip 1 has 31 and 33.
    EXPECT_EQ(t.ctrlPins[0].values[0], 30);
    EXPECT_EQ(t.ctrlPins[0].values[1], 32);
    EXPECT_EQ(t.ctrlPins[1].values[0], 31);
    EXPECT_EQ(t.ctrlPins[1].values[1], 33);
}

TEST(ExampleFixtures, OnlineTable)
{
    Parsed p = parseFile(fixturePath("online.csv"));
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 1);
    EXPECT_STREQ(t.mainCodeId, "01 02 05 01");
    EXPECT_STREQ(t.buildTime, "202611150915");
    EXPECT_STREQ(t.usbDescId, "1234");
    // Typed rows have matching lengths: char 1, short 2, int 4. The DefineData rows count as
    // enabled and not as defines, the reverse of EN_RAW, and repeat their value as the
    // description.
    expectRegisters(t, {
        {"MaxX", "0x00000000", 0, 2, 0, "Horizontal resolution", "", "Status", true, false, "short"},
        {"MaxY", "0x00000000", 2, 2, 0, "Vertical resolution", "", "Status", true, false, "short"},
        {"TouchCount", "0x00000004", 0, 1, 0, "Touches being reported", "", "Status", true, false, "char"},
        {"FrameCounter", "0x00000008", 0, 4, 0, "Frames since reset", "", "Status", true, false, "int"},
        {"RawBase", "0x00000010", 0, 2, 0, "Raw data base level", "EN_RAW", "Raw", false, false, "short"},
        {"RawNoise", "0x00000010", 2, 2, 0, "Raw noise level", "EN_RAW", "Raw", false, false, "short"},
        {"EN_RAW", "0x00000020", 0, 1, 0, "0", "", "DefineTable", false, true},
        {"MAX_ITO_LINE", "0x00000024", 0, 2, 32, "32", "", "DefineData", true, false},
        {"MAX_W_SIZE", "0x00000024", 2, 2, 1920, "1920", "", "DefineData", true, false},
        {"MAX_H_SIZE", "0x00000024", 4, 2, 1080, "1080", "", "DefineData", true, false},
    });
}

// Leaves out itoOrderStart and txOrderStart, since the two forms count them differently:
// offline_pins gives 5 and 9 from the .csv but 4 and 8 from the .tbl.
void expectSameTables(const RegisterTable& a, const RegisterTable& b)
{
    EXPECT_EQ(a.fileType, b.fileType);
    EXPECT_EQ(a.startAddr, b.startAddr);
    EXPECT_EQ(a.idAddress, b.idAddress);
    EXPECT_EQ(a.idLength, b.idLength);
    EXPECT_STREQ(a.mainCodeId, b.mainCodeId);
    EXPECT_STREQ(a.buildTime, b.buildTime);
    EXPECT_EQ(a.hasUsbDescId, b.hasUsbDescId);
    // Compares the whole field, so bytes after the terminator must match too.
    EXPECT_EQ(std::memcmp(a.usbDescId, b.usbDescId, sizeof a.usbDescId), 0);
    ASSERT_EQ(a.registerCount, b.registerCount);
    // A bytewise comparison covers every field of Register without naming it, including unused
    // string space and padding. Both parses must leave those bytes equal, and a member pointing to
    // memory of its own parse would make equal rows differ.
    for (int i = 0; i < a.registerCount; ++i)
        EXPECT_EQ(std::memcmp(&a.registers[i], &b.registers[i], sizeof(Register)), 0) << a.registers[i].name;
    EXPECT_EQ(a.itoOrderCount, b.itoOrderCount);
    EXPECT_EQ(a.txOrderCount, b.txOrderCount);
    // Pairs up the three pin sections so that one loop can compare them all.
    const struct {
        const ChipPin* a;
        const ChipPin* b;
        int count;
    } sections[] = {{a.pinAssign, b.pinAssign, a.pinAssignCount},
                    {a.pinAssignRx, b.pinAssignRx, a.pinAssignRxCount},
                    {a.pinAssignTx, b.pinAssignTx, a.pinAssignTxCount}};
    EXPECT_EQ(a.pinAssignCount, b.pinAssignCount);
    EXPECT_EQ(a.pinAssignRxCount, b.pinAssignRxCount);
    EXPECT_EQ(a.pinAssignTxCount, b.pinAssignTxCount);
    for (const auto& s : sections)
        for (int k = 0; k < s.count; ++k) {
            EXPECT_STREQ(s.a[k].name, s.b[k].name);
            EXPECT_EQ(s.a[k].id, s.b[k].id);
            EXPECT_EQ(s.a[k].pins, s.b[k].pins);
            // Covers all kMaxPinRows entries, including those past the chip's pin count.
            EXPECT_EQ(std::memcmp(s.a[k].pinList, s.b[k].pinList, kMaxPinRows * sizeof(int)), 0);
        }
    // Both counts bound the loops below, which index the two tables together.
    ASSERT_EQ(a.ctrlPinCount, b.ctrlPinCount);
    ASSERT_EQ(a.ctrlRowCount, b.ctrlRowCount);
    for (int r = 0; r < a.ctrlRowCount; ++r) {
        EXPECT_EQ(a.ctrlRowNames[r], b.ctrlRowNames[r]);
        for (int k = 0; k < a.ctrlPinCount; ++k)
            EXPECT_EQ(a.ctrlPins[k].values[r], b.ctrlPins[k].values[r]);
    }
}

// Every example table is a table of its kind, and its twin parses the same.
TEST(Examples, TablesParseAndTwinsParseTheSame)
{
    // Runs parallel to kTables, so a name added there needs its kind at the same position here.
    const int kinds[] = {2, 5, 1};   // off-line bit table, byte table with pins, on-line
    for (size_t i = 0; i < std::size(kTables); ++i) {
        const std::string base = kTables[i];
        SCOPED_TRACE(base);
        Parsed plain = parseFile(examplePath(base + ".csv"));
        Parsed tbl = parseFile(examplePath(base + ".tbl"));
        EXPECT_EQ(plain.table->fileType, kinds[i]) << plain.out;
        // Two tables without registers would compare as equal, so at least one row is required.
        EXPECT_GT(plain.table->registerCount, 0);
        expectSameTables(*plain.table, *tbl.table);
    }
}

TEST(ExampleFixtures, TwinsParseTheSame)
{
    for (const char* base : kTables) {
        SCOPED_TRACE(base);
        Parsed plain = parseFile(fixturePath(std::string(base) + ".csv"));
        Parsed tbl = parseFile(fixturePath(std::string(base) + ".tbl"));
        // Twins sharing a negative file type would pass the comparison, so the plain parse must
        // first yield a non-negative one.
        ASSERT_GE(plain.table->fileType, 0);
        expectSameTables(*plain.table, *tbl.table);
    }
    // Scrambled tables count the order rows among the non-reserved registers.
    Parsed tbl = parseFile(fixturePath("offline_pins.tbl"));
    // The .csv form has 15 registers, one of them reserved, which leaves 14. That reserved row
    // sits before the order rows, so both starts are one lower than in the .csv: 5 becomes 4 and 9
    // becomes 8.
    EXPECT_EQ(tbl.table->nonReservedCount, 14);
    EXPECT_EQ(tbl.table->itoOrderStart, 4);
    EXPECT_EQ(tbl.table->txOrderStart, 8);
}

TEST(ExampleFixtures, KeyValueFile)
{
    CCfgParser parser(fixturePath("settings.cfg").c_str());
    const std::vector<Config>& c = CCfgParserAccess::content(parser);
    // The loop runs to the parsed size but also indexes the five expected pairs, so the size has
    // to be settled first.
    ASSERT_EQ(c.size(), 5u);
    // Entries are checked in this order, and hexadecimal values must arrive as plain numbers: 0x3C
    // is 60 and 0x438 is 1080.
    const std::pair<const char*, int> expected[] = {
        {"ScanRate", 120}, {"TouchLevel", 0x3C}, {"LeaveLevel", 40}, {"MaxX", 1920}, {"MaxY", 0x438}};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].key, expected[i].first);
        EXPECT_EQ(c[i].value, expected[i].second);
    }
}

} // namespace
