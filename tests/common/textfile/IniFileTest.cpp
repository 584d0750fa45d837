/*
 * Checks loading, reading, changing and saving ini files on real files in a scratch folder. load
 * writes a text, parses it into ini_ and keeps the file's path in path_, so a test can save over
 * the same file and compare its bytes. Saving reports nothing that the tests look at, so they
 * judge it by the target's content, its kind or mode, and whether a .bak file lies beside it.
 */
#include "common/textfile/IniFile.h"

#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/common/textfile/TempFiles.h"
#include "tests/common/textfile/Unprivileged.h"
#include "tests/platform/HeldProfileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Loads `text` from a file and frees the handle with the fixture.
class IniTest : public ::testing::Test {
protected:
    ~IniTest() override { iniFree(ini_); }

    IniFile* load(const std::string& text, const char* name = "settings.ini")
    {
        // Frees the handle of an earlier load, so that one test can load several times; ini_ is
        // null on the first call and after a refused load.
        iniFree(ini_);
        path_ = tmp_.write(name, text);
        ini_ = iniLoad(path_.c_str());
        return ini_;
    }

    std::string get(const char* section, const char* key)
    {
        // Null becomes a marker, so that an absent key differs from a key with an empty value,
        // which reads as an empty string.
        const char* v = iniGetString(ini_, section, key);
        return v ? v : "<missing>";
    }

    TempFiles tmp_;
    std::string path_;
    IniFile* ini_ = nullptr;
};

TEST_F(IniTest, ParsesKeysValuesAndSections)
{
    // Keys before the first header belong to DEFAULT, both = and : end a key, and a leading
    // semicolon is part of the key. The second header [update] continues Update, since section
    // names ignore case.
    ASSERT_NE(load("top=1\n"
                   "[Update]\n"
                   "Cmd   =   cmd.exe\n"
                   "Tool:tools\\burn\n"
                   "Empty=\n"
                   ";Note=not a comment\n"
                   "Padded = spaced value  \t\n"
                   "[update]\n"
                   "Later=2\n"
                   "[Other]\n"
                   "lonely\n"
                   "found=7\n"
                   "Last=no line end"),
              nullptr);
    struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"DEFAULT", "top", "1"},
        {"Update", "Cmd", "cmd.exe"},
        {"UPDATE", "tool", "tools\\burn"},
        {"Update", "Empty", ""},
        {"Update", ";Note", "not a comment"},
        {"Update", "Padded", "spaced value"},
        {"Update", "Later", "2"},
        {"Other", "lonely", "7"},          // a key line without separator takes the next one
        {"Other", "found", "<missing>"},
        {"Other", "Last", "no line end"},  // the end of the file ends the last value
        {"Missing", "Cmd", "<missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST_F(IniTest, TrimmingChangesTheStoredCopy)
{
    ASSERT_NE(load("[S]\nk=v  \n"), nullptr);
    // The read has to come before the save: it cuts the two blanks off the stored value, and the
    // save then writes the shortened one.
    char* first = iniGetString(ini_, "S", "k");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "v");
    iniSave(ini_, path_.c_str());
    // A saved section ends with an empty line, hence the second line end.
    EXPECT_EQ(TempFiles::read(path_), "[S]\nk=v\n\n");
}

TEST_F(IniTest, WindowsLineEndsReadAsText)
{
    ASSERT_NE(load("[S]\r\nk=v\r\nn=5\r\n"), nullptr);
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[S]\nk=v\nn=5\n\n") << "values never read keep no CR";
    // iniLoadExact refuses the same kind of text that iniLoad accepted above; with plain line
    // feeds it loads.
    IniFile* exact = iniLoadExact(tmp_.write("crlf.ini", "[S]\r\nk=v\r\n").c_str());
    EXPECT_EQ(exact, nullptr);
    exact = iniLoadExact(tmp_.write("lf.ini", "[S]\nk=v\n").c_str());
    ASSERT_NE(exact, nullptr);
    iniFree(exact);
}

