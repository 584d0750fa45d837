#pragma once

#include <string>
#include <vector>

#include "core/model/MalvekExport.h"
#include "core/transport/IDeviceSearcher.h"

namespace Qel::Model {

// The device search the library and its users create: the platform
// searcher's list, sorted by DeviceType (descending, so Vyl before Kez) and
// without an entry whose hubId and portId equal those of the entry kept just
// before it.
class MALVEK_API DeviceSearcher : public IDeviceSearcher {
public:
    // Over the platform searcher (createPlatformSearcher).
    DeviceSearcher();
    // Over the given platform searcher, which it takes (null: finds nothing).
    explicit DeviceSearcher(IDeviceSearcher* platform);
    ~DeviceSearcher() override;
    DeviceSearcher(const DeviceSearcher&) = delete;
    DeviceSearcher& operator=(const DeviceSearcher&) = delete;

    std::vector<DeviceAttributes> listDevice(const std::string& protocol) const override;

    // The sort and the removal of duplicates, on any list.
    static std::vector<DeviceAttributes> sortAndDeduplicate(std::vector<DeviceAttributes> entries);

private:
    IDeviceSearcher* m_platform;
};

// The platform searcher: a HidDevSearcher over platform::createHidEnumerator
// (the virtual controllers when LUNDRAX_VIRTUAL_HID names a file, else the
// hidraw nodes). The caller owns it.
IDeviceSearcher* createPlatformSearcher();

} // namespace Qel::Model
