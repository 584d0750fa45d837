#pragma once

#include <memory>

#include "platform/hid/VirtualController.h"

namespace Qel::Model {

// Points the device search at the virtual controllers for its lifetime:
// DeviceSession() and QelCore::boot then find the controllers added here
// (sorted and de-duplicated like real ones). At the end it restores the
// default search and removes every virtual controller.
//
//     VirtualDeviceSearch devices;
//     auto kez = devices.add(platform::ControllerKind::KezUsb);
//     DeviceSession session;             // opens the Kez controller
class VirtualDeviceSearch {
public:
    VirtualDeviceSearch();
    ~VirtualDeviceSearch();
    VirtualDeviceSearch(const VirtualDeviceSearch&) = delete;
    VirtualDeviceSearch& operator=(const VirtualDeviceSearch&) = delete;

    std::shared_ptr<platform::VirtualController> add(platform::ControllerKind kind);
    std::shared_ptr<platform::VirtualController> add(const platform::VirtualControllerConfig& config);
};

// Installs the search over the virtual controllers until another factory is
// installed (setDeviceSearcherFactory).
void useVirtualDeviceSearch();

} // namespace Qel::Model
