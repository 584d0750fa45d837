/*
 * Flashes an image block by block. run picks the commands, checks the length, the payload size and
 * the range, and then has chipops::writeBlocks call writeBlock, which announces the block, sends
 * its packets and flashes it, stopping at the first step that fails. The steps share m_flash,
 * m_info, m_packet, m_ack and m_payload, so selectCommands and the payload measurement must come
 * before them. BurstWrite_S_Kez reaches BURST_WRITE through SlaveWrapper.
 */
#include "core/facade/kez/KezBurstWrite.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/facade/chipops/BlockWrite.h"
#include "core/model/QelExceptions.h"
#include "platform/Clock.h"

namespace Qel::Model {

namespace {

// The packets go back to back, with a short pause after every 40th.
constexpr std::uint32_t kPacketsPerPause = 40;
constexpr int kPacketPauseMs = 10;

// Sets the core's IOInterval for the guard's lifetime, then puts the text
// it had back (also when the command throws).
class IOIntervalGuard {
public:
    // The old text is read in the initializer, before the body overwrites it; an inactive guard
    // neither reads nor sets the attribute.
    IOIntervalGuard(QelCore& core, bool active, const std::string& interval)
        : m_core(core), m_active(active), m_previous(active ? core.attribute(QelCore::IOInterval) : std::string())
    {
        if (m_active)
            m_core.setAttribute(QelCore::IOInterval, interval);
    }
    ~IOIntervalGuard()
    {
        if (m_active)
            m_core.setAttribute(QelCore::IOInterval, m_previous);
    }
    // A copy would put the old text back a second time when it is destroyed.
    IOIntervalGuard(const IOIntervalGuard&) = delete;
    IOIntervalGuard& operator=(const IOIntervalGuard&) = delete;

private:
    QelCore& m_core;
    bool m_active;
    std::string m_previous;
};

} // namespace

BurstWrite_Kez::BurstWrite_Kez()
    : BurstWrite_Kez(Commands{"Kez_81", "Kez_83", "Kez_84", "Kez_ACK", "Kez_81_S", "Kez_83_S", "Kez_84_S",
                              "Kez_ACK_S", "IsReadSlave", true})
{
    addAttribute("RamSize", "8");
    addAttribute("AllRetry", "1");
    addAttribute("BlockRetry", "1");
    addAttribute("NeedRecal", "1");
    addAttribute("IsReadSlave", "0");
    addAttribute("ChipAddress", "0");
    addAttribute("IOIntervalOf81", "1000");
}

BurstWrite_Kez::BurstWrite_Kez(const Commands& commands) : ChipOperation("BURST_WRITE"), m_commands(commands) {}

void BurstWrite_Kez::selectCommands()
{
    // Only the exact text "1" selects the slave set; the commands switch together, so plain and
    // slave ones do not mix within a run.
    const bool slave = attribute(m_commands.slaveKey) == "1";
    m_flash = command(slave ? m_commands.slaveFlash : m_commands.flash);
    m_packet = command(slave ? m_commands.slavePacket : m_commands.packet);
    m_ack = command(slave ? m_commands.slaveAck : m_commands.ack);
    // A null m_info is how sendBlockInfo knows that blocks go unannounced.
    m_info = attribute("NeedRecal") == "1" ? command(slave ? m_commands.slaveInfo : m_commands.info) : nullptr;
    m_packet->addAttribute("HasVariableLen", "1");
    // A starting value; sendDataPacket sets the real length for each packet.
    m_packet->addAttribute("VariableLen", "0");
}

int BurstWrite_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen", "SerialData"});
    selectCommands();
    const chipops::BlockPlan plan = chipops::blockPlan(*this, args);
    if (plan.total == 0)
        return 1;
    // A packet carries its 4-byte groups reversed, so a length ending inside
    // a group would flash the bytes after the span in place of its last ones.
    if (plan.total % 4 != 0)
        throw QelCoreException("The update length is not a multiple of 4\n");
    // The packet's own field decides the payload size, so it can be measured only after
    // selectCommands; zero is refused because writeBlock divides by it.
    m_payload = chipops::fieldLength(chipops::field(m_packet, "SerialData"));
    if (m_payload == 0)
        throw QelCoreException("Lenght is too big in sending 0x84 comamnd");
    const Component* image = args["SerialData"];
    chipops::checkImageRange(image, plan.base, plan.total);
    return chipops::writeBlocks(plan, [&](std::uint32_t address, std::uint32_t length) {
        return writeBlock(core, image, address, length);
    });
}

