#include "app/model/ImageFile.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

bool ImageFile::open(const std::string& path, bool writable)
{
    close();
    f_ = std::fopen(path.c_str(), writable ? "rb+" : "rb");
    if (!f_)
        return false;
    writable_ = writable;
    // Only a regular file is an image (a folder opens for reading, too).
    struct stat st {};
    if (::fstat(::fileno(f_), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    long size = -1;
    if (std::fseek(f_, 0, SEEK_END) == 0)
        size = std::ftell(f_);
    if (size < 0 || size > kMaxSize || std::fseek(f_, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    data_.resize(static_cast<size_t>(size));
    if (!data_.empty() && std::fread(data_.data(), 1, data_.size(), f_) != data_.size()) {
        close();
        return false;
    }
    return true;
}

void ImageFile::close()
{
    if (f_) {
        flush();
        std::fclose(f_);
    }
    f_ = nullptr;
    writable_ = false;
    data_.clear();
    dirtyBegin_ = dirtyEnd_ = 0;
}

bool ImageFile::contains(long offset, size_t n) const
{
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
    if (!f_ || !writable_ || !contains(offset, n))
        return false;
    if (n == 0)
        return true;
    const size_t begin = static_cast<size_t>(offset);
    std::memcpy(data_.data() + begin, buf, n);
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = begin;
        dirtyEnd_ = begin + n;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, begin);
        dirtyEnd_ = std::max(dirtyEnd_, begin + n);
    }
    return true;
}

bool ImageFile::flush()
{
    if (!f_)
        return false;
    if (dirtyBegin_ == dirtyEnd_)
        return true;
    const size_t n = dirtyEnd_ - dirtyBegin_;
    const bool ok = std::fseek(f_, static_cast<long>(dirtyBegin_), SEEK_SET) == 0
        && std::fwrite(data_.data() + dirtyBegin_, 1, n, f_) == n && std::fflush(f_) == 0;
    dirtyBegin_ = dirtyEnd_ = 0;
    return ok;
}
