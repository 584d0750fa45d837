#pragma once

// Program and working folders, and path splitting. A path is split at '/'
// only: a '\\' is an ordinary character of a file or folder name.

#include <string>

namespace platform {

// Folder of the running program (from /proc/self/exe), without trailing '/'.
std::string programDir();

std::string currentDir();
bool setCurrentDir(const std::string& dir);

// The part of `path` before its last '/'; empty when there is none.
std::string dirOfPath(const std::string& path);
// The part of `path` after its last '/'; the whole path when there is none.
std::string fileNameOfPath(const std::string& path);
// `name` inside folder `dir`: joined with '/' unless `dir` already ends in
// '/'; `name` alone when `dir` is empty.
std::string joinPath(const std::string& dir, const std::string& name);
// The extension of the path's file name: the text after its last '.'; empty
// when the file name has none. A dot in a folder name does not count.
std::string extensionOfPath(const std::string& path);
// The path without the extension of its file name (nor the dot before it).
std::string pathWithoutExtension(const std::string& path);

} // namespace platform
