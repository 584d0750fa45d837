/*
 * Makes the device search enumerate the virtual controllers of a shared registry while a
 * VirtualDeviceSearch object lives. Factory and registry are shared too, so lifetimes should not
 * overlap: the first object to end resets the search and empties the registry for the other.
 */
#include "core/transport/VirtualDeviceSearch.h"

#include "core/transport/DeviceSearcher.h"
#include "core/transport/HidDevSearcher.h"
#include "platform/hid/VirtualHidRegistry.h"

namespace Qel::Model {

void useVirtualDeviceSearch()
{
    setDeviceSearcherFactory([] {
        return new DeviceSearcher(new HidDevSearcher(std::make_shared<platform::VirtualHidEnumerator>()));
    });
}

VirtualDeviceSearch::VirtualDeviceSearch()
{
    // Controllers left over from earlier use would otherwise be found along with the ones added
    // through this object.
    platform::VirtualHidRegistry::instance().clear();
    useVirtualDeviceSearch();
}

VirtualDeviceSearch::~VirtualDeviceSearch()
{
    setDeviceSearcherFactory(nullptr);
    platform::VirtualHidRegistry::instance().clear();
}

std::shared_ptr<platform::VirtualController> VirtualDeviceSearch::add(platform::ControllerKind kind)
{
    return platform::VirtualHidRegistry::instance().add(kind);
}

std::shared_ptr<platform::VirtualController> VirtualDeviceSearch::add(const platform::VirtualControllerConfig& config)
{
    return platform::VirtualHidRegistry::instance().add(config);
}

} // namespace Qel::Model
