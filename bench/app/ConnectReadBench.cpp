// "Connect to Device & Get Ram Value" on the full 1600-register on-line table
// through the Ostrel stand-in, from the button to the last page update: the
// device opened, the read worker started, every register read and stored, its
// row updated on the UI thread, the pages reloaded and the done message
// handled. Once with the pages' Qt views (offscreen) and the progress window,
// as the program runs; once with pages without windows and every call made
// in place; and the stand-in's own calls for the same connect and read alone.

#include "app/model/CLundraxDlg.h"
#include "app/model/RegisterShowPageFactory.h"
#include "app/model/SettingsPaths.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterShowPageView.h"
#include "bench/app/FullTables.h"
#include "platform/ostrel/VirtualController.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

namespace {

constexpr int kRegisters = 1600;
constexpr uint32_t kFirstWord = 0x20000000;

// The virtual controller plugged in, its words filled, no call log.
void prepareDevice()
{
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    device.setCallLog(false);
    device.plugIn();
    for (uint32_t k = 0; k < kRegisters / 4; ++k)
        device.setWord(kFirstWord + k * 4, 0x01020304 * (k + 1));
}

void perRegister(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRegisters);
    state.counters["per_register"] = benchmark::Counter(
        kRegisters, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The last register's value as the device holds it: the low byte of the last
// word.
std::string lastValue()
{
    const uint32_t word = ostrel::VirtualController::instance().word(kFirstWord + (kRegisters / 4 - 1) * 4);
    return std::to_string(word & 0xFF);
}

void connectAndRead(benchmark::State& state, UiDispatcher& ui, PageWindowFactory* windows, bool progressWindow)
{
    ScratchDir settingsDir{"lundrax_connect_bench"};
    settings::setSettingsFolder(settingsDir.path.string());
    SilentPrompt prompt;
    RegisterShowPageFactory pages(ui, prompt, windows);
    CLundraxDlg dlg(prompt, ui, pages);
    std::unique_ptr<CProgressDlg> progress;
    if (progressWindow) {
        progress = std::make_unique<CProgressDlg>(ui);
        dlg.setProgressWindowMaker([&] { return progress.get(); });
    }
    dlg.onInitDialog();
    if (!dlg.controller.loadOnlineTable(tables().online.c_str())
        || dlg.controller.getRecordTable()->getCount() != kRegisters) {
        state.SkipWithError("the table did not load");
        return;
    }
    dlg.buildTabsAndTree();
    prepareDevice();
    for (auto _ : state) {
        dlg.dispatch(kConnect, ControlEvent::Clicked);
        dlg.waitForWorker();
        // The done message may still wait in the UI thread's queue.
        ui.runUntil([&] { return dlg.busy == 0; });
    }
    if (std::string(dlg.controller.getRecord(kRegisters - 1).currentValue) != lastValue())
        state.SkipWithError("the last register read a wrong value");
    perRegister(state);
}

void BM_ConnectToLastPageUpdate(benchmark::State& state)
{
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    connectAndRead(state, ui, &views, true);
}
BENCHMARK(BM_ConnectToLastPageUpdate)->Unit(benchmark::kMillisecond);

void BM_ConnectToLastPageUpdateWithoutWindows(benchmark::State& state)
{
    InlineDispatcher ui;
    connectAndRead(state, ui, nullptr, false);
}
BENCHMARK(BM_ConnectToLastPageUpdateWithoutWindows)->Unit(benchmark::kMillisecond);

// What Connect and the read worker ask of the stand-in: close nothing, open,
// stop reporting, read the firmware id, stop reporting again, one word read
// per register, resume reporting; then the next Connect's close.
void BM_StandInCallsAlone(benchmark::State& state)
{
    prepareDevice();
    for (auto _ : state) {
        const OstrelHandle h = IO_OpenDevice(0);
        IO_ReportToOS(h, 0, 0);
        unsigned char id[kOstrelMaxDataBlock] = {};
        int length = 0;
        benchmark::DoNotOptimize(IO_ReadData(h, kOstrelFirmwareIdAddress, id, &length));
        IO_ReportToOS(h, 0, 0);
        for (int i = 0; i < kRegisters; ++i) {
            unsigned char word[64] = {};
            benchmark::DoNotOptimize(
                IO_ReadWriteMemData(h, kFirstWord + static_cast<uint32_t>((i / 4) * 4), 0, 0, word));
            benchmark::DoNotOptimize(word[i % 4]);
        }
        IO_ReportToOS(h, 1, 0);
        IO_ReportToOS(h, 1, 0);
        IO_CloseDevice(h);
    }
    perRegister(state);
}
BENCHMARK(BM_StandInCallsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
