/*
 * Table-driven tests for fields packed into a 32-bit word, plus the helpers for masks, big-endian
 * bytes and address texts. Each table row runs through fieldPos, extractField and insertField,
 * which must agree on where a field lies and whether it is inside the word. A successful write is
 * then read back, tying the two directions together.
 */
#include "app/model/images/ParamWord.h"

#include <gtest/gtest.h>

using namespace paramword;

namespace {

// One row of the table, applied to the word 0x12345678. For defines and for fields outside the
// word, `written` is not compared, because insertField must then refuse and leave its output
// alone.
struct FieldCase {
    FieldKind kind;
    int lsb;
    int bits;
    uint32_t read;        // value read from 0x12345678
    uint32_t write;       // value written ...
    uint32_t written;     // ... gives this word (0 when the field is outside)
    bool inside;
};

// Byte fields count from the top: offset 1, length 2 skips 0x12 and yields 0x3456. Bit fields
// count from the lowest bit: lsb 4, width 4 yields 7. An overlong bit field is cut to the word,
// but an overlong byte field counts as outside. The row with length 0x7FFFFFFF would overflow an
// int if offset and length were simply added.
const FieldCase kCases[] = {
    // byte fields: offset counted from the most significant byte
    {FieldKind::Byte, 0, 1, 0x12, 0xAB, 0xAB345678, true},
    {FieldKind::Byte, 3, 1, 0x78, 0xAB, 0x123456AB, true},
    {FieldKind::Byte, 1, 2, 0x3456, 0xBEEF, 0x12BEEF78, true},
    {FieldKind::Byte, 0, 4, 0x12345678, 0xCAFEF00D, 0xCAFEF00D, true},
    {FieldKind::Byte, 2, 1, 0x56, 0x1FF, 0x1234FF78, true},          // cut to the field width
    // bit fields
    {FieldKind::Bit, 4, 4, 0x7, 0xF, 0x123456F8, true},
    {FieldKind::Bit, 0, 32, 0x12345678, 0xDEADBEEF, 0xDEADBEEF, true},
    {FieldKind::Bit, 28, 4, 0x1, 0xA, 0xA2345678, true},              // lsb + bits = 32
    {FieldKind::Bit, 0, 1, 0x0, 0x3, 0x12345679, true},
    {FieldKind::Bit, 0, 70, 0x12345678, 0xDEADBEEF, 0xDEADBEEF, true},  // wider than the word
    // defines: bit lsb + 24 (never written)
    {FieldKind::Define, 4, 4, 0x1, 0, 0, true},
    {FieldKind::Define, 0, 8, 0x12, 0, 0, true},
    // outside the word: read as 0, never written
    {FieldKind::Bit, 32, 1, 0, 1, 0, false},
    {FieldKind::Bit, 40, 4, 0, 1, 0, false},
    {FieldKind::Define, 8, 1, 0, 0, 0, false},
    {FieldKind::Byte, 3, 2, 0, 1, 0, false},
    {FieldKind::Byte, 5, 1, 0, 1, 0, false},
    {FieldKind::Byte, 0, 0, 0, 1, 0, false},
    {FieldKind::Bit, -1, 4, 0, 1, 0, false},
    {FieldKind::Byte, 1, -1, 0, 1, 0, false},
    {FieldKind::Byte, 1, 0x7FFFFFFF, 0, 1, 0, false},
};

} // namespace

TEST(ParamWord, ReadsAndWritesFieldsOfTheWord)
{
    const uint32_t w = 0x12345678;
    for (const FieldCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " lsb " << c.lsb << " bits " << c.bits);
        EXPECT_EQ(fieldPos(c.kind, c.lsb, c.bits).inside, c.inside);
        EXPECT_EQ(extractField(w, c.kind, c.lsb, c.bits), c.read);
        // A marker value, so that a refused write which still touched the output would show.
        uint32_t out = 0x5A5A5A5A;
        const bool wrote = insertField(w, c.write, c.kind, c.lsb, c.bits, &out);
        if (c.kind == FieldKind::Define || !c.inside) {
            EXPECT_FALSE(wrote);
            EXPECT_EQ(out, 0x5A5A5A5Au);
        } else {
            EXPECT_TRUE(wrote);
            EXPECT_EQ(out, c.written);
            // what was written reads back, cut to the field width
            EXPECT_EQ(extractField(out, c.kind, c.lsb, c.bits), c.write & mask(fieldPos(c.kind, c.lsb, c.bits).width));
        }
    }
}

// Widths of 32 and more need their own handling in mask, since shifting a 32-bit value by 32 or
// more is undefined in C++.
TEST(ParamWord, MaskAndBigEndianWords)
{
    EXPECT_EQ(mask(0), 0u);
    EXPECT_EQ(mask(1), 1u);
    EXPECT_EQ(mask(31), 0x7FFFFFFFu);
    EXPECT_EQ(mask(32), 0xFFFFFFFFu);
    EXPECT_EQ(mask(40), 0xFFFFFFFFu);
    const unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(readBigEndian32(bytes), 0x12345678u);
    unsigned char out[4];
    writeBigEndian32(0xA1B2C3D4, out);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[3], 0xD4);
}

// Digits are read as hexadecimal with or without a prefix, and parsing stops at the first other
// character. An empty text parses to 0 just as "0x0" does, so only hasAddress tells a missing
// address from address zero.
TEST(ParamWord, AddressTexts)
{
    EXPECT_EQ(parseAddress("0x00000010"), 0x10u);
    EXPECT_EQ(parseAddress("0X1f"), 0x1Fu);
    EXPECT_EQ(parseAddress("1F0"), 0x1F0u);
    EXPECT_EQ(parseAddress("0x12 junk"), 0x12u);
    EXPECT_EQ(parseAddress("0xFFFFFFFF99"), 0xFFFFFFFFu);   // ten characters at most
    EXPECT_EQ(parseAddress(""), 0u);
    EXPECT_TRUE(hasAddress("0x0"));
    EXPECT_FALSE(hasAddress(""));
    EXPECT_FALSE(hasAddress("\t0x10"));
}
