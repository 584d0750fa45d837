/*
 * Checks CCsvParser with small tables that the tests write to temporary files, parse and then
 * inspect field by field in the resulting RegisterTable. The tests follow a table through the
 * parser: the first rows decide the file type and fill the header fields, later rows become
 * registers, defines, description continuations or pin tables, and a malformed part turns the file
 * type negative. After that come the uses of the object: parsing again with init, looking up
 * names, reading just the header, and searching a folder tree by main-code id and build time.
 * Printed messages are compared as exact text, so a change of wording breaks tests here.
 */
#include "parser/CCsvParser.h"

#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/parser/ParserFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

// A parser owns the arrays its table points at: a copy would free them twice.
static_assert(!std::is_copy_constructible_v<CCsvParser> && !std::is_copy_assignable_v<CCsvParser>);

// ---------------------------------------------------------------- file type

struct TypeCase {
    const char* what;
    std::string text;
    // The expected file type: 0 is a section table, 1 an on-line table, 2 an offline table with
    // bit columns, 3 and 5 are offline tables with byte columns, and a negative number is a
    // failure.
    int type;
};

class FileType : public ParserTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileType, AndTheFormatMessage)
{
    const TypeCase& c = GetParam();
    // Both extensions must lead to the same type, and the format message has to appear exactly
    // when that type is negative.
    for (const char* name : {"t.csv", "t.tbl"}) {
        Parsed p = parse(c.text, name);
        EXPECT_EQ(p.table->fileType, c.type) << c.what << " (" << name << ")";
        EXPECT_EQ(p.out.find("is incorrect") != std::string::npos, c.type < 0) << c.what;
    }
}

// A valid register row in the offline layout: address, bit or byte offset, length, name, default
// value, description and an empty define correlation.
const std::string kReg = "0x00000000,0,1,Reg,1,Text,\n";
const std::string kShortAddress = "Lundrax\nStart Address,0000c100,,ID Address,0000ff00,32\n";

// Byte 0 of the main-code id comes first: not zero, or all four bytes zero, gives 5. Otherwise
// byte 3 decides, 1 for type 3 and 0 for type 2, and for another value such as 7 the column header
// does. A header that contradicts the bytes gives -2: 05 01 02 00 means type 5, which needs byte
// columns, so a bits header breaks it. The binary case passes its length of 16 because its text
// contains zero bytes, at which a plain string literal would end.
const TypeCase kTypeCases[] = {
    {"byte 0 not zero", offlineHeader("05 01 02 00") + kReg, 5},
    {"all zero", offlineHeader("00 00 00 00") + kReg, 5},
    {"byte 3 one", offlineHeader("00 01 02 01") + kReg, 3},
    {"byte 3 zero, bits", offlineHeader("00 01 02 00", "\tBits") + kReg, 2},
    {"byte 3 other, bytes header decides", offlineHeader("00 01 02 07") + kReg, 3},
    {"byte 3 other, bits header decides", offlineHeader("00 01 02 07", "\tBits") + kReg, 2},
    {"type 5 with a bits header", offlineHeader("05 01 02 00", "\tBits") + kReg, -2},
    {"byte table with a bits header", offlineHeader("00 01 02 01", "\tBits") + kReg, -2},
    {"bit table with a bytes header", offlineHeader("00 01 02 00", "\tBytes") + kReg, -2},
    {"dotted main-code id reads as zeros", offlineHeader("00.01.02.01") + kReg, 5},
    {"Offline Lundrax first row", "Offline Lundrax\n" + offlineHeader().substr(13) + kReg, 5},
    {"no main-code id, bits header", kShortAddress + "Addr,\tLSB,\tBits\n" + kReg, 2},
    {"no main-code id, short header row", kShortAddress + "Addr,x\n" + kReg, -1},
    {"address row too short", "Lundrax\nStart Address\n", -2},
    {"on-line table", onlineHeader() + "short Reg,0x00000000,0,2,Text\n", 1},
    {"section table", "////Group\nshort Reg,0x00000000,0,2,Text\n", 0},
    {"unknown first row", "Something else,1,2\n", -2},
    {"empty file", "", -2},
    {"blank rows only", "\n,,,\n\n", -2},
    {"binary junk", std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\xff,\n\"\"\x00\x01", 16), -2},
};

INSTANTIATE_TEST_SUITE_P(Tables, FileType, ::testing::ValuesIn(kTypeCases));

// ---------------------------------------------------------------- header

TEST_F(ParserTest, HeaderFields)
{
    // The id cell mixes a blank, a dot and a dash as separators and comes out as two-digit numbers
    // with single blanks.
    Parsed p = parse(offlineHeader("1 2.3-4", "\tBytes", ",,,UsbDescId,AB 0b 01 02") + kReg);
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 5);
    EXPECT_EQ(t.startAddr, 0xc100u);
    EXPECT_EQ(t.idAddress, 0xff00);
    EXPECT_EQ(t.idLength, 32);
    EXPECT_STREQ(t.mainCodeId, "01 02 03 04");
    EXPECT_STREQ(t.buildTime, "202601021530");
    ASSERT_TRUE(t.hasUsbDescId);
    // Letters stand for 10..15, other characters keep their code.
    const char expected[] = {static_cast<char>(0xAB), 0x0B, '1', '2', '\0'};
    // Blanks are dropped and the characters taken in pairs. For the pair 01 the character '0'
    // keeps its code 0x30; moved up four bits it leaves nothing in the low 8 bits, so the byte is
    // the code of '1', 0x31. For 0b the b counts as 11 and the byte is 0x0B. Five bytes are
    // compared, so the terminating zero counts too.
    EXPECT_EQ(std::memcmp(t.usbDescId, expected, 5), 0);
}

