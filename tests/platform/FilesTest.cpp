/*
 * Runs the platform file helpers against real files, folders, links, FIFOs and devices in a
 * temporary folder that each test makes for itself. Calls that might hang go through runBounded,
 * where a missing result means the call never came back, and the permission test goes through
 * runUnprivileged. Such a run hands back one string, so the outcome of several calls is packed as
 * a digit per call and compared in one go. The disk is then checked from the test itself: content,
 * mode, node kind and the exact folder listing, which would show a temporary file left behind.
 */
#include "platform/Files.h"
#include "platform/PrivateProfile.h"
#include "platform/StagedFile.h"

#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/common/textfile/TempFiles.h"
#include "tests/common/textfile/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Files, SizeOfFilesAndOfWhatIsNotAFile)
{
    TempFiles tmp;
    // An empty file gives 0 and a failure gives -1, so a caller has to test for a negative size,
    // not for zero.
    EXPECT_EQ(platform::fileSize(tmp.write("five", "12345")), 5);
    EXPECT_EQ(platform::fileSize(tmp.write("empty", "")), 0);
    EXPECT_EQ(platform::fileSize(tmp.path("missing")), -1);
    EXPECT_EQ(platform::fileSize(tmp.dir()), -1);
}

TEST(Files, ReadTextFileTurnsCrLfIntoLf)
{
    TempFiles tmp;
    std::string text;
    // The lengths are spelled out because the text holds a NUL, at which a plain literal would
    // end. Of the 12 bytes two CRs go, the one after a and the second of the pair after c, which
    // leaves 10. A CR at the very end has no LF after it and stays.
    ASSERT_TRUE(platform::readTextFile(tmp.write("t", std::string("a\r\nb\rc\r\r\n\0z\r", 12)), text));
    EXPECT_EQ(text, std::string("a\nb\rc\r\n\0z\r", 10)) << "only CR before LF goes; NUL bytes stay";
    EXPECT_FALSE(platform::readTextFile(tmp.path("missing"), text));
}

TEST(Files, WriteFileAtomicReplacesWholeAndLeavesNoTemporary)
{
    TempFiles tmp;
    const std::string path = tmp.write("data.bin", "old content");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(platform::writeFileAtomic(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(TempFiles::read(path), std::string("new\0bytes", 9));
    // The mode is compared because a replacement made by renaming a new file over the old one
    // brings the new file's mode along, unless the old one is carried over first.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    const auto entries = platform::listDir(tmp.dir());
    // An assertion, not an expectation, since the next line indexes the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "data.bin");

    // A folder that does not exist: nothing is written, nothing is left.
    EXPECT_FALSE(platform::writeFileAtomic(tmp.path("nowhere/data.bin"), "x"));
    // The target is a folder: the rename fails and the temporary goes.
    std::filesystem::create_directory(tmp.path("sub"));
    std::filesystem::create_directory(tmp.path("sub/busy"));
    tmp.write("sub/busy/keep", "k");
    EXPECT_FALSE(platform::writeFileAtomic(tmp.path("sub/busy"), "x"));
    // The listing is of sub, the folder the target is in, and busy alone may be there after the
    // failed rename.
    EXPECT_EQ(platform::listDir(tmp.path("sub")).size(), 1u);
}

TEST(Files, CopyFileRespectsOverwrite)
{
    TempFiles tmp;
    const std::string src = tmp.write("src", "source");
    const std::string dst = tmp.write("dst", "target");
    // Without overwrite an existing target makes the copy fail and keeps its content; a target
    // that does not exist yet, as with fresh below, is still created.
    EXPECT_FALSE(platform::copyFile(src, dst, false));
    EXPECT_EQ(TempFiles::read(dst), "target");
    EXPECT_TRUE(platform::copyFile(src, dst, true));
    EXPECT_EQ(TempFiles::read(dst), "source");
    EXPECT_TRUE(platform::copyFile(src, tmp.path("fresh"), false));
    EXPECT_EQ(TempFiles::read(tmp.path("fresh")), "source");
    // Even with overwrite allowed, a source that cannot be opened must not leave an empty target
    // behind.
    EXPECT_FALSE(platform::copyFile(tmp.path("missing"), tmp.path("other"), true));
    EXPECT_FALSE(TempFiles::exists(tmp.path("other")));
}

TEST(Files, ListDirIsSortedByName)
{
    TempFiles tmp;
    // Written out of order, so that a listing in creation order would not pass.
    for (const char* name : {"b.csv", "a.tbl", "C.txt", "a.csv"})
        tmp.write(name, "");
    std::filesystem::create_directory(tmp.path("folder"));
    const auto entries = platform::listDir(tmp.dir());
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.isDirectory, e.name == "folder") << e.name;
    }
    // The order is by byte value: C (0x43) comes before a (0x61), and a.csv before a.tbl. The
    // folder is last because of its name, as folders are not grouped apart from files.
    EXPECT_EQ(names, (std::vector<std::string>{"C.txt", "a.csv", "a.tbl", "b.csv", "folder"}));
    // A missing folder looks the same as an empty one to the caller, with no error raised.
    EXPECT_TRUE(platform::listDir(tmp.path("missing")).empty());
}

