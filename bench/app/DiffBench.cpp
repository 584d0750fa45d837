// The comparison list over two full tables with an image each: a run as Start
// Diff makes it (1600 pairs), as each keystroke in the filter makes it, and a
// copy of every row across, against reading every record of both tables once.

#include "app/model/diff/CDiffDlg.h"
#include "bench/app/FullTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two images for the full off-line table whose bytes differ in every third
// parameter.
struct Images {
    std::string left = (tables().dir / "left.bin").string();
    std::string right = (tables().dir / "right.bin").string();

    Images()
    {
        std::vector<char> bytes(0xA000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 & 0xFF);
        std::ofstream(left, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (std::size_t i = 0x8000; i < bytes.size(); i += 3)
            bytes[i] = static_cast<char>(bytes[i] + 1);
        std::ofstream(right, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

// A comparison window with the full table and an image on each side.
std::unique_ptr<CDiffDlg> loadedWindow(UserPrompt& prompt, UiDispatcher& ui)
{
    static Images images;
    auto dlg = std::make_unique<CDiffDlg>(prompt, ui, (tables().dir / "offlinetool.ini").string());
    dlg->onInitDialog();
    for (auto [group, image] : {std::make_pair(&dlg->experimental, images.left),
                                std::make_pair(&dlg->control, images.right)}) {
        group->loadOfflineTable(tables().offline.c_str());
        group->setBinSelection(1);
        group->loadBin(image.c_str());
    }
    return dlg;
}

void BM_StartDiffOnFullTables(benchmark::State& state)
{
    SilentPrompt prompt;
    InlineDispatcher ui;
    std::unique_ptr<CDiffDlg> dlg = loadedWindow(prompt, ui);
    for (auto _ : state)
        dlg->userClicked(CDiffDlg::kStartDiff);
    if (dlg->list().rowCount() != 1600)
        state.SkipWithError("not every pair listed");
    state.SetItemsProcessed(state.iterations() * 1600);
}
BENCHMARK(BM_StartDiffOnFullTables)->Unit(benchmark::kMillisecond);

void BM_FilterKeystrokeOnFullTables(benchmark::State& state)
{
    SilentPrompt prompt;
    InlineDispatcher ui;
    std::unique_ptr<CDiffDlg> dlg = loadedWindow(prompt, ui);
    dlg->userClicked(CDiffDlg::kOnlyDiff);
    // "Parameter1" passes 711 names of 1600.
    const std::string typed[] = {"P", "Pa", "Par", "Parameter1"};
    std::size_t k = 0;
    for (auto _ : state)
        dlg->userEdited(CDiffDlg::kFilter, typed[k++ % std::size(typed)]);
    state.SetItemsProcessed(state.iterations() * 1600);
}
BENCHMARK(BM_FilterKeystrokeOnFullTables)->Unit(benchmark::kMillisecond);

// "Copy  -->" with every row selected: each row finds its records on both
// sides by name, and each copied value goes into the control image.
void BM_CopyEveryRowAcrossFullTables(benchmark::State& state)
{
    SilentPrompt prompt;
    InlineDispatcher ui;
    std::unique_ptr<CDiffDlg> dlg = loadedWindow(prompt, ui);
    dlg->userClicked(CDiffDlg::kStartDiff);
    std::vector<int> rows(static_cast<std::size_t>(dlg->list().rowCount()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r] = static_cast<int>(r);
    dlg->list().selectOnly(rows);
    for (auto _ : state)
        dlg->userClicked(CDiffDlg::kCopyToControl);
    if (dlg->list().cell(0, CDiffDlg::kColControlValue) != dlg->list().cell(0, CDiffDlg::kColExperimentalValue))
        state.SkipWithError("the first row was not copied");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_CopyEveryRowAcrossFullTables)->Unit(benchmark::kMillisecond);

// Reference: every record of both tables copied out once.
void BM_ReadBothFullTables(benchmark::State& state)
{
    SilentPrompt prompt;
    InlineDispatcher ui;
    std::unique_ptr<CDiffDlg> dlg = loadedWindow(prompt, ui);
    for (auto _ : state) {
        for (FwRecordController* group : {&dlg->experimental, &dlg->control}) {
            for (int i = 0; i < group->getRecordTable()->getCount(); ++i)
                benchmark::DoNotOptimize(group->getRecord(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1600);
}
BENCHMARK(BM_ReadBothFullTables)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
