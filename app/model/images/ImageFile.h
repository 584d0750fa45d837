#pragma once

// Images (app/model/images/): firmware image files and their working copies,
// parameter words and their writes, the firmware-ID block and its address
// map, the exports, and the pin assignments with their texts.
//
// One firmware image or working copy opened for a single operation. The file
// is read whole when it is opened; reads are served from that copy and writes
// change it, and the changed bytes go to the file in one write on flush() or
// close(). Bytes beyond the end of the file read as 0; a write that would
// reach beyond the end is skipped, so an image never grows.
//
// An image the user names is opened by its path, and only when it is a
// regular file (nothing blocks on a FIFO or a device). A working copy is
// reached through the descriptor its holder keeps open.

#include <cstddef>
#include <string>
#include <vector>

class ImageFile {
public:
    // Largest file taken as an image. Controller images are far smaller; a
    // larger file is refused instead of being read into memory.
    static constexpr long kMaxSize = 64L * 1024 * 1024;

    ImageFile() = default;
    // Closes without reporting: callers that wrote call close() themselves.
    ~ImageFile() { close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Opens path for reading, or for reading and writing, and reads it. False
    // when it cannot be opened or read, is no regular file, or is larger than
    // kMaxSize.
    bool open(const std::string& path, bool writable);
    // Reads the file behind a descriptor the caller holds (and keeps: close()
    // leaves it open). The same checks as above.
    bool open(int heldFd, bool writable);
    // Writes what is left to write, then closes. False when that write or the
    // closing failed.
    bool close();
    bool isOpen() const { return fd_ >= 0; }

    // Size of the file in bytes.
    long size() const { return static_cast<long>(data_.size()); }

    // Whether [offset, offset + n) lies inside the file.
    bool contains(long offset, size_t n) const;

    // Reads n bytes at offset into buf; the part beyond the end of the file
    // is 0. Returns the number of bytes that came from the file.
    size_t readAt(long offset, unsigned char* buf, size_t n) const;

    // Changes n bytes at offset when they lie inside the file (and the file is
    // writable); otherwise changes nothing (and bytes outside the file count
    // as skipped). True when the bytes were taken.
    bool writeAt(long offset, const unsigned char* buf, size_t n);

    // Writes the changed bytes to the file; false when that fails.
    bool flush();

    // Whether a write since the file was opened gave a byte another value
    // than it had; still told after close(), until the next open.
    bool changed() const { return changed_; }
    // Whether a write since the file was opened reached beyond its end and
    // was skipped; still told after close(), until the next open.
    bool skipped() const { return skipped_; }

    // The whole file as read, with the changes made since.
    const std::vector<unsigned char>& bytes() const { return data_; }

private:
    // Reads the whole file behind fd, which it closes when it owns it.
    bool take(int fd, bool owns, bool writable);

    int fd_ = -1;
    bool ownsFd_ = false;
    bool writable_ = false;
    std::vector<unsigned char> data_;
    size_t dirtyBegin_ = 0;
    size_t dirtyEnd_ = 0;   // dirtyBegin_ == dirtyEnd_: nothing to write
    bool changed_ = false;
    bool skipped_ = false;
};
