#pragma once

// The texts a record carries for the controller's RAM: its on-line address
// (hexadecimal) and its "New", "Current" and "Past Value" (decimal, at most
// 10 characters, "miss" after a failed read).

#include <cstdint>
#include <string>

namespace ramtext {

// The on-line address read as a hexadecimal number of at most 10 characters:
// leading blanks skipped, an optional "0x" prefix, reading stops at the first
// other character; 0 when the text holds no digits.
uint32_t parseAddress(const char* text);

// A value text read as an unsigned decimal number (leading blanks skipped,
// reading stops at the first other character); 0 when it holds no digits.
uint32_t parseDecimal(const char* text);

// The text is a decimal number: one or more digits and nothing else. "miss"
// and an empty text are not.
bool isDecimal(const char* text);

// The value as an unsigned decimal text.
std::string format(uint32_t value);

} // namespace ramtext
