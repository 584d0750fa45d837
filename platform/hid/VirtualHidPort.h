#pragma once

#include <memory>
#include <mutex>

#include "platform/hid/HidPort.h"

namespace platform {

class VirtualController;

// A port on a virtual controller of the registry, opened by its path
// ("vhid:N"). Opening a path no controller has fails with ENODEV.
class VirtualHidPort : public HidPort {
public:
    VirtualHidPort() = default;
    ~VirtualHidPort() override;

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override;

    PortResult write(const std::uint8_t* data, int length, int timeoutMs,
                     const WakeUp* wake = nullptr) override;
    PortResult read(std::uint8_t* data, int length, int timeoutMs,
                    const WakeUp* wake = nullptr) override;
    PortResult setFeature(const std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    PortResult getFeature(std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    void discardInput() override;

    // The prefix of every virtual device path.
    static constexpr char kPathPrefix[] = "vhid:";

private:
    std::shared_ptr<VirtualController> controller() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<VirtualController> m_controller;
};

} // namespace platform
