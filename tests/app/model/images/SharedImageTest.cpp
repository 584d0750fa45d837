// One image loaded twice (two windows, two running programs) and a disk that
// refuses a write: every load keeps its own working copy, a save writes what
// the saving controller holds, and a write that fails is told and made good
// before the image is saved.

#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/common/textfile/NonRegularFiles.h"

#include <chrono>
#include <csignal>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A controller of its own with the example table and `image` loaded.
struct Window {
    FakeUserPrompt prompt;
    RecordingPageFactory pages;
    FwRecordController controller{prompt, pages};

    Window(const std::string& settings, const std::string& table, const std::string& image)
    {
        controller.settingsFile = settings;
        loaded = controller.loadOfflineTable(table.c_str());
        controller.setBinSelection(1);
        loaded = loaded && controller.loadBin(image.c_str());
    }

    void edit(const char* name, int value)
    {
        const int index = controller.table->indexOfName(name);
        FwRecord r = controller.getRecord(index);
        r.values.at(0) = value;
        controller.table->setRecord(index, r, true);
    }

    bool loaded = false;
};

// MaxX and MaxY as a fresh controller reads them from `image`.
std::pair<int, int> maxXY(const std::string& settings, const std::string& table, const std::string& image)
{
    Window w(settings, table, image);
    const auto read = [&](const char* name) {
        return w.controller.getRecord(w.controller.table->indexOfName(name)).values.at(0);
    };
    return w.loaded ? std::make_pair(read("MaxX"), read("MaxY")) : std::make_pair(-1, -1);
}

// Reads from fd up to a line end; empty when nothing came within `limit`.
std::string lineWithin(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (line.empty() || line.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            return std::string();
        char c;
        if (::read(fd, &c, 1) != 1)
            return std::string();
        line += c;
    }
    line.pop_back();
    return line;
}

void writeLine(int fd, const std::string& text)
{
    const std::string line = text + "\n";
    (void)!::write(fd, line.data(), line.size());
}

// A forked child, killed and waited for when the test leaves early.
struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    int wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

class SharedImage : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        table = copyExample("offline_pins.csv");
        image = copyExample("offline_pins.bin");
        original = fileBytes(image);
    }

    std::pair<int, int> imageMaxXY() { return maxXY(controller->settingsFile, table, image); }

    std::string table;
    std::string image;
    Bytes original;
};

constexpr std::pair<int, int> kOriginalMaxXY{1280, 800};
const auto kChildLimit = std::chrono::seconds(20);

} // namespace

TEST_F(SharedImage, TwoControllersKeepTheirOwnWorkingCopies)
{
    Window first(controller->settingsFile, table, image);
    Window second(controller->settingsFile, table, image);
    ASSERT_TRUE(first.loaded && second.loaded);
    EXPECT_EQ(first.controller.workBinPaths, std::vector<std::string>{path("tmpBinary_offline_pins.bin")});
    EXPECT_EQ(second.controller.workBinPaths, std::vector<std::string>{path("tmpBinary_1_offline_pins.bin")});
    EXPECT_EQ(fileBytes(second.controller.workBinPaths[0]), original) << "the second load copies the image anew";

    first.edit("MaxX", 1111);
    second.edit("MaxY", 2222);
    EXPECT_EQ(slice(fileBytes(first.controller.workBinPaths[0]), 0x8000, 4), (Bytes{0x04, 0x57, 0x03, 0x20}));
    EXPECT_EQ(slice(fileBytes(second.controller.workBinPaths[0]), 0x8000, 4), (Bytes{0x05, 0x00, 0x08, 0xAE}));

    // Each save writes exactly what the saving controller holds.
    ASSERT_EQ(first.controller.saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1111, 800));
    ASSERT_EQ(second.controller.saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1280, 2222));
    ASSERT_EQ(first.controller.saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1111, 800));
    EXPECT_TRUE(first.prompt.texts().empty());
    EXPECT_TRUE(second.prompt.texts().empty());

    // A third load takes the first free name again once the first is given up.
    first.controller.reset();
    EXPECT_FALSE(fs::exists(path("tmpBinary_offline_pins.bin")));
    Window third(controller->settingsFile, table, image);
    EXPECT_EQ(third.controller.workBinPaths, std::vector<std::string>{path("tmpBinary_offline_pins.bin")});
    EXPECT_TRUE(fs::exists(second.controller.workBinPaths[0]));
}

