// Files the user picks by mistake or keeps behind links: a FIFO or a device
// given as table, image, settings file or save target is refused at once with
// the usual message, and saves through a link replace its target.

#include "app/model/settings/FwUpdateSettings.h"
#include "app/model/settings/SettingsKeys.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/common/textfile/TempFiles.h"
#include "tests/common/textfile/Unprivileged.h"

#include <functional>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a call returned, the messages shown and what went to standard output,
// as "result|message;message|output".
using Call = std::function<std::string(FwRecordController&, const std::string& node)>;

// One way of handing a path to the controller. `call` gives only the result field; the test loop
// adds the messages and the printed text. `expected` is a function of the path because some of the
// messages name the node.
struct NodeCase {
    const char* what;
    Call call;
    // The expected outcome for the node's path.
    std::function<std::string(const std::string& node)> expected;
};

// The result is a false turned into "0", the empty middle field means that no message was
// prompted, and the text goes to standard output with its line end.
std::string notOpened(const std::string& node)
{
    return "0||" + node + " : init csv parser failed!\n";
}

// Takes the path only to fit `NodeCase::expected`; the printed text does not name the file.
std::string notWritten(const std::string&)
{
    return "0||can not open file!!!\n";
}

} // namespace

// Opening a FIFO that has no peer can block for good, so each call runs under a time limit and its
// whole outcome is compared as one string.
TEST_F(ImageTest, AFifoOrADeviceIsRefusedAtOnceWhereverAFileIsNamed)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    ASSERT_TRUE(loadImage(image));
    fs::copy_file(image, dir / "second.bin");
    // Leaves a value that differs from the loaded image, so the save and dump cases have a change
    // to write.
    edit("MaxX", 1111);
    // Puts score and table name into one string, so a change in either shows. The path is unused:
    // the search meets the nodes by looking through the folder of `image`.
    const auto tableSearch = [&](FwRecordController& c, const std::string&) {
        std::string found;
        const int score = c.findMatchingTable(found, image.c_str());
        return std::to_string(score) + " " + found;
    };
    // Must run before the nodes are made below. It is the answer the search has to give again once
    // a FIFO and a device named like tables lie in the folder.
    const std::string searchWithoutNodes = tableSearch(*controller, "");

    const NodeCase cases[] = {
        {"off-line table", [](FwRecordController& c, const std::string& n) { return std::to_string(c.loadOfflineTable(n.c_str())); },
         notOpened},
        {"on-line table", [](FwRecordController& c, const std::string& n) { return std::to_string(c.loadOnlineTable(n.c_str())); },
         notOpened},
        {"image",
         [](FwRecordController& c, const std::string& n) {
             // The result is 0 whichever of the two calls refuses, as the second is skipped after
             // a failed first. The single expected message also shows that the refusal is told
             // once.
             c.setBinSelection(2);
             return std::to_string(c.checkBinMainCodeId(n.c_str()) && c.loadBin(n.c_str()));
         },
         [](const std::string& n) { return "0|Can not open the firmware image " + n + ".|"; }},
        {"settings file",
         [this](FwRecordController& c, const std::string& n) {
             c.settingsFile = n;   // read while an image of a type-5 table loads
             c.setBinSelection(2);
             // Here 1 is expected with no message: a settings file that cannot be read does not
             // stop the image from loading.
             return std::to_string(c.loadBin(path("second.bin").c_str()));
         },
         [](const std::string&) { return std::string("1||"); }},
        {"table search", [&](FwRecordController& c, const std::string& n) { return tableSearch(c, n); },
         [&](const std::string&) { return searchWithoutNodes + "||"; }},
        {"image saved", [](FwRecordController& c, const std::string& n) { return std::to_string(c.saveBin(n.c_str(), 0)); },
         [](const std::string&) { return std::string("0||"); }},
        {"header", [](FwRecordController& c, const std::string& n) { return std::to_string(c.saveHeader(n.c_str())); },
         notWritten},
        {"dump", [](FwRecordController& c, const std::string& n) { return std::to_string(c.dumpChangedValues(n.c_str())); },
         [](const std::string&) { return std::string("-1||can not open file!!!\n"); }},
        {"table written", [](FwRecordController& c, const std::string& n) { return std::to_string(c.writeOfflineTable(n.c_str())); },
         notWritten},
    };
    // Named as tables, in the image's folder, where the table search looks.
    const std::string nodes[] = {makeFifo(path("fifo.csv")), makeCharDevice(path("zero.csv"), true)};
    for (const std::string& node : nodes) {
        // Taken before any case runs. A save that put a regular file in the node's place would
        // show as a changed kind in the check after each call.
        const char kind = nodeKind(node);
        for (const NodeCase& c : cases) {
            // The body runs in a process of its own, so the selection, settings path and messages
            // one case leaves behind do not reach the next. Changes on disk do outlast it, which
            // is why the node's kind is checked outside.
            const auto outcome = runBounded([&] {
                ::testing::internal::CaptureStdout();
                std::string out = c.call(*controller, node) + "|";
                const std::string printed = ::testing::internal::GetCapturedStdout();
                for (const std::string& text : prompt.texts())
                    out += text;
                return out + "|" + printed;
            });
            // No value means the call did not finish. This has to be an ASSERT, since the next
            // line dereferences the outcome.
            ASSERT_TRUE(outcome.has_value()) << c.what << " blocked on " << node;
            EXPECT_EQ(*outcome, c.expected(node)) << c.what << " on " << node;
            EXPECT_EQ(nodeKind(node), kind) << c.what << " replaced " << node;
        }
    }
    // No temporary file was left anywhere.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// Both links hold relative targets, which resolve against the folder of the link and not the
