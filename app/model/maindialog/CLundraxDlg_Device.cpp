// The main dialog's on-line commands: Connect, Reinitial, Write New Value to
// Ram and Close Device, with the RAM read and write workers they start.
//
// The workers run on a thread of their own (one at a time, see WorkerThread)
// and reach the windows only by posting: the progress messages to the
// progress window, the done message to the dialog, which clears `busy` on the
// UI thread. Their record stores go through the record table, whose pages
// carry the updates to the UI thread and wait there; their message boxes go
// through the prompt, which does the same. Neither holds a lock meanwhile.

#include "app/model/maindialog/CLundraxDlg.h"

#include "app/model/device/ChipIndex.h"
#include "app/model/dialogs/ProgressState.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/ostrel/Ostrel.h"

#include <cstdio>

namespace {

// Reinitial's pause between closing the device and connecting again.
constexpr int kReinitPauseMs = 2000;
// Bytes of the firmware id shown.
constexpr int kFirmwareIdShown = 12;
// The register table file type of the on-line format (a section table is 0).
constexpr int kOnlineTableFileType = 1;

// "Firmware ID:" and the first bytes of the id, each as a blank and a
// lower-case hexadecimal pair.
std::string firmwareIdText(const FirmwareIdBuffer& id)
{
    std::string text = "Firmware ID:";
    char pair[4];
    for (int i = 0; i < kFirmwareIdShown; ++i) {
        std::snprintf(pair, sizeof pair, " %02x", id[static_cast<std::size_t>(i)]);
        text += pair;
    }
    return text;
}

int recordCount(const FwRecordController& controller)
{
    return controller.getRecordTable()->getCount();
}

} // namespace

void CLundraxDlg::registerDeviceHandlers()
{
    setHandler(kConnect, ControlEvent::Clicked, [this] { connectDevice(); });
    setHandler(kReinitial, ControlEvent::Clicked, [this] { reinitialDevice(); });
    setHandler(kWriteNewValue, ControlEvent::Clicked, [this] { OnBnClickedWriteNewValue(); });
    setHandler(kCloseDevice, ControlEvent::Clicked, [this] { closeDeviceAndClear(); });
}

// The on-line table's name as the field shows it, at most 255 characters.
void CLundraxDlg::setChipIndexFromTableName()
{
    const std::string name = controls_.text(kOnlineTableName).substr(0, 255);
    if (const int index = chipIndexFromTableName(name); index != 0)
        IO_SetChipIndex(index);
}

void CLundraxDlg::closeDeviceAndClear()
{
    const bool closed = controller.closeDevice();
    controller.clearRamValues();
    if (!closed)
        prompt.show("Closing device connection and enabling reporting points failed");
}

void CLundraxDlg::connectDevice()
{
    closeDeviceAndClear();
    // The chip is chosen before the device is opened, so the open addresses it.
    setChipIndexFromTableName();
    if (!controller.openDevice()) {
        prompt.show("Device connection failed");
    } else if (settings::isQueryRecalOn(queryRecal_) && !controller.isRecalibrationDone()) {
        prompt.show("Recalibration not done. Please wait");
        controller.closeDevice();
    } else {
        FirmwareIdBuffer id{};
        const int result = controller.readFirmwareId(id);
        if (result < 0) {
            prompt.show("Read firmware id failed, error type = " + readMemoryErrorText(result));
            closeDeviceAndClear();
        } else {
            setItemText(kFirmwareIdText, firmwareIdText(id));
            for (int button : {kReinitial, kWriteNewValue, kDumpChangedValue, kCopyRomToBin})
                controls_.enable(button, true);
        }
    }
    // The device as it stands now decides, not how the steps above went.
    if (controller.isOnlineTableLoaded() && controller.isDeviceOpen()) {
        startReadValues();
        warnChannelOverStd();
    }
}

