#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidEnumerator.h"
#include "platform/hid/VirtualController.h"

namespace platform {

// The virtual controllers of the process. Each has a device path of its own
// ("vhid:1", "vhid:2", ...) that platform::createHidPort turns into a
// VirtualHidPort. Tests add controllers in code; people without hardware
// name a controller file in LUNDRAX_VIRTUAL_HID.
class VirtualHidRegistry {
public:
    static VirtualHidRegistry& instance();

    std::shared_ptr<VirtualController> add(const VirtualControllerConfig& config);
    std::shared_ptr<VirtualController> add(ControllerKind kind);
    // Ports already open on a removed controller keep it until they close.
    bool remove(const std::string& path);
    void clear();
    std::shared_ptr<VirtualController> find(const std::string& path) const;
    std::vector<std::shared_ptr<VirtualController>> controllers() const;

    // One enumeration: what each controller advertises, in the order added.
    std::vector<RawHidInterface> list() const;

    // Adds the controllers a file describes, one a line:
    //   <kind> [vid=<hex>] [pid=<hex>] [port=<n>] [hub=<n>] [location=<text>]
    //          [location2=<text>] [com=<n>|none]
    //          [input=<id>:<len>,...] [output=...] [feature=...]
    // with the kinds of kindName; a '#' at the start of a line or after a
    // blank starts a comment. port and hub make the
    // location "Port_#<port>.Hub_#<hub>" (4 digits each); ids are hexadecimal.
    // Nothing is added when a line is wrong: false, and the error names the
    // file, the line and what is wrong.
    bool loadFile(const std::string& file, std::string* error);
    // Loads the file once per process and path; later calls repeat the first
    // answer.
    bool loadFileOnce(const std::string& file, std::string* error);

private:
    VirtualHidRegistry() = default;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<VirtualController>> m_controllers;
    int m_nextOrdinal = 1;
    std::string m_loadedFile;
    bool m_loadedOk = false;
    std::string m_loadError;
};

// Lists the virtual controllers of the registry.
class VirtualHidEnumerator : public HidEnumerator {
public:
    std::vector<RawHidInterface> list() const override;
};

} // namespace platform
