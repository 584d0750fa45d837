/*
 * Builds whole reads and writes out of operations started by name on the core, so the classes here
 * only order the steps and prepare the arguments. Each run first switches reports off; the reads
 * switch them on again after the transfer, while the writes follow it with a soft reset, which
 * WRITE skips on a result of 0.
 */
#include "core/facade/kez/KezComposites.h"

namespace Qel::Model {

using chipops::reportToOs;
using chipops::runOperation;

Read_Kez::Read_Kez() : Read_Kez(true) {}

Read_Kez::Read_Kez(bool withRetryCount) : ChipOperation("READ")
{
    if (withRetryCount)
        addAttribute("RetryCount", "3");
}

int Read_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen"});
    reportToOs(core, false);
    // The copies are needed because BURST_READ frees these two as well, while args frees the
    // originals on return.
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    // The result is held back so that reports come on again even when the read gave 0.
    const int result = runOperation(core, "BURST_READ", address, length, args["SerialData"]);
    reportToOs(core, true);
    return result;
}

Read_S_Kez::Read_S_Kez() : ChipOperation("READ_S") { addAttribute("RetryCount", "3"); }

int Read_S_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "ChipAddress"});
    reportToOs(core, false);
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> chip = args.copy("ChipAddress");
    // Arguments go by position: the chip address stands before SerialData here, but last in
    // BURST_WRITE_S.
    const int result = runOperation(core, "BURST_READ_S", address, length, chip, args["SerialData"]);
    reportToOs(core, true);
    return result;
}

Write_Kez::Write_Kez() : ChipOperation("WRITE") {}

int Write_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData"});
    reportToOs(core, false);
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> image = args.copy("SerialData");
    const int result = runOperation(core, "BURST_WRITE", address, length, image);
    // BURST_WRITE gives 0 when a block was not flashed, so a partial write is not followed by a
    // reset.
    if (result != 0)
        runOperation(core, "CTL_SOFT_RESET");
    return result;
}

Write_S_Kez::Write_S_Kez() : ChipOperation("WRITE_S") {}

int Write_S_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData", "ChipAddress"});
    reportToOs(core, false);
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> image = args.copy("SerialData");
    std::unique_ptr<Component> chip = args.copy("ChipAddress");
    const int result = runOperation(core, "BURST_WRITE_S", address, length, image, chip);
    // The reset's own result is dropped; the caller sees only that of the write.
    runOperation(core, "CTL_SOFT_RESET");
    return result;
}

} // namespace Qel::Model
