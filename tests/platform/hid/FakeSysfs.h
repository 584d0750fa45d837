#pragma once

// A sysfs tree made by a test, as the hidraw enumerator reads it: USB
// devices with their bus and device numbers, HID devices with their report
// descriptor and ids, each linked from class/hidraw as sysfs does.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/textfile/TempFiles.h"

namespace hid_test {

class FakeSysfs {
public:
    FakeSysfs() { std::filesystem::create_directories(m_root / "class" / "hidraw"); }

    const std::filesystem::path& root() const { return m_root; }
    // The folder of USB bus 1's root hub, and of a HID-over-I2C adapter.
    std::filesystem::path usbBus() const { return m_root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1"; }
    std::filesystem::path i2cAdapter() const { return m_root / "devices" / "platform" / "LDRX0010:01" / "i2c-1"; }

    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    void usbDevice(const std::filesystem::path& dir, const std::string& busnum, const std::string& devnum,
                   const std::string& devpath)
    {
        std::filesystem::create_directories(dir);
        write(dir / "busnum", busnum + "\n");
        write(dir / "devnum", devnum + "\n");
        write(dir / "devpath", devpath + "\n");
    }

    // A HID device with its hidraw node; hidId as the uevent's HID_ID gives
    // it ("bus:vid:pid"), none when empty.
    void hidDevice(const std::filesystem::path& dir, const std::string& node, const std::string& hidId,
                   const std::vector<std::uint8_t>& descriptor)
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir / "hidraw" / node);
        write(dir / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
        write(dir / "uevent", "DRIVER=hid-generic\n" + (hidId.empty() ? "" : "HID_ID=" + hidId + "\n") + "HID_NAME=x\n");
        fs::create_directory_symlink(fs::path("..") / ".." / ".." / dir.filename(), dir / "hidraw" / node / "device");
        fs::create_directory_symlink(fs::relative(dir / "hidraw" / node, m_root / "class" / "hidraw"),
                                     m_root / "class" / "hidraw" / node);
    }

private:
    TempFiles m_tmp;
    const std::filesystem::path m_root{m_tmp.dir()};
};

} // namespace hid_test