// working directory.
TEST_F(ImageTest, SavesThroughALinkReplaceItsTargetAndKeepTheLink)
{
    const std::string table = copyExample("offline_pins.csv");
    fs::create_directory(dir / "store");
    fs::copy_file(example("offline_pins.bin"), dir / "store" / "image.bin");
    fs::create_symlink("store/image.bin", dir / "link.bin");
    fs::create_symlink("store/table.csv", dir / "table-link.csv");
    // Fills the target with text that no table write gives, so the later comparison fails if the
    // write went elsewhere.
    std::ofstream(dir / "store" / "table.csv") << "old";

    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    ASSERT_TRUE(loadImage(path("link.bin")));
    edit("MaxX", 1111);
    ASSERT_EQ(controller->saveBin(path("link.bin").c_str(), 0), 1);
    EXPECT_EQ(nodeKind(path("link.bin")), 'l');
    // Compares the text stored in the link, so a link made anew with an absolute path would fail
    // even though it led to the same file.
    EXPECT_EQ(fs::read_symlink(dir / "link.bin"), "store/image.bin");
    // Words are stored high byte first: 1111 is 0x0457, so the bytes are 04 57.
    EXPECT_EQ(slice(fileBytes(path("store/image.bin")), 0x8000, 2), (Bytes{0x04, 0x57}));

    // The table through its link holds what a plain write gives.
    ASSERT_TRUE(controller->writeOfflineTable(path("plain.csv").c_str()));
    // Nothing is edited between the two writes, so both files must match byte for byte.
    ASSERT_TRUE(controller->writeOfflineTable(path("table-link.csv").c_str()));
    EXPECT_EQ(nodeKind(path("table-link.csv")), 'l');
    EXPECT_EQ(fileBytes(path("store/table.csv")), fileBytes(path("plain.csv")));

    // Nothing else was made beside the targets.
    std::vector<std::string> store;
    for (const auto& entry : fs::directory_iterator(dir / "store"))
        store.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(store.begin(), store.end());
    EXPECT_EQ(store, (std::vector<std::string>{"image.bin", "table.csv"}));
}

