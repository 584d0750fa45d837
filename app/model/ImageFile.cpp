/*
 * Keeps a whole regular file in memory and serves reads and writes from that copy. Opening loads
 * every byte through readWhole(); writeAt() changes only the memory copy and widens one dirty
 * range, which flush() later puts back into the file. The descriptor is either owned (opened from
 * a path) or borrowed from the caller, and close() flushes both kinds but closes only an owned
 * one.
 */
#include "app/model/ImageFile.h"

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ImageFile::open(const std::string& path, bool writable)
{
    close();
    const int fd = platform::openRegularFile(path, writable ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return false;
    fd_ = fd;
    ownsFd_ = true;
    writable_ = writable;
    if (!readWhole()) {
        close();
        return false;
    }
    return true;
}

bool ImageFile::open(int heldFd, bool writable)
{
    close();
    if (heldFd < 0)
        return false;
    fd_ = heldFd;
    ownsFd_ = false;
    writable_ = writable;
    if (!readWhole()) {
        close();
        return false;
    }
    return true;
}

bool ImageFile::readWhole()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > kMaxSize)
        return false;
    data_.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data_.size()) {
        // pread may deliver less than asked, so the loop continues at done; it also leaves the
        // file position of a borrowed descriptor alone.
        const ssize_t n = ::pread(fd_, data_.data() + done, data_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // an error, or the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ImageFile::close()
{
    bool ok = true;
    if (fd_ >= 0) {
        // Must run while fd_ is still set. A read-only file has no dirty range, so nothing is
        // written for it.
        ok = flush();
        if (ownsFd_ && ::close(fd_) != 0)
            ok = false;
    }
    fd_ = -1;
    ownsFd_ = false;
    writable_ = false;
    data_.clear();
    dirtyBegin_ = dirtyEnd_ = 0;
    return ok;
}

bool ImageFile::contains(long offset, size_t n) const
{
    // Comparing n with the room left avoids an overflowing offset + n. In a 100-byte file, offset
    // 98 with n 4 fails because only 2 bytes remain.
    return offset >= 0 && static_cast<size_t>(offset) <= data_.size() && n <= data_.size() - static_cast<size_t>(offset);
}

size_t ImageFile::readAt(long offset, unsigned char* buf, size_t n) const
{
    std::memset(buf, 0, n);
    if (offset < 0 || static_cast<size_t>(offset) >= data_.size())
        return 0;
    const size_t got = std::min(n, data_.size() - static_cast<size_t>(offset));
    std::memcpy(buf, data_.data() + offset, got);
    return got;
}

bool ImageFile::writeAt(long offset, const unsigned char* buf, size_t n)
{
    if (fd_ < 0 || !writable_ || !contains(offset, n))
        return false;
    if (n == 0)
        return true;
    const size_t begin = static_cast<size_t>(offset);
    std::memcpy(data_.data() + begin, buf, n);
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = begin;
        dirtyEnd_ = begin + n;
    } else {
        // One range covers all pending writes: 4 bytes at 16 and 4 at 100 give [16, 104), and the
        // bytes between are rewritten unchanged.
        dirtyBegin_ = std::min(dirtyBegin_, begin);
        dirtyEnd_ = std::max(dirtyEnd_, begin + n);
    }
    return true;
}

bool ImageFile::flush()
{
    if (fd_ < 0)
        return false;
    size_t done = dirtyBegin_;
    const size_t end = dirtyEnd_;
    dirtyBegin_ = dirtyEnd_ = 0;
    while (done < end) {
        const ssize_t n = ::pwrite(fd_, data_.data() + done, end - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;   // disk full, file-size limit, I/O error
        done += static_cast<size_t>(n);
    }
    return true;
}
