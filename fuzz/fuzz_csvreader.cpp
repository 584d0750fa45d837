// Fuzzes CsvReader: the first byte picks the enclosure mode, plain or
// scrambled input and the rows to skip; the rest is the file. Fields must never run past their cut:
// in modes 1 and 3 no field holds the separator or the terminator.

#include "common/textfile/CsvReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = 1 + (data[0] & 3) % 3;   // 0: none, 1: required, 2: optional
    const bool tbl = (data[0] & 0x10) != 0;
    const int skip = -(data[0] >> 5);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    FILE* stream = fmemopen(text.data(), text.size(), "rb");
    if (stream == nullptr)
        return 0;

    CsvReader reader;
    reader.isTbl = tbl;
    reader.skipCount = skip;
    reader.setEnclosure('"', mode);
    reader.setFieldSeparator(',');
    reader.setLineTerminator('\n');
    if (!reader.openStream(stream))
        std::abort();

    std::vector<std::string> row;
    size_t rows = 0;
    while (reader.hasMoreRows()) {
        reader.getRow(row);
        if (++rows > text.size() + 1)
            std::abort();   // every row consumes at least one byte
        for (const std::string& field : row) {
            if (field.size() > text.size())
                std::abort();
            if (mode != 2 && (field.find(',') != std::string::npos || field.find('\n') != std::string::npos))
                std::abort();
        }
    }
    return 0;
}
