#pragma once

// Texts kept in fixed-size character fields (records, firmware-ID block,
// table headers).

#include <cstddef>
#include <cstring>
#include <string>

// Copies `src` into the fixed text field `dst`, cut to fit and always
// terminated.
template <std::size_t N>
inline void setText(char (&dst)[N], const char* src)
{
    if (!src) {
        dst[0] = '\0';
        return;
    }
    std::size_t n = strnlen(src, N - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The text of a fixed field, up to its first NUL; the whole field when it
// has none.
template <std::size_t N>
std::string textOf(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}
