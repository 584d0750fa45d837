#pragma once

#include <cstdint>

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/chipops/SlaveWrapper.h"

namespace Qel::Model {

// BURST_READ of the Kez family: 0x86 requests of 52 bytes each, the answer
// in the acknowledgement. Vyl over HID over I2C and through the bridge read
// the same way with their own commands (BurstRead_HID_I2C_Vyl).
// Frees Address and SuffixLen; SerialData receives the bytes.
class BurstRead_Kez : public ChipOperation {
public:
    BurstRead_Kez();

protected:
    // The commands and texts a family reads with.
    struct Commands {
        const char* read;      // "Kez_86"
        const char* ack;       // "Kez_ACK"
        const char* slaveRead; // "Kez_86_S", used when the slave attribute is not "0"
        const char* slaveAck;  // "Kez_ACK_S"
        const char* slaveKey;  // "IsReadSlave"
        const char* failure;   // "readKez", in the line of a failed request
    };
    explicit BurstRead_Kez(const Commands& commands);

    int run(QelCore& core, RunArguments& args) override;
    // One request for 52 bytes at the address.
    bool sendReadRequest(QelCore& core, Component* command, Component* ack, std::uint32_t address);

private:
    Commands m_commands;
};

// BURST_READ_S(Address, SuffixLen, ChipAddress, SerialData).
class BurstRead_S_Kez : public SlaveWrapper {
public:
    BurstRead_S_Kez();
};

} // namespace Qel::Model
