/*
 * Keeps one file in memory from open() to close(). Both open() overloads end in take(), which
 * checks the descriptor and fills data_; readAt() and writeAt() then touch only that buffer.
 * writeAt() widens a single dirty range, which flush() sends back through the descriptor. close()
 * flushes first and closes the descriptor only if ownsFd_ is set.
 */
#include "app/model/images/ImageFile.h"

#include "platform/Files.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ImageFile::open(const std::string& path, bool writable)
{
    // Changes pending for a previously opened file are written before fd_ is replaced; their
    // result is dropped here.
    close();
    const int fd = platform::openRegularFile(path, writable ? O_RDWR : O_RDONLY);
    return fd >= 0 && take(fd, true, writable);
}

bool ImageFile::open(int heldFd, bool writable)
{
    close();
    return heldFd >= 0 && take(heldFd, false, writable);
}

bool ImageFile::take(int fd, bool owns, bool writable)
{
    // Both flags are reset here and not in close(), which is why they can still be read after
    // closing.
    changed_ = false;
    skipped_ = false;
    fd_ = fd;
    ownsFd_ = owns;
    writable_ = writable;
    struct stat st {};
    // The size is checked before data_ is resized, so the buffer stays within kMaxSize. An empty
    // file is accepted.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > kMaxSize) {
        close();
        return false;
    }
    data_.resize(static_cast<size_t>(st.st_size));
    if (!platform::readAt(fd_, data_.data(), data_.size(), 0)) {   // also when it shrank meanwhile
        close();
        return false;
    }
    return true;
}

bool ImageFile::close()
{
    bool ok = true;
    if (fd_ >= 0) {
        // The flush needs the descriptor, so it comes before ::close().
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
    // Subtracting after the offset check avoids an overflow in offset + n. With 8 bytes, offset 6
    // and n 4 fail because 4 > 2, while offset 8 and n 0 pass.
    return offset >= 0 && static_cast<size_t>(offset) <= data_.size() && n <= data_.size() - static_cast<size_t>(offset);
}

size_t ImageFile::readAt(long offset, unsigned char* buf, size_t n) const
{
    std::memset(buf, 0, n);
    if (offset < 0 || static_cast<size_t>(offset) >= data_.size())
        return 0;
    // With 10 bytes, offset 8 and n 4 copy 2 bytes; the other 2 keep the zeros set above.
    const size_t got = std::min(n, data_.size() - static_cast<size_t>(offset));
    std::memcpy(buf, data_.data() + offset, got);
    return got;
}

bool ImageFile::writeAt(long offset, const unsigned char* buf, size_t n)
{
    if (fd_ < 0 || !writable_)
        return false;
    if (!contains(offset, n)) {
        skipped_ = true;
        return false;
    }
    if (n == 0)
        return true;
    const size_t begin = static_cast<size_t>(offset);
    // The comparison has to come before the copy. Once set, the flag stays even if a later write
    // restores the old bytes.
    if (!changed_ && std::memcmp(data_.data() + begin, buf, n) != 0)
        changed_ = true;
    std::memcpy(data_.data() + begin, buf, n);
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = begin;
        dirtyEnd_ = begin + n;
    } else {
        // One range covers all writes: 4 to 8 and 20 to 24 become 4 to 24, and the gap is written
        // with its current contents from data_.
        dirtyBegin_ = std::min(dirtyBegin_, begin);
        dirtyEnd_ = std::max(dirtyEnd_, begin + n);
    }
    return true;
}

bool ImageFile::flush()
{
    if (fd_ < 0)
        return false;
    const size_t begin = dirtyBegin_;
    const size_t end = dirtyEnd_;
    dirtyBegin_ = dirtyEnd_ = 0;
    // Fails on a full disk, a file-size limit or an I/O error.
    return platform::writeAt(fd_, data_.data() + begin, end - begin, static_cast<off_t>(begin));
}
