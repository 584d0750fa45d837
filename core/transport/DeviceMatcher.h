#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/transport/IDeviceSearcher.h"

namespace Qel::Model {

class IQelUnderlyingDevice;

// Turns the caller's settings into opened devices: every settings entry must
// be present in a device's attribute map with exactly the same text.
class DeviceMatcher {
public:
    // The searcher comes from createDeviceSearcher().
    explicit DeviceMatcher(const std::map<std::string, std::string>& settings = {});
    // Takes the given searcher (may be null: nothing is found).
    DeviceMatcher(const std::map<std::string, std::string>& settings, IDeviceSearcher* searcher);
    ~DeviceMatcher();
    DeviceMatcher(const DeviceMatcher&) = delete;
    DeviceMatcher& operator=(const DeviceMatcher&) = delete;

    // The opened devices that match, in the order of the search; the caller
    // owns them. Devices that fail to open are reported and skipped.
    std::vector<IQelUnderlyingDevice*> match();

private:
    std::map<std::string, std::string> m_settings;
    IDeviceSearcher* m_searcher;
};

std::vector<IQelUnderlyingDevice*> findDevices(const std::map<std::string, std::string>& settings);
// The first device of a match without settings (the others are closed), or
// null when there is none.
IQelUnderlyingDevice* firstDevice();

} // namespace Qel::Model
