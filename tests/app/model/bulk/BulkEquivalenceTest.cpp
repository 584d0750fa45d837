// The bulk paths of the program model, compared step by step with fixtures
// that the program wrote on the same inputs before these paths were made
// faster: the bytes every step changes in each working copy, the records,
// what the pages were told and list, and every message.

#include "parser/CCsvParser.h"
#include "platform/Paths.h"
#include "tests/app/model/bulk/BulkScenario.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bulk;

class BulkTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        controller->favoriteNames = {"P3", "DEF_2", "ItoOrder[1]", "LiveOnly6"};
    }

    // The off-line table and the three images, all of them selected.
    void loadScenario()
    {
        ASSERT_TRUE(controller->loadOfflineTable(writeFile("bulk.csv", offlineTable()).c_str()));
        loadImages();
    }

    void loadImages()
    {
        for (int b = 0; b < 3; ++b) {
            const std::string image = path("image" + std::to_string(b) + ".bin");
            writeBytes(image, imageBytes(b));
            ASSERT_TRUE(loadImage(image));
            previous.push_back(fileBytes(image));
        }
        controller->setBinSelection(0);
    }

    // Forgets what the pages were told and the messages shown so far.
    void clearLogs()
    {
        for (RecordingPage* p : pages.live())
            p->updated.clear();
        prompt.clear();
    }

    // What the step changed in each working copy, the messages, what the
    // pages were told (with `told`) and show, and the records; then clears
    // the logs.
    std::string step(const std::string& title, bool withRecords = true, bool told = true)
    {
        std::ostringstream out;
        out << "== " << title << "\n";
        for (size_t b = 0; b < controller->workBinPaths.size(); ++b) {
            const Bytes now = fileBytes(controller->workBinPaths[b]);
            if (b < previous.size()) {
                out << byteChanges("image" + std::to_string(b), previous[b], now);
                previous[b] = now;
            }
        }
        for (std::string text : prompt.texts()) {
            for (size_t at; (at = text.find(dir.string())) != std::string::npos;)
                text.replace(at, dir.string().size(), "<dir>");
            out << "message: " << text << "\n";
        }
        // Every page is told the same (a page made during the step hears
        // only what follows); "All" stands for them.
        RecordingPage* all = page("All");
        if (told) {
            for (RecordingPage* p : pages.live())
                out << "page " << p->getName() << " told " << p->updated.size() << "\n";
            if (all)
                for (const FwRecord& r : all->updated)
                    out << "told: " << recordText(r) << "\n";
        }
        if (withRecords) {
            for (int i = 0; i < controller->table->getCount(); ++i)
                out << "record " << i << ": " << recordText(controller->getRecord(i)) << "\n";
            // Each page's rows as it shows them: in full on "All"; on the
            // others by name, in full where a row shows something else.
            std::map<int, std::string> onAll;
            if (all)
                for (const FwRecord& r : all->shown())
                    onAll[r.serialNum] = recordText(r);
            for (RecordingPage* p : pages.live()) {
                out << "page " << p->getName() << " shows:";
                for (const FwRecord& r : p->shown()) {
                    const std::string text = recordText(r);
                    if (p == all)
                        out << "\n  " << text;
                    else if (onAll[r.serialNum] == text)
                        out << " " << r.name;
                    else
                        out << "\n  " << text << "\n ";
                }
                out << "\n";
            }
        }
        clearLogs();
        return out.str();
    }

    // Sets image b's value of record `name` (the n-th of that name) and stores
    // it with notification, as an edit does.
    void set(const std::string& name, int b, int v, int nth = 0)
    {
        int index = -1;
        for (int i = 0, seen = 0; i < controller->table->getCount(); ++i) {
            if (controller->getRecord(i).name == name && seen++ == nth) {
                index = i;
                break;
            }
        }
        ASSERT_GE(index, 0) << name;
        FwRecord r = controller->getRecord(index);
        ASSERT_GT(r.values.size(), static_cast<size_t>(b)) << name;
        r.values[static_cast<size_t>(b)] = v;
        controller->table->setRecord(index, r, true);
    }

    std::vector<Bytes> previous;   // working-copy bytes before the step
};

} // namespace

TEST_F(BulkTest, MergingTablesWithImagesLoaded)
{
    loadScenario();
    std::string out = step("loaded", true, false);
    ASSERT_TRUE(controller->loadOnlineTable(writeFile("live.csv", onlineTable()).c_str()));
    out += step("on-line table merged");
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("moved.csv", offlineTable(true)).c_str()));
    out += step("off-line table merged again");
    expectFixture("merge.txt", out);
}

