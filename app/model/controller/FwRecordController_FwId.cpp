// The firmware identity of an image: the firmware-ID block at the table's ID
// address, the build time, the VID/PID/RevID block, the build count and the
// ids beside them; reading them into an FwIdRecord and writing them back into
// the image's working copy.

#include "app/model/controller/FwRecordController.h"

#include "app/model/images/ImageFile.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

bool printable(unsigned char c)
{
    return c >= 32 && c <= 126;
}

bool validImage(const FwRecordController& c, int b)
{
    return b >= 0 && static_cast<size_t>(b) < c.workBinPaths.size();
}

int addressOf(const FwRecordController& c, const char* name)
{
    return c.fwIdAddressMap ? c.fwIdAddressMap->getAddress(name) : 0;
}

// The firmware-ID block of an open image: its bytes (idLength of them) when
// the table names a block that lies inside the file, else nothing.
struct IdBlock {
    bool valid = false;
    std::vector<unsigned char> bytes;

    unsigned char at(size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
    void set(size_t i, int v)
    {
        if (i < bytes.size())
            bytes[i] = static_cast<unsigned char>(v);
    }
};

IdBlock readIdBlock(const FwRecordController& c, ImageFile& file)
{
    IdBlock block;
    if (c.idAddress < 0 || c.idLength <= 0 || !file.contains(c.idAddress, static_cast<size_t>(c.idLength)))
        return block;
    block.bytes.assign(static_cast<size_t>(c.idLength), 0);
    file.readAt(c.idAddress, block.bytes.data(), block.bytes.size());
    block.valid = true;
    return block;
}

// Copies up to n characters of text into the block from position first: a
// printable character as it is, anything else as 0, and every position at or
// after the text's end as 0.
void putText(IdBlock& block, size_t first, const char* text, size_t n, size_t cap)
{
    bool ended = false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ch = (!ended && i < cap) ? static_cast<unsigned char>(text[i]) : 0;
        if (ch == 0)
            ended = true;
        block.set(first + i, printable(ch) ? ch : 0);
    }
}

} // namespace

namespace fwimages {

// Writes the identity of record into image b's working copy: the ID block
// (chip id, ITO size and vendor, task id, chip type and versions), the build
// time and the VID block; with `yShift`, also the Kez "I2CMultiSlaveYShift"
// byte. Nothing is written when the Rx table has no chips; an item that lies
// beyond the end of the image is skipped. False when the working copy cannot
// be opened or written.
bool writeIdentity(FwRecordController& c, const FwIdRecord& record, int b, bool yShift)
{
    std::lock_guard<std::recursive_mutex> lock(c.binFileMutex);
    if (!validImage(c, b))
        return false;
    ImageFile file;
    if (!c.openWorkingCopy(b, true, file))
        return c.checkWorkingCopyWrite(b, false);
    IdBlock block = readIdBlock(c, file);
    const PinAssignmentChip* chip = c.rxPins.currentChip();
    if (!chip)
        return true;
    if (block.valid) {
        block.set(0, chip->chipId);
        putText(block, 4, record.itoVendor, 4, sizeof record.itoVendor);
        putText(block, 1, record.itoSize, 3, sizeof record.itoSize);
        block.set(8, record.taskId >> 8);
        block.set(9, record.taskId & 0xFF);
        if (c.chipModel == kChipKez) {
            block.set(10, (record.chipType << 4) | (record.minorVersionId & 0x0F));
            block.set(11, record.versionId);
        } else {
            block.set(11, record.chipType);
            block.set(12, record.versionId);
            block.set(13, record.minorVersionId);
        }
        file.writeAt(c.idAddress, block.bytes.data(), block.bytes.size());
    }
    const int timeAddress = c.buildTimeAddress();
    const std::array<unsigned char, 6> time = record.buildTimeBytes();
    file.writeAt(timeAddress, time.data(), time.size());
    const unsigned char vid[6] = {
        static_cast<unsigned char>(record.vid & 0xFF),   static_cast<unsigned char>((record.vid >> 8) & 0xFF),
        static_cast<unsigned char>(record.pid & 0xFF),   static_cast<unsigned char>((record.pid >> 8) & 0xFF),
        static_cast<unsigned char>(record.revId & 0xFF), static_cast<unsigned char>((record.revId >> 8) & 0xFF),
    };
    file.writeAt(addressOf(c, "Vid"), vid, 6);

    if (yShift && c.chipModel == kChipKez) {
        const auto it = c.specialParamIndex.find("I2CMultiSlaveYShift");
        if (it != c.specialParamIndex.end()) {
            const FwRecord r = c.table->getRecord(it->second);
            if (it->second < c.table->getCount() && std::strcmp(r.name, "I2CMultiSlaveYShift") == 0
                && static_cast<size_t>(b) < r.values.size()) {
                const unsigned char v = static_cast<unsigned char>(r.values[static_cast<size_t>(b)]);
                file.writeAt(timeAddress + 9, &v, 1);
            }
        }
    }
    const bool written = file.close();
    return c.checkWorkingCopyWrite(b, written, file.changed(), file.skipped());
}

} // namespace fwimages

