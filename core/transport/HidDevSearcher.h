#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/transport/IDeviceSearcher.h"
#include "platform/hid/HidEnumerator.h"

namespace Qel::Model {

// The platform searcher: enumerates the raw HID interfaces, keeps the
// controllers among them and describes each by its device attribute map.
// The map's "OS" is "Windows" on every platform: it names the protocol
// dialect of the command database, not the system the library runs on.
// An interface whose node carries other collections too (a HID-over-I2C
// controller beside its touch digitizer) also gets "CollectionInputIds",
// by which its device drops the other collections' input reports.
//   "HID_USB"        controllers whose Protocol is "HID_USB" (bridges too)
//   "HID_I2C"        those whose Protocol is "HID_I2C"
//   "HID_USB_BRIDGE" those whose SubProtocol is "HID_USB_BRIDGE"
//   ""               the "HID_USB" list, then the "HID_I2C" list, each from
//                    an enumeration of its own (so every bridge comes once)
//   anything else    nothing
class HidDevSearcher : public IDeviceSearcher {
public:
    explicit HidDevSearcher(std::shared_ptr<const platform::HidEnumerator> enumerator);
    std::vector<DeviceAttributes> listDevice(const std::string& protocol) const override;

    // The attribute map of one interface, or nothing when it is no
    // controller (the first of the five report-item rules that fits decides).
    static std::optional<DeviceAttributes> classify(const platform::RawHidInterface& hid);
    // The location keys (hubId, portId and, where there is one, PhysLocation)
    // from the parent's and the grandparent's location texts.
    static DeviceAttributes location(const std::string& location1, const std::string& location2);

private:
    std::vector<DeviceAttributes> enumerate(const std::string& key, const std::string& value) const;

    std::shared_ptr<const platform::HidEnumerator> m_enumerator;
};

} // namespace Qel::Model
