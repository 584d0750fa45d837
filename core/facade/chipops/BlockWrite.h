#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/model/Component.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {
class RunArguments;
}

namespace Qel::Model::chipops {

// The flash write of both families: the image is written in blocks of
// blockSize bytes from base on, `total` bytes in all.
struct BlockPlan {
    std::uint32_t base = 0;
    std::uint32_t total = 0;
    std::uint32_t blockSize = 0;
    int allRetry = 0;
    int blockRetry = 0;
};

// The plan of one run of a write operation: blocks of its RamSize attribute
// (KiB), its AllRetry and BlockRetry attributes, the SuffixLen argument's
// value as the total and the low 28 bits of the Address argument's as base.
BlockPlan blockPlan(const SemiReflectionObj& operation, RunArguments& args);

// Runs the passes and returns 1 when every block was flashed, else 0.
// `attempt` writes one block (address, length) and tells whether it was
// flashed. A pass goes on block after block until blockRetry attempts have
// failed in it; a pass that flashed no block counts against allRetry (reset
// by any flashed block), and the next pass starts again at the first block
// not flashed yet. With allRetry 0 or less nothing is attempted and the
// result is 0: nothing was written.
int writeBlocks(const BlockPlan& plan, const std::function<bool(std::uint32_t, std::uint32_t)>& attempt);

// `count` bytes of the image from `from` on; bytes past its end are 0.
std::vector<unsigned char> imageBytes(const Component* image, std::uint64_t from, std::uint32_t count);

// Throws "The update address is larger than (BIN)file\n" when the image
// holds fewer than base + total bytes.
void checkImageRange(const Component* image, std::uint32_t base, std::uint32_t total);

} // namespace Qel::Model::chipops
