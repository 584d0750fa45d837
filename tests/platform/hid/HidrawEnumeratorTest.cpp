// The hidraw enumerator over a sysfs tree made here: the report descriptors
// of each controller kind, USB devices on a root hub and behind hubs, a
// ttyACM interface beside the Vyl controller, controllers on I2C beside
// their touch digitizer.

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/DeviceSearcher.h"
#include "core/transport/HidDevSearcher.h"
#include "platform/hid/HidrawEnumerator.h"
#include "tests/platform/hid/DescriptorBuilder.h"
#include "tests/platform/hid/FakeSysfs.h"

namespace fs = std::filesystem;
using platform::RawHidInterface;
using platform::ReportItem;
using Items = std::vector<ReportItem>;

namespace {

std::vector<Qel::Model::DeviceAttributes> search(const hid_test::FakeSysfs& sys)
{
    Qel::Model::DeviceSearcher searcher(new Qel::Model::HidDevSearcher(
        std::make_shared<platform::HidrawEnumerator>(sys.root().string(), "/devroot")));
    return searcher.listDevice("");
}

class HidrawTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path bus = sys.usbBus();
        sys.usbDevice(bus, "1", "1", "0");
        sys.usbDevice(bus / "1-2", "1", "5", "2");
        sys.usbDevice(bus / "1-3", "1", "7", "3"); // a hub
        sys.usbDevice(bus / "1-3" / "1-3.4", "1", "9", "3.4");
        sys.usbDevice(bus / "1-5", "1", "11", "5");

        // The Vyl controller: HID, CDC control with its ttyACM, CDC data.
        sys.hidDevice(bus / "1-2" / "1-2:1.0" / "0003:4C44:1A01.0001", "hidraw0", "0003:00004C44:00001A01",
                      hid_test::vylUsbDescriptor().bytes());
        fs::create_directories(bus / "1-2" / "1-2:1.1" / "tty" / "ttyACM3");
        fs::create_directories(bus / "1-2" / "1-2:1.2");
        // The Kez controller behind the hub, port 4.
        sys.hidDevice(bus / "1-3" / "1-3.4" / "1-3.4:1.0" / "0003:4C44:1A02.0002", "hidraw1", "0003:00004C44:00001A02",
                      hid_test::kezDescriptor(63).bytes());
        // A controller on I2C: no USB device above it.
        sys.hidDevice(sys.i2cAdapter() / "i2c-LDRX0001:00" / "0018:4C44:3A22.0003", "hidraw2",
                      "0018:00004C44:00003A22", hid_test::kezDescriptor(57).bytes());
        // Left out: a device without a descriptor, one with a broken one, one
        // without ids.
        sys.hidDevice(bus / "1-5" / "1-5:1.0" / "0003:4C44:1A0F.0004", "hidraw3", "0003:00004C44:00001A0F", {});
        fs::remove(bus / "1-5" / "1-5:1.0" / "0003:4C44:1A0F.0004" / "report_descriptor");
        sys.hidDevice(bus / "1-5" / "1-5:1.1" / "0003:4C44:1A0F.0005", "hidraw4", "0003:00004C44:00001A0F",
                      {0x96, 0x01});
        sys.hidDevice(bus / "1-5" / "1-5:1.2" / "0003:4C44:1A0F.0006", "hidraw5", "",
                      hid_test::kezDescriptor(63).bytes());
        // A USB controller whose only interface is HID: no serial port.
        sys.hidDevice(bus / "1-5" / "1-5:1.3" / "0003:4C44:1A01.0007", "hidraw6", "0003:00004C44:00001A01",
                      hid_test::vylUsbDescriptor().bytes());
    }

    hid_test::FakeSysfs sys;
};

// Hub numbers are bus x 128 + the hub's device number: the root hub of bus 1
// (device 1) is 0129, the hub at device 7 is 0135.
TEST_F(HidrawTree, ListsEveryReadableNodeWithItsLocationAndSerialPort)
{
    platform::HidrawEnumerator enumerator(sys.root().string(), "/devroot");
    const std::vector<RawHidInterface> list = enumerator.list();
    ASSERT_EQ(4u, list.size());

    EXPECT_EQ("/devroot/hidraw0", list[0].path);
    EXPECT_EQ(0x4C44, list[0].vid);
    EXPECT_EQ(0x1A01, list[0].pid);
    // The feature items in the order the Windows parser gives.
    EXPECT_EQ((Items{{0x2D, 1788}, {0x21, 1788}, {0x25, 1788}, {0x29, 1788}}), list[0].feature);
    EXPECT_EQ("Port_#0002.Hub_#0129", list[0].location1);
    EXPECT_EQ("", list[0].location2);
    EXPECT_EQ("3", list[0].comNumber);
    EXPECT_FALSE(list[0].sharedNode);

    EXPECT_EQ("/devroot/hidraw1", list[1].path);
    EXPECT_EQ((Items{{0x0A, 63}}), list[1].input);
    EXPECT_EQ((Items{{0x09, 63}}), list[1].output);
    EXPECT_EQ("Port_#0004.Hub_#0135", list[1].location1);
    EXPECT_EQ("", list[1].comNumber);

    EXPECT_EQ("/devroot/hidraw2", list[2].path);
    EXPECT_EQ(0x4C44, list[2].vid);
    EXPECT_EQ(0x3A22, list[2].pid);
    EXPECT_EQ("", list[2].location1);

    EXPECT_EQ("/devroot/hidraw6", list[3].path);
    EXPECT_EQ("", list[3].comNumber);
}

