/*
 * Pins crc16 to known check values and to its contract for the start value: a null pointer counts
 * as zero, the pointed-to value stays unchanged, and a result can seed the next call.
 */
#include "common/textfile/Crc16.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc16, PublishedCheckValues)
{
    const unsigned short ffff = 0xFFFF;
    EXPECT_EQ(crc16("123456789", 9, nullptr), 0x31C3);   // CRC-16/XMODEM
    EXPECT_EQ(crc16("123456789", 9, &ffff), 0x29B1);     // CRC-16/CCITT-FALSE
}

TEST(Crc16, SingleBytesGiveTheTableEntries)
{
    const struct {
        unsigned char byte;
        int crc;
    } cases[] = {{0x00, 0x0000}, {0x01, 0x1021}, {0x02, 0x2042}, {0x80, 0x9188}, {0xFF, 0x1EF0}};
    for (const auto& c : cases) {
        const char data = static_cast<char>(c.byte);
        EXPECT_EQ(crc16(&data, 1, nullptr), c.crc) << int(c.byte);
    }
}

TEST(Crc16, StartValueIsOnlyReadAndEmptyInputReturnsIt)
{
    unsigned short start = 0x1234;
    EXPECT_EQ(crc16("abc", 0, &start), 0x1234);
    EXPECT_EQ(crc16("abc", -5, &start), 0x1234);
    EXPECT_EQ(crc16("abc", 0, nullptr), 0);
    crc16("abc", 3, &start);
    EXPECT_EQ(start, 0x1234);
}

// Cutting "123456789" after five bytes must end at the same 0x31C3 as one call over all nine. The
// int result is narrowed first because the start value is an unsigned short.
TEST(Crc16, ContinuesFromAPreviousResult)
{
    const int first = crc16("12345", 5, nullptr);
    const unsigned short carry = static_cast<unsigned short>(first);
    EXPECT_EQ(crc16("6789", 4, &carry), 0x31C3);
    EXPECT_EQ(crc16("\xff\xfe\x11", 3, nullptr), 0xFDBD) << "zero-extended, never negative";
}

} // namespace
