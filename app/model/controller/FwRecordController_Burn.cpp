// Burning: the working copies of the selected images handed to the console
// update tool, its exit code turned into a message; and the older burning
// through batch files.
//
// Paths join with '/' where the tool's Windows settings joined with a
// backslash. The program and its arguments go to platform::startProcess as
// one Windows-style command line, built in a growing string (the working-copy
// paths can be long). Each working-copy path is quoted so that the splitter
// hands it back unchanged: a file name may hold quotes, backslashes and
// blanks, and must neither split nor turn into a switch of the tool. The tool
// folder, the tool's names and its parameter words go in as they are set.

#include "app/model/controller/FwRecordController.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kStartFailed = "Could not run the Burning FW program.";
constexpr int kCascadePauseMs = 3000;
constexpr int kBatchWaitMs = 120000;

// Texts of the Kez tool's own exit codes; null for the others.
const char* kezExitText(int code)
{
    switch (code) {
    case -2: return "Some bin files with the same chip type!";
    case -3: return "Can not Open FW File / FW File Content Error !";
    case -4: return "USB IO Command Error !";
    case -5: return "Broken FW detected !";
    case -6: return "User Stop !";
    case -7: return "CRC Error !";
    default: return nullptr;
    }
}

// Texts of the Vyl tool's own exit codes; null for the others.
const char* vylExitText(int code)
{
    switch (code) {
    case 1: return "CT_EXIT_CHIP_COMMUNICATION_ERROR";
    case 2: return "CT_EXIT_AP_FLOW_ERROR";
    case 3: return "CT_EXIT_FAIL";
    default: return nullptr;
    }
}

bool exitMessage(int waitResult, int exitCode, std::string& text, const char* (*toolText)(int))
{
    char buffer[128];
    if (waitResult == platform::kWaitTimedOut) {
        text = "Update Firmware Timeout !";
        return false;
    }
    if (waitResult == platform::kWaitEnded) {
        if (exitCode == 0) {
            text = "Update Firmware Success !";
            return true;
        }
        if (const char* t = toolText(exitCode)) {
            text = t;
            return false;
        }
        std::snprintf(buffer, sizeof buffer, "Unknown Error. WAIT_OBJECT_0, exitCode = %d", exitCode);
    } else if (exitCode == platform::kStillActive) {
        text = "Exception Occurs !";
        return false;
    } else {
        std::snprintf(buffer, sizeof buffer, "Unknown Error. returnCode = %d, exitCode = %d", waitResult, exitCode);
    }
    text = buffer;
    return false;
}