TEST_F(SharedImage, TwoProgramsKeepTheirOwnWorkingCopies)
{
    Window mine(controller->settingsFile, table, image);
    ASSERT_TRUE(mine.loaded);
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    std::fflush(stdout);
    Child child;
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        // The other program: its own controller on the same image.
        std::string saved = "failed";
        {
            Window other(controller->settingsFile, table, image);
            writeLine(fromChild[1], other.loaded ? fs::path(other.controller.workBinPaths[0]).filename().string() : "-");
            other.edit("MaxY", 2222);
            if (lineWithin(toChild[0], kChildLimit) == "save" && other.controller.saveBin(image.c_str(), 0) == 1)
                saved = "saved";
        }
        writeLine(fromChild[1], saved);
        ::_exit(0);
    }
    ASSERT_EQ(lineWithin(fromChild[0], kChildLimit), "tmpBinary_1_offline_pins.bin");

    mine.edit("MaxX", 1111);
    ASSERT_EQ(mine.controller.saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1111, 800));

    writeLine(toChild[1], "save");
    EXPECT_EQ(lineWithin(fromChild[0], kChildLimit), "saved");
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1280, 2222));
    // The other program removed its copy and only its copy.
    EXPECT_FALSE(fs::exists(path("tmpBinary_1_offline_pins.bin")));
    EXPECT_TRUE(fs::exists(path("tmpBinary_offline_pins.bin")));
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

TEST_F(SharedImage, AWorkingCopyLeftByAKilledProgramIsTakenAgain)
{
    // A program with an unsaved edit is killed: its working copy stays behind.
    const auto killed = runBounded(
        [&] {
            Window other(controller->settingsFile, table, image);
            other.edit("MaxX", 999);
            ::kill(::getpid(), SIGKILL);
            return std::string();
        },
        kChildLimit);
    EXPECT_FALSE(killed.has_value());
    const std::string leftover = path("tmpBinary_offline_pins.bin");
    ASSERT_TRUE(fs::exists(leftover));
    ASSERT_EQ(slice(fileBytes(leftover), 0x8000, 2), (Bytes{0x03, 0xE7}));

    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    ASSERT_TRUE(loadImage(image));
    EXPECT_EQ(controller->workBinPaths, std::vector<std::string>{leftover});
    EXPECT_EQ(fileBytes(leftover), original);
    EXPECT_EQ(value("MaxX"), kOriginalMaxXY.first);
    EXPECT_FALSE(fs::exists(path("tmpBinary_1_offline_pins.bin")));
}

TEST_F(SharedImage, AFailedWorkingCopyWriteIsToldAndMadeGoodBeforeASave)
{
    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    ASSERT_TRUE(loadImage(image));
    const std::string working = controller->workBinPaths[0];
    const int count = controller->getBuildCount(0);

    // Writes from the parameter words (0x8000) on are cut off, as by a full
    // disk; the file-size limit holds for root as well.
    FileSizeLimit limit(0x8000);
    ASSERT_TRUE(limit.held());
    edit("MaxX", 1111);
    edit("MaxY", 2222);
    const Bytes afterEdits = fileBytes(working);
    const int refused = controller->saveBin(image.c_str(), 0);
    limit.lift();

    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Can not write the firmware image " + image + "."})
        << "told once for the image";
    EXPECT_EQ(slice(afterEdits, 0x8000, 4), slice(original, 0x8000, 4)) << "the edits never reached the copy";
    EXPECT_EQ(refused, 0) << "a save that cannot make the copy good again refuses";
    EXPECT_EQ(fileBytes(image), original);
    EXPECT_EQ(controller->getBuildCount(0), count);

    // With room again, the save first writes every value again.
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1111, 2222));
    EXPECT_EQ(controller->getBuildCount(0), count + 1);
    EXPECT_FALSE(controller->workingCopies[0].outOfStep);
    edit("MaxX", 1234);
    EXPECT_EQ(slice(fileBytes(working), 0x8000, 2), (Bytes{0x04, 0xD2}));
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(SharedImage, AWorkingCopyRemovedFromItsFolderLosesNoEdit)
{
    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    ASSERT_TRUE(loadImage(image));
    fs::remove(controller->workBinPaths[0]);
    edit("MaxX", 1111);
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(imageMaxXY(), std::make_pair(1111, 800));
    EXPECT_TRUE(prompt.texts().empty());
}
