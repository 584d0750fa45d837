#include "platform/StagedFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Names tried when the name drawn is taken or a clean-up keeps getting hold
// of the new temporary file before its save does.
constexpr int kCreateAttempts = 100;
// A temporary file's name is ".<name>.~lundrax-XXXXXX": the mark makes it one
// no user would choose, and <name> keeps only the first bytes of the file's
// name, so that the whole fits in the 255 bytes a name may have. Files whose
// names begin with the same 238 bytes share the pattern, so the clean-up of
// one clears the leftovers of the other too; a save still writing keeps its
// file by its lock.
constexpr size_t kNameBytesKept = 238;
constexpr char kTemporaryMark[] = ".~lundrax-";
// The random part: letters and digits, each equally likely.
constexpr size_t kRandomLength = 6;
constexpr char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kRandomLetterCount = sizeof kRandomLetters - 1;

// The folder a path lies in as the system sees it (split at '/' only), "."
// for a bare name, and the name within it.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>.~lundrax-" before the random part of the temporary files of
// `target`, with <name> cut to its first kNameBytesKept bytes. A cut inside a
// UTF-8 character is fine: the name is still one without '/' or NUL.
std::string temporaryPrefix(const std::string& target)
{
    return "." + nameOf(target).substr(0, kNameBytesKept) + kTemporaryMark;
}

// A new random part from the kernel's random source, which every thread (and
// a forked child) may draw from. Empty when the source fails.
std::string randomPart()
{
    // Bytes beyond the last whole multiple of the letter count are dropped so
    // that no letter is likelier than another.
    constexpr unsigned kUsable = 256 / kRandomLetterCount * kRandomLetterCount;
    std::string part;
    unsigned char bytes[16];
    while (part.size() < kRandomLength) {
        const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::string();
        for (ssize_t i = 0; i < n && part.size() < kRandomLength; ++i) {
            if (bytes[i] < kUsable)
                part += kRandomLetters[bytes[i] % kRandomLetterCount];
        }
    }
    return part;
}

bool isTemporaryName(const std::string& entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + kRandomLength || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the exclusive lock of an open file without waiting. False when
// another holder has it.
bool lockNow(int fd)
{
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    return locked == 0;
}

// Creates `path`, which must not exist yet, as any new file is created: the
// kernel gives it the umask's permissions or those of the folder's default
// ACL. The process's umask is never touched, since it belongs to every thread.
// The descriptor, or -1 with errno (EEXIST when the name is taken).
int createNew(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether `path` still names the open file `fd`.
bool namesFile(const std::string& path, int fd)
{
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && sameFile(named, held);
}

// Creates a temporary file of the pattern `prefix` + random part and takes
// its lock before anything is written. A clean-up that got hold of it first
// removes it: then, as when the name is taken, another name is drawn. The held
// descriptor with its path in `temp`, or -1.
int createHeldTemporary(const std::string& prefix, std::string& temp)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string random = randomPart();
        if (random.empty())
            return -1;
        std::string path = prefix + random;
        const int fd = createNew(path);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (lockNow(fd) && namesFile(path, fd)) {
            temp = std::move(path);
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Removes `path` when it is a leftover: a regular file of this user with no
// other name, whose lock nobody holds. The lock is kept until it is gone, so
// that no save can take it up in between.
void removeIfAbandoned(const std::string& path)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()
        || named.st_nlink != 1)
        return;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    if (namesFile(path, fd) && lockNow(fd))
        ::unlink(path.c_str());
    ::close(fd);
}

} // namespace

StagedFile::~StagedFile()
{
    discard();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , target_(std::move(other.target_))
    , temp_(std::move(other.temp_))
{
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
    }
    return *this;
}

bool StagedFile::stage(const std::string& path, const std::string& bytes)
{
    discard();
    if (path.empty())
        return false;
    // The link's final target is replaced, resolved once here; the
    // temporary file lies beside it so that the rename stays in its folder.
    const std::string target = linkTarget(path);
    if (target.empty() || !canReplaceFile(target))
        return false;
    removeAbandonedTemporaries(target);

    // Created with the permissions of any new file; commit() gives it those
    // of the file it replaces.
    fd_ = createHeldTemporary(folderOf(target) + "/" + temporaryPrefix(target), temp_);
    if (fd_ < 0)
        return false;
    target_ = target;
    if (!writeAt(fd_, bytes.data(), bytes.size(), 0) || ::fsync(fd_) != 0) {
        discard();
        return false;
    }
    return true;
}

bool StagedFile::commit()
{
    if (fd_ < 0)
        return false;
    // Still held while it is renamed; closing it afterwards lets the lock go.
    const bool ok = replaceFile(target_, temp_);
    if (!ok) {
        discard();
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    target_.clear();
    temp_.clear();
    return true;
}

void StagedFile::discard()
{
    if (fd_ >= 0) {
        if (namesFile(temp_, fd_))
            ::unlink(temp_.c_str());
        ::close(fd_);
    }
    fd_ = -1;
    target_.clear();
    temp_.clear();
}

void removeAbandonedTemporaries(const std::string& path)
{
    const std::string target = linkTarget(path);
    if (target.empty())
        return;
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    for (const DirEntry& entry : listDir(folder)) {
        if (entry.isRegular && isTemporaryName(entry.name, prefix))
            removeIfAbandoned(folder + "/" + entry.name);
    }
}

} // namespace platform
