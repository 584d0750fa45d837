#pragma once

#include <string>

#include "core/model/MalvekExport.h"

// Text and number conversions shared by the whole core library. Attribute
// values are decimal texts; these read and build them.
namespace Qel::Model {

// The decimal number at the start of the text, after optional white space and
// an optional sign ("12abc" gives 12); 0 when the text starts with no number.
// fromString<unsigned char> is different: it gives the character code of the
// first non-blank character ("5" gives 53), 0 for an empty or blank text.
template <typename T> MALVEK_HIDDEN T fromString(const std::string& text);
template <> int fromString<int>(const std::string& text);
template <> unsigned int fromString<unsigned int>(const std::string& text);
template <> unsigned char fromString<unsigned char>(const std::string& text);

// The whole text as a decimal integer, surrounding white space allowed;
// 0 when the text is anything else ("12abc" gives 0).
int toInt(const std::string& text);

// Decimal text of a number, or the one-character text of a char.
template <typename T> MALVEK_HIDDEN std::string toString(T value);
template <> std::string toString<int>(int value);
template <> std::string toString<unsigned int>(unsigned int value);
template <> std::string toString<char>(char value);

// The text right-aligned in a field of 4, filled with '0'; longer texts unchanged.
std::string zeroPad4(const std::string& text);

// Lower-case hexadecimal digits without prefix or leading zeros (0 gives "0").
template <typename T> MALVEK_HIDDEN std::string toHexString(T value);
template <> std::string toHexString<unsigned short>(unsigned short value);
template <> std::string toHexString<unsigned int>(unsigned int value);

// A copy with every character lower-cased.
std::string toLower(const std::string& text);

} // namespace Qel::Model