// The whole search over the tree: the controllers and their attribute maps.
TEST_F(HidrawTree, TheDeviceSearchFindsTheControllers)
{
    const auto found = search(sys);
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ("/devroot/hidraw0", found[0].at("DevicePath"));
    EXPECT_EQ("Vyl", found[0].at("DeviceType"));
    EXPECT_EQ("3", found[0].at("ComportNumber"));
    EXPECT_EQ("0129", found[0].at("hubId"));
    EXPECT_EQ("0002", found[0].at("portId"));
    EXPECT_EQ("Port_#0002.Hub_#0129", found[0].at("PhysLocation"));
    EXPECT_EQ("/devroot/hidraw6", found[1].at("DevicePath"));
    EXPECT_EQ(0u, found[1].count("ComportNumber"));
    EXPECT_EQ("0005", found[1].at("portId"));
    EXPECT_EQ("/devroot/hidraw1", found[2].at("DevicePath"));
    EXPECT_EQ("Kez", found[2].at("DeviceType"));
    EXPECT_EQ("0135", found[2].at("hubId"));
    EXPECT_EQ("0004", found[2].at("portId"));
    EXPECT_EQ("/devroot/hidraw2", found[3].at("DevicePath"));
    EXPECT_EQ("HID_I2C", found[3].at("Protocol"));
    EXPECT_EQ("4096", found[3].at("hubId"));
    EXPECT_EQ(0u, found[3].count("PhysLocation"));
    for (const auto& entry : found)
        EXPECT_EQ(0u, entry.count("CollectionInputIds")) << entry.at("DevicePath"); // one collection each
}

// Two controllers on the same port number of two hubs of one bus, the root
// hub (device 1) and a hub with device number 101: two locations, both listed.
TEST(HidrawHubIds, HubsOfOneBusNeverShareAnId)
{
    hid_test::FakeSysfs sys;
    const fs::path bus = sys.usbBus();
    sys.usbDevice(bus, "1", "1", "0");
    sys.usbDevice(bus / "1-1", "1", "101", "1"); // a hub
    sys.usbDevice(bus / "1-1" / "1-1.3", "1", "102", "1.3");
    sys.usbDevice(bus / "1-3", "1", "4", "3");
    sys.hidDevice(bus / "1-1" / "1-1.3" / "1-1.3:1.0" / "0003:4C44:1A02.0001", "hidraw0", "0003:00004C44:00001A02",
                  hid_test::kezDescriptor(63).bytes());
    sys.hidDevice(bus / "1-3" / "1-3:1.0" / "0003:4C44:1A02.0002", "hidraw1", "0003:00004C44:00001A02",
                  hid_test::kezDescriptor(63).bytes());

    std::map<std::string, std::string> hubs; // path -> hubId
    for (const auto& entry : search(sys)) {
        EXPECT_EQ("0003", entry.at("portId"));
        hubs[entry.at("DevicePath")] = entry.at("hubId");
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"/devroot/hidraw0", "0229"}, {"/devroot/hidraw1", "0129"}}), hubs);
}

// A hidraw node carries its device's whole report descriptor; a HID-over-I2C
// controller always has its touch digitizer beside its own collection. Each
// collection is an interface of its own on the shared node, and the
// controller's is classified by its own report items.
struct SharedNodeCase {
    const char* name;
    hid_test::Descriptor controller;
    std::uint16_t pid;
    bool digitizerFirst;
    std::map<std::string, std::string> expected; // entries of the one attribute map found
};

