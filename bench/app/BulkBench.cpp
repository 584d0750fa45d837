// The program model's bulk paths, each beside the floor it is measured
// against in the same run:
//
//   merging the on-line table with eight images loaded   the same merge with no image loaded
//   setting a 300-row Rx pin order in eight images       writing all 1600 records into them in one pass
//   loading 1, 4 or 8 images into a table with defines   the same table without defines
//   writing all values, 800 records only on line         the same 800 addressed records alone
//   one edit written into eight images                   eight 4-byte writes into open files
//   scoring 1000 tables in 50 folders                    listing them and reading their first 512 bytes
//   loading a table: page faults and stack used          (reported as counters)
//
// Every table has 1600 registers; every image is 40 KiB unless the argument
// says otherwise.

#include "app/model/controller/FwRecordController.h"
#include "bench/app/FullTables.h"
#include "bench/app/NullPage.h"
#include "bench/app/ScratchDir.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kRegisters = 1600;
constexpr int kImages = 8;
constexpr size_t kImageSize = 0xA000;
constexpr int kPinRows = 300;
constexpr int kDefines = 200;

const char* const kOfflineHeader =
    "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,01 02 05 01,BuildTime,202612011030\n"
    "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// `size` bytes of image b: a pattern of its own, with the panel words of the
// pin-order table (width and height 300) at the start of the parameter area.
std::vector<char> imageBytes(int b, size_t size)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(b)) & 0xFF);
    const unsigned char panel[] = {0x01, 0x2C, 0x01, 0x2C};
    std::memcpy(bytes.data() + 0x8000, panel, sizeof panel);
    return bytes;
}

// The tables and images of every benchmark, written once into a temporary
// folder.
struct Files {
    ScratchDir scratch{"lundrax_bulk_bench"};
    std::filesystem::path dir = scratch.path;
    std::string pinTable;        // 300 two-byte ItoOrder rows, Rx chip of 300 pins
    std::string defineTable;     // 200 defines that 1400 registers name
    std::string noDefineTable;   // the same rows, none of them a define
    std::string halfTable;       // the first half of the full off-line table
    std::vector<std::string> images;        // 40 KiB
    std::vector<std::string> largeImages;   // 256 KiB
    std::vector<std::string> searchFolders;
    std::vector<std::string> searchImages;

    Files()
    {
        std::string t = kOfflineHeader;
        t += "////Panel\n0x00000000,0,2,PanelLength[AXIS_NUM][0],300,Width,\n"
             "0x00000000,2,2,PanelLength[AXIS_NUM][1],300,Height,\n////Order\n";
        char row[160];
        for (int k = 0; k < kPinRows; ++k) {
            std::snprintf(row, sizeof row, "0x%08x,%d,2,ItoOrder[%d],%d,Rx pin,\n", 4 + (k / 2) * 4, (k % 2) * 2, k, k);
            t += row;
        }
        for (int i = kPinRows + 2; i < kRegisters; ++i) {
            if (i % 100 == 0)
                t += "////Group" + std::to_string(i / 100) + "\n";
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Param%d,%d,Value %d,\n", 0x400 + (i / 4) * 4, i % 4, i,
                          i % 100, i);
            t += row;
        }
        t += "\n\nPin Assignment,Rx\nchip,REF,ALT\nid,0x28,0x29\npins,300,300\n";
        for (int k = 0; k < kPinRows; ++k)
            t += ",CIN" + std::to_string(k) + ",CIN" + std::to_string(kPinRows - 1 - k) + "\n";
        pinTable = (dir / "pins.csv").string();
        writeText(pinTable, t);