TEST_F(ParserTest, MainCodeIdNumbersAboveNinetyNineAreKeptWhole)
{
    // Each number is kept as its low 8 bits, written with at least two digits.
    const struct {
        const char* cell;
        const char* text;
        int type;
    } cases[] = {
        {"200 2 3 4", "200 02 03 04", 5},
        {"255 255 255 255", "255 255 255 255", 5},
        {"0 200 3 1", "00 200 03 01", 3},
        {"0 1 120 7", "00 01 120 07", 3},   // the bytes header decides for byte 3 of 7
        {"0 1 2 257", "00 01 02 01", 3},
        {"1000 1 1 1", "232 01 01 01", 5},
    };
    // 1000 is 3 * 256 + 232, so it is kept as 232 and, being byte 0 and not zero, gives type 5.
    // 257 becomes 1, which as byte 3 gives type 3. The same text must come back from a full parse
    // and from the header reader, and must work as a search key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::string text = offlineHeader(c.cell) + kReg;
        Parsed p = parse(text);
        EXPECT_EQ(p.table->fileType, c.type);
        EXPECT_STREQ(p.table->mainCodeId, c.text);
        EXPECT_STREQ(p.table->buildTime, "202601021530");

        // The header reader and the search take the same text.
        const std::string path = tmp_.write("wide/t.csv", text);
        TableHeader header;
        ASSERT_TRUE(CCsvParser::readHeader(path.c_str(), header));
        EXPECT_STREQ(header.mainCodeId, c.text);
        ::testing::internal::CaptureStdout();
        // Each pass writes over the same file, so the folder holds one table. Finding it prints
        // nothing; a text that does not match would print that no file was found.
        CCsvParser found(tmp_.path("wide").c_str(), c.text, "202601021530");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        std::unique_ptr<RegisterTable> t(new RegisterTable(found.getTable()));
        EXPECT_EQ(t->fileType, c.type);
    }
}

TEST_F(ParserTest, ShortHeaderCellsTakeNothing)
{
    // Five filled cells in the address row: no ID address, no main-code id.
    Parsed p = parse(kShortAddress + "Addr,\tLSB,\tBits\n" + kReg);
    EXPECT_EQ(p.table->fileType, 2);
    // -1 and 0 are the values of the ID fields when the row gives none, and "None" stands for the
    // missing texts.
    EXPECT_EQ(p.table->idAddress, -1);
    EXPECT_EQ(p.table->idLength, 0);
    EXPECT_STREQ(p.table->mainCodeId, "None");
    EXPECT_STREQ(p.table->buildTime, "None");
    // A USB id cell of fewer than 8 characters (blanks aside) gives no id.
    for (const char* id : {"01 02", "0102030", "        "}) {
        // A USB id that is too short is left out and does not make the table malformed: 0102030
        // has 7 characters, one too few, and the type stays 5.
        Parsed q = parse(offlineHeader("01 02 05 01", "\tBytes", std::string(",,,UsbDescId,") + id) + kReg);
        EXPECT_EQ(q.table->fileType, 5);
        EXPECT_FALSE(q.table->hasUsbDescId) << id;
    }
}

TEST_F(ParserTest, OnlineTableWithoutIdentityRowLosesOneBodyRow)
{
    // The parser takes the row after the title as the identity row and the one after that as the
    // column headers, whatever they hold. Here the column headers stand in for the identity row,
    // their fourth cell becomes the build time, and the row of First is used up as the header row.
    Parsed p = parse("Online Lundrax\nType Register Name,\tAddr,\tLSB,\tBytes\n"
                     "short First,0x00000000,0,2,Text\nshort Second,0x00000002,0,2,Text\n");
    EXPECT_EQ(p.table->fileType, 1);
    EXPECT_STREQ(p.table->buildTime, "\tBytes") << "the column headers were read as the identity row";
    ASSERT_EQ(p.table->registerCount, 1);
    EXPECT_STREQ(p.table->registers[0].name, "Second");
}

// ---------------------------------------------------------------- failures

