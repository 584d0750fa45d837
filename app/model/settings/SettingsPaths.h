#pragma once

// Where the program's two settings files live: "offlinetool.ini" and
// "onlinetool.ini" in the folder the program started in. The program fixes
// that folder once at start-up; every reader and writer of either file takes
// its path from here, so a later change of the current folder (burning makes
// the program's folder current) never splits the settings over two files.

#include <string>

namespace settings {

inline constexpr const char* kOfflineToolIniName = "offlinetool.ini";
inline constexpr const char* kOnlineToolIniName = "onlinetool.ini";

// Fixes the folder of both files. Until it is called, the folder is the
// current folder at the first use.
void setSettingsFolder(const std::string& folder);

// Absolute paths of the two files.
std::string offlineToolIni();
std::string onlineToolIni();

} // namespace settings
