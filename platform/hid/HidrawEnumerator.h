#pragma once

#include <string>

#include "platform/hid/HidEnumerator.h"

namespace platform {

// The hidraw nodes of the machine, read from sysfs without opening them.
// A node's report descriptor is split into its top-level collections
// (parseReportDescriptor); each is listed as an interface of its own, with
// its own report items and the node's path, ids, location and serial port:
//   - a collection with exactly the four feature ids 0x2D, 0x21, 0x25, 0x29
//     lists them in this order, the order the Windows parser gives, since a
//     descriptor may name them in any order;
//   - vid and pid from the HID device's uevent (HID_ID=bus:vid:pid);
//   - location1 "Port_#NNNN.Hub_#HHHH" from the USB device the interface
//     belongs to: the port is the last number of its devpath, the hub number
//     is bus x 128 + the hub's device number (Linux numbers the devices of a
//     bus below 128), so two hubs never share it; empty without a USB device
//     (HID over I2C); location2 stays empty;
//   - the number N of a ttyACM<N> interface of the same USB device;
//   - sharedNode when the node has more than one collection.
// Nodes whose descriptor or ids cannot be read are left out.
class HidrawEnumerator : public HidEnumerator {
public:
    // sysRoot is where sysfs is mounted, devRoot where the device nodes are;
    // tests point both at a tree of their own.
    explicit HidrawEnumerator(std::string sysRoot = "/sys", std::string devRoot = "/dev");
    std::vector<RawHidInterface> list() const override;

private:
    std::string m_sysRoot;
    std::string m_devRoot;
};

} // namespace platform
