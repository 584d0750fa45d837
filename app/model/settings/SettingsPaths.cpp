/*
 * Builds both file paths from one shared folder, with folderMutex held around each access to it.
 */
#include "app/model/settings/SettingsPaths.h"

#include "platform/Paths.h"

#include <mutex>

namespace settings {

namespace {

std::mutex folderMutex;
std::string folder;   // empty until fixed or first used

std::string settingsFolder()
{
    std::lock_guard<std::mutex> lock(folderMutex);
    // The current folder is stored, not just returned, so later calls keep giving the same path
    // after the process changes folder.
    if (folder.empty())
        folder = platform::currentDir();
    return folder;
}

} // namespace

void setSettingsFolder(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    folder = dir;
}

std::string offlineToolIni()
{
    return platform::joinPath(settingsFolder(), kOfflineToolIniName);
}

std::string onlineToolIni()
{
    return platform::joinPath(settingsFolder(), kOnlineToolIniName);
}

} // namespace settings
