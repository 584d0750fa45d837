/*
 * Checks a file that is held under a lock from take until release, the end of the object or the
 * end of the process. The tests look at the lock from a second object in the same process and from
 * child processes started by runBounded, which also catches a take that would block. Others can
 * rename, shorten or remove the name while the file is held, so several tests change it behind the
 * holder's back and check that size and removal still go by the file held, not by its name.
 */
#include "platform/LockedFile.h"

#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Take = platform::LockedFile::Take;

// Turned into words because a bounded run returns its result as a string.
std::string takeResult(Take t)
{
    return t == Take::Taken ? "taken" : t == Take::Busy ? "busy" : "refused";
}

TEST(LockedFile, OneHolderAtATimeWithinTheProcess)
{
    TempFiles tmp;
    const std::string path = tmp.path("tmpBinary_a.bin");
    platform::LockedFile first;
    // Nothing was written at this path before, so take also creates the file.
    ASSERT_EQ(first.take(path), Take::Taken);
    EXPECT_TRUE(first.isHeld());
    EXPECT_EQ(first.path(), path);
    ASSERT_TRUE(first.replaceContent("image bytes"));
    // The shorter text shows that the old content is cut off: overwriting in place alone would
    // leave "short bytes".
    ASSERT_TRUE(first.replaceContent("short"));
    EXPECT_EQ(TempFiles::read(path), "short");

    platform::LockedFile second;
    // The lock belongs to the object, not to the process. A POSIX record lock would let this
    // second take through, as it does not conflict within one process.
    EXPECT_EQ(second.take(path), Take::Busy);
    EXPECT_FALSE(second.isHeld());

    // Moved, the lock goes with the object; released, the file stays and is
    // free for the next holder.
    platform::LockedFile moved = std::move(first);
    EXPECT_FALSE(first.isHeld());
    EXPECT_EQ(second.take(path), Take::Busy);
    moved.release();
    EXPECT_TRUE(TempFiles::exists(path));
    EXPECT_EQ(second.take(path), Take::Taken);
    // Taking a file that exists keeps its content; only replaceContent changes it.
    EXPECT_EQ(TempFiles::read(path), "short");
}

TEST(LockedFile, RefusesWhatIsNoRegularFileWithoutBlocking)
{
    TempFiles tmp;
    tmp.write("real", "r");
    std::filesystem::create_directory(tmp.path("folder"));
    std::filesystem::create_symlink("real", tmp.path("link"));
    // The link is refused although it leads to a regular file, and a path in a missing folder is
    // refused without that folder being made.
    const std::string nodes[] = {
        makeFifo(tmp.path("fifo")),
        makeCharDevice(tmp.path("zero"), true),
        tmp.path("folder"),
        tmp.path("link"),
        tmp.path("nowhere/file"),
    };
    for (const std::string& node : nodes) {
        const auto result = runBounded([&] {
            platform::LockedFile f;
            return takeResult(f.take(node));
        });
        ASSERT_TRUE(result.has_value()) << node << " blocked";
        EXPECT_EQ(*result, "refused") << node;
    }
    EXPECT_EQ(nodeKind(tmp.path("link")), 'l');
    EXPECT_EQ(TempFiles::read(tmp.path("real")), "r");
}

TEST(LockedFile, TellsTheSizeOfTheFileItHoldsWhateverItsNameLeadsTo)
{
    TempFiles tmp;
    const std::string path = tmp.path("copy");
    platform::LockedFile held;
    EXPECT_EQ(held.size(), -1) << "nothing held";
    ASSERT_EQ(held.take(path), Take::Taken);
    ASSERT_TRUE(held.replaceContent("0123456789"));
    EXPECT_EQ(held.size(), 10);

    // Cut short through its name, as another program may do.
    std::filesystem::resize_file(path, 4);
    // The size is asked of the file each time, not remembered from the last replaceContent, which
    // wrote 10 bytes.
    EXPECT_EQ(held.size(), 4);
    // Replaced by another file, or removed: the file held keeps its size.
    tmp.write("other", "a longer text than before");
    std::filesystem::rename(tmp.path("other"), path);
    // The name now leads to a file of 25 bytes, while the held one lives on without a name for as
    // long as it is open.
    EXPECT_EQ(held.size(), 4);
    std::filesystem::remove(path);
    EXPECT_EQ(held.size(), 4);
    held.release();
    EXPECT_EQ(held.size(), -1);
}

TEST(LockedFile, RemovesOnlyTheFileItHolds)
{
    TempFiles tmp;
    const std::string path = tmp.path("copy");
    platform::LockedFile held;
    ASSERT_EQ(held.take(path), Take::Taken);
    held.removeAndRelease();
    EXPECT_FALSE(TempFiles::exists(path));
    EXPECT_FALSE(held.isHeld());

    // Someone removed the file and another took the name since.
    ASSERT_EQ(held.take(path), Take::Taken);
    std::filesystem::remove(path);
    platform::LockedFile other;
    // This succeeds while held still has its lock, because the name was free and take made a new
    // file, with a lock of its own.
    ASSERT_EQ(other.take(path), Take::Taken);
    ASSERT_TRUE(other.replaceContent("theirs"));
    // Removing by name alone would delete the other holder's file, so the name must first be found
    // to lead to the file held.
    held.removeAndRelease();
    EXPECT_EQ(TempFiles::read(path), "theirs");
}

TEST(LockedFile, OtherProcessesFindItTakenUntilTheHolderEnds)
{
    TempFiles tmp;
    const std::string path = tmp.path("copy");
    // Each call starts a new child that opens the file for itself, and a lock it gets ends with
    // it.
    const auto takeInChild = [&] {
        return runBounded([&] {
            platform::LockedFile f;
            return takeResult(f.take(path));
        });
    };
    {
        platform::LockedFile held;
        ASSERT_EQ(held.take(path), Take::Taken);
        EXPECT_EQ(takeInChild(), std::optional<std::string>("busy"));
    }
    EXPECT_EQ(takeInChild(), std::optional<std::string>("taken"));

    // A holder killed while it holds the file leaves it behind, unlocked.
    const auto killed = runBounded([&] {
        // SIGKILL lets no destructor run, so it is the system that drops the lock when the process
        // ends. If the take or the write failed, the child would return a text and the check for
        // no value would fail.
        platform::LockedFile f;
        if (f.take(path) == Take::Taken && f.replaceContent("left over"))
            ::kill(::getpid(), SIGKILL);
        return std::string("not killed");
    });
    EXPECT_FALSE(killed.has_value());
    EXPECT_EQ(TempFiles::read(path), "left over");
    platform::LockedFile next;
    // A leftover file is no obstacle: being taken depends on the lock, not on the file being
    // there.
    EXPECT_EQ(next.take(path), Take::Taken);
}

} // namespace
