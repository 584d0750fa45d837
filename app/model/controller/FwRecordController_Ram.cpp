// The controller's road to the connected controller's RAM: opening and
// closing the device, reading and writing records' fields, copying the RAM
// values into an image, and the thin forwarders to the device.

#include "app/model/controller/FwRecordController.h"
#include "app/model/device/RamValueText.h"

#include <cstring>

namespace {

constexpr const char* kDefineGroup = "DefineTable";
// writeParamToRam's result when the device cannot be opened.
constexpr int kOpenFailed = -1;

} // namespace

// ---- Device ----

bool FwRecordController::openDevice()
{
    const bool ok = device.open();
    updatePagesDeviceOpen();
    return ok;
}

bool FwRecordController::closeDevice()
{
    const bool ok = device.close();
    updatePagesDeviceOpen();
    return ok;
}

bool FwRecordController::isDeviceOpen() const
{
    return device.isOpen();
}

bool FwRecordController::disableReportToOs()
{
    return device.disableReportToOs();
}

bool FwRecordController::enableReportToOs()
{
    return device.enableReportToOs();
}

int FwRecordController::reinitDevice()
{
    return device.reinitDevice();
}

int FwRecordController::setRawMode()
{
    return device.setRawMode();
}

bool FwRecordController::isRecalibrationDone()
{
    return device.isRecalibrationDone();
}

int FwRecordController::readFirmwareId(FirmwareIdBuffer& buffer)
{
    return device.readFirmwareId(buffer);
}

void FwRecordController::setProgressFactory(ProgressFactory* factory)
{
    progressFactory = factory;
    device.setProgressFactory(factory);
}

void FwRecordController::clearRamValues()
{
    table->clearRamValues();
}

int FwRecordController::indexOfSerialNum(int serial) const
{
    return table->indexOfSerialNum(serial);
}

// ---- Controller RAM ----

int FwRecordController::readParamFromRam(FwRecord& record, bool quiet)
{
    setText(record.currentValue, "");
    if (!device.isOpen())
        return 0;
    const uint32_t address = ramtext::parseAddress(record.onlineAddress);
    uint32_t value = 0;
    int result = 0;
    // A define is a bit field of the byte at its own address, read from the
    // aligned word that holds that byte.
    if (std::strcmp(record.group, kDefineGroup) == 0)
        result = device.readValue(address & ~3u, value, record.byteOffset, record.byteLength, address, true);
    else
        result = device.readValue(address, value, record.byteOffset, record.byteLength, address, false);
    if (result >= 0) {
        setText(record.currentValue, ramtext::format(value).c_str());
        return result;
    }
    setText(record.currentValue, "miss");
    if (!quiet)
        prompt.show("Read Failed at " + std::string(record.onlineAddress) + ", error type = "
                    + readMemoryErrorText(result));
    return result;
}

int FwRecordController::writeParamToRam(FwRecord record, bool quiet)
{
    // The pages are not told: the open is only for this write.
    if (!device.isOpen() && !device.open()) {
        prompt.show("Open Device Fail!");
        return kOpenFailed;
    }
    const uint32_t address = ramtext::parseAddress(record.onlineAddress);
    const int result = device.writeField(address, ramtext::parseDecimal(record.newValue), record.byteOffset,
                                         record.byteLength);
    if (result < 0 && !quiet)
        prompt.show("Write Failed " + std::string(record.onlineAddress) + ", error type = "
                    + readMemoryErrorText(result));
    return result;
}

int FwRecordController::readRecordFromRam(int index, bool quiet)
{
    if (index < 0 || index >= table->getCount())
        return 0;
    FwRecord record = table->getRecord(index);
    const int result = readParamFromRam(record, quiet);
    if (result < 0)
        return result;
    if (device.isOpen()) {
        const int value = static_cast<int>(ramtext::parseDecimal(record.currentValue));
        if (std::strcmp(record.name, "ItoLines") == 0)
            ramItoLines = value;
        else if (std::strcmp(record.name, "PanelLength[AXIS_NUM][0]") == 0)
            ramPanelWidth = value;
        else if (std::strcmp(record.name, "PanelLength[AXIS_NUM][1]") == 0)
            ramPanelHeight = value;
    }
    // The read owns only the value read. It goes into the record as it
    // stands now: what the user stored on it while the device was read (a
    // description, an image value, a new value) stays.
    table->updateRecord(index, record.serialNum,
                        [&record](FwRecord& stored) { setText(stored.currentValue, record.currentValue); }, true);
    return result;
}

void FwRecordController::rereadRecordFromRam(int index, bool quiet, const char* written)
{
    if (index < 0 || index >= table->getCount())
        return;
    FwRecord record = table->getRecord(index);
    setText(record.pastValue, record.currentValue);
    readParamFromRam(record, quiet);
    // The two values go into the record as it stands now, like a read's. A
    // new value the user gave it while it was written and read back stays
    // pending for the next write.
    table->updateRecord(index, record.serialNum,
                        [&record, written](FwRecord& stored) {
                            setText(stored.pastValue, record.pastValue);
                            setText(stored.currentValue, record.currentValue);
                            if (!written || std::strncmp(stored.newValue, written, sizeof stored.newValue) == 0) {
                                setText(stored.newValue, "");
                                stored.changed = false;
                            }
                            stored.written = true;
                        },
                        true);
}

int FwRecordController::writeRecordToRam(int index, bool quiet, std::string* written)
{
    if (index < 0 || index >= table->getCount())
        return 0;
    const FwRecord record = table->getRecord(index);
    if (written)
        *written = textOf(record.newValue);
    return writeParamToRam(record, quiet);
}

void FwRecordController::copyRomToBin()
{
    const int bin = getSelectedBin(0);
    if (!onlineTableLoaded || !offlineTableLoaded || !binLoaded || !device.isOpen() || bin < 0)
        return;
    const int count = getRecordCount();
    romCopyProgress = progressFactory ? progressFactory->create() : nullptr;
    if (romCopyProgress)
        romCopyProgress->start("ReadFirmwareMem...", count);
    {
        // The images are written once, when every record is stored.
        ImageWriteBatch batch(*this);
        for (int i = 0; i < count; ++i) {
            // The record is read and stored at the same table index.
            const int index = getTableIndex(i);
            FwRecord record = table->getRecord(index);
            // Skipped: records outside the table, records of one table only,
            // values never read ("miss", empty) and records without a value for
            // this image.
            if (index >= 0 && record.onlineAddress[0] && record.offlineAddress[0]
                && ramtext::isDecimal(record.currentValue) && bin < static_cast<int>(record.values.size())) {
                record.values[static_cast<size_t>(bin)] = static_cast<int>(ramtext::parseDecimal(record.currentValue));
                table->setRecord(index, record, true);
            }
            if (romCopyProgress)
                romCopyProgress->step(i);
        }
    }
    if (romCopyProgress) {
        romCopyProgress->done();
        romCopyProgress.reset();
    }
    reloadPages();
}
