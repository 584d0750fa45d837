#include "platform/Files.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(Files, SizeOfFilesAndOfWhatIsNotAFile)
{
    TempFiles tmp;
    EXPECT_EQ(platform::fileSize(tmp.write("five", "12345")), 5);
    EXPECT_EQ(platform::fileSize(tmp.write("empty", "")), 0);
    EXPECT_EQ(platform::fileSize(tmp.path("missing")), -1);
    EXPECT_EQ(platform::fileSize(tmp.dir()), -1);
}

TEST(Files, ReadTextFileTurnsCrLfIntoLf)
{
    TempFiles tmp;
    std::string text;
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
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    const auto entries = platform::listDir(tmp.dir());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "data.bin");

    // A folder that does not exist: nothing is written, nothing is left.
    EXPECT_FALSE(platform::writeFileAtomic(tmp.path("nowhere/data.bin"), "x"));
    // The target is a folder: the rename fails and the temporary goes.
    std::filesystem::create_directory(tmp.path("sub"));
    std::filesystem::create_directory(tmp.path("sub/busy"));
    tmp.write("sub/busy/keep", "k");
    EXPECT_FALSE(platform::writeFileAtomic(tmp.path("sub/busy"), "x"));
    EXPECT_EQ(platform::listDir(tmp.path("sub")).size(), 1u);
}

TEST(Files, CopyFileRespectsOverwrite)
{
    TempFiles tmp;
    const std::string src = tmp.write("src", "source");
    const std::string dst = tmp.write("dst", "target");
    EXPECT_FALSE(platform::copyFile(src, dst, false));
    EXPECT_EQ(TempFiles::read(dst), "target");
    EXPECT_TRUE(platform::copyFile(src, dst, true));
    EXPECT_EQ(TempFiles::read(dst), "source");
    EXPECT_TRUE(platform::copyFile(src, tmp.path("fresh"), false));
    EXPECT_EQ(TempFiles::read(tmp.path("fresh")), "source");
    EXPECT_FALSE(platform::copyFile(tmp.path("missing"), tmp.path("other"), true));
    EXPECT_FALSE(TempFiles::exists(tmp.path("other")));
}

TEST(Files, ListDirIsSortedByName)
{
    TempFiles tmp;
    for (const char* name : {"b.csv", "a.tbl", "C.txt", "a.csv"})
        tmp.write(name, "");
    std::filesystem::create_directory(tmp.path("folder"));
    const auto entries = platform::listDir(tmp.dir());
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(e.isDirectory, e.name == "folder") << e.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C.txt", "a.csv", "a.tbl", "b.csv", "folder"}));
    EXPECT_TRUE(platform::listDir(tmp.path("missing")).empty());
}

} // namespace
