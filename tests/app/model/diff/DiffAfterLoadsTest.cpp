// What a side shows, takes copies into and saves once it has loaded a table
// or an image, taken or refused, and what the rows of an earlier Start Diff
// reach then. Both sides hold copies of the example bit table and image,
// told apart by their ScanRate.

#include "tests/Fixtures.h"
#include "tests/app/model/diff/DiffTestSupport.h"

#include <functional>

using namespace difftest;

namespace {

using Texts = std::vector<std::string>;

// ScanRate: the low byte of the word at 0xc100, big-endian.
constexpr std::size_t kScanRateAt = 0xc103;

const char* const kNewerId = "The table ID in Bin is newer than one in csv table!";

std::string noLongerLoaded(const std::string& image)
{
    return "The image " + image + " is no longer loaded:\n" + kNewerId;
}

class DiffAfterLoadsTest : public DiffTest {
protected:
    // The example bit table as `file`; the main-code id's middle bytes are
    // its table id.
    std::string bitsTable(const std::string& file, const std::string& mainCodeId = "00 01 02 00")
    {
        std::string t = read(fixturePath("offline_bits.csv"));
        t.replace(t.find("00 01 02 00"), 11, mainCodeId);
        return write(file, t);
    }

    // The example bit image as `file` with its own ScanRate; `newer`: a table
    // id (0x0103) newer than the example table's.
    std::string bitsImage(const std::string& file, int scanRate, bool newer = false)
    {
        Bytes b = read(fixturePath("offline_bits.bin"));
        b.at(kScanRateAt) = static_cast<char>(scanRate);
        if (newer)
            b.at(0x8042) = 0x03;
        return write(file, b);
    }

    std::string field(int side) const
    {
        return diff->controls().text(side == kLeft ? CDiffDlg::kExperimentalImageName : CDiffDlg::kControlImageName);
    }

    // The ScanRate row's value on a side.
    std::string shown(int side) const { return diff->list().cell(rowOf("ScanRate"), side); }

    // What the user was told, the offer of a table left out.
    Texts told() const
    {
        Texts texts;
        for (const std::string& t : prompt.texts()) {
            if (t.find(", read or not?") == std::string::npos)
                texts.push_back(t);
        }
        return texts;
    }

    // A side's Save into `file`; the bytes saved.
    Bytes saved(int side, const std::string& file)
    {
        prompt.scriptFiles({path(file)});
        diff->userClicked(side == kLeft ? CDiffDlg::kSaveExperimentalImage : CDiffDlg::kSaveControlImage);
        return read(path(file));
    }

