#pragma once

// File access the system took from Windows: sizes, text-mode reading, copying,
// atomic replacement (see StagedFile.h) and sorted directory listings.
//
// Every file a user names is opened only when it is a regular file (or a
// symbolic link to one), checked without blocking: a FIFO, a device, a socket
// or a folder is refused at once instead of waiting for a writer or being read
// for ever.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Size of a file in bytes, or -1 when it cannot be determined.
std::int64_t fileSize(const std::string& path);

// Opens `path` with open(2) flags (O_CLOEXEC is added) when it is a regular
// file; with O_CREAT a missing file is created with `mode`. Anything else is
// refused without blocking. The descriptor, in blocking mode, or -1.
int openRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// The same as a stdio stream, with an fopen mode ("r", "rb", "r+", "w", ...).
// Null when the file cannot be opened or is no regular file.
std::FILE* fopenRegularFile(const std::string& path, const char* mode);
// fopenRegularFile for a file that a directory listing has just shown to be a
// regular file (DirEntry::isRegular): it is not looked at again before it is
// opened; the file opened is still checked and refused when it is no regular
// file. For going through many files of a folder.
std::FILE* fopenListedFile(const std::string& path, const char* mode);

// The file that `path` finally leads to through symbolic links (`path` itself
// when it is no link); a relative link text counts from the link's folder.
// The last file need not exist. Empty when the links go round in a loop.
std::string linkTarget(const std::string& path);

// Writes n bytes at `offset` of an open file, however many calls it takes.
// False when a write fails (disk full, file-size limit, I/O error).
bool writeAt(int fd, const void* data, size_t n, off_t offset);
// Reads exactly n bytes at `offset` of an open file. False when a read fails
// or the file ends before.
bool readAt(int fd, void* data, size_t n, off_t offset);

// Reads a whole file as it is. False when the file cannot be read.
bool readFile(const std::string& path, std::string& bytes);

// Reads a whole file as text, turning every CR LF into LF (Windows text mode).
// False when the file cannot be read.
bool readTextFile(const std::string& path, std::string& text);
// The text a text-mode read of `bytes` gives: every CR LF turned into LF.
std::string textModeText(const std::string& bytes);

// Copies src to dst. Without `overwrite`, an existing dst is left alone and the
// result is false. dst is replaced atomically.
bool copyFile(const std::string& src, const std::string& dst, bool overwrite);

// Whether a save may replace the file `path` leads to: it is missing, or it
// is a regular file that the user the program runs as may write. A read-only
// file (or one on a read-only file system) is refused, as the system the
// program was written for refuses writing it; errno tells why.
bool canReplaceFile(const std::string& path);

// Writes `bytes` to a temporary file in the folder of the file `path` leads
// to (linkTarget), then renames it over that file, so that a link stays a link
// and its target takes the new bytes (a StagedFile staged and committed). The
// replaced file keeps its permissions. A target that canReplaceFile refuses is
// refused before anything is written. The old file stays intact when anything
// fails.
bool writeFileAtomic(const std::string& path, const std::string& bytes);

// The last step of an atomic replacement made by the caller: renames the
// finished file `temp` (in the target's folder) over the file `path` leads to,
// under the same rules as writeFileAtomic. `temp` stays when it fails.
bool replaceFile(const std::string& path, const std::string& temp);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
    bool isRegular = false;   // a regular file, or a link to one, as listed
};

// The entries of `folder` (without "." and ".."), sorted by name. Empty when
// the folder cannot be read.
std::vector<DirEntry> listDir(const std::string& folder);

} // namespace platform
