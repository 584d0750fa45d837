/*
 * Lets one collection use a node port that it shares with others. Calls go straight through to the
 * node, except that read looks at byte 0 of each report and keeps reading until an id from
 * m_inputIds turns up, the time runs out or the node returns a result that is not ok.
 */
#include "platform/hid/CollectionPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;

// Never negative, because a negative time-out means waiting without limit.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

CollectionPort::CollectionPort(HidPort& node, std::vector<int> inputIds)
    : m_node(node), m_inputIds(std::move(inputIds))
{
}

int CollectionPort::open(const std::string& path)
{
    return m_node.open(path);
}

void CollectionPort::close()
{
    m_node.close();
}

bool CollectionPort::isOpen() const
{
    return m_node.isOpen();
}

PortResult CollectionPort::write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    return m_node.write(data, length, timeoutMs, wake);
}

bool CollectionPort::ours(std::uint8_t reportId) const
{
    return std::find(m_inputIds.begin(), m_inputIds.end(), reportId) != m_inputIds.end();
}

PortResult CollectionPort::read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    // With no buffer there is no id to check, so the node alone decides the result.
    if (length <= 0 || !data)
        return m_node.read(data, length, timeoutMs, wake);
    // Another collection's report never reaches the caller's buffer.
    std::vector<std::uint8_t> report(static_cast<std::size_t>(length));
    const bool forever = timeoutMs < 0;
    // One deadline covers all the reads: with 100 ms, a foreign report after 30 ms leaves about 70
    // for the next.
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;) {
        const PortResult r = m_node.read(report.data(), length, forever ? -1 : remainingMs(deadline), wake);
        if (!r.ok())
            return r;
        if (r.count > 0 && ours(report[0])) {
            std::memcpy(data, report.data(), static_cast<std::size_t>(std::min(r.count, length)));
            return r;
        }
        // Ends the loop even if foreign reports keep arriving, since a read with 0 ms left could
        // still return another one.
        if (!forever && remainingMs(deadline) == 0)
            return PortResult::timedOut();
    }
}

PortResult CollectionPort::setFeature(const std::uint8_t* data, int length, const WakeUp* wake)
{
    return m_node.setFeature(data, length, wake);
}

PortResult CollectionPort::getFeature(std::uint8_t* data, int length, const WakeUp* wake)
{
    return m_node.getFeature(data, length, wake);
}

void CollectionPort::discardInput()
{
    m_node.discardInput();
}

} // namespace platform