// Replacing a file by renaming another over it needs write permission on the folder, not on the
// file. The folder stays writable here, so the saves have to respect the file's own mode.
TEST_F(ImageTest, AReadOnlyFileIsKeptByEverySave)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    edit("MaxX", 1111);
    // Both keys start at 0 and are set to 1 below, so a write that got through would change the
    // bytes.
    const std::string settings = writeFile("offlinetool.ini", "[Configuration]\nAutoBack=0\n[FwType]\nMTU=0\n");
    // Read-only files of every kind a save writes, and a table whose twin is
    // read-only.
    const std::vector<std::string> readOnly = {
        writeFile("kept.bin", "old image"), writeFile("kept.csv", "old table"), writeFile("kept.h", "old header"),
        writeFile("kept.txt", "old dump"), writeFile("pair.tbl", "old twin"), settings,
    };
    // Kept out of `readOnly`, so this table stays writable itself; only its twin `pair.tbl` can be
    // the reason for refusing it.
    const std::string pairTable = writeFile("pair.csv", "old table");
    // Has to follow the writing of the files, which the mode would otherwise forbid.
    for (const std::string& file : readOnly)
        ::chmod(file.c_str(), 0444);
    std::map<std::string, std::string> before;
    for (const std::string& file : readOnly)
        before[file] = TempFiles::read(file);
    before[pairTable] = TempFiles::read(pairTable);

    // Root passes over permission bits, so the saves run as an ordinary user; otherwise the modes
    // set above would stop nothing when the tests run as root.
    const auto results = runUnprivileged(dir.string(), [&] {
        ::testing::internal::CaptureStdout();
        std::string out = std::to_string(controller->saveBin(path("kept.bin").c_str(), 0));
        out += std::to_string(controller->writeOfflineTable(path("kept.csv").c_str()));
        out += std::to_string(controller->writeOfflineTable(pairTable.c_str()));
        out += std::to_string(controller->saveHeader(path("kept.h").c_str()));
        out += std::to_string(controller->dumpChangedValues(path("kept.txt").c_str()));
        out += std::to_string(settings::OfflineToolKeys(settings).setAutoBack(1));
        FwUpdateSettings updateTool(settings);
        updateTool.mtu = 1;
        out += std::to_string(updateTool.save());
        // A new file beside them is written: the user may write the folder.
        out += std::to_string(controller->saveBin(path("new.bin").c_str(), 0));
        ::testing::internal::GetCapturedStdout();
        return out;
    });
    ASSERT_TRUE(results.has_value());
    // One result per call, in order: 0 for the image, the table, the paired table and the header,
    // -1 for the dump, 0 for each of the two settings writes, and 1 for the new image.
    EXPECT_EQ(*results, "0000-1001");
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(TempFiles::read(file), bytes) << file;
    for (const std::string& file : readOnly) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0444u) << file;
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " was left behind";
}

