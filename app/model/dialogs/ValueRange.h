#pragma once

// The numbers a parameter's value can take where it is stored: a New Value
// goes to the device as an unsigned number of the record's byte length; an
// image value fills the record's field of n bits, read as unsigned or as
// signed (order rows hold -1), so it runs from -2^(n-1) to 2^n - 1. Widths
// above 32 bits count as 32, the width of a word.

#include <cstdint>
#include <optional>
#include <string>

struct ValueRange {
    std::int64_t min = 0;
    std::int64_t max = 0;

    bool contains(std::int64_t value) const { return value >= min && value <= max; }
    // "<what> must be between <min> and <max>."
    std::string refusal(const std::string& what) const;
};

// From 0 to 2^(8 * byteLength) - 1; nothing for a record without a byte
// length (0 or less).
std::optional<ValueRange> newValueRange(int byteLength);

// From -2^(n-1) to 2^n - 1 for a field of n bits; nothing for a record
// without such a field (n of 0 or less).
std::optional<ValueRange> imageValueRange(int bits);
