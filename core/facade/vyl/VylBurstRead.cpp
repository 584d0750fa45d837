/*
 * Reads a memory range in a series of 0x86 requests and puts the answers together in SerialData.
 * For each request, run works out the bytes left, lets ackFor and chunkFor pick a matching report
 * and size, sends the request and copies the answer from the acknowledgement or the serial port.
 * The command, mode and acknowledgement names are members set at the start of run, so the helpers
 * depend on run having gone first. The HID over I2C variant only hands its command names to the
 * Kez implementation.
 */
#include "core/facade/vyl/VylBurstRead.h"

#include <algorithm>

#include "core/facade/chipops/ReadRequests.h"
#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"
#include "core/transport/COMPortListener.h"

namespace Qel::Model {

namespace {

constexpr char kSlaveKey[] = "RelateToSlave";
constexpr int kComMode = 2;
constexpr int kReportMode = 3;
constexpr std::uint32_t kComChunk = 1024;
constexpr std::uint32_t kComTailBytes = 4;

} // namespace

BurstRead_Vyl::BurstRead_Vyl() : ChipOperation("BURST_READ")
{
    addAttribute("RetryCount", "1");
    addAttribute("ComportIndex", "0");
    addAttribute("ReadMode", std::string(1, static_cast<char>(kReportMode)));
    addAttribute(kSlaveKey, "0");
    addAttribute("ChipAddress", "0");
}

// Defined here because the header only forward-declares COMPortListener, and unique_ptr needs the
// complete type to delete it.
BurstRead_Vyl::~BurstRead_Vyl() = default;

int BurstRead_Vyl::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"Address", "SuffixLen"});
    const std::string suffix = attribute(kSlaveKey) != "0" ? "_S" : "";
    m_read = command("Vyl_86" + suffix);
    m_acks[0] = "Vyl_ACK_64B" + suffix;
    m_acks[1] = "Vyl_ACK_320B" + suffix;
    m_acks[2] = "Vyl_ACK_576B" + suffix;
    m_acks[3] = "Vyl_ACK_832B" + suffix;
    // The conversion takes the character's code, so the text "3" gives 51 and is refused below;
    // the attribute must hold the character with code 2 or 3.
    m_mode = fromString<unsigned char>(attribute("ReadMode"));
    if (m_mode != kComMode && m_mode != kReportMode)
        throw QelCoreException("Unknow 0x86 mode in BurstRead_Vyl");
    if (m_mode == kComMode && !m_listener)
        openComPort(core);
    chipops::writeField(m_read, "Mode", static_cast<unsigned>(m_mode));

    const std::uint32_t address = static_cast<std::uint32_t>(args.value("Address"));
    const std::uint32_t total = static_cast<std::uint32_t>(args.value("SuffixLen"));
    // An empty range succeeds without a request, though the mode has been checked and the port
    // opened by then.
    if (total == 0)
        return 1;
    Component* data = args["SerialData"];
    return chipops::readInRequests(
        address, total, number("RetryCount"), "readVyl", [&](std::uint32_t at, std::uint32_t done) -> std::uint32_t {
            const std::int64_t left = static_cast<std::int64_t>(total) - done;
            Component* ack = ackFor(left);
            const std::uint32_t chunk = chunkFor(left);
            if (!sendReadRequest(core, ack, at, chunk))
                return 0;
            // A report always asks for its full size, so the last answer can hold more than is
            // wanted. With 1000 bytes in mode 3 the first request takes 768; the 232 left ask for
            // 256, of which 232 are kept.
            const std::uint32_t take = total >= done + chunk ? chunk : static_cast<std::uint32_t>(left);
            if (m_mode == kComMode) {
                const std::vector<unsigned char> bytes = readComPort(chunk);
                // insertValue copies between components, so the raw port bytes are wrapped in a
                // temporary one first.
                const Component received("SerialData", bytes.data(), static_cast<int>(take));
                Component::insertValue(&received, data, done, take);
            } else {
                Component::insertValue(chipops::field(ack, "SerialData"), data, done, take);
            }
            return take;
        });
}

void BurstRead_Vyl::openComPort(const QelCore& core)
{
    const unsigned port = fromString<unsigned int>(core.attribute("ComportNumber"));
    auto listener = std::make_unique<COMPortListener>(static_cast<int>(port), "BurstRead_Vyl", 100);
    if (!listener->open())
        throw QelCoreException("open comport " + core.attribute("ComportIndex") + " fail");
    // Stored only after a successful open, so a failed one leaves the member null and the next run
    // tries again.
    m_listener = std::move(listener);
}

Component* BurstRead_Vyl::ackFor(std::int64_t left) const
{
    if (left <= 0)
        throw QelCoreException("Wrong eavluation of remain length in BurstRead_Vyl");
    if (m_mode == kComMode)
        return command(m_acks[0]);
    if (m_mode != kReportMode)
        throw QelCoreException("Unknow read mode in 0x86 when try to decide ack");
    // These limits must stay the same as those in chunkFor, or a request would ask for more bytes
    // than the chosen report carries. For example, 300 bytes left give the 576-byte report here
    // and 512 bytes there.
    return command(m_acks[left > 512 ? 3 : left > 256 ? 2 : left > 56 ? 1 : 0]);
}

std::uint32_t BurstRead_Vyl::chunkFor(std::int64_t left) const
{
    if (left <= 0)
        throw QelCoreException("Wrong eavluation of remain length in BurstRead_Vyl");
    if (m_mode == kComMode)
        return static_cast<std::uint32_t>(std::min<std::int64_t>(left, kComChunk));
    if (m_mode != kReportMode)
        throw QelCoreException("Unknow read mode in 0x86 when try to decide ack");
    return left > 512 ? 768 : left > 256 ? 512 : left > 56 ? 256 : 56;
}

bool BurstRead_Vyl::sendReadRequest(QelCore& core, Component* ack, std::uint32_t address, std::uint32_t chunk)
{
    chipops::writeField(m_read, "Address", address);
    chipops::writeField(m_read, "SuffixLen", chunk);
    fillChipAddress(m_read, kSlaveKey);
    return chipops::send(core, m_read, ack);
}

std::vector<unsigned char> BurstRead_Vyl::readComPort(std::uint32_t n)
{
    if (!m_listener)
        throw QelCoreException("Read comport fail in burst read Vyl");
    std::vector<unsigned char> bytes(n + 1);
    unsigned received = 0;
    if (!m_listener->read(bytes.data(), n, &received))
        throw QelCoreException("read comport fail");
    // A full request of 1024 bytes is a multiple of 64, so 4 further bytes are taken off the port;
    // left there, they would be read as the start of the next answer. A request of 1000 bytes has
    // no such tail.
    if (n % 64 == 0) {
        unsigned char tail[kComTailBytes];
        if (!m_listener->read(tail, kComTailBytes, &received))
            throw QelCoreException("read comport fail in 4-tail");
    }
    bytes.resize(n);
    return bytes;
}

BurstRead_HID_I2C_Vyl::BurstRead_HID_I2C_Vyl()
    : BurstRead_Kez(Commands{"Vyl_86", "Vyl_ACK_64B", "Vyl_86_S", "Vyl_ACK_64B_S", kSlaveKey, "readVyl"})
{
    addAttribute("RetryCount", "1");
    addAttribute(kSlaveKey, "0");
    addAttribute("ChipAddress", "0");
}

} // namespace Qel::Model
