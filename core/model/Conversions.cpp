/*
 * Converts attribute text to numbers and back, answering malformed text with 0 instead of an
 * exception. The int, unsigned and whole-text readings share one scanner, parseLeading, which
 * records the sign, the digits and where it stopped. Its callers then decide whether to clamp,
 * wrap or reject what was found. No state is kept between calls.
 */
#include "core/model/Conversions.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace Qel::Model {

namespace {

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 0x7F.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses [blanks][sign]digits from position pos; stops at the first non-digit.
// The magnitude saturates at the limits of the result type instead of overflowing.
struct Leading {
    bool negative = false;
    // Tells a real "0" from a text without digits, since the magnitude is 0 in both cases.
    bool any = false;
    std::uint64_t magnitude = 0;
    // Index of the first character not consumed; toInt checks the rest of the text from here.
    std::size_t end = 0;
};

Leading parseLeading(const std::string& text, std::size_t pos) {
    Leading r;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        r.negative = text[pos] == '-';
        ++pos;
    }
    while (pos < text.size() && isDigit(text[pos])) {
        r.any = true;
        // Once past 32 bits, further digits are consumed but no longer added. The magnitude peaks
        // at 42949672959, which fits 64 bits and still exceeds both INT_MAX and UINT_MAX, so
        // callers can detect the overflow.
        if (r.magnitude <= 0xFFFFFFFFull)
            r.magnitude = r.magnitude * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
    }
    r.end = pos;
    return r;
}

int clampToInt(const Leading& r) {
    if (r.negative) {
        // The negative side reaches one further than the positive: "-2147483648" passes this test
        // and is negated in 64 bits, where the negation cannot overflow.
        if (r.magnitude > static_cast<std::uint64_t>(INT_MAX) + 1) return INT_MIN;
        return static_cast<int>(-static_cast<std::int64_t>(r.magnitude));
    }
    if (r.magnitude > static_cast<std::uint64_t>(INT_MAX)) return INT_MAX;
    return static_cast<int>(r.magnitude);
}

} // namespace

template <> int fromString<int>(const std::string& text) {
    const Leading r = parseLeading(text, 0);
    return r.any ? clampToInt(r) : 0;
}

template <> unsigned int fromString<unsigned int>(const std::string& text) {
    const Leading r = parseLeading(text, 0);
    if (!r.any) return 0;
    // Clamp before narrowing, so "5000000000" gives 4294967295 instead of its low 32 bits. "-1"
    // has magnitude 1 and wraps to 4294967295 below.
    const std::uint64_t m = r.magnitude > UINT_MAX ? UINT_MAX : r.magnitude;
    // Like the C library's unsigned reading, a minus sign negates modulo 2^32.
    return r.negative ? static_cast<unsigned int>(0u - static_cast<unsigned int>(m))
                      : static_cast<unsigned int>(m);
}

template <> unsigned char fromString<unsigned char>(const std::string& text) {
    for (char c : text)
        if (!isBlank(c)) return static_cast<unsigned char>(c);
    return 0;
}

int toInt(const std::string& text) {
    const Leading r = parseLeading(text, 0);
    if (!r.any) return 0;
    // The scanner accepts a number followed by anything, so the remainder must be checked here:
    // "12 " passes, "12abc" does not.
    for (std::size_t i = r.end; i < text.size(); ++i)
        if (!isBlank(text[i])) return 0;
    // A number outside the int range is not an int: 0, as a failed conversion.
    if (r.negative ? r.magnitude > static_cast<std::uint64_t>(INT_MAX) + 1
                   : r.magnitude > static_cast<std::uint64_t>(INT_MAX))
        return 0;
    // The range was checked above, so this only applies the sign.
    return clampToInt(r);
}

template <> std::string toString<int>(int value) { return std::to_string(value); }
template <> std::string toString<unsigned int>(unsigned int value) { return std::to_string(value); }
template <> std::string toString<char>(char value) { return std::string(1, value); }

std::string zeroPad4(const std::string& text) {
    // Also keeps the unsigned subtraction below from wrapping for texts longer than 4.
    if (text.size() >= 4) return text;
    return std::string(4 - text.size(), '0') + text;
}

namespace {
// Takes the lowest four bits each round and puts the digit in front: 0x1a3 yields "3", "a3",
// "1a3". Zero needs its own return because the loop would leave the text empty.
std::string hex(unsigned int value) {
    static constexpr char digits[] = "0123456789abcdef";
    if (value == 0) return "0";
    std::string out;
    while (value != 0) {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    }
    return out;
}
} // namespace

template <> std::string toHexString<unsigned short>(unsigned short value) { return hex(value); }
template <> std::string toHexString<unsigned int>(unsigned int value) { return hex(value); }

std::string toLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace Qel::Model
