#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/hid/WakeUp.h"

namespace platform {

// Outcome of one port call.
struct PortResult {
    enum Status {
        Done,     // the call completed; count holds the bytes moved
        TimedOut, // nothing happened within the time-out
        Woken,    // the caller's wake-up was set while waiting
        Failed    // the system refused the call; error holds errno
    };
    Status status = Failed;
    int count = 0;
    int error = 0;

    static PortResult done(int count) { return {Done, count, 0}; }
    static PortResult timedOut() { return {TimedOut, 0, 0}; }
    static PortResult woken() { return {Woken, 0, 0}; }
    static PortResult failed(int error) { return {Failed, -1, error}; }
    bool ok() const { return status == Done; }
};

// One opened HID device as the I/O handlers see it. Time-outs are in
// milliseconds: below 0 waits without limit, 0 tries once without waiting.
// A blocking call also returns (Woken) as soon as the given wake-up is set,
// so a worker blocked in the device can always be stopped.
// A writer and a reader may call into one port from two threads at once.
class HidPort {
public:
    virtual ~HidPort();

    // 0 on success, else the system error number.
    virtual int open(const std::string& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual PortResult write(const std::uint8_t* data, int length, int timeoutMs,
                             const WakeUp* wake = nullptr) = 0;
    virtual PortResult read(std::uint8_t* data, int length, int timeoutMs,
                            const WakeUp* wake = nullptr) = 0;
    // Feature reports: byte 0 holds the report id. The count is what the
    // device moved; a get-feature that hands back a shorter report than
    // asked for says so.
    virtual PortResult setFeature(const std::uint8_t* data, int length,
                                  const WakeUp* wake = nullptr) = 0;
    virtual PortResult getFeature(std::uint8_t* data, int length,
                                  const WakeUp* wake = nullptr) = 0;
    // Drops, without waiting, the input reports that have arrived and wait
    // to be read, so that the next read takes only a report that comes
    // after this call. A read blocked in the port at the same time is not
    // disturbed.
    virtual void discardInput() = 0;
};

// Makes the port for a device path. The default makes a VirtualHidPort for a
// virtual controller's path ("vhid:N") and a HidrawPort for any other; tests
// install their own.
using HidPortFactory = std::function<std::unique_ptr<HidPort>(const std::string& path)>;

// Installs a factory; an empty one restores the default.
void setHidPortFactory(HidPortFactory factory);
// A new, unopened port for the path (never null for the default factory).
std::unique_ptr<HidPort> createHidPort(const std::string& path);

} // namespace platform
