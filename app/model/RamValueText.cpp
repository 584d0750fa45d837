/*
 * Converts between text and unsigned 32-bit values; the two parsers skip leading blanks, stop at
 * the first character that is no digit and give 0 when there is none, while isDecimal() demands
 * digits throughout.
 */
#include "app/model/RamValueText.h"

#include <cctype>
#include <cstdio>

namespace ramtext {

namespace {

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

const char* skipBlanks(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace

uint32_t parseAddress(const char* text)
{
    const char* p = skipBlanks(text);
    // At most ten characters count, prefix included, so "0x" leaves eight hex digits, exactly 32
    // bits.
    int width = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        width -= 2;
    }
    uint32_t value = 0;
    for (; width > 0 && hexDigit(*p) >= 0; --width, ++p)
        value = (value << 4) | static_cast<uint32_t>(hexDigit(*p));
    return value;
}

uint32_t parseDecimal(const char* text)
{
    // Larger numbers wrap: "4294967296" gives 0.
    uint32_t value = 0;
    for (const char* p = skipBlanks(text); *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    return value;
}

bool isDecimal(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

std::string format(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", value);
    return buf;
}

} // namespace ramtext
