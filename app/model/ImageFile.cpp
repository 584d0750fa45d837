#include "app/model/ImageFile.h"

#include <cstring>

bool ImageFile::open(const std::string& path, bool writable)
{
    close();
    f_ = std::fopen(path.c_str(), writable ? "rb+" : "rb");
    if (!f_)
        return false;
    writable_ = writable;
    if (std::fseek(f_, 0, SEEK_END) != 0 || (size_ = std::ftell(f_)) < 0) {
        close();
        return false;
    }
    return true;
}

void ImageFile::close()
{
    if (f_)
        std::fclose(f_);
    f_ = nullptr;
    size_ = 0;
    writable_ = false;
}

bool ImageFile::contains(long offset, size_t n) const
{
    return offset >= 0 && static_cast<unsigned long>(offset) <= static_cast<unsigned long>(size_)
        && n <= static_cast<unsigned long>(size_ - offset);
}

size_t ImageFile::readAt(long offset, unsigned char* buf, size_t n)
{
    std::memset(buf, 0, n);
    if (!f_ || offset < 0 || offset >= size_)
        return 0;
    const size_t avail = static_cast<size_t>(size_ - offset);
    const size_t want = n < avail ? n : avail;
    if (std::fseek(f_, offset, SEEK_SET) != 0)
        return 0;
    const size_t got = std::fread(buf, 1, want, f_);
    if (got < want)
        std::memset(buf + got, 0, want - got);
    return got;
}

bool ImageFile::writeAt(long offset, const unsigned char* buf, size_t n)
{
    if (!f_ || !writable_ || !contains(offset, n))
        return false;
    if (std::fseek(f_, offset, SEEK_SET) != 0)
        return false;
    return std::fwrite(buf, 1, n, f_) == n;
}

bool ImageFile::flush()
{
    return f_ && std::fflush(f_) == 0;
}
