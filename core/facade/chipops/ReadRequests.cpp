/*
 * Drives a chunked read through a callback that does the transfer, keeping only the position, the
 * byte count and the failures.
 */
#include "core/facade/chipops/ReadRequests.h"

#include <string>

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model::chipops {

int readInRequests(std::uint32_t address, std::uint32_t total, int retries, const char* family,
                   const std::function<std::uint32_t(std::uint32_t address, std::uint32_t done)>& request)
{
    const bool wordAddressed = (address >> 28) == 5;
    int fails = 0;
    int result = 0;
    std::uint32_t done = 0;
    if (retries <= 0)
        return 0;
    while (done < total) {
        if (const std::uint32_t taken = request(address, done); taken > 0) {
            // At 0x50000000 a 52-byte answer moves the address by 13 words; at 0x10000000 it moves
            // by 52.
            address += wordAddressed ? taken / 4 : taken;
            result = 1;
            done += taken;
        } else {
            print("read " + std::to_string(address) + " fail in " + family + "\n");
            // Neither address nor done moves, so the next round asks for the same chunk again.
            result = 0;
            ++fails;
        }
        if (fails >= retries)
            break;
    }
    return result;
}

} // namespace Qel::Model::chipops
