#pragma once

#include <cstdint>
#include <string>

#include "core/transport/IOResult.h"

namespace platform {
class HidPort;
struct PortResult;
class WakeUp;
}

namespace Qel::Model {

// Moves one request at a time to or from a device port. A device write or
// read is one handler session: checkBusy, submit, wait.
class IOHandler {
public:
    enum Kind { WriteKind = 1, ReadKind = 2 };

    // useFileApi: plain reports (true) or feature reports (false).
    IOHandler(std::string name, int kind, bool useFileApi);
    virtual ~IOHandler();

    virtual std::string name() const { return m_name; }
    virtual void setName(std::string name) { m_name = std::move(name); }
    virtual int kind() const { return m_kind; }
    virtual void setKind(int kind) { m_kind = kind; }
    bool useFileApi() const { return m_useFileApi; }

    virtual bool start() = 0;
    virtual IOResult checkBusy(int timeout) = 0;
    // done receives the byte count, -1 until something was moved.
    virtual IOResult submit(platform::HidPort* port, void* data, int length, int* done) = 0;
    virtual IOResult wait(platform::HidPort* port, int timeout, int* done) = 0;
    // Calls off a request that gave up waiting but may still be carried out,
    // so that it cannot take what the device sends from now on.
    virtual void cancel() = 0;

protected:
    // One port call for a request of this kind: a plain report (useFileApi)
    // or a feature report, which takes no time-out. Another kind fails with
    // EINVAL.
    static platform::PortResult portCall(platform::HidPort& port, int kind, bool useFileApi, std::uint8_t* data,
                                         int length, int timeoutMs, const platform::WakeUp* wake);

    std::string m_name;
    int m_kind;
    bool m_useFileApi;
};

} // namespace Qel::Model
