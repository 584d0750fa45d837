#pragma once

// Scrambled register tables (.tbl) are the plain table text with every byte
// increased by this addend, modulo 256. The writer adds it, CsvReader
// subtracts it. With 1, only the byte 0xFF (never part of UTF-8 or GBK text)
// becomes NUL when scrambled. Scrambled text is always handled by byte count.
inline constexpr unsigned char kScrambleAddend = 1;

inline char scrambleByte(char c) { return static_cast<char>(static_cast<unsigned char>(c) + kScrambleAddend); }
inline char unscrambleByte(char c) { return static_cast<char>(static_cast<unsigned char>(c) - kScrambleAddend); }
