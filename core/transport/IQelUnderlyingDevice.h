#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/transport/IOResult.h"

namespace qel::utility::log {
class Log;
}

namespace Qel::Model {

using Log = qel::utility::log::Log;

// One opened HID device as the session and the state machine use it.
// Time-outs are in milliseconds; a read fills data in place.
class IQelUnderlyingDevice {
public:
    virtual ~IQelUnderlyingDevice();
    virtual IOResult open(const char* path, const std::map<std::string, std::string>& attributes) = 0;
    virtual IOResult write(std::uint8_t* data, int length, int timeout) = 0;
    virtual IOResult read(std::uint8_t* data, int length, int timeout) = 0;
    virtual std::string attribute(const std::string& key) = 0;
    virtual bool setLog(Log* log) = 0;
};

} // namespace Qel::Model