TEST_F(ParserTest, WrongExtensionAndMissingFile)
{
    // The extension is compared with case, so .CSV is refused although the content is a valid
    // table: the type is -1, not -2, and no format message is printed.
    Parsed wrong = parseFile(tmp_.write("table.CSV", offlineHeader() + kReg));
    EXPECT_EQ(wrong.table->fileType, -1);
    EXPECT_EQ(wrong.out, tmp_.path("table.CSV") + " : init csv parser failed!\n");
    EXPECT_EQ(wrong.table->registerCount, 0);

    Parsed noDot = parseFile(tmp_.write("table", offlineHeader() + kReg));
    EXPECT_EQ(noDot.table->fileType, -1);

    const std::string missing = tmp_.path("missing.csv");
    ::testing::internal::CaptureStderr();
    // parseFile captures standard output itself, so the test captures the error stream around it.
    // A file that cannot be opened gives -2 where a wrong extension gives -1.
    Parsed gone = parseFile(missing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error : unable to open input file " + missing + "\n");
    EXPECT_EQ(gone.table->fileType, -2);
    EXPECT_EQ(gone.out, missing + " : init csv parser failed!\n");
}

TEST_F(ParserTest, BadFormatIsReportedOnce)
{
    const std::string path = tmp_.write("bad.csv", "Not a table\n");
    Parsed p = parseFile(path);
    EXPECT_EQ(p.table->fileType, -2);
    EXPECT_EQ(p.out, "The format of " + path + " is incorrect!\n");
}

// ---------------------------------------------------------------- registers

TEST_F(ParserTest, LayoutARegisters)
{
    Parsed p = parse(offlineHeader() +
                     "////Touch\n"
                     "0x10,1,2,Gain Value,-5,  Gain of the channel \t\r,EN_GAIN\n"
                     "0x00000014,0,4,NoDescription,7,,EN_X\n"
                     "0x18,0,1,Short,1\n"
                     "0x18,0,1,TooShort\n"
                     "\"0x1c\",\"3\",\"1\",\"Quoted\",\"9\",\"Quoted text\"\n");
    const RegisterTable& t = *p.table;
    // Five register rows give four registers: a row needs at least five cells, and TooShort has
    // four. A missing description or define correlation is allowed.
    ASSERT_EQ(t.registerCount, 4);
    const Register& r = t.registers[0];
    EXPECT_STREQ(r.address, "0x00000010");
    EXPECT_EQ(r.lsbOrOffset, 1);
    EXPECT_EQ(r.length, 2);
    EXPECT_STREQ(r.name, "Gain") << "the first blank-free word";
    EXPECT_EQ(r.defaultValue, -5);
    // Leading blanks of a description stay; the blank, tab and carriage return at its end are cut.
    EXPECT_STREQ(r.description, "  Gain of the channel");
    EXPECT_STREQ(r.defineCorrelation, "EN_GAIN");
    EXPECT_STREQ(r.section, "Touch");
    EXPECT_STREQ(r.type, "");
    EXPECT_TRUE(r.enabled);
    EXPECT_FALSE(r.isDefine);
    // An empty description cell lowers the filled count: no define correlation either.
    EXPECT_STREQ(t.registers[1].description, "");
    EXPECT_STREQ(t.registers[1].defineCorrelation, "");
    EXPECT_STREQ(t.registers[2].name, "Short");
    EXPECT_STREQ(t.registers[3].name, "Quoted");
    EXPECT_STREQ(t.registers[3].address, "0x0000001c");
    EXPECT_STREQ(t.registers[3].description, "Quoted text");
}

TEST_F(ParserTest, LayoutBRegistersAndDefineSectionsOfOnlineTables)
{
    // In an on-line table the first cell holds type and name, followed by address, offset, length,
    // description and define correlation. Four cells are enough, as for Counter; Tiny has two and
    // is skipped.
    Parsed p = parse(onlineHeader() +
                     "short New Reg,0x20,4,2,Level of it,EN_A\n"
                     "int Counter,0x24,0,4\n"
                     "char Tiny,0x28\n"
                     "////DefineData\n"
                     "0x30,0,2,MAX_W_SIZE,1920,EN_A\n");
    const RegisterTable& t = *p.table;
    ASSERT_EQ(t.registerCount, 3);
    EXPECT_STREQ(t.registers[0].type, "short");
    EXPECT_STREQ(t.registers[0].name, "New");
    EXPECT_STREQ(t.registers[0].address, "0x00000020");
    EXPECT_EQ(t.registers[0].lsbOrOffset, 4);
    EXPECT_EQ(t.registers[0].length, 2);
    EXPECT_EQ(t.registers[0].defaultValue, 0);
    EXPECT_STREQ(t.registers[0].description, "Level of it");
    EXPECT_STREQ(t.registers[0].defineCorrelation, "EN_A");
    EXPECT_STREQ(t.registers[1].description, "");
    // Define sections use layout A, with the description and correlation one cell earlier.
    EXPECT_STREQ(t.registers[2].name, "MAX_W_SIZE");
    // Counted from 0, the default value is cell 4, and one cell earlier than in an offline table
    // the description is cell 4 as well. The text 1920 therefore shows up as both, and EN_A in
    // cell 5 is the correlation.
    EXPECT_EQ(t.registers[2].defaultValue, 1920);
    EXPECT_STREQ(t.registers[2].description, "1920");
    EXPECT_STREQ(t.registers[2].defineCorrelation, "EN_A");
    EXPECT_TRUE(t.registers[2].enabled);
    EXPECT_STREQ(t.registers[2].section, "DefineData");
}

TEST_F(ParserTest, SectionTableStartsWithItsFirstSection)
{
    // The leading blank row is skipped. The first section row both settles the file type and names
    // the section of the registers after it; there is no header, so the main-code id stays empty
    // and does not become "None".
    Parsed p = parse("\n////Status\nshort A,0x0,0,2,First\n////Other\nint B,0x4,0,4,Second\n");
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 0);
    ASSERT_EQ(t.registerCount, 2);
    EXPECT_STREQ(t.registers[0].section, "Status");
    EXPECT_STREQ(t.registers[1].section, "Other");
    EXPECT_STREQ(t.mainCodeId, "");
}

TEST_F(ParserTest, DescriptionContinuations)
{
    const std::string longText(300, 'x');
    // A row starting with /// is added to the description of the register before it, with one
    // blank between the parts.
    Parsed p = parse(offlineHeader() +
                     "///before any register\n"
                     "0x0,0,1,A,0,Start,\n"
                     "///one\n"
                     "///two\n"
                     "0x0,1,1,B,0,Full,\n"
                     "///" + longText + "\n");
    const RegisterTable& t = *p.table;
    ASSERT_EQ(t.registerCount, 2) << "a continuation before the first register is a short register row";
    EXPECT_STREQ(t.registers[0].description, "Start one two");
    // Descriptions are cut at 254 characters: "Full", a blank and 249 of the 300 x.
    EXPECT_EQ(std::strlen(t.registers[1].description), 254u);
    EXPECT_EQ(std::string(t.registers[1].description, 6), "Full x");
}

TEST_F(ParserTest, DefinesDisableOnlyTheRegistersReadBeforeThem)
{
    // A define whose default value is 0 disables the registers read so far whose define
    // correlation equals its name. EN_A does this to Before; EN_B has 1 and leaves Other alone;
    // After comes later and is not reached.
    Parsed p = parse(offlineHeader() +
                     "////Main\n"
                     "0x0,0,1,Before,1,Uses A,EN_A\n"
                     "0x0,1,1,Other,1,Uses B,EN_B\n"
                     "////DefineTable\n"
                     "0x8,0,1,EN_A,0,Switch A,\n"
                     "0x8,1,1,EN_B,1,Switch B,\n"
                     "////Later\n"
                     "0x0,2,1,After,1,Uses A,EN_A\n");
    const RegisterTable& t = *p.table;
    ASSERT_EQ(t.registerCount, 5);
    EXPECT_FALSE(t.registers[0].enabled) << "EN_A with default 0 disables it";
    EXPECT_TRUE(t.registers[1].enabled) << "EN_B has default 1";
    // Defines are stored among the registers but are not enabled themselves, not even EN_B with
    // its default of 1.
    for (int i : {2, 3}) {
        EXPECT_TRUE(t.registers[i].isDefine);
        EXPECT_FALSE(t.registers[i].enabled);
        EXPECT_STREQ(t.registers[i].section, "DefineTable");
    }
    EXPECT_TRUE(t.registers[4].enabled) << "registers after the define stay enabled";
    EXPECT_FALSE(t.registers[4].isDefine);
}

