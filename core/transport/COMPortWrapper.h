#pragma once

#include <string>

#include "platform/SerialPort.h"

// The serial port beside the Vyl USB controller, read in exact byte counts.
// The port number names the device through platform::serialPortPath
// ("/dev/ttyACM<n>" unless a path is set for the number), opened in raw mode
// at 115200 8N1, exclusively, with both queues flushed and DTR raised.
class COMPortWrapper {
public:
    COMPortWrapper() = default;
    virtual ~COMPortWrapper();
    COMPortWrapper(const COMPortWrapper&) = delete;
    COMPortWrapper& operator=(const COMPortWrapper&) = delete;

    // Opens the port with this number (decimal text); false when the device
    // cannot be opened or set up, and the wrapper stays closed.
    bool open(std::string port);
    // True when the port was not open; otherwise whether closing succeeded.
    bool close();
    bool isOpen() const { return m_port.isOpen(); }
    // Reads exactly length bytes. False when a read attempt brings nothing
    // within the read time-out or fails; received always tells how many
    // bytes arrived (a length of 0 answers true and leaves it untouched).
    bool read(void* buffer, unsigned length, unsigned* received);

    // How long one read attempt waits for data, for every wrapper:
    // 3000 ms unless set (tests set a short one).
    static void setReadTimeoutMs(int ms);
    static int readTimeoutMs();

private:
    platform::SerialPort m_port;
};
