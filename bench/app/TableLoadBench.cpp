// Loading a full register table into a controller, against parsing it alone.

#include "app/model/controller/FwRecordController.h"
#include "bench/app/FullTables.h"
#include "bench/app/NullPage.h"
#include "parser/CCsvParser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
        std::unique_ptr<RegisterTable> table(new RegisterTable(parser->getTable()));   // straight into the heap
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
