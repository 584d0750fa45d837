#pragma once

#include <cstdint>

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// READ_WRITE(Address, WriteSerialData, DataMask, ReadSerialData): "Vyl_88"
// writes the word under the mask, and the word the controller then holds
// comes back into ReadSerialData (which must hold the command's data length;
// checked after the exchange). Frees Address, WriteSerialData and DataMask;
// 1 when acknowledged, else 0.
class ReadWrite_Vyl : public ChipOperation {
public:
    ReadWrite_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// SEND_NONE_QEL_CMD(TransitionID, SerialData): an I2C write passed through
// the controller ("Vyl_DD_WRITE_I2C"). Empty data sends nothing and gives 1.
// Frees both; 1 when acknowledged, else 0.
class SendNoneQelCmd_Vyl : public ChipOperation {
public:
    SendNoneQelCmd_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// RECEIVE_NONE_QEL_CMD(TransitionID, SuffixLen, ReadcommandSerialData,
// ReaddataSerialData): an I2C read passed through the controller. The read
// command ("Vyl_DD_READ_I2C") asks for SuffixLen bytes; fetches
// ("Vyl_DD_GET_I2C_READ") then collect them into ReaddataSerialData (room:
// its ComponentLength attribute), each answer numbered one on from the last
// (0xFF wraps to 0x00). Returns 1 when all bytes came in; 0 when a fetch is
// refused, out of order, or the fetches bring nothing for too long; when the
// read command itself is refused, 0 for a failed transfer and the dead (2)
// or not-supported (3) verdict as it is. Frees TransitionID, SuffixLen and
// ReadcommandSerialData.
class ReceiveNoneQelCmd_Vyl : public ChipOperation {
public:
    ReceiveNoneQelCmd_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;

    int sendReadCommand(QelCore& core, RunArguments& args);
    // The data bytes of the fetch answer: its Length less the header bytes
    // that Length counts.
    int payloadLength(Component* ack) const;

    // The run in progress: bytes asked for and bytes gathered.
    int expectedLength = 0;
    int receivedLength = 0;
};

} // namespace Qel::Model
