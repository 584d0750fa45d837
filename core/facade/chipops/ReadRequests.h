#pragma once

#include <cstdint>
#include <functional>

namespace Qel::Model::chipops {

// The request loop of the burst reads. Asks `request(address, done)` for the
// next bytes until `total` are in, or until `retries` requests have failed
// (counted over the whole read, not per chunk). A request returns how many
// bytes it took, 0 when it failed; a failure prints
// "read <address> fail in <family>". The address moves on by the bytes
// taken, or by their count in 4-byte words when its top four bits are 5.
// Returns 1 when the last request succeeded, else 0 (also when retries is 0
// or less: nothing is asked).
int readInRequests(std::uint32_t address, std::uint32_t total, int retries, const char* family,
                   const std::function<std::uint32_t(std::uint32_t address, std::uint32_t done)>& request);

} // namespace Qel::Model::chipops
