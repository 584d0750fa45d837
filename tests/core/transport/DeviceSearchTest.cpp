// Device search: classification of raw HID interfaces, location ids, the
// listings per protocol, sort and de-duplication, and which searcher the
// library installs.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/DeviceSearcher.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/HidDevSearcher.h"
#include "platform/hid/HidEnumerator.h"
#include "platform/hid/HidrawEnumerator.h"
#include "platform/hid/VirtualHidRegistry.h"
#include "VirtualTestUtil.h"
#include "tests/Fixtures.h"

using namespace Qel::Model;
using platform::RawHidInterface;
using platform::ReportItem;

namespace {

using Items = std::vector<ReportItem>;

// The items are pairs of report id and length. The default product id and location match the
// values that map() expects, so a case names only what differs.
RawHidInterface hid(Items in, Items out, Items feature, std::uint16_t pid = 0x0100,
                    const std::string& location = "Port_#0002.Hub_#0003", const std::string& com = "")
{
    RawHidInterface h;
    h.path = "/dev/hidraw4";
    h.vid = 0x0ABC;
    h.pid = pid;
    h.input = std::move(in);
    h.output = std::move(out);
    h.feature = std::move(feature);
    h.location1 = location;
    h.comNumber = com;
    return h;
}

// The keys every controller carries, with the given ones added.
DeviceAttributes map(std::initializer_list<DeviceAttributes::value_type> keys, const std::string& pid = "0100")
{
    // These are the values hid() gives, in the form the search reports them: 0x0ABC becomes four
    // lower-case hex digits, and the hub and port ids are cut out of the location text.
    DeviceAttributes a{{"DevicePath", "/dev/hidraw4"}, {"OS", "Windows"},       {"vid", "0abc"},
                       {"pid", pid},                   {"hubId", "0003"},       {"portId", "0002"},
                       {"PhysLocation", "Port_#0002.Hub_#0003"}};
    // Assignment replaces a key that is already there, unlike the insert() calls used for the Kez
    // maps.
    for (const auto& k : keys)
        a[k.first] = k.second;
    return a;
}

struct ClassifyCase {
    const char* name;
    RawHidInterface hid;
    // An empty optional means that no rule fits and the interface is not a controller.
    std::optional<DeviceAttributes> expected;
};

std::vector<ClassifyCase> classifyCases()
{
    // The Vyl USB rule wants exactly these four feature ids in this order. Their lengths don't
    // count: other tests use length 1.
    const Items vylFeatures{{0x2D, 1788}, {0x21, 1788}, {0x25, 1788}, {0x29, 1788}};
    const DeviceAttributes vylUsb =
        map({{"Protocol", "HID_USB"}, {"Interface", "HID_USB"}, {"Successive_Interface", "NONE"},
             {"DeviceType", "Vyl"}, {"WRApi", "WR_SYNCH_HID_CONTROL"}, {"ReportIdIn", "0"}, {"ReportIdOut", "0"}});
    DeviceAttributes vylUsbCom = vylUsb;
    // The key appears only when the interface has a port number.
    vylUsbCom["ComportNumber"] = "7";
    DeviceAttributes vylUsbIds = vylUsb;
    // The ids come from the first input and the first output item, as hex without leading zeros:
    // 0x01 gives "1" and 0x12 gives "12". Without items both are "0", as in vylUsb.
    vylUsbIds["ReportIdIn"] = "1";
    vylUsbIds["ReportIdOut"] = "12";
    const DeviceAttributes kez = {{"Interface", "HID_USB"}, {"Successive_Interface", "NONE"}, {"DeviceType", "Kez"},
                                  {"ReportIdIn", "a"},      {"ReportIdOut", "9"}};
    DeviceAttributes kezUsb = map({{"Protocol", "HID_USB"}});
    // insert() keeps keys that exist. Here "Interface" is still missing, so HID_USB comes from the
    // shared Kez keys.
    kezUsb.insert(kez.begin(), kez.end());
    // "Interface" must be set before the insert below, or the HID_USB of the shared keys would get
    // in.
    DeviceAttributes kezI2c = map({{"Protocol", "HID_I2C"}, {"Interface", "HID_I2C"}});
    kezI2c.insert(kez.begin(), kez.end());
    // Unlike Kez, a Vyl on I2C reports both ids as "0" although its items do have ids, and it has
    // no "WRApi" key.
    const DeviceAttributes vylI2c =
        map({{"Protocol", "HID_I2C"}, {"Interface", "HID_I2C"}, {"Successive_Interface", "NONE"},
             {"DeviceType", "Vyl"}, {"ReportIdIn", "0"}, {"ReportIdOut", "0"}});
    auto bridge = [](const std::string& type, const std::string& pid) {
        // A bridge is a USB device with I2C behind it, so "Protocol" stays HID_USB and only the
        // two extra keys tell it apart.
        return map({{"Protocol", "HID_USB"}, {"Interface", "HID_USB"}, {"SubProtocol", "HID_USB_BRIDGE"},
                    {"Successive_Interface", "I2C"}, {"DeviceType", type}, {"ReportIdIn", "35"},
                    {"ReportIdOut", "53"}},
                   pid);
    };
    // Both item lists are the same for Vyl and Kez; the product id alone decides, 0x3A22 for Vyl
    // and 0x3A21 for Kez.
    const Items bridgeIn{{0x35, 126}, {0x0A, 126}}, bridgeOut{{0x53, 126}, {0x09, 126}};
    // One collection of a node that carries others: its input ids go along,
    // each once, in order.
    auto shared = [](RawHidInterface h) {
        h.sharedNode = true;
        return h;
    };
    auto withIds = [](DeviceAttributes a, const std::string& ids) {
        a["CollectionInputIds"] = ids;
        return a;
    };
    // Rows that fit stand beside near misses. For Kez the lengths choose the bus: 63 both ways is
    // USB, 57 both ways is I2C, and a mix or 18 fits nothing. Vyl on I2C goes by the input ids
    // 0x0A and 0x0C in that order and a single output, whatever its id or length. On a shared node
    // the input ids 1, 3, 3 become "1,3", and without inputs the key is left out.
    return {
        {"VylUsb", hid({}, {}, vylFeatures), vylUsb},
        {"VylUsbWithItsComPort", hid({}, {}, vylFeatures, 0x0100, "Port_#0002.Hub_#0003", "7"), vylUsbCom},
        {"VylUsbIdsOfTheFirstItems", hid({{0x01, 8}, {0x03, 0}}, {{0x12, 0}}, vylFeatures), vylUsbIds},
        {"VylFeaturesInAnotherOrder", hid({}, {}, {{0x21, 1}, {0x2D, 1}, {0x25, 1}, {0x29, 1}}), std::nullopt},
        {"VylFeaturesAndOneMore", hid({}, {}, {{0x2D, 1}, {0x21, 1}, {0x25, 1}, {0x29, 1}, {0x31, 1}}), std::nullopt},
        {"KezUsb", hid({{0x0A, 63}}, {{0x09, 63}}, {}), kezUsb},
        {"KezUsbFeaturesDoNotMatter", hid({{0x0A, 63}}, {{0x09, 63}}, {{0x05, 2}}), kezUsb},
        {"KezI2c", hid({{0x0A, 57}}, {{0x09, 57}}, {}), kezI2c},
        {"Lengths18", hid({{0x0A, 18}}, {{0x09, 18}}, {}), std::nullopt},
        {"LengthsMixed", hid({{0x0A, 63}}, {{0x09, 57}}, {}), std::nullopt},
        {"KezWithTwoInputs", hid({{0x0A, 63}, {0x0B, 63}}, {{0x09, 63}}, {}), std::nullopt},
        {"VylI2c", hid({{0x0A, 57}, {0x0C, 57}}, {{0x09, 57}}, {}), vylI2c},
        {"VylI2cAnyOutputId", hid({{0x0A, 0}, {0x0C, 0}}, {{0x44, 0}}, {}), vylI2c},
        {"VylI2cInputsSwapped", hid({{0x0C, 57}, {0x0A, 57}}, {{0x09, 57}}, {}), std::nullopt},
        {"VylI2cTwoOutputs", hid({{0x0A, 57}, {0x0C, 57}}, {{0x09, 57}, {0x08, 1}}, {}), std::nullopt},
        {"VylBridge", hid(bridgeIn, bridgeOut, {}, 0x3A22), bridge("Vyl", "3a22")},
        {"KezBridge", hid(bridgeIn, bridgeOut, {}, 0x3A21), bridge("Kez", "3a21")},
        {"BridgeOfAnotherProduct", hid(bridgeIn, bridgeOut, {}, 0x3A23), std::nullopt},
        {"BridgeItemsSwapped", hid({{0x0A, 1}, {0x35, 1}}, bridgeOut, {}, 0x3A22), std::nullopt},
        {"NothingAtAll", hid({}, {}, {}), std::nullopt},
        {"VylI2cOnASharedNode", shared(hid({{0x0A, 57}, {0x0C, 57}}, {{0x09, 57}}, {})), withIds(vylI2c, "a,c")},
        {"KezBridgeOnASharedNode", shared(hid(bridgeIn, bridgeOut, {}, 0x3A21)), withIds(bridge("Kez", "3a21"), "35,a")},
        {"VylUsbOnASharedNode", shared(hid({{0x01, 8}, {0x03, 0}, {0x03, 0}}, {{0x12, 0}}, vylFeatures)),
         withIds(vylUsbIds, "1,3")},
        {"VylUsbWithoutInputsOnASharedNode", shared(hid({}, {}, vylFeatures)), vylUsb},
        {"NothingOnASharedNode", shared(hid({{0x01, 1}}, {}, {})), std::nullopt},
    };
}

TEST(DeviceClassification, TheFirstRuleThatFitsDecides)
{
    for (const ClassifyCase& c : classifyCases()) {
        SCOPED_TRACE(c.name);
        // The whole map is compared, so a surplus key fails a case just as a missing one does.
        EXPECT_EQ(c.expected, HidDevSearcher::classify(c.hid));
    }
}

struct LocationCase {
    const char* name;
    std::string location1, location2;
    DeviceAttributes expected;
};

// An empty parent location ends the search at once: both ids become 4096 and "PhysLocation" is
// absent, even if the grandparent has markers. A parent text without both markers hands over to
// the grandparent, whose text is then reported even when it is empty. An id is the four characters
// after its marker, so "Port_#01.Hub_#03" gives port "01.H", while hub "03" ends with the text.
TEST(DeviceLocation, IdsComeFromTheParentOrTheGrandparent)
{
    const LocationCase cases[] = {
        {"Parent", "Port_#0002.Hub_#0003", "Port_#0009.Hub_#0009",
         {{"hubId", "0003"}, {"portId", "0002"}, {"PhysLocation", "Port_#0002.Hub_#0003"}}},
        {"MarkersInAnyOrder", "Hub_#0012.Port_#0034", "", {{"hubId", "0012"}, {"portId", "0034"}, {"PhysLocation", "Hub_#0012.Port_#0034"}}},
        {"NoParentLocation", "", "Port_#0001.Hub_#0001", {{"hubId", "4096"}, {"portId", "4096"}}},
        {"Grandparent", "0000.0014.0000.002.000", "Port_#0005.Hub_#0007",
         {{"hubId", "0007"}, {"portId", "0005"}, {"PhysLocation", "Port_#0005.Hub_#0007"}}},
        {"GrandparentWithoutMarkers", "0000.0014", "USB hub", {{"hubId", "4096"}, {"portId", "4096"}, {"PhysLocation", "USB hub"}}},
        {"GrandparentEmpty", "Port_#0001", "", {{"hubId", "4096"}, {"portId", "4096"}, {"PhysLocation", ""}}},
        {"ShortIdsKeepWhatFollows", "Port_#01.Hub_#03", "", {{"hubId", "03"}, {"portId", "01.H"}, {"PhysLocation", "Port_#01.Hub_#03"}}},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, HidDevSearcher::location(c.location1, c.location2));
    }
}

