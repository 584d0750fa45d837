#pragma once

#include <cstdint>

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/chipops/SlaveWrapper.h"

namespace Qel::Model {

// BURST_WRITE of the Kez family: the image is flashed in blocks of RamSize
// KiB, each announced by 0x83 (address and packet count), sent in 0x84
// packets whose 4-byte groups travel reversed, and flashed by 0x81 (with the
// core's IOInterval raised to IOIntervalOf81 for that command). Vyl over HID
// over I2C and through the bridge write the same way with their own commands
// (BurstWrite_HID_I2C_Vyl).
//
// Arguments: Address (its low 28 bits are the flash address and the index
// into the image), SuffixLen (bytes to write), SerialData (the whole image).
// The range must lie inside the image, and the length a multiple of 4 (a
// last group cut short would flash the bytes after the span), both checked
// before anything is sent. Frees all three;
// returns 1 when every block was flashed, else 0.
class BurstWrite_Kez : public ChipOperation {
public:
    BurstWrite_Kez();

protected:
    // The commands a family writes with, plain and slave (used when the
    // slave attribute is "1").
    struct Commands {
        const char* flash;  // 0x81
        const char* info;   // 0x83, only when NeedRecal is "1"
        const char* packet; // 0x84
        const char* ack;
        const char* slaveFlash;
        const char* slaveInfo;
        const char* slavePacket;
        const char* slaveAck;
        const char* slaveKey;       // "IsReadSlave"
        bool raisesIOIntervalOf81;  // the 0x81 command runs with IOIntervalOf81
    };
    explicit BurstWrite_Kez(const Commands& commands);

    int run(QelCore& core, RunArguments& args) override;

    void selectCommands();
    // Address and packet count; without a 0x83 command (NeedRecal not "1")
    // there is nothing to announce and the step counts as done.
    bool sendBlockInfo(QelCore& core, std::uint32_t address, std::uint32_t packets);
    bool sendBlockData(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length,
                       std::uint32_t packets);
    bool sendDataPacket(QelCore& core, const Component* image, std::uint32_t n, std::uint32_t offset,
                        std::uint32_t length);
    bool flashBlock(QelCore& core);

private:
    bool writeBlock(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length);

    Commands m_commands;
    // Chosen at the start of each run.
    Component* m_flash = nullptr;
    Component* m_info = nullptr;
    Component* m_packet = nullptr;
    Component* m_ack = nullptr;
    std::uint32_t m_payload = 0;
};

// BURST_WRITE_S(Address, SuffixLen, SerialData, ChipAddress).
class BurstWrite_S_Kez : public SlaveWrapper {
public:
    BurstWrite_S_Kez();
};

} // namespace Qel::Model
