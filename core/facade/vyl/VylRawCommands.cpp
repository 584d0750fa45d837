/*
 * Sends or reads one raw report by reshaping a command frame around the caller's bytes. Both
 * operations pass through resizeTo before the exchange, because the frame's length attributes and
 * its SerialData bytes have to agree by the time it is sent.
 */
#include "core/facade/vyl/VylRawCommands.h"

#include <string>

namespace Qel::Model {

namespace {

// The frame (its ABSLength, where it has one) and its SerialData field take
// the length and bytes of `bytes`.
void resizeTo(Component* frame, const Component* bytes)
{
    const std::string length = std::to_string(bytes->size());
    if (frame->hasAttribute("ABSLength"))
        frame->setAttribute("ABSLength", length);
    Component* field = chipops::field(frame, "SerialData");
    chipops::setAttr(field, "ComponentLength", length);
    // Offset 0 makes the field start at the report's first byte, so the report id comes from the
    // caller's bytes.
    chipops::setAttr(field, "StartAddr", "0");
    Component::copyValue(bytes, field);
}

} // namespace

SendCmd_Vyl::SendCmd_Vyl() : ChipOperation("SEND_CMD") {}

int SendCmd_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"SerialData"});
    Component* command = this->command("Vyl_erratic_send");
    resizeTo(command, args["SerialData"]);
    return chipops::send(core, command, this->command("Vyl_scaffold_receive")) ? 1 : 0;
}

ReceiveCmd_Vyl::ReceiveCmd_Vyl() : ChipOperation("RECEIVE_CMD") {}

int ReceiveCmd_Vyl::run(QelCore& core, RunArguments& args)
{
    Component* data = args["SerialData"];
    Component* ack = this->command("Vyl_erratic_receive");
    chipops::setAttr(ack, "ABSLength", std::to_string(data->size()));
    resizeTo(ack, data);
    if (!chipops::send(core, this->command("Vyl_scaffold_send"), ack))
        return 0;
    // Reached only after a successful exchange, so a failed read leaves the argument's bytes as
    // they were.
    Component::insertValue(chipops::field(ack, "SerialData"), data, 0, static_cast<unsigned>(data->size()));
    return 1;
}

} // namespace Qel::Model