        for (bool defines : {true, false}) {
            std::string d = kOfflineHeader;
            d += defines ? "////DefineTable\n" : "////Switches\n";
            for (int k = 0; k < kDefines; ++k) {
                std::snprintf(row, sizeof row, "0x%08x,%d,1,D%d,%d,Switch,\n", 0x1000 + (k / 8) * 4, k % 8, k, k % 2);
                d += row;
            }
            for (int i = kDefines; i < kRegisters; ++i) {
                if (i % 100 == 0)
                    d += "////Group" + std::to_string(i / 100) + "\n";
                std::snprintf(row, sizeof row, "0x%08x,%d,1,Param%d,%d,Value %d,D%d\n", (i / 4) * 4, i % 4, i, i % 100,
                              i, i % kDefines);
                d += row;
            }
            (defines ? defineTable : noDefineTable) = (dir / (defines ? "defines.csv" : "plain.csv")).string();
            writeText(defines ? defineTable : noDefineTable, d);
        }

        std::string h = kOfflineHeader;
        for (int i = 0; i < kRegisters / 2; ++i) {
            if (i % 100 == 0)
                h += "////Group " + std::to_string(i / 100) + "\n";
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Parameter%d,%d,Description of parameter %d,\n", (i / 4) * 4,
                          i % 4, i, i % 200, i);
            h += row;
        }
        halfTable = (dir / "half.csv").string();
        writeText(halfTable, h);

        for (int b = 0; b < kImages; ++b) {
            for (bool large : {false, true}) {
                const std::string p = (dir / ((large ? "large" : "image") + std::to_string(b) + ".bin")).string();
                const std::vector<char> bytes = imageBytes(b, large ? 256 * 1024 : kImageSize);
                std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                (large ? largeImages : images).push_back(p);
            }
        }

        // 50 folders of 20 tables each (one in ten matches) and an image.
        const std::string header = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,14,MainCodeID,";
        std::string body = "\nAddr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                           "////Group\n";
        for (int i = 0; i < 60; ++i) {
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Param%d,%d,Description of parameter %d,\n", (i / 4) * 4,
                          i % 4, i, i, i);
            body += row;
        }
        std::vector<char> image(0x8100, 0);
        const unsigned char time[] = {0x20, 0x26, 0x12, 0x01, 0x10, 0x30};
        const unsigned char id[] = {0, 1, 2, 1};
        std::memcpy(image.data() + 0x8020, time, sizeof time);
        std::memcpy(image.data() + 0x8040, id, sizeof id);
        for (int f = 0; f < 50; ++f) {
            const std::filesystem::path folder = dir / ("search" + std::to_string(f));
            std::filesystem::create_directories(folder);
            for (int c = 0; c < 20; ++c) {
                const std::string mainCode = c % 10 == 0 ? "00 01 02 01" : "00 01 0" + std::to_string(c % 10) + " 01";
                writeText(folder / ("table" + std::to_string(c) + "_S" + std::to_string(c % 4) + ".csv"),
                          header + mainCode + ",BuildTime,2026.1201.1030" + body);
            }
            const std::string img = (folder / "fw_S1.bin").string();
            std::ofstream(img, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
            searchFolders.push_back(folder.string());
            searchImages.push_back(img);
        }
    }
};

Files& files()
{
    static Files f;
    return f;
}

// A controller with a table and images loaded, every image selected.
struct Loaded {
    SilentPrompt prompt;
    NullPageFactory<NullPage> pages;
    std::unique_ptr<FwRecordController> c = std::make_unique<FwRecordController>(prompt, pages);

    bool load(const std::vector<std::string>& tables, const std::vector<std::string>& images)
    {
        c->settingsFile = (files().dir / "offlinetool.ini").string();
        for (const std::string& t : tables) {
            const bool online = t == ::tables().online;
            if (!(online ? c->loadOnlineTable(t.c_str()) : c->loadOfflineTable(t.c_str())))
                return false;
        }
        for (size_t b = 0; b < images.size(); ++b) {
            c->setBinSelection(static_cast<int>(b) + 1);
            if (!c->loadBin(images[b].c_str()))
                return false;
        }
        c->setBinSelection(0);
        return true;
    }
};

// ---- Merging the on-line table with eight images loaded ----

