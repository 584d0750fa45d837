/*
 * Sends single controller commands and turns the outcome of the send into 1 or 0. Each run looks
 * up its command, fills the fields it needs from the arguments and sends it with the matching
 * acknowledgement; mode change and reset choose both by the core's DeviceType, while the other two
 * use fixed Kez names.
 */
#include "core/facade/kez/KezControls.h"

#include "core/model/AttributeKeys.h"

namespace Qel::Model {

namespace {

// The acknowledgement of a 0x82 or 0x85 command sent on a core of this
// family: "Vyl_ACK_64B" for Vyl, else "Kez_ACK".
const char* familyAck(const QelCore& core)
{
    return core.attribute(AttributeKeys::DeviceKeys::DeviceType) == AttributeKeys::PlatformValues::DeviceTypeVyl
               ? "Vyl_ACK_64B"
               : "Kez_ACK";
}

// With a DeviceType of "Kez", the code "_85" gives "Kez_85".
std::string familyCommand(const QelCore& core, const char* code)
{
    return core.attribute(AttributeKeys::DeviceKeys::DeviceType) + code;
}

} // namespace

ReadWrite_Kez::ReadWrite_Kez() : ChipOperation("READ_WRITE") {}

int ReadWrite_Kez::run(QelCore& core, RunArguments& args)
{
    // SerialData is not listed, so it stays with the caller.
    args.freeOnReturn({"Address", "DataMask"});
    // The local variable hides the method of the same name, hence the this-> here and in the last
    // line.
    Component* command = this->command("Kez_88");
    chipops::fillField(command, "Address", args["Address"]);
    chipops::fillField(command, "SerialData", args["SerialData"]);
    chipops::fillField(command, "DataMask", args["DataMask"]);
    return chipops::send(core, command, this->command("Kez_ACK")) ? 1 : 0;
}

ChangeMode_Kez::ChangeMode_Kez() : ChipOperation("CTL_CHANGE_MODE") {}

int ChangeMode_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Mode"});
    Component* command = this->command(familyCommand(core, "_85"));
    chipops::fillField(command, "Mode", args["Mode"]);
    return chipops::send(core, command, this->command(familyAck(core))) ? 1 : 0;
}

SoftReset_Kez::SoftReset_Kez() : ChipOperation("CTL_SOFT_RESET") {}

int SoftReset_Kez::run(QelCore& core, RunArguments&)
{
    // DeviceType is read at each call, so a changed type takes effect with the next reset.
    return chipops::send(core, command(familyCommand(core, "_82")), command(familyAck(core))) ? 1 : 0;
}

ReCalibration_Kez::ReCalibration_Kez() : ChipOperation("CTL_RECALIBRATION") {}

int ReCalibration_Kez::run(QelCore& core, RunArguments&)
{
    return chipops::send(core, command("Kez_87"), command("Kez_ACK")) ? 1 : 0;
}

} // namespace Qel::Model
