/*
 * Carries out a request in two steps on the caller's thread. submit makes a first port call with
 * time-out 0 and keeps its outcome in m_first; wait returns that outcome if the call was done,
 * otherwise it calls the port again with the real time-out. m_pending links the two: wait fails
 * with code 5 unless a submit has left a request pending.
 */
#include "core/transport/IOAsych.h"

#include <cerrno>

namespace Qel::Model {

IOAsych::IOAsych(std::string name, int kind, bool useFileApi) : IOHandler(std::move(name), kind, useFileApi) {}

IOAsych::~IOAsych() = default;

bool IOAsych::start()
{
    m_pending = false;
    return true;
}

IOResult IOAsych::checkBusy(int)
{
    // No worker runs here, so an earlier request can't still be in progress.
    return IOResult::success();
}

IOResult IOAsych::submit(platform::HidPort* port, void* data, int length, int* done)
{
    // A request left pending by a time-out is dropped: it has nothing in
    // flight, so there is nothing to cancel.
    m_pending = false;
    if (m_kind != WriteKind && m_kind != ReadKind)
        return IOResult(false, "Wrong w/r type " + m_name, 2, 0);
    if (!port)
        return IOResult(false, "OS refuse to " + m_name, 4, EBADF);

    m_pending = true;
    m_data = static_cast<std::uint8_t*>(data);
    m_length = length;
    m_first = portCall(*port, m_kind, m_useFileApi, m_data, length, 0, nullptr);

    // Cleared on failure, so a wait that follows doesn't repeat a refused request.
    if (m_first.status == platform::PortResult::Failed) {
        m_pending = false;
        return IOResult(false, "OS refuse to " + m_name, 4, m_first.error);
    }
    if (done)
        *done = m_first.status == platform::PortResult::Done ? m_first.count : 0;
    return IOResult::success();
}

void IOAsych::cancel()
{
    m_pending = false;
}

IOResult IOAsych::wait(platform::HidPort* port, int timeout, int* done)
{
    if (!m_pending)
        return IOResult(false, m_name + " session fail", 5, 0);
    platform::PortResult r = m_first;
    // Only plain reports get a second call; a feature report has just the attempt made in submit.
    // A negative time-out becomes 0, one poll without waiting.
    if (r.status != platform::PortResult::Done && m_useFileApi && port)
        r = portCall(*port, m_kind, true, m_data, m_length, timeout < 0 ? 0 : timeout, nullptr);
    switch (r.status) {
    case platform::PortResult::Done:
        m_pending = false;
        if (done)
            *done = r.count;
        return IOResult::success();
    case platform::PortResult::TimedOut:
    case platform::PortResult::Woken:
        // Stays pending; the next submit drops it.
        return IOResult(false, m_name + " session fail", 5, ETIMEDOUT);
    case platform::PortResult::Failed:
    default:
        m_pending = false;
        if (done)
            *done = r.count;
        return IOResult(false, m_name + "session fail and system error", 5, r.error);
    }
}

} // namespace Qel::Model
