#pragma once

// A regular file held open with an exclusive flock() for as long as its holder
// wants it. Another holder, in this process or in any other, that asks for the
// same file finds it taken; a file left behind by a process that ended holds
// no lock any more and is taken like a new one.
//
// The program's working copies of firmware images are such files, so that no
// two loads share one.

#include <string>
#include <sys/types.h>

namespace platform {

class LockedFile {
public:
    enum class Take {
        Taken,     // opened (created when missing) and locked
        Busy,      // another holder has it
        Refused,   // it cannot be opened, or is no regular file
    };

    LockedFile() = default;
    // Releases the lock; the file stays.
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `path` for reading and writing, creating it when missing, and
    // takes its lock without waiting. A symbolic link at the end of the path
    // is refused (a working copy is never written through a link), and so is
    // anything but a regular file; neither blocks. Releases what was held.
    Take take(const std::string& path);

    bool isHeld() const { return fd_ >= 0; }
    // The descriptor (read and write, blocking), -1 when nothing is held.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Size in bytes of the file held (whatever its name leads to now); -1
    // when nothing is held or it cannot be told.
    off_t size() const;

    // Makes `bytes` the whole content of the file. False when that fails.
    bool replaceContent(const std::string& bytes);

    // Removes the file from its folder when its name still leads to the file
    // held, then releases it.
    void removeAndRelease();
    void release();

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace platform