TEST_F(IniTest, SizeLimitIsInclusive)
{
    std::string text = "[S]\nk=v\n";
    // Pads the text to exactly 65536 bytes, the largest size that loads; the one byte added below
    // makes it too large.
    text.resize(0x10000, 'x');
    EXPECT_NE(load(text, "max.ini"), nullptr);
    text.push_back('x');
    EXPECT_EQ(load(text, "over.ini"), nullptr);
    EXPECT_EQ(iniLoad(tmp_.path("missing.ini").c_str()), nullptr);
}

TEST_F(IniTest, SettersChangeExistingKeysOnly)
{
    ASSERT_NE(load("[S]\nshort=1\n"), nullptr);
    // Neither a missing key nor a missing section is created; the setter returns null instead.
    EXPECT_EQ(iniSetString(ini_, "S", "absent", "x"), nullptr);
    EXPECT_EQ(iniSetString(ini_, "T", "short", "x"), nullptr);
    // The new value is longer than the stored one, so it cannot simply be written over the old
    // single character.
    const char* grown = iniSetString(ini_, "s", "SHORT", "a much longer value than before");
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(get("S", "short"), "a much longer value than before");
    iniSetInt(ini_, "S", "short", -42);
    EXPECT_EQ(iniGetInt(ini_, "S", "short"), -42);
    // An absent key reads as 0, so the number alone does not tell it from a stored 0.
    EXPECT_EQ(iniGetInt(ini_, "S", "absent"), 0);
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[S]\nshort=-42\n\n");
}

TEST_F(IniTest, SaveKeepsFirstSeenOrderAndReplacesAtomically)
{
    ASSERT_NE(load("loose=0\n[Zeta]\nb=2\na=1\n[Alpha]\nx=9\n[zeta]\nc=3\n"), nullptr);
    iniSave(ini_, path_.c_str());
    // The loose key gets an explicit DEFAULT header. c=3 came under [zeta] and joins the first
    // section of that name, which keeps its spelling Zeta and its place before Alpha.
    EXPECT_EQ(TempFiles::read(path_), "[DEFAULT]\nloose=0\n\n[Zeta]\nb=2\na=1\nc=3\n\n[Alpha]\nx=9\n\n");
    EXPECT_FALSE(TempFiles::exists(path_ + ".bak"));

    // Reloading what was saved gives the same content.
    ASSERT_NE(load(TempFiles::read(path_), "again.ini"), nullptr);
    EXPECT_EQ(get("zeta", "C"), "3");
}

TEST_F(IniTest, SaveWithoutKeysLeavesTheFileAlone)
{
    // A section without keys leaves nothing to write. The target keeps its text, and the empty
    // .bak file stays behind.
    ASSERT_NE(load("[Only]\n"), nullptr);
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[Only]\n");
    EXPECT_TRUE(TempFiles::exists(path_ + ".bak"));
    EXPECT_EQ(TempFiles::read(path_ + ".bak"), "");
}

TEST_F(IniTest, SaveWaitsForTheLockAnotherProgramHolds)
{
    ASSERT_NE(load("[S]\nk=old\n"), nullptr);
    ASSERT_NE(iniSetString(ini_, "S", "k", "new"), nullptr);
    // While this object holds the lock, the save must give up and leave the file as it was.
    HeldProfileLock other(path_);
    ASSERT_TRUE(other.held());
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[S]\nk=old\n");
    EXPECT_FALSE(TempFiles::exists(path_ + ".bak")) << "nothing written while another holds the lock";

    // The new value is still in memory after the refused save, so a second save is enough to write
    // it.
    other.release();
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[S]\nk=new\n\n");
}

