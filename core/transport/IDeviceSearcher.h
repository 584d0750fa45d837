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

// Makes the searcher that device matching uses. The default is a
// DeviceSearcher over the platform searcher (the hidraw nodes, or the virtual
// controllers when LUNDRAX_VIRTUAL_HID names a file); tests install their
// own (useVirtualDeviceSearch, or a fixed list). An empty factory restores
// the default.
using DeviceSearcherFactory = std::function<IDeviceSearcher*()>;
void setDeviceSearcherFactory(DeviceSearcherFactory factory);
// A new searcher, owned by the caller (null only when a factory makes none).
IDeviceSearcher* createDeviceSearcher();

} // namespace Qel::Model
