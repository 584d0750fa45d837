/*
 * Computes the checksum one byte at a time, using a table built at compile time that replaces
 * eight single-bit steps with one lookup.
 */
#include "common/textfile/Crc16.h"

#include <array>

namespace {

constexpr std::array<unsigned short, 256> makeTable()
{
    std::array<unsigned short, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        t[i] = static_cast<unsigned short>(crc & 0xFFFF);
    }
    return t;
}

constexpr std::array<unsigned short, 256> kTable = makeTable();
static_assert(kTable[1] == 0x1021 && kTable[2] == 0x2042 && kTable[0xFF] == 0x1EF0);

} // namespace

int crc16(const char* data, int length, const unsigned short* start)
{
    // Passing an earlier result as start continues the checksum over data split into pieces.
    unsigned crc = start ? *start : 0;
    if (length <= 0 || data == nullptr)
        return static_cast<int>(crc);
    for (int k = 0; k < length; ++k) {
        const unsigned i = ((crc >> 8) ^ static_cast<unsigned char>(data[k])) & 0xFF;
        // From 0, the byte 0x01 selects entry 1 and gives 0x1021.
        crc = ((crc << 8) ^ kTable[i]) & 0xFFFF;
    }
    return static_cast<int>(crc);
}