int FwRecordController::buildTimeAddress() const
{
    if (offlineTableType == 5 && fwIdAddressMap)
        return fwIdAddressMap->getAddress("BuildTime");
    return 0x8020;
}

void FwRecordController::readFwId()
{
    readFwIdOfBin(getSelectedBin(0));
}

void FwRecordController::readFwIdOfBin(int b)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (!validImage(*this, b))
        return;
    // A working copy of another size no longer holds the image: the identity
    // kept for it stays, and a save once the copy is back writes that.
    if (static_cast<size_t>(b) < workingCopies.size() && workingCopies[static_cast<size_t>(b)].resized())
        return;
    ImageFile file;
    if (!openWorkingCopy(b, false, file))
        return;
    if (fwIds.size() <= static_cast<size_t>(b))
        fwIds.resize(static_cast<size_t>(b) + 1);
    if (binTexts.size() <= static_cast<size_t>(b))
        binTexts.resize(static_cast<size_t>(b) + 1);
    FwIdRecord& id = fwIds[static_cast<size_t>(b)];
    BinDisplayText& text = binTexts[static_cast<size_t>(b)];

    const IdBlock block = readIdBlock(*this, file);
    text.fwIdText = "Firmware ID:";
    char hex[8];
    for (const unsigned char byte : block.bytes) {
        std::snprintf(hex, sizeof hex, " %02x", byte);
        text.fwIdText += hex;
    }

    ctrlChipFound = false;
    ctrlChipColumn = -1;
    if (offlineTableType == 5) {
        for (int i = 0; i < ctrlPinCount && static_cast<size_t>(i) < ctrlPins.size(); ++i) {
            if (ctrlPins[static_cast<size_t>(i)].id == block.at(0)) {
                ctrlChipColumn = i;
                ctrlChipFound = true;
                break;
            }
        }
    }
    rxPins.selectById(block.at(0), b);
    if (offlineTableType == 5) {
        unsigned char tx = 0;
        file.readAt(addressOf(*this, "HVDD_CHIPID"), &tx, 1);
        txPins.selectById(tx, b);
    }

    const PinAssignmentChip* chip = rxPins.currentChip();
    std::memset(id.chipId, 0, sizeof id.chipId);
    if (chip)
        std::strncpy(id.chipId, chip->name, sizeof id.chipId - 1);
    text.chipText = id.chipId;

    std::memset(id.itoVendor, 0, sizeof id.itoVendor);
    std::memset(id.itoSize, 0, sizeof id.itoSize);
    for (size_t i = 4, n = 0; i <= 7; ++i)
        if (printable(block.at(i)))
            id.itoVendor[n++] = static_cast<char>(block.at(i));
    for (size_t i = 1, n = 0; i <= 3; ++i)
        if (printable(block.at(i)))
            id.itoSize[n++] = static_cast<char>(block.at(i));
    id.taskId = block.at(8) * 256 + block.at(9);
    if (chipModel == kChipKez) {
        id.chipType = block.at(10) >> 4;
        id.minorVersionId = block.at(10) & 0x0F;
        id.versionId = block.at(11);
    } else {
        id.chipType = block.at(11);
        id.versionId = block.at(12);
        id.minorVersionId = block.at(13);
    }

    unsigned char time[6];
    file.readAt(buildTimeAddress(), time, 6);
    id.buildYear = time[0] * 256 + time[1];
    id.buildMonth = time[2];
    id.buildDay = time[3];
    id.buildHour = time[4];
    id.buildMinute = time[5];

    unsigned char vid[6];
    file.readAt(addressOf(*this, "Vid"), vid, 6);
    id.vid = vid[1] * 256 + vid[0];
    id.pid = vid[3] * 256 + vid[2];
    id.revId = vid[5] * 256 + vid[4];
    unsigned char hvdd = 0;
    file.readAt(addressOf(*this, "HVDD_CHIPID"), &hvdd, 1);
    id.hvddChipId = hvdd;
    unsigned char setting[2];
    file.readAt(addressOf(*this, "FwSettingId"), setting, 2);
    id.fwSettingId = setting[0] * 256 + setting[1];
    file.close();

    text.fileNameText = "(" + makeFwFileNameOfBin(true, b) + ")";
}

void FwRecordController::writeFwId(const FwIdRecord& record)
{
    const int b = getSelectedBin(0);
    if (b < 0 || static_cast<size_t>(b) >= fwIds.size())
        return;
    fwIds[static_cast<size_t>(b)] = record;
    fwimages::writeIdentity(*this, record, b, false);
}

