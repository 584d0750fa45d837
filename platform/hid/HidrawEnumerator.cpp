/*
 * Walks the hidraw class directory of sysfs and turns each node into one interface per top-level
 * collection. For each node it resolves the HID device directory, parses the descriptor and ids
 * found there, then climbs to the USB device above it for the port location and serial port
 * number. A node that fails a required step is skipped and the rest are still listed; a missing
 * USB device only leaves location and serial port number empty.
 */
#include "platform/hid/HidrawEnumerator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/Files.h"
#include "platform/hid/HidReportDescriptor.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The order the Windows parser gives the Vyl controller's feature reports.
constexpr int kVylFeatureOrder[] = {0x2D, 0x21, 0x25, 0x29};
constexpr int kMaxWalkUp = 16;
// Linux numbers the USB devices of one bus from 1 to 127.
constexpr unsigned kDevicesPerBus = 128;

std::optional<std::string> readText(const fs::path& file)
{
    std::string text;
    if (!readFile(file.string(), text))
        return std::nullopt;
    // sysfs ends its values with a newline, which would fail the digit check in readNumber.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<unsigned> readNumber(const fs::path& file)
{
    const auto text = readText(file);
    if (!text || text->empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : *text) {
        // The limit is tested before the multiplication, so value reaches at most 1000000009 and
        // fits a 32-bit unsigned.
        if (c < '0' || c > '9' || value > 100000000u)
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// vid and pid from the "HID_ID=0018:00004C44:00001B02" line of a uevent.
bool parseHidId(const std::string& uevent, std::uint16_t& vid, std::uint16_t& pid)
{
    std::istringstream lines(uevent);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("HID_ID=", 0) != 0)
            continue;
        unsigned bus = 0, v = 0, p = 0;
        // The offset 7 skips "HID_ID=". The sample line gives vid 0x4C44 and pid 0x1B02; the bus
        // is parsed only to reach them.
        if (std::sscanf(line.c_str() + 7, "%x:%x:%x", &bus, &v, &p) != 3)
            return false;
        vid = static_cast<std::uint16_t>(v & 0xFFFF);
        pid = static_cast<std::uint16_t>(p & 0xFFFF);
        return true;
    }
    return false;
}

// Puts the four items into the order of kVylFeatureOrder. Equal size plus every id found means a
// pure reordering; any other list is left untouched.
void orderVylFeatures(std::vector<ReportItem>& feature)
{
    if (feature.size() != std::size(kVylFeatureOrder))
        return;
    std::vector<ReportItem> ordered;
    for (int id : kVylFeatureOrder) {
        auto it = std::find_if(feature.begin(), feature.end(), [id](const ReportItem& r) { return r.reportId == id; });
        if (it == feature.end())
            return;
        ordered.push_back(*it);
    }
    feature = ordered;
}

// The USB device above a HID device: the first ancestor with a devpath and a
// bus number, below the sysfs root.
std::optional<fs::path> usbDeviceOf(const fs::path& hidDevice, const fs::path& root)
{
    fs::path dir = hidDevice.parent_path();
    // root is canonical and so is hidDevice, so comparing paths is enough to stop at the sysfs
    // mount.
    for (int i = 0; i < kMaxWalkUp && !dir.empty() && dir != root && dir != dir.root_path(); ++i) {
        std::error_code ec;
        if (fs::exists(dir / "devpath", ec) && fs::exists(dir / "busnum", ec))
            return dir;
        dir = dir.parent_path();
    }
    return std::nullopt;
}

std::string usbLocation(const fs::path& usbDevice)
{
    const auto devpath = readText(usbDevice / "devpath");
    if (!devpath || devpath->empty())
        return {};
    // devpath lists the ports from the root hub down: "1.4.2" gives port 2, "3" gives port 3.
    const std::size_t dot = devpath->find_last_of('.');
    const std::string last = dot == std::string::npos ? *devpath : devpath->substr(dot + 1);
    unsigned port = 0;
    if (std::sscanf(last.c_str(), "%u", &port) != 1)
        return {};
    const fs::path hub = usbDevice.parent_path();
    // The parent directory is the hub's. Bus 2 with hub device 3 gives 2 x 128 + 3 = 259, so port
    // 2 there reads "Port_#0002.Hub_#0259".
    const unsigned bus = readNumber(hub / "busnum").value_or(readNumber(usbDevice / "busnum").value_or(0));
    const unsigned hubNumber = readNumber(hub / "devnum").value_or(0);
    const unsigned long long hubId = static_cast<unsigned long long>(bus) * kDevicesPerBus + hubNumber % kDevicesPerBus;
    char text[64];
    std::snprintf(text, sizeof text, "Port_#%04u.Hub_#%04llu", port % 10000, hubId);
    return text;
}

// The number of the ttyACM interface of a USB device with at least two
// interfaces; empty when there is none.
std::string comNumberOf(const fs::path& usbDevice)
{
    // Interfaces are named after the device, as "1-4:1.0" under "1-4"; the colon keeps out devices
    // plugged into it, such as "1-4.2".
    const std::string prefix = usbDevice.filename().string() + ":";
    int interfaces = 0;
    std::string number;
    for (const DirEntry& entry : listDir(usbDevice.string())) {
        if (!entry.isDirectory || entry.name.rfind(prefix, 0) != 0)
            continue;
        ++interfaces;
        for (const DirEntry& tty : listDir((usbDevice / entry.name / "tty").string())) {
            // With several numbered ttyACM entries the last one listed wins.
            const std::string digits = tty.name.rfind("ttyACM", 0) == 0 ? tty.name.substr(6) : std::string();
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                number = digits;
        }
    }
    return interfaces >= 2 ? number : std::string();
}

} // namespace

