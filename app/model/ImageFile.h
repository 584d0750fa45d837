#pragma once

// One firmware image or working copy opened for a single operation, in binary
// mode. Bytes beyond the end of the file read as 0; a write that would reach
// beyond the end is skipped, so an image never grows.

#include <cstddef>
#include <cstdio>
#include <string>

class ImageFile {
public:
    ImageFile() = default;
    ~ImageFile() { close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens path for reading ("rb"), or for reading and writing ("rb+").
    bool open(const std::string& path, bool writable);
    void close();
    bool isOpen() const { return f_ != nullptr; }

    // Size of the file when it was opened, in bytes.
    long size() const { return size_; }

    // Whether [offset, offset + n) lies inside the file.
    bool contains(long offset, size_t n) const;

    // Reads n bytes at offset into buf; the part beyond the end of the file,
    // and everything after a failed seek or read, is 0. Returns the number of
    // bytes that came from the file.
    size_t readAt(long offset, unsigned char* buf, size_t n);

    // Writes n bytes at offset when they lie inside the file (and the file is
    // writable); otherwise writes nothing. True when all n bytes were written.
    bool writeAt(long offset, const unsigned char* buf, size_t n);

    // Flushes written bytes; false when that fails.
    bool flush();

private:
    std::FILE* f_ = nullptr;
    long size_ = 0;
    bool writable_ = false;
};