// Holds the three keys that order and de-duplication depend on, and the path as a label for the
// result.
DeviceAttributes entry(const std::string& name, const std::string& type, const std::string& hub, const std::string& port)
{
    return {{"DevicePath", name}, {"DeviceType", type}, {"hubId", hub}, {"portId", port}};
}

std::vector<std::string> paths(const std::vector<DeviceAttributes>& list)
{
    std::vector<std::string> out;
    for (const auto& a : list)
        out.push_back(a.at("DevicePath"));
    return out;
}

// The sort is stable and puts Vyl before Kez. After it, an entry goes if its hub and port both
// equal those of the last entry kept. In "ComparedWithTheEntryKept" b and c fall to a, d stays,
// and e stays too because it is compared with d and not with a. The device type does not count
// here, so two controllers without a location (4096, 4096) become one when they are neighbours.
TEST(DeviceSearcherOrder, SortedByTypeWithoutNeighboursOfOneLocation)
{
    struct Case {
        const char* name;
        std::vector<DeviceAttributes> in;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"VylBeforeKezStable",
         {entry("k1", "Kez", "1", "1"), entry("v1", "Vyl", "1", "2"), entry("k2", "Kez", "1", "3"), entry("v2", "Vyl", "1", "4")},
         {"v1", "v2", "k1", "k2"}},
        {"TwoInterfacesOfOneController", {entry("a", "Kez", "3", "2"), entry("b", "Kez", "3", "2")}, {"a"}},
        {"ComparedWithTheEntryKept",
         {entry("a", "Vyl", "1", "1"), entry("b", "Vyl", "1", "1"), entry("c", "Vyl", "1", "1"), entry("d", "Vyl", "2", "2"),
          entry("e", "Vyl", "1", "1")},
         {"a", "d", "e"}},
        {"HubAndPortBothCount", {entry("a", "Kez", "1", "2"), entry("b", "Kez", "2", "1"), entry("c", "Kez", "2", "2")},
         {"a", "b", "c"}},
        {"TwoI2cControllersWithoutLocation", {entry("a", "Vyl", "4096", "4096"), entry("b", "Kez", "4096", "4096")}, {"a"}},
        {"Nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, paths(DeviceSearcher::sortAndDeduplicate(c.in)));
    }
}

