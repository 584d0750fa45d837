#pragma once

// The console update tool's settings from offlinetool.ini: which tool folder
// to use, the program and update tool to start, their parameters and the
// time-out per image, for the plain and for the cascade burning.
//
// The settings are read once, when the object is made, through the INI
// module. save() writes back the MTU choice, the STU and MTU folders and the
// four [UpdateFw] keys into the file they were read from (an absolute path,
// whatever the current folder is by then): it changes only those of the keys
// the file has at that moment, line by line, so comments and every key that
// other parts of the program wrote since start-up stay as they are. It never
// adds a key, and never writes nTool or [nUpdateFw].
//
// Only the UI thread reads and writes the settings.

#include "app/model/settings/SettingsPaths.h"

#include <string>

// One group of update-tool keys ([UpdateFw] or [nUpdateFw]).
struct UpdateFwCommand {
    std::string cmd;               // Cmd: program started, in the tool folder
    std::string updateFwCmd;       // UpdateFwCmd: update tool named after " /C ", in the tool folder
    std::string updateFwCmdParam;  // UpdateFwCmdParam: parameters at the end of the command line
    int timeoutPerChip = 0;        // TimeoutPerChip: milliseconds of waiting per image
};

class FwUpdateSettings {
public:
    // The settings of the process, read from settings::offlineToolIni() on
    // the first call.
    static FwUpdateSettings& getInstance();

    // Reads `file` (an absolute path). A file that is missing, unreadable or
    // larger than 65536 bytes leaves every setting empty and 0; a text key the
    // file lacks reads as empty, an int key as 0.
    explicit FwUpdateSettings(std::string file = settings::offlineToolIni());

    // Writes mtu, stu, mtuPath and the [UpdateFw] group back. False, writing
    // nothing, when nothing was loaded or the file is gone; false when it
    // cannot be written (the file then stays as it was).
    bool save();

    // The file the settings were read from.
    const std::string& fileName() const { return fileName_; }
    // Whether the file was read.
    bool isLoaded() const { return loaded_; }

    int mtu = 0;              // [FwType] MTU: nonzero burns from mtuPath, else from stu
    std::string stu;          // [FwConsoleToolPath] STU
    std::string mtuPath;      // [FwConsoleToolPath] MTU
    std::string nTool;        // [FwConsoleToolPath] nTool: cascade burning
    UpdateFwCommand updateFw;   // [UpdateFw]
    UpdateFwCommand nUpdateFw;  // [nUpdateFw]: cascade burning

private:
    void load();

    std::string fileName_;
    bool loaded_ = false;
};
