/*
 * Checks the text that the table writers build from header values, register records and pin
 * assignments. Three forms are covered: the plain off-line table, the direct form for a .tbl file
 * and the on-line table. Most tests compare the complete text, so commas, blanks and empty lines
 * are all part of the contract. WriterFixture supplies a header and a mix of off-line and
 * on-line-only records for the first two forms, and the tests change the table type, byte mode or
 * id before building. Two further tests cover the main-code id and the USB descriptor id on their
 * own.
 */
#include "app/model/writers/RegisterTableWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills the fields that the off-line forms use. An empty offlineAddress marks a record that these
// forms leave out, and defaultValue and tableDefault can differ so that a test shows which one was
// written.
FwRecord makeRecord(const char* group, const char* offlineAddress, int lsb, int bits, const char* name,
                    int defaultValue, int tableDefault, const char* description, const char* defineCorrelation)
{
    FwRecord r;
    setText(r.group, group);
    setText(r.offlineAddress, offlineAddress);
    r.lsb = lsb;
    r.bits = bits;
    setText(r.name, name);
    r.defaultValue = defaultValue;
    r.tableDefault = tableDefault;
    setText(r.description, description);
    setText(r.defineCorrelation, defineCorrelation);
    return r;
}

// The on-line counterpart of makeRecord: a record with an empty onlineAddress is left out of the
// on-line table, and position and size come from byteOffset and byteLength instead of lsb and
// bits.
FwRecord makeOnlineRecord(const char* group, const char* onlineAddress, const char* type, int offset, int length,
                          const char* name, int defaultValue, const char* description,
                          const char* defineCorrelation)
{
    FwRecord r;
    setText(r.group, group);
    setText(r.onlineAddress, onlineAddress);
    setText(r.type, type);
    r.byteOffset = offset;
    r.byteLength = length;
    setText(r.name, name);
    r.defaultValue = defaultValue;
    setText(r.description, description);
    setText(r.defineCorrelation, defineCorrelation);
    return r;
}

// Two chips; the second has more pins than the first, and row 2 has no pin
// on either chip.
PinAssignment twoChips(const char* a, const char* b)
{
    // A 0 stands for no pin. Row by row the two chips give 1 and none, 2 and 3, none and none,
    // none and 4. A row without any pin is written with a leading "-", the others with an empty
    // first cell.
    PinAssignment pins;
    const int first[] = {1, 2, 0, 0};
    const int second[] = {0, 3, 0, 4};
    pins.addChip(a, 2, 0x11, first, 4);
    pins.addChip(b, 4, 0x22, second, 4);
    return pins;
}

struct WriterFixture : testing::Test {
    TableHeaderValues header;
    std::vector<FwRecord> records;

    // Runs before each test, so a test may change the header or cut the records down without
    // affecting the next.
    void SetUp() override
    {
        header.startAddress = 0x4100;
        header.idAddress = 0x4002;
        header.idLength = 14;
        header.mainCodeId = "01 02 05 00";
        header.buildTime = "2012.0315.1405";
        header.byteMode = false;
        header.tableType = 2;
        records.push_back(makeRecord("", "0x00000000", 0, 4, "A", 1, 1, "d1", ""));
        // The two defaults differ on purpose: the order row must show the table's own 3 and not
        // the 9.
        records.push_back(makeRecord("Touch", "0x00000004", 0, 8, "ItoOrder[0]", 9, 3, "", ""));
        // Records that only an on-line table gave: one in a group of its
        // own, one among the off-line records.
        records.push_back(makeRecord("Live", "", 0, 0, "LiveOnly", 0, 0, "", ""));
        records.push_back(makeRecord("Touch", "", 0, 0, "OnlineOnly", 0, 0, "", ""));
        // It follows a skipped record of the same group. Its row must join the Touch rows above
        // without a second ////Touch line.
        records.push_back(makeRecord("Touch", "0x00000008", 4, 2, "B", 5, 5, "", "DEF1"));
    }
};

} // namespace

