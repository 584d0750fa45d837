// Every example frame of docs/wire-layout.md, computed by building the command
// from the production database's nodes and serialising it with the command
// model's own methods.

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/Component.h"
#include "core/model/CrcMethods.h"
#include "core/model/Method.h"
#include "core/model/OpFormatNode.h"
#include "tests/core/model/reader/ReaderTestSupport.h"

using Qel::Model::Component;
using Qel::Model::invokeMethod;
using Qel::Model::OpFormatNode;
using Bytes = std::vector<unsigned char>;

namespace {

// Turns text such as "09 AC" into the bytes 0x09 and 0xAC. Tokens are split on whitespace, and
// empty text gives no bytes. std::stoi throws on a token that does not begin with a number, and
// the cast keeps just the low eight bits, so each token has to stand for one byte.
Bytes hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<unsigned char>(std::stoi(token, nullptr, 16)));
    return bytes;
}

// Makes a payload of ascending bytes that wraps from FF to 00. Just the low byte of the first
// value matters: sequence(0x4000, 768) runs from 00 to FF three times, exactly as sequence(0x1000,
// 768) does.
Bytes sequence(int first, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>((first + i) & 0xFF));
    return bytes;
}

// Comparing frames through this text makes a failed check print both of them in the hex notation
// of the table.
std::string show(const Bytes& bytes) {
    std::string text;
    // Two hex digits, a space and the terminating zero fill the four characters exactly.
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", b);
        text += buffer;
    }
    return text;
}

// One row of the table: which node to build, what to write into it and which bytes must come out.
// Device, interface and successive select the tree, command selects the node in it, and what
// labels failures.
struct FrameCase {
    std::string what;
    std::string device, interface, successive;
    std::string command;
    // Fields are looked up by name, so their order need not follow the frame. A field left out
    // keeps the value the built command starts with; this is how the 01, 02 and 03 after DD get
    // into the Vyl_DD commands.
    std::vector<std::pair<std::string, Bytes>> fields;  // written at index 0 of each field
    // Has to agree with the number of SerialData bytes in the row. In Kez_84 over USB the payload
    // starts at index 4, so 6 bytes give Length 09 and 1 byte gives Length 04.
    int variableLen;                                    // -1: the command's own VariableLen
    // Length and checksum are literals here, so the serialiser is held against fixed values and
    // not against a second calculation. It must not be empty, and its last byte must lie inside
    // the checksum coverage, because the test alters that byte.
    Bytes expected;                                     // the frame up to its last byte; the rest is 0
};

