#pragma once

// File access the system took from Windows: sizes, text-mode reading, copying,
// atomic replacement and sorted directory listings.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Size of a file in bytes, or -1 when it cannot be determined.
std::int64_t fileSize(const std::string& path);

// Reads a whole file as it is. False when the file cannot be read.
bool readFile(const std::string& path, std::string& bytes);

// Reads a whole file as text, turning every CR LF into LF (Windows text mode).
// False when the file cannot be read.
bool readTextFile(const std::string& path, std::string& text);

// Copies src to dst. Without `overwrite`, an existing dst is left alone and the
// result is false. dst is replaced atomically.
bool copyFile(const std::string& src, const std::string& dst, bool overwrite);

// Writes `bytes` to a temporary file in the folder of `path`, then renames it
// over `path`. The old file stays intact when anything fails.
bool writeFileAtomic(const std::string& path, const std::string& bytes);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// The entries of `folder` (without "." and ".."), sorted by name. Empty when
// the folder cannot be read.
std::vector<DirEntry> listDir(const std::string& folder);

} // namespace platform
