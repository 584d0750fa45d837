#include "platform/hid/HidrawPort.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;

// The largest report a hidraw node hands out, and the reports a discard
// reads at most (the system queues 64 per reader).
constexpr int kMaxReportBytes = 16384;
constexpr int kMaxDiscardedReports = 256;

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

HidrawPort::~HidrawPort()
{
    close();
}

int HidrawPort::open(const std::string& path)
{
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    m_fd.store(fd);
    return 0;
}

void HidrawPort::close()
{
    int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

PortResult HidrawPort::waitReady(short events, int timeoutMs, const WakeUp* wake)
{
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = {{m_fd.load(), events, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
        int n = ::poll(fds, wake && wake->fd() >= 0 ? 2 : 1, forever ? -1 : remainingMs(deadline));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return PortResult::failed(errno);
        }
        if (n == 0)
            return PortResult::timedOut();
        if (fds[1].revents & POLLIN)
            return PortResult::woken();
        if (fds[0].revents & POLLNVAL)
            return PortResult::failed(EBADF);
        // Ready, or an error/hang-up that the next call reports with its errno.
        return PortResult::done(0);
    }
}

PortResult HidrawPort::transfer(bool toDevice, std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    if (!isOpen())
        return PortResult::failed(EBADF);
    if (length < 0) // would reach the system as a huge size
        return PortResult::failed(EINVAL);
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    for (;;) {
        const ssize_t n = toDevice ? ::write(m_fd.load(), data, static_cast<size_t>(length))
                                   : ::read(m_fd.load(), data, static_cast<size_t>(length));
        if (n >= 0)
            return PortResult::done(static_cast<int>(n));
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return PortResult::failed(errno);
        if (!forever && remainingMs(deadline) == 0)
            return PortResult::timedOut();
        PortResult r = waitReady(toDevice ? POLLOUT : POLLIN, forever ? -1 : remainingMs(deadline), wake);
        if (!r.ok())
            return r;
    }
}

PortResult HidrawPort::write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    // ::write only reads the buffer.
    return transfer(true, const_cast<std::uint8_t*>(data), length, timeoutMs, wake);
}

PortResult HidrawPort::read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    return transfer(false, data, length, timeoutMs, wake);
}

PortResult HidrawPort::feature(bool set, std::uint8_t* data, int length)
{
    if (!isOpen())
        return PortResult::failed(EBADF);
    if (length < 0) // would reach the system as a huge size
        return PortResult::failed(EINVAL);
    const int rc = set ? ::ioctl(m_fd.load(), HIDIOCSFEATURE(length), data)
                       : ::ioctl(m_fd.load(), HIDIOCGFEATURE(length), data);
    if (rc < 0)
        return PortResult::failed(errno);
    return PortResult::done(rc);
}

PortResult HidrawPort::setFeature(const std::uint8_t* data, int length, const WakeUp*)
{
    // The set-feature request only reads the buffer.
    return feature(true, const_cast<std::uint8_t*>(data), length);
}

PortResult HidrawPort::getFeature(std::uint8_t* data, int length, const WakeUp*)
{
    return feature(false, data, length);
}

void HidrawPort::discardInput()
{
    // The node is non-blocking: each read takes one queued report (whole, the
    // buffer holds the largest one) until the system has none left. The
    // bound keeps a device that reports without pause from holding the
    // caller here; it is well above what the system can have queued.
    if (!isOpen())
        return;
    std::uint8_t report[kMaxReportBytes];
    for (int i = 0; i < kMaxDiscardedReports; ++i) {
        const ssize_t n = ::read(m_fd.load(), report, sizeof report);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // empty (EAGAIN), closed or failed: nothing more to drop
    }
}

} // namespace platform
