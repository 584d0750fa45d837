// Loading a full register table into a controller, against parsing it alone.

#include "app/model/FwRecordController.h"
#include "bench/app/NullPage.h"
#include "parser/CCsvParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// A null page that copies every record of its group on reload, the way a
// page that lists them does.
class ListingPage : public NullPage {
public:
    void setGroup(const std::string& group, bool) override { group_ = group; }
    std::string getGroup() const override { return group_; }
    void setTable(FwRecordTable* table) override { table_ = table; }
    void reload() override
    {
        rows_ = 0;
        int n = table_ ? table_->getCount() : 0;
        for (int i = 0; i < n; ++i) {
            FwRecord r = table_->getRecord(i);
            if (group_.empty() || group_ == r.group)
                ++rows_;
        }
        benchmark::DoNotOptimize(rows_);
    }

private:
    std::string group_;
    FwRecordTable* table_ = nullptr;
    int rows_ = 0;
};

// Full off-line and on-line tables (1600 registers in 16 groups) with the
// same names, written once into a temporary folder.
struct Tables {
    std::filesystem::path dir;
    std::string offline;
    std::string online;

    Tables()
    {
        dir = std::filesystem::temp_directory_path() / ("lundrax_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        offline = (dir / "full_offline.csv").string();
        online = (dir / "full_online.csv").string();
        std::ofstream off(offline, std::ios::binary);
        off << "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,64,MainCodeID,01 02 05 01,"
               "BuildTime,202612011030\n"
               "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
        std::ofstream on(online, std::ios::binary);
        on << "Online Lundrax,,,,,\n\nMainCodeID,01 02 05 01,BuildTime,202612011030\n"
              "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n";
        char row[200];
        for (int i = 0; i < 1600; ++i) {
            if (i % 100 == 0) {
                off << "////Group " << i / 100 << "\n";
                on << "////Group " << i / 100 << "\n";
            }
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Parameter%d,%d,Description of parameter %d,\n",
                          (i / 4) * 4, i % 4, i, i % 200, i);
            off << row;
            std::snprintf(row, sizeof row, "char Parameter%d,0x%08x,%d,1,Live value of parameter %d\n", i,
                          0x20000000 + (i / 4) * 4, i % 4, i);
            on << row;
        }
    }
    ~Tables() { std::filesystem::remove_all(dir); }
};

Tables& tables()
{
    static Tables t;
    return t;
}

// Parse alone, as the load does it. A controller is made and dropped around
// each parse as in the load benchmark, so both run with the same heap (a
// freshly trimmed heap makes every large allocation fault its pages in).
void BM_ParseOfflineTable(benchmark::State& state)
{
    const std::string& path = tables().offline;
    SilentPrompt prompt;
    NullPageFactory<ListingPage> pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<FwRecordController>(prompt, pages);
        state.ResumeTiming();
        auto parser = std::make_unique<CCsvParser>(path.c_str());
        auto table = std::make_unique<RegisterTable>(parser->getTable());
        benchmark::DoNotOptimize(table->registerCount);
        table.reset();
        parser.reset();
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseOfflineTable)->Unit(benchmark::kMillisecond);

void BM_LoadOfflineTable(benchmark::State& state)
{
    const std::string& path = tables().offline;
    SilentPrompt prompt;
    NullPageFactory<ListingPage> pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<FwRecordController>(prompt, pages);
        state.ResumeTiming();
        bool ok = controller->loadOfflineTable(path.c_str());
        benchmark::DoNotOptimize(ok);
        if (!ok || controller->table->getCount() != 1600)
            state.SkipWithError("the table did not load");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadOfflineTable)->Unit(benchmark::kMillisecond);

void BM_MergeOnlineTable(benchmark::State& state)
{
    SilentPrompt prompt;
    NullPageFactory<ListingPage> pages;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<FwRecordController>(prompt, pages);
        controller->loadOfflineTable(tables().offline.c_str());
        state.ResumeTiming();
        bool ok = controller->loadOnlineTable(tables().online.c_str());
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the table did not merge");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeOnlineTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
