#pragma once

// What a save leaves in an image file: the bytes the image held, with the
// user's edits, and the build count and build time that every save stamps
// (taken from the saved file: the tests need not know the clock). And whole
// images compared, a difference told by its first offset.

#include "app/model/controller/FwRecordController.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

template <class Bytes>
Bytes savedImage(Bytes held, const Bytes& saved, const FwRecordController& c,
                 const std::map<long, unsigned char>& edits = {})
{
    for (const auto& [at, byte] : edits)
        held.at(static_cast<std::size_t>(at)) = static_cast<typename Bytes::value_type>(byte);
    auto stamped = [&](long at, long count) {
        for (long i = at; i < at + count; ++i) {
            if (static_cast<std::size_t>(i) < held.size() && static_cast<std::size_t>(i) < saved.size())
                held[static_cast<std::size_t>(i)] = saved[static_cast<std::size_t>(i)];
        }
    };
    if (c.fwIdAddressMap)
        stamped(c.fwIdAddressMap->getAddress("BuildCount"), 2);
    stamped(c.buildTimeAddress(), 6);
    return held;
}

template <class Bytes>
::testing::AssertionResult sameImageBytes(const Bytes& actual, const Bytes& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto byte = [](const Bytes& b, std::size_t i) {
        return i < b.size() ? std::to_string(static_cast<unsigned char>(b[i])) : std::string("end");
    };
    char offset[24];
    std::snprintf(offset, sizeof offset, "0x%zx", at);
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at " << offset << ": " << byte(actual, at)
                                         << " instead of " << byte(expected, at);
}
