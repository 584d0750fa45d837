#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Qel::Model {

using DeviceAttributes = std::map<std::string, std::string>;

// Lists the controllers present, one attribute map each, for a protocol
// ("HID_USB", "HID_I2C", "HID_USB_BRIDGE", or "" for all).
class IDeviceSearcher {
public:
    virtual ~IDeviceSearcher();
    virtual std::vector<DeviceAttributes> listDevice(const std::string& protocol) const = 0;
};

// Makes the searcher that device matching uses. The device search installs
// the platform searcher here; tests and the virtual controller install their
// own. An empty factory restores the default, which finds nothing until a
// platform searcher is installed.
using DeviceSearcherFactory = std::function<IDeviceSearcher*()>;
void setDeviceSearcherFactory(DeviceSearcherFactory factory);
// A new searcher (owned by the caller), or null when none is installed.
IDeviceSearcher* createDeviceSearcher();

} // namespace Qel::Model
