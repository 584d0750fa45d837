// Loading a full register table with eight firmware images and writing every
// record back into them, against reading and writing the same image bytes
// plainly.

#include "app/model/controller/FwRecordController.h"
#include "bench/app/NullPage.h"
#include "bench/app/ScratchDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRegisters = 1600;
constexpr int kImages = 8;
constexpr size_t kImageSize = 0xA000;

// A byte table of 1600 one-byte registers (four per word) in 16 groups, and
// eight 40 KiB images for it, written once into a temporary folder.
struct Fixture {
    // Must stay declared before dir, which is initialised from its path.
    ScratchDir scratch{"lundrax_image_bench"};
    std::filesystem::path dir = scratch.path;
    std::string table;
    std::vector<std::string> images;

    Fixture()
    {
        table = (dir / "full.csv").string();
        std::ofstream t(table, std::ios::binary);
        t << "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,01 02 05 01,"
             "BuildTime,202611150915\n"
             "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
        char row[128];
        for (int i = 0; i < kRegisters; ++i) {
            if (i % 100 == 0)
                t << "////Group" << i / 100 << "\n";
            // The address is i rounded down to a multiple of four and the offset is the remainder,
            // so i = 1599 becomes 0x0000063c, offset 3, default 99.
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Param%d,%d,Value %d,\n", (i / 4) * 4, i % 4, i, i % 100, i);
            t << row;
        }
        t.close();
        for (int b = 0; b < kImages; ++b) {
            const std::string path = (dir / ("image" + std::to_string(b) + ".bin")).string();
            std::vector<char> bytes(kImageSize);
            // The pattern repeats every 256 bytes, and b shifts it so that the images differ at
            // every offset: byte 100 of image 3 is 703 & 0xFF = 191.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(b)) & 0xFF);
            // The temporary stream closes at the end of this statement, so the image is complete
            // on disk before its path is listed.
            std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            images.push_back(path);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadTableAndEightImagesThenWriteAll(benchmark::State& state)
{
    // The first call builds the files, so it stays ahead of the timed loop. The controller is made
    // and destroyed inside the loop, and both count towards the time.
    Fixture& f = fixture();
    SilentPrompt prompt;
    NullPageFactory<NullPage> pages;
    for (auto _ : state) {
        FwRecordController c(prompt, pages);
        // Set before any load, so that the settings path lies in the scratch folder and is removed
        // with it.
        c.settingsFile = (f.dir / "offlinetool.ini").string();
        if (!c.loadOfflineTable(f.table.c_str())) {
            state.SkipWithError("table not loaded");
            return;
        }
        for (int b = 0; b < kImages; ++b) {
            // Selections count from 1 while the vector counts from 0: images[0] is loaded under
            // selection 1 and images[7] under selection 8.
            c.setBinSelection(b + 1);
            if (!c.loadBin(f.images[static_cast<size_t>(b)].c_str())) {
                state.SkipWithError("image not loaded");
                return;
            }
        }
        // The loop leaves the selection at 8; 0 is none of the numbers the images were loaded
        // under.
        c.setBinSelection(0);
        c.writeAllValuesToBins();
        benchmark::DoNotOptimize(c.getRecord(kRegisters - 1).values.size());
    }
    state.counters["images"] = kImages;
    state.counters["records"] = kRegisters;
}
BENCHMARK(BM_LoadTableAndEightImagesThenWriteAll)->Unit(benchmark::kMillisecond);

// The same files plainly: each image read and written as its working copy,
// then the working copy read and written again (the write-back).
void BM_PlainReadWriteOfTheSameImages(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        for (int b = 0; b < kImages; ++b) {
            const std::string& src = f.images[static_cast<size_t>(b)];
            const std::string copy = (f.dir / ("plain_" + std::to_string(b) + ".bin")).string();
            // Pass 0 reads the source and writes the copy; pass 1 reads that copy and rewrites it.
            // The sources stay unchanged, and one iteration moves 8 * 2 * 40960 = 655360 bytes
            // each way.
            for (int pass = 0; pass < 2; ++pass) {
                std::ifstream in(pass == 0 ? src : copy, std::ios::binary);
                std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // In pass 1 the input and the output are the same file. All its bytes are already
                // in memory here, so truncating it below loses nothing.
                in.close();
                std::ofstream(copy, std::ios::binary | std::ios::trunc)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                benchmark::DoNotOptimize(bytes.data());
            }
        }
    }
}
BENCHMARK(BM_PlainReadWriteOfTheSameImages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
