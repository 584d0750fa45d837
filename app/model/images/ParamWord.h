#pragma once

// Where a parameter's value lies in its 32-bit image word, and how a new value
// is put back without touching the neighbouring bits.
//
//  define      bit lsb + 24, `bits` bits wide
//  byte field  byte offset `lsb` counted from the most significant byte,
//              `bits` bytes wide: bit (4 - bytes - offset) * 8
//  bit field   bit lsb, `bits` bits wide
//
// A field that does not fit in its word (lsb >= 32, a define with lsb >= 8,
// offset + bytes > 4, negative numbers, a byte field of no bytes) is "outside":
// it reads as 0 and is never written.

#include <cstdint>

namespace paramword {

enum class FieldKind { Define, Byte, Bit };

inline FieldKind kindOf(bool isDefine, bool byteMode)
{
    return isDefine ? FieldKind::Define : (byteMode ? FieldKind::Byte : FieldKind::Bit);
}

// 2^n - 1 taken to 32 bits: n >= 32 gives all ones, n <= 0 gives 0.
uint32_t mask(int n);

struct FieldPos {
    bool inside;      // false: the field lies (partly) outside the word
    int shift;        // bit position of the field's lowest bit
    int width;        // width in bits
};

FieldPos fieldPos(FieldKind kind, int lsb, int bits);

// The field's value in word; 0 for a field outside the word.
uint32_t extractField(uint32_t word, FieldKind kind, int lsb, int bits);

// The word with the field replaced by value cut to the field's width. False,
// and out untouched, for defines (never written) and fields outside the word.
// A 32-bit bit field replaces the whole word.
bool insertField(uint32_t word, uint32_t value, FieldKind kind, int lsb, int bits, uint32_t* out);

inline uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void writeBigEndian32(uint32_t w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

// A record's off-line address text is in use when it is not empty and does
// not begin with a tab.
inline bool hasAddress(const char* text)
{
    return text && text[0] != '\0' && text[0] != '\t';
}

// The address text read as a hexadecimal number of at most 10 characters,
// an optional "0x" prefix included (as "0x%08x" writes it); reading stops at
// the first non-hex character.
uint32_t parseAddress(const char* text);

} // namespace paramword
