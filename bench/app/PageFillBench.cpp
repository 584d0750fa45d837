// From loading the full register table with eight images to every page
// filled: with the pages alone, and with their Qt views (offscreen). The
// resident memory after the load is reported beside the time.

#include "app/model/controller/FwRecordController.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterShowPageView.h"
#include "bench/app/QtBenchmarkMain.h"
#include "bench/app/ScratchDir.h"
#include "tests/app/ui/FullTable.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Fixture {
    ScratchDir scratch{"lundrax_page_bench"};
    std::filesystem::path dir = scratch.path;
    std::unique_ptr<fulltable::Files> files = std::make_unique<fulltable::Files>(dir);
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Resident memory of the process in MiB.
double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Loads the table and the images as the main window does; false when any
// of them does not load.
bool loadAll(FwRecordController& c)
{
    const fulltable::Files& files = *fixture().files;
    if (!c.loadOfflineTable(files.table.c_str()))
        return false;
    for (std::size_t b = 0; b < files.images.size(); ++b) {
        c.setBinSelection(static_cast<int>(b) + 1);
        if (!c.loadBin(files.images[b].c_str()))
            return false;
    }
    c.setBinSelection(0);
    return true;
}

void run(benchmark::State& state, UiDispatcher& ui, PageWindowFactory* windows)
{
    SilentPrompt prompt;
    RegisterShowPageFactory pages(ui, prompt, windows);
    double resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<FwRecordController>(prompt, pages);
        c->settingsFile = (fixture().dir / "offlinetool.ini").string();
        state.ResumeTiming();
        if (!loadAll(*c)) {
            state.SkipWithError("the table or an image did not load");
            return;
        }
        auto* all = RegisterShowPageFactory::pageOf(c->pages.front().get());
        benchmark::DoNotOptimize(all->grid().cell(fulltable::kRegisters - 1, 2));
        state.PauseTiming();
        resident = residentMiB();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = fulltable::kDataGroups + 3;
    state.counters["resident_MiB"] = resident;
}

void BM_FullTableToFilledPages(benchmark::State& state)
{
    InlineDispatcher ui;
    run(state, ui, nullptr);
}
BENCHMARK(BM_FullTableToFilledPages)->Unit(benchmark::kMillisecond);

void BM_FullTableToFilledPageViews(benchmark::State& state)
{
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    run(state, ui, &views);
}
BENCHMARK(BM_FullTableToFilledPageViews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
