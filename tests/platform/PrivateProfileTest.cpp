/*
 * Exercises reading and writing of settings files in sections of key=value lines, on real files in
 * a folder made for each test. A test puts raw bytes in place, calls the platform functions and
 * compares the raw bytes afterwards, so line ends, blanks and comments count as much as values.
 * Later tests turn to what surrounds a write: links, FIFOs and devices in place of the file, and
 * the lock file that keeps two writers apart. Those lock tests hold the lock first, expect a
 * refusal that changes nothing, then release it and repeat the call.
 */
#include "platform/PrivateProfile.h"

#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/platform/HeldProfileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and the path of a settings file in it. The file itself is not
// created, so a test can also start from a missing one.
class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders. What an earlier run with the same id left is removed before the
        // folder is made.
        dir = fs::path(testing::TempDir()) / ("profile_" + std::to_string(::getpid()) + "_"
                                              + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "offlinetool.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the whole content, as opening the stream truncates the file. The stream closes on
    // return, so the bytes are in the file before the code under test opens it. Binary mode keeps
    // "\r\n" as given.
    void write(const std::string& text)
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    // A file that cannot be opened reads as "", the same as an empty one, so a test that cares
    // about the difference has to check for existence as well.
    std::string read() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir;
    std::string file;
};

TEST_F(PrivateProfileTest, ReadsIgnoringCaseAndBlanks)
{
    write("; settings\n"
          "top=1\n"
          "[Configuration]\n"
          "MyFavorite = Gain,Offset \n"
          "Quoted=\"a b\"\n"
          "[ ShowWarning ]\r\n"
          "USBDescId_Mismatch=1\r\n"
          "Channel_OverStd= 0x1F\r\n"
          "Leading=42abc\n"
          "Negative=-12\n"
          "Text=abc\n"
          "Empty=\n"
          "[showwarning]\n"
          "Later=5\n");

    // Blanks around the key and at both ends of the value are dropped: "MyFavorite = Gain,Offset "
    // yields "Gain,Offset".
    EXPECT_EQ(platform::profileGetString(file, "configuration", "myfavorite", "x"), "Gain,Offset");
    EXPECT_EQ(platform::profileGetString(file, "Configuration", "Quoted", ""), "a b");
    // A key above the first section header belongs to no section, so asking for it in the section
    // that follows gives the default.
    EXPECT_EQ(platform::profileGetString(file, "Configuration", "top", "none"), "none");
    // The header is "[ ShowWarning ]" and its lines end in "\r\n": neither the blanks inside the
    // brackets nor the '\r' may become part of a name or value.
    EXPECT_EQ(platform::profileGetInt(file, "SHOWWARNING", "usbdescid_mismatch", 0), 1);
    // Leading decimal digits only: no hexadecimal form.
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Channel_OverStd", 0), 0);
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Leading", 0), 42);
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Negative", 0), -12);
    // A value that is there but has no leading digits reads as 0, whereas an empty value or a
    // missing key gives the caller's default, here 7.
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Text", 7), 0);
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Empty", 7), 7);
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Missing", 7), 7);
    // Only the first section of a name counts.
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Later", 9), 9);
    EXPECT_EQ(platform::profileGetInt(file, "Nowhere", "Later", 3), 3);
    EXPECT_EQ(platform::profileGetInt((dir / "absent.ini").string(), "ShowWarning", "Text", 4), 4);
}

TEST_F(PrivateProfileTest, StringsAreCutToTheReadersLength)
{
    write("[BootFlow]\nQueryRecal=TRUEtrueTRUE\nShort=ab\n");
    // The last argument is the greatest number of characters returned: 10 of the 12 in
    // "TRUEtrueTRUE" are kept. The default is cut in the same way, "DefaultText" to "Defa", and a
    // length of 0 gives an empty string.
    EXPECT_EQ(platform::profileGetString(file, "BootFlow", "QueryRecal", "False", 10), "TRUEtrueTR");
    EXPECT_EQ(platform::profileGetString(file, "BootFlow", "Short", "False", 10), "ab");
    EXPECT_EQ(platform::profileGetString(file, "BootFlow", "Missing", "DefaultText", 4), "Defa");
    EXPECT_EQ(platform::profileGetString(file, "BootFlow", "QueryRecal", "", 0), "");
}

