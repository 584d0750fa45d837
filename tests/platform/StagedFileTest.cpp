// Staged replacements: files written out in full before any is put in place,
// held while they are written, and the clean-up of those a save cut short.

#include "platform/Files.h"
#include "platform/StagedFile.h"

#include "tests/common/textfile/TempFiles.h"
#include "tests/platform/ScopedUmask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/posix_acl_xattr.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Names = std::set<std::string>;

Names namesIn(const std::string& folder)
{
    Names names;
    for (const auto& entry : platform::listDir(folder))
        names.insert(entry.name);
    return names;
}

// Holds `path` with an exclusive flock() from a forked child for as long as
// it lives, as a save running in another program does.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &locked, 1);
            char end;
            (void)!::read(release[0], &end, 1);   // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char locked = '0';
        held_ = pid_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == '1';
        ::close(ready[0]);
        release_ = release[1];
    }
    ~HeldElsewhere()
    {
        if (release_ >= 0)
            ::close(release_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST(StagedFile, ASaveRemovesTheLeftoversOfItsOwnFileThatNobodyHolds)
{
    TempFiles tmp;
    const std::string target = tmp.write("data.bin", "old");
    // Left by saves of data.bin that were killed while they wrote.
    const Names abandoned = {".data.bin.~lundrax-Ab12Cd", ".data.bin.~lundrax-x9Y8z7"};
    for (const std::string& name : abandoned)
        tmp.write(name, "partial");
    // A save of data.bin, and one of another file, still writing.
    const std::string writing = tmp.write(".data.bin.~lundrax-Wr1t3s", "being written");
    const std::string writingOther = tmp.write(".other.bin.~lundrax-Wr1t3s", "being written");
    HeldElsewhere save(writing);
    HeldElsewhere otherSave(writingOther);
    ASSERT_TRUE(save.held() && otherSave.held());
    // Nobody holds these, but none is a temporary file of data.bin: the
    // user's own hidden files, leftovers of the form earlier versions used
    // (removed by hand only), and names that only come close.
    for (const char* name : {".data.bin.backup", ".data.bin.abc123", ".data.bin.Ab12Cd", ".other.bin.~lundrax-Zz9Zz9",
                             ".data.bin.~lundrax-Ab12C", ".data.bin.~lundrax-Ab12Cde", ".data.bin.~lundrax-Ab-2Cd",
                             ".data.bin.~lundrax-", ".data.bin.~Lundrax-Ab12Cd", ".data.bin.~lundraxAb12Cd",
                             ".data.bin.lundrax-Ab12Cd", ".data.bin~lundrax-Ab12Cd", "data.bin.~lundrax-Ab12Cd",
                             "x.data.bin.~lundrax-Ab12Cd", ".data.bi.~lundrax-Ab12Cd"})
        tmp.write(name, "keep");
    tmp.write("keep", "keep");
    ASSERT_EQ(::link(tmp.path("keep").c_str(), tmp.path(".data.bin.~lundrax-Twin01").c_str()), 0);   // a second name
    ASSERT_EQ(::symlink("keep", tmp.path(".data.bin.~lundrax-Link01").c_str()), 0);
    std::filesystem::create_directory(tmp.path(".data.bin.~lundrax-Dir001"));
    if (::geteuid() == 0) {
        // Another user's file of the pattern.
        const std::string foreign = tmp.write(".data.bin.~lundrax-Frgn01", "keep");
        ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
    }
    Names expected = namesIn(tmp.dir());
    for (const std::string& name : abandoned)
        expected.erase(name);

    ASSERT_TRUE(platform::writeFileAtomic(target, "new"));
    EXPECT_EQ(namesIn(tmp.dir()), expected);
    EXPECT_EQ(TempFiles::read(target), "new");
    EXPECT_EQ(TempFiles::read(writing), "being written");
    EXPECT_EQ(TempFiles::read(writingOther), "being written");
    EXPECT_EQ(TempFiles::read(tmp.path("keep")), "keep");
    EXPECT_EQ(TempFiles::read(tmp.path(".data.bin.backup")), "keep");
}

TEST(StagedFile, LeftoversLieBesideTheFileALinkLeadsTo)
{
    TempFiles tmp;
    tmp.write("store/data.bin", "old");
    tmp.write("store/.data.bin.~lundrax-Qw12Er", "partial");
    tmp.write(".link.bin.~lundrax-Qw12Er", "not a leftover of the link's target");
    ASSERT_EQ(::symlink("store/data.bin", tmp.path("link.bin").c_str()), 0);

    platform::removeAbandonedTemporaries(tmp.path("link.bin"));
    EXPECT_EQ(namesIn(tmp.path("store")), Names{"data.bin"});
    EXPECT_TRUE(TempFiles::exists(tmp.path(".link.bin.~lundrax-Qw12Er")));
}

// A file name of `length` bytes in UTF-8: "x" or "xy", then as many two-byte
// letters (U+00E4) as fill it. The first 238 bytes of an odd length end inside
// a letter.
std::string nameOfLength(size_t length)
{
    std::string name = length % 2 == 1 ? "x" : "xy";
    while (name.size() < length)
        name += "\xc3\xa4";
    return name;
}

// Whether `entry` is ".<kept>.~lundrax-" and six letters or digits: a
// temporary file of a file whose name begins with the 238 bytes `kept`.
bool isTemporaryOf(const std::string& entry, const std::string& kept)
{
    const std::string start = "." + kept + ".~lundrax-";
    return entry.size() == start.size() + 6 && entry.compare(0, start.size(), start) == 0
        && std::all_of(entry.begin() + static_cast<long>(start.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Stages `bytes` for `path` in a forked child that is then killed, as a save
// cut short by the end of its program. Whether the child got that far.
bool stageAndGetKilled(const std::string& path, const std::string& bytes)
{
    const pid_t child = ::fork();
    if (child == 0) {
        platform::StagedFile file;
        if (file.stage(path, bytes))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(StagedFile, NamesOfAnyLengthTheSystemAllowsAreSavedAndTheirLeftoversRemoved)
{
    for (const size_t length : {size_t{200}, size_t{238}, size_t{248}, size_t{255}}) {
        SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
        TempFiles tmp;
        const std::string name = nameOfLength(length);
        ASSERT_EQ(name.size(), length);
        const std::string kept = name.substr(0, 238);
        const std::string file = tmp.path(name);

        // A new file, then the file replaced.
        ASSERT_TRUE(platform::writeFileAtomic(file, "first"));
        EXPECT_EQ(TempFiles::read(file), "first");
        ASSERT_TRUE(platform::writeFileAtomic(file, "second"));
        EXPECT_EQ(TempFiles::read(file), "second");

        // The temporary file's name, as the save makes it.
        platform::StagedFile staged;
        ASSERT_TRUE(staged.stage(file, "staged"));
        const std::string temp = std::filesystem::path(staged.tempPath()).filename().string();
        EXPECT_TRUE(isTemporaryOf(temp, kept)) << temp;
        EXPECT_LE(temp.size(), 255u);
        staged.discard();

        // A save killed after staging leaves its file; the next save of the
        // file removes it, and nothing else.
        ASSERT_TRUE(stageAndGetKilled(file, "killed"));
        Names leftovers;
        for (const std::string& entry : namesIn(tmp.dir()))
            if (isTemporaryOf(entry, kept))
                leftovers.insert(entry);
        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_EQ(TempFiles::read(tmp.path(*leftovers.begin())), "killed");
        tmp.write("." + kept + ".backup", "the user's");
        ASSERT_TRUE(platform::writeFileAtomic(file, "third"));
        EXPECT_EQ(namesIn(tmp.dir()), (Names{name, "." + kept + ".backup"}));
        EXPECT_EQ(TempFiles::read(file), "third");
    }
}

TEST(StagedFile, FilesStagedTogetherAreWrittenOutBeforeEitherIsReplaced)
{
    TempFiles tmp;
    const std::string csv = tmp.write("t.csv", "old csv");
    const std::string tbl = tmp.write("t.tbl", "old tbl");
    ::chmod(tbl.c_str(), 0640);

    platform::StagedFile table;
    platform::StagedFile twin;
    ASSERT_TRUE(table.stage(csv, "new csv"));
    ASSERT_TRUE(twin.stage(tbl, "new tbl"));
    EXPECT_EQ(TempFiles::read(table.tempPath()), "new csv");
    EXPECT_EQ(TempFiles::read(twin.tempPath()), "new tbl");
    EXPECT_EQ(TempFiles::read(csv), "old csv");
    EXPECT_EQ(TempFiles::read(tbl), "old tbl");
    // A save of the same file meanwhile takes the staged file for no leftover.
    ASSERT_TRUE(platform::writeFileAtomic(csv, "another save"));
    EXPECT_TRUE(TempFiles::exists(table.tempPath()));

    ASSERT_TRUE(table.commit());
    ASSERT_TRUE(twin.commit());
    EXPECT_EQ(TempFiles::read(csv), "new csv");
    EXPECT_EQ(TempFiles::read(tbl), "new tbl");
    struct stat st {};
    ASSERT_EQ(::stat(tbl.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(tmp.dir()), (Names{"t.csv", "t.tbl"}));

    // Not committed: the staged file goes, the file stays.
    std::string dropped;
    {
        platform::StagedFile unused;
        ASSERT_TRUE(unused.stage(csv, "dropped"));
        dropped = unused.tempPath();
        EXPECT_TRUE(TempFiles::exists(dropped));
    }
    EXPECT_FALSE(TempFiles::exists(dropped));
    EXPECT_EQ(TempFiles::read(csv), "new csv");

    // The target became a folder after it was staged: the commit is refused
    // and the staged file goes.
    platform::StagedFile late;
    ASSERT_TRUE(late.stage(tmp.path("late.bin"), "x"));
    std::filesystem::create_directory(tmp.path("late.bin"));
    EXPECT_FALSE(late.commit());
    EXPECT_FALSE(late.isStaged());
    EXPECT_EQ(namesIn(tmp.dir()), (Names{"late.bin", "t.csv", "t.tbl"}));
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Stages `bytes` for `path` and commits them; the mode of the staged file
// before the commit in `staged` (07777 when nothing was staged).
bool saveSeeingTheStagedMode(const std::string& path, const std::string& bytes, mode_t& staged)
{
    platform::StagedFile file;
    if (!file.stage(path, bytes)) {
        staged = 07777;
        return false;
    }
    staged = modeOf(file.tempPath());
    return file.commit();
}

TEST(StagedFile, ANewFileGetsTheModeTheUmaskGivesAReplacedOneKeepsItsOwn)
{
    struct Case {
        const char* what;
        mode_t mask;
        mode_t existing;   // 0: the file is new
        mode_t saved;
    };
    const Case cases[] = {
        {"new, usual mask", 022, 0, 0644},
        {"new, private mask", 077, 0, 0600},
        {"new, group mask", 002, 0, 0664},
        {"new, no mask", 0, 0, 0666},
        {"replaced, wider than the mask allows", 077, 0604, 0604},
        {"replaced, narrower than the mask allows", 0, 0600, 0600},
    };
    for (const Case& c : cases) {
        TempFiles tmp;
        const std::string file = tmp.path("data.bin");
        if (c.existing != 0) {
            tmp.write("data.bin", "old");
            ASSERT_EQ(::chmod(file.c_str(), c.existing), 0) << c.what;
        }
        mode_t staged = 0;
        {
            ScopedUmask mask(c.mask);
            ASSERT_TRUE(saveSeeingTheStagedMode(file, "new", staged)) << c.what;
        }
        EXPECT_EQ(staged, 0666 & ~c.mask) << c.what;
        EXPECT_EQ(modeOf(file), c.saved) << c.what;
        EXPECT_EQ(TempFiles::read(file), "new") << c.what;
    }
}

// Gives `folder` a default ACL of owner, group and others only, with the
// permission bits `mode` (rwx each). False (errno set) when the folder cannot
// take one: a file system without ACLs, or a sandbox that refuses setxattr.
bool setDefaultAcl(const std::string& folder, mode_t mode)
{
    struct Acl {
        posix_acl_xattr_header header;
        posix_acl_xattr_entry entries[3];
    };
    const auto entry = [](std::uint16_t tag, unsigned perm) {
        return posix_acl_xattr_entry{tag, static_cast<std::uint16_t>(perm & 7), static_cast<std::uint32_t>(ACL_UNDEFINED_ID)};
    };
    // The tags of the owner, the owning group and others.
    const Acl acl{{POSIX_ACL_XATTR_VERSION}, {entry(0x01, mode >> 6), entry(0x04, mode >> 3), entry(0x20, mode)}};
    return ::setxattr(folder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

TEST(StagedFile, ANewFileInAFolderWithADefaultAclGetsTheModeTheAclGives)
{
    TempFiles tmp;
    if (!setDefaultAcl(tmp.dir(), 0664)) {
        const int error = errno;
        const char* name = strerrorname_np(error);   // null for a number it does not know
        const std::string named = name ? name : "errno " + std::to_string(error);
        GTEST_SKIP() << tmp.dir() << " takes no default ACL: setxattr failed with " << named << " ("
                     << std::strerror(error) << ")";
    }
    // A default ACL takes the umask's place: the private mask narrows nothing.
    ScopedUmask mask(077);
    mode_t staged = 0;
    ASSERT_TRUE(saveSeeingTheStagedMode(tmp.path("new.bin"), "new", staged));
    EXPECT_EQ(staged, 0664u);
    EXPECT_EQ(modeOf(tmp.path("new.bin")), 0664u);
    // A file created there by anyone else gets the same.
    const int fd = ::open(tmp.path("other.bin").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(tmp.path("other.bin")), 0664u);
    // A replaced file keeps its own.
    ASSERT_EQ(::chmod(tmp.path("new.bin").c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomic(tmp.path("new.bin"), "newer"));
    EXPECT_EQ(modeOf(tmp.path("new.bin")), 0640u);
    EXPECT_EQ(TempFiles::read(tmp.path("new.bin")), "newer");
}

} // namespace