TEST_F(ParserTest, OrderRowsPlainAndScrambled)
{
    const std::string text = offlineHeader() +
        "0x0,0,1,reserved,0,,\n"
        "0x0,1,1,Gain,0,,\n"
        "0x4,0,1,ItoOrder0,0,,\n"
        "0x4,1,1,ItoOrder1,1,,\n"
        "0x8,0,1,reserved,0,,\n"
        "0x8,1,1,TxOrder0,0,,\n"
        "0x8,2,1,TxOrder1,1,,\n"
        "////DefineTable\n"
        "0xc,0,1,ItoOrderDefine,1,,\n";
    Parsed plain = parse(text, "order.csv");
    Parsed tbl = parse(text, "order.tbl");
    // In the plain file the start is the index among all rows: ItoOrder0 is row 2 and TxOrder0 row
    // 5. In the .tbl file reserved rows are left out of the count, which gives 1 and 3, and the
    // count of 6 covers everything but the two reserved rows, the define included. The plain file
    // leaves that count at 0.
    struct {
        Parsed* p;
        int itoStart, txStart, nonReserved;
    } cases[] = {{&plain, 2, 5, 0}, {&tbl, 1, 3, 6}};
    for (const auto& c : cases) {
        const RegisterTable& t = *c.p->table;
        EXPECT_EQ(t.registerCount, 8);
        EXPECT_EQ(t.itoOrderCount, 2) << "defines do not count";
        EXPECT_EQ(t.txOrderCount, 2);
        EXPECT_EQ(t.itoOrderStart, c.itoStart);
        EXPECT_EQ(t.txOrderStart, c.txStart);
        EXPECT_EQ(t.nonReservedCount, c.nonReserved);
        EXPECT_TRUE(t.registers[2].isItoOrder);
        EXPECT_TRUE(t.registers[6].isTxOrder);
        EXPECT_FALSE(t.registers[7].isItoOrder);
    }
}

TEST_F(ParserTest, LongTextsAreCutToTheirFields)
{
    const std::string w(400, 'w');
    // Name, section and define correlation keep 79 characters, a description 254 and the type of
    // an on-line register 12; longer texts lose their end and the register is kept.
    Parsed off = parse(offlineHeader() + "////" + w + "\n0x0,0,1," + w + ",0," + w + "," + w + "\n");
    const Register& a = off.table->registers[0];
    EXPECT_EQ(std::strlen(a.name), 79u);
    EXPECT_EQ(std::strlen(a.section), 79u);
    EXPECT_EQ(std::strlen(a.description), 254u);
    EXPECT_EQ(std::strlen(a.defineCorrelation), 79u);

    Parsed on = parse(onlineHeader() + w + " " + w + ",0x0,0,2,Text\n", "on.csv");
    EXPECT_EQ(std::strlen(on.table->registers[0].type), 12u);
    EXPECT_EQ(std::strlen(on.table->registers[0].name), 79u);
}

TEST_F(ParserTest, MoreThanCapacityRegistersAreReportedNotStored)
{
    std::string body;
    // Five rows more than fit, R1600 to R1604, as the capacity is 1600. The continuation after
    // them belongs to a register that was not stored and must not end up in the description of
    // R1599, the last stored one.
    for (int i = 0; i < kMaxRegisters + 5; ++i)
        body += "0x" + std::to_string(i) + ",0,1,R" + std::to_string(i) + ",0,Text,\n";
    body += "///tail\n";
    Parsed p = parse(offlineHeader() + body);
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 5);
    // The count is 1605, larger than the array, so code that walks the registers must stop at
    // kMaxRegisters as well.
    EXPECT_EQ(t.registerCount, kMaxRegisters + 5) << "the caller sees the overflow";
    EXPECT_STREQ(t.registers[kMaxRegisters - 1].name, "R1599");
    EXPECT_STREQ(t.registers[kMaxRegisters - 1].description, "Text");
    // The lookup stays within the stored registers and ignores upper and lower case.
    EXPECT_EQ(p.parser->lookUp("R1600"), nullptr);
    EXPECT_NE(p.parser->lookUp("r1599"), nullptr);
}

// ---------------------------------------------------------------- pin sections

TEST_F(ParserTest, PinSectionsPlainRxAndTx)
{
    // The highest number in the pins row, 3, says how many data rows follow; the blank row among
    // them does not count. The first cell of a data row belongs to no chip, and a missing or empty
    // cell leaves 0, so ,CIN7 fills row 1 of the first chip only.
    Parsed p = parse(offlineHeader("00 01 02 01") +
                     "0x0,0,1,A,0,,\n\n\n\n"
                     "Pin Assignment\nchip,X1,X2,X3\nid,0x11,0x12,0x13\npins,3,2,1\n"
                     ",CIN4,CIN5,CIN6\n,CIN7\n\n,,CIN8,\n"
                     "Pin Assignment,Rx\nchip,R1\nid,0x21\npins,1\n,CIN0\n"
                     "Pin Assignment,Tx\nchip,T1,T2,T3,T4\nid,0x31,0x32,0x33,0x34\npins,1,1,1,1\n,CIN9,CIN10,,CIN2147483647\n"
                     "Pin Assignment,Other,1,2,3\n"
                     "0x0,1,1,B,0,,\n");
    const RegisterTable& t = *p.table;
    ASSERT_EQ(t.fileType, 3);
    ASSERT_EQ(t.pinAssignCount, 3);
    EXPECT_STREQ(t.pinAssign[1].name, "X2");
    EXPECT_EQ(t.pinAssign[2].id, 0x13);
    EXPECT_EQ(t.pinAssign[0].pins, 3);
    const int plain[3][3] = {{4, 7, 0}, {5, 0, 8}, {6, 0, 0}};
    for (int chip = 0; chip < 3; ++chip)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(t.pinAssign[chip].pinList[row], plain[chip][row]) << chip << "," << row;

    ASSERT_EQ(t.pinAssignRxCount, 1);
    // Rx and Tx sections store the number plus 1, so CIN0 becomes 1 and differs from an empty
    // cell; the plain section stores it as it is.
    EXPECT_EQ(t.pinAssignRx[0].pinList[0], 1) << "Rx adds 1";
    ASSERT_EQ(t.pinAssignTxCount, 4);
    // Adding 1 to this pin would overflow an int, so it is kept unchanged.
    EXPECT_EQ(t.pinAssignTx[3].pinList[0], 2147483647) << "the largest pin stays the largest";
    EXPECT_EQ(t.pinAssignTx[0].pinList[0], 10);
    EXPECT_EQ(t.pinAssignTx[1].pinList[0], 11);
    EXPECT_EQ(t.pinAssignTx[2].pinList[0], 0) << "an empty cell stays 0";

    // "Pin Assignment" with another second cell is a register row.
    ASSERT_EQ(t.registerCount, 3);
    EXPECT_STREQ(t.registers[1].name, "2");
    EXPECT_STREQ(t.registers[2].name, "B");

    const ChipPin first = getChipPin(t, 0);
    EXPECT_STREQ(first.name, "X1");
    // Compares addresses: the returned ChipPin points at the list in the table and holds no copy.
    // An index equal to kMaxChips gives a null list.
    EXPECT_EQ(first.pinList, t.pinAssign[0].pinList);
    EXPECT_EQ(getChipPin(t, kMaxChips).pinList, nullptr);
}