TEST_F(BulkTest, SettingPinOrders)
{
    loadScenario();
    std::string out = step("loaded", false, false);
    struct Order {
        std::vector<int> selection;   // entry 0 is the current image
        bool rx;
        bool legacy;
        std::string text;
    };
    const std::vector<Order> orders = {
        {{1, 0, 2}, true, false, "3~0, 7 5"},
        {{1, 0, 2}, true, false, "11~0"},
        {{0, 1, 2}, true, false, "0~7"},
        {{2, 0}, true, false, "0~9"},
        {{2, 0}, true, false, "1~5"},
        {{2, 0}, true, false, "4~0"},
        {{0, 1, 2}, true, false, "x1"},
        {{1, 2}, false, false, "2,1"},
        {{0, 1, 2}, false, false, "0~3 9"},
        {{2, 1, 0}, false, false, "7~0"},
        {{0, 1, 2}, false, false, "0~12"},
        {{0, 1, 2}, true, true, "X3D2Y2"},
        {{1, 0, 2}, false, true, "X2Y1B1"},
        {{0, 1, 2}, true, true, "Q1"},
    };
    for (const Order& o : orders) {
        controller->setSelectedBins(o.selection);
        if (o.legacy)
            o.rx ? controller->setRxPinOrderLegacy(o.text) : controller->setTxPinOrderLegacy(o.text);
        else
            o.rx ? controller->setRxPinOrder(o.text) : controller->setTxPinOrder(o.text);
        out += step(std::string(o.rx ? "Rx" : "Tx") + (o.legacy ? " legacy " : " ") + o.text, false);
    }
    out += step("after the pin orders");
    expectFixture("pin_order.txt", out);
}

TEST_F(BulkTest, LoadingImagesIntoATableWithDefines)
{
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("bulk.csv", offlineTable()).c_str()));
    std::string out = step("table loaded");
    for (int b = 0; b < 3; ++b) {
        const std::string image = path("image" + std::to_string(b) + ".bin");
        writeBytes(image, imageBytes(b));
        ASSERT_TRUE(loadImage(image));
        previous.push_back(fileBytes(image));
        // What the pages are told while the values are read is left out: they
        // are reloaded afterwards, and show what the last line of the step says.
        out += step("image " + std::to_string(b) + " loaded", true, false);
    }
    expectFixture("load_defines.txt", out);
}

TEST_F(BulkTest, EditsIntoEverySelectedImage)
{
    loadScenario();
    std::string out = step("loaded", false, false);
    struct Edit {
        const char* name;
        int image;
        int value;
    };
    const Edit edits[] = {
        {"P0", 0, 77},          {"P3", 1, 0x1234},      {"P7", 2, 0x7fffffff}, {"P7", 0, -1},
        {"ItoOrder[2]", 2, 11}, {"ItoOrder[3]", 1, -1}, {"ItoOrder[4]", 0, 3}, {"TxOrder[1]", 2, 9},
        {"TxOrder[0]", 1, -1},  {"DEF_2", 0, 0},        {"DEF_3", 2, 1},       {"Outside", 0, 0xffff},
        {"Beyond", 1, 5},       {"reserved", 2, 0x3c},  {"Last", 1, 0x01020304},
        {"PanelLength[AXIS_NUM][1]", 0, 3},
    };
    for (const Edit& e : edits) {
        set(e.name, e.image, e.value);
        out += step(std::string("edit ") + e.name, false);
    }
    // Through the command history as well.
    FwRecord r = record("P10");
    r.values[1] = 99;
    controller->editRecord(controller->table->indexOfName("P10"), r);
    out += step("command P10", false);
    controller->undo();
    out += step("undo", false);
    controller->redo();
    out += step("redo", false);
    // Only image 1 selected.
    controller->setBinSelection(2);
    set("P1", 1, 42);
    set("P1", 0, 43);
    out += step("image 1 alone", false);
    out += step("after the edits");
    expectFixture("edits.txt", out);
}

TEST_F(BulkTest, WritingAllValuesWithOnLineOnlyRecords)
{
    // The on-line table first: the records the off-line table lacks keep no
    // image address and stand between the others.
    ASSERT_TRUE(controller->loadOnlineTable(writeFile("live.csv", onlineTable()).c_str()));
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("bulk.csv", offlineTable()).c_str()));
    loadImages();
    std::string out = step("loaded", true, false);
    controller->copyDefaultAllToValue();
    out += step("default to value", false);
    // Values changed without notification, then every value written.
    for (const char* name : {"LiveOnly0", "LiveOnly6", "P1", "P2", "LiveOnly22", "ItoOrder[4]", "TxOrder[2]"}) {
        const int index = controller->table->indexOfName(name);
        ASSERT_GE(index, 0) << name;
        FwRecord r = controller->getRecord(index);
        for (size_t b = 0; b < r.values.size(); ++b)
            r.values[b] = static_cast<int>(b) * 3 + 1;
        controller->table->setRecord(index, r, false);
    }
    controller->setSelectedBins({2, 0});
    controller->writeAllValuesToBins();
    out += step("written into images 2 and 0", false);
    // An edit of a record without an image address writes the one before it.
    set("LiveOnly6", 1, 5);
    out += step("edit LiveOnly6", false);
    expectFixture("write_all.txt", out);
}