TEST_F(PrivateProfileTest, WriteChangesOneLineAndKeepsTheRest)
{
    write("; comment\r\n"
          "[ParmPhase]\r\n"
          "All=1\r\n"
          "Touch = 2\r\n"
          "\r\n"
          "[Other]\r\n"
          "key=value\r\n");

    // The names are matched without regard to case, but the file's own spelling stays: "Touch = 2"
    // becomes "Touch=3", not "touch=3". The blanks around '=' go, and the line keeps its "\r\n".
    ASSERT_TRUE(platform::profileWriteString(file, "parmphase", "touch", "3"));
    EXPECT_EQ(read(),
              "; comment\r\n"
              "[ParmPhase]\r\n"
              "All=1\r\n"
              "Touch=3\r\n"
              "\r\n"
              "[Other]\r\n"
              "key=value\r\n");

    // A missing key goes to the end of its section, before the blank line.
    ASSERT_TRUE(platform::profileWriteString(file, "ParmPhase", "Noise", "0"));
    EXPECT_EQ(read(),
              "; comment\r\n"
              "[ParmPhase]\r\n"
              "All=1\r\n"
              "Touch=3\r\n"
              "Noise=0\r\n"
              "\r\n"
              "[Other]\r\n"
              "key=value\r\n");

    // A missing section goes to the end of the file.
    ASSERT_TRUE(platform::profileWriteString(file, "ShowWarning", "USBDescId_Mismatch", "1"));
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "USBDescId_Mismatch", 0), 1);
    EXPECT_EQ(platform::profileGetString(file, "Other", "key", ""), "value");
    // The new section takes over the "\r\n" of the file and follows the last line directly,
    // without a blank line between.
    EXPECT_NE(read().find("key=value\r\n[ShowWarning]\r\nUSBDescId_Mismatch=1\r\n"), std::string::npos);
}

TEST_F(PrivateProfileTest, AWriteThatChangesNoByteLeavesTheFileAlone)
{
    write("[ParmPhase]\nAll=1\nTouch = 2\n[FwType]\nMTU=0\n");
    // An old time stamp, so that a replacement within the same tick shows.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Compares the inode and the modification time with those noted before: a new file moved over
    // the old one shows in the inode, a write in place in the time.
    auto untouched = [&] {
        struct stat now {};
        return ::stat(file.c_str(), &now) == 0 && now.st_ino == before.st_ino
            && now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    };

    // "ALL" finds the line "All=1". As the file's spelling is kept, the line would come out byte
    // for byte the same, so nothing is written.
    ASSERT_TRUE(platform::profileWriteString(file, "parmphase", "ALL", "1"));
    ASSERT_TRUE(platform::profileWriteStrings(file, {{"ParmPhase", "All", "1"}, {"FwType", "MTU", "0"}}, false));
    EXPECT_TRUE(untouched());
    // The same value written in another form of its line changes bytes: the
    // line takes the writer's form.
    ASSERT_TRUE(platform::profileWriteString(file, "ParmPhase", "Touch", "2"));
    EXPECT_FALSE(untouched());
    EXPECT_EQ(read(), "[ParmPhase]\nAll=1\nTouch=2\n[FwType]\nMTU=0\n");
}

TEST_F(PrivateProfileTest, WriteCreatesFileAndHandlesMissingLastLineEnd)
{
    ASSERT_TRUE(platform::profileWriteString(file, "ShowWarning", "Channel_OverStd", "1"));
    // A file made from nothing has no line ends to follow and gets "\n".
    EXPECT_EQ(read(), "[ShowWarning]\nChannel_OverStd=1\n");

    write("[A]\nx=1");
    ASSERT_TRUE(platform::profileWriteString(file, "A", "y", "2"));
    // The last line had no line end. It has to get one before the new key is added, or the two
    // would run together as "x=1y=2".
    EXPECT_EQ(read(), "[A]\nx=1\ny=2\n");
    ASSERT_TRUE(platform::profileWriteString(file, "B", "z", "3"));
    EXPECT_EQ(read(), "[A]\nx=1\ny=2\n[B]\nz=3\n");
}

