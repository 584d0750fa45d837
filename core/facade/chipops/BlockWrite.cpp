/*
 * Plans a flash write and drives it block by block. blockPlan turns an operation's attributes and
 * one run's arguments into a BlockPlan, and writeBlocks walks that plan, leaving the actual
 * transfer to the caller's callback. checkImageRange and imageBytes serve the image side: the
 * first rejects an image that is too short, the second cuts out a padded piece.
 */
#include "core/facade/chipops/BlockWrite.h"

#include <algorithm>

#include "core/facade/chipops/ChipOperation.h"
#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model::chipops {

BlockPlan blockPlan(const SemiReflectionObj& operation, RunArguments& args)
{
    BlockPlan plan;
    // RamSize 64 gives blocks of 65536 bytes. A negative size becomes 0, which makes writeBlocks
    // return 0 without an attempt.
    plan.blockSize = static_cast<std::uint32_t>(std::max(toInt(operation.attribute("RamSize")), 0)) * 1024;
    plan.allRetry = toInt(operation.attribute("AllRetry"));
    plan.blockRetry = toInt(operation.attribute("BlockRetry"));
    plan.total = static_cast<std::uint32_t>(args.value("SuffixLen"));
    // Address is read only when there is something to write; 0x10001000 becomes base 0x00001000.
    if (plan.total > 0)
        plan.base = static_cast<std::uint32_t>(args.value("Address")) & 0x0FFFFFFF;
    return plan;
}

int writeBlocks(const BlockPlan& plan, const std::function<bool(std::uint32_t, std::uint32_t)>& attempt)
{
    if (plan.allRetry <= 0 || plan.blockSize == 0)
        return 0;
    // Rounds up: 2500 bytes in blocks of 1024 make 3 blocks, the last one 452 bytes long.
    const std::uint32_t blocks = (plan.total + plan.blockSize - 1) / plan.blockSize;
    int result = 1;
    std::uint32_t done = 0;
    int failedPasses = 0;
    // With a total of 0 the loop is skipped and the result stays 1.
    while (done < blocks) {
        int fails = 0;
        bool flashed = false;
        std::uint32_t address = plan.base + done * plan.blockSize;
        std::uint32_t remaining = plan.total - done * plan.blockSize;
        while (fails < plan.blockRetry) {
            const std::uint32_t length = std::min(plan.blockSize, remaining);
            if (!attempt(address, length)) {
                ++fails;
                continue;
            }
            ++done;
            flashed = true;
            failedPasses = 0;
            result = 1;
            remaining -= length;
            address += plan.blockSize;
            if (done >= blocks)
                break;
        }
        if (!flashed) {
            print("update block fail\n");
            ++failedPasses;
            result = 0;
        }
        if (failedPasses >= plan.allRetry)
            break;
    }
    return result;
}

std::vector<unsigned char> imageBytes(const Component* image, std::uint64_t from, std::uint32_t count)
{
    std::vector<unsigned char> bytes(count, 0);
    const std::vector<unsigned char>& source = image->data();
    if (from < source.size()) {
        // For a 10-byte image, from 8 and count 4, two bytes are copied and the other two stay 0.
        const std::uint64_t n = std::min<std::uint64_t>(count, source.size() - from);
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), n, bytes.begin());
    }
    return bytes;
}

void checkImageRange(const Component* image, std::uint32_t base, std::uint32_t total)
{
    if (static_cast<std::uint64_t>(image->size()) < static_cast<std::uint64_t>(base) + total)
        throw QelCoreException("The update address is larger than (BIN)file\n");
}

} // namespace Qel::Model::chipops