// Each number is written with at least two digits and no needless zero beyond that, with single
// blanks between and nothing after the last. So "200 02 03 04" is accepted, while "200 2 3 4" and
// "01 02 05 011" are not. A null text is refused like an empty one.
TEST(MainCodeIdText, FourNumbersUpTo255AsReadingATableWritesThem)
{
    const struct {
        const char* text;
        bool valid;
        unsigned char bytes[4];
    } cases[] = {
        {"01 02 05 01", true, {1, 2, 5, 1}},
        {"00 00 00 00", true, {0, 0, 0, 0}},
        {"200 02 03 04", true, {200, 2, 3, 4}},
        {"00 200 03 01", true, {0, 200, 3, 1}},
        {"255 255 255 255", true, {255, 255, 255, 255}},
        {"99 100 101 10", true, {99, 100, 101, 10}},
        {"None", false, {}},
        {"", false, {}},
        {nullptr, false, {}},
        {"01 02 05 1", false, {}},
        {"200 2 3 4", false, {}},
        {"01-02-05-01", false, {}},
        {"01 02 05 0a", false, {}},
        {"01 02 05 011", false, {}},
        {"256 00 00 00", false, {}},
        {"1000 00 00 00", false, {}},
        {"01 02 05", false, {}},
        {"01 02 05 01 ", false, {}},
        {"01  02 05 01", false, {}},
        {"200 02 03 0", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(isMainCodeIdText(c.text), c.valid);
        // Both functions must agree on what is valid: one answers yes or no, the other gives the
        // bytes or nothing.
        const auto bytes = mainCodeIdBytes(c.text);
        EXPECT_EQ(bytes.has_value(), c.valid);
        // The test on bytes ends the loop at once for a refused text, whose empty expected bytes
        // have no meaning.
        for (int k = 0; bytes && k < 4; ++k)
            EXPECT_EQ((*bytes)[k], c.bytes[k]) << "byte " << k;
    }
}

TEST(UsbDescIdCell, DecodesBackToEveryByteByTheTableRule)
{
    // The table reader's rule: A-F/a-f count 10..15, every other character its
    // code; each pair gives (first * 16 + second) & 0xFF.
    auto value = [](char c) {
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return static_cast<int>(static_cast<unsigned char>(c));
    };
    for (int b = 0; b < 256; ++b) {
        // Every byte value takes three of the four places, while the second stays Q, so a byte
        // that affects its neighbour or changes the order is noticed. The value 0 is included, so
        // the length must come from the string and not from a NUL.
        std::string id(4, static_cast<char>(b));
        id[1] = 'Q';
        std::string cell = encodeUsbDescId(id);
        ASSERT_EQ(cell.size(), 8u);
        for (int k = 0; k < 4; ++k) {
            // A digit counts as its character code, so the low one adds 0x30 to the result, while
            // the high one's 48 * 16 = 768 vanishes under the mask. The byte 0x41 is therefore
            // written "11": 49 * 16 + 49 = 833, and 833 & 0xFF = 65.
            int decoded = (value(cell[2 * k]) * 16 + value(cell[2 * k + 1])) & 0xFF;
            EXPECT_EQ(decoded, static_cast<unsigned char>(id[static_cast<std::size_t>(k)])) << "byte " << b;
        }
    }
}

TEST_F(WriterFixture, PlainOfflineBitTableIsWrittenLineForLine)
{
    PinAssignment rx = twoChips("c1", "c2");
    PinAssignment tx = twoChips("t1", "t2");   // types 2 and 3 have no Tx section
    std::string text = buildOfflineTableText(header, records, rx, tx, CtrlPinTableData{});
    // The first record has no group and so no //// line, and the group Live disappears together
    // with its one record. An empty description stays empty in the ItoOrder row but becomes a
    // blank in the last row, where a correlation follows it. Pin numbers appear here as stored: 1
    // gives CIN1.
    EXPECT_EQ(text,
              "Lundrax,,,,,\n\n"
              "Start Address,00004100,,ID Address,00004002,14,MainCodeID,01 02 05 00,BuildTime,2012.0315.1405\n"
              "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
              "0x00000000,0,4,A,1,d1,\n"
              "////Touch\n"
              "0x00000004,0,8,ItoOrder[0],3,,\n"
              "0x00000008,4,2,B,5, ,DEF1\n"
              "\n\n\nPin Assignment\n"
              "chip,c1,c2\nid,0x11,0x22\npins,2,4\n,CIN1,\n,CIN2,CIN3\n-,,\n,,CIN4"
              "\n");
}

TEST_F(WriterFixture, PlainOfflineWithoutMainCodeIdKeepsTheIdBlockCells)
{
    header.byteMode = true;
    header.tableType = 3;
    // "None" and an empty text must give the same row. The labels stay in place with empty cells
    // after them, so the cells keep their positions.
    for (const char* text : {"None", ""}) {
        header.mainCodeId = text;
        header.buildTime = text;
        // Leaves the first record alone, enough to show that byte mode changes the column titles
        // while the row still carries lsb and bits.
        records.resize(1);
        EXPECT_EQ(buildOfflineTableText(header, records, PinAssignment{}, PinAssignment{}, CtrlPinTableData{}),
                  "Lundrax,,,,,\n\n"
                  "Start Address,00004100,,ID Address,00004002,14,MainCodeID,,BuildTime,\n"
                  "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                  "0x00000000,0,4,A,1,d1,\n"
                  "\n")
            << "main-code id \"" << text << "\"";
    }
}

TEST_F(WriterFixture, PlainOfflineType5WritesRxTxAndControlSectionsWithPinsMinusOne)
{
    header.mainCodeId = "00 00 00 00";
    header.byteMode = true;
    header.tableType = 5;
    header.hasUsbDescId = true;
    // Encoded below as 010A0911, two characters for each of the four bytes. The line feed becomes
    // 0A, so it cannot break the row.
    header.usbDescId = "1\n9A";
    records.resize(1);
    CtrlPinTableData ctrl;
    // The columns have different lengths: k2 has one value for two rows. The missing one is
    // written as CIN0, and the pins row gives the number of row names, 2, for both columns.
    ctrl.columns.push_back({"k1", 0x11, {0, 7}});
    ctrl.columns.push_back({"k2", 0x22, {3}});
    ctrl.rowNames = {"GPIO_A", "GPIO_B"};
    std::string text =
        buildOfflineTableText(header, records, twoChips("c1", "c2"), twoChips("t1", "t2"), ctrl);
    // Rx and Tx numbers are one lower than stored, so pin 1 gives CIN0 and pin 4 gives CIN3.
    // Numbers of the control table are written unchanged, as the 7 and the 3 show.
    EXPECT_EQ(text,
              "Lundrax,,,,,\n\n"
              "Start Address,00004100,,ID Address,00004002,14,MainCodeID,00 00 00 00,BuildTime,2012.0315.1405"
              ",,,UsbDescId,010A0911\n"
              "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
              "0x00000000,0,4,A,1,d1,\n"
              "\n\n\nPin Assignment,Rx\n"
              "chip,c1,c2\nid,0x11,0x22\npins,2,4\n,CIN0,\n,CIN1,CIN2\n-,,\n,,CIN3"
              "\n\n\nPin Assignment,Tx\n"
              "chip,t1,t2\nid,0x11,0x22\npins,2,4\n,CIN0,\n,CIN1,CIN2\n-,,\n,,CIN3"
              "\n\n\nCtrl Pin Table\n"
              "chip,k1,k2\nid,0x11,0x22\npins,2,2\nGPIO_A,CIN0,CIN3\nGPIO_B,CIN7,CIN0"
              "\n");
}

// The direct form writes the records the plain form writes (those with an
// off-line address) with the plain form's defaults (an order row's in the
// table's own numbering), and one plain pin section.
TEST_F(WriterFixture, DirectTblFormWritesThePlainFormsRecordsAndDefaults)
{
    PinAssignment rx = twoChips("c1", "c2");
    std::string text = buildDirectTblText(header, records, rx, twoChips("t1", "t2"), CtrlPinTableData{});
    // Differs from the plain form in two places: the first line has four commas instead of five,
    // and there is no line end after the last pin row. The Tx pins passed in are left out here
    // too, as the table is of type 2.
    EXPECT_EQ(text,
              "Lundrax,,,,\n\n"
              "Start Address,00004100,,ID Address,00004002,14,MainCodeID,01 02 05 00,BuildTime,2012.0315.1405\n"
              "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
              "0x00000000,0,4,A,1,d1,\n"
              "////Touch\n"
              "0x00000004,0,8,ItoOrder[0],3,,\n"
              "0x00000008,4,2,B,5, ,DEF1\n"
              "\n\n\nPin Assignment\n"
              "chip,c1,c2\nid,0x11,0x22\npins,2,4\n,CIN1,\n,CIN2,CIN3\n-,,\n,,CIN4");
}

TEST_F(WriterFixture, DirectTblFormOfType5KeepsItsPinSections)
{
    header.mainCodeId = "00 00 00 00";
    header.byteMode = true;
    header.tableType = 5;
    records.resize(1);
    CtrlPinTableData ctrl;
    ctrl.columns.push_back({"k1", 0x11, {4}});
    ctrl.rowNames = {"GPIO_A"};
    std::string text = buildDirectTblText(header, records, twoChips("c1", "c2"), twoChips("t1", "t2"), ctrl);
    EXPECT_NE(text.find("\n\n\nPin Assignment,Rx\nchip,c1,c2\nid,0x11,0x22\npins,2,4\n,CIN0,"), std::string::npos);
    EXPECT_NE(text.find("\n\n\nPin Assignment,Tx\nchip,t1,t2\n"), std::string::npos);
    const std::string tail = "\n\n\nCtrl Pin Table\nchip,k1\nid,0x11\npins,1\nGPIO_A,CIN4";
    // Without this check, a text shorter than the tail would make the subtraction wrap round and
    // substr throw.
    ASSERT_GE(text.size(), tail.size());
    // Comparing the very end, and not just searching, also proves that no line end follows.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(OnlineWriter, LayoutsByGroupAndPinsWithoutStoredMinusOneOrZero)
{
    TableHeaderValues header;
    header.mainCodeId = "01 02 05 00";
    header.buildTime = "2012.0315.1405";
    header.tableType = 1;
    header.byteMode = true;
    // The fourth record has no on-line address and must not appear. The two Define groups have a
    // row layout of their own, without a type and with the default value in place of the
    // description.
    std::vector<FwRecord> records = {
        makeOnlineRecord("DefineTable", "0x00000010", "", 0, 1, "DEF1", 1, "1", ""),
        makeOnlineRecord("DefineData", "0x00000014", "", 1, 1, "DD", 2, "2", "DEF1"),
        makeOnlineRecord("Touch", "0x20001000", "short", 2, 2, "Gain", 0, "gain", ""),
        makeOnlineRecord("Touch", "", "int", 0, 4, "OfflineOnly", 0, "", ""),
        makeOnlineRecord("Touch", "0x20001004", "int", 0, 4, "Limit", 0, "", "DEF1"),
    };
    PinAssignment rx;
    // Both -1 and 0 mean no pin here and give a "-" row. The 5 is written one lower, as CIN4.
    const int pins[] = {-1, 0, 5};
    rx.addChip("r1", 3, 0x31, pins, 3);
    std::string text = buildOnlineTableText(header, records, rx, PinAssignment{}, CtrlPinTableData{});
    // A correlation is added as a further cell only when there is one, so the Gain row ends after
    // its description. In the Limit row the empty description becomes a blank in front of DEF1.
    // The empty Tx assignment gives no section.
    EXPECT_EQ(text,
              "Online Lundrax,,,,,\n\n"
              "MainCodeID,01 02 05 00,BuildTime,2012.0315.1405\n"
              "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n"
              "////DefineTable\n"
              "0x00000010,0,1,DEF1,1\n"
              "////DefineData\n"
              "0x00000014,1,1,DD,2,DEF1\n"
              "////Touch\n"
              "short Gain,0x20001000,2,2,gain\n"
              "int Limit,0x20001004,0,4, ,DEF1\n"
              "\n\n\nPin Assignment,Rx\n"
              "chip,r1\nid,0x31\npins,3\n-,\n-,\n,CIN4"
              "\n");
}

TEST(OnlineWriter, IdentityRowIsWrittenForEveryMainCodeIdAndSectionTablesStartWithASection)
{
    TableHeaderValues header;
    header.tableType = 1;
    std::vector<FwRecord> records = {makeOnlineRecord("", "0x00000000", "int", 0, 4, "X", 0, "x", "")};
    // Unlike in the off-line form, "None" is written out here. The UsbDescId label is present even
    // when no id follows it.
    header.mainCodeId = "None";
    EXPECT_NE(buildOnlineTableText(header, records, {}, {}, {}).find("\nMainCodeID,None,BuildTime,,,,UsbDescId\n"),
              std::string::npos);
    header.hasUsbDescId = true;
    header.usbDescId = "ABCD";
    EXPECT_NE(buildOnlineTableText(header, records, {}, {}, {}).find(
                  "\nMainCodeID,None,BuildTime,,,,UsbDescId,11121314\n"),
              std::string::npos);
    // The USB descriptor id keeps its cell when the build time is filled in, as the row has a
    // fixed number of commas before the label.
    header.mainCodeId = "01 02 05 00";
    header.buildTime = "2012";
    EXPECT_NE(buildOnlineTableText(header, records, {}, {}, {}).find(
                  "\nMainCodeID,01 02 05 00,BuildTime,2012,,,UsbDescId,11121314\n"),
              std::string::npos);

    // Without a main-code id the USB descriptor id stays in the row, which
    // keeps fewer than 4 filled cells.
    header.mainCodeId.clear();
    header.buildTime.clear();
    // Here the label UsbDescId is dropped while the value keeps its cell. That leaves three filled
    // cells: MainCodeID, BuildTime and the id.
    EXPECT_NE(buildOnlineTableText(header, records, {}, {}, {}).find("\nMainCodeID,,BuildTime,,,,,11121314\n"),
              std::string::npos);
    header.hasUsbDescId = false;
    EXPECT_NE(buildOnlineTableText(header, records, {}, {}, {}).find("\nMainCodeID,,BuildTime,\n"),
              std::string::npos);

    // Type 0 has no title, identity row or column titles. The text opens with a bare //// line
    // although the record's group is empty, whereas the off-line forms write no such line for an
    // empty group.
    header.tableType = 0;
    EXPECT_EQ(buildOnlineTableText(header, records, {}, {}, {}), "////\nint X,0x00000000,0,4,x\n\n");
}

TEST(NameCell, AnEmptyNameIsWrittenAsABlankInEveryRowLayoutThatHasANameCell)
{
    TableHeaderValues header;
    header.mainCodeId = "01 02 05 01";
    header.buildTime = "2012";
    header.byteMode = true;
    header.tableType = 3;
    const std::vector<FwRecord> offline = {
        makeRecord("G", "0x00000014", 0, 1, "", 0, 0, "", ""),
        makeRecord("G", "0x00000014", 2, 1, "", 0, 0, "desctwo", "Corr"),
    };
    // The blank stands between two commas where the name would be. Both records share one address
    // and group, so the group line comes once and the rows differ in position, description and
    // correlation.
    const std::string rows = "////G\n0x00000014,0,1, ,0,,\n0x00000014,2,1, ,0,desctwo,Corr\n";
    EXPECT_NE(buildOfflineTableText(header, offline, {}, {}, {}).find(rows), std::string::npos);
    EXPECT_NE(buildDirectTblText(header, offline, {}, {}, {}).find(rows), std::string::npos);

    header.tableType = 1;
    const std::vector<FwRecord> online = {
        makeOnlineRecord("DefineTable", "0x00003004", "", 0, 1, "", 1, "", ""),
        makeOnlineRecord("DefineData", "0x00003008", "", 0, 2, "", 7, "", "EN_A"),
        makeOnlineRecord("Status", "0x0000300c", "int", 0, 4, "", 0, "d", ""),
    };
    // In the Define rows the empty name becomes a blank cell. In an ordinary row the name shares
    // its cell with the type, and the blank that separates them, as in "int ", is all that
    // remains.
    EXPECT_NE(buildOnlineTableText(header, online, {}, {}, {}).find("////DefineTable\n0x00003004,0,1, ,1\n"
                                                                   "////DefineData\n0x00003008,0,2, ,7,EN_A\n"
                                                                   "////Status\nint ,0x0000300c,0,4,d\n"),
              std::string::npos);
}
