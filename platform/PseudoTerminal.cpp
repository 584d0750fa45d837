/*
 * Builds a raw pseudo-terminal pair and moves bytes through its master end. The constructor stores
 * both descriptors and the path only after the pair is fully open, so after a failure write, read
 * and pending simply return 0. The slave stays open for the object's lifetime, which also lets
 * pending look at the terminal from the reader's side.
 */
#include "platform/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

PseudoTerminal::PseudoTerminal()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return;
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return;
    }
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slave = slave;
    m_slavePath = name;
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::size_t PseudoTerminal::write(const std::uint8_t* data, std::size_t length)
{
    std::size_t done = 0;
    // A short write goes on from where it stopped: if 6 of 10 bytes are taken, the next call
    // offers the last 4.
    while (m_master >= 0 && done < length) {
        const ssize_t n = ::write(m_master, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full (EAGAIN) or failed: the rest is dropped
    }
    return done;
}

std::size_t PseudoTerminal::read(std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (m_master < 0)
        return 0;
    pollfd p{m_master, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    const ssize_t got = ::read(m_master, data, length);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t PseudoTerminal::pending() const
{
    int count = 0;
    // What the master writes becomes the slave's input, so the count of unread bytes has to be
    // asked of the slave.
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

} // namespace platform
