/*
 * Turns a field description into a shift and a width, then reads or replaces the field with them.
 * fieldPos() is the one place that decides whether a field is usable, and extractField() and
 * insertField() both go through it. parseAddress() stands apart and reads hexadecimal text.
 */
#include "app/model/images/ParamWord.h"

#include <cctype>

namespace paramword {

uint32_t mask(int n)
{
    if (n <= 0)
        return 0;
    // Shifting a 32-bit value by 32 is undefined in C++, so full width is handled apart.
    if (n >= 32)
        return 0xFFFFFFFFu;
    return (uint32_t(1) << n) - 1;
}

FieldPos fieldPos(FieldKind kind, int lsb, int bits)
{
    FieldPos p{false, 0, 0};
    if (lsb < 0 || bits < 0)
        return p;
    switch (kind) {
    case FieldKind::Define:
        if (lsb + 24 >= 32)
            return p;
        p.shift = lsb + 24;
        p.width = bits;
        break;
    case FieldKind::Byte:
        // The sum is taken in 64 bits so that large arguments cannot overflow int and pass the
        // test.
        if (bits == 0 || static_cast<long long>(lsb) + bits > 4)
            return p;
        // Offsets count from the most significant byte: offset 1 with 2 bytes gives shift (4 - 2 -
        // 1) * 8 = 8 and width 16, which is bits 8 to 23.
        p.shift = (4 - bits - lsb) * 8;
        p.width = 8 * bits;
        break;
    case FieldKind::Bit:
        if (lsb >= 32)
            return p;
        p.shift = lsb;
        p.width = bits;
        break;
    }
    p.inside = true;
    return p;
}

uint32_t extractField(uint32_t word, FieldKind kind, int lsb, int bits)
{
    const FieldPos p = fieldPos(kind, lsb, bits);
    if (!p.inside)
        return 0;
    return (word >> p.shift) & mask(p.width);
}

bool insertField(uint32_t word, uint32_t value, FieldKind kind, int lsb, int bits, uint32_t* out)
{
    if (kind == FieldKind::Define)
        return false;
    const FieldPos p = fieldPos(kind, lsb, bits);
    if (!p.inside)
        return false;
    if (kind == FieldKind::Bit && bits == 32) {
        *out = value;
        return true;
    }
    // keep: every bit of the word outside the field (computed in 64 bits so that
    // a field reaching bit 31 leaves an empty upper part).
    const uint64_t all = 0xFFFFFFFFull;
    // For shift 8 and width 8, upper is 0xFFFF0000 and lower 0xFF, so keep is 0xFFFF00FF. A value
    // of 0x1AB is cut to 0xAB and lands as 0xAB00.
    const uint64_t upper = p.shift + static_cast<long long>(p.width) >= 32 ? 0 : (all << p.shift << p.width) & all;
    const uint64_t lower = (uint64_t(1) << p.shift) - 1;
    const uint32_t keep = static_cast<uint32_t>(upper | lower);
    const uint32_t field = static_cast<uint32_t>((uint64_t(value & mask(p.width)) << p.shift) & all);
    *out = field | (word & keep);
    return true;
}

uint32_t parseAddress(const char* text)
{
    if (!text)
        return 0;
    int i = 0;
    // The prefix counts towards the 10 characters, leaving 8 digits after it. Without a prefix up
    // to 10 digits are read, and v keeps the lowest 32 bits.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        i = 2;
    uint32_t v = 0;
    for (; i < 10 && text[i]; ++i) {
        // The character functions are undefined for negative values, which a plain char may hold.
        const int c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            break;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return v;
}

} // namespace paramword
