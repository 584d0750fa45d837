// Reading every record of the full 1600-register on-line table from the
// controller's RAM through the Ostrel stand-in, as the read worker does,
// against the same word reads made straight through the library. The
// difference is the program's host-side cost per record.

#include "app/model/FwRecordController.h"
#include "bench/app/FullTables.h"
#include "bench/app/NullPage.h"
#include "platform/ostrel/VirtualController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kRecords = 1600;

// The virtual controller plugged in, its words filled, no call log.
void prepareDevice()
{
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    device.setCallLog(false);
    device.plugIn();
    for (uint32_t k = 0; k < kRecords / 4; ++k)
        device.setWord(0x20000000 + k * 4, 0x01020304 * (k + 1));
}

void perRecord(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
    state.counters["per_record"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadAllRecordsFromRam(benchmark::State& state)
{
    SilentPrompt prompt;
    NullPageFactory<NullPage> pages;
    FwRecordController controller(prompt, pages);
    if (!controller.loadOnlineTable(tables().online.c_str()) || controller.table->getCount() != kRecords) {
        state.SkipWithError("the table did not load");
        return;
    }
    prepareDevice();
    if (!controller.openDevice()) {
        state.SkipWithError("the virtual controller did not open");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(controller.readRecordFromRam(i, true));
    }
    // The last record is the low byte of the last word.
    const uint32_t last = ostrel::VirtualController::instance().word(0x20000000 + (kRecords / 4 - 1) * 4);
    if (std::string(controller.getRecord(kRecords - 1).currentValue) != std::to_string(last & 0xFF))
        state.SkipWithError("the last record read a wrong value");
    perRecord(state);
}
BENCHMARK(BM_ReadAllRecordsFromRam)->Unit(benchmark::kMillisecond);

void BM_ReadAllWordsThroughTheLibrary(benchmark::State& state)
{
    prepareDevice();
    const OstrelHandle h = IO_OpenDevice(0);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            unsigned char word[4];
            benchmark::DoNotOptimize(
                IO_ReadWriteMemData(h, 0x20000000 + static_cast<uint32_t>((i / 4) * 4), 0, 0, word));
            benchmark::DoNotOptimize(word[i % 4]);
        }
    }
    IO_CloseDevice(h);
    perRecord(state);
}
BENCHMARK(BM_ReadAllWordsThroughTheLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
