#include "platform/StagedFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Names tried when a clean-up keeps getting hold of the new temporary file
// before its save does.
constexpr int kCreateAttempts = 100;
// The random part of a temporary file's name, as mkstemp() makes it.
constexpr size_t kRandomLength = 6;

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

// ".<name>." before the random part of the temporary files of `target`.
std::string temporaryPrefix(const std::string& target)
{
    return "." + nameOf(target) + ".";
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

// Whether `path` still names the open file `fd`.
bool namesFile(const std::string& path, int fd)
{
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && sameFile(named, held);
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

    const std::string pattern = folderOf(target) + "/" + temporaryPrefix(target) + std::string(kRandomLength, 'X');
    for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
        std::string temp = pattern;
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        // Held before anything is written. A clean-up that got hold of it
        // first removes it: then another name is taken.
        if (lockNow(fd) && namesFile(temp, fd)) {
            fd_ = fd;
            temp_ = std::move(temp);
        } else {
            ::close(fd);
        }
    }
    if (fd_ < 0)
        return false;
    target_ = target;
    {
        // The usual permissions for a new file; commit() gives it those of
        // the file it replaces.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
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
