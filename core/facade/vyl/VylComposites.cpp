/*
 * Puts reads and writes together from operations that the core runs by name, so these classes send
 * no command themselves. Reads forward to a burst read; writes change the mode, burst the image
 * and then reset. Each step runs only if the one before it gave a nonzero result, and the last
 * result reached is what the caller gets.
 */
#include "core/facade/vyl/VylComposites.h"

#include "core/facade/CptFactoryFacade.h"

namespace Qel::Model {

using chipops::runOperation;

namespace {

// CTL_CHANGE_MODE with a new Mode component.
int changeMode(QelCore& core, std::int16_t word)
{
    std::unique_ptr<Component> mode(chipops::provider(core).mode(&core, word));
    return runOperation(core, "CTL_CHANGE_MODE", mode);
}

} // namespace

Read_Vyl::Read_Vyl() : ChipOperation("READ") {}

int Read_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen"});
    // The burst read frees its own Address and SuffixLen, so it gets copies; passing the originals
    // would free them twice. SerialData goes in as it is, since the inner operation fills it and
    // leaves it to the caller.
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    return runOperation(core, "BURST_READ", address, length, args["SerialData"]);
}

Read_S_Vyl::Read_S_Vyl() : ChipOperation("READ_S") {}

int Read_S_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "ChipAddress"});
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> chip = args.copy("ChipAddress");
    // Arguments go by position: the chip address comes before the data here, but after it in
    // BURST_WRITE_S.
    return runOperation(core, "BURST_READ_S", address, length, chip, args["SerialData"]);
}

Read_HID_I2C_Vyl::Read_HID_I2C_Vyl() : Read_Kez(false) {}

Write_Vyl::Write_Vyl() : ChipOperation("WRITE") {}

int Write_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData"});
    // The copies are made after this check, so a refused mode change costs no copy of the image.
    if (changeMode(core, 0x0108) == 0)
        return 0;
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> image = args.copy("SerialData");
    int result = runOperation(core, "BURST_WRITE", address, length, image);
    if (result != 0)
        result = runOperation(core, "CTL_SOFT_RESET");
    return result;
}

Write_S_Vyl::Write_S_Vyl() : ChipOperation("WRITE_S") {}

int Write_S_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData", "ChipAddress"});
    if (changeMode(core, 0x2101) == 0)
        return 0;
    const CptFactoryFacade& provider = chipops::provider(core);
    // The mode change gets a chip component of its own, because the original is still needed for
    // the burst write below.
    std::unique_ptr<Component> slaveChip(provider.chipAddress(static_cast<std::uint32_t>(args.value("ChipAddress"))));
    std::unique_ptr<Component> slaveMode(provider.mode(&core, 0x0108));
    if (runOperation(core, "CTL_CHANGE_MODE_S", slaveMode, slaveChip) == 0)
        return 0;
    std::unique_ptr<Component> address = args.copy("Address");
    std::unique_ptr<Component> length = args.copy("SuffixLen");
    std::unique_ptr<Component> image = args.copy("SerialData");
    std::unique_ptr<Component> chip = args.copy("ChipAddress");
    int result = runOperation(core, "BURST_WRITE_S", address, length, image, chip);
    // The reset is skipped after a failed write, and the 0 is returned.
    if (result != 0)
        result = runOperation(core, "CTL_SOFT_RESET");
    return result;
}

} // namespace Qel::Model
