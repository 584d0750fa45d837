/*
 * Reads integers from text without throwing. The "leading" readers stop at the first character
 * that does not fit and ignore the rest; the "whole" readers refuse a text that contains one. Each
 * digit loop bounds its running value at every step, so even a very long text cannot overflow the
 * 64-bit arithmetic.
 */
#include "app/model/text/NumberText.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace numbertext {

namespace {

bool isDigit(char c)
{
    // The cast matters: a negative char passed to isdigit is undefined behaviour.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

int hexDigit(char c)
{
    const int u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u))
        return -1;
    // For 'B', tolower gives 'b', and 'b' - 'a' + 10 is 11.
    return std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
}

// Skips the blanks at i and an optional sign after them; true for "-".
bool skipBlanksAndSign(const std::string& text, std::size_t& i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    return negative;
}

} // namespace

int leadingDecimal(const std::string& text)
{
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    long long v = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        // The bound is one above INT_MAX so that "-2147483648" can still reach INT_MIN; without
        // the minus sign, the same value is cut to INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

std::optional<int> wholeDecimal(const std::string& text)
{
    const std::optional<std::int64_t> v = wholeDecimalHeld(text);
    // A number held at 2^32 is outside int with either sign, so it is refused here.
    if (!v || *v < INT_MIN || *v > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<std::uint32_t> wholeUnsignedDecimal(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<std::int64_t> wholeDecimalHeld(const std::string& text)
{
    constexpr std::int64_t held = std::int64_t(1) << 32;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Refuses an empty text and a lone sign, which leave no digit to read.
    if (i == text.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        v = std::min(v * 10 + (text[i] - '0'), held);
    }
    return negative ? -v : v;
}

std::optional<std::uint32_t> leadingHex(const std::string& text, std::size_t width, bool prefixIsZero)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // The width counts from the first non-blank character and includes the prefix: "0x1234" with
    // width 4 gives 0x12.
    const std::size_t end = std::min(text.size(), i + width);
    bool prefix = false;
    if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        prefix = true;
    }
    std::uint64_t v = 0;
    bool any = false;
    for (; i < end && hexDigit(text[i]) >= 0; ++i) {
        any = true;
        v = v * 16 + static_cast<std::uint64_t>(hexDigit(text[i]));
        if (v > UINT32_MAX)
            v = UINT32_MAX;
    }
    // Reached with no digit read, as for "0x" or "xyz"; only the former can give 0, and only when
    // the caller asks for it.
    if (!any)
        return prefix && prefixIsZero ? std::optional<std::uint32_t>(0) : std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<std::int64_t> leadingSignedHex(const std::string& text)
{
    constexpr std::int64_t kBeyond = std::int64_t{1} << 32;
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    bool prefix = false;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        prefix = true;
    }
    std::int64_t v = 0;
    bool any = false;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        any = true;
        v = std::min(v * 16 + hexDigit(text[i]), kBeyond);
    }
    // A bare "0x" counts as 0 here, while a lone "-" gives nothing.
    if (!any && !prefix)
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace numbertext