// A byte table with one register and then `section`: a malformed pin section
// makes the whole table malformed.
TypeCase pinCase(const char* what, const std::string& section, int type)
{
    // The header alone makes a type 5 table, so an expected 5 means the section was accepted.
    return {what, offlineHeader() + "0x0,0,1,A,0,,\n" + section, type};
}

// The chip, id and pins rows are needed in that order, and chip fixes the width: with one chip a
// data row may have two cells, so X,CIN1,CIN2 is too wide. A control row must have exactly that
// width, while a pin data row may be shorter. Ending early is allowed, as with 5 pins announced
// and one row given, but a blank row after control rows is not, although pin data rows may have
// one between them.
const TypeCase kPinCases[] = {
    pinCase("a data row one cell too wide", "Pin Assignment,Rx\nchip,A\nid,1\npins,1\nX,CIN1,CIN2\n", -2),
    pinCase("missing id row", "Pin Assignment,Rx\nchip,A\npins,1\n,CIN1\n", -2),
    pinCase("misnamed chip row", "Pin Assignment,Rx\nchips,A\nid,1\npins,1\n,CIN1\n", -2),
    pinCase("pins row without values", "Pin Assignment,Rx\nchip,A\nid,1\npins\n", -2),
    pinCase("section cut short by the end of the file", "Pin Assignment,Rx\nchip,A\nid,1\npins,5\n,CIN1\n", 5),
    pinCase("control row of the wrong width", "Ctrl Pin Table\nchip,A,B\nid,1,2\npins,1,1\nINT,CIN1\n", -2),
    pinCase("blank row after the control rows", "Ctrl Pin Table\nchip,A\nid,1\npins,1\nINT,CIN1\n\n", -2),
    pinCase("control row without line end", "Ctrl Pin Table\nchip,A\nid,1\npins,1\nINT,CIN1", 5),
    pinCase("control table without rows", "Ctrl Pin Table\nchip,A\nid,1\npins,0\n", 5),
};

INSTANTIATE_TEST_SUITE_P(PinSections, FileType, ::testing::ValuesIn(kPinCases));

TEST_F(ParserTest, PinsRowOfZerosHasNoDataRows)
{
    Parsed p = parse(offlineHeader() + "Pin Assignment,Rx\nchip,A,B\nid,1,2\npins,0,0\n0x0,0,1,After,0,,\n");
    EXPECT_EQ(p.table->fileType, 5);
    EXPECT_EQ(p.table->pinAssignRxCount, 2);
    ASSERT_EQ(p.table->registerCount, 1);
    EXPECT_STREQ(p.table->registers[0].name, "After");
}

TEST_F(ParserTest, PinCapacitiesAreBounded)
{
    // 60 chips, 400 pins announced and 320 data rows, 320 control rows.
    std::string chips = "chip", ids = "id", pins = "pins", row, ctrl;
    for (int k = 0; k < 60; ++k) {
        chips += ",C" + std::to_string(k);
        ids += "," + std::to_string(k);
        pins += k == 0 ? ",400" : ",1";
        row += ",CIN" + std::to_string(k);
    }
    std::string text = offlineHeader() + "Pin Assignment,Rx\n" + chips + "\n" + ids + "\n" + pins + "\n";
    for (int r = 0; r < 320; ++r)
        text += row + "\n";
    text += "Ctrl Pin Table\n" + chips + "\n" + ids + "\n" + pins + "\n";
    for (int r = 0; r < 320; ++r)
        text += "N" + std::to_string(r) + row + "\n";
    Parsed p = parse(text);
    const RegisterTable& t = *p.table;
    EXPECT_EQ(t.fileType, 5);
    EXPECT_EQ(t.pinAssignRxCount, kMaxChips);
    // The announced count is kept although only 300 rows are stored, so a loop over pinList must
    // be bounded by kMaxPinRows too.
    EXPECT_EQ(t.pinAssignRx[0].pins, 400);
    EXPECT_EQ(t.pinAssignRx[49].pinList[299], 50);
    EXPECT_EQ(t.ctrlPinCount, kMaxChips);
    // Control rows past the capacity are dropped, not read as registers: the 20 registers below
    // all come from the Rx section.
    EXPECT_EQ(t.ctrlRowCount, kMaxPinRows);
    // The 20 data rows past the capacity were read as register rows: 60 cells each.
    EXPECT_EQ(t.registerCount, 20);
    EXPECT_EQ(t.ctrlRowNames[kMaxPinRows - 1], "N299");
}