TEST_F(ImageTest, LeftoversOfSavesCutShortGoWhenTheirFileIsLoadedOrSaved)
{
    const std::string table = copyExample("offline_pins.csv");
    const std::string image = copyExample("offline_pins.bin");
    // One leftover each for the table, the image and a save target that does not exist yet, so
    // each step below can be seen to remove just its own.
    for (const char* name : {".offline_pins.csv.~lundrax-Ab12Cd", ".offline_pins.bin.~lundrax-Ab12Cd",
                             ".saved.bin.~lundrax-Ab12Cd"})
        writeFile(name, "partial");
    // The user's own hidden files beside them, which no load or save touches;
    // ".abc123" is also the form of leftovers of earlier versions, which are
    // removed by hand.
    const std::set<std::string> users = {".offline_pins.csv.backup", ".offline_pins.bin.backup",
                                         ".offline_pins.bin.abc123", ".saved.bin.abc123"};
    for (const std::string& name : users)
        writeFile(name, "the user's");
    // A save of the image in another program, still writing its file.
    const std::string writing = writeFile(".offline_pins.bin.~lundrax-Wr1t3s", "being written");
    // A flock belongs to the open file, not to the process, so this descriptor stands for another
    // program although the controller runs in the same process. It must stay open until the last
    // check, as closing it gives up the lock.
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Collects the hidden names only; working copies start with "tmpBinary_" and do not show up
    // here.
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.')
                found.insert(entry.path().filename().string());
        return found;
    };
    // Takes the set by value, so each expectation lists just the leftovers and the user's files
    // are added to a copy.
    auto withUsers = [&](std::set<std::string> leftovers) {
        leftovers.insert(users.begin(), users.end());
        return leftovers;
    };

    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    // Loading the table clears only the table's leftover.
    EXPECT_EQ(names(), withUsers({".offline_pins.bin.~lundrax-Ab12Cd", ".offline_pins.bin.~lundrax-Wr1t3s",
                                  ".saved.bin.~lundrax-Ab12Cd"}));
    ASSERT_TRUE(loadImage(image));
    // Loading the image removes its abandoned leftover, but the locked one of the same form stays.
    EXPECT_EQ(names(), withUsers({".offline_pins.bin.~lundrax-Wr1t3s", ".saved.bin.~lundrax-Ab12Cd"}));
    ASSERT_EQ(controller->saveBin(path("saved.bin").c_str(), 0), 1);
    EXPECT_EQ(names(), withUsers({".offline_pins.bin.~lundrax-Wr1t3s"}));
    // Saving over the image must also pass by the locked file, whose contents are compared below.
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(names(), withUsers({".offline_pins.bin.~lundrax-Wr1t3s"}));
    EXPECT_EQ(TempFiles::read(writing), "being written");
    for (const std::string& name : users)
        EXPECT_EQ(TempFiles::read(path(name)), "the user's") << name;
    ::close(held);
}

TEST_F(ImageTest, AnImageIsSavedUnderANameOfAnyLengthTheSystemAllows)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    edit("MaxX", 1111);
    // The lengths lie below, at and above 238, where the temporary name starts to be cut, up to
    // 255, the usual limit for one file name.
    for (const size_t length : {size_t{200}, size_t{238}, size_t{248}, size_t{255}}) {
        SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
        const std::string name = std::string(length - 4, 'n') + ".bin";
        // A temporary name is a dot, at most 238 bytes of the name, the 10 bytes ".~lundrax-" and
        // 6 more: 1 + 238 + 10 + 6 = 255. A name of 200 bytes is kept whole, one of 248 loses its
        // last 10.
        const std::string kept = name.substr(0, 238);
        // A leftover of a save of that name cut short, and the user's file.
        const std::string leftover = writeFile("." + kept + ".~lundrax-Ab12Cd", "partial");
        const std::string usersFile = writeFile("." + kept + ".backup", "the user's");

        ASSERT_EQ(controller->saveBin(path(name).c_str(), 0), 1);   // new
        EXPECT_EQ(slice(fileBytes(path(name)), 0x8000, 2), (Bytes{0x04, 0x57}));
        EXPECT_FALSE(TempFiles::exists(leftover));
        // Emptied so that the next check proves the second save wrote the file; the bytes of the
        // first save would pass it otherwise.
        ASSERT_EQ(::truncate(path(name).c_str(), 0), 0);
        ASSERT_EQ(controller->saveBin(path(name).c_str(), 0), 1);   // replaced
        EXPECT_EQ(slice(fileBytes(path(name)), 0x8000, 2), (Bytes{0x04, 0x57}));
        EXPECT_EQ(TempFiles::read(usersFile), "the user's");
        fs::remove(path(name));
        // The lengths 248 and 255 share the same first 238 bytes and so the same hidden names;
        // each round clears its files for the next. The closing check also accepts no hidden file.
        fs::remove(usersFile);
    }
    // Nothing else was left beside the image.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}