// The wait for `images` images of perChipMs each: a negative total waits
// without limit (as the Windows wait took it), a total past the int range is
// cut to it.
int totalTimeout(long long perChipMs, size_t images)
{
    const long long total = perChipMs * static_cast<long long>(images);
    if (total < 0)
        return -1;
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

void removeFile(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace

bool vylExitCodeMessage(int waitResult, int exitCode, std::string& text)
{
    return exitMessage(waitResult, exitCode, text, vylExitText);
}

bool FwRecordController::exitCodeMessage(int waitResult, int exitCode, std::string& text) const
{
    if (chipModel == kChipVyl)
        return vylExitCodeMessage(waitResult, exitCode, text);
    return exitMessage(waitResult, exitCode, text, kezExitText);
}

FwUpdateSettings& FwRecordController::burnSettings() const
{
    return updateSettings ? *updateSettings : FwUpdateSettings::getInstance();
}

std::string FwRecordController::burnImagePath(int image) const
{
    return image >= 0 && static_cast<size_t>(image) < workBinPaths.size() ? workBinPaths[static_cast<size_t>(image)]
                                                                          : std::string();
}

int FwRecordController::burnChipType(int image) const
{
    return image >= 0 && static_cast<size_t>(image) < fwIds.size() ? fwIds[static_cast<size_t>(image)].chipType : 0;
}

bool FwRecordController::burn(bool autoBack, bool paramOnly)
{
    platform::setCurrentDir(toolFolder);
    if (chipModel == kChipVyl)
        return burnCascade(autoBack, paramOnly);

    // A copy cut short, emptied or grown (by an earlier run of the tool) is
    // no longer the image: flashed, it could leave the controller without
    // working firmware. One that missed an edit gets it first, as a save does.
    if (!copiesKeepSize(selectedBins) || !copiesInStep(selectedBins))
        return false;
    const FwUpdateSettings& settings = burnSettings();
    const std::string& folder = settings.mtu != 0 ? settings.mtuPath : settings.stu;
    const UpdateFwCommand& command = settings.updateFw;
    const std::string program = folder + "/" + command.cmd;
    std::string commandLine = " /C " + folder + "/" + command.updateFwCmd;
    for (int image : selectedBins)
        commandLine += " " + platform::quoteArgument(burnImagePath(image));
    if (paramOnly)
        commandLine += " /r";
    commandLine += " " + command.updateFwCmdParam;

    removeFile(platform::joinPath(toolFolder, "UpdateFirmwareResult.txt"));
    removeFile(platform::joinPath(toolFolder, "UpdateFWKez.log"));

    std::unique_ptr<platform::Process> process = platform::startProcess(program, commandLine);
    if (!process) {
        prompt.show(program + commandLine);
        prompt.show(kStartFailed);
        return false;
    }
    return finishBurn(std::move(process), totalTimeout(command.timeoutPerChip, selectedBins.size()), 0);
}

bool FwRecordController::burnCascade(bool, bool)
{
    const FwUpdateSettings& settings = burnSettings();
    const std::string& folder = settings.nTool;
    const UpdateFwCommand& command = settings.nUpdateFw;
    const std::string program = folder + "/" + command.cmd;
    std::string commandLine = " /C " + folder + "/" + command.updateFwCmd;

    // Master first, then the slaves: an exchange sort by cascade index, whose
    // order among equal indices the tool accepts as it comes.
    std::vector<int> order = selectedBins;
    for (size_t p = 0; p < order.size(); ++p) {
        for (size_t q = p; q < order.size(); ++q) {
            if (burnChipType(order[q]) < burnChipType(order[p]))
                std::swap(order[p], order[q]);
        }
    }
    if (!copiesKeepSize(order) || !copiesInStep(order))
        return false;
    for (int image : order)
        commandLine += " " + platform::quoteArgument(burnImagePath(image));
    commandLine += " " + command.updateFwCmdParam;

    removeFile(platform::joinPath(toolFolder, "nUpdateFW.log"));

    std::unique_ptr<platform::Process> process = platform::startProcess(program, commandLine);
    if (!process) {
        prompt.show(kStartFailed);
        return false;
    }
    return finishBurn(std::move(process), totalTimeout(command.timeoutPerChip, order.size()), kCascadePauseMs);
}

bool FwRecordController::finishBurn(std::unique_ptr<platform::Process> process, int timeoutMs, int pauseMs)
{
    const int waitResult = process->wait(timeoutMs);
    const int exitCode = process->exitCode();
    process.reset();   // closed; a tool still running goes on
    std::string text;
    const bool success = exitCodeMessage(waitResult, exitCode, text);
    if (pauseMs > 0)
        platform::sleepMs(pauseMs);
    prompt.show(text);
    return success;
}

bool FwRecordController::burnFirmwareBat(bool saveCopy)
{
    return burnBatch(true, saveCopy);
}

bool FwRecordController::burnParameterBat(bool saveCopy)
{
    return burnBatch(false, saveCopy);
}

bool FwRecordController::burnBatch(bool firmware, bool saveCopy)
{
    bool ok = true;
    const std::string base = platform::joinPath(binFolder, makeFwFileName(false));
    if (saveCopy) {
        platform::copyFile(tmpBinaryPath(), base + ".bin", true);
        if (firmware)
            writeOfflineTable((base + ".csv").c_str());
    }

    const std::string remembered = platform::currentDir();
    platform::setCurrentDir(toolFolder);
    const std::string copy = platform::joinPath(toolFolder, "tmpBinary.bin");
    const bool otherFolder = binFolder != toolFolder;
    if (otherFolder)
        platform::copyFile(tmpBinaryPath(), copy, true);
    std::error_code ec;
    if (!std::filesystem::exists(copy, ec)) {
        prompt.show("FW Bin File not found.");
        platform::setCurrentDir(remembered);
        return false;
    }
    removeFile(platform::joinPath(toolFolder, "UpdateFirmwareResult.txt"));

    const char* batch = firmware ? "BurnFW.bat" : idBlockChanged() ? "BurnPara_all.bat" : "BurnPara.bat";
    std::unique_ptr<platform::Process> process = platform::startProcess(platform::joinPath(toolFolder, batch), "");
    if (!process) {
        prompt.show(kStartFailed);
        ok = false;
    } else {
        // The batch files report in their own console; the program only
        // waits for them, as it waited until they were ready for input.
        process->wait(kBatchWaitMs);
        process.reset();
    }
    if (ok)
        prompt.show("UpdateFirmware failed. Please check console output for detail.");
    if (otherFolder) {
        removeFile(copy);
        platform::setCurrentDir(remembered);
    }
    return ok;
}