TEST_F(ParserTest, ControlPinTable)
{
    Parsed p = parse(offlineHeader() +
                     "Ctrl Pin Table\nchip,A,B\nid,0x0a,0x0b\npins,2,2\nINT,CIN3,CIN4\nRESET,CIN0,CIN5\n");
    const RegisterTable& t = *p.table;
    ASSERT_EQ(t.fileType, 5);
    ASSERT_EQ(t.ctrlPinCount, 2);
    ASSERT_EQ(t.ctrlRowCount, 2);
    EXPECT_STREQ(t.ctrlPins[1].name, "B");
    EXPECT_EQ(t.ctrlPins[0].id, 0x0a);
    EXPECT_EQ(t.ctrlRowNames[0], "INT");
    EXPECT_EQ(t.ctrlRowNames[1], "RESET");
    // Control pins are stored without the added 1, so CIN0 gives 0. The index into values is the
    // row, matching ctrlRowNames.
    EXPECT_EQ(t.ctrlPins[0].values[0], 3);
    EXPECT_EQ(t.ctrlPins[0].values[1], 0);
    EXPECT_EQ(t.ctrlPins[1].values[1], 5);
}

// ---------------------------------------------------------------- object use

TEST_F(ParserTest, InitParsesAgainOnTheSameObject)
{
    const std::string first = tmp_.write("first.csv", offlineHeader() + "0x0,0,1,A,0,,\n0x0,1,1,B,0,,\n0x0,2,1,C,0,,\n");
    const std::string second = tmp_.write("second.csv", onlineHeader() + "short Z,0x10,0,2,Text\n");
    Parsed p = parseFile(first);
    ASSERT_EQ(p.table->registerCount, 3);
    EXPECT_TRUE(p.parser->init(second.c_str()));
    std::unique_ptr<RegisterTable> t(new RegisterTable(p.parser->getTable()));
    EXPECT_EQ(t->fileType, 1);
    ASSERT_EQ(t->registerCount, 1);
    EXPECT_STREQ(t->registers[0].name, "Z");
    EXPECT_EQ(t->startAddr, 0xc100u) << "fields the second file does not set keep their value";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(p.parser->init(tmp_.write("bad.csv", "nonsense\n").c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "The format of " + tmp_.path("bad.csv") + " is incorrect!\n");
}

TEST_F(ParserTest, LookUpAndParamAddress)
{
    Parsed p = parse(offlineHeader() + "0x24,0,1,GainValue,0,,\n0x28,0,1,gainvalue,0,,\n");
    Register* reg = p.parser->lookUp("GAINVALUE");
    ASSERT_NE(reg, nullptr);
    EXPECT_STREQ(reg->address, "0x00000024") << "the first match";
    // The start address plus the register's own: 0xc100 + 0x24 = 0xc124. An unknown name gives 0,
    // not the start address.
    EXPECT_EQ(p.parser->getParamAddress("gainValue"), 0xc100u + 0x24);
    EXPECT_EQ(p.parser->getParamAddress("Unknown"), 0u);
    EXPECT_EQ(p.parser->lookUp("Unknown"), nullptr);
    EXPECT_EQ(p.parser->getStartAddr(), 0xc100u);
    EXPECT_TRUE(p.parser->isParserReady());
    CCsvParser empty;
    EXPECT_FALSE(empty.isParserReady());
    EXPECT_EQ(empty.lookUp("GainValue"), nullptr);
}

TEST_F(ParserTest, HeaderOnlyConstructor)
{
    // The flag true stops the parser after the header: the type stays -1, the USB id is not taken
    // and no register is read. An on-line identity row gives "None" when its id cell is empty and
    // empty texts when it has only two cells.
    const struct {
        std::string text;
        const char* mainCode;
        const char* buildTime;
    } cases[] = {
        {offlineHeader("00 01 02 01", "\tBytes", ",,,UsbDescId,01020304") + kReg, "00 01 02 01", "202601021530"},
        {kShortAddress + "Addr\n", "None", "None"},
        {onlineHeader(), "01 02 05 01", "202601021530"},
        {"Online Lundrax\nMainCodeID,,BuildTime,2026,x\n", "None", "None"},
        {"Online Lundrax\nMainCodeID,1\n", "", ""},
    };
    for (const auto& c : cases) {
        const std::string path = tmp_.write("header.csv", c.text);
        CCsvParser parser(path.c_str(), true);
        std::unique_ptr<RegisterTable> t(new RegisterTable(parser.getTable()));
        EXPECT_EQ(t->fileType, -1);
        EXPECT_STREQ(t->mainCodeId, c.mainCode);
        EXPECT_STREQ(t->buildTime, c.buildTime);
        EXPECT_FALSE(t->hasUsbDescId);
        EXPECT_EQ(t->registerCount, 0);
    }
}

TEST_F(ParserTest, ReadHeaderGivesWhatTheHeaderOnlyConstructorGives)
{
    // Name and text of each file; no text: the file does not exist.
    const std::string longCell(700, 'x');
    const struct {
        const char* name;
        std::optional<std::string> text;
    } cases[] = {
        {"plain.csv", offlineHeader("00 01 02 01", "\tBytes", ",,,UsbDescId,01020304") + kReg},
        {"scrambled.tbl", scrambled(offlineHeader("05 01 02 00") + kReg)},
        {"online.csv", onlineHeader()},
        {"online_short.csv", std::string("Online Lundrax\nMainCodeID,1\n")},
        {"online_none.csv", std::string("Online Lundrax\nMainCodeID,,BuildTime,2026,x\n")},
        {"short_address.csv", kShortAddress + "Addr\n"},
        {"wide_id.csv", offlineHeader("100 01 02 301") + kReg},
        {"offline.csv", "Offline Lundrax\n" + offlineHeader().substr(13)},
        {"section.csv", std::string("////Group\nshort Reg,0x0,0,2,Text\n")},
        {"blank.csv", std::string("\n,,,\n\n")},
        {"empty.csv", std::string()},
        // Rows longer than the reader's buffer.
        {"long.csv", "Lundrax," + longCell + "\n\n" + offlineHeader().substr(14) + kReg},
        {"table.csv.bak", offlineHeader() + kReg},
        {"noextension", offlineHeader() + kReg},
        {"missing.csv", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string path = c.text ? tmp_.write(c.name, *c.text) : tmp_.path(c.name);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        auto parser = std::make_unique<CCsvParser>(path.c_str(), true);
        const std::string constructorOut = ::testing::internal::GetCapturedStdout();
        const std::string constructorErr = ::testing::internal::GetCapturedStderr();
        std::unique_ptr<RegisterTable> t(new RegisterTable(parser->getTable()));

        // By name, and from the file opened by the caller.
        for (const bool opened : {false, true}) {
            std::FILE* stream = opened ? std::fopen(path.c_str(), "rb") : nullptr;
            if (opened && !stream)
                continue;
            TableHeader header;
            // Old text in the caller's header must be replaced even when the file gives no id.
            std::strcpy(header.mainCodeId, "stale");
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            CCsvParser::readHeader(path.c_str(), header, stream);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), constructorOut) << c.name;
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), opened ? "" : constructorErr) << c.name;
            EXPECT_STREQ(header.mainCodeId, t->mainCodeId) << c.name << (opened ? " opened" : "");
            EXPECT_STREQ(header.buildTime, t->buildTime) << c.name << (opened ? " opened" : "");
        }
    }
}