// An enumerator over fixed interfaces that counts its enumerations.
class CountingEnumerator : public platform::HidEnumerator {
public:
    explicit CountingEnumerator(std::vector<RawHidInterface> list) : m_list(std::move(list)) {}
    std::vector<RawHidInterface> list() const override
    {
        ++calls;
        return m_list;
    }
    // Mutable because list() is const and still has to count.
    mutable std::atomic<int> calls{0};

private:
    std::vector<RawHidInterface> m_list;
};

// Gives an interface from hid() its own path, by which the results are told apart, and its own
// location.
RawHidInterface named(RawHidInterface h, const std::string& path, const std::string& location)
{
    h.path = path;
    h.location1 = location;
    return h;
}

TEST(DeviceListing, EachProtocolListsItsControllers)
{
    const Items bridgeIn{{0x35, 1}, {0x0A, 1}}, bridgeOut{{0x53, 1}, {0x09, 1}};
    // USB and I2C interfaces are mixed on purpose: each listing has to pick out its own and keep
    // their order. "mouse" fits no rule, and the last entry would be a Kez on I2C but for its path
    // of 1024 characters.
    auto enumerator = std::make_shared<CountingEnumerator>(std::vector<RawHidInterface>{
        named(hid({{0x0A, 57}, {0x0C, 57}}, {{0x09, 57}}, {}), "vylI2c", ""),
        named(hid({{0x0A, 63}}, {{0x09, 63}}, {}), "kezUsb", "Port_#0001.Hub_#0001"),
        named(hid({}, {}, {}), "mouse", "Port_#0002.Hub_#0001"),
        named(hid(bridgeIn, bridgeOut, {}, 0x3A22), "vylBridge", "Port_#0003.Hub_#0001"),
        named(hid({}, {}, {{0x2D, 1}, {0x21, 1}, {0x25, 1}, {0x29, 1}}), "vylUsb", "Port_#0004.Hub_#0001"),
        named(hid({{0x0A, 57}}, {{0x09, 57}}, {}), "kezI2c", ""),
        named(hid({{0x0A, 57}}, {{0x09, 57}}, {}), std::string(1024, 'p'), ""), // path too long
    });
    HidDevSearcher platformSearch(enumerator);
    struct Case {
        const char* protocol;
        std::vector<std::string> expected;
        // How many times the listing may ask the enumerator.
        int enumerations;
    };
    // A bridge is listed under HID_USB as well as under its own name. The empty protocol lists USB
    // and then I2C, one enumeration each, without repeating the bridge. Names are matched with
    // their case, and an unknown one returns nothing without enumerating.
    const Case cases[] = {
        {"HID_USB", {"kezUsb", "vylBridge", "vylUsb"}, 1},
        {"HID_I2C", {"vylI2c", "kezI2c"}, 1},
        {"HID_USB_BRIDGE", {"vylBridge"}, 1},
        {"", {"kezUsb", "vylBridge", "vylUsb", "vylI2c", "kezI2c"}, 2},
        {"HID_RAW", {}, 0},
        {"hid_usb", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        // The cases share one enumerator, so its count starts again for each.
        enumerator->calls = 0;
        EXPECT_EQ(c.expected, paths(platformSearch.listDevice(c.protocol)));
        EXPECT_EQ(c.enumerations, enumerator->calls.load());
    }

    // The exported searcher sorts them, Vyl first.
    DeviceSearcher search(new HidDevSearcher(enumerator));
    // vylI2c and kezI2c both lack a location, but kezUsb stands between them after the sort, so
    // neither is dropped as a duplicate.
    EXPECT_EQ((std::vector<std::string>{"vylBridge", "vylUsb", "vylI2c", "kezUsb", "kezI2c"}),
              paths(search.listDevice("")));
}

// Which search the library installs by default.
class DefaultSearch : public virtual_test::VirtualFixture {
protected:
    void SetUp() override
    {
        VirtualFixture::SetUp();
        devices.reset(); // the default search, not the test one
        // The registry is one object for the whole process; controllers left by an earlier test
        // would turn up in this one.
        platform::VirtualHidRegistry::instance().clear();
        ::unsetenv(platform::kVirtualHidVariable);
    }
    void TearDown() override
    {
        ::unsetenv(platform::kVirtualHidVariable);
        platform::VirtualHidRegistry::instance().clear();
        VirtualFixture::TearDown();
    }
    std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = (locks.path() / name).string();
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(DefaultSearch, HidrawUnlessTheEnvironmentNamesAControllerFile)
{
    // The enumerator is a temporary that is gone after this statement, so the cast pointer is
    // compared with null and not kept.
    EXPECT_NE(nullptr, dynamic_cast<const platform::HidrawEnumerator*>(platform::createHidEnumerator().get()));
    ::setenv(platform::kVirtualHidVariable, writeFile("none.txt", "").c_str(), 1);
    // The file is empty: the variable being set is what decides, not the number of controllers.
    EXPECT_NE(nullptr, dynamic_cast<const platform::VirtualHidEnumerator*>(platform::createHidEnumerator().get()));
}

TEST_F(DefaultSearch, DeviceSessionOpensTheFirstControllerOfTheFile)
{
    ::setenv(platform::kVirtualHidVariable,
             writeFile("controllers.txt", "# two controllers\nkez-usb port=2 hub=3\n\nvyl-i2c   # no location\n").c_str(), 1);
    {
        DeviceSession session;
        // The Vyl controller is on the later line of the file but comes first once the search has
        // sorted the list.
        EXPECT_EQ("Vyl", session.attribute("DeviceType"));
        EXPECT_EQ("HID_I2C", session.attribute("Interface"));
        EXPECT_EQ("4096", session.attribute("hubId"));
    }
    // The file is read once: the controllers keep their state between sessions.
    auto controllers = platform::VirtualHidRegistry::instance().controllers();
    // An ASSERT, since the next line indexes the list.
    ASSERT_EQ(2u, controllers.size());
    // This word serves as a mark. Reading the file again would bring new controllers without it,
    // or more than two of them.
    controllers[0]->setRamWord(1, 7);
    // The attribute map narrows the search, so this session gets the Kez that the first one passed
    // over.
    DeviceSession again(std::map<std::string, std::string>{{"DeviceType", "Kez"}});
    // "hub=3" in the file comes back as four digits.
    EXPECT_EQ("0003", again.attribute("hubId"));
    EXPECT_EQ("0002", again.attribute("portId"));
    EXPECT_EQ(2u, platform::VirtualHidRegistry::instance().controllers().size());
    EXPECT_EQ(7u, platform::VirtualHidRegistry::instance().controllers()[0]->ramWord(1));
}

TEST_F(DefaultSearch, ControllerFilesAreCheckedLineByLine)
{
    struct Case {
        const char* name;
        std::string text;
        // The text that follows the file's path in the message, beginning with the line number
        // counted from 1.
        std::string error; // "" when the file loads
    };
    // Ids are at most four hex digits, so 12345 is refused, and an item needs both id and length.
    // In "UnknownKind" the first line is good, yet the error on the second keeps the whole file
    // out.
    const Case cases[] = {
        {"UnknownKind", "kez-usb\nkez\n", ":2: unknown controller kind 'kez'"},
        {"UnknownKey", "kez-usb colour=red\n", ":1: unknown key 'colour'"},
        {"NotAPair", "kez-usb port\n", ":1: expected key=value, not 'port'"},
        {"BadHex", "kez-usb vid=12345\n", ":1: bad value in 'vid=12345'"},
        {"BadItems", "other input=0a\n", ":1: bad value in 'input=0a'"},
        {"BadPort", "kez-usb port=x\n", ":1: bad value in 'port=x'"},
        {"AllKeys",
         "vyl-usb vid=1a2B pid=0003 com=12 location2=Port_#0001.Hub_#0002\n"
         "other input=0a:18,0b:0 output=09:18 feature=05:2 location=PCI\n"
         "vyl-usb com=none\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VirtualHidRegistry& registry = platform::VirtualHidRegistry::instance();
        // Without this, controllers from an earlier file would still be there when the check below
        // expects none.
        registry.clear();
        const std::string file = writeFile(std::string(c.name) + ".txt", c.text);
        std::string error;
        EXPECT_EQ(c.error.empty(), registry.loadFile(file, &error));
        EXPECT_EQ(c.error.empty() ? "" : file + c.error, error);
        if (!c.error.empty()) {
            EXPECT_TRUE(registry.controllers().empty()); // nothing of a wrong file
        }
    }
    // These are the controllers of the last case, "AllKeys", still in the registry after the loop.
    // A case added behind it would break the checks that follow.
    auto controllers = platform::VirtualHidRegistry::instance().controllers();
    ASSERT_EQ(3u, controllers.size());
    const RawHidInterface vyl = controllers[0]->describe();
    // Hex digits are taken in either case: the file has 1a2B.
    EXPECT_EQ(0x1A2B, vyl.vid);
    EXPECT_EQ(0x0003, vyl.pid);
    EXPECT_EQ("12", vyl.comNumber);
    EXPECT_EQ("Port_#0001.Hub_#0002", vyl.location2);
    const RawHidInterface other = controllers[1]->describe();
    // In "0a:18" the id is hex but the length is decimal, so the item is 0x0A with 18 and not
    // 0x18.
    EXPECT_EQ((Items{{0x0A, 18}, {0x0B, 0}}), other.input);
    EXPECT_EQ((Items{{0x09, 18}}), other.output);
    EXPECT_EQ((Items{{0x05, 2}}), other.feature);
    // Plain "location" fills the parent's text, and "location2" the grandparent's.
    EXPECT_EQ("PCI", other.location1);
    // "none" is a keyword that leaves the port number empty; it is not stored as text.
    EXPECT_EQ("", controllers[2]->describe().comNumber);
    // Described completely, but no rule fits it, so a search would pass over this controller.
    EXPECT_FALSE(HidDevSearcher::classify(other));
}

TEST_F(DefaultSearch, TheExampleFileDescribesEveryKind)
{
    std::string error;
    // The loader's message goes into the failure text, which then names the line at fault.
    ASSERT_TRUE(platform::VirtualHidRegistry::instance().loadFile(
        fixturePath("virtual-controllers.txt"), &error))
        << error;
    // Handing the enumerator over directly means the environment variable need not be set.
    DeviceSearcher search(new HidDevSearcher(std::make_shared<platform::VirtualHidEnumerator>()));
    std::vector<std::string> kinds;
    for (const auto& a : search.listDevice(""))
        kinds.push_back(a.at("DeviceType") + " " + a.at("Interface") + " " + a.at("Successive_Interface"));
    // The order shows both steps at work: Vyl before Kez from the sort, and within each type USB
    // before I2C as listed, with the bridge among the USB entries. An example controller would
    // vanish from this list if its neighbour had the same hub and port.
    EXPECT_EQ((std::vector<std::string>{"Vyl HID_USB NONE", "Vyl HID_USB I2C", "Vyl HID_I2C NONE", "Kez HID_USB NONE",
                                        "Kez HID_USB I2C", "Kez HID_I2C NONE"}),
              kinds);
}

} // namespace
