#pragma once

// Text helpers of the register-table files the program writes: scrambling a
// table's text into its .tbl form, turning a written .csv into its .tbl twin,
// and the blank removal that table loading applies to names and descriptions.

#include <cstddef>
#include <string>

// Adds the scramble addend to every byte of `text` (modulo 256), over as many
// bytes as the text had before scrambling, and returns that count. The result
// may hold NUL bytes: write it by the returned count, never as a C string.
int scrambleText(char* text);

// The same for a text held in a string; every byte is scrambled.
void scrambleText(std::string& text);

// Removes every blank (' ') from `text` in place; tabs and every other
// character keep their order.
void removeBlanks(char* text);

// The first `maxLength` characters of `text` (up to its end) with their
// blanks removed as removeBlanks does: how table loading takes names,
// descriptions, define correlations, group titles and chip names.
std::string withoutBlanks(const char* text, std::size_t maxLength);

// The path of the scrambled twin of `csvPath`: everything from the last "."
// of the file name replaced by ".tbl", or "tmp.tbl" in the current folder
// when the file name has no ".".
std::string tblTwinPath(const std::string& csvPath);

// Reads the plain table `csvPath` as text (a CR before LF is dropped) and
// writes its scrambled twin at tblTwinPath(csvPath), replacing it
// atomically. Returns false, and leaves the twin as it was, when the source
// cannot be read or the twin cannot be written.
bool convertCsvToTbl(const char* csvPath);

// The bytes of the scrambled twin of a plain table whose file holds
// `csvBytes`: what convertCsvToTbl writes for that file.
std::string tblTwinText(const std::string& csvBytes);