void mergeOnline(benchmark::State& state, bool withImages)
{
    Loaded l;
    const std::vector<std::string> none;
    if (!l.load({tables().offline}, withImages ? files().images : none)
        || !l.c->loadOnlineTable(tables().online.c_str())) {
        state.SkipWithError("the tables or images did not load");
        return;
    }
    // Merging again does the same record work as the first merge.
    for (auto _ : state)
        benchmark::DoNotOptimize(l.c->loadOnlineTable(tables().online.c_str()));
    state.counters["records"] = kRegisters;
}

void BM_MergeOnlineWithEightImages(benchmark::State& state) { mergeOnline(state, true); }
void BM_MergeOnlineWithoutImages(benchmark::State& state) { mergeOnline(state, false); }
BENCHMARK(BM_MergeOnlineWithEightImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeOnlineWithoutImages)->Unit(benchmark::kMillisecond);

// ---- A 300-row Rx pin order in eight images ----

void BM_RxPinOrder300RowsEightImages(benchmark::State& state)
{
    Loaded l;
    if (!l.load({files().pinTable}, files().images)) {
        state.SkipWithError("the table or images did not load");
        return;
    }
    bool forward = true;
    for (auto _ : state) {
        if (!l.c->setRxPinOrder(forward ? "0~299" : "299~0")) {
            state.SkipWithError("the pin order was refused");
            return;
        }
        forward = !forward;
    }
}
BENCHMARK(BM_RxPinOrder300RowsEightImages)->Unit(benchmark::kMillisecond);

void BM_WriteAll1600RecordsEightImages(benchmark::State& state)
{
    Loaded l;
    if (!l.load({files().pinTable}, files().images)) {
        state.SkipWithError("the table or images did not load");
        return;
    }
    for (auto _ : state)
        l.c->writeAllValuesToBins();
}
BENCHMARK(BM_WriteAll1600RecordsEightImages)->Unit(benchmark::kMillisecond);

// ---- Loading images into a table with and without defines ----

void loadImages(benchmark::State& state, const std::string& table)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> images(files().images.begin(), files().images.begin() + n);
    for (auto _ : state) {
        state.PauseTiming();
        auto l = std::make_unique<Loaded>();
        if (!l->load({table}, {})) {
            state.SkipWithError("the table did not load");
            return;
        }
        state.ResumeTiming();
        for (int b = 0; b < n; ++b) {
            l->c->setBinSelection(b + 1);
            benchmark::DoNotOptimize(l->c->loadBin(images[static_cast<size_t>(b)].c_str()));
        }
        state.PauseTiming();
        l.reset();
        state.ResumeTiming();
    }
    state.counters["images"] = n;
}

void BM_LoadImagesWithDefines(benchmark::State& state) { loadImages(state, files().defineTable); }
void BM_LoadImagesWithoutDefines(benchmark::State& state) { loadImages(state, files().noDefineTable); }
BENCHMARK(BM_LoadImagesWithDefines)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImagesWithoutDefines)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// ---- Writing all values with records only the on-line table knows ----

void writeAll(benchmark::State& state, const std::vector<std::string>& tables)
{
    Loaded l;
    if (!l.load(tables, files().images)) {
        state.SkipWithError("the tables or images did not load");
        return;
    }
    for (auto _ : state)
        l.c->writeAllValuesToBins();
    state.counters["records"] = l.c->table->getCount();
}

// The on-line table first: its last 800 records get no image address from the
// half off-line table merged into it.
void BM_WriteAllWith800OnlineOnlyRecords(benchmark::State& state) { writeAll(state, {tables().online, files().halfTable}); }
void BM_WriteAllSame800AddressedRecordsAlone(benchmark::State& state) { writeAll(state, {files().halfTable}); }
BENCHMARK(BM_WriteAllWith800OnlineOnlyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAllSame800AddressedRecordsAlone)->Unit(benchmark::kMillisecond);

// ---- One edit into eight images ----