void FwRecordController::writeFwIdBlock(const FwIdRecord& record, int b)
{
    if (b < 0 || static_cast<size_t>(b) >= fwIds.size())
        return;
    fwIds[static_cast<size_t>(b)] = record;
    fwimages::writeIdentity(*this, record, b, true);
}

void FwRecordController::writeFwIdCommonFields(const FwIdRecord& record, int b)
{
    if (b < 0 || static_cast<size_t>(b) >= fwIds.size())
        return;
    FwIdRecord& id = fwIds[static_cast<size_t>(b)];
    FwIdRecord shared = id;
    if (shared.chipType == 1 && shared.pid != record.pid)
        shared.pid = record.pid;
    shared.revId = record.revId;
    std::memcpy(shared.itoVendor, record.itoVendor, sizeof shared.itoVendor);
    std::memcpy(shared.itoSize, record.itoSize, sizeof shared.itoSize);
    shared.taskId = record.taskId;
    shared.versionId = record.versionId;
    shared.minorVersionId = record.minorVersionId;
    // An image that holds every shared field already is left alone: writing
    // its identity again would only put 0 where the image holds bytes the
    // identity does not read (0xFF padding, a 0 between letters).
    if (shared == id)
        return;
    id = shared;
    fwimages::writeIdentity(*this, id, b, false);
}

bool FwRecordController::stampBuildTime(int selection)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const int b = getSelectedBin(selection);
    if (b < 0 || static_cast<size_t>(b) >= fwIds.size())
        return false;
    selectChipsOf(b);
    FwIdRecord copy = fwIds[static_cast<size_t>(b)];
    copy.setBuildTime(platform::localTime());
    fwIds[static_cast<size_t>(b)] = copy;
    return fwimages::writeIdentity(*this, copy, b, true);
}

void FwRecordController::readBuildCount()
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const int b = getSelectedBin(0);
    if (!validImage(*this, b))
        return;
    ImageFile file;
    unsigned char bytes[2] = {};
    if (openWorkingCopy(b, false, file))
        file.readAt(addressOf(*this, "BuildCount"), bytes, 2);
    if (buildCounts.size() <= static_cast<size_t>(b))
        buildCounts.resize(static_cast<size_t>(b) + 1, 0);
    buildCounts[static_cast<size_t>(b)] = bytes[0] * 256 + bytes[1];
}

bool FwRecordController::writeBuildCount(int count, int b)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (!validImage(*this, b))
        return false;
    ImageFile file;
    if (!openWorkingCopy(b, true, file))
        return checkWorkingCopyWrite(b, false);
    const unsigned char bytes[2] = {static_cast<unsigned char>((count >> 8) & 0xFF),
                                    static_cast<unsigned char>(count & 0xFF)};
    // A count beyond the end of the image is skipped, like every such write.
    file.writeAt(addressOf(*this, "BuildCount"), bytes, 2);
    const bool written = file.close();
    return checkWorkingCopyWrite(b, written, file.changed(), file.skipped());
}

bool FwRecordController::checkUsbDescId(const char* path)
{
    if (!hasUsbDescId || !anyTableLoaded || offlineTableType == 0)
        return true;
    unsigned char bytes[4] = {};
    {
        ImageFile file;
        if (file.open(path, false))
            file.readAt(addressOf(*this, "UsbDescId"), bytes, 4);
    }
    char text[5] = {};
    for (int i = 0; i < 4; ++i)
        text[i] = bytes[i] <= 9 ? static_cast<char>('0' + bytes[i]) : static_cast<char>(bytes[i]);
    if (std::strncmp(text, usbDescId, 4) == 0)
        return true;
    if (settings::OfflineToolKeys(settingsFile).usbDescIdMismatchWarning()) {
        char message[160];
        std::snprintf(message, sizeof message, "USBDescId on bin : %s is different from current one : %s", text,
                      usbDescId);
        prompt.show(message);
    }
    return false;
}

bool FwRecordController::idBlockChanged()
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    for (const int b : selectedBins) {
        if (!validImage(*this, b) || static_cast<size_t>(b) >= binNames.size())
            continue;
        const std::string folder = platform::dirOfPath(workBinPaths[static_cast<size_t>(b)]);
        const std::string& name = binNames[static_cast<size_t>(b)];
        const std::string source = folder.empty() ? name : folder + "/" + name;
        ImageFile working;
        ImageFile original;
        if (!openWorkingCopy(b, false, working) || !original.open(source, false))
            continue;
        const IdBlock a = readIdBlock(*this, working);
        const IdBlock o = readIdBlock(*this, original);
        if (a.valid != o.valid || a.bytes != o.bytes)
            return true;
    }
    return false;
}
