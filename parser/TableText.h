#pragma once

// Cell helpers of the register-table format.

#include <string>
#include <vector>

namespace ambrel {

// A hexadecimal cell: at most 10 characters, optional 0x/0X; 0 when unreadable.
unsigned int hexCell(const std::string& cell);
// A decimal cell: the leading integer, 0 when unreadable.
int decimalCell(const std::string& cell);
// Number of non-empty cells.
int filledCount(const std::vector<std::string>& row);
// Removes trailing blank, TAB, FF, VT, LF and CR.
std::string rightTrim(const std::string& text);
// The first word of a text, up to the first blank (leading blanks skipped).
std::string firstWord(const std::string& text);
// Copies `text` into a field of `size` bytes, cut to fit, NUL-terminated.
void copyField(char* field, size_t size, const std::string& text);

} // namespace ambrel
