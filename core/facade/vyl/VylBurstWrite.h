#pragma once

#include <cstdint>
#include <string>

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/kez/KezBurstWrite.h"

namespace Qel::Model {

// BURST_WRITE of the Vyl family over USB: each block of RamSize KiB goes out
// in 0x84 packets of the largest feature report the bytes left call for
// (832, 576 or 320 bytes, each carrying its field's full length of image
// bytes), addressed by 256-byte page, then 0x81 flashes the block's pages.
//
// Arguments as BurstWrite_Kez's. The address must start a page and the range
// must lie inside the image, both checked before anything is sent; bytes
// past the image's end are sent as 0, and a block's last page is sent and
// flashed whole. Frees all three; 1 when every block was flashed, else 0.
class BurstWrite_Vyl : public ChipOperation {
public:
    BurstWrite_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;

    void selectCommands();
    bool sendBlockData(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length);
    bool sendDataPacket(QelCore& core, const Component* image, std::uint32_t offset, std::uint32_t length);
    bool flashBlock(QelCore& core, std::uint32_t address, std::uint32_t pages);

private:
    bool writeBlock(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length);

    // Chosen at the start of each run.
    Component* m_flash = nullptr;
    Component* m_ack = nullptr;
    Component* m_packet = nullptr; // the packet command of the packet being sent
    std::string m_packets[3];      // the 320-, 576- and 832-byte packet commands
};

// BURST_WRITE over HID over I2C and through the bridge: BurstWrite_Kez's
// steps with "Vyl_81", "Vyl_83", "Vyl_84_64B" and "Vyl_ACK_64B" (the "_S"
// forms when RelateToSlave is "1"), without raising the IOInterval and
// without the Kez check of the length.
class BurstWrite_HID_I2C_Vyl : public BurstWrite_Kez {
public:
    BurstWrite_HID_I2C_Vyl();
};

} // namespace Qel::Model
