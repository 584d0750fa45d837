/*
 * Writes an image range block by block: the data of a block goes out in 0x84 packets, then one
 * 0x81 command flashes its pages. After run has chosen the commands and checked the range,
 * writeBlocks calls writeBlock for each block, which calls sendBlockData and then flashBlock. The
 * commands live in members that selectCommands sets, so it must run before the sending methods. A
 * false from any of them ends the block's attempt. The HID over I2C variant passes its command
 * names to the Kez implementation.
 */
#include "core/facade/vyl/VylBurstWrite.h"

#include <algorithm>
#include <cstdio>

#include "core/facade/chipops/BlockWrite.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

constexpr char kSlaveKey[] = "RelateToSlave";
// Clears the top four address bits before the page number is taken: 0x10001300 becomes page 0x13.
constexpr std::uint32_t kAddressMask = 0x0FFFFFFF;
constexpr std::uint32_t kPageBytes = 256;
constexpr int kMaxPackets = 10000;

} // namespace

BurstWrite_Vyl::BurstWrite_Vyl() : ChipOperation("BURST_WRITE")
{
    addAttribute("RamSize", "16");
    addAttribute("AllRetry", "1");
    addAttribute("BlockRetry", "1");
    addAttribute(kSlaveKey, "0");
    addAttribute("ChipAddress", "0");
}

void BurstWrite_Vyl::selectCommands()
{
    const std::string suffix = attribute(kSlaveKey) != "0" ? "_S" : "";
    m_flash = command("Vyl_81" + suffix);
    m_ack = command("Vyl_ACK_64B" + suffix);
    m_packets[0] = "Vyl_84_320B" + suffix;
    m_packets[1] = "Vyl_84_576B" + suffix;
    m_packets[2] = "Vyl_84_832B" + suffix;
    // The packets are marked as variable in length here; sendDataPacket fills in the real length
    // before each send.
    for (const std::string& name : {"Vyl_84_64B" + suffix, m_packets[0], m_packets[1], m_packets[2]}) {
        Component* packet = command(name);
        packet->addAttribute("HasVariableLen", "1");
        packet->addAttribute("VariableLen", "0");
    }
}

int BurstWrite_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData"});
    selectCommands();
    const chipops::BlockPlan plan = chipops::blockPlan(*this, args);
    // An empty range counts as success and sends nothing, not even after an unaligned address.
    if (plan.total == 0)
        return 1;
    // Packets and flash address whole pages: another start would land the
    // block at the page below it.
    if (plan.base % kPageBytes != 0)
        throw QelCoreException("The update address is not on a 256-byte page boundary\n");
    const Component* image = args["SerialData"];
    chipops::checkImageRange(image, plan.base, plan.total);
    return chipops::writeBlocks(plan, [&](std::uint32_t address, std::uint32_t length) {
        return writeBlock(core, image, address, length);
    });
}

bool BurstWrite_Vyl::writeBlock(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length)
{
    // Rounds up, so a partly filled last page is counted: 700 bytes make 3 pages.
    const std::uint32_t pages = (length + kPageBytes - 1) / kPageBytes;
    char line[80];
    std::snprintf(line, sizeof line, "Address = %08X number of page = %d\n", address, static_cast<int>(pages));
    chipops::print(line);
    // The flash command goes out only when all of the block's packets were acknowledged, so a
    // block with missing data is not flashed.
    if (!sendBlockData(core, image, address, length))
        return false;
    if (!flashBlock(core, address, pages)) {
        chipops::print("Flash block fail\n");
        return false;
    }
    chipops::print("0x81 success\n");
    return true;
}

bool BurstWrite_Vyl::sendBlockData(QelCore& core, const Component* image, std::uint32_t address,
                                   std::uint32_t length)
{
    // Signed, because the last packet takes off its full field length and can bring the count
    // below zero, which ends the loop.
    std::int64_t left = length;
    for (int packets = 0; left > 0; ++packets) {
        // A block that does not fit the packet limit is not written in part.
        if (packets == kMaxPackets) {
            chipops::print("Update data fail\n");
            return false;
        }
        m_packet = command(left > 512 ? m_packets[2] : left > 256 ? m_packets[1] : m_packets[0]);
        const std::uint32_t size = chipops::fieldLength(chipops::field(m_packet, "SerialData"));
        // Counts back from the block's end. For a block at 0x1000 of 0x500 bytes with 0x200 left,
        // the packet starts at 0x1300.
        const std::uint32_t offset = address + length - static_cast<std::uint32_t>(left);
        if (!sendDataPacket(core, image, offset, size)) {
            chipops::print("Update data fail\n");
            return false;
        }
        chipops::print(".");
        left -= size;
    }
    return true;
}

bool BurstWrite_Vyl::sendDataPacket(QelCore& core, const Component* image, std::uint32_t offset,
                                    std::uint32_t length)
{
    // Clears what an earlier packet left in the field before the new bytes are copied in.
    chipops::zeroField(m_packet, "SerialData");
    if (length > chipops::fieldLength(chipops::field(m_packet, "SerialData")))
        throw QelCoreException("Lenght is too big in sending 0x84 comamnd");
    chipops::copyIntoField(m_packet, "SerialData", chipops::imageBytes(image, offset, length));
    // The low eight bits are dropped, so the offset has to start a page. That holds as long as the
    // block starts on one and each earlier packet carried whole pages.
    chipops::writeField(m_packet, "Address", (offset & kAddressMask) >> 8);
    chipops::setAttr(m_packet, "VariableLen", std::to_string(length));
    fillChipAddress(m_packet, kSlaveKey);
    return chipops::send(core, m_packet, m_ack);
}

bool BurstWrite_Vyl::flashBlock(QelCore& core, std::uint32_t address, std::uint32_t pages)
{
    chipops::writeField(m_flash, "Address", (address & kAddressMask) >> 8);
    chipops::writeField(m_flash, "SuffixLen", pages);
    fillChipAddress(m_flash, kSlaveKey);
    return chipops::send(core, m_flash, m_ack);
}

BurstWrite_HID_I2C_Vyl::BurstWrite_HID_I2C_Vyl()
    : BurstWrite_Kez(Commands{"Vyl_81", "Vyl_83", "Vyl_84_64B", "Vyl_ACK_64B", "Vyl_81_S", "Vyl_83_S",
                              "Vyl_84_64B_S", "Vyl_ACK_64B_S", kSlaveKey, false})
{
    // Half the default block size of the USB class, which has 16.
    addAttribute("RamSize", "8");
    addAttribute("AllRetry", "1");
    addAttribute("BlockRetry", "1");
    addAttribute("NeedRecal", "1");
    addAttribute(kSlaveKey, "0");
    addAttribute("ChipAddress", "0");
}

} // namespace Qel::Model
