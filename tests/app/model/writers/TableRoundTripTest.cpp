// Tables written by the controller and loaded again give the same records,
// header values, pin tables and control-pin table as the tables they came
// from.

#include "app/model/writers/RegisterTableText.h"
#include "common/textfile/Scramble.h"
#include "platform/Files.h"
#include "tests/app/model/ControllerTestSupport.h"
#include "tests/app/model/SameTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string unscrambled(std::string bytes)
{
    for (char& c : bytes)
        c = unscrambleByte(c);
    return bytes;
}

class TableRoundTrip : public ControllerTest {
protected:
    // A second controller with pages of its own, for the table read back.
    struct Reader {
        FakeUserPrompt prompt;
        RecordingPageFactory pages;
        std::unique_ptr<FwRecordController> controller;
        explicit Reader(const fs::path& dir)
        {
            controller = std::make_unique<FwRecordController>(prompt, pages);
            controller->settingsFile = (dir / "offlinetool.ini").string();
        }
    };

    static bool isOnline(const std::string& path)
    {
        std::string text = readBytes(path);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".tbl") == 0)
            text = unscrambled(text);
        return text.rfind("Online Lundrax", 0) == 0;
    }

    static bool load(FwRecordController& c, const std::string& path, bool online)
    {
        return online ? c.loadOnlineTable(path.c_str()) : c.loadOfflineTable(path.c_str());
    }

    // Loads `path` into a fresh controller and compares it with `expected`.
    void expectReadsBackAs(const std::string& path, const std::string& expected, bool online)
    {
        SCOPED_TRACE("read back " + path + " against " + expected);
        Reader original(dir), back(dir);
        ASSERT_TRUE(load(*original.controller, expected, online));
        ASSERT_TRUE(load(*back.controller, path, online));
        EXPECT_TRUE(back.prompt.texts().empty());
        expectSameTable(*original.controller, *back.controller);
    }
};

} // namespace

TEST_F(TableRoundTrip, EveryExampleTableWrittenPlainAndScrambledReadsBackEqual)
{
    const fs::path examples = fs::path(example(""));
    int tables = 0;
    for (const platform::DirEntry& entry : platform::listDir(examples.string())) {
        const std::string name = entry.name;
        const bool csv = name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0;
        const bool tbl = name.size() > 4 && name.compare(name.size() - 4, 4, ".tbl") == 0;
        if (entry.isDirectory || (!csv && !tbl))
            continue;
        const std::string source = (examples / name).string();
        const std::string twinSource = (examples / (name.substr(0, name.size() - 4) + ".tbl")).string();
        const bool online = isOnline(source);
        SCOPED_TRACE(name);
        ++tables;

        ASSERT_TRUE(load(*controller, source, online));
        const std::string stem = path(name.substr(0, name.size() - 4) + (csv ? "_csv_out" : "_tbl_out"));
        if (online && csv) {
            ASSERT_TRUE(controller->writeOnlineTable((stem + ".csv").c_str()));
            expectReadsBackAs(stem + ".csv", source, true);
            // Its scrambled twin reads like the example's own .tbl.
            ASSERT_TRUE(convertCsvToTbl((stem + ".csv").c_str()));
            if (fs::exists(twinSource))
                expectReadsBackAs(stem + ".tbl", twinSource, true);
        } else if (online) {
            // An on-line table that came from a .tbl is never written.
            EXPECT_FALSE(controller->writeOnlineTable((stem + ".tbl").c_str()));
            EXPECT_FALSE(fs::exists(stem + ".tbl"));
        } else if (csv) {
            ASSERT_TRUE(controller->writeOfflineTable((stem + ".csv").c_str()));
            EXPECT_EQ(readBytes(stem + ".csv").rfind("Lundrax,,,,,\n\n", 0), 0u);
            expectReadsBackAs(stem + ".csv", source, false);
            ASSERT_TRUE(fs::exists(stem + ".tbl")) << "the .tbl twin is written beside the .csv";
            EXPECT_EQ(unscrambled(readBytes(stem + ".tbl")), readBytes(stem + ".csv"));
            if (fs::exists(twinSource))
                expectReadsBackAs(stem + ".tbl", twinSource, false);
        } else {
            ASSERT_TRUE(controller->writeOfflineTable((stem + ".tbl").c_str()));
            EXPECT_EQ(unscrambled(readBytes(stem + ".tbl")).rfind("Lundrax,,,,\n\n", 0), 0u);
            EXPECT_FALSE(fs::exists(stem + ".csv"));
            expectReadsBackAs(stem + ".tbl", source, false);
        }
        controller->reset();
    }
    EXPECT_GE(tables, 6) << "the fixtures folder holds the plain and scrambled tables";
}

