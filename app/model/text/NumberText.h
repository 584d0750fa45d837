#pragma once

// Texts (app/model/text/): numbers read from the texts the user types and the
// pages show, and the fixed-size text fields of records and image blocks.
//
// Numbers read from the texts the user types and the pages show, the way the
// dialogs read them: a decimal number at the start of a text, a whole text
// that must be a decimal number, and a hexadecimal number with or without its
// "0x" prefix.

#include <cstdint>
#include <optional>
#include <string>

namespace numbertext {

// The decimal number at the start of the text (blanks before it skipped, an
// optional sign), held to the int range; 0 when the text does not start with
// one.
int leadingDecimal(const std::string& text);

// The whole text as a decimal int (optional sign, then digits, nothing else,
// within the int range); nothing otherwise.
std::optional<int> wholeDecimal(const std::string& text);

// The whole text as an unsigned decimal number of at most 32 bits (digits
// only); nothing otherwise.
std::optional<std::uint32_t> wholeUnsignedDecimal(const std::string& text);

// The whole text as a decimal number of any size: an optional "+" or "-",
// then one or more digits, nothing else. A magnitude beyond 32 bits is held
// to 2^32, so that it is still beyond every 32-bit limit. Nothing when the
// text is no such number.
std::optional<std::int64_t> wholeDecimalHeld(const std::string& text);

// The hexadecimal number at the start of the text: blanks skipped, then at most
// `width` characters, an optional "0x" or "0X" among them; held to 32 bits.
// Nothing when no hexadecimal digit follows; `prefixIsZero` makes a lone
// prefix read as 0.
std::optional<std::uint32_t> leadingHex(const std::string& text, std::size_t width, bool prefixIsZero = false);

// The hexadecimal number at the start of the text as "%x" reads it: blanks
// skipped, an optional sign, an optional "0x" or "0X" (a lone prefix reads
// as 0), then the digits. A magnitude beyond 32 bits is held to 2^32, so
// that it is still beyond every 32-bit limit. Nothing when no number starts
// the text.
std::optional<std::int64_t> leadingSignedHex(const std::string& text);

} // namespace numbertext
