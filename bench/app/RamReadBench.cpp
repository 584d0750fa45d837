// Reading every record of the full 1600-register on-line table from the
// controller's RAM through the Ostrel stand-in, as the read worker does,
// against the same word reads made straight through the library. The
// difference is the program's host-side cost per record.

#include "app/model/controller/FwRecordController.h"
#include "bench/app/FullTables.h"
#include "bench/app/NullPage.h"
#include "bench/app/VirtualRam.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kRecords = virtualram::kRegisters;
using virtualram::prepareDevice;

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
    if (std::string(controller.getRecord(kRecords - 1).currentValue) != virtualram::lastValue())
        state.SkipWithError("the last record read a wrong value");
    virtualram::countRegisters(state);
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
                IO_ReadWriteMemData(h, virtualram::kFirstWord + static_cast<uint32_t>((i / 4) * 4), 0, 0, word));
            benchmark::DoNotOptimize(word[i % 4]);
        }
    }
    IO_CloseDevice(h);
    virtualram::countRegisters(state);
}
BENCHMARK(BM_ReadAllWordsThroughTheLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
