/*
 * Reads a group of INI settings into public fields when the object is built and writes part of
 * them back on request. Reading goes through the INI module, writing through the private-profile
 * writer on the same path. Callers change the fields in between, and loaded_ links the two halves:
 * a save is refused unless the load succeeded.
 */
#include "app/model/settings/FwUpdateSettings.h"

#include "common/textfile/IniFile.h"
#include "platform/PrivateProfile.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// Lets the unique_ptr in load() release the parsed file through iniFree on every way out.
struct IniFree {
    void operator()(IniFile* ini) const { iniFree(ini); }
};

std::string textOf(IniFile* ini, const char* section, const char* key)
{
    const char* value = iniGetString(ini, section, key);
    // A null result becomes an empty text, because a std::string must not be built from a null
    // pointer.
    return value ? value : "";
}

void readCommand(IniFile* ini, const char* section, UpdateFwCommand& command)
{
    command.cmd = textOf(ini, section, "Cmd");
    command.updateFwCmd = textOf(ini, section, "UpdateFwCmd");
    command.updateFwCmdParam = textOf(ini, section, "UpdateFwCmdParam");
    command.timeoutPerChip = iniGetInt(ini, section, "TimeoutPerChip");
}

} // namespace

FwUpdateSettings& FwUpdateSettings::getInstance()
{
    static FwUpdateSettings instance;
    return instance;
}

FwUpdateSettings::FwUpdateSettings(std::string file)
    : fileName_(std::move(file))
{
    load();
}

void FwUpdateSettings::load()
{
    const std::unique_ptr<IniFile, IniFree> ini(iniLoad(fileName_.c_str()));
    if (!ini)
        return;
    loaded_ = true;
    mtu = iniGetInt(ini.get(), "FwType", "MTU");
    stu = textOf(ini.get(), "FwConsoleToolPath", "STU");
    mtuPath = textOf(ini.get(), "FwConsoleToolPath", "MTU");
    nTool = textOf(ini.get(), "FwConsoleToolPath", "nTool");
    readCommand(ini.get(), "UpdateFw", updateFw);
    readCommand(ini.get(), "nUpdateFw", nUpdateFw);
}

bool FwUpdateSettings::save()
{
    // Without this check the fields' defaults, empty and 0, could replace the keys of a file that
    // was not read.
    if (!loaded_)
        return false;
    // The profile writer reads the file as it is now, changes the keys it
    // already has and replaces it in one step.
    const std::vector<platform::ProfileEntry> entries = {
        {"FwType", "MTU", std::to_string(mtu)},
        {"FwConsoleToolPath", "STU", stu},
        {"FwConsoleToolPath", "MTU", mtuPath},
        {"UpdateFw", "Cmd", updateFw.cmd},
        {"UpdateFw", "UpdateFwCmd", updateFw.updateFwCmd},
        {"UpdateFw", "UpdateFwCmdParam", updateFw.updateFwCmdParam},
        {"UpdateFw", "TimeoutPerChip", std::to_string(updateFw.timeoutPerChip)},
    };
    return platform::profileWriteStrings(fileName_, entries, false);
}
