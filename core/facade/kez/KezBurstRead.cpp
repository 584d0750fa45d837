#include "core/facade/kez/KezBurstRead.h"

#include <algorithm>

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
    const bool slave = attribute(m_commands.slaveKey) != "0";
    Component* command = this->command(slave ? m_commands.slaveRead : m_commands.read);
    Component* ack = this->command(slave ? m_commands.slaveAck : m_commands.ack);

    std::uint32_t address = static_cast<std::uint32_t>(args.value("Address"));
    const std::uint32_t total = static_cast<std::uint32_t>(args.value("SuffixLen"));
    if (total == 0)
        return 1;
    const bool wordAddressed = (address >> 28) == 5;
    Component* data = args["SerialData"];

    const int retries = number("RetryCount");
    int fails = 0;
    int result = 0;
    std::uint32_t done = 0;
    if (retries <= 0)
        return 0;
    while (done < total) {
        if (sendReadRequest(core, command, ack, address)) {
            const std::uint32_t chunk = std::min(kRequestBytes, total - done);
            Component::insertValue(chipops::field(ack, "SerialData"), data, done, chunk);
            address += wordAddressed ? chunk / 4 : chunk;
            result = 1;
            done += chunk;
        } else {
            ++fails;
            chipops::print("read " + std::to_string(address) + " fail in " + m_commands.failure + "\n");
            result = 0;
        }
        if (fails >= retries)
            break;
    }
    return result;
}

bool BurstRead_Kez::sendReadRequest(QelCore& core, Component* command, Component* ack, std::uint32_t address)
{
    chipops::writeField(command, "Address", address);
    chipops::writeField(command, "SuffixLen", kRequestBytes);
    fillChipAddress(command, m_commands.slaveKey);
    return chipops::send(core, command, ack);
}

BurstRead_S_Kez::BurstRead_S_Kez()
    : SlaveWrapper("BURST_READ_S", "BURST_READ", "IsReadSlave",
                   {{"Address", true}, {"SuffixLen", true}, {"SerialData", false}})
{
}

} // namespace Qel::Model
