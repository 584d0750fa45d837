/*
 * Wraps an eventfd counter as a flag: set adds one, reset reads the counter back to zero, and
 * isSet and sleepFor poll it without consuming it. If the descriptor could not be made, set and
 * reset do nothing and isSet is false.
 */
#include "platform/hid/WakeUp.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

WakeUp::WakeUp() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeUp::~WakeUp()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeUp::set()
{
    if (m_fd < 0)
        return;
    std::uint64_t one = 1;
    // Only an interrupted write is repeated. A full counter also refuses the write, but it is
    // readable already and so still set.
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeUp::reset()
{
    if (m_fd < 0)
        return;
    std::uint64_t value = 0;
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool WakeUp::isSet() const
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool WakeUp::sleepFor(const WakeUp* wake, int ms)
{
    if (!wake || wake->fd() < 0) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps signals from lengthening the sleep: interrupted after 30 of 100 ms,
    // the next poll waits about 70.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        int left = -1;
        if (ms >= 0) {
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = rest > 0 ? static_cast<int>(rest) : 0;
        }
        pollfd p{wake->fd(), POLLIN, 0};
        int n = ::poll(&p, 1, left);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace platform
