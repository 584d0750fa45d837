/*
 * Ties a file's lock to one open descriptor: take opens, locks and then checks that the name still
 * leads to the locked file, and closing the descriptor gives the lock up. fd_ is -1 whenever
 * nothing is held, and path_ is kept so that removeAndRelease can find the name again. Both sides
 * compare device and inode, since a name can be given to a new file while the old one is still
 * open.
 */
#include "platform/LockedFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Attempts when the file keeps vanishing between opening and locking it.
constexpr int kTakeAttempts = 100;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

LockedFile::~LockedFile()
{
    release();
}

// The source is left with -1, so its destructor does not close the descriptor handed over.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
{
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

LockedFile::Take LockedFile::take(const std::string& path)
{
    release();
    if (path.empty())
        return Take::Refused;
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            return Take::Refused;   // a link, a folder, a FIFO, a device: never opened
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return Take::Refused;
        struct stat held {};
        // The name may have changed since lstat, so the opened file itself is checked too.
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return Take::Refused;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // Read before close, which may change errno.
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? Take::Busy : Take::Refused;
        }
        // Its last holder may have removed it between our open and our lock:
        // then the name leads to another file, or to none, and we start again.
        if (::lstat(path.c_str(), &named) != 0 || !sameFile(named, held)) {
            ::close(fd);
            continue;
        }
        // O_NONBLOCK was only needed for opening; holders get a blocking descriptor.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return Take::Refused;
        }
        fd_ = fd;
        path_ = path;
        return Take::Taken;
    }
    // Each attempt locked a file that had lost its name, so other holders are at work on this
    // path.
    return Take::Busy;
}

bool LockedFile::replaceContent(const std::string& bytes)
{
    if (fd_ < 0)
        return false;
    int r;
    do {
        r = ::ftruncate(fd_, 0);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        return false;
    // The old content is already gone here: a failed write leaves the file empty or partly
    // written.
    return writeAt(fd_, bytes.data(), bytes.size(), 0);
}

off_t LockedFile::size() const
{
    struct stat held {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0)
        return -1;
    return held.st_size;
}

void LockedFile::removeAndRelease()
{
    if (fd_ >= 0) {
        struct stat named {};
        struct stat held {};
        // Unlinked while the lock is still held. Released first, the file could be taken by
        // another holder and then lose its name under it.
        if (::lstat(path_.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 && sameFile(named, held))
            ::unlink(path_.c_str());
    }
    release();
}

void LockedFile::release()
{
    if (fd_ >= 0)
        ::close(fd_);   // closing the last descriptor releases the lock
    fd_ = -1;
    path_.clear();
}

} // namespace platform
