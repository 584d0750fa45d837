#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/HidPort.h"

namespace platform {

// One top-level collection of a HID node that carries several (a
// HID-over-I2C controller beside its touch digitizer): every call goes to
// the node's port, but a read takes only the input reports whose id (byte
// 0) is one of the collection's, and drops the others' reports within its
// time-out. The node's port is not owned.
class CollectionPort : public HidPort {
public:
    CollectionPort(HidPort& node, std::vector<int> inputIds);

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override;

    PortResult write(const std::uint8_t* data, int length, int timeoutMs,
                     const WakeUp* wake = nullptr) override;
    // Reads reports until one of the collection's arrives (copied into data),
    // the time-out passes (TimedOut, data untouched), the wake-up is set or
    // the node fails. After a dropped report a time-out of 0 is used up.
    PortResult read(std::uint8_t* data, int length, int timeoutMs,
                    const WakeUp* wake = nullptr) override;
    // Feature reports name their id in the request: passed on unchanged.
    PortResult setFeature(const std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    PortResult getFeature(std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    // Drops every queued report of the node, the other collections' too:
    // a read of this collection would drop theirs anyway.
    void discardInput() override;

    const std::vector<int>& inputIds() const { return m_inputIds; }

private:
    bool ours(std::uint8_t reportId) const;

    HidPort& m_node;
    const std::vector<int> m_inputIds;
};

} // namespace platform
