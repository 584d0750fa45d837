/*
 * Sends the single-command controls and sets up the slave forms of other operations. The plain
 * controls fill a command, send it and turn the acknowledgement into 1 or 0. The slave classes
 * contain no sending code: they tell SlaveWrapper which operation to run, which attribute marks it
 * as a slave call and which arguments to pass.
 */
#include "core/facade/vyl/VylControls.h"

namespace Qel::Model {

namespace {
constexpr char kSlaveKey[] = "RelateToSlave";
}

ChangeMode_Vyl::ChangeMode_Vyl() : ChipOperation("CTL_CHANGE_MODE")
{
    addAttribute(kSlaveKey, "0");
    addAttribute("ChipAddress", "0");
}

int ChangeMode_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Mode"});
    const bool slave = attribute(kSlaveKey) != "0";
    Component* command = this->command(slave ? "Vyl_85_S" : "Vyl_85");
    Component* ack = this->command(slave ? "Vyl_ACK_64B_S" : "Vyl_ACK_64B");
    chipops::fillField(command, "Mode", args["Mode"]);
    // With RelateToSlave "1" the chip address is written; a text such as "2" still picks the "_S"
    // command but leaves the address alone.
    fillChipAddress(command, kSlaveKey);
    return chipops::send(core, command, ack) ? 1 : 0;
}

// The flag beside each argument name agrees with what the inner operation does: true for those it
// frees, as ChangeMode_Vyl does with Mode.
ChangeMode_S_Vyl::ChangeMode_S_Vyl()
    : SlaveWrapper("CTL_CHANGE_MODE_S", "CTL_CHANGE_MODE", kSlaveKey, {{"Mode", true}})
{
}

// SerialData is false because the read fills it and the caller keeps it; in the burst write below
// it is an input that gets freed, hence true.
BurstRead_S_Vyl::BurstRead_S_Vyl()
    : SlaveWrapper("BURST_READ_S", "BURST_READ", kSlaveKey,
                   {{"Address", true}, {"SuffixLen", true}, {"SerialData", false}})
{
}

BurstWrite_S_Vyl::BurstWrite_S_Vyl()
    : SlaveWrapper("BURST_WRITE_S", "BURST_WRITE", kSlaveKey,
                   {{"Address", true}, {"SuffixLen", true}, {"SerialData", true}})
{
}

// Switching on through the bridge sends 0x5009, 0x2001 and then 0x010F. The final true means that
// a refused 0x010F gives 0 even if the first two were acknowledged.
ReportToOS_Vyl::ReportToOS_Vyl()
    : ReportToOS_Kez(Settings{{0x010F, 0x2001, 0x5009},
                              {0x000F, 0x2101, 0x5109},
                              "Vyl_85",
                              "Vyl_ACK_64B",
                              "RetryCount",
                              "DelayInterval",
                              "TimeOfWaitSetting",
                              "Unknow boolean setting in ReportToOS_Vyl",
                              true})
{
    addAttribute("RetryCount", "3");
    addAttribute("DelayInterval", "200");
    addAttribute("TimeOfWaitSetting", "500");
}

SoftReset_Vyl::SoftReset_Vyl() : ChipOperation("CTL_SOFT_RESET") {}

int SoftReset_Vyl::run(QelCore& core, RunArguments&)
{
    return chipops::send(core, command("Vyl_82"), command("Vyl_scaffold_receive")) ? 1 : 0;
}

ReCalibration_Vyl::ReCalibration_Vyl() : ChipOperation("CTL_RECALIBRATION") {}

int ReCalibration_Vyl::run(QelCore& core, RunArguments&)
{
    if (!chipops::send(core, command("Vyl_87"), command("Vyl_ACK_64B")))
        return 0;
    // Run by name through the core, so it uses whichever reset the core has under that name.
    chipops::runOperation(core, "CTL_SOFT_RESET");
    return 1;
}

} // namespace Qel::Model
