#pragma once

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// The raw exchange pair of the Vyl family over USB: the caller's bytes are
// the whole report (byte 0 the report id), sent or received as they are, in
// the caller's length.

// SEND_CMD(SerialData): "Vyl_erratic_send" carries the bytes. Frees
// SerialData; 1 when the report went out, else 0.
class SendCmd_Vyl : public ChipOperation {
public:
    SendCmd_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// RECEIVE_CMD(SerialData): "Vyl_erratic_receive" reads a report of the
// argument's length, asked for with the argument's bytes, and copies it into
// the argument. 1 when it was read, else 0.
class ReceiveCmd_Vyl : public ChipOperation {
public:
    ReceiveCmd_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

} // namespace Qel::Model
