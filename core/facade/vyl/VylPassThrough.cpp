/*
 * Passes raw data through the controller in both directions, and exchanges masked data in one
 * command. Sending is a single 0xDD command, while receiving first sends a read command and then
 * fetches the answer piece by piece until enough bytes have arrived. The fetch loop checks each
 * piece's serial number and keeps its progress in expectedLength and receivedLength, which are set
 * anew for each run that reaches it.
 */
#include "core/facade/vyl/VylPassThrough.h"

#include <string>

#include "core/facade/AckResult.h"
#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

// A fetch loop gives up after this many fetches beyond the bytes asked for,
// or this many empty answers in a row.
constexpr int kSpareFetches = 16;
// Counts only answers in a row; a single answer with data starts the count again.
constexpr int kEmptyAnswers = 16;

// The data goes into the command's zeroed SerialData field, and the command
// sends as many bytes as there are.
void fillPassThroughData(Component* command, const Component* data)
{
    // Zeroing first keeps bytes of an earlier, longer transfer out of the rest of the field.
    chipops::zeroField(command, "SerialData");
    if (data->size() > chipops::fieldLength(chipops::field(command, "SerialData")))
        throw QelCoreException("Lenght is too big in sending 0xdd comamnd");
    chipops::copyIntoField(command, "SerialData", data->data());
    chipops::setAttr(command, "HasVariableLen", "1");
    chipops::setAttr(command, "VariableLen", std::to_string(data->size()));
}

} // namespace

ReadWrite_Vyl::ReadWrite_Vyl() : ChipOperation("READ_WRITE") {}

int ReadWrite_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "WriteSerialData", "DataMask"});
    Component* command = this->command("Vyl_88");
    Component* ack = this->command("Vyl_ACK_64B");
    chipops::fillField(command, "Address", args["Address"]);
    chipops::fillField(command, "SerialData", args["WriteSerialData"]);
    chipops::fillField(command, "DataMask", args["DataMask"]);
    if (!chipops::send(core, command, ack))
        return 0;
    // The command's data field sets how many bytes come back. The caller's buffer may be larger,
    // and only its first part is written.
    const unsigned length = chipops::fieldLength(chipops::field(command, "SerialData"));
    Component* readBack = args["ReadSerialData"];
    if (readBack->size() < length)
        throw QelCoreException("the size of given serial data smaller than return data size at Vyl ReadWrite");
    Component::insertValue(chipops::field(ack, "SerialData"), readBack, 0, length);
    return 1;
}

SendNoneQelCmd_Vyl::SendNoneQelCmd_Vyl() : ChipOperation("SEND_NONE_QEL_CMD") {}

int SendNoneQelCmd_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"TransitionID", "SerialData"});
    const Component* data = args["SerialData"];
    // With no data there is nothing to send, and that counts as success.
    if (data->size() == 0)
        return 1;
    Component* command = this->command("Vyl_DD_WRITE_I2C");
    chipops::fillField(command, "TransitionID", args["TransitionID"]);
    fillPassThroughData(command, data);
    return chipops::send(core, command, this->command("Vyl_ACK_DD")) ? 1 : 0;
}

ReceiveNoneQelCmd_Vyl::ReceiveNoneQelCmd_Vyl() : ChipOperation("RECEIVE_NONE_QEL_CMD") {}

int ReceiveNoneQelCmd_Vyl::sendReadCommand(QelCore& core, RunArguments& args)
{
    Component* command = this->command("Vyl_DD_READ_I2C");
    chipops::fillField(command, "TransitionID", args["TransitionID"]);
    chipops::writeField(command, "SuffixLen", static_cast<unsigned>(args.value("SuffixLen")));
    fillPassThroughData(command, args["ReadcommandSerialData"]);
    // Returns the verdict itself and not a yes or no, because run passes some verdicts on to its
    // caller.
    return core.doCommand(command, this->command("Vyl_ACK_DD"));
}

int ReceiveNoneQelCmd_Vyl::payloadLength(Component* ack) const
{
    Component* length = chipops::field(ack, "Length");
    const int value = chipops::valueOf(length);
    // The Length field counts its header too, and the field's default value is the size of that
    // header. With a default of 4, a Length of 14 means 10 data bytes, and a Length of 4 is an
    // empty answer.
    const int header = toInt(length->attribute("DefaultValue"));
    if (value < header)
        throw QelCoreException("Some thing wrong that value of Length Field is small than heradr at 0xDD read");
    return value - header;
}

int ReceiveNoneQelCmd_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"TransitionID", "SuffixLen", "ReadcommandSerialData"});
    const int verdict = sendReadCommand(core, args);
    // Only ACK_FAIL becomes 0. Another verdict is returned unchanged, so callers can see values
    // besides 0 and 1.
    if (verdict != ACK_OK)
        return verdict == ACK_FAIL ? 0 : verdict;

    Component* fetch = command("Vyl_DD_GET_I2C_READ");
    Component* ack = command("Vyl_ACK_DD_WITH_DATA");
    chipops::fillField(fetch, "TransitionID", args["TransitionID"]);
    Component* data = args["ReaddataSerialData"];
    expectedLength = args.value("SuffixLen");
    receivedLength = 0;
    // The limit is the buffer's ComponentLength attribute, which is separate from the number of
    // bytes asked for.
    const int capacity = toInt(data->attribute("ComponentLength"));

    // No answer has been seen yet, so the first serial number is accepted whatever it is.
    int serial = -1;
    int fetches = 0;
    int empty = 0;
    for (;;) {
        // For 10 bytes at most 26 fetches are made, which keeps a device that answers with little
        // or no data from holding the loop forever.
        if (fetches == expectedLength + kSpareFetches || empty == kEmptyAnswers)
            return 0;
        ++fetches;
        if (!chipops::send(core, fetch, ack))
            return 0;
        const int number = chipops::valueOf(chipops::field(ack, "SerialNumber"));
        // Numbers must go up by one and wrap at a byte, so 255 is followed by 0. A gap or a repeat
        // ends the read with 0; empty answers use up a number as well.
        if (serial >= 0 && number != ((serial + 1) & 0xFF))
            return 0;
        serial = number;
        const int n = payloadLength(ack);
        // Checked before the copy, so an answer that does not fit is not written even in part.
        if (receivedLength + n > capacity)
            throw QelCoreException("the size of given buffer is too small in ReceiveNoneQelCmd");
        Component::insertValue(chipops::field(ack, "SerialData"), data, static_cast<unsigned>(receivedLength),
                               static_cast<unsigned>(n));
        receivedLength += n;
        empty = n == 0 ? empty + 1 : 0;
        // An answer may bring more than was asked for, and the surplus is kept if it fits. Since
        // the test comes last, a request for 0 bytes still makes one fetch.
        if (receivedLength >= expectedLength)
            return 1;
    }
}

} // namespace Qel::Model
