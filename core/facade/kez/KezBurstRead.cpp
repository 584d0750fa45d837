/*
 * Reads a span of bytes in 52-byte requests and gathers the answers in the caller's SerialData.
 * run picks the plain or slave commands once, then leaves the counting, addressing and retries to
 * chipops::readInRequests, whose callback sends one request and copies its answer out.
 * BurstRead_S_Kez reaches BURST_READ through SlaveWrapper.
 */
#include "core/facade/kez/KezBurstRead.h"

#include <algorithm>

#include "core/facade/chipops/ReadRequests.h"

namespace Qel::Model {

namespace {
constexpr std::uint32_t kRequestBytes = 52;
}

BurstRead_Kez::BurstRead_Kez()
    : BurstRead_Kez(Commands{"Kez_86", "Kez_ACK", "Kez_86_S", "Kez_ACK_S", "IsReadSlave", "readKez"})
{
    addAttribute("RetryCount", "3");
    addAttribute("IsReadSlave", "0");
    addAttribute("ChipAddress", "0");
}

BurstRead_Kez::BurstRead_Kez(const Commands& commands) : ChipOperation("BURST_READ"), m_commands(commands) {}

int BurstRead_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen"});
    // Any value but "0" selects the slave commands, whereas the burst write asks for exactly "1".
    const bool slave = attribute(m_commands.slaveKey) != "0";
    Component* command = this->command(slave ? m_commands.slaveRead : m_commands.read);
    Component* ack = this->command(slave ? m_commands.slaveAck : m_commands.ack);

    const std::uint32_t address = static_cast<std::uint32_t>(args.value("Address"));
    const std::uint32_t total = static_cast<std::uint32_t>(args.value("SuffixLen"));
    // readInRequests would give 0 for an empty span, so success is returned here instead.
    if (total == 0)
        return 1;
    Component* data = args["SerialData"];
    return chipops::readInRequests(address, total, number("RetryCount"), m_commands.failure,
                                   [&](std::uint32_t at, std::uint32_t done) -> std::uint32_t {
                                       if (!sendReadRequest(core, command, ack, at))
                                           return 0;
                                       // A request asks for the full size, but only the bytes
                                       // still missing are kept: a total of 120 gives chunks of
                                       // 52, 52 and 16.
                                       const std::uint32_t chunk = std::min(kRequestBytes, total - done);
                                       Component::insertValue(chipops::field(ack, "SerialData"), data, done, chunk);
                                       return chunk;
                                   });
}

// Every request asks for 52 bytes, the last one too.
bool BurstRead_Kez::sendReadRequest(QelCore& core, Component* command, Component* ack, std::uint32_t address)
{
    chipops::writeField(command, "Address", address);
    chipops::writeField(command, "SuffixLen", kRequestBytes);
    fillChipAddress(command, m_commands.slaveKey);
    return chipops::send(core, command, ack);
}

// SerialData is forwarded uncopied, so the bytes land in the caller's component.
BurstRead_S_Kez::BurstRead_S_Kez()
    : SlaveWrapper("BURST_READ_S", "BURST_READ", "IsReadSlave",
                   {{"Address", true}, {"SuffixLen", true}, {"SerialData", false}})
{
}

} // namespace Qel::Model
