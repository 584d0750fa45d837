// Saving images and what else is written from them: the suggested file name,
// saving a working copy over an image file (build count and build time
// stamped first), the C header of the parameter area and the dump of the
// values written to the controller.

#include "app/model/controller/FwRecordController.h"

#include "app/model/images/ImageExports.h"
#include "app/model/images/ImageFile.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The mark shared by the names of the Mirt, Nolk, Prax and Sorn chips.
constexpr const char* kFamilyChipMark = "MNPS";

} // namespace

bool FwRecordController::isFamilyChip() const
{
    const PinAssignmentChip* chip = rxPins.currentChip();
    return chip && std::strstr(chip->name, kFamilyChipMark) != nullptr;
}

std::string FwRecordController::makeFwFileName(bool keepBuildTime)
{
    return makeFwFileNameOfBin(keepBuildTime, getSelectedBin(0));
}

std::string FwRecordController::makeFwFileNameOfBin(bool keepBuildTime, int b)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (rxPins.entries.empty() || b < 0 || static_cast<size_t>(b) >= fwIds.size())
        return std::string();
    if (isFamilyChip() && !keepBuildTime && idBlockChanged() && static_cast<size_t>(b) < workBinPaths.size()) {
        FwIdRecord stamp;
        stamp.setBuildTime(platform::localTime());
        const std::array<unsigned char, 6> time = stamp.buildTimeBytes();
        ImageFile file;
        bool written = openWorkingCopy(b, true, file);
        if (written) {
            file.writeAt(buildTimeAddress(), time.data(), time.size());
            written = file.close();
        }
        checkWorkingCopyWrite(b, written, file.changed(), file.skipped());
    }
    return fwFileName(fwIds[static_cast<size_t>(b)]);
}

int FwRecordController::saveBin(const char* path, int selection)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const int b = getSelectedBin(selection);
    if (!path || b < 0 || static_cast<size_t>(b) >= workingCopies.size() || static_cast<size_t>(b) >= buildCounts.size())
        return 0;
    // A working copy that lost bytes (or gained some) since the image was
    // loaded would replace the image with something else: nothing is written
    // into it, nor into the file or its folder.
    if (!checkWorkingCopySize(b))
        return 0;
    // A working copy that missed a write gets the window's edits again; when
    // that fails too the image is not saved.
    if (workingCopies[static_cast<size_t>(b)].outOfStep && !writeEditsToBin(b))
        return 0;
    const int previous = buildCounts[static_cast<size_t>(b)];
    // The count and time a failed save stamps into the copy are not the
    // user's changes.
    const bool wasUnsaved = workingCopies[static_cast<size_t>(b)].unsaved;
    auto restoreCount = [&] {
        buildCounts[static_cast<size_t>(b)] = previous;
        writeBuildCount(previous, b);
        workingCopies[static_cast<size_t>(b)].unsaved = wasUnsaved;
    };
    const int count = (previous + 1) & 0xFFFF;
    buildCounts[static_cast<size_t>(b)] = count;
    if (!writeBuildCount(count, b)) {
        restoreCount();
        return 0;
    }
    if (!stampBuildTime(selection)) {
        restoreCount();
        return 0;
    }
    // The image file is replaced as a whole: a temporary file in its folder,
    // then a rename. Whatever fails, the file stays as it was.
    ImageFile working;
    if (!openWorkingCopy(b, false, working) || !checkWorkingCopySize(b, working.size())
        || !platform::writeFileAtomic(path, std::string(working.bytes().begin(), working.bytes().end()))) {
        restoreCount();
        return 0;
    }
    workingCopies[static_cast<size_t>(b)].unsaved = false;
    lastBinPath = path;
    return 1;
}

namespace {

// Writes the C header of an open image's parameter area to headerPath; an
// image that ends before the whole area is refused. 1, or 0 after the usual
// line on standard output.
int writeHeaderOf(bool opened, const ImageFile& image, unsigned startAddress, const char* headerPath)
{
    std::vector<unsigned char> data(kHeaderExportBytes);
    if (!opened || !image.contains(static_cast<long>(startAddress), data.size())
        || image.readAt(static_cast<long>(startAddress), data.data(), data.size()) != data.size()) {
        std::printf("can not open file!!!\n");
        return 0;
    }
    if (!headerPath || !platform::writeFileAtomic(headerPath, formatHeaderExport(data.data(), startAddress))) {
        std::printf("can not open file!!!\n");
        return 0;
    }
    return 1;
}

} // namespace

int FwRecordController::saveHeader(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const int b = getSelectedBin(0);
    if (b < 0 || static_cast<size_t>(b) >= workingCopies.size())
        return 0;
    int result;
    {
        ImageFile working;
        const bool opened = openWorkingCopy(b, false, working);
        result = writeHeaderOf(opened, working, startAddress, path);
    }
    // The time stamped after an export is no change of the user's: the image
    // counts as saved or not as before.
    const bool wasUnsaved = workingCopies[static_cast<size_t>(b)].unsaved;
    stampBuildTime(0);
    workingCopies[static_cast<size_t>(b)].unsaved = wasUnsaved;
    return result;
}

int FwRecordController::exportHeader(const char* imagePath, const char* headerPath)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    ImageFile image;
    const bool opened = imagePath && image.open(imagePath, false);
    return writeHeaderOf(opened, image, startAddress, headerPath);
}

int FwRecordController::dumpChangedValues(const char* path)
{
    ChangedValuesDump dump;
    const int count = table->getCount();
    for (int i = 0; i < count; ++i)
        dump.add(table->getRecord(i));
    if (!path || !platform::writeFileAtomic(path, dump.text())) {
        std::printf("can not open file!!!\n");
        return -1;
    }
    return dump.rows();
}
