// Finding the register table that matches an image by its main-code id and
// build time.

#include "app/model/writers/RegisterTableText.h"
#include "tests/app/model/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An image whose main-code id is 00 01 02 01 and whose build time reads
// "2026.1201.1030" at 0x8020 (and "2011.0101.0000" at the Vyl type-5 address
// 0x4020).
std::string imageBytes(unsigned char b0 = 0, unsigned char b1 = 1, unsigned char b2 = 2, unsigned char b3 = 1)
{
    std::string bytes(0x8100, '\0');
    const unsigned char time[] = {0x20, 0x26, 0x12, 0x01, 0x10, 0x30};
    const unsigned char oldTime[] = {0x20, 0x11, 0x01, 0x01, 0x00, 0x00};
    for (int i = 0; i < 6; ++i) {
        bytes[0x8020 + i] = static_cast<char>(time[i]);
        bytes[0x4020 + i] = static_cast<char>(oldTime[i]);
    }
    bytes[0x8040] = static_cast<char>(b0);
    bytes[0x8041] = static_cast<char>(b1);
    bytes[0x8042] = static_cast<char>(b2);
    bytes[0x8043] = static_cast<char>(b3);
    return bytes;
}

std::string table(const std::string& mainCodeId, const std::string& buildTime, const std::string& start = "00008000")
{
    std::string address = "Start Address," + start + ",,ID Address,00009f00,14";
    if (!mainCodeId.empty())
        address += ",MainCodeID," + mainCodeId + ",BuildTime," + buildTime;
    return "Lundrax,,,,,\n\n" + address +
           "\nAddr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
           "////G\n0x00000000,0,1,P,0,,\n";
}

constexpr const char* kMatch = "00 01 02 01";
constexpr const char* kTime = "2026.1201.1030";

class MatchingTableSearch : public ControllerTest {
protected:
    std::string put(const fs::path& folder, const std::string& name, const std::string& text)
    {
        fs::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
        return (folder / name).string();
    }
};

} // namespace

