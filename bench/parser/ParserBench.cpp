// Parsing a full register table (1600 registers, Rx/Tx pin sections and a
// control-pin table), plain and scrambled, against a plain read of the same
// bytes. Items are table rows.

#include "common/textfile/Scramble.h"
#include "parser/CCsvParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A non-empty path marks the entry as built. The size of bytes equals the size of the file on
// disk, so it serves both as the throughput figure and as the read buffer's length.
struct TableFile {
    std::string path;
    std::string bytes;
    int rows = 0;
};

// Adds to rows without resetting it, so the caller passes a zero count. With 1600 registers it
// ends at 1763: 4 header rows, 16 groups, 1600 registers, 32 continuation rows, 90 pin-section
// rows and 21 control-table rows.
std::string generateTable(int& rows)
{
    std::string t;
    // Every row goes through this lambda, which keeps the row count in step with the text;
    // appending to t directly would make the reported items per second wrong.
    auto line = [&](const std::string& s) {
        t += s;
        t += '\n';
        ++rows;
    };
    line("Lundrax,,,,,");
    line("");
    line("Start Address,00008000,,ID Address,00009f00,64,MainCodeID,01 02 05 01,BuildTime,202611150915,,,UsbDescId,"
         "01020304");
    line("Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation");
    char buf[256];
    for (int i = 0; i < kMaxRegisters; ++i) {
        if (i % 100 == 0)
            line("////Group" + std::to_string(i / 100));
        // Four one-byte registers share an aligned address and the default wraps at 256: register
        // 301 gets address 0x0000012c, offset 1 and default 45. Every tenth register names a
        // define.
        std::snprintf(buf, sizeof buf, "0x%08x,%d,%d,Param%d,%d,Description of parameter %d,%s", (i / 4) * 4, i % 4, 1,
                      i, i % 256, i, i % 10 == 0 ? "EN_FEATURE" : "");
        line(buf);
        if (i % 50 == 0)
            line("///continued description text");
    }
    for (const char* kind : {"Rx", "Tx"}) {
        line("");
        line(std::string("Pin Assignment,") + kind);
        std::string chip = "chip", id = "id", pins = "pins";
        for (int k = 0; k < 8; ++k) {
            chip += ",GT" + std::to_string(900 + k);
            // The decimal digits follow a hex prefix, so the ids run from 0x10 to 0x17.
            id += ",0x" + std::to_string(10 + k);
            pins += ",40";
        }
        line(chip);
        line(id);
        line(pins);
        // The 40 rows match the pin counts written above. A row starts with a comma, leaving its
        // first column empty under the labels, and each chip's column is shifted by one: row 0
        // holds CIN0 to CIN7, row 39 CIN39 to CIN46.
        for (int r = 0; r < 40; ++r) {
            std::string row;
            for (int k = 0; k < 8; ++k)
                row += ",CIN" + std::to_string(r + k);
            line(row);
        }
    }
    line("");
    line("Ctrl Pin Table");
    line("chip,VY300,VY301");
    line("id,0x10,0x11");
    line("pins,16,16");
    for (int r = 0; r < 16; ++r)
        line("CTRL" + std::to_string(r) + ",CIN" + std::to_string(r) + ",CIN" + std::to_string(r + 1));
    t.pop_back();   // the control table ends the file; no blank row after it
    return t;
}

// The process id keeps parallel runs from overwriting each other's files. Cleanup calls this again
// to find the files, so the result must depend on nothing that changes during the run.
std::string scratchPath(bool scrambledForm)
{
    return (std::filesystem::temp_directory_path()
            / ("lundrax-bench-" + std::to_string(getpid()) + (scrambledForm ? ".tbl" : ".csv")))
        .string();
}

