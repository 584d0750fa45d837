#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One report item of a HID interface, as the Windows HID parser presents its
// capabilities: a button capability gives one item whose length is the
// longest usage list of its report type and usage page; a value capability
// gives one item of length 0 per usage.
struct ReportItem {
    int reportId = 0; // 0: the interface numbers no reports
    int length = 0;

    bool operator==(const ReportItem&) const = default;
};

// One raw HID interface present on the machine: on Windows one top-level
// collection of a device, with a path of its own; on Linux the collections
// of a device share its hidraw node.
struct RawHidInterface {
    std::string path;               // what HidPort::open takes
    // Other collections' reports arrive on the same path too (a hidraw node
    // with several top-level collections).
    bool sharedNode = false;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::vector<ReportItem> input;  // buttons first, then values
    std::vector<ReportItem> output;
    std::vector<ReportItem> feature;
    // Location texts of the interface's parent and grandparent, in the form
    // "Port_#0002.Hub_#0003" where the device hangs on a USB port; empty
    // when there is none.
    std::string location1;
    std::string location2;
    // Number of the serial port that belongs to the same USB device ("7" for
    // /dev/ttyACM7 or COM7); empty when there is none.
    std::string comNumber;
};

// Lists the raw HID interfaces present. Every call is a fresh enumeration.
class HidEnumerator {
public:
    virtual ~HidEnumerator();
    virtual std::vector<RawHidInterface> list() const = 0;
};

// The enumerator the device search uses: the virtual controllers when the
// environment variable LUNDRAX_VIRTUAL_HID names a controller file (loaded
// into the virtual registry on first use), else the machine's hidraw nodes.
std::shared_ptr<const HidEnumerator> createHidEnumerator();

// The name of that environment variable.
inline constexpr char kVirtualHidVariable[] = "LUNDRAX_VIRTUAL_HID";

} // namespace platform
