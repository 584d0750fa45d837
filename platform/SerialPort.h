#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The device path of a serial port number: the path set for that number with
// setSerialPortPath (tests and the virtual controller point numbers at
// pseudo-terminals), else "/dev/ttyACM<number>".
std::string serialPortPath(const std::string& number);
// Sets the path for a number; an empty path removes it again.
void setSerialPortPath(const std::string& number, const std::string& path);

// A serial port in raw mode at 115200 baud, 8 data bits, no parity, one stop
// bit, no flow control, opened exclusively (TIOCEXCL), both queues flushed,
// DTR and RTS raised (ignored where refused, as pseudo-terminals do).
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0 on success, else the system error number; the port stays closed on
    // failure (a path that is no terminal fails with ENOTTY).
    int open(const std::string& path);
    // False when closing failed; true when the port was not open.
    bool close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // One read attempt: waits at most timeoutMs for data, then takes what has
    // arrived, up to length bytes. Returns the byte count, 0 when nothing
    // came in time, -1 on an error (or when the line hung up).
    int readSome(std::uint8_t* data, int length, int timeoutMs);

private:
    int m_fd = -1;
};

} // namespace platform