TEST_F(ParserTest, ADefineDisablesOnlyRegistersOfTheTableBeingParsed)
{
    // Parsed again on the same object, a table whose define names registers
    // at other places than the first table's.
    const std::string first = tmp_.write("first.csv", offlineHeader() +
                                                          "////Main\n0x0,0,1,A,1,Uses,EN\n0x0,1,1,B,1,Uses,EN\n"
                                                          "////DefineTable\n0x8,0,1,EN,0,,\n");
    const std::string second = tmp_.write("second.csv", offlineHeader() +
                                                            "////Main\n0x0,0,1,C,1,Uses,OTHER\n0x0,1,1,D,1,Uses,OTHER\n"
                                                            "0x0,2,1,E,1,Uses,EN\n////DefineTable\n0x8,0,1,EN,0,,\n"
                                                            "////Later\n0x0,3,1,F,1,Uses,EN\n"
                                                            "////DefineTable\n0x8,1,1,EN,0,,\n");
    // The define EN of the first table disables slots 0 and 1. In the second table these slots
    // hold C and D, tied to OTHER, and would be disabled as well if the places noted for EN
    // outlived the first parse.
    Parsed p = parseFile(first);
    EXPECT_FALSE(p.table->registers[0].enabled);
    EXPECT_FALSE(p.table->registers[1].enabled);
    ASSERT_TRUE(p.parser->init(second.c_str()));
    std::unique_ptr<RegisterTable> t(new RegisterTable(p.parser->getTable()));
    ASSERT_EQ(t->registerCount, 6);
    std::string enabled;
    for (int i = 0; i < t->registerCount; ++i)
        enabled += t->registers[i].enabled ? '1' : '0';
    // C and D keep theirs; E and F go, F by the second define of that name.
    EXPECT_EQ(enabled, "110000");
}

TEST_F(ParserTest, SearchFindsTheFirstMatchDepthFirst)
{
    const std::string match = offlineHeader("01 02 05 01") + kReg;
    tmp_.write("tables/a_other.csv", offlineHeader("01 02 05 02") + kReg);
    tmp_.write("tables/b_sub/match.tbl", scrambled(match));
    tmp_.write("tables/b_sub/notes.txt", match);
    // Matches id and build time as well; its register is called Later, so the result shows which
    // file was taken.
    tmp_.write("tables/c_match.csv", offlineHeader("01 02 05 01") + "0x0,0,1,Later,0,,\n");
    tmp_.write("tables/section.csv", "////S\nshort A,0x0,0,2,T\n");
    const std::string dir = tmp_.path("tables");

    ::testing::internal::CaptureStdout();
    CCsvParser found(dir.c_str(), "01 02 05 01", "202601021530");
    std::string out = ::testing::internal::GetCapturedStdout();
    std::unique_ptr<RegisterTable> t(new RegisterTable(found.getTable()));
    EXPECT_EQ(t->fileType, 5);
    ASSERT_EQ(t->registerCount, 1);
    EXPECT_STREQ(t->registers[0].name, "Reg") << "the sub-folder b_sub comes before c_match.csv";
    EXPECT_EQ(out.find("cannot find"), std::string::npos);

    ::testing::internal::CaptureStdout();
    CCsvParser none(dir.c_str(), "01 02 05 01", "209912312359");
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, dir + " cannot find any matching file!\n");

    ::testing::internal::CaptureStdout();
    CCsvParser missing(tmp_.path("nowhere").c_str(), "01 02 05 01", "x");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), tmp_.path("nowhere") + " cannot find any matching file!\n");
}