// Builds each form once per process, on first use, and callers fetch it before their timed loop.
// The static array keeps the returned reference valid when the library calls a benchmark again
// with more iterations.
const TableFile& table(bool scrambledForm)
{
    static TableFile files[2];
    TableFile& f = files[scrambledForm ? 1 : 0];
    if (f.path.empty()) {
        std::string text = generateTable(f.rows);
        // Separators and newlines are scrambled too, byte for byte, so both forms have the same
        // size and row count.
        if (scrambledForm)
            for (char& c : text)
                c = scrambleByte(c);
        f.bytes = text;
        f.path = scratchPath(scrambledForm);
        FILE* out = std::fopen(f.path.c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
    }
    return f;
}

void parse(benchmark::State& state, bool scrambledForm)
{
    const TableFile& f = table(scrambledForm);
    for (auto _ : state) {
        // A fresh parser per iteration puts construction, one lookup and destruction in the
        // measured time. Param1599 is the last of 1600 registers, so finding it shows that the
        // register rows were read to their end; the name has to follow kMaxRegisters.
        auto parser = std::make_unique<CCsvParser>(f.path.c_str());
        if (parser->lookUp("Param1599") == nullptr) {
            state.SkipWithError("table did not parse");
            break;
        }
        benchmark::DoNotOptimize(parser.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * f.rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes.size()));
}

void BM_ParsePlainTable(benchmark::State& state) { parse(state, false); }
void BM_ParseScrambledTable(benchmark::State& state) { parse(state, true); }

// The floor: reading the same bytes from the same file.
void BM_ReadTableBytes(benchmark::State& state)
{
    const TableFile& f = table(false);
    // Allocated once outside the loop, so that only opening, reading and closing are timed.
    std::string buffer(f.bytes.size(), '\0');
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fclose(in);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * f.rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes.size()));
}

BENCHMARK(BM_ParsePlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseScrambledTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTableBytes)->Unit(benchmark::kMicrosecond);

// Tables of n registers in blocks of eight: seven registers that name the
// block's define, then the define (default 0) in a "DefineTable" section of
// its own; without defines that section has another name. Written on first use.
std::map<std::pair<int, bool>, std::string> definesTables;

// The returned reference stays valid as further tables are added, because std::map doesn't move
// its elements.
const std::string& definesTable(int n, bool defines)
{
    std::string& path = definesTables[{n, defines}];
    if (path.empty()) {
        std::string t = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,64,MainCodeID,01 02 05 01,"
                        "BuildTime,202611150915\n"
                        "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
        char buf[160];
        for (int i = 0; i < n; ++i) {
            const int block = i / 8;
            if (i % 8 == 0)
                t += "////Group" + std::to_string(block) + "\n";
            // With i = 15 this writes D1 at offset 1, after Param8 to Param14 have named it. The
            // next group heading then leaves the define's section. Register rows are identical in
            // both variants; only this heading differs.
            if (i % 8 == 7) {
                t += defines ? "////DefineTable\n" : "////Switches\n";
                std::snprintf(buf, sizeof buf, "0x00001000,%d,1,D%d,0,Switch %d,\n", block % 8, block, block);
            } else {
                std::snprintf(buf, sizeof buf, "0x%08x,%d,1,Param%d,%d,Description of parameter %d,D%d\n",
                              (i / 4) * 4, i % 4, i, i % 256, i, block);
            }
            t += buf;
        }
        path = (std::filesystem::temp_directory_path()
                / ("lundrax-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + (defines ? "d" : "p")
                   + ".csv"))
                   .string();
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(t.data(), 1, t.size(), out);
        std::fclose(out);
    }
    return path;
}

void parseDefines(benchmark::State& state, bool defines)
{
    const int n = static_cast<int>(state.range(0));
    const std::string& path = definesTable(n, defines);
    for (auto _ : state) {
        auto parser = std::make_unique<CCsvParser>(path.c_str());
        // The sizes used are multiples of eight, so row n - 1 is a switch and n - 2 the last
        // Param: for n = 200, D24 and Param198.
        if (parser->lookUp(("Param" + std::to_string(n - 2)).c_str()) == nullptr) {
            state.SkipWithError("table did not parse");
            break;
        }
        benchmark::DoNotOptimize(parser.get());
    }
    // Complexity() fits its curve against this n, which counts registers and switches together.
    state.SetComplexityN(n);
}

// One define per eight registers, each after the registers that name it.
void BM_ParseWithDefines(benchmark::State& state) { parseDefines(state, true); }
// The floor: the same rows, none of them a define.
void BM_ParseWithoutDefines(benchmark::State& state) { parseDefines(state, false); }
// Range gives 200, the powers of two 256, 512 and 1024, then 1600. Both benchmarks use the same
// sizes so that they can be compared point by point.
BENCHMARK(BM_ParseWithDefines)->RangeMultiplier(2)->Range(200, 1600)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithoutDefines)->RangeMultiplier(2)->Range(200, 1600)->Complexity()->Unit(benchmark::kMillisecond);

// Deletes the scratch files at normal exit. The object is defined after definesTables and so is
// destroyed before it, while the map can still be walked. Removing a file that no selected
// benchmark wrote just fails, and the result is ignored.
struct Cleanup {
    ~Cleanup()
    {
        for (bool s : {false, true})
            std::remove(scratchPath(s).c_str());
        for (const auto& entry : definesTables)
            std::remove(entry.second.c_str());
    }
} cleanup;

} // namespace

BENCHMARK_MAIN();
