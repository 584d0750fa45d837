#pragma once

#include <atomic>

#include "platform/hid/HidPort.h"

namespace platform {

// A Linux hidraw node (/dev/hidrawN), opened non-blocking. Waiting is done
// with poll() on the device and the caller's wake-up; feature reports go
// through HIDIOCSFEATURE / HIDIOCGFEATURE.
class HidrawPort : public HidPort {
public:
    HidrawPort() = default;
    ~HidrawPort() override;

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override { return m_fd.load() >= 0; }

    PortResult write(const std::uint8_t* data, int length, int timeoutMs,
                     const WakeUp* wake = nullptr) override;
    PortResult read(std::uint8_t* data, int length, int timeoutMs,
                    const WakeUp* wake = nullptr) override;
    PortResult setFeature(const std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    PortResult getFeature(std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    // Reads the node without waiting until nothing is left.
    void discardInput() override;

private:
    // Writes (toDevice) or reads length bytes, waiting for the device until
    // timeoutMs (negative: no limit) or the wake-up.
    PortResult transfer(bool toDevice, std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake);
    // Sends (set) or fetches a feature report with one ioctl; the count is
    // the one the system gives.
    PortResult feature(bool set, std::uint8_t* data, int length);
    // Waits until the device is ready for events (POLLIN or POLLOUT).
    PortResult waitReady(short events, int timeoutMs, const WakeUp* wake);

    std::atomic<int> m_fd{-1};
};

} // namespace platform
