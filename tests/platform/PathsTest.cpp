#include "platform/Paths.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Paths, SplitAtTheLastSlashOrBackslash)
{
    const struct {
        const char* path;
        const char* dir;
        const char* file;
    } cases[] = {
        {"/home/user/table.csv", "/home/user", "table.csv"},
        {"C:\\Tables\\fw\\table.tbl", "C:\\Tables\\fw", "table.tbl"},
        {"mixed/dir\\name.bin", "mixed/dir", "name.bin"},
        {"plain.csv", "", "plain.csv"},
        {"dir/", "dir", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::dirOfPath(c.path), c.dir) << c.path;
        EXPECT_EQ(platform::fileNameOfPath(c.path), c.file) << c.path;
    }
}

TEST(Paths, JoinAddsOneSeparatorWhereNoneIs)
{
    EXPECT_EQ(platform::joinPath("/tables", "a.csv"), "/tables/a.csv");
    EXPECT_EQ(platform::joinPath("/tables/", "a.csv"), "/tables/a.csv");
    EXPECT_EQ(platform::joinPath("C:\\Tables\\", "a.csv"), "C:\\Tables\\a.csv");
    EXPECT_EQ(platform::joinPath("", "a.csv"), "a.csv");
    EXPECT_EQ(platform::joinPath("/", "a.csv"), "/a.csv");
}

TEST(Paths, TheExtensionIsTheFileNamesOwn)
{
    const struct {
        const char* path;
        const char* extension;
        const char* without;
    } cases[] = {
        {"/home/user/image.bin", "bin", "/home/user/image"},
        {"/home/user/image.tar.h", "h", "/home/user/image.tar"},
        {"/home/v1.2/image", "", "/home/v1.2/image"},
        {"/home/.cache/out.BIN", "BIN", "/home/.cache/out"},
        {"C:\\fw.d\\name", "", "C:\\fw.d\\name"},
        {"C:\\fw.d\\name.bin", "bin", "C:\\fw.d\\name"},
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
    const std::string before = platform::currentDir();
    ASSERT_TRUE(platform::setCurrentDir(tmp.dir()));
    EXPECT_EQ(std::filesystem::canonical(platform::currentDir()), std::filesystem::canonical(tmp.dir()));
    EXPECT_FALSE(platform::setCurrentDir(tmp.path("no-such-folder")));
    ASSERT_TRUE(platform::setCurrentDir(before));
}

} // namespace