// Takes the left side by value, so it can be extended without changing the caller's bytes. A row
// uses it to join a header and a generated payload: 7 bytes plus sequence(0, 52) make 59, whose
// last index is the 3A in that header.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The meaning of Length depends on the configuration. For Kez over USB it is the index of the last
// byte: 09 03 A9 81 has four bytes and carries 03. For Vyl over USB it is the byte count, high
// byte first: 21 00 05 CA 82 carries 5, and Vyl_84_832B carries 03 09, which is 9 + 768 = 777.
// Acknowledgements over HID_I2C have no Length, so their checksum sits at index 1.
std::vector<FrameCase> cases() {
    // I2C and BRIDGE are not interchangeable: the first is an interface value, the second a
    // successive value that is combined with the USB interface.
    const std::string K = "Kez", V = "Vyl", USB = "HID_USB", I2C = "HID_I2C", NONE = "NONE", BRIDGE = "I2C";
    // Makes a field entry from hex text. Payloads from sequence() are bytes already and are
    // therefore written as plain pairs.
    auto f = [](const std::string& name, const std::string& bytes) { return std::make_pair(name, hex(bytes)); };
    // The checksum is the low byte of a CRC-16/XMODEM over the bytes behind it. For Kez_81 over
    // USB that is just 81, with CRC 0x81A9, so A9 is sent. The header is not covered, which is why
    // 85 20 01 gives 6D behind both 09 05 and 21 00 07. Where the coverage runs on into the
    // trailing zeros the result differs: the same Kez_86 bytes give AC over USB and 05 over
    // HID_I2C.
    std::vector<FrameCase> list = {
        // Kez over USB (and the bridge, which uses the same frames).
        {"Kez_86 0x1000", K, USB, NONE, "Kez_86", {f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 AC 86 00 00 10 00 00 34")},
        {"Kez_86 0x1034", K, USB, NONE, "Kez_86", {f("Address", "00 00 10 34"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 C9 86 00 00 10 34 00 34")},
        {"Kez_86 0x50000000", K, USB, NONE, "Kez_86", {f("Address", "50 00 00 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 9F 86 50 00 00 00 00 34")},
        {"Kez_86 0x5000000D", K, USB, NONE, "Kez_86", {f("Address", "50 00 00 0D"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 CE 86 50 00 00 0D 00 34")},
        {"Kez_85 0x0950", K, USB, NONE, "Kez_85", {f("Mode", "09 50")}, -1, hex("09 05 C7 85 09 50")},
        {"Kez_85 0x0120", K, USB, NONE, "Kez_85", {f("Mode", "01 20")}, -1, hex("09 05 F9 85 01 20")},
        {"Kez_85 0x0F01", K, USB, NONE, "Kez_85", {f("Mode", "0F 01")}, -1, hex("09 05 B5 85 0F 01")},
        {"Kez_85 0x0951", K, USB, NONE, "Kez_85", {f("Mode", "09 51")}, -1, hex("09 05 E6 85 09 51")},
        {"Kez_85 0x0121", K, USB, NONE, "Kez_85", {f("Mode", "01 21")}, -1, hex("09 05 D8 85 01 21")},
        {"Kez_85 0x0F00", K, USB, NONE, "Kez_85", {f("Mode", "0F 00")}, -1, hex("09 05 94 85 0F 00")},
        {"Kez_85 0x2001", K, USB, NONE, "Kez_85", {f("Mode", "20 01")}, -1, hex("09 05 6D 85 20 01")},
        {"Kez_85 0x2101", K, USB, NONE, "Kez_85", {f("Mode", "21 01")}, -1, hex("09 05 5C 85 21 01")},
        {"Kez_81", K, USB, NONE, "Kez_81", {}, -1, hex("09 03 A9 81")},
        {"Kez_82", K, USB, NONE, "Kez_82", {}, -1, hex("09 03 CA 82")},
        {"Kez_87", K, USB, NONE, "Kez_87", {}, -1, hex("09 03 6F 87")},
        {"Kez_83 0, 2 packets", K, USB, NONE, "Kez_83", {f("Address", "00 00 00 00"), f("SuffixLen", "00 02")}, -1,
         hex("09 09 39 83 00 00 00 00 00 02")},
        {"Kez_83 0x2000, 1 packet", K, USB, NONE, "Kez_83", {f("Address", "00 00 20 00"), f("SuffixLen", "00 01")},
         -1, hex("09 09 14 83 00 00 20 00 00 01")},
        {"Kez_84 6 bytes", K, USB, NONE, "Kez_84", {f("SerialData", "03 02 01 00 07 06")}, 6,
         hex("09 09 B9 84 03 02 01 00 07 06")},
        {"Kez_84 1 byte", K, USB, NONE, "Kez_84", {f("SerialData", "03")}, 1, hex("09 04 3F 84 03")},
        {"Kez_88", K, USB, NONE, "Kez_88",
         {f("Address", "00 00 01 00"), f("SerialData", "11 22 33 44"), f("DataMask", "00 00 00 00")}, -1,
         hex("09 0F CF 88 00 00 01 00 11 22 33 44 00 00 00 00")},
        {"Kez_86_S chip 2", K, USB, NONE, "Kez_86_S",
         {f("ChipAddress", "02"), f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 0A D9 86 02 00 00 10 00 00 34")},
        {"Kez_ACK ok", K, USB, NONE, "Kez_ACK", {f("Length", "06"), f("ACK", "BE EF")}, -1,
         hex("0A 06 C3 00 00 BE EF")},
        {"Kez_ACK dead", K, USB, NONE, "Kez_ACK", {f("Length", "06"), f("ACK", "DE AD")}, -1,
         hex("0A 06 6F 00 00 DE AD")},
        {"Kez_ACK not supported", K, USB, NONE, "Kez_ACK", {f("Length", "06"), f("Status", "01 00"), f("ACK", "DE AD")},
         -1, hex("0A 06 DB 01 00 DE AD")},
        {"Kez_ACK status EEEE", K, USB, NONE, "Kez_ACK", {f("Length", "06"), f("Status", "EE EE"), f("ACK", "BE EF")},
         -1, hex("0A 06 43 EE EE BE EF")},
        {"Kez_ACK 52 bytes", K, USB, NONE, "Kez_ACK",
         {f("Length", "3A"), f("ACK", "BE EF"), {"SerialData", sequence(0, 52)}}, -1,
         hex("0A 3A DA 00 00 BE EF") + sequence(0, 52)},
        {"Kez bridge Kez_86", K, USB, BRIDGE, "Kez_86", {f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 AC 86 00 00 10 00 00 34")},
        {"Kez bridge ack ok", K, USB, BRIDGE, "Kez_ACK", {f("Length", "06"), f("ACK", "BE EF")}, -1,
         hex("0A 06 C3 00 00 BE EF")},

        // Kez over HID over I2C: the checksum runs to byte 58.
        {"Kez I2C Kez_86", K, I2C, NONE, "Kez_86", {f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 09 05 86 00 00 10 00 00 34")},
        {"Kez I2C Kez_85 0x2001", K, I2C, NONE, "Kez_85", {f("Mode", "20 01")}, -1, hex("09 05 5C 85 20 01")},
        {"Kez I2C Kez_84 6 bytes", K, I2C, NONE, "Kez_84", {f("SerialData", "03 02 01 00 07 06")}, 6,
         hex("09 0B F7 84 00 06 03 02 01 00 07 06")},
        {"Kez I2C Kez_84_S 6 bytes", K, I2C, NONE, "Kez_84_S", {f("ChipAddress", "02"), f("SerialData", "03 02 01 00 07 06")},
         6, hex("09 0A 45 84 02 03 02 01 00 07 06")},
        {"Kez I2C ack ok", K, I2C, NONE, "Kez_ACK", {f("ACK", "BE EF")}, -1, hex("0A AD 00 00 BE EF")},
        {"Kez I2C ack not supported", K, I2C, NONE, "Kez_ACK", {f("Status", "01 00"), f("ACK", "DE AD")}, -1,
         hex("0A 45 01 00 DE AD")},

        // Vyl over USB.
        {"Vyl_85 0x0108", V, USB, NONE, "Vyl_85", {f("Mode", "01 08")}, -1, hex("21 00 07 93 85 01 08")},
        {"Vyl_85 0x2001", V, USB, NONE, "Vyl_85", {f("Mode", "20 01")}, -1, hex("21 00 07 6D 85 20 01")},
        {"Vyl_85 0x5009", V, USB, NONE, "Vyl_85", {f("Mode", "50 09")}, -1, hex("21 00 07 3C 85 50 09")},
        {"Vyl_85 0x010F", V, USB, NONE, "Vyl_85", {f("Mode", "01 0F")}, -1, hex("21 00 07 74 85 01 0F")},
        {"Vyl_85 0x000F", V, USB, NONE, "Vyl_85", {f("Mode", "00 0F")}, -1, hex("21 00 07 45 85 00 0F")},
        {"Vyl_85 0x5109", V, USB, NONE, "Vyl_85", {f("Mode", "51 09")}, -1, hex("21 00 07 0D 85 51 09")},
        {"Vyl_85 0x2101", V, USB, NONE, "Vyl_85", {f("Mode", "21 01")}, -1, hex("21 00 07 5C 85 21 01")},
        {"Vyl_85 bytes 09 50", V, USB, NONE, "Vyl_85", {f("Mode", "09 50")}, -1, hex("21 00 07 C7 85 09 50")},
        {"Vyl_85 bytes 01 20", V, USB, NONE, "Vyl_85", {f("Mode", "01 20")}, -1, hex("21 00 07 F9 85 01 20")},
        {"Vyl_85 bytes 0F 01", V, USB, NONE, "Vyl_85", {f("Mode", "0F 01")}, -1, hex("21 00 07 B5 85 0F 01")},
        {"Vyl_85_S chip 2", V, USB, NONE, "Vyl_85_S", {f("ChipAddress", "02"), f("Mode", "01 08")}, -1,
         hex("21 00 08 24 85 02 01 08")},
        {"Vyl_82", V, USB, NONE, "Vyl_82", {}, -1, hex("21 00 05 CA 82")},
        {"Vyl_87", V, USB, NONE, "Vyl_87", {}, -1, hex("21 00 05 6F 87")},
        {"Vyl_81 page 0x40", V, USB, NONE, "Vyl_81", {f("Address", "00 00 00 40"), f("SuffixLen", "00 40")}, -1,
         hex("21 00 0B F1 81 00 00 00 40 00 40")},
        {"Vyl_86 mode 3, 0x1000, 768", V, USB, NONE, "Vyl_86",
         {f("Mode", "00 03"), f("Address", "00 00 10 00"), f("SuffixLen", "03 00")}, -1,
         hex("21 00 0D 4C 86 00 03 00 00 10 00 03 00")},
        {"Vyl_86 mode 3, 0x1300, 256", V, USB, NONE, "Vyl_86",
         {f("Mode", "00 03"), f("Address", "00 00 13 00"), f("SuffixLen", "01 00")}, -1,
         hex("21 00 0D F2 86 00 03 00 00 13 00 01 00")},
        {"Vyl_86 mode 2, 0x1000, 128", V, USB, NONE, "Vyl_86",
         {f("Mode", "00 02"), f("Address", "00 00 10 00"), f("SuffixLen", "00 80")}, -1,
         hex("21 00 0D F6 86 00 02 00 00 10 00 00 80")},
        {"Vyl_88", V, USB, NONE, "Vyl_88",
         {f("Address", "00 00 01 00"), f("SerialData", "11 22 33 44"), f("DataMask", "00 00 00 00")}, -1,
         hex("21 00 11 CF 88 00 00 01 00 11 22 33 44 00 00 00 00")},
        {"Vyl_84_832B 0x4000", V, USB, NONE, "Vyl_84_832B",
         {f("Address", "00 00 00 40"), {"SerialData", sequence(0x4000, 768)}}, 768,
         hex("2D 03 09 9E 84 00 00 00 40") + sequence(0x4000, 768)},
        {"Vyl_84_320B 0x7F00", V, USB, NONE, "Vyl_84_320B",
         {f("Address", "00 00 00 7F"), {"SerialData", sequence(0x7F00, 256)}}, 256,
         hex("25 01 09 13 84 00 00 00 7F") + sequence(0x7F00, 256)},
        {"Vyl_DD_WRITE_I2C", V, USB, NONE, "Vyl_DD_WRITE_I2C", {f("TransitionID", "05"), f("SerialData", "AA BB")}, 2,
         hex("21 00 09 D9 DD 01 05 AA BB")},
        {"Vyl_DD_READ_I2C", V, USB, NONE, "Vyl_DD_READ_I2C",
         {f("TransitionID", "05"), f("SuffixLen", "00 10"), f("SerialData", "10")}, 1,
         hex("21 00 0A 73 DD 02 05 00 10 10")},
        {"Vyl_DD_GET_I2C_READ", V, USB, NONE, "Vyl_DD_GET_I2C_READ", {f("TransitionID", "05")}, -1,
         hex("21 00 07 33 DD 03 05")},
        {"Vyl ack ok", V, USB, NONE, "Vyl_ACK_64B", {f("Length", "00 08"), f("ACK", "EF BE")}, -1,
         hex("21 00 08 99 00 00 EF BE")},
        {"Vyl ack dead", V, USB, NONE, "Vyl_ACK_64B", {f("Length", "00 08"), f("ACK", "AD DE")}, -1,
         hex("21 00 08 91 00 00 AD DE")},
        {"Vyl ack echo of page 0x40", V, USB, NONE, "Vyl_ACK_64B",
         {f("Length", "00 0A"), f("ACK", "EF BE"), f("SerialData", "00 40")}, -1,
         hex("21 00 0A 3E 00 00 EF BE 00 40")},
        {"Vyl_ACK_832B 768 bytes", V, USB, NONE, "Vyl_ACK_832B",
         {f("Length", "03 08"), f("ACK", "EF BE"), {"SerialData", sequence(0x1000, 768)}}, -1,
         hex("2D 03 08 50 00 00 EF BE") + sequence(0x1000, 768)},
        {"Vyl_ACK_DD_WITH_DATA", V, USB, NONE, "Vyl_ACK_DD_WITH_DATA",
         {f("Length", "00 0B"), f("ACK", "EF BE"), f("SerialNumber", "07"), f("SerialData", "11 22")}, -1,
         hex("21 00 0B 8C 00 00 EF BE 07 11 22")},

        // Vyl through the USB-to-I2C bridge: Length is the last covered index.
        {"Vyl bridge Vyl_85 0x0108 swapped", V, USB, BRIDGE, "Vyl_85", {f("Mode", "08 01")}, -1,
         hex("09 00 06 22 85 08 01")},
        {"Vyl bridge Vyl_86", V, USB, BRIDGE, "Vyl_86", {f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 00 0A AC 86 00 00 10 00 00 34")},
        {"Vyl bridge ack ok", V, USB, BRIDGE, "Vyl_ACK_64B", {f("Length", "00 07"), f("ACK", "BE EF")}, -1,
         hex("0A 00 07 C3 00 00 BE EF")},

        // Vyl over HID over I2C.
        {"Vyl I2C Vyl_86", V, I2C, NONE, "Vyl_86", {f("Address", "00 00 10 00"), f("SuffixLen", "00 34")}, -1,
         hex("09 00 0A 8A 86 00 00 10 00 00 34")},
        {"Vyl I2C Vyl_84_64B 6 bytes", V, I2C, NONE, "Vyl_84_64B", {f("SerialData", "03 02 01 00 07 06")}, 6,
         hex("09 00 0C 71 84 00 06 03 02 01 00 07 06")},
        {"Vyl I2C Vyl_84_64B_S 6 bytes", V, I2C, NONE, "Vyl_84_64B_S",
         {f("ChipAddress", "02"), f("SerialData", "03 02 01 00 07 06")}, 6,
         hex("09 00 0B 36 84 02 03 02 01 00 07 06")},
        {"Vyl I2C ack ok", V, I2C, NONE, "Vyl_ACK_64B", {f("ACK", "BE EF")}, -1, hex("0A AD 00 00 BE EF")},
    };
    return list;
}

// Shares one database object between the tests, because both need the same six configurations and
// each tree then has to be read just once.
class WireFrames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_db = new ReaderTest::ProductionTrees();
        ASSERT_TRUE(s_db->opened());
    }
    static void TearDownTestSuite() {
        // This frees the trees as well, so node pointers obtained from commandNode() end here.
        delete s_db;
        s_db = nullptr;
    }
    // Selects the tree of the row's configuration, then searches it for the command. The result is
    // borrowed from s_db and must not be deleted; the caller tests it for null.
    static const OpFormatNode* commandNode(const FrameCase& c) {
        return ReaderTest::findCommand(s_db->tree(c.device, c.interface, c.successive), c.command);
    }

    // Static because the suite functions run without a fixture object, and gtest makes a new
    // fixture for each test.
    static ReaderTest::ProductionTrees* s_db;
};

ReaderTest::ProductionTrees* WireFrames::s_db = nullptr;

// Fills the frame's fields and serialises it into a zeroed report.
Bytes serialise(Component* frame, const FrameCase& c) {
    for (const auto& [name, bytes] : c.fields) {
        Component* field = frame->subComponent(name);
        // An ASSERT macro cannot be used in a function that returns a value, so a missing field is
        // recorded as a failure and skipped, and the remaining fields are still written.
        EXPECT_NE(field, nullptr) << name;
        if (!field)
            continue;
        // insertValue() works between components, so the raw bytes are wrapped in a temporary one
        // first. The copy is limited to the number of bytes given, which lets a row supply less
        // than a whole SerialData field.
        Component source("source", bytes.data(), static_cast<int>(bytes.size()));
        Component::insertValue(&source, field, 0, static_cast<unsigned>(bytes.size()));
    }
    // Set before serialize runs, so that Length and checksum are worked out for this payload. Zero
    // counts as a real length here; just negative values leave the attribute alone.
    if (c.variableLen >= 0)
        frame->setAttribute("VariableLen", std::to_string(c.variableLen));
    // ABSLength is stored as text and gives the size of the whole report, which can be longer than
    // the frame. Starting from zeros lets the caller detect a stray write behind the frame.
    const Bytes zeros(static_cast<std::size_t>(std::stoi(frame->attribute("ABSLength"))), 0);
    Component report("serialdata", zeros.data(), static_cast<int>(zeros.size()));
    // The method is chosen by its name at run time, so the compiler does not notice a misspelt
    // one. The frame is written into the report passed as argument, which is why the bytes are
    // taken from there.
    invokeMethod<int>(frame, "serialize", &report);
    return report.data();
}

// The receiving side: a fresh frame from the node, deserialised from `wire`,
// checks its checksum fields (2: they hold, 3: they do not).
int checkReceived(const OpFormatNode* node, int variableLen, const Bytes& wire) {
    // Building a second component from the node keeps the sender's field values out of the check,
    // so the verdict rests on the bytes in wire.
    std::unique_ptr<Component> received = ReaderTest::buildCommand(node);
    // The receiver is given the same payload length as the sender, under the same rule for
    // negative values.
    if (variableLen >= 0)
        received->setAttribute("VariableLen", std::to_string(variableLen));
    Component data("ACKData", wire.data(), static_cast<int>(wire.size()));
    // This has to come before checkCrc, which gets no data of its own and judges what the
    // component holds by then.
    invokeMethod<int>(received.get(), "deserialize", &data);
    return invokeMethod<int>(received.get(), "checkCrc");
}

TEST_F(WireFrames, ExampleFramesOfTheWireLayout) {
    for (const FrameCase& c : cases()) {
        // Adds the row's label to each failure below, including those raised inside serialise().
        SCOPED_TRACE(c.what);
        const OpFormatNode* node = commandNode(c);
        ASSERT_NE(node, nullptr) << c.command;
        std::unique_ptr<Component> frame = ReaderTest::buildCommand(node);
        const Bytes report = serialise(frame.get(), c);
        // Protects the iterator arithmetic on the next line, which would run past the end if the
        // report were shorter than the expected frame.
        ASSERT_GE(report.size(), c.expected.size());
        const Bytes head(report.begin(), report.begin() + static_cast<long>(c.expected.size()));
        EXPECT_EQ(show(head), show(c.expected));
        // The comparison above stops at the end of the frame, so the rest of the report is checked
        // here. ASSERT ends the test at the first stray byte instead of reporting each one.
        for (std::size_t i = c.expected.size(); i < report.size(); ++i)
            ASSERT_EQ(report[i], 0) << "byte " << i << " after the frame";

        // Received as sent the checksum holds; one changed byte inside the
        // coverage breaks it.
        EXPECT_EQ(checkReceived(node, c.variableLen, report), 2);
        Bytes broken = report;
        // XOR with a nonzero mask is certain to change the byte. In Kez_81 the 81 becomes C1 while
        // the checksum stays A9, so the two no longer agree. A zero behind the frame would not do,
        // since the USB checksums leave those bytes out.
        broken[c.expected.size() - 1] ^= 0x40;
        EXPECT_EQ(checkReceived(node, c.variableLen, broken), 3);
    }
}

// Every command and acknowledgement of every configuration builds, serialises
// into its report (data packets also with a full payload) and passes its own
// checksum check on the receiving side.
TEST_F(WireFrames, EveryFrameOfEveryConfigurationRoundTrips) {
    // Each entry holds device, interface and successive, in the order tree() takes them.
    const std::vector<std::vector<std::string>> configs = {
        {"Kez", "HID_USB", "NONE"}, {"Kez", "HID_I2C", "NONE"}, {"Kez", "HID_USB", "I2C"},
        {"Vyl", "HID_USB", "NONE"}, {"Vyl", "HID_I2C", "NONE"}, {"Vyl", "HID_USB", "I2C"},
    };
    int frames = 0;
    for (const auto& config : configs) {
        // Started anew for each configuration, because the same name can stand for a different
        // layout there: Kez_ACK has a Length field over USB and none over HID_I2C.
        std::set<std::string> seen;
        // The tree has two levels that matter here: operations at the top, and below them the
        // commands and acknowledgements they use.
        for (const OpFormatNode* op : s_db->tree(config[0], config[1], config[2])->children()) {
            for (const OpFormatNode* node : op->children()) {
                // insert() reports false for a name already seen, so a frame shared by several
                // operations is tested once. A node with ABSLength 0 has no report to serialise
                // into and is passed over.
                if (!seen.insert(node->name()).second || ReaderTest::attrInt(node, "ABSLength") == 0)
                    continue;
                SCOPED_TRACE(config[0] + "/" + config[1] + "/" + config[2] + " " + node->name());
                // Length 0 is tried for each frame. A frame with variable length and a SerialData
                // field is run a second time with that field's full ComponentLength, which covers
                // both ends of the range.
                std::vector<int> payloads = {0};
                const OpFormatNode* data = ReaderTest::findField(node, "SerialData");
                // The pointer is tested as well because findField() returns null for a frame
                // without SerialData.
                if (ReaderTest::attr(node, "HasVariableLen") == "1" && data)
                    payloads.push_back(ReaderTest::attrInt(data, "ComponentLength"));
                for (int payload : payloads) {
                    // Built again for each payload, so that the second run does not start from
                    // fields and attributes the first one changed.
                    std::unique_ptr<Component> frame = ReaderTest::buildCommand(node);
                    frame->setAttribute("VariableLen", std::to_string(payload));
                    // Commands go out from zeroed reports; an acknowledgement may
                    // bring anything after its fields, which its check must not
                    // look at.
                    const bool ack = ReaderTest::attr(node, "Direction") == "IN";
                    // The filler sets the report's size and also what remains wherever serialize
                    // writes nothing; the whole buffer, remainder included, is then handed to the
                    // receiving side.
                    const Bytes filler(static_cast<std::size_t>(ReaderTest::attrInt(node, "ABSLength")), ack ? 0xA5 : 0);
                    Component report("serialdata", filler.data(), static_cast<int>(filler.size()));
                    ASSERT_NO_THROW(invokeMethod<int>(frame.get(), "serialize", &report));
                    // No field values are set in this test, so it proves that layout, length and
                    // checksum agree on both sides, while the exact bytes are left to the example
                    // frames.
                    EXPECT_EQ(checkReceived(node, payload, report.data()), 2);
                    // Counts runs and not names, so a frame tried with two payloads adds two.
                    ++frames;
                }
            }
        }
    }
    // Keeps the test from passing without having done anything: if the trees held no usable nodes,
    // the loops would finish with no failed check.
    EXPECT_GT(frames, 100);
}

// Tests the CRC function alone, without database or frames, so a failure here points to the
// algorithm and not to field layout or coverage.
TEST(WireChecksum, CheckValueOfTheAlgorithm) {
    // These nine ASCII digits are the customary input for comparing CRC variants, and 0x31C3 is
    // the published result for CRC-16/XMODEM. A different start value or bit order would give
    // another number.
    const std::string text = "123456789";
    const std::uint16_t crc =
        Qel::Model::crc16Xmodem(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), nullptr);
    EXPECT_EQ(crc, 0x31C3);
    // The low byte is checked separately because it is the part that travels in the frames, as the
    // A9 of 0x81A9 does in Kez_81.
    EXPECT_EQ(crc & 0xFF, 0xC3);
}

} // namespace