TEST_F(MatchingTableSearch, ScoresMainCodeIdAndBuildTime)
{
    const std::string bin = put(dir, "fw.bin", imageBytes());
    struct Case {
        const char* what;
        std::string text;
        int score;
    };
    const Case cases[] = {
        {"same id and build time", table(kMatch, kTime), 3},
        {"build time differs", table(kMatch, "2026.1201.1031"), 2},
        {"build time compared on 14 characters only", table(kMatch, "2026.1201.1030"), 3},
        {"only byte 0 differs", table("05 01 02 01", kTime), 1},
        {"newer table id", table("00 01 03 01", kTime), 1},
        {"older table id", table("00 01 01 01", kTime), 0},
        {"byte 3 differs", table("00 01 02 00", kTime), 0},
        {"table without main-code id", table("", ""), 0},
        {"not a table at all", "just some text\n", 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string t = writeFile("t.csv", c.text);
        EXPECT_EQ(controller->scoreTableForBin(t.c_str(), bin.c_str()), c.score);
    }
    const std::string t = writeFile("t.csv", table(kMatch, kTime));
    EXPECT_EQ(controller->scoreTableForBin(t.c_str(), path("missing.bin").c_str()), 0);
    // An image too short for its main-code id reads zeros there.
    const std::string shortBin = put(dir, "short.bin", std::string(16, '\0'));
    EXPECT_EQ(controller->scoreTableForBin(writeFile("z.csv", table("00 00 00 00", "0000.0000.0000")).c_str(),
                                           shortBin.c_str()),
              3);
}

TEST_F(MatchingTableSearch, MainCodeIdNumbersOfThreeDigitsAreComparedWhole)
{
    struct Case {
        const char* what;
        const char* mainCodeId;   // in the table
        unsigned char image[4];
        int score;
    };
    const Case cases[] = {
        {"three digits in byte 0", "200 02 03 04", {200, 2, 3, 4}, 3},
        {"three digits in the table id", "00 200 03 01", {0, 200, 3, 1}, 3},
        {"a table id of three digits above the image's", "00 200 03 01", {0, 199, 250, 1}, 1},
        {"an image id above the table's", "00 200 03 01", {0, 200, 4, 1}, 0},
        {"three digits against two", "100 01 02 01", {10, 1, 2, 1}, 1},
        {"every number of three digits", "255 254 253 252", {255, 254, 253, 252}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bin = put(dir, "fw.bin", imageBytes(c.image[0], c.image[1], c.image[2], c.image[3]));
        const std::string t = writeFile("t.csv", table(c.mainCodeId, kTime));
        EXPECT_EQ(controller->scoreTableForBin(t.c_str(), bin.c_str()), c.score);
        std::string found;
        EXPECT_EQ(controller->findTableInFolder(dir.string().c_str(), found, bin.c_str()), c.score);
        EXPECT_EQ(found, t);
    }
}

TEST_F(MatchingTableSearch, BuildTimeAddressFollowsTheLoadedType5TableUntilReset)
{
    const std::string bin = put(dir, "fw.bin", imageBytes());
    const std::string oldTable = writeFile("old.csv", table(kMatch, "2011.0101.0000"));
    EXPECT_EQ(controller->scoreTableForBin(oldTable.c_str(), bin.c_str()), 2);

    // A type-5 Vyl table: the image's build time is read at 0x4020.
    const std::string type5 = writeFile("five.csv", table("01 02 05 01", "x", "00004100"));
    ASSERT_TRUE(controller->loadOfflineTable(type5.c_str()));
    ASSERT_EQ(controller->offlineTableType, 5);
    EXPECT_EQ(controller->scoreTableForBin(oldTable.c_str(), bin.c_str()), 3);

    // After a reset no table is loaded: back to 0x8020.
    controller->reset();
    EXPECT_EQ(controller->scoreTableForBin(oldTable.c_str(), bin.c_str()), 2);
}

TEST_F(MatchingTableSearch, FolderScanPicksTheBestTableAmongDecoys)
{
    const fs::path images = dir / "images";
    const std::string bin = put(images, "fw_S1.bin", imageBytes());
    put(images, "A_S0.csv", table(kMatch, kTime));                 // 3
    put(images, "A_S1.csv", table(kMatch, kTime));                 // 3, suffix of the image
    put(images, "A_S2.csv", table(kMatch, kTime));                 // 3, other suffix
    put(images, "B.csv", table("00 01 02 00", kTime));             // other main-code id
    put(images, "C.csv", table(kMatch, "2025.0101.0000"));         // other build time
    put(images, ".hidden.csv", table(kMatch, kTime));              // dot-files are skipped
    put(images, "notes.txt", table(kMatch, kTime));                // not a table name
    put(images / "nested", "Z.csv", table(kMatch, kTime));         // folders are not searched
    fs::create_directories(images / "folder.csv");                 // a folder named like a table

    std::string out = "unchanged";
    EXPECT_EQ(controller->findTableInFolder(images.string().c_str(), out, bin.c_str()), 3);
    EXPECT_EQ(out, (images / "A_S1.csv").string());

    // Without the suffix rule the first of equal tables (in name order) stays.
    const std::string plainBin = put(dir, "fw.bin", imageBytes());
    EXPECT_EQ(controller->findTableInFolder(images.string().c_str(), out, plainBin.c_str()), 3);
    EXPECT_EQ(out, (images / "A_S0.csv").string());

    // The suffix rule reads the last '_' of the whole paths: in a folder
    // "fw_S1" every equal table shares the image's "S1", so the last one wins.
    const fs::path family = dir / "fw_S1";
    const std::string familyBin = put(family, "image.bin", imageBytes());
    put(family, "P.csv", table(kMatch, kTime));
    put(family, "Q.csv", table(kMatch, kTime));
    EXPECT_EQ(controller->findTableInFolder(family.string().c_str(), out, familyBin.c_str()), 3);
    EXPECT_EQ(out, (family / "Q.csv").string());

    // Names with ".csv" anywhere are scored (the parser reads none but .csv
    // and .tbl, so such a file scores 0); a folder without tables gives -1.
    const fs::path other = dir / "other";
    put(other, "x.csv.bak", table(kMatch, kTime));
    EXPECT_EQ(controller->findTableInFolder(other.string().c_str(), out, bin.c_str()), 0);
    EXPECT_EQ(out, (other / "x.csv.bak").string());
    // Scrambled tables are read too.
    put(dir, "y.csv", table(kMatch, "2025.0101.0000"));
    ASSERT_TRUE(convertCsvToTbl(path("y.csv").c_str()));
    fs::rename(path("y.tbl"), other / "y.tbl");
    EXPECT_EQ(controller->findTableInFolder(other.string().c_str(), out, bin.c_str()), 2);
    EXPECT_EQ(out, (other / "y.tbl").string());
    const fs::path empty = dir / "empty";
    put(empty, "readme.txt", "x");
    out = "unchanged";
    EXPECT_EQ(controller->findTableInFolder(empty.string().c_str(), out, bin.c_str()), -1);
    EXPECT_EQ(controller->findTableInFolder((dir / "absent").string().c_str(), out, bin.c_str()), -1);
    EXPECT_EQ(out, "unchanged");
}

TEST_F(MatchingTableSearch, ImageFolderFirstThenProgramFolder)
{
    const fs::path images = dir / "images";
    const fs::path tool = dir / "tool";
    const std::string bin = put(images, "fw.bin", imageBytes());
    controller->binFolder = images.string();
    controller->toolFolder = tool.string();

    put(images, "near.csv", table(kMatch, "2025.0101.0000"));   // 2
    put(tool, "far.csv", table(kMatch, kTime));                  // 3
    std::string out;
    EXPECT_EQ(controller->findMatchingTable(out, bin.c_str()), 3);
    EXPECT_EQ(out, (tool / "far.csv").string());

    put(images, "near.csv", table(kMatch, kTime));              // now 3 as well: the image folder wins
    EXPECT_EQ(controller->findMatchingTable(out, bin.c_str()), 3);
    EXPECT_EQ(out, (images / "near.csv").string());

    fs::remove(images / "near.csv");
    fs::remove(tool / "far.csv");
    out = "unchanged";
    EXPECT_EQ(controller->findMatchingTable(out, bin.c_str()), -1);
    EXPECT_EQ(out, "unchanged");
}
