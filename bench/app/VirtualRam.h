#pragma once

// The RAM the RAM benchmarks read: the words of the full on-line table
// (bench/app/FullTables.h, four one-byte registers per word from kFirstWord)
// in the Ostrel stand-in's virtual controller.

#include "platform/ostrel/VirtualController.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace virtualram {

inline constexpr int kRegisters = 1600;
inline constexpr uint32_t kFirstWord = 0x20000000;

// The virtual controller plugged in, its words filled, no call log.
inline void prepareDevice()
{
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    device.setCallLog(false);
    device.plugIn();
    for (uint32_t k = 0; k < kRegisters / 4; ++k)
        device.setWord(kFirstWord + k * 4, 0x01020304 * (k + 1));
}

// The last register's value as the device holds it: the low byte of the
// last word.
inline std::string lastValue()
{
    const uint32_t word = ostrel::VirtualController::instance().word(kFirstWord + (kRegisters / 4 - 1) * 4);
    return std::to_string(word & 0xFF);
}

// Registers per second and the time per register, for a benchmark that
// reads every register once per iteration.
inline void countRegisters(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRegisters);
    state.counters["per_register"] = benchmark::Counter(
        kRegisters, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace virtualram
