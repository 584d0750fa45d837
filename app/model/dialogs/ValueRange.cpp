/*
 * Works out value limits from a storage width, in 64-bit integers because 2^32 does not fit an
 * int.
 */
#include "app/model/dialogs/ValueRange.h"

#include <algorithm>

namespace {

constexpr int kWordBits = 32;

} // namespace

std::string ValueRange::refusal(const std::string& what) const
{
    return what + " must be between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

std::optional<ValueRange> newValueRange(int byteLength)
{
    if (byteLength <= 0)
        return std::nullopt;
    // The width is compared before it is multiplied, so a huge byte length cannot overflow; 2
    // bytes end at 65535.
    const int bits = byteLength >= kWordBits / 8 ? kWordBits : 8 * byteLength;
    return ValueRange{0, (std::int64_t(1) << bits) - 1};
}

std::optional<ValueRange> imageValueRange(int bits)
{
    if (bits <= 0)
        return std::nullopt;
    const int n = std::min(bits, kWordBits);
    // 8 bits give -128 to 255.
    return ValueRange{-(std::int64_t(1) << (n - 1)), (std::int64_t(1) << n) - 1};
}
