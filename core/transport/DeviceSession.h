#pragma once

#include <map>
#include <string>

#include "core/transport/IQelUnderlyingDevice.h"

namespace Qel {
class IMutex;
}

namespace Qel::Model {

class IOProxy;
class RQPackage;

// The one device a core talks to: it owns the opened device, the I/O state
// machine on it and a named cross-process mutex for the controller's hub and
// port (created and kept, not taken by requests).
class DeviceSession {
public:
    // On the first device found. Throws QelDeviceException
    // ("create underlying device fail\n") when there is none.
    DeviceSession();
    // On the one device that matches every settings entry. Throws
    // QelDeviceException ("no device match setting\n",
    // "more than 1 device match setting\n").
    explicit DeviceSession(const std::map<std::string, std::string>& settings);
    // On a device opened by the caller (taken; not null).
    enum AdoptTag { Adopt };
    DeviceSession(AdoptTag, IQelUnderlyingDevice* device);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Writes buffer 1 and reads buffer 2 as the package's flags say and
    // returns the id of the state the exchange ended in.
    int submit(RQPackage* package);
    // Back to "Ready to write".
    bool resetStatus();
    void setIOInterval(int ms) { m_ioInterval = ms; }
    int ioInterval() const { return m_ioInterval; }
    std::string attribute(const std::string& key);
    bool setLog(Log* log);
    // Deletes the device, the machine and the mutex; a second call does nothing.
    void close();

    IOProxy* proxy() const { return m_proxy; }
    IQelUnderlyingDevice* device() const { return m_device; }
    Qel::IMutex* mutex() const { return m_mutex; }

private:
    void setUp();

    IQelUnderlyingDevice* m_device = nullptr;
    IOProxy* m_proxy = nullptr;
    Qel::IMutex* m_mutex = nullptr;
    int m_ioInterval = 0;
    Log* m_log = nullptr;
};

} // namespace Qel::Model