// Tables that need the writers' care: a main-code id of "None" with and
// without an ID block, an empty description before a define correlation,
// group titles longer than 63 characters that differ only at their end, chips
// with more pins than the first one, a pin row where no chip has a pin, and on-line
// define sections whose titles only begin "DefineTable" or "DefineData".
TEST_F(TableRoundTrip, HardCasesReadBackEqualInEveryForm)
{
    const std::string longA(70, 'G');
    struct Case {
        const char* name;
        bool online;
        std::string text;
    };
    const Case cases[] = {
        {"no_main_code", false,
         "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,64,MainCodeID,,BuildTime,\n"
         "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
         "////Touch\n0x00000000,0,1,A,1,first one,\n0x00000000,1,1,B,2, ,EN_B\n"
         "////DefineTable\n0x00000004,0,1,EN_B,1,,\n"
         "\n\nPin Assignment\nchip,P1,P2\nid,0x01,0x02\npins,2,4\n,CIN1,CIN2\n,CIN3,CIN4\n,,CIN5\n,,CIN6\n"},
        {"no_id_block", false,
         "Lundrax,,,,,\n\nStart Address,00008000\n"
         "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
         "////Touch\n0x00000000,0,1,A,1,first,\n"},
        {"long_groups", false,
         "Lundrax,,,,,\n\nStart Address,0000c100,,ID Address,0000ff00,32,MainCodeID,00 01 02 00,BuildTime,202612011030\n"
         "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
         "////" + longA + "1\n0x00000000,0,4,A,1,a,\n////" + longA + "2\n0x00000000,4,4,B,2,b,\n"},
        {"type5_empty_row", false,
         "Lundrax,,,,,\n\nStart Address,00004100,,ID Address,00004002,14,MainCodeID,01 02 05 01,BuildTime,202611150915\n"
         "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
         "////Order\n0x00000000,0,1,ItoOrder0,0,,\n0x00000000,1,1,ItoOrder1,1,,\n"
         "\nPin Assignment,Rx\nchip,R1,R2\nid,0x10,0x20\npins,2,3\n,CIN0,CIN1\n,CIN-1,CIN-1\n,,CIN2\n"
         "\nPin Assignment,Tx\nchip,T1\nid,0x30\npins,1\n,CIN4\n"
         "\nCtrl Pin Table\nchip,R1,R2\nid,0x10,0x20\npins,1,1\nINT,CIN0,CIN9"},
        {"online_pins", true,
         "Online Lundrax,,,,,\n\nMainCodeID,None,BuildTime,,,,UsbDescId,41424344\n"
         "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n"
         "////Status\nshort MaxX,0x00000000,0,2, ,EN_X\nint Count,0x00000004,0,4,frames\n"
         "////DefineTable\n0x00000020,0,1,EN_X,1\n"
         "////DefineTable_Gesture\n0x00000024,0,1,EN_G,0\n////DefineData2\n0x00000028,0,2,LIMIT,7,EN_G\n"
         "\nPin Assignment,Rx\nchip,R1,R2\nid,0x10,0x20\npins,1,2\n,CIN0,CIN3\n,,CIN4\n"
         "\nCtrl Pin Table\nchip,R1\nid,0x10\npins,1\nINT,CIN7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = writeFile(std::string(c.name) + ".csv", c.text);
        ASSERT_TRUE(load(*controller, source, c.online));
        const std::string out = path(std::string(c.name) + "_out.csv");
        if (c.online) {
            ASSERT_TRUE(controller->writeOnlineTable(out.c_str()));
        } else {
            ASSERT_TRUE(controller->writeOfflineTable(out.c_str()));
            // The twin of the written table reads like the twin of the source.
            ASSERT_TRUE(convertCsvToTbl(source.c_str()));
            expectReadsBackAs(path(std::string(c.name) + "_out.tbl"), path(std::string(c.name) + ".tbl"), false);
        }
        expectReadsBackAs(out, source, c.online);
        controller->reset();

        if (!c.online) {
            // Loaded from the .tbl, the table is scrambled directly.
            const std::string tbl = path(std::string(c.name) + ".tbl");
            ASSERT_TRUE(controller->loadOfflineTable(tbl.c_str()));
            const std::string direct = path(std::string(c.name) + "_direct.tbl");
            ASSERT_TRUE(controller->writeOfflineTable(direct.c_str()));
            expectReadsBackAs(direct, tbl, false);
            controller->reset();
        }
    }
}

// Tables whose saves once lost rows, cells or header values: register names
// of blanks only (in every layout that has a name cell), a main-code id with
// a number above 99 in a type-5 table with pin and control tables, and an
// on-line USB descriptor id without a main-code id. Each table loads whole,
// reads back from its save as it was loaded, and saved again from what was
// read back gives the same bytes.
TEST_F(TableRoundTrip, SavedTablesReadBackAsLoadedAndSaveAgainToTheSameBytes)
{
    const std::string blankNames = offlineHeader("00008000", "00 01 02 01") +
        "////Touch\n0x00000010,0,1,Named,3,first,\n"
        "0x14,0,1, ,0, ,\n0x14,1,1, ,1,has desc,\n0x14,2,1, ,0,desc two,Corr\n"
        "////DefineTable\n0x00000020,0,1,Corr,0,,\n";
    const std::string wideMainCode =
        "Lundrax,,,,,\n\nStart Address,00004100,,ID Address,00004002,14,MainCodeID,200 2 3 4,BuildTime,202611150915\n"
        "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
        "////Order\n0x00000000,0,1,ItoOrder0,0,,\n0x00000000,1,1,ItoOrder1,1,,\n0x00000000,2,1,TxOrder0,0,,\n"
        "////Size\n0x00000004,0,1,MAX_ITO_LINE,40,,\n0x00000004,1,1,MAX_W_SIZE,30,,\n0x00000004,2,1,MAX_H_SIZE,20,,\n"
        "\nPin Assignment,Rx\nchip,R1,R2\nid,0x10,0x20\npins,2,2\n,CIN0,CIN1\n,CIN3,CIN2\n"
        "\nPin Assignment,Tx\nchip,T1\nid,0x30\npins,1\n,CIN4\n"
        "\nCtrl Pin Table\nchip,R1,R2\nid,0x10,0x20\npins,2,2\nINT,CIN0,CIN9\nRST,CIN1,CIN8\n";
    struct Case {
        const char* name;   // its extension gives the form
        bool online;
        std::string text;   // plain; scrambled for a .tbl
        int type;
        int records;
        const char* mainCodeId;
        const char* usbDescId;   // null: none
    };
    const Case cases[] = {
        {"blank_names.csv", false, blankNames, 3, 5, "00 01 02 01", nullptr},
        {"blank_names.tbl", false, blankNames, 3, 5, "00 01 02 01", nullptr},
        {"blank_names_online.csv", true,
         onlineHeader("00 01 02 01") + "////Status\nint Count,0x00000004,0,4,frames\n"
                                       "////DefineTable\n0x3004,0,1, ,1\n0x3008,0,1,EN_A,0\n"
                                       "////DefineData\n0x300c,0,2, ,7,EN_A\n",
         1, 4, "00 01 02 01", nullptr},
        {"wide_main_code.csv", false, wideMainCode, 5, 6, "200 02 03 04", nullptr},
        {"wide_main_code.tbl", false, wideMainCode, 5, 6, "200 02 03 04", nullptr},
        {"usb_without_main_code.csv", true,
         "Online Lundrax,,,,,\n\nMainCodeID,,,,,,,01020304\n"
         "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n"
         "////Status\nint Count,0x00000004,0,4,frames\n",
         1, 1, "", "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string extension = name.substr(name.size() - 4);
        const bool tbl = extension == ".tbl";
        std::string scrambled = c.text;
        for (char& b : scrambled)
            b = scrambleByte(b);
        const std::string source = writeFile(name, tbl ? scrambled : c.text);

        // The table itself loads whole.
        Reader loaded(dir);
        FwRecordController& l = *loaded.controller;
        ASSERT_TRUE(load(l, source, c.online));
        EXPECT_EQ(c.online ? l.onlineTableType : l.offlineTableType, c.type);
        EXPECT_EQ(l.table->getCount(), c.records);
        EXPECT_STREQ(l.mainCodeId, c.mainCodeId);
        EXPECT_EQ(l.hasUsbDescId, c.usbDescId != nullptr);
        if (c.usbDescId)
            EXPECT_STREQ(l.usbDescId, c.usbDescId);

        const std::string first = path(stem + "_first" + extension);
        const std::string second = path(stem + "_second" + extension);
        auto save = [&](FwRecordController& from, const std::string& to) {
            return c.online ? from.writeOnlineTable(to.c_str()) : from.writeOfflineTable(to.c_str());
        };
        ASSERT_TRUE(save(l, first));
        expectReadsBackAs(first, source, c.online);

        Reader back(dir);
        ASSERT_TRUE(load(*back.controller, first, c.online));
        ASSERT_TRUE(save(*back.controller, second));
        EXPECT_EQ(readBytes(second), readBytes(first));
        if (!c.online && !tbl) {
            // The .tbl twins of both saves too, against the source's twin
            // (a scrambled table counts its order rows in its own way).
            const std::string twin = path(stem + "_first.tbl");
            EXPECT_EQ(readBytes(path(stem + "_second.tbl")), readBytes(twin));
            expectReadsBackAs(twin, writeFile(stem + "_source.tbl", scrambled), false);
        }
    }
}

TEST_F(TableRoundTrip, OfflineBitTableMergedWithAnOnlineTableStaysABitTable)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    const std::string online = writeFile("live.csv", onlineHeader("00 01 02 00") + "////General\nint ScanRate,0x00000000,0,4,rate\n");
    ASSERT_TRUE(controller->loadOnlineTable(online.c_str()));
    ASSERT_TRUE(controller->byteMode);   // the on-line load switches the pages to bytes

    const std::string out = path("merged.csv");
    ASSERT_TRUE(controller->writeOfflineTable(out.c_str()));
    EXPECT_NE(readBytes(out).find("Addr,\tLSB,\tBits,"), std::string::npos);
    Reader back(dir);
    ASSERT_TRUE(back.controller->loadOfflineTable(out.c_str()));
    EXPECT_EQ(back.controller->offlineTableType, 2);
}

// An off-line table saved in the form it was loaded in, with or without the
// on-line table merged into it, loads again as it was: alone as its source
// loads alone, and with the on-line table after it as the controller had
// both, passing its own check. The on-line table's records are not part of
// it in either form.
TEST_F(TableRoundTrip, AnOfflineTableSavedWithTheOnlineTableLoadedLoadsAgainAsItWas)
{
    const std::string onlineTable = example("online.csv");
    for (const char* table : {"offline_pins.csv", "offline_pins.tbl"})
        for (const bool online : {false, true}) {
            SCOPED_TRACE(std::string(table) + (online ? " with online.csv" : " alone"));
            const std::string source = example(table);
            Reader window(dir);
            ASSERT_TRUE(window.controller->loadOfflineTable(source.c_str()));
            if (online)
                ASSERT_TRUE(window.controller->loadOnlineTable(onlineTable.c_str()));
            const std::string saved = path(std::string(online ? "with_online" : "alone") +
                                           std::string(table).substr(std::strlen(table) - 4));
            ASSERT_TRUE(window.controller->writeOfflineTable(saved.c_str()));

            expectReadsBackAs(saved, source, false);

            Reader back(dir);
            ASSERT_TRUE(back.controller->loadOfflineTable(saved.c_str()));
            if (online)
                ASSERT_TRUE(back.controller->loadOnlineTable(onlineTable.c_str()));
            EXPECT_TRUE(back.controller->validateTable());
            EXPECT_TRUE(back.prompt.texts().empty());
            expectSameTable(*window.controller, *back.controller);
        }
}

TEST_F(TableRoundTrip, UnwritablePathReportsAndLeavesNoFile)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    const std::string out = path("missing/folder/t.csv");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller->writeOfflineTable(out.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can not open file!!!\n");
    EXPECT_FALSE(fs::exists(path("missing")));

    // An existing table is replaced whole, never cut short.
    const std::string existing = writeFile("keep.csv", std::string(100000, '#'));
    ASSERT_TRUE(controller->writeOfflineTable(existing.c_str()));
    const std::string written = readBytes(existing);
    EXPECT_EQ(written.rfind("Lundrax,,,,,\n", 0), 0u);
    EXPECT_EQ(written.find('#'), std::string::npos);
}

TEST_F(TableRoundTrip, ATableIsReplacedOnlyTogetherWithItsTwin)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    const std::string table = writeFile("pair.csv", "old table");
    // Where the twin should go lies a folder: the twin cannot be written, so
    // the table is not replaced either.
    fs::create_directory(path("pair.tbl"));
    EXPECT_FALSE(controller->writeOfflineTable(table.c_str()));
    EXPECT_EQ(readBytes(table), "old table");
    EXPECT_TRUE(fs::is_directory(path("pair.tbl")));

    fs::remove(path("pair.tbl"));
    ASSERT_TRUE(controller->writeOfflineTable(table.c_str()));
    const std::string written = readBytes(table);
    EXPECT_EQ(written.rfind("Lundrax,,,,,\n", 0), 0u);
    EXPECT_EQ(unscrambled(readBytes(path("pair.tbl"))), written);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
}