TEST_F(PrivateProfileTest, ReplacingOnlyChangesKeysTheFileHas)
{
    const std::string text = "; tool settings\n"
                             "[FwType]\n"
                             "mtu = 0\n"
                             "[UpdateFw]\n"
                             "Cmd=old\n"
                             "; the parameters are missing\n"
                             "\n"
                             "[Other]\n"
                             "Keep=me\n";
    write(text);
    // With false as the last argument only keys already in the file are changed. Two of these four
    // are found and replaced; the other two are dropped without making the call fail. The comment
    // about missing parameters is no key and stays.
    ASSERT_TRUE(platform::profileWriteStrings(file,
                                              {{"FwType", "MTU", "1"},
                                               {"UpdateFw", "Cmd", "new"},
                                               {"UpdateFw", "UpdateFwCmdParam", "-x"},
                                               {"Missing", "Key", "1"}},
                                              false));
    EXPECT_EQ(read(), "; tool settings\n"
                      "[FwType]\n"
                      "mtu=1\n"
                      "[UpdateFw]\n"
                      "Cmd=new\n"
                      "; the parameters are missing\n"
                      "\n"
                      "[Other]\n"
                      "Keep=me\n");

    // Nothing to change: the file stays as it is; a missing file is not made.
    ASSERT_TRUE(platform::profileWriteStrings(file, {{"Missing", "Key", "1"}}, false));
    EXPECT_EQ(read().find("Missing"), std::string::npos);
    const std::string absent = (dir / "absent.ini").string();
    // Without additions a missing file is a failure, unlike a file that is there but has none of
    // the keys, which counts as success.
    EXPECT_FALSE(platform::profileWriteStrings(absent, {{"FwType", "MTU", "1"}}, false));
    EXPECT_FALSE(fs::exists(absent));

    // Adding, several keys in one write.
    ASSERT_TRUE(platform::profileWriteStrings(absent, {{"A", "x", "1"}, {"B", "y", "2"}, {"A", "z", "3"}}, true));
    EXPECT_EQ(platform::profileGetString(absent, "A", "z", ""), "3");
    std::ifstream in(absent, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "[A]\nx=1\nz=3\n[B]\ny=2\n");
}

TEST_F(PrivateProfileTest, WriteIntoMissingFolderFailsCleanly)
{
    std::string bad = (dir / "no" / "such" / "offlinetool.ini").string();
    // Only the file may be created by a write, not the folders leading to it.
    EXPECT_FALSE(platform::profileWriteString(bad, "A", "x", "1"));
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(PrivateProfileTest, ASettingsFileBehindALinkIsWrittenThroughIt)
{
    fs::create_directory(dir / "shared");
    const std::string target = (dir / "shared" / "offlinetool.ini").string();
    std::ofstream(target, std::ios::binary) << "[ShowWarning]\nChannel_OverStd=0\n";
    fs::remove(file);
    // The link's text is relative and is resolved from the folder of the link, not from the
    // current folder of the process.
    fs::create_symlink("shared/offlinetool.ini", file);

    ASSERT_TRUE(platform::profileWriteString(file, "ShowWarning", "Channel_OverStd", "1"));
    // A replacement moved over the link's own path would have turned it into a regular file and
    // left the target with the old value.
    EXPECT_EQ(nodeKind(file), 'l');
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "[ShowWarning]\nChannel_OverStd=1\n");
    EXPECT_EQ(platform::profileGetInt(file, "ShowWarning", "Channel_OverStd", 0), 1);
}

TEST_F(PrivateProfileTest, AFifoOrADeviceIsNeitherWaitedOnNorReplaced)
{
    const std::string nodes[] = {makeFifo((dir / "fifo.ini").string()),
                                 makeCharDevice((dir / "zero.ini").string(), true)};
    for (const std::string& node : nodes) {
        const char kind = nodeKind(node);
        // Opening a FIFO can block until another program opens its other end, so the calls run
        // under a time bound and a hang shows as a failed test. Both reads have to fall back to
        // their defaults and the write has to be refused, which gives "7 def refused".
        const auto result = runBounded([&] {
            return std::to_string(platform::profileGetInt(node, "ShowWarning", "Channel_OverStd", 7)) + " "
                + platform::profileGetString(node, "A", "b", "def") + " "
                + (platform::profileWriteString(node, "ShowWarning", "Channel_OverStd", "1") ? "written" : "refused");
        });
        ASSERT_TRUE(result.has_value()) << node << " blocked";
        EXPECT_EQ(*result, "7 def refused") << node;
        EXPECT_EQ(nodeKind(node), kind) << node;
    }
}

