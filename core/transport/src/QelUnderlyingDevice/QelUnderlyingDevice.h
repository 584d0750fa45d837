#pragma once

#include <cstdint>
#include <string>

#include "core/transport/IQelUnderlyingDevice.h"

namespace Qel::Model {

// The device the rest of the library creates: it checks the arguments, dumps
// every buffer to the owner logger at debug level, and forwards to the
// platform device.
class QelUnderlyingDevice : public IQelUnderlyingDevice {
public:
    // Takes the given platform device; without one it makes a
    // HidUnderlyingDevice over the port that platform::createHidPort makes
    // for the path.
    explicit QelUnderlyingDevice(IQelUnderlyingDevice* platform = nullptr);
    ~QelUnderlyingDevice() override;
    QelUnderlyingDevice(const QelUnderlyingDevice&) = delete;
    QelUnderlyingDevice& operator=(const QelUnderlyingDevice&) = delete;

    IOResult open(const char* path, const std::map<std::string, std::string>& attributes) override;
    IOResult write(std::uint8_t* data, int length, int timeout) override;
    IOResult read(std::uint8_t* data, int length, int timeout) override;
    std::string attribute(const std::string& key) override;
    bool setLog(Log* log) override;

    // The hex dump of a buffer as printBuf logs it: a header line, then at
    // most 900 bytes as lower-case "%02x ", 14 on the first line and 15 on
    // each further one.
    static std::string formatBuf(const std::uint8_t* buffer, int length, const std::string& tag);
    // Logs formatBuf to the owner logger when its debug output is visible.
    void printBuf(const std::uint8_t* buffer, int length, std::string tag);

    IQelUnderlyingDevice* platformDevice() const { return m_platform; }

private:
    IQelUnderlyingDevice* m_platform;
    Log* m_log = nullptr;
};

} // namespace Qel::Model