bool BurstWrite_Kez::writeBlock(QelCore& core, const Component* image, std::uint32_t address, std::uint32_t length)
{
    // Rounded up: 1000 bytes with a payload of 52 make 20 packets, 19 full ones and a last one of
    // 12 bytes.
    const std::uint32_t packets = (length + m_payload - 1) / m_payload;
    char line[80];
    std::snprintf(line, sizeof line, "Address = %08X number of package = %d\n", address, static_cast<int>(packets));
    chipops::print(line);
    if (!sendBlockInfo(core, address, packets)) {
        chipops::print("Send update info fail\n");
        return false;
    }
    if (!sendBlockData(core, image, address, length, packets))
        return false;
    if (!flashBlock(core)) {
        chipops::print("Flash block fail\n");
        return false;
    }
    chipops::print("0x81 success\n");
    return true;
}

bool BurstWrite_Kez::sendBlockInfo(QelCore& core, std::uint32_t address, std::uint32_t packets)
{
    if (m_info == nullptr)
        return true;
    chipops::writeField(m_info, "Address", address);
    chipops::writeField(m_info, "SuffixLen", packets);
    fillChipAddress(m_info, m_commands.slaveKey);
    return chipops::send(core, m_info, m_ack);
}

bool BurstWrite_Kez::sendBlockData(QelCore& core, const Component* image, std::uint32_t address,
                                   std::uint32_t length, std::uint32_t packets)
{
    for (std::uint32_t n = 0; n < packets; ++n) {
        // The rounding in writeBlock keeps sent below length, so the unsigned subtraction in the
        // next statement cannot wrap.
        const std::uint32_t sent = n * m_payload;
        if (!sendDataPacket(core, image, n, address + sent, std::min(m_payload, length - sent))) {
            chipops::print("Update data fail\n");
            return false;
        }
        chipops::print(".");
        // n starts at 0, so the pauses follow packets 0, 40, 80 and so on.
        if (n % kPacketsPerPause == 0)
            platform::sleepMs(kPacketPauseMs);
    }
    return true;
}

bool BurstWrite_Kez::sendDataPacket(QelCore& core, const Component* image, std::uint32_t n, std::uint32_t offset,
                                    std::uint32_t length)
{
    // Only a packet command that declares a serial number gets one, and the count restarts at 0
    // with each block.
    if (m_packet->hasAttribute("SerialNum"))
        m_packet->setAttribute("SerialNum", std::to_string(n));
    // Clears what the previous packet left, since a shorter last payload does not cover the whole
    // field.
    chipops::zeroField(m_packet, "SerialData");
    if (length > m_payload)
        throw QelCoreException("Lenght is too big in sending 0x84 comamnd");
    // Each 4-byte group of the image travels reversed; the last group is
    // read whole even when the length ends inside it.
    const std::uint32_t grouped = (length + 3) / 4 * 4;
    const std::vector<unsigned char> source = chipops::imageBytes(image, offset, grouped);
    std::vector<unsigned char> payload(length);
    // Within a group the index runs backwards: i = 0, 1, 2, 3 takes source bytes 3, 2, 1, 0, and i
    // = 4 takes byte 7.
    for (std::uint32_t i = 0; i < length; ++i)
        payload[i] = source[i / 4 * 4 + 3 - i % 4];
    chipops::copyIntoField(m_packet, "SerialData", payload);
    chipops::setAttr(m_packet, "VariableLen", std::to_string(length));
    fillChipAddress(m_packet, m_commands.slaveKey);
    return chipops::send(core, m_packet, m_ack);
}

bool BurstWrite_Kez::flashBlock(QelCore& core)
{
    fillChipAddress(m_flash, m_commands.slaveKey);
    // Must be a named object: it lives until send has returned, and only then puts the old
    // interval back.
    const IOIntervalGuard interval(core, m_commands.raisesIOIntervalOf81, attribute("IOIntervalOf81"));
    return chipops::send(core, m_flash, m_ack);
}

BurstWrite_S_Kez::BurstWrite_S_Kez()
    : SlaveWrapper("BURST_WRITE_S", "BURST_WRITE", "IsReadSlave",
                   {{"Address", true}, {"SuffixLen", true}, {"SerialData", true}})
{
}

} // namespace Qel::Model
