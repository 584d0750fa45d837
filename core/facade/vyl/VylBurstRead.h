#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/kez/KezBurstRead.h"

namespace Qel::Model {

class COMPortListener;

// BURST_READ of the Vyl family over USB: 0x86 requests whose answer comes in
// the acknowledgement (ReadMode 3: 768, 512, 256 or 56 bytes a time in the
// 832-, 576-, 320- or 64-byte report, by what is left) or on the
// controller's serial port (ReadMode 2: up to 1024 bytes a time, the 64-byte
// acknowledgement only confirming the request). ReadMode is the character
// code of the attribute's first character (the default is the character
// with code 3, not the digit). The serial port is opened on the first read
// in mode 2, from the core's "ComportNumber", and stays open.
// Frees Address and SuffixLen; SerialData receives the bytes.
class BurstRead_Vyl : public ChipOperation {
public:
    BurstRead_Vyl();
    ~BurstRead_Vyl() override;

protected:
    int run(QelCore& core, RunArguments& args) override;

    Component* ackFor(std::int64_t left) const;
    std::uint32_t chunkFor(std::int64_t left) const;
    bool sendReadRequest(QelCore& core, Component* ack, std::uint32_t address, std::uint32_t chunk);
    // Exactly n bytes from the serial port; 4 more are read and dropped when
    // n is a multiple of 64. A failed read throws.
    std::vector<unsigned char> readComPort(std::uint32_t n);

private:
    void openComPort(const QelCore& core);

    std::unique_ptr<COMPortListener> m_listener;
    int m_mode = 0;
    Component* m_read = nullptr;
    std::string m_acks[4]; // the 64-, 320-, 576- and 832-byte acknowledgements
};

// BURST_READ over HID over I2C and through the bridge: BurstRead_Kez's steps
// with "Vyl_86" and "Vyl_ACK_64B" (the "_S" forms when RelateToSlave is not
// "0").
class BurstRead_HID_I2C_Vyl : public BurstRead_Kez {
public:
    BurstRead_HID_I2C_Vyl();
};

} // namespace Qel::Model
