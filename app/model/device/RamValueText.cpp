#include "app/model/device/RamValueText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ramtext {

namespace {

const char* skipBlanks(const char* p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace

uint32_t parseAddress(const char* text)
{
    // Ten characters at most, the prefix among them; more digits than a
    // word holds keep the low 32 bits.
    const std::string field(skipBlanks(text), 0, 10);
    return static_cast<uint32_t>(std::strtoull(field.c_str(), nullptr, 16));
}

uint32_t parseDecimal(const char* text)
{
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