TEST_F(PrivateProfileTest, AWriteWaitsForTheLockAnotherProgramHolds)
{
    const std::string text = "[Configuration]\nAutoBack=0\n[FwType]\nMTU=0\n";
    // One way of writing, with the section, key and value to read back once it has succeeded. The
    // name only labels failures.
    struct Writer {
        const char* name;
        std::function<bool(const std::string&)> write;
        const char* section;
        const char* key;
        const char* value;
    };
    const Writer writers[] = {
        {"one key", [](const std::string& f) { return platform::profileWriteString(f, "Configuration", "AutoBack", "1"); },
         "Configuration", "AutoBack", "1"},
        {"a new key",
         [](const std::string& f) { return platform::profileWriteString(f, "ParmPhase", "Touch", "2"); }, "ParmPhase",
         "Touch", "2"},
        {"keys the file has",
         [](const std::string& f) { return platform::profileWriteStrings(f, {{"FwType", "MTU", "1"}}, false); },
         "FwType", "MTU", "1"},
    };
    // The lock file stays in the folder after a write, so the same two names are expected while
    // the lock is held and after the write. A third name would be a temporary file left behind.
    const std::set<std::string> files = {"offlinetool.ini", ".offlinetool.ini.lock"};
    auto listed = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    };
    for (const Writer& w : writers) {
        // Each round starts from the same text, put in place before the lock is taken, so no
        // writer sees what the one before it changed.
        write(text);
        HeldProfileLock other(file);
        ASSERT_TRUE(other.held()) << w.name;
        EXPECT_FALSE(w.write(file)) << w.name;
        EXPECT_EQ(read(), text) << w.name;
        EXPECT_EQ(listed(), files) << w.name << ": nothing staged";

        other.release();
        // The very call that was refused goes through once the lock is free, so the refusal left
        // nothing behind that blocks a later write.
        EXPECT_TRUE(w.write(file)) << w.name;
        EXPECT_EQ(platform::profileGetString(file, w.section, w.key, ""), w.value) << w.name;
        EXPECT_EQ(listed(), files) << w.name;
    }
}

TEST_F(PrivateProfileTest, TheLockFileLiesBesideTheFileThatIsReplaced)
{
    fs::create_directory(dir / "shared");
    const std::string target = (dir / "shared" / "offlinetool.ini").string();
    std::ofstream(target, std::ios::binary) << "[ShowWarning]\nChannel_OverStd=0\n";
    fs::create_symlink("shared/offlinetool.ini", file);
    // The link is followed first; the lock's name is then a dot, the target's file name and
    // ".lock", in the target's folder. A bare file name gives a bare lock name, with no "./" in
    // front.
    EXPECT_EQ(platform::ProfileWriteLock::lockFileOf(file), (dir / "shared" / ".offlinetool.ini.lock").string());
    EXPECT_EQ(platform::ProfileWriteLock::lockFileOf("offlinetool.ini"), ".offlinetool.ini.lock");

    // Held through the link, the target's lock is taken.
    HeldProfileLock other(target);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(platform::profileWriteString(file, "ShowWarning", "Channel_OverStd", "1"));
    other.release();
    ASSERT_TRUE(platform::profileWriteString(file, "ShowWarning", "Channel_OverStd", "1"));
    EXPECT_TRUE(fs::is_regular_file(dir / "shared" / ".offlinetool.ini.lock"));
    // A lock beside the link would not be seen by a program that opens the target directly, and
    // the two could write at the same time.
    EXPECT_FALSE(fs::exists(dir / ".offlinetool.ini.lock"));
}

TEST_F(PrivateProfileTest, ALockFileThatIsNoRegularFileRefusesTheWriteAtOnce)
{
    write("[A]\nx=1\n");
    const std::string lock = platform::ProfileWriteLock::lockFileOf(file);
    // A FIFO takes the place of the lock file before any write has made one. Opening it could
    // block, hence the time bound on the call below.
    makeFifo(lock);
    const auto result = runBounded(
        [&] { return std::string(platform::profileWriteString(file, "A", "x", "2") ? "written" : "refused"); });
    ASSERT_TRUE(result.has_value()) << "blocked on the lock file";
    EXPECT_EQ(*result, "refused");
    EXPECT_EQ(read(), "[A]\nx=1\n");
    // The refused write must not clear the way by replacing the node with a regular file.
    EXPECT_EQ(nodeKind(lock), 'f');
}

} // namespace
