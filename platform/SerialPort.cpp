#include "platform/SerialPort.h"

#include <cerrno>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_pathMutex;
std::map<std::string, std::string>& pathTable()
{
    static std::map<std::string, std::string> table;
    return table;
}

// Raw 115200 8N1 without flow control: no translation, echo or signals,
// and reads that return what is there (the caller waits with poll).
bool makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}
} // namespace

std::string serialPortPath(const std::string& number)
{
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        auto it = pathTable().find(number);
        if (it != pathTable().end())
            return it->second;
    }
    return "/dev/ttyACM" + number;
}

void setSerialPortPath(const std::string& number, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    if (path.empty())
        pathTable().erase(number);
    else
        pathTable()[number] = path;
}

SerialPort::~SerialPort()
{
    close();
}

int SerialPort::open(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int error = 0;
    if (!::isatty(fd))
        error = ENOTTY;
    else if (::ioctl(fd, TIOCEXCL) != 0 || !makeRaw(fd))
        error = errno != 0 ? errno : EIO;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    ::tcflush(fd, TCIOFLUSH);
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines); // pseudo-terminals refuse it
    m_fd = fd;
    return 0;
}

bool SerialPort::close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    // The exclusive mark belongs to the terminal, not to this descriptor:
    // without clearing it a terminal kept open elsewhere (a pseudo-terminal)
    // could not be opened again.
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;
}

int SerialPort::readSome(std::uint8_t* data, int length, int timeoutMs)
{
    if (m_fd < 0 || length < 0)
        return -1;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            return 0;
        if (p.revents & POLLNVAL)
            return -1;
        const ssize_t got = ::read(m_fd, data, static_cast<size_t>(length));
        if (got > 0)
            return static_cast<int>(got);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return -1; // an error, or the end of the line (hung up)
    }
}

} // namespace platform
