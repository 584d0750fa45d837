/*
 * Pins how text becomes numbers and how numbers become text. fromString takes a leading value and
 * ignores what follows, while toInt accepts a number only if nothing but blanks surrounds it. In
 * the cases tried here, bad input gives 0 and no exception.
 */
#include <gtest/gtest.h>

#include "core/model/Conversions.h"

using namespace Qel::Model;

TEST(Conversions, FromStringIntTakesTheLeadingNumber) {
    const struct {
        const char* text;
        // The lowest int is written -2147483647 - 1, because 2147483648 does not fit an int and
        // the minus is applied only afterwards.
        int expected;
    } cases[] = {{"", 0},          {"abc", 0},   {"   ", 0},        {" -7x", -7}, {"12abc", 12},
                 {"+15", 15},      {"\t42 ", 42}, {"- 3", 0},       {"007", 7},   {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(fromString<int>(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(fromString<unsigned int>(" 4294967295z"), 4294967295u);
    EXPECT_EQ(fromString<unsigned int>("x"), 0u);
}

TEST(Conversions, FromStringUnsignedCharIsTheFirstCharacterCode) {
    // The result is the code of the character '5', 53, and not the number 5.
    EXPECT_EQ(fromString<unsigned char>("5"), 53);
    EXPECT_EQ(fromString<unsigned char>("  A1"), 'A');
    EXPECT_EQ(fromString<unsigned char>(""), 0);
    EXPECT_EQ(fromString<unsigned char>(" \t"), 0);
}

TEST(Conversions, ToIntNeedsTheWholeText) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"12abc", 0}, {" 12 ", 12}, {"-5", -5}, {"+6", 6}, {"", 0},
                 {"1 2", 0},   {"abc", 0},   {"2147483648", 0}, {"-2147483648", -2147483647 - 1}};
    // 2147483648 is one past the largest int and gives 0, not a clamped value.
    for (const auto& c : cases) EXPECT_EQ(toInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Conversions, TextsOfNumbers) {
    EXPECT_EQ(toString<int>(-42), "-42");
    EXPECT_EQ(toString<int>(0), "0");
    EXPECT_EQ(toString<unsigned int>(4294967295u), "4294967295");
    EXPECT_EQ(toString<char>('Q'), "Q");
    EXPECT_EQ(zeroPad4(""), "0000");
    EXPECT_EQ(zeroPad4("457"), "0457");
    // Four is a minimum width: longer text passes through uncut.
    EXPECT_EQ(zeroPad4("12345"), "12345");
    EXPECT_EQ(toHexString<unsigned short>(0x0457), "457");
    EXPECT_EQ(toHexString<unsigned short>(65535), "ffff");
    EXPECT_EQ(toHexString<unsigned short>(0), "0");
    EXPECT_EQ(toHexString<unsigned int>(0xDEADBEEFu), "deadbeef");
    EXPECT_EQ(toLower("HID_USB 0A2B"), "hid_usb 0a2b");
}
