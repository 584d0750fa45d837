// "Connect to Device & Get Ram Value" on the full 1600-register on-line table
// through the Ostrel stand-in, from the button to the last page update: the
// device opened, the read worker started, every register read and stored, its
// row updated on the UI thread, the pages reloaded and the done message
// handled. Once with the pages' Qt views (offscreen) and the progress window,
// as the program runs, and once without the progress window; once with pages
// without windows and every call made in place; and the stand-in's own calls
// for the same connect and read alone.

#include "app/model/maindialog/CLundraxDlg.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/model/settings/SettingsPaths.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterShowPageView.h"
#include "bench/app/FullTables.h"
#include "bench/app/QtBenchmarkMain.h"
#include "bench/app/VirtualRam.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using virtualram::kFirstWord;
using virtualram::kRegisters;
using virtualram::lastValue;
using virtualram::prepareDevice;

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
    virtualram::countRegisters(state);
}

void BM_ConnectToLastPageUpdate(benchmark::State& state)
{
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    connectAndRead(state, ui, &views, true);
}
BENCHMARK(BM_ConnectToLastPageUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pages' share of the above: their views without the progress window,
// whose bar repaints itself at once as its value moves.
void BM_ConnectToLastPageUpdateWithoutProgressWindow(benchmark::State& state)
{
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    connectAndRead(state, ui, &views, false);
}
BENCHMARK(BM_ConnectToLastPageUpdateWithoutProgressWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConnectToLastPageUpdateWithoutWindows(benchmark::State& state)
{
    InlineDispatcher ui;
    connectAndRead(state, ui, nullptr, false);
}
BENCHMARK(BM_ConnectToLastPageUpdateWithoutWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    virtualram::countRegisters(state);
}
BENCHMARK(BM_StandInCallsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
