// Fuzzes CCsvParser on whole table files: the first byte picks .csv or .tbl
// and the header-only or full parse, the rest is the file. Every count must
// stay within its capacity and every text within its field.

#include "parser/CCsvParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

void checkText(const char* field, size_t size)
{
    if (strnlen(field, size) >= size)
        std::abort();
}

void checkTable(const RegisterTable& t)
{
    if (t.registerCount < 0 || t.pinAssignCount < 0 || t.pinAssignCount > kMaxChips || t.pinAssignRxCount < 0
        || t.pinAssignRxCount > kMaxChips || t.pinAssignTxCount < 0 || t.pinAssignTxCount > kMaxChips
        || t.ctrlPinCount < 0 || t.ctrlPinCount > kMaxChips || t.ctrlRowCount < 0 || t.ctrlRowCount > kMaxPinRows)
        std::abort();
    if (t.fileType < -2 || t.fileType > 5)
        std::abort();
    checkText(t.mainCodeId, sizeof t.mainCodeId);
    checkText(t.buildTime, sizeof t.buildTime);
    const int stored = t.registerCount < kMaxRegisters ? t.registerCount : kMaxRegisters;
    for (int i = 0; i < stored; ++i) {
        const Register& r = t.registers[i];
        checkText(r.type, sizeof r.type);
        checkText(r.name, sizeof r.name);
        checkText(r.address, sizeof r.address);
        checkText(r.description, sizeof r.description);
        checkText(r.defineCorrelation, sizeof r.defineCorrelation);
        checkText(r.section, sizeof r.section);
    }
    long sum = 0;
    for (int k = 0; k < t.pinAssignRxCount; ++k)
        for (int row = 0; row < kMaxPinRows; ++row)
            sum += t.pinAssignRx[k].pinList[row];
    for (int k = 0; k < t.ctrlPinCount; ++k)
        for (int row = 0; row < t.ctrlRowCount; ++row)
            sum += t.ctrlPins[k].values[row] + static_cast<long>(t.ctrlRowNames[row].size());
    if (sum == 0x7fffffffffffL)
        std::abort();   // keeps the reads
}

std::string scratchPath(const char* extension)
{
    static const std::string base = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/fuzz_csvparser_" + std::to_string(getpid());
    }();
    return base + extension;
}

} // namespace

// The parser reports every bad table on standard output; keep the fuzzer's
// own report (standard error) readable.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool tbl = (data[0] & 1) != 0;
    const bool headerOnly = (data[0] & 2) != 0;
    const std::string path = scratchPath(tbl ? ".tbl" : ".csv");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    // The parser and the table copy are large: keep their storage mapped
    // from one run to the next.
    alignas(CCsvParser) static unsigned char storage[sizeof(CCsvParser)];
    static RegisterTable* table = new RegisterTable;
    CCsvParser* parser = headerOnly ? new (storage) CCsvParser(path.c_str(), true) : new (storage) CCsvParser(path.c_str());
    *table = parser->getTable();
    checkTable(*table);
    if (table->registerCount > 0) {
        const Register* r = parser->lookUp(table->registers[0].name);
        if (r == nullptr)
            std::abort();
        parser->getParamAddress(table->registers[0].name);
    }
    getChipPin(*table, 0);
    parser->~CCsvParser();
    std::remove(path.c_str());
    return 0;
}
