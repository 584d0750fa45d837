/*
 * Checks the path helpers first as plain string functions, then the calls that ask the running
 * process for its folders. The string tests walk tables of cases and print the input when one
 * fails, so a further rule is one more row. Only '/' separates folders here, which is why a path
 * written with backslashes comes back as a single file name.
 */
#include "platform/Paths.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Paths, SplitAtTheLastSlashOnly)
{
    // A backslash is an ordinary character of a file or folder name.
    const struct {
        const char* path;
        const char* dir;
        const char* file;
    } cases[] = {
        {"/home/user/table.csv", "/home/user", "table.csv"},
        {"/home/user/old\\first.bin", "/home/user", "old\\first.bin"},
        {"C:\\Tables\\fw\\table.tbl", "", "C:\\Tables\\fw\\table.tbl"},
        {"mixed/dir\\name.bin", "mixed", "dir\\name.bin"},
        {"back\\/name.bin", "back\\", "name.bin"},
        {"name.bin\\", "", "name.bin\\"},
        {"plain.csv", "", "plain.csv"},
        {"dir/", "dir", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::dirOfPath(c.path), c.dir) << c.path;
        EXPECT_EQ(platform::fileNameOfPath(c.path), c.file) << c.path;
    }
}

TEST(Paths, JoinAddsOneSlashWhereNoneIs)
{
    // An empty folder must add no slash: "" and "a.csv" give a relative name, where "/a.csv" would
    // point into the root.
    const struct {
        const char* dir;
        const char* joined;
    } cases[] = {
        {"/tables", "/tables/a.csv"},
        {"/tables/", "/tables/a.csv"},
        {"/tables\\", "/tables\\/a.csv"},   // the folder's name ends in a backslash
        {"", "a.csv"},
        {"/", "/a.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::joinPath(c.dir, "a.csv"), c.joined) << c.dir;
}

TEST(Paths, TheExtensionIsTheFileNamesOwn)
{
    // A dot counts only after the last slash, so "/home/v1.2/image" has no extension, while
    // "/fw.d\name" is one file name and splits into "/fw" and "d\name". A trailing dot gives an
    // empty extension but is still cut off.
    const struct {
        const char* path;
        const char* extension;
        const char* without;
    } cases[] = {
        {"/home/user/image.bin", "bin", "/home/user/image"},
        {"/home/user/image.tar.h", "h", "/home/user/image.tar"},
        {"/home/v1.2/image", "", "/home/v1.2/image"},
        {"/home/.cache/out.BIN", "BIN", "/home/.cache/out"},
        {"/fw.d\\name", "d\\name", "/fw"},
        {"/fw.d/old\\name", "", "/fw.d/old\\name"},
        {"/fw/v1.2\\name.bin", "bin", "/fw/v1.2\\name"},
        {"dir/name.", "", "dir/name"},
        {"dir/.bin", "bin", "dir/"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::extensionOfPath(c.path), c.extension) << c.path;
        EXPECT_EQ(platform::pathWithoutExtension(c.path), c.without) << c.path;
    }
}

TEST(Paths, ProgramDirHoldsTheRunningProgram)
{
    const std::string dir = platform::programDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "test_platform_files"));
}

TEST(Paths, CurrentDirFollowsSetCurrentDir)
{
    TempFiles tmp;
    // The current folder belongs to the whole process, so it is noted here and put back at the end
    // for the tests that follow.
    const std::string before = platform::currentDir();
    ASSERT_TRUE(platform::setCurrentDir(tmp.dir()));
    // Both sides are resolved, as the system may report the folder without the links in its path.
    EXPECT_EQ(std::filesystem::canonical(platform::currentDir()), std::filesystem::canonical(tmp.dir()));
    EXPECT_FALSE(platform::setCurrentDir(tmp.path("no-such-folder")));
    ASSERT_TRUE(platform::setCurrentDir(before));
}

} // namespace