TEST_F(IniTest, SaveThroughALinkReplacesItsTarget)
{
    const std::string target = tmp_.write("shared/offlinetool.ini", "[S]\nk=old\n");
    // The link's target is relative and resolves from the folder that holds the link, so it names
    // the file written just above.
    std::filesystem::create_symlink("shared/offlinetool.ini", tmp_.path("link.ini"));
    iniFree(ini_);
    ini_ = iniLoad(tmp_.path("link.ini").c_str());
    ASSERT_NE(ini_, nullptr);
    ASSERT_NE(iniSetString(ini_, "S", "k", "new"), nullptr);
    iniSave(ini_, tmp_.path("link.ini").c_str());
    // The save follows the link: the link itself stays a link, the file behind it gets the new
    // text, and no .bak is left in either folder.
    EXPECT_EQ(nodeKind(tmp_.path("link.ini")), 'l');
    EXPECT_EQ(TempFiles::read(target), "[S]\nk=new\n\n");
    EXPECT_FALSE(TempFiles::exists(target + ".bak"));
    EXPECT_FALSE(TempFiles::exists(tmp_.path("link.ini.bak")));
}

TEST_F(IniTest, AFifoOrADeviceIsNeitherLoadedNorReplaced)
{
    ASSERT_NE(load("[S]\nk=v\n"), nullptr);
    const std::string nodes[] = {makeFifo(tmp_.path("fifo.ini")), makeCharDevice(tmp_.path("zero.ini"), true)};
    for (const std::string& node : nodes) {
        // Where device nodes cannot be made the path is a symbolic link, so the kind is noted
        // before the calls and compared afterwards.
        const char kind = nodeKind(node);
        // Opening a FIFO without a writer would block the test, so both calls run in the bounded
        // child. The load's outcome comes back as text; what the save did shows in the file
        // system.
        const auto result = runBounded([&] {
            IniFile* other = iniLoad(node.c_str());
            const bool loaded = other != nullptr;
            iniFree(other);
            iniSave(ini_, node.c_str());
            return std::string(loaded ? "loaded" : "refused");
        });
        ASSERT_TRUE(result.has_value()) << node << " blocked";
        EXPECT_EQ(*result, "refused") << node;
        EXPECT_EQ(nodeKind(node), kind) << node;
        EXPECT_FALSE(TempFiles::exists(node + ".bak")) << node;
    }
}

TEST_F(IniTest, AReadOnlyFileIsNotSavedOver)
{
    ASSERT_NE(load("[S]\nk=old\n"), nullptr);
    ASSERT_NE(iniSetString(ini_, "S", "k", "new"), nullptr);
    ::chmod(path_.c_str(), 0444);
    // Root may write in spite of mode 0444, so the save runs as an unprivileged user. The returned
    // text only proves that the call came back; the checks below look at the file.
    const auto result = runUnprivileged(tmp_.dir(), [&] {
        iniSave(ini_, path_.c_str());
        return std::string("saved");
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(TempFiles::read(path_), "[S]\nk=old\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_FALSE(TempFiles::exists(path_ + ".bak")) << "refused before anything was written";
}

TEST_F(IniTest, LongKeysAndLongPathsWork)
{
    const std::string key(48, 'K');
    std::string folder;
    // Six folder names of 60 characters and a slash make 366 characters, so the path passes 300
    // even without the scratch folder, while each name stays short enough for common file systems.
    for (int i = 0; i < 6; ++i)
        folder += std::string(60, static_cast<char>('a' + i)) + "/";
    ASSERT_NE(load("[S]\n" + key + "=old\n", (folder + "settings.ini").c_str()), nullptr);
    ASSERT_GT(path_.size(), 300u);
    EXPECT_EQ(get("S", key.c_str()), "old");
    ASSERT_NE(iniSetString(ini_, "S", key.c_str(), "new"), nullptr);
    iniSave(ini_, path_.c_str());
    EXPECT_EQ(TempFiles::read(path_), "[S]\n" + key + "=new\n\n");
}

TEST_F(IniTest, DumpListsEveryEntry)
{
    ASSERT_NE(load("[A]\nx=1\n[B]\ny=2\n"), nullptr);
    ::testing::internal::CaptureStdout();
    iniDump(ini_);
    // The dump lists the entries of both sections in order but prints no section names.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Config file:\n\t\tx=1\n\t\ty=2\n");
}

} // namespace