TEST_F(ParserTest, SearchSearchesEachFolderOnceThroughLinks)
{
    // "a_loop" leads back to the folder itself: the search must not go round
    // it (two such links would take for ever). A linked folder that is no
    // loop is searched like any other; it holds the match.
    tmp_.write("tables/z_other.csv", offlineHeader("01 02 05 02") + kReg);
    tmp_.write("elsewhere/match.csv", offlineHeader("01 02 05 01") + "0x0,0,1,Linked,0,,\n");
    const std::string dir = tmp_.path("tables");
    // Link targets are relative to the folder that holds the link, so "." is tables itself and
    // "../elsewhere" is its neighbour.
    std::filesystem::create_directory_symlink(".", tmp_.path("tables/a_loop"));
    std::filesystem::create_directory_symlink("../elsewhere", tmp_.path("tables/linked"));

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CCsvParser found(dir.c_str(), "01 02 05 01", "202601021530");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no path grows until the system refuses it";
    std::unique_ptr<RegisterTable> t(new RegisterTable(found.getTable()));
    EXPECT_EQ(t->fileType, 5);
    ASSERT_EQ(t->registerCount, 1);
    EXPECT_STREQ(t->registers[0].name, "Linked");

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // With nothing to find, the search has to visit the whole tree, the loop included, and still
    // come to an end.
    CCsvParser none(dir.c_str(), "09 09 09 09", "x");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), dir + " cannot find any matching file!\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ParserTest, SearchStartsEachCandidateFromACleanTable)
{
    // Passed over: one filtered out after its USB id and ID block were read,
    // and one that matches but breaks after its pin tables.
    const std::string pins = "Pin Assignment,Rx\nchip,A,B\nid,0x28,0x29\npins,2,2\n,CIN0,CIN1\n,CIN1,CIN0\n"
                             "Pin Assignment,Tx\nchip,A\nid,0x28\npins,1\n,CIN3\n"
                             "Pin Assignment\nchip,P\nid,0x30\npins,1\n,CIN4\n";
    tmp_.write("tables/a_other.csv", offlineHeader("01 02 05 02", "\tBytes", ",,,UsbDescId,01020304") + kReg);
    tmp_.write("tables/b_broken.csv", offlineHeader("01 02 05 01", "\tBytes", ",,,UsbDescId,05060708") + kReg
                                          + "0x4,0,1,ItoOrder0,0,,\n" + pins
                                          + "Ctrl Pin Table\nchip,A\nid,0x28\npins,1\nINT,CIN1,extra,more\n");
    // This header has no USB id and no ID address, and the file has no pin tables, so whatever
    // differs from the defaults below was left behind by an earlier candidate.
    tmp_.write("tables/c_match.csv",
               "Lundrax\nStart Address,0000c100,,,,,MainCodeID,01 02 05 01,BuildTime,202601021530\n"
               "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription\n"
                   + kReg);

    ::testing::internal::CaptureStdout();
    CCsvParser found(tmp_.path("tables").c_str(), "01 02 05 01", "202601021530");
    ::testing::internal::GetCapturedStdout();
    std::unique_ptr<RegisterTable> t(new RegisterTable(found.getTable()));
    ASSERT_EQ(t->registerCount, 1);
    EXPECT_EQ(t->fileType, 5);
    EXPECT_STREQ(t->mainCodeId, "01 02 05 01");
    EXPECT_FALSE(t->hasUsbDescId);
    EXPECT_STREQ(t->usbDescId, "");
    EXPECT_EQ(t->idAddress, -1);
    EXPECT_EQ(t->idLength, 0);
    EXPECT_EQ(t->pinAssignCount, 0);
    EXPECT_EQ(t->pinAssignRxCount, 0);
    EXPECT_EQ(t->pinAssignTxCount, 0);
    EXPECT_STREQ(t->pinAssignRx[0].name, "");
    EXPECT_EQ(t->pinAssignRx[0].pinList[0], 0);
    EXPECT_EQ(t->pinAssignTx[0].pinList[0], 0);
    EXPECT_EQ(t->pinAssign[0].pinList[0], 0);
    EXPECT_EQ(t->ctrlPinCount, 0);
    EXPECT_EQ(t->ctrlRowCount, 0);
    EXPECT_EQ(t->ctrlPins[0].values[0], 0);
    EXPECT_EQ(t->ctrlRowNames[0], "");
    EXPECT_EQ(t->itoOrderCount, 0);
    // b_broken had put ItoOrder0 into this slot.
    EXPECT_TRUE(t->registers[1].enabled) << "a register slot the match did not fill is fresh";
    EXPECT_STREQ(t->registers[1].name, "");

    // Nothing matches: nothing of any candidate stays.
    ::testing::internal::CaptureStdout();
    // The id matches b_broken and c_match, but the build time matches none, so the header text
    // read from them must be gone as well.
    CCsvParser none(tmp_.path("tables").c_str(), "01 02 05 01", "207701010000");
    ::testing::internal::GetCapturedStdout();
    std::unique_ptr<RegisterTable> n(new RegisterTable(none.getTable()));
    EXPECT_EQ(n->registerCount, 0);
    EXPECT_FALSE(n->hasUsbDescId);
    EXPECT_STREQ(n->mainCodeId, "");
    EXPECT_EQ(n->pinAssignRxCount, 0);
}

TEST_F(ParserTest, AFifoOrADeviceIsNoTableAndNothingWaitsOnIt)
{
    std::filesystem::create_directory(tmp_.path("tables"));
    const std::string nodes[] = {makeFifo(tmp_.path("tables/a_fifo.csv")),
                                 makeCharDevice(tmp_.path("tables/b_zero.csv"), true),
                                 makeCharDevice(tmp_.path("tables/c_zero.cfg"), true)};
    tmp_.write("tables/d_match.csv", offlineHeader() + kReg);
    for (const std::string& node : nodes) {
        // Opening a fifo for reading waits for a writer, so the parsers run under runBounded and
        // hand their findings back as one text; no value means they blocked.
        const auto result = runBounded([&] {
            ::testing::internal::CaptureStdout();
            CCsvParser full(node.c_str());
            CCsvParser header(node.c_str(), true);
            CCfgParser config(node.c_str());
            const std::string out = ::testing::internal::GetCapturedStdout();
            std::unique_ptr<RegisterTable> t(new RegisterTable(full.getTable()));
            return std::to_string(t->fileType) + " " + std::to_string(CCfgParserAccess::content(config).size()) + " "
                + out;
        });
        ASSERT_TRUE(result.has_value()) << node << " blocked";
        // File type -2, 0 configuration entries, then one message from the full parser and one
        // from the header-only one; the configuration parser prints nothing.
        EXPECT_EQ(*result, "-2 0 " + node + " : init csv parser failed!\n" + node + " : init csv parser failed!\n")
            << node;
    }
    // The search passes over them to the table after them.
    const auto search = runBounded([&] {
        ::testing::internal::CaptureStdout();
        CCsvParser found(tmp_.path("tables").c_str(), "01 02 05 01", "202601021530");
        ::testing::internal::GetCapturedStdout();
        std::unique_ptr<RegisterTable> t(new RegisterTable(found.getTable()));
        return std::string(t->registers[0].name) + " " + std::to_string(t->fileType);
    });
    ASSERT_TRUE(search.has_value()) << "the search blocked";
    EXPECT_EQ(*search, "Reg 5");
}

TEST_F(ParserTest, VerboseParserAnnouncesTheFile)
{
    const std::string path = tmp_.write("v/t.csv", offlineHeader() + kReg);
    CCsvParser parser;
    parser.setVerbose(1);
    ::testing::internal::CaptureStdout();
    // init prints the line, so the flag must be set before it, which the constructors that parse
    // at once do not allow.
    EXPECT_TRUE(parser.init(path.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Open " + path + " ...\n");
}

} // namespace