HidrawEnumerator::HidrawEnumerator(std::string sysRoot, std::string devRoot)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot))
{
}

std::vector<RawHidInterface> HidrawEnumerator::list() const
{
    std::vector<RawHidInterface> found;
    std::error_code ec;
    // With the sysfs root unresolvable the list is empty, not an error.
    const fs::path root = fs::canonical(m_sysRoot, ec);
    if (ec)
        return found;
    const fs::path classDir = root / "class" / "hidraw";
    for (const DirEntry& entry : listDir(classDir.string())) {
        if (entry.name.rfind("hidraw", 0) != 0)
            continue;
        // The class entry is a link; resolving it gives the real device tree, where usbDeviceOf
        // can climb by parent_path().
        const fs::path hidDevice = fs::canonical(classDir / entry.name / "device", ec);
        if (ec)
            continue;
        std::string descriptor, uevent;
        if (!readFile((hidDevice / "report_descriptor").string(), descriptor)
            || !readFile((hidDevice / "uevent").string(), uevent))
            continue;
        const auto collections = parseReportDescriptor(reinterpret_cast<const std::uint8_t*>(descriptor.data()),
                                                       descriptor.size());
        RawHidInterface node;
        if (!collections || !parseHidId(uevent, node.vid, node.pid))
            continue;
        node.path = (fs::path(m_devRoot) / entry.name).string();
        node.sharedNode = collections->size() > 1;
        if (const auto usb = usbDeviceOf(hidDevice, root)) {
            node.location1 = usbLocation(*usb);
            node.comNumber = comNumberOf(*usb);
        }
        for (const HidReportItems& items : *collections) {
            // Each collection starts from a copy of node, so path, ids and location are the same
            // for all. A descriptor without entries lists nothing.
            RawHidInterface hid = node;
            hid.input = items.input;
            hid.output = items.output;
            hid.feature = items.feature;
            orderVylFeatures(hid.feature);
            found.push_back(std::move(hid));
        }
    }
    return found;
}

} // namespace platform
