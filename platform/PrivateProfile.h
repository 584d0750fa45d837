#pragma once

// Settings files with the semantics of the Windows private-profile functions:
// "[section]" lines open sections, "key=value" lines hold values; section and
// key names are compared ignoring case and surrounding blanks; the first
// section and the first key of a name count. A write changes or adds lines
// and keeps every other line (comments, blank lines, other keys) as it was.
//
// A write first reads the file without a lock: when it would leave every byte
// as it was, it succeeds at once, without the lock and without needing the
// right to replace the file (a read-only file, another program holding the
// lock). A write that changes the file holds its write lock
// (ProfileWriteLock) from reading the file again to renaming the new one over
// it, so that programs writing different keys of one file at the same time
// keep each other's changes. Reads take no lock: the file is always replaced
// whole.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class NamedMutex;

// The lock every writer of a settings file holds, in this program and in any
// other, while it rewrites the file: an exclusive flock() on the file
// ".<name>.lock" beside the file `file` leads to (through symbolic links),
// made when it is missing and left there. Threads of one process wait for
// each other as processes do. Waits at most profileLockWaitMs() for another
// holder.
class ProfileWriteLock {
public:
    explicit ProfileWriteLock(const std::string& file);
    ~ProfileWriteLock();
    ProfileWriteLock(const ProfileWriteLock&) = delete;
    ProfileWriteLock& operator=(const ProfileWriteLock&) = delete;

    // False when the lock file cannot be made or opened (a folder the user
    // may not write, links in a loop), or another holder kept the lock for
    // the whole wait: the write must then not go on.
    bool held() const { return held_; }

    // The lock file of `file`; empty when its links go round in a loop.
    static std::string lockFileOf(const std::string& file);

private:
    std::unique_ptr<NamedMutex> mutex_;
    bool held_ = false;
};

// How long a writer waits for another holder of the lock, in milliseconds.
int profileLockWaitMs();
// Sets that wait (tests shorten it); returns the wait before.
int setProfileLockWaitMs(int ms);

// The value of key in section, blanks around it removed and one pair of
// enclosing quotes dropped; `def` when the file, the section or the key is
// missing. At most `maxLength` characters are returned (a reader's buffer of
// maxLength + 1 characters), of the value or of the default.
std::string profileGetString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def,
                             std::size_t maxLength = std::string::npos);

// The value read as a decimal integer: an optional sign, then its leading
// decimal digits (wrapping at 32 bits); 0 when it does not begin with a digit
// ("0x1F" reads as 0). `def` when the key is missing or its value is empty.
int profileGetInt(const std::string& file, const std::string& section,
                  const std::string& key, int def);

// Sets key in section to value: replaces the value of an existing key, adds a
// missing key at the end of its section, and a missing section (or file) at
// the end. The file is replaced atomically; false when it cannot be written
// or its write lock cannot be had. A write that would leave the file's bytes
// as they are does not touch it and succeeds, lock or no lock, writable or not.
bool profileWriteString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets several keys with one atomic replacement of the file, in order, each
// as profileWriteString does. With `addMissing` clear only keys the file
// already has are changed: a missing key or section is not added, and a
// missing file is not created (false). False when the file cannot be written.
bool profileWriteStrings(const std::string& file, const std::vector<ProfileEntry>& entries, bool addMissing);

} // namespace platform
