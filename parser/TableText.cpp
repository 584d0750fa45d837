#include "parser/TableText.h"

#include <cstdlib>
#include <cstring>

namespace ambrel {

unsigned int hexCell(const std::string& cell)
{
    std::string text = cell.substr(0, 10);
    const char* p = text.c_str();
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    return static_cast<unsigned int>(std::strtoul(p, nullptr, 16));
}

int decimalCell(const std::string& cell)
{
    return static_cast<int>(std::strtol(cell.c_str(), nullptr, 10));
}

int filledCount(const std::vector<std::string>& row)
{
    int n = 0;
    for (const std::string& cell : row)
        if (!cell.empty())
            ++n;
    return n;
}

std::string rightTrim(const std::string& text)
{
    size_t e = text.size();
    while (e > 0 && std::strchr(" \t\f\v\n\r", text[e - 1]) != nullptr && text[e - 1] != '\0')
        --e;
    return text.substr(0, e);
}

std::string firstWord(const std::string& text)
{
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find(' ', b);
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

void copyField(char* field, size_t size, const std::string& text)
{
    if (size == 0)
        return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace ambrel
