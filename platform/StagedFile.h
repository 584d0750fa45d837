#pragma once

// The new content of a file, made ready beside it and then put in its place
// in one step. stage() writes the bytes to a temporary file
// ".<name>.~lundrax-XXXXXX" (<name> cut to its first 238 bytes, so that any
// name the system allows has one; XXXXXX six random letters or digits) in the
// folder of the file the path leads to (through symbolic links) and flushes it
// to the disk; commit() renames it over that file, which keeps its
// permissions. A new file gets those any new file gets (the umask, or the
// folder's default ACL); the process's umask is never changed. Files staged
// together and then committed one after the other differ only for the time
// between their renames.
//
// A staged file is held with an exclusive flock() from its creation until it
// is renamed or removed. A temporary file of that pattern that nobody holds
// was left by a save that did not finish: removeAbandonedTemporaries() clears
// those of one file, and every stage() does so for its own file.

#include <string>

namespace platform {

class StagedFile {
public:
    StagedFile() = default;
    // Removes the temporary file when it was not committed.
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes `bytes` to a new temporary file for the file `path` leads to.
    // Refused before anything is written when that file may not be replaced
    // (canReplaceFile) or the links go round in a loop. False when anything
    // fails; no temporary file is left then. Discards what was staged before.
    bool stage(const std::string& path, const std::string& bytes);

    // Renames the staged file over its target, which keeps its permissions.
    // Refused, like stage(), when the target may no longer be replaced. False
    // when nothing was staged or the rename fails: the target stays as it was
    // and the temporary file is removed.
    bool commit();

    // Removes the staged file, if any.
    void discard();

    bool isStaged() const { return fd_ >= 0; }
    // The temporary file, empty when nothing is staged.
    const std::string& tempPath() const { return temp_; }

private:
    int fd_ = -1;
    std::string target_;
    std::string temp_;
};

// Removes the temporary files of saves of the file `path` leads to that were
// cut short: regular files of its pattern ".<name>.~lundrax-XXXXXX" (with the
// same cut of <name>) in its folder, owned by this user, with no other name,
// that no save holds. Nothing else is touched, not even files of the form
// ".<name>.XXXXXX" that earlier versions of the program used.
void removeAbandonedTemporaries(const std::string& path);

} // namespace platform