TEST(Files, ListDirTellsRegularFilesFromTheRest)
{
    TempFiles tmp;
    tmp.write("file", "data");
    std::filesystem::create_directory(tmp.path("folder"));
    makeFifo(tmp.path("fifo"));
    // A relative link text is resolved from the folder of the link, so the bare names here point
    // at the neighbours in the temporary folder.
    ASSERT_EQ(::symlink("file", tmp.path("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("folder", tmp.path("to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("gone", tmp.path("to-nothing").c_str()), 0);
    std::string kinds;
    for (const auto& e : platform::listDir(tmp.dir()))
        kinds += e.name + (e.isDirectory ? " d" : "") + (e.isRegular ? " r" : "") + ";";
    // Both flags describe what a link leads to, not the link itself: to-file counts as regular and
    // to-folder as a directory. The FIFO and the dangling link are listed with neither flag, so a
    // caller that skips folders must still test isRegular before it opens an entry.
    EXPECT_EQ(kinds, "fifo;file r;folder d;to-file r;to-folder d;to-nothing;");
}

TEST(Files, AListedFileIsStillCheckedWhenOpened)
{
    TempFiles tmp;
    const std::string regular = tmp.write("regular", "data");
    std::FILE* f = platform::fopenListedFile(regular, "rb");
    ASSERT_NE(f, nullptr);
    // Opening with O_NONBLOCK is what keeps a FIFO from stalling the open, but the flag must be
    // cleared before the stream is handed over.
    EXPECT_EQ(::fcntl(::fileno(f), F_GETFL) & O_NONBLOCK, 0) << "handed over in blocking mode";
    // Zero-filled and longer than the 4 bytes read, so the text is terminated for the string
    // comparison.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    EXPECT_STREQ(text, "data");
    std::fclose(f);
    // Cleared first, so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(platform::fopenListedFile(tmp.path("missing"), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT) << "a file gone since the listing";
    // Replaced by a FIFO since the listing: refused, without waiting for a writer.
    makeFifo(tmp.path("fifo"));
    // A plain open of a FIFO for reading waits until some writer opens it, which would hang the
    // whole test program without the bounded run.
    const auto result = runBounded([&] {
        std::FILE* fifo = platform::fopenListedFile(tmp.path("fifo"), "rb");
        return std::string(fifo ? "opened" : "refused");
    });
    ASSERT_TRUE(result.has_value()) << "the FIFO blocked";
    EXPECT_EQ(*result, "refused");
}

TEST(Files, WhatIsNoRegularFileIsRefusedAtOnce)
{
    TempFiles tmp;
    const std::string regular = tmp.write("regular", "data");
    std::filesystem::create_directory(tmp.path("folder"));
    makeFifo(tmp.path("fifo"));
    makeCharDevice(tmp.path("zero"), true);
    makeCharDevice(tmp.path("null"), false);
    ASSERT_EQ(::symlink("fifo", tmp.path("to-fifo").c_str()), 0);
    // The kind is that of the node itself, so the link to the FIFO is 'l', not 'f'. For the two
    // devices it is read from the node now, before the calls, and compared again after them.
    const struct {
        std::string path;
        char kind;
    } nodes[] = {
        {tmp.path("fifo"), 'f'},
        {tmp.path("zero"), nodeKind(tmp.path("zero"))},
        {tmp.path("null"), nodeKind(tmp.path("null"))},
        {tmp.path("folder"), 'd'},
        {tmp.path("to-fifo"), 'l'},
    };
    for (const auto& node : nodes) {
        // Each call's result as a digit; a call that blocks fails the test.
        const auto results = runBounded([&] {
            // The digits stand in call order: two opens, two reads, a copy from the node, a copy
            // onto it, an atomic write and the size.
            std::string bytes;
            std::string out;
            const int fd = platform::openRegularFile(node.path, O_RDONLY);
            std::FILE* f = platform::fopenRegularFile(node.path, "rb");
            out += fd >= 0 ? '1' : '0';
            out += f != nullptr ? '1' : '0';
            out += platform::readFile(node.path, bytes) ? '1' : '0';
            out += platform::readTextFile(node.path, bytes) ? '1' : '0';
            out += platform::copyFile(node.path, tmp.path("copy"), true) ? '1' : '0';
            // Here the node is the target and the source is fine, so a refusal can only come from
            // the check of the target. Without it, a rename could put a plain file in place of the
            // FIFO or device.
            out += platform::copyFile(regular, node.path, true) ? '1' : '0';
            out += platform::writeFileAtomic(node.path, "new") ? '1' : '0';
            // Zero would count as success here, so a device whose reported size is 0 must still
            // give -1.
            out += platform::fileSize(node.path) >= 0 ? '1' : '0';
            return out;
        });
        ASSERT_TRUE(results.has_value()) << node.path << " blocked";
        EXPECT_EQ(*results, "00000000") << node.path;
        EXPECT_EQ(nodeKind(node.path), node.kind) << node.path << " was replaced";
        // The name is shared by the rounds, so a target created for one node would show at once,
        // before the next node is tried.
        EXPECT_FALSE(TempFiles::exists(tmp.path("copy")));
    }
    // A link to a regular file is that file.
    ASSERT_EQ(::symlink("regular", tmp.path("to-regular").c_str()), 0);
    std::string bytes;
    EXPECT_TRUE(platform::readFile(tmp.path("to-regular"), bytes));
    EXPECT_EQ(bytes, "data");
    // The counterpart of the refusals: following a link is allowed as long as a regular file is at
    // its end.
    const int fd = platform::openRegularFile(tmp.path("to-regular"), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "handed over in blocking mode";
    ::close(fd);
}

TEST(Files, LinkTargetFollowsEveryLink)
{
    TempFiles tmp;
    std::filesystem::create_directories(tmp.path("a/b"));
    tmp.write("a/b/file", "x");
    const struct {
        const char* link;
        const char* text;
    } links[] = {
        {"rel", "a/b/file"},     // relative to the link's folder
        {"a/up", "../rel"},      // a chain, through a link in another folder
        {"dangling", "a/new"},
        {"loop1", "loop2"},
        {"loop2", "loop1"},
    };
    // A link may be made before its target exists, which is what lets loop1 point at loop2 and
    // dangling at nothing.
    for (const auto& l : links)
        ASSERT_EQ(::symlink(l.text, tmp.path(l.link).c_str()), 0) << l.link;
    ASSERT_EQ(::symlink(tmp.path("a/b/file").c_str(), tmp.path("abs").c_str()), 0);

    // Paths are joined, not normalised. For a/up the text ../rel is taken from folder a, giving
    // a/../rel; that is a link again, and its text a/b/file is taken from a/.., giving
    // a/../a/b/file. A path that is no link comes back as it was given, existing or not, and a
    // dangling link gives the name a write would create.
    const struct {
        std::string path;
        std::string target;
    } cases[] = {
        {tmp.path("a/b/file"), tmp.path("a/b/file")},
        {tmp.path("missing"), tmp.path("missing")},
        {tmp.path("rel"), tmp.path("a/b/file")},
        {tmp.path("a/up"), tmp.path("a/../a/b/file")},
        {tmp.path("abs"), tmp.path("a/b/file")},
        {tmp.path("dangling"), tmp.path("a/new")},
        {tmp.path("loop1"), ""},
        {"rel-in-cwd-missing", "rel-in-cwd-missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::linkTarget(c.path), c.target) << c.path;
}

TEST(Files, WriteFileAtomicReplacesTheLinksTargetAndKeepsTheLink)
{
    TempFiles tmp;
    const std::string target = tmp.write("store/image.bin", "old");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_directory(tmp.path("work"));
    ASSERT_EQ(::symlink("../store/image.bin", tmp.path("work/link.bin").c_str()), 0);
    ASSERT_EQ(::symlink("link.bin", tmp.path("work/link2.bin").c_str()), 0);

    // Written through two links, link2.bin to link.bin to the file in store. A rename onto the
    // name given would replace the outer link by a plain file and leave the real one with its old
    // bytes, so the chain has to be resolved first.
    ASSERT_TRUE(platform::writeFileAtomic(tmp.path("work/link2.bin"), "new bytes"));
    EXPECT_EQ(nodeKind(tmp.path("work/link2.bin")), 'l');
    EXPECT_EQ(nodeKind(tmp.path("work/link.bin")), 'l');
    EXPECT_EQ(std::filesystem::read_symlink(tmp.path("work/link.bin")).string(), "../store/image.bin");
    EXPECT_EQ(TempFiles::read(target), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing left beside the link or the target.
    EXPECT_EQ(platform::listDir(tmp.path("work")).size(), 2u);
    // The target's folder is checked as well as the links' folder, since a temporary file has to
    // be on the same file system as the target to be renamed over it.
    EXPECT_EQ(platform::listDir(tmp.path("store")).size(), 1u);

    // A dangling link: its target is made, the link stays.
    ASSERT_EQ(::symlink("../store/fresh.bin", tmp.path("work/fresh.bin").c_str()), 0);
    ASSERT_TRUE(platform::writeFileAtomic(tmp.path("work/fresh.bin"), "fresh"));
    EXPECT_EQ(nodeKind(tmp.path("work/fresh.bin")), 'l');
    EXPECT_EQ(TempFiles::read(tmp.path("store/fresh.bin")), "fresh");
    // Links in a loop lead nowhere: nothing is written.
    ASSERT_EQ(::symlink("loop", tmp.path("work/loop").c_str()), 0);
    EXPECT_FALSE(platform::writeFileAtomic(tmp.path("work/loop"), "x"));
    EXPECT_EQ(nodeKind(tmp.path("work/loop")), 'l');
}

TEST(Files, AReadOnlyFileIsRefusedBeforeAnythingIsWritten)
{
    TempFiles tmp;
    const std::string image = tmp.write("image.bin", "old image");
    const std::string ini = tmp.write("settings.ini", "[S]\nk=1\n");
    const std::string source = tmp.write("source.bin", "source");
    const std::string writable = tmp.write("writable.bin", "old");
    ::chmod(image.c_str(), 0444);
    ::chmod(ini.c_str(), 0444);

    // Run without privileges because root may write a file whatever its mode says. Renaming over a
    // file needs write permission on the folder only, so mode 0444 would not stop a replacement by
    // itself: each of these calls has to ask about the file first.
    const auto results = runUnprivileged(tmp.dir(), [&] {
        std::string out;
        out += platform::canReplaceFile(image) ? '1' : '0';
        out += platform::writeFileAtomic(image, "new") ? '1' : '0';
        out += platform::copyFile(source, image, true) ? '1' : '0';
        platform::StagedFile staged;
        out += staged.stage(image, "new") ? '1' : '0';
        out += platform::profileWriteString(ini, "S", "k", "2") ? '1' : '0';
        out += platform::profileWriteStrings(ini, {{"S", "k", "3"}}, false) ? '1' : '0';
        // Where the mode lets the user write, the save goes through.
        out += platform::writeFileAtomic(writable, "new") ? '1' : '0';
        return out;
    });
    ASSERT_TRUE(results.has_value());
    // The six zeros are the calls on the read-only files. The final 1 is the control: the same
    // user can write in this folder, so the refusals come from the mode of the files.
    EXPECT_EQ(*results, "0000001");
    EXPECT_EQ(TempFiles::read(image), "old image");
    EXPECT_EQ(TempFiles::read(ini), "[S]\nk=1\n");
    EXPECT_EQ(TempFiles::read(writable), "new");
    for (const std::string& file : {image, ini}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u) << file;
    }
    // No temporary file was left.
    std::vector<std::string> names;
    for (const auto& entry : platform::listDir(tmp.dir()))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"image.bin", "settings.ini", "source.bin", "writable.bin"}));
}

} // namespace