std::vector<SharedNodeCase> sharedNodeCases()
{
    using namespace hid_test;
    const std::map<std::string, std::string> i2c{{"Protocol", "HID_I2C"}, {"Successive_Interface", "NONE"}};
    const std::map<std::string, std::string> bridge{
        {"Protocol", "HID_USB"}, {"Successive_Interface", "I2C"}, {"SubProtocol", "HID_USB_BRIDGE"},
        {"ReportIdIn", "35"},    {"ReportIdOut", "53"},          {"CollectionInputIds", "35,a"}};
    auto with = [](std::map<std::string, std::string> base, std::map<std::string, std::string> more) {
        base.insert(more.begin(), more.end());
        return base;
    };
    return {
        {"VylUsb", vylUsbDescriptor(), 0x1A01, true,
         {{"Protocol", "HID_USB"}, {"DeviceType", "Vyl"}, {"WRApi", "WR_SYNCH_HID_CONTROL"}, {"ReportIdIn", "0"},
          {"ReportIdOut", "0"}}},
        {"KezUsb", kezDescriptor(63), 0x1A02, false,
         {{"Protocol", "HID_USB"}, {"DeviceType", "Kez"}, {"ReportIdIn", "a"}, {"CollectionInputIds", "a"}}},
        {"KezI2cDigitizerFirst", kezDescriptor(57), 0x1A03, true,
         with(i2c, {{"DeviceType", "Kez"}, {"ReportIdIn", "a"}, {"ReportIdOut", "9"}, {"CollectionInputIds", "a"}})},
        {"KezI2cDigitizerAfter", kezDescriptor(57), 0x1A03, false,
         with(i2c, {{"DeviceType", "Kez"}, {"CollectionInputIds", "a"}})},
        {"VylI2c", vylI2cDescriptor(), 0x1A04, true,
         with(i2c, {{"DeviceType", "Vyl"}, {"ReportIdIn", "0"}, {"ReportIdOut", "0"}, {"CollectionInputIds", "a,c"}})},
        {"KezBridge", bridgeDescriptor(), 0x3A21, true, with(bridge, {{"DeviceType", "Kez"}, {"pid", "3a21"}})},
        {"VylBridge", bridgeDescriptor(), 0x3A22, false, with(bridge, {{"DeviceType", "Vyl"}, {"pid", "3a22"}})},
    };
}

void PrintTo(const SharedNodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HidrawSharedNode : public ::testing::TestWithParam<SharedNodeCase> {};

TEST_P(HidrawSharedNode, EachCollectionIsClassifiedOnItsOwn)
{
    const SharedNodeCase& c = GetParam();
    hid_test::FakeSysfs sys;
    hid_test::Descriptor descriptor;
    if (c.digitizerFirst)
        descriptor.then(hid_test::digitizerDescriptor()).then(c.controller);
    else
        descriptor.then(c.controller).then(hid_test::digitizerDescriptor());
    const bool onI2c = c.expected.at("Protocol") == "HID_I2C";
    const char* busType = onI2c ? "0018" : "0003";
    char hidId[32], dirName[32];
    std::snprintf(hidId, sizeof hidId, "%s:00004C44:0000%04X", busType, c.pid);
    std::snprintf(dirName, sizeof dirName, "%s:4C44:%04X.0001", busType, c.pid);
    if (onI2c) {
        sys.hidDevice(sys.i2cAdapter() / "i2c-LDRX0001:00" / dirName, "hidraw0", hidId, descriptor.bytes());
    } else {
        sys.usbDevice(sys.usbBus(), "1", "1", "0");
        sys.usbDevice(sys.usbBus() / "1-2", "1", "3", "2");
        sys.hidDevice(sys.usbBus() / "1-2" / "1-2:1.0" / dirName, "hidraw0", hidId, descriptor.bytes());
    }

    const std::vector<RawHidInterface> list = platform::HidrawEnumerator(sys.root().string(), "/devroot").list();
    ASSERT_EQ(2u, list.size());
    const RawHidInterface& touch = list[c.digitizerFirst ? 0 : 1];
    const RawHidInterface& vendor = list[c.digitizerFirst ? 1 : 0];
    EXPECT_EQ((Items{{hid_test::kTouchReportId, 1}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}), touch.input);
    EXPECT_EQ((Items{{hid_test::kTouchFeatureId, 0}}), touch.feature);
    for (const RawHidInterface* hid : {&touch, &vendor}) {
        EXPECT_TRUE(hid->sharedNode);
        EXPECT_EQ("/devroot/hidraw0", hid->path);
        EXPECT_EQ(c.pid, hid->pid);
        EXPECT_EQ(onI2c ? "" : "Port_#0002.Hub_#0129", hid->location1);
    }

    const auto found = search(sys);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("/devroot/hidraw0", found[0].at("DevicePath"));
    EXPECT_EQ(found[0].at("Protocol"), found[0].at("Interface"));
    for (const auto& [key, value] : c.expected) {
        ASSERT_EQ(1u, found[0].count(key)) << key;
        EXPECT_EQ(value, found[0].at(key)) << key;
    }
    if (c.expected.count("CollectionInputIds") == 0)
        EXPECT_EQ(0u, found[0].count("CollectionInputIds")); // no input reports to choose from
}

INSTANTIATE_TEST_SUITE_P(HidrawEnumerator, HidrawSharedNode, ::testing::ValuesIn(sharedNodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HidrawEnumerator, AMissingTreeListsNothing)
{
    platform::HidrawEnumerator enumerator("/nonexistent-sysfs-root");
    EXPECT_TRUE(enumerator.list().empty());
}

} // namespace