void BM_OneEditIntoEightImages(benchmark::State& state)
{
    Loaded l;
    if (!l.load({tables().offline}, state.range(0) > 64 ? files().largeImages : files().images)) {
        state.SkipWithError("the table or images did not load");
        return;
    }
    const int index = 1001;
    FwRecord r = l.c->getRecord(index);
    int v = 0;
    for (auto _ : state) {
        v = (v + 1) & 0xFF;
        for (int& value : r.values)
            value = v;
        l.c->table->setRecord(index, r, true);
    }
    state.counters["image_KiB"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OneEditIntoEightImages)->Arg(40)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_EightWordWritesIntoOpenFiles(benchmark::State& state)
{
    std::vector<int> fds;
    for (const std::string& image : state.range(0) > 64 ? files().largeImages : files().images)
        fds.push_back(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    unsigned char word[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        ++word[3];
        for (int fd : fds)
            benchmark::DoNotOptimize(::pwrite(fd, word, sizeof word, 0x8000 + 1000));
    }
    for (int fd : fds)
        ::close(fd);
    state.counters["image_KiB"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EightWordWritesIntoOpenFiles)->Arg(40)->Arg(256)->Unit(benchmark::kMicrosecond);

// ---- Scoring 1000 candidate tables in 50 folders ----

void BM_ScoreTablesInFiftyFolders(benchmark::State& state)
{
    SilentPrompt prompt;
    NullPageFactory<NullPage> pages;
    FwRecordController c(prompt, pages);
    int matches = 0;
    for (auto _ : state) {
        for (size_t f = 0; f < files().searchFolders.size(); ++f) {
            std::string best;
            matches += c.findTableInFolder(files().searchFolders[f].c_str(), best, files().searchImages[f].c_str()) == 3;
        }
    }
    if (matches != static_cast<int>(state.iterations() * files().searchFolders.size()))
        state.SkipWithError("a folder's matching table was not found");
    state.counters["tables"] = 1000;
}
BENCHMARK(BM_ScoreTablesInFiftyFolders)->Unit(benchmark::kMillisecond);

void BM_ListAndReadFirst512Bytes(benchmark::State& state)
{
    char buffer[512];
    for (auto _ : state) {
        for (const std::string& folder : files().searchFolders) {
            for (const platform::DirEntry& e : platform::listDir(folder)) {
                const int fd = ::open(platform::joinPath(folder, e.name).c_str(), O_RDONLY | O_CLOEXEC);
                benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
                ::close(fd);
            }
        }
    }
}
BENCHMARK(BM_ListAndReadFirst512Bytes)->Unit(benchmark::kMillisecond);

// ---- Loading a table: page faults and stack ----

// Runs `job` on a thread whose 4 MiB stack is filled with a pattern first,
// and returns how many bytes of it the job touched.
template <typename Job>
size_t stackUsed(Job job)
{
    constexpr size_t kStack = 4 << 20;
    void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return 0;
    std::memset(stack, 0xA5, kStack);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, kStack);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<Job*>(arg))();
        return nullptr;
    };
    size_t used = 0;
    if (pthread_create(&thread, &attr, run, &job) == 0) {
        pthread_join(thread, nullptr);
        const unsigned char* p = static_cast<const unsigned char*>(stack);
        size_t untouched = 0;
        while (untouched < kStack && p[untouched] == 0xA5)
            ++untouched;
        used = kStack - untouched;
    }
    pthread_attr_destroy(&attr);
    ::munmap(stack, kStack);
    return used;
}

long minorFaults()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_LoadOfflineTableFaultsAndStack(benchmark::State& state)
{
    SilentPrompt prompt;
    NullPageFactory<NullPage> pages;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<FwRecordController>(prompt, pages);
        state.ResumeTiming();
        const long before = minorFaults();
        benchmark::DoNotOptimize(c->loadOfflineTable(tables().offline.c_str()));
        faults += minorFaults() - before;
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["faults_per_load"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
    FwRecordController c(prompt, pages);
    state.counters["stack_KiB"] =
        static_cast<double>(stackUsed([&] { c.loadOfflineTable(tables().offline.c_str()); })) / 1024.0;
}
BENCHMARK(BM_LoadOfflineTableFaultsAndStack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
