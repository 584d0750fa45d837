/*
 * Turns the text cells of a register table into numbers, trimmed texts, words and fixed-width
 * fields. Nothing is remembered between calls. Number reading stops at the first character that
 * does not fit, so text after a number is ignored; only readHexCell tells a missing number from a
 * 0.
 */
#include "parser/TableText.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace ambrel {

namespace {

bool isBlankSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool readHexCell(const std::string& cell, unsigned int& value)
{
    size_t i = 0;
    while (i < cell.size() && isBlankSpace(cell[i]))
        ++i;
    // The window of 10 characters includes sign and prefix: "0x12345678" just fits, while
    // "-0x12345678" loses its last digit and is read as -0x1234567.
    const size_t end = cell.size() < i + 10 ? cell.size() : i + 10;
    bool negative = false;
    if (i < end && (cell[i] == '+' || cell[i] == '-')) {
        negative = cell[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it inside the window; a bare "0x" is
    // read as the number 0, ending at the x.
    if (i + 1 < end && cell[i] == '0' && (cell[i + 1] == 'x' || cell[i + 1] == 'X') && i + 2 < end
        && hexDigit(cell[i + 2]) >= 0)
        i += 2;
    std::uint64_t v = 0;
    bool any = false;
    for (; i < end && hexDigit(cell[i]) >= 0; ++i) {
        v = (v << 4) | static_cast<unsigned>(hexDigit(cell[i]));
        any = true;
    }
    if (!any)
        return false;
    // Ten digits without a prefix make 40 bits, of which the low 32 are kept: "123456789A" gives
    // 0x3456789A.
    value = static_cast<unsigned int>(negative ? 0 - v : v);
    return true;
}

unsigned int hexCell(const std::string& cell)
{
    unsigned int value = 0;
    return readHexCell(cell, value) ? value : 0;
}

int decimalCell(const std::string& cell)
{
    size_t i = 0;
    while (i < cell.size() && isBlankSpace(cell[i]))
        ++i;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) {
        negative = cell[i] == '-';
        ++i;
    }
    std::int64_t v = 0;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
        v = v * 10 + (cell[i] - '0');
        // Clamping at every digit keeps v from overflowing. The limit is one above INT_MAX so that
        // "-2147483648" still reaches INT_MIN.
        if (v > static_cast<std::int64_t>(INT_MAX) + 1)
            v = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

int filledCount(const std::vector<std::string>& row)
{
    int n = 0;
    for (const std::string& cell : row)
        if (!cell.empty())
            ++n;
    return n;
}

const std::string& cellAt(const std::vector<std::string>& row, size_t k)
{
    // Static, because the reference returned must outlive this call.
    static const std::string empty;
    return k < row.size() ? row[k] : empty;
}

std::string rightTrim(const std::string& text)
{
    size_t e = text.size();
    while (e > 0 && isBlankSpace(text[e - 1]))
        --e;
    return text.substr(0, e);
}

std::string trim(const std::string& text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && isBlankSpace(text[b]))
        ++b;
    while (e > b && isBlankSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    size_t i = 0;
    while (i < text.size()) {
        // Only the blank separates words; a TAB stays inside its word.
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t b = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > b)
            result.push_back(text.substr(b, i - b));
    }
    return result;
}

std::string firstWord(const std::string& text)
{
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    const size_t e = text.find(' ', b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

void copyField(char* field, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    // One byte is kept for the NUL: a 5-byte field takes at most 4 characters.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace ambrel
