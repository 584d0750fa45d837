#pragma once

// Cell helpers of the register-table format.

#include <cstddef>
#include <string>
#include <vector>

namespace ambrel {

// A hexadecimal cell: at most 10 characters (leading blanks aside), optional
// sign and 0x/0X prefix. False when the cell holds no number.
bool readHexCell(const std::string& cell, unsigned int& value);
// The same, 0 when the cell holds no number.
unsigned int hexCell(const std::string& cell);
// The leading signed decimal integer of a cell, 0 when there is none.
int decimalCell(const std::string& cell);
// Number of non-empty cells.
int filledCount(const std::vector<std::string>& row);
// Cell k of a row, or an empty text when the row is shorter.
const std::string& cellAt(const std::vector<std::string>& row, size_t k);
// Removes trailing blank, TAB, FF, VT, LF and CR.
std::string rightTrim(const std::string& text);
// Removes leading and trailing blank, TAB, FF, VT, LF and CR.
std::string trim(const std::string& text);
// The blank-separated words of a text.
std::vector<std::string> words(const std::string& text);
// The first blank-free word of a text (empty when there is none).
std::string firstWord(const std::string& text);
// Copies `text` into a field of `size` bytes, cut to fit, NUL-terminated.
void copyField(char* field, size_t size, const std::string& text);
bool startsWith(const std::string& text, const char* prefix);

} // namespace ambrel
