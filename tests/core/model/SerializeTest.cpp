/*
 * Pins down the exact bytes a command produces in a flat buffer, and what is read back from one.
 * The helpers build a command from leaf fields with fixed offsets, and the tests invoke methods by
 * name on the command and compare the serial data. One serialize call on a command also fills its
 * time-out, length and checksum fields from the command's attributes; the checksum covers the
 * finished length and time-out bytes, so it has to come after them. The later tests invoke
 * calculateTimeout and copyLength alone, to show each rule and its refusals separately.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/model/Component.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"
#include "tests/core/model/ModelTestUtil.h"

using namespace Qel::Model;
using modeltest::Bytes;
using modeltest::field;
using modeltest::referenceCrc;
using modeltest::serialData;
using modeltest::slice;

using modeltest::errorOf;

namespace {

// Returns the pointer it was given, so a field can be extended inside an addComponent call.
Component* withAttr(Component* c, const char* key, const std::string& value) {
    c->addAttribute(key, value);
    return c;
}

// A one-byte checksum field. startComponent names the field where the coverage begins; with a null
// level the OccupierLevel attribute is left absent, as in the Linux commands below.
Component* crcField(const std::string& name, int start, const std::string& startComponent, const char* level) {
    Component* c = field(name, start, 1);
    c->addAttribute("StartComponent", startComponent);
    if (level != nullptr) c->addAttribute("OccupierLevel", level);
    return c;
}

// A 16-byte Vyl command over HID_USB as a Windows host sends it:
// 0 ReportId, 1 Length, 2 CRC, 3 Cmd, 4-7 Address (big-endian),
// 8-9 Timeout (little-endian), 10-13 Data, 14-15 padding.
std::unique_ptr<Component> vylUsbCommand() {
    // The unique_ptr holds only the root; the fields are handed over as raw pointers and are
    // reached later through subComponent.
    std::unique_ptr<Component> cmd(modeltest::command(
        "Vyl_84_64B", {{"CommandID", "Vyl_84_64B"}, {"OS", "Windows"}, {"Interface", "HID_USB"},
                       {"DeviceID", "Vyl"}, {"Successive_Interface", "HID_USB"}, {"ABSLength", "16"},
                       {"HasVariableLen", "1"}, {"VariableLen", "4"}, {"Timeout", "1000"}}));
    cmd->addComponent("ReportId", field("ReportId", 0, 1, {0x21}));
    // serialize adds VariableLen to this default: 9 + 4 = 13, so 0x0D goes into the frame. The
    // same 13 is the offset at which the checksum coverage stops.
    cmd->addComponent("Length", withAttr(field("Length", 1, 1), "DefaultValue", "9"));
    cmd->addComponent("CRC", crcField("CRC", 2, "ReportId", "1"));
    cmd->addComponent("Cmd", field("Cmd", 3, 1, {0x84}));
    cmd->addComponent("Address", field("Address", 4, 4, {0x00, 0x01, 0x23, 0x45}, "1"));
    // Left as zeros here, since serialize writes the command's Timeout of 1000 = 0x03E8 into it,
    // low byte first: E8 03.
    cmd->addComponent("Timeout", field("Timeout", 8, 2, {}, "0"));
    cmd->addComponent("Data", field("Data", 10, 4, {0x11, 0x22, 0x33, 0x44}));
    return cmd;
}

// Byte 2 is the low byte of the checksum. Bytes 14 and 15 belong to no field, so they keep the
// zeros of the buffer.
const Bytes kVylUsbBytes = {0x21, 0x0D, 0xF8, 0x84, 0x00, 0x01, 0x23, 0x45,
                            0xE8, 0x03, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00};

// A 12-byte command over Linux hidraw: 0-3 Length4Byte (big-endian),
// 4-5 Timeout (little-endian), 6 Cmd, 7 Length, 8 CRC, 9-11 Data.
std::unique_ptr<Component> hidRawCommand(const char* deviceId) {
    std::unique_ptr<Component> cmd(modeltest::command(
        "Raw", {{"CommandID", "Raw_84"}, {"OS", "Linux"}, {"Interface", "HID_RAW"}, {"DeviceID", deviceId},
                {"Successive_Interface", "NONE"}, {"Direction", "OUT"}, {"ABSLength", "12"},
                {"HasVariableLen", "1"}, {"VariableLen", "3"}, {"Timeout", "500"}}));
    cmd->addComponent("Length4Byte", field("Length4Byte", 0, 4));
    cmd->addComponent("Timeout", field("Timeout", 4, 2, {}, "0"));
    cmd->addComponent("Cmd", field("Cmd", 6, 1, {0x84}));
    // 8 + 3 = 11, or 0x0B, in the serialised frame for both devices; what differs is how
    // Length4Byte and the checksum end are derived from it.
    cmd->addComponent("Length", withAttr(field("Length", 7, 1), "DefaultValue", "8"));
    cmd->addComponent("CRC", crcField("CRC", 8, "Cmd", nullptr));
    cmd->addComponent("Data", field("Data", 9, 3, {0xAB, 0xCD, 0xEF}));
    return cmd;
}

} // namespace

TEST(Serialize, WindowsVylUsbCommandToExactBytes) {
    auto cmd = vylUsbCommand();
    Component serial = serialData(16);
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "serialize", &serial), 0);
    EXPECT_EQ(serial.data(), kVylUsbBytes);
    // The checksum is the low byte of CRC-16/XMODEM over bytes 0-1 and 3-12
    // (its own byte skipped, coverage ending at Length = 13).
    Bytes covered = slice(kVylUsbBytes, 0, 2);
    // slice excludes its upper bound, so this takes bytes 3 to 12 and leaves out the data byte
    // 0x44 at offset 13.
    const Bytes rest = slice(kVylUsbBytes, 3, 13);
    covered.insert(covered.end(), rest.begin(), rest.end());
    EXPECT_EQ(referenceCrc(covered), 0x67F8);
    // The time-out and length fields keep the values written into them.
    EXPECT_EQ(cmd->subComponent("Timeout")->data(), Bytes({0xE8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(cmd->subComponent("Length")->data(), Bytes({0x0D}));
}

TEST(Serialize, LinuxHidRawCommandsToExactBytes) {
    // Kez: Length4Byte = (signed char)Length + 1, coverage ends at Length + 1.
    auto kez = hidRawCommand("Kez");
    Component serial = serialData(12);
    invokeMethod<int>(kez.get(), "serialize", &serial);
    // Coverage starts at Cmd, offset 6, and ends before 0x0B + 1 = 12; the checksum's own byte 8
    // is left out, which gives bytes 6, 7, 9, 10 and 11.
    const Bytes kezCrcInput = {0x84, 0x0B, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(serial.data(), Bytes({0x00, 0x00, 0x00, 0x0C, 0xF4, 0x01, 0x84, 0x0B,
                                    static_cast<unsigned char>(referenceCrc(kezCrcInput) & 0xFF), 0xAB, 0xCD, 0xEF}));

    // Vyl: Length4Byte = Length, coverage ends at Length.
    auto vyl = hidRawCommand("Vyl");
    Component serial2 = serialData(12);
    invokeMethod<int>(vyl.get(), "serialize", &serial2);
    // One byte shorter than for Kez: the end is 11, so 0xEF at offset 11 is not covered.
    const Bytes vylCrcInput = {0x84, 0x0B, 0xAB, 0xCD};
    EXPECT_EQ(serial2.data(), Bytes({0x00, 0x00, 0x00, 0x0B, 0xF4, 0x01, 0x84, 0x0B,
                                     static_cast<unsigned char>(referenceCrc(vylCrcInput) & 0xFF), 0xAB, 0xCD, 0xEF}));
}

TEST(Serialize, LeafNeedsRoomAndEnoughBytes) {
    std::unique_ptr<Component> leaf(field("Leaf", 3, 2, {0xA1, 0xA2}));
    // The leaf ends at 3 + 2 = 5, so a buffer of 4 is one byte short and must stay untouched,
    // while 5 is just enough.
    Component four = serialData(4);
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(leaf.get(), "serialize", &four); }),
              "Leaf : the target serial data doesn't have enough space for serial");
    EXPECT_EQ(four.data(), Bytes(4, 0));
    Component five = serialData(5);
    invokeMethod<int>(leaf.get(), "serialize", &five);
    EXPECT_EQ(five.data(), Bytes({0, 0, 0, 0xA1, 0xA2}));

    // A leaf holding fewer bytes than its ComponentLength is refused, not over-read.
    std::unique_ptr<Component> shortLeaf(field("Short", 0, 1, {0x01}));
    shortLeaf->setAttribute("ComponentLength", "3");
    Component eight = serialData(8);
    // Only the exception type is fixed here, not the text. errorOf lets an exception of an
    // unrelated type through, which would fail the test.
    EXPECT_NE(errorOf<QelCmdModuleException>([&] { invokeMethod<int>(shortLeaf.get(), "serialize", &eight); }),
              "<no exception>");
    EXPECT_EQ(eight.data(), Bytes(8, 0));
}

TEST(Serialize, SerialDataArgumentIsRequired) {
    auto cmd = vylUsbCommand();
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(cmd.get(), "serialize", nullptr); }), "get serial data fail in serialize");
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(cmd.get(), "serialize"); }), "get serial data fail in serialize");
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(cmd.get(), "deserialize"); }), "get serial data fail in deserialize");
}

TEST(Serialize, DeserializeReadsEveryLeafBack) {
    auto ack = vylUsbCommand();
    const unsigned char* raw = kVylUsbBytes.data();
    Component serial("serialdata", raw, static_cast<int>(kVylUsbBytes.size()));
    EXPECT_EQ(invokeMethod<int>(ack.get(), "deserialize", &serial), 0);
    EXPECT_EQ(invokeMethod<int>(ack->subComponent("Length"), "value"), 13);
    EXPECT_EQ(invokeMethod<int>(ack->subComponent("Address"), "value"), 0x12345);
    // E8 03 with BigEndian "0" reads as 0x03E8 = 1000, whereas the address bytes 00 01 23 45 read
    // high byte first.
    EXPECT_EQ(invokeMethod<int>(ack->subComponent("Timeout"), "value"), 1000);
    EXPECT_EQ(invokeMethod<int>(ack->subComponent("CRC"), "value"), 0xF8);
    EXPECT_EQ(ack->subComponent("Data")->data(), Bytes({0x11, 0x22, 0x33, 0x44}));

    // A leaf takes exactly ComponentLength bytes.
    ack->subComponent("Data")->setAttribute("ComponentLength", "2");
    invokeMethod<int>(ack.get(), "deserialize", &serial);
    EXPECT_EQ(ack->subComponent("Data")->data(), Bytes({0x11, 0x22}));

    // Data starts at 10 and now takes 2 bytes, so it needs 12; the other fields end at 10 or
    // before and fit into 11.
    Component shortSerial("serialdata", raw, 11);
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(ack.get(), "deserialize", &shortSerial); }),
              "out of range in component serialdata");
}

TEST(CalculateTimeoutMethod, WritesTheTimeoutField) {
    // No Timeout field: the method does nothing and serialisation goes on.
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"Timeout", "1000"}}));
    modeltest::addMethods(cmd.get(), {"calculateTimeout"});
    cmd->addComponent("A", field("A", 0, 1, {0x42}));
    Component serial = serialData(4);
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "calculateTimeout", &serial), -1);
    invokeMethod<int>(cmd.get(), "serialize", &serial);
    EXPECT_EQ(serial.data(), Bytes({0x42, 0, 0, 0}));

    // Absent BigEndian: most significant byte first.
    cmd->addComponent("Timeout", field("Timeout", 0, 4));
    // Invoked alone, calculateTimeout writes straight into the buffer. A also starts at offset 0,
    // but its 0x42 is overwritten because no full serialize runs here.
    invokeMethod<int>(cmd.get(), "calculateTimeout", &serial);
    EXPECT_EQ(serial.data(), Bytes({0x00, 0x00, 0x03, 0xE8}));
    cmd->subComponent("Timeout")->addAttribute("BigEndian", "1");
    // The blanks around the number are accepted, and 258 = 0x0102 gives two different low bytes,
    // so the byte order shows.
    cmd->setAttribute("Timeout", " 258 ");
    invokeMethod<int>(cmd.get(), "calculateTimeout", &serial);
    EXPECT_EQ(serial.data(), Bytes({0x00, 0x00, 0x01, 0x02}));
    cmd->subComponent("Timeout")->setAttribute("BigEndian", "0");
    invokeMethod<int>(cmd.get(), "calculateTimeout", &serial);
    EXPECT_EQ(serial.data(), Bytes({0x02, 0x01, 0x00, 0x00}));

    // A field longer than the 4-byte image is refused, never over-read.
    cmd->subComponent("Timeout")->setAttribute("ComponentLength", "5");
    Component eight = serialData(8);
    EXPECT_NE(errorOf<QelCmdModuleException>([&] { invokeMethod<int>(cmd.get(), "calculateTimeout", &eight); }),
              "<no exception>");
    EXPECT_EQ(eight.data(), Bytes(8, 0));

    cmd->setAttribute("Timeout", "");
    // serialize reports the time-out error before the field's ComponentLength of 5, still set from
    // above, can be refused.
    EXPECT_EQ(errorOf<QelCoreException>([&] { invokeMethod<int>(cmd.get(), "serialize", &serial); }),
              "Can't get timeout of component(C)");
}

TEST(CopyLengthMethod, VariableLengthFillsTheLengthField) {
    std::unique_ptr<Component> cmd(
        modeltest::command("C", {{"HasVariableLen", "1"}, {"VariableLen", "10"}, {"ABSLength", "4"}}));
    modeltest::addMethods(cmd.get(), {"copyLength"});
    Component serial = serialData(4);
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "copyLength", &serial), -1);

    cmd->addComponent("Length", withAttr(field("Length", 0, 1), "DefaultValue", "4"));
    invokeMethod<int>(cmd.get(), "serialize", &serial);
    EXPECT_EQ(serial.data()[0], 14);

    // Two-byte big-endian Length.
    cmd->subComponent("Length")->setAttribute("ComponentLength", "2");
    const unsigned char two[] = {0, 0};
    Component zeros("z", two, 2);
    // A leaf with fewer bytes than its ComponentLength is refused, so two zero bytes are copied
    // into the field to match its new length; the source comes before the destination.
    Component::copyValue(&zeros, cmd->subComponent("Length"));
    cmd->subComponent("Length")->addAttribute("BigEndian", "1");
    // 4 + 300 = 304 = 0x0130, which no longer fits one byte.
    cmd->setAttribute("VariableLen", "300");
    invokeMethod<int>(cmd.get(), "serialize", &serial);
    EXPECT_EQ(slice(serial.data(), 0, 2), Bytes({0x01, 0x30})); // 304

    // Without HasVariableLen "1" the field keeps its bytes.
    cmd->setAttribute("HasVariableLen", "true");
    cmd->setAttribute("VariableLen", "1");
    invokeMethod<int>(cmd.get(), "copyLength", &serial);
    // The flag is compared as text with "1"; had "true" counted, the field would now read 4 + 1 =
    // 5.
    EXPECT_EQ(invokeMethod<int>(cmd->subComponent("Length"), "value"), 304);
}

TEST(CopyLengthMethod, Length2ByteOnlyForTheKnownCommands) {
    const struct {
        const char* commandId;
        const char* os;
        const char* interface;
        // VariableLen is 20 and DefaultValue 5 in each case: 20 means VariableLen alone, 25 means
        // the sum, and 0 means the field was left as it was. The HID_I2C rule takes Kez_84 and
        // Vyl_84_64B on Windows, the I2C rule takes Kez_84 under both systems.
        int expected;
    } cases[] = {
        {"Kez_84", "Windows", "HID_I2C", 20},     {"Vyl_84_64B", "Windows", "HID_I2C", 20},
        {"Kez_84", "Linux", "I2C", 25},           {"Kez_84", "Windows", "I2C", 25},
        {"Vyl_84_64B", "Windows", "I2C", 0},      {"Kez_84", "Linux", "HID_I2C", 0},
        {"Kez_81", "Windows", "HID_I2C", 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Component> cmd(modeltest::command(
            "C", {{"CommandID", c.commandId}, {"OS", c.os}, {"Interface", c.interface}, {"VariableLen", "20"}}));
        modeltest::addMethods(cmd.get(), {"copyLength"});
        Component* l2 = field("Length2Byte", 0, 2, {}, "1");
        l2->addAttribute("DefaultValue", "5");
        cmd->addComponent("Length2Byte", l2);
        Component serial = serialData(2);
        // 0 comes back even in the cases that leave the field alone, so only the value tells them
        // apart.
        EXPECT_EQ(invokeMethod<int>(cmd.get(), "copyLength", &serial), 0);
        EXPECT_EQ(invokeMethod<int>(l2, "value"), c.expected) << c.commandId << ' ' << c.os << ' ' << c.interface;
    }
}

TEST(CopyLengthMethod, Length4ByteBranches) {
    const struct {
        const char* deviceId;
        const char* interface;
        const char* direction;
        unsigned char length; // value of the one-byte Length field
        const char* bigEndian;
        Bytes expected; // bytes 4-7 of the serial data
    } cases[] = {
        {"Vyl", "HID_USB", "OUT", 0x10, nullptr, {0x00, 0x00, 0x00, 0x38}}, // 64 - 4 - 4
        {"Kez", "I2C", "IN", 0x10, nullptr, {0x00, 0x00, 0x00, 0x38}},      // "IN" comes first
        {"Kez", "HID_RAW", "OUT", 0x10, nullptr, {0x00, 0x00, 0x00, 0x11}}, // Length + 1
        {"Kez", "HID_RAW", "OUT", 0xFF, nullptr, {0x00, 0x00, 0x00, 0x00}}, // signed char -1 + 1
        {"Vyl", "HID_RAW", "OUT", 0x10, nullptr, {0x00, 0x00, 0x00, 0x10}}, // Length
        {"Vyl", "I2C", "OUT", 0x90, "0", {0x90, 0x00, 0x00, 0x00}},         // little-endian
    };
    // Kez reads the Length byte as signed, so 0xFF becomes -1 and -1 + 1 = 0, while for Vyl 0x90
    // stays 144 and is not sign-extended.
    for (const auto& c : cases) {
        std::unique_ptr<Component> cmd(modeltest::command(
            "C", {{"OS", "Linux"}, {"DeviceID", c.deviceId}, {"Interface", c.interface}, {"Direction", c.direction},
                  {"ABSLength", "64"}}));
        modeltest::addMethods(cmd.get(), {"copyLength"});
        cmd->addComponent("Timeout", field("Timeout", 0, 4));
        cmd->addComponent("Length4Byte", field("Length4Byte", 4, 4, {}, c.bigEndian));
        // HasVariableLen is not set, so the Length field keeps the byte from the table and
        // Length4Byte is worked out from that.
        cmd->addComponent("Length", field("Length", 8, 1, {c.length}));
        Component serial = serialData(12);
        invokeMethod<int>(cmd.get(), "copyLength", &serial);
        EXPECT_EQ(slice(serial.data(), 4, 8), c.expected) << c.deviceId << ' ' << c.interface << ' ' << c.direction;
    }

    // A Length4Byte field longer than the 4-byte image is refused, never over-read.
    std::unique_ptr<Component> wide(modeltest::command(
        "C", {{"OS", "Linux"}, {"DeviceID", "Vyl"}, {"Interface", "HID_RAW"}, {"Direction", "OUT"}, {"ABSLength", "64"}}));
    modeltest::addMethods(wide.get(), {"copyLength"});
    wide->addComponent("Timeout", field("Timeout", 0, 4));
    wide->addComponent("Length4Byte", field("Length4Byte", 4, 5));
    wide->addComponent("Length", field("Length", 9, 1, {0x10}));
    Component twelve = serialData(12);
    EXPECT_NE(errorOf<QelCmdModuleException>([&] { invokeMethod<int>(wide.get(), "copyLength", &twelve); }),
              "<no exception>");
    EXPECT_EQ(twelve.data(), Bytes(12, 0));

    // A Length4Byte field on a command whose OS is Windows is an error, not a skipped step.
    std::unique_ptr<Component> windows(modeltest::command("W", {{"OS", "Windows"}}));
    modeltest::addMethods(windows.get(), {"copyLength"});
    windows->addComponent("Length4Byte", field("Length4Byte", 0, 4));
    Component serial = serialData(4);
    EXPECT_EQ(errorOf<QelCoreException>([&] { invokeMethod<int>(windows.get(), "copyLength", &serial); }),
              "Only Linux need copy extra length");
}