void CLundraxDlg::warnChannelOverStd()
{
    if (controller.onlineTableType != kOnlineTableFileType
        || !settings::OfflineToolKeys(offlineSettingsFile()).channelOverStdWarning())
        return;
    // The RAM values are those of the read before this one (the worker just
    // started updates them as it goes).
    std::string text;
    if (controller.maxItoLine < controller.ramItoLines.load())
        text += "MAX_ITO_LINE  < ItoLines\n";
    if (controller.maxWSize < controller.ramPanelWidth.load())
        text += "MAX_W_SIZE  < PanelLength[AXIS_NUM][0]\n";
    if (controller.maxHSize < controller.ramPanelHeight.load())
        text += "MAX_H_SIZE  < PanelLength[AXIS_NUM][1]\n";
    if (!text.empty())
        prompt.show(text);
}

void CLundraxDlg::reinitialDevice()
{
    controller.disableReportToOs();
    controller.reinitDevice();
    closeDeviceAndClear();
    platform::sleepMs(kReinitPauseMs);
    connectDevice();
    controller.enableReportToOs();
}

void CLundraxDlg::prepareProgress(const std::string& text, int range)
{
    if (!progress)
        return;
    progress->setText(text);
    progress->setPos(0);
    progress->setRange(range);
}

void CLundraxDlg::startReadValues()
{
    const int count = recordCount(controller);
    if (!controller.isDeviceOpen() || count < 1 || busy != 0)
        return;
    busy = 1;
    controller.clearHistory();
    prepareProgress("Reading parameter values, please waiting...", count);
    worker_.start([this] { ReadValuesThreadProc(this); });
}

void CLundraxDlg::OnBnClickedWriteNewValue()
{
    const int changed = controller.getRecordTable()->withRecords([](const FwRecord* records, int count) {
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += records[i].changed ? 1 : 0;
        return n;
    });
    if (changed < 1 || busy != 0)
        return;
    busy = 1;
    prepareProgress("Writing parameter values, please waiting...", changed);
    worker_.start([this] { WriteValuesThreadProc(this); });
}

void CLundraxDlg::waitForWorker()
{
    worker_.wait();
}

void CLundraxDlg::postProgressMessage(int message, long lParam)
{
    // The progress window is set up before any worker starts and goes only
    // after the last one has been waited for.
    if (progress)
        progress->postMessage(message, lParam);
}

int ReadValuesThreadProc(CLundraxDlg* dlg)
{
    FwRecordController& controller = dlg->controller;
    if (controller.isOnlineTableLoaded())
        controller.disableReportToOs();
    dlg->postProgressMessage(WM_PROGRESS_SHOW);
    {
        // Each working copy is written once, when every record is stored.
        FwRecordController::ImageWriteBatch batch(controller);
        for (int i = 0; i < recordCount(controller); ++i) {
            // A failed read is not stored and not told.
            controller.readRecordFromRam(i, true);
            dlg->postProgressMessage(WM_PROGRESS_STEP, i);
        }
    }
    dlg->postProgressMessage(WM_PROGRESS_DONE);
    dlg->postMessage(WM_PROGRESS_DONE);
    controller.reloadPages();
    if (controller.isOnlineTableLoaded())
        controller.enableReportToOs();
    return 0;
}

int WriteValuesThreadProc(CLundraxDlg* dlg)
{
    FwRecordController& controller = dlg->controller;
    if (controller.isOnlineTableLoaded())
        controller.disableReportToOs();
    dlg->postProgressMessage(WM_PROGRESS_SHOW);
    int written = 0;
    for (int i = 0; i < recordCount(controller); ++i) {
        if (!controller.getRecord(i).changed)
            continue;
        // A failed write (a device that will not open included) has told the
        // user; it and the records after it keep their new values.
        std::string value;
        if (controller.writeRecordToRam(i, false, &value) < 0)
            break;
        // A new value typed for the record meanwhile stays for the next write.
        controller.rereadRecordFromRam(i, true, value.c_str());
        controller.recordRamWrite(i);
        dlg->postProgressMessage(WM_PROGRESS_STEP, written);
        ++written;
    }
    dlg->postProgressMessage(WM_PROGRESS_DONE);
    dlg->postMessage(WM_PROGRESS_DONE);
    if (controller.isOnlineTableLoaded())
        controller.enableReportToOs();
    return 0;
}