namespace {

// A table whose defines stand between the registers they govern: groups of
// seven registers, each followed by one define; some defines repeat a name,
// some registers name a define that comes later or never.
std::string definesTable(int groups)
{
    std::string t = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,01 02 05 01,"
                    "BuildTime,202611150915\n"
                    "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
    char row[160];
    for (int g = 0; g < groups; ++g) {
        t += "////Group" + std::to_string(g) + "\n";
        for (int k = 0; k < 7; ++k) {
            const int i = g * 7 + k;
            std::snprintf(row, sizeof row, "0x%08x,%d,1,R%d,%d,Register %d,D%d\n", (i / 4) * 4, i % 4, i, i % 50, i,
                          (i * 7) % (groups + 3));
            t += row;
        }
        t += "////DefineTable\n";
        std::snprintf(row, sizeof row, "0x00001000,%d,1,D%d,%d,Define,D%d\n", g % 8, (g * 5) % (groups + 1),
                      g % 3 == 0 ? 1 : 0, g % 4);
        t += row;
    }
    return t;
}

} // namespace

TEST_F(BulkTest, ParsingATableWithDefines)
{
    const std::string file = writeFile("defines.csv", definesTable(60));
    auto parser = std::make_unique<CCsvParser>(file.c_str());
    std::unique_ptr<RegisterTable> t(new RegisterTable(parser->getTable()));
    std::ostringstream out;
    out << "type " << t->fileType << " registers " << t->registerCount << "\n";
    for (int i = 0; i < t->registerCount; ++i)
        out << t->registers[i].name << " " << t->registers[i].defineCorrelation << " " << t->registers[i].isDefine
            << t->registers[i].enabled << "\n";
    expectFixture("parse_defines.txt", out.str());
}

TEST_F(BulkTest, ScoringCandidateTables)
{
    const std::string header = "Start Address,00008000,,ID Address,00009f00,14";
    const std::string columns = "\nAddr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                                "////G\n0x00000000,0,1,P,0,,\n";
    const std::map<std::string, std::string> files = {
        {"a_match_S1.csv", "Lundrax,,,,,\n\n" + header + ",MainCodeID,00 01 02 01,BuildTime,2026.1201.1030" + columns},
        {"a_match_S0.csv", "Lundrax,,,,,\n\n" + header + ",MainCodeID,00 01 02 01,BuildTime,2026.1201.1030" + columns},
        {"b_older.csv", "Offline Lundrax\n" + header + ",MainCodeID,00 01 01 01,BuildTime,2026.1201.1030" + columns},
        {"c_newer.tbl", "Lundrax,,,,,\n\n" + header + ",MainCodeID,05 01 03 01,BuildTime,2026.1201.1030 x" + columns},
        {"d_online.csv", "Online Lundrax,,,,,\n\nMainCodeID,00 01 02 01,BuildTime,2026.1201.1030\n"},
        {"e_online_short.csv", "Online Lundrax\nMainCodeID,00 01 02 01\n"},
        {"f_none.csv", "Lundrax,,,,,\n\n" + header + columns},
        {"g_section.csv", "////Section\n0x0,0,1,P,0\n"},
        {"h_empty.csv", ""},
        {"i_blank.csv", "\n\n,,,\n"},
        {"j_table.csv.bak", "Lundrax\n" + header + ",MainCodeID,00 01 02 01,BuildTime,2026.1201.1030" + columns},
        {"k_quoted.csv", "\"Lundrax\",,\n\"Start Address\",\"00008000\",,,,,,\"00 01 02 01\",,\"2026.1201.1030\"\n"},
        {"l_other.csv", "Something else\nMainCodeID,00 01 02 01,BuildTime,2026.1201.1030\n"},
        {"m_wide.csv", "Lundrax\n" + header + ",MainCodeID,100 01 02 301,BuildTime,2026.1201.10301030" + columns},
    };
    for (const auto& [name, text] : files) {
        std::string bytes = text;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tbl") == 0)
            for (char& c : bytes)
                c = static_cast<char>(c + 1);
        writeFile(name, bytes);
    }
    Bytes image(0x8100, 0);
    const unsigned char time[] = {0x20, 0x26, 0x12, 0x01, 0x10, 0x30};
    std::copy(std::begin(time), std::end(time), image.begin() + 0x8020);
    const unsigned char id[] = {0, 1, 2, 1};
    std::copy(std::begin(id), std::end(id), image.begin() + 0x8040);
    writeBytes(path("fw_S1.bin"), image);

    std::ostringstream out;
    for (const auto& [name, text] : files) {
        testing::internal::CaptureStdout();
        const int score = controller->scoreTableForBin(path(name).c_str(), path("fw_S1.bin").c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        for (size_t at; (at = printed.find(dir.string())) != std::string::npos;)
            printed.replace(at, dir.string().size(), "<dir>");
        out << name << " " << score << " printed: " << printed << "\n";
    }
    out << "missing image " << controller->scoreTableForBin(path("a_match_S1.csv").c_str(), path("none.bin").c_str())
        << "\n";
    std::string best;
    testing::internal::CaptureStdout();
    const int score = controller->findTableInFolder(dir.string().c_str(), best, path("fw_S1.bin").c_str());
    testing::internal::GetCapturedStdout();
    out << "best " << score << " " << platform::fileNameOfPath(best) << "\n";
    expectFixture("search.txt", out.str());
}