    // The image file the side shows, and its working copy.
    static std::string imageFile(const std::string& folder, const std::string& image) { return folder + image; }
    static std::string workingCopy(const std::string& folder, const std::string& image)
    {
        return folder + "tmpBinary_" + image;
    }
};

TEST_F(DiffAfterLoadsTest, ASidesFieldNamesTheImageItShowsTakesCopiesIntoAndSaves)
{
    // The experimental side's loads in `folder`: the image it shows then,
    // with its ScanRate, and what the user is told.
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> loads;
        const char* image;
        int scanRate;
        Texts messages;
    };
    // A table with a newer table id, a.bin, b.bin and c.bin (ScanRate 100,
    // 101, 102), then the example table, which refuses the image named.
    const auto threeImages = [this](const std::string& folder, const std::string& refused) {
        loadTable(kLeft, bitsTable(folder + "newer.csv", "00 01 03 00"));
        int scanRate = 100;
        for (const std::string name : {"a.bin", "b.bin", "c.bin"})
            loadImage(kLeft, bitsImage(folder + name, scanRate++, name == refused));
        loadTable(kLeft, bitsTable(folder + "bits.csv"));
    };
    const Case cases[] = {
        {"no image refused", [&](const std::string& f) { threeImages(f, ""); }, "c.bin", 102, {}},
        {"the first refused", [&](const std::string& f) { threeImages(f, "a.bin"); }, "c.bin", 102,
         {noLongerLoaded("a.bin")}},
        {"the middle refused", [&](const std::string& f) { threeImages(f, "b.bin"); }, "c.bin", 102,
         {noLongerLoaded("b.bin")}},
        {"the last refused", [&](const std::string& f) { threeImages(f, "c.bin"); }, "b.bin", 101,
         {noLongerLoaded("c.bin")}},
        {"the offered table refuses the new image",
         [&](const std::string& f) {
             loadImage(kLeft, bitsImage(f + "a.bin", 100));
             bitsTable(f + "match.csv");
             prompt.script({PromptAnswer::Yes});
             loadImage(kLeft, bitsImage(f + "b.bin", 101, true));
         },
         "a.bin", 100, {noLongerLoaded("b.bin")}},
        {"an image load refused",
         [&](const std::string& f) {
             loadTable(kLeft, bitsTable(f + "bits.csv"));
             loadImage(kLeft, bitsImage(f + "a.bin", 100));
             loadImage(kLeft, bitsImage(f + "c.bin", 102, true));
         },
         "a.bin", 100, {kNewerId}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::string folder = "case" + std::to_string(n++) + "/";
        loadTable(kRight, bitsTable(folder + "right/bits.csv"));
        loadImage(kRight, bitsImage(folder + "right/x.bin", 90));
        c.loads(folder + "left/");
        EXPECT_EQ(told(), c.messages);
        prompt.clear();

        EXPECT_EQ(field(kLeft), c.image);
        diff->userClicked(CDiffDlg::kStartDiff);
        EXPECT_EQ(shown(kLeft), std::to_string(c.scanRate));

        // "<-- Copy" goes into that image's working copy alone.
        select({"ScanRate"});
        diff->userClicked(CDiffDlg::kCopyToExperimental);
        EXPECT_EQ(shown(kLeft), "90");
        const std::string left = folder + "left/";
        for (const std::string& image : diff->experimental.binNames) {
            SCOPED_TRACE(image);
            Bytes expected = read(path(imageFile(left, image)));
            if (image == c.image)
                expected.at(kScanRateAt) = 90;
            EXPECT_TRUE(sameBytes(read(path(workingCopy(left, image))), expected));
        }
        // The side's Save writes that image with the copy.
        const Bytes bytes = saved(kLeft, folder + "saved.bin");
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_TRUE(sameBytes(bytes, savedImage(read(path(imageFile(left, c.image))), bytes, diff->experimental,
                                                {{static_cast<long>(kScanRateAt), 90}})));
    }
}

// After Start Diff a side loads again: a row still reaches, on each side,
// the record of its name as the side holds it now, shows its value, and an
// edit or copy on it goes where the row says; every side's Save then holds
// what the row shows.
TEST_F(DiffAfterLoadsTest, ARowReachesTheRecordsItShowsWhateverASideLoadsAfterStartDiff)
{
    struct Between {
        const char* what;
        std::function<void(const std::string& folder)> load;
        std::pair<const char*, const char*> row;   // the ScanRate row then
        Texts messages;
        bool noLeftImage = false;
        bool noRightImage = false;
        bool leftGone = false;   // the experimental table has no ScanRate
    };
    // ScanRate named otherwise: the experimental side has no such record.
    const auto renamedTable = [this](const std::string& file) {
        std::string t = read(fixturePath("offline_bits.csv"));
        t.replace(t.find(",ScanRate,"), 10, ",ScanHz,");
        return write(file, t);
    };
    const Between betweens[] = {
        {"the experimental table again", [&](const std::string& f) { loadTable(kLeft, path(f + "left/bits.csv")); },
         {"100", "90"}, {}},
        {"the control table again", [&](const std::string& f) { loadTable(kRight, path(f + "right/bits.csv")); },
         {"100", "90"}, {}},
        {"an experimental image added", [&](const std::string& f) { loadImage(kLeft, bitsImage(f + "left/b.bin", 103)); },
         {"103", "90"}, {}},
        {"a control image added", [&](const std::string& f) { loadImage(kRight, bitsImage(f + "right/y.bin", 93)); },
         {"100", "93"}, {}},
        {"the experimental side's only image refused",
         [&](const std::string& f) { loadTable(kLeft, bitsTable(f + "left/older.csv", "00 01 01 00")); },
         {"120", "90"}, {noLongerLoaded("a.bin")}, true},
        {"the control side's only image refused",
         [&](const std::string& f) { loadTable(kRight, bitsTable(f + "right/older.csv", "00 01 01 00")); },
         {"100", "120"}, {noLongerLoaded("x.bin")}, false, true},
        {"an experimental table without the parameter",
         [&](const std::string& f) { loadTable(kLeft, renamedTable(f + "left/renamed.csv")); },
         {"", "90"}, {}, false, false, true},
    };
    enum Action { kEdit, kCopyRight, kCopyLeft };
    const char* const gone =
        "The experimental group no longer has the Param. ScanRate; Start Diff compares the groups as they are now.";
    int n = 0;
    for (const Between& b : betweens) {
        for (const Action action : {kEdit, kCopyRight, kCopyLeft}) {
            SCOPED_TRACE(std::string(b.what) + (action == kEdit ? ", edited" : action == kCopyRight ? ", Copy -->"
                                                                                                    : ", <-- Copy"));
            fresh();
            const std::string folder = "run" + std::to_string(n++) + "/";
            loadTable(kLeft, bitsTable(folder + "left/bits.csv"));
            loadImage(kLeft, bitsImage(folder + "left/a.bin", 100));
            loadTable(kRight, bitsTable(folder + "right/bits.csv"));
            loadImage(kRight, bitsImage(folder + "right/x.bin", 90));
            diff->userClicked(CDiffDlg::kStartDiff);
            ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
            b.load(folder);
            EXPECT_EQ(prompt.texts(), b.messages);
            prompt.clear();
            EXPECT_EQ(std::make_pair(shown(kLeft), shown(kRight)), std::make_pair(std::string(b.row.first),
                                                                                  std::string(b.row.second)));

            std::pair<std::string, std::string> after = {b.row.first, b.row.second};
            Texts messages;
            select({"ScanRate"});
            if (action == kEdit) {
                prompt.scriptModal([](ModalForm& form) {
                    auto& editor = dynamic_cast<DiffParmEditForm&>(form);
                    editor.experimentValue = 77;
                    editor.controlValue = 66;
                    return PromptAnswer::Ok;
                });
                diff->userDoubleClicked();
                if (b.leftGone)
                    messages = {gone};
                else if (b.noLeftImage || b.noRightImage)
                    messages = {"The Param. is uneditable!!"};
                else
                    after = {"77", "66"};
                EXPECT_EQ(prompt.modalRuns(), messages.empty() ? 1 : 0);
            } else {
                diff->userClicked(action == kCopyRight ? CDiffDlg::kCopyToControl : CDiffDlg::kCopyToExperimental);
                if (b.noLeftImage || b.noRightImage)
                    messages = {"Please load bin!"};
                else if (b.leftGone)
                    messages = {"Some Params are uncopyable!!"};
                else if (action == kCopyRight)
                    after.second = after.first;
                else
                    after.first = after.second;
            }
            EXPECT_EQ(prompt.texts(), messages);
            EXPECT_EQ(std::make_pair(shown(kLeft), shown(kRight)), after);

            // The hidden SerialNum cells name each side's record now.
            for (const int side : {kLeft, kRight}) {
                const FwRecordTable& records = *diff->controllerOfSide(side)->getRecordTable();
                const int index = records.indexOfName("ScanRate");
                EXPECT_EQ(diff->serialOfRow(rowOf("ScanRate"), side),
                          index < 0 ? -1 : records.getRecord(index).serialNum);
            }

            // Every side's Save holds what the row shows.
            for (const int side : {kLeft, kRight}) {
                SCOPED_TRACE(side == kLeft ? "experimental Save" : "control Save");
                prompt.clear();
                FwRecordController& group = *diff->controllerOfSide(side);
                const std::string file = folder + "saved" + std::to_string(side) + ".bin";
                const bool noImage = side == kLeft ? b.noLeftImage : b.noRightImage;
                if (noImage) {
                    saved(side, file);
                    EXPECT_EQ(prompt.texts(), Texts{"Please load the FW Bin file first."});
                    continue;
                }
                const Bytes bytes = saved(side, file);
                EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
                const std::string image = folder + (side == kLeft ? "left/" : "right/") + group.binNames.back();
                const std::string& cell = side == kLeft ? after.first : after.second;
                std::map<long, unsigned char> edits;
                if (!cell.empty())
                    edits[static_cast<long>(kScanRateAt)] = static_cast<unsigned char>(std::stoi(cell));
                EXPECT_TRUE(sameBytes(bytes, savedImage(read(path(image)), bytes, group, edits)));
            }
        }
    }
}

// A table the side cannot take asks nothing about its image and unloads
// none: one without registers, and any table while the image's working copy
// has another size (refused then as a save is, until the copy is back).
TEST_F(DiffAfterLoadsTest, ATableTheSideCannotTakeUnloadsNoImage)
{
    loadTable(kLeft, bitsTable("left/newer.csv", "00 01 03 00"));
    loadImage(kLeft, bitsImage("left/a.bin", 100, true));
    const std::string copy = path("left/tmpBinary_a.bin");
    const Bytes held = read(copy);

    std::string empty = read(fixturePath("offline_bits.csv"));
    empty.erase(empty.find("////General"));
    prompt.script({PromptAnswer::Yes});
    loadTable(kLeft, write("left/empty.csv", empty));
    EXPECT_TRUE(prompt.shown().empty()) << prompt.texts().front();
    EXPECT_EQ(diff->experimental.binNames, Texts{"a.bin"});
    EXPECT_EQ(field(kLeft), "a.bin");
    EXPECT_EQ(read(copy), held);

    write("left/tmpBinary_a.bin", held.substr(0, held.size() / 2));
    prompt.clear();
    prompt.script({PromptAnswer::Yes});
    loadTable(kLeft, path("left/newer.csv"));
    EXPECT_EQ(prompt.texts(), Texts{"The working copy of " + path("left/a.bin") + " changed size; nothing was written."});
    EXPECT_EQ(diff->experimental.binNames, Texts{"a.bin"});
    EXPECT_EQ(diff->controls().text(CDiffDlg::kExperimentalTableName), "empty.csv");

    write("left/tmpBinary_a.bin", held);
    prompt.clear();
    loadTable(kLeft, path("left/newer.csv"));
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    EXPECT_EQ(diff->experimental.binNames, Texts{"a.bin"});
    EXPECT_EQ(field(kLeft), "a.bin");
}

} // namespace
