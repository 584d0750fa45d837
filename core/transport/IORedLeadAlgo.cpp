#include "core/transport/IORedLeadAlgo.h"

#include <cstdio>

#include "core/transport/IOStates.h"

namespace Qel::Model {

namespace {
// Next state by the current one, for states other than the I/O states.
constexpr int kWriteTable[18] = {0, 1, 3, 0, 14, 14, 15, 8, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
constexpr int kReadTable[18] = {0, 1, 0, 0, 0, 0, 0, 0, 9, 0, 16, 16, 16, 17, 1, 1, 1, 2};

int lookup(const int (&table)[18], int cur)
{
    return cur >= 0 && cur < 18 ? table[cur] : TransitionAlgorithm::Invalid;
}

// Takes one retry when any is left and prints retryFormat with the count that
// remains; otherwise prints outText. True when the transfer is to be repeated.
bool takeRetry(unsigned& left, const char* retryFormat, const char* outText)
{
    const bool retry = left > 0;
    if (retry) {
        --left;
        std::printf(retryFormat, static_cast<int>(left));
    } else {
        std::fputs(outText, stdout);
    }
    std::fflush(stdout);
    return retry;
}
} // namespace

IORedLeadAlgo::IORedLeadAlgo() = default;

int IORedLeadAlgo::transition(SMEvent* event, StateMachine* machine)
{
    if (!event || !machine)
        return Invalid;
    const int cur = machine->currentStateId();
    switch (event->type()) {
    case IOEvent::Write: return writeRule(event, cur);
    case IOEvent::Read: return readRule(event, cur);
    default: return Invalid;
    }
}

int IORedLeadAlgo::writeRule(SMEvent* event, int cur)
{
    if (cur == ReadyW)
        m_writeRetriesLeft = m_writeRetries;
    if (cur != Writing)
        return lookup(kWriteTable, cur);
    auto* io = dynamic_cast<IOEvent*>(event);
    if (!io)
        return Invalid;
    switch (io->result.code()) {
    case 4:
        return takeRetry(m_writeRetriesLeft, "retry write!, there is still %d\n", "Out of retry write!\n")
                   ? Writing
                   : DeniedW;
    case 3:
        return takeRetry(m_writeRetriesLeft, "===retry write!, there is still %d===\n",
                         "===Out of retry write!===\n")
                   ? Writing
                   : DevBusyW;
    case 5:
        // A write that timed out or completed with an error is an unfinished
        // transfer (state 15), which the acknowledgement analysers retry.
        return SSFailW;
    case 6:
        return SSDoneW;
    default:
        return Invalid;
    }
}

int IORedLeadAlgo::readRule(SMEvent* event, int cur)
{
    if (cur == ReadyR)
        m_readRetriesLeft = m_readRetries;
    if (cur != Reading)
        return lookup(kReadTable, cur);
    auto* io = dynamic_cast<IOEvent*>(event);
    if (!io)
        return Invalid;
    const int code = io->result.code();
    if (code != 6
        && takeRetry(m_readRetriesLeft, "===retry read!, there is still %d===\n", "===Out of read retry!===\n"))
        return Reading;
    switch (code) {
    case 4: return DeniedR;
    case 3: return DevBusyR;
    case 5: return SSFailR;
    case 6: return SSDoneR;
    default: return Invalid;
    }
}

} // namespace Qel::Model
