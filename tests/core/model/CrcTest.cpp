/*
 * Checks the CRC-16/XMODEM routine, the rule for where checksum coverage ends, and the "crc" and
 * "checkCrc" methods that write and verify a one-byte checksum. The tests build commands from
 * fields, run a method on them and compare the outcome with referenceCrc over covered bytes put
 * together by hand. Coverage runs from the field named in StartComponent up to the exclusive end
 * from CRC::endPosition, and a checksum byte inside that range is left out. "crc" works on a
 * serial buffer passed to it, whereas "checkCrc" takes none and relies on "deserialize" having
 * filled the fields first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/model/Component.h"
#include "core/model/CrcMethods.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"
#include "tests/core/model/ModelTestUtil.h"

using namespace Qel::Model;
using modeltest::Bytes;
using modeltest::field;
using modeltest::referenceCrc;
using modeltest::slice;

using modeltest::errorOf;

namespace {

// A null level leaves the OccupierLevel attribute out altogether, which is a different case from
// giving it the value "0".
Component* crcField(const std::string& name, int start, const std::string& startComponent, const char* level) {
    Component* c = field(name, start, 1);
    c->addAttribute("StartComponent", startComponent);
    if (level != nullptr) c->addAttribute("OccupierLevel", level);
    return c;
}

// 64 bytes of a fixed pattern.
Component patternData(int size = 64) {
    Bytes b(static_cast<std::size_t>(size));
    // The cast wraps at 256: byte 36 is 255 and byte 37 is 262 - 256 = 6. As 7 is odd, no value
    // repeats within the first 256 bytes, so a range that is off by one takes in different bytes.
    for (int i = 0; i < size; ++i) b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 7 + 3);
    return Component("serialdata", b.data(), size);
}

// One table row: the attributes that decide the coverage end, then the outcome. Rows are filled by
// position, so the member order must match the initialisers. expectedEnd is exclusive: 20 means
// that byte 19 is the last one covered.
struct EndCase {
    const char* os;
    const char* interface;
    const char* deviceId;
    const char* successive;
    const char* direction;
    bool hasLength2Byte;
    int expectedEnd;          // -1: expectedError applies
    const char* expectedError;
};

// A command with Head at 0, CRC at 2 covering from Head, Length (value 20) at
// 62 and Length2Byte (value 30, big-endian) at 60.
std::unique_ptr<Component> endCommand(const EndCase& c) {
    std::unique_ptr<Component> cmd(modeltest::command(
        "C", {{"OS", c.os}, {"Interface", c.interface}, {"DeviceID", c.deviceId},
              {"Successive_Interface", c.successive}, {"Direction", c.direction}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    cmd->addComponent("Head", field("Head", 0, 1));
    cmd->addComponent("CRC", crcField("CRC", 2, "Head", "0"));
    cmd->addComponent("Length", field("Length", 62, 1, {20}));
    // Leaving this field out lets a row reach the errors for a missing length. The last argument
    // "1" makes the bytes 0x00, 30 read as 30; in the other byte order they would read as 7680.
    if (c.hasLength2Byte) cmd->addComponent("Length2Byte", field("Length2Byte", 60, 2, {0x00, 30}, "1"));
    return cmd;
}

} // namespace

TEST(Crc16Xmodem, CheckValueAndContinuation) {
    const auto* text = reinterpret_cast<const unsigned char*>("123456789");
    // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits. A null third
    // argument starts the calculation from 0.
    EXPECT_EQ(crc16Xmodem(text, 9, nullptr), 0x31C3);
    const std::uint16_t head = crc16Xmodem(text, 4, nullptr);
    // Passing the result of the first four bytes as the start value continues the calculation, so
    // a range in two pieces needs no joined copy.
    EXPECT_EQ(crc16Xmodem(text + 4, 5, &head), 0x31C3);
    const std::uint16_t start = 0xBEEF;
    // With no bytes to process the start value comes back unchanged; a negative length likewise
    // processes nothing.
    EXPECT_EQ(crc16Xmodem(text, 0, &start), 0xBEEF);
    EXPECT_EQ(crc16Xmodem(text, -3, nullptr), 0);
    // Takes in each of the 256 byte values once, so a fault tied to a single value shows up
    // against the reference.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(255 - i);
    EXPECT_EQ(crc16Xmodem(all.data(), 256, nullptr), referenceCrc(all));
}

TEST(CrcEndPosition, EveryOsAndInterfaceRow) {
    // With Length 20 and Length2Byte 30, the ends are read as follows: 20 is Length itself, 21 is
    // Length + 1, 30 is Length2Byte for IN and 32 is Length2Byte + 2 for OUT. On HID_USB, Vyl gets
    // 20 unless Successive_Interface is I2C; Kez gets 21. Windows HID_I2C gives 58 even without
    // Length2Byte, and later tests get 58 with no length field at all. Direction is
    // case-sensitive, and on Linux a missing Length2Byte is reported before the bad direction
    // "in".
    const EndCase cases[] = {
        {"Windows", "HID_USB", "Vyl", "HID_USB", "", true, 20, nullptr},
        {"Windows", "HID_USB", "Vyl", "I2C", "", true, 21, nullptr},
        {"Windows", "HID_USB", "Kez", "NONE", "", true, 21, nullptr},
        {"Windows", "HID_USB", "Kez", "I2C", "", true, 21, nullptr},
        {"Linux", "HID_USB", "Vyl", "NONE", "", true, 20, nullptr},
        {"Linux", "HID_USB", "Vyl", "I2C", "", true, 21, nullptr},
        {"Linux", "HID_USB", "Kez", "NONE", "", true, 21, nullptr},
        {"Windows", "HID_I2C", "Kez", "NONE", "", true, 58, nullptr},
        {"Windows", "HID_I2C", "Vyl", "I2C", "OUT", false, 58, nullptr},
        {"Windows", "I2C", "Kez", "NONE", "IN", true, 30, nullptr},
        {"Windows", "I2C", "Kez", "NONE", "OUT", true, 32, nullptr},
        {"Linux", "I2C", "Kez", "NONE", "IN", true, 30, nullptr},
        {"Linux", "I2C", "Vyl", "NONE", "OUT", true, 32, nullptr},
        {"Linux", "HID_RAW", "Vyl", "NONE", "", true, 20, nullptr},
        {"Linux", "HID_RAW", "Kez", "NONE", "", true, 21, nullptr},
        {"Windows", "I2C", "Kez", "NONE", "out", true, -1, "Unknow direction(in/out) in CRC method"},
        {"Linux", "I2C", "Kez", "NONE", "in", false, -1, "Missing Length for CRC in command(linux-I2C)"},
        {"Windows", "I2C", "Kez", "NONE", "IN", false, -1, "empty target object in method"},
        {"Windows", "HID_RAW", "Kez", "NONE", "", true, -1, "Windows doesn't support CRC on HID_RAW"},
        {"Linux", "HID_I2C", "Kez", "NONE", "", true, -1, "Linux doesn't support CRC on HID_I2C"},
        {"Mac", "HID_USB", "Kez", "NONE", "", true, -1, "not support this OS Mac so far in CRC method"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " " + c.interface + " " + c.deviceId + " " + c.successive + " " + c.direction);
        auto cmd = endCommand(c);
        Component serial = patternData();
        // The method writes into serial, so the original bytes are kept to work out the expected
        // checksum and to detect stray writes.
        const Bytes before = serial.data();
        if (c.expectedEnd < 0) {
            // Both routes must report the same text: asking for the end directly, and running the
            // whole method, which has to fail before it touches the buffer.
            EXPECT_EQ(errorOf([&] { CRC::endPosition(cmd.get()); }), c.expectedError);
            EXPECT_EQ(errorOf([&] { invokeMethod<int>(cmd.get(), "crc", &serial); }), c.expectedError);
            EXPECT_EQ(serial.data(), before);
            continue;
        }
        EXPECT_EQ(CRC::endPosition(cmd.get()), c.expectedEnd);
        // The end comes from the command's own fields and not from the buffer: byte 62 of the
        // pattern is 181, yet Length still counts as 20.
        EXPECT_EQ(invokeMethod<int>(cmd.get(), "crc", &serial), 0);
        // Bytes 0-1, then from 3 up to the end, skipping the field itself.
        Bytes covered = slice(before, 0, 2);
        // The slice end is exclusive: for an end of 20 this gives bytes 3 to 19, which with bytes
        // 0 and 1 makes 19 covered bytes.
        const Bytes rest = slice(before, 3, static_cast<std::size_t>(c.expectedEnd));
        covered.insert(covered.end(), rest.begin(), rest.end());
        Bytes expected = before;
        expected[2] = static_cast<unsigned char>(referenceCrc(covered) & 0xFF);
        // Comparing the whole buffer also shows that byte 2 is the only one that changed.
        EXPECT_EQ(serial.data(), expected);
    }
}

TEST(CrcMethod, StoresTheLowByteOfTheChecksum) {
    // Coverage starts after the field: "123456789" at 1-9, the end at Length + 1 = 10.
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"OS", "Windows"}, {"Interface", "HID_USB"}, {"DeviceID", "Kez"}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    cmd->addComponent("CRC", crcField("CRC", 0, "Data", nullptr));
    cmd->addComponent("Data", field("Data", 1, 9));
    cmd->addComponent("Length", field("Length", 10, 1, {9}));
    // Byte 10 holds the length and byte 11 is filler. The exclusive end of 10 keeps both out of
    // the checksum.
    unsigned char raw[12] = {0xEE, '1', '2', '3', '4', '5', '6', '7', '8', '9', 9, 0x77};
    Component serial("serialdata", raw, 12);
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "crc", &serial), 0);
    EXPECT_EQ(serial.data()[0], 0xC3); // 0x31C3, never 0x31
    EXPECT_EQ(slice(serial.data(), 1, 12), Bytes(raw + 1, raw + 12));
}

TEST(CrcMethod, LevelsOrderTheFieldsAndLaterOnesSeeEarlierBytes) {
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"OS", "Windows"}, {"Interface", "HID_I2C"}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    cmd->addComponent("Head", field("Head", 0, 1));
    // CRC comes before CRCb both by insertion and by name, so only the levels can make CRCb run
    // first. CRCb covers 0-9 and 11-57 with byte 20 still original; CRC then covers 0-19 and
    // 21-57, including the new byte 10.
    cmd->addComponent("CRC", crcField("CRC", 20, "Head", "2"));
    cmd->addComponent("CRCb", crcField("CRCb", 10, "Head", "1"));
    Component serial = patternData();
    const Bytes before = serial.data();
    invokeMethod<int>(cmd.get(), "crc", &serial);

    Bytes b = slice(before, 0, 10);
    const Bytes bRest = slice(before, 11, 58);
    b.insert(b.end(), bRest.begin(), bRest.end());
    const unsigned char crcB = static_cast<unsigned char>(referenceCrc(b) & 0xFF);
    Bytes afterB = before;
    afterB[10] = crcB;
    Bytes a = slice(afterB, 0, 20); // includes the byte CRCb wrote
    const Bytes aRest = slice(afterB, 21, 58);
    a.insert(a.end(), aRest.begin(), aRest.end());
    EXPECT_EQ(serial.data()[10], crcB);
    EXPECT_EQ(serial.data()[20], static_cast<unsigned char>(referenceCrc(a) & 0xFF));

    // Equal levels go in name order: CRC first, then CRCb over CRC's byte.
    cmd->subComponent("CRC")->setAttribute("OccupierLevel", "1");
    cmd->subComponent("CRCb")->setAttribute("OccupierLevel", "x"); // not a number: level 0
    // A fresh buffer is needed, as the first one already holds both checksums and a changed byte
    // 20 would alter what CRCb covers.
    Component serial2 = patternData();
    invokeMethod<int>(cmd.get(), "crc", &serial2);
    EXPECT_EQ(serial2.data()[10], crcB); // level 0 goes first, sees the original bytes
}

TEST(CrcMethod, FieldStartingBeforeItsCoverageIsNotSkipped) {
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"OS", "Windows"}, {"Interface", "HID_I2C"}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    cmd->addComponent("CRC", crcField("CRC", 3, "Body", nullptr));
    cmd->addComponent("Body", field("Body", 8, 4));
    Component serial = patternData();
    const Bytes before = serial.data();
    invokeMethod<int>(cmd.get(), "crc", &serial);
    // The checksum sits at 3 and coverage starts at 8, so bytes 8 to 57 go in as one unbroken
    // piece of 50 bytes.
    EXPECT_EQ(serial.data()[3], static_cast<unsigned char>(referenceCrc(slice(before, 8, 58)) & 0xFF));
}

TEST(CrcMethod, OnlyAFieldNamedExactlyCrcEnablesTheChecksum) {
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"OS", "Windows"}, {"Interface", "HID_I2C"}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    cmd->addComponent("Head", field("Head", 0, 1));
    cmd->addComponent("CRC2", crcField("CRC2", 2, "Head", nullptr));
    cmd->addComponent("crc", crcField("crc", 4, "Head", nullptr));
    Component serial = patternData();
    const Bytes before = serial.data();
    // Without a field named "CRC" the method does not throw: it returns -1 and leaves the buffer
    // alone, so a caller who needs a checksum has to look at the result.
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "crc", &serial), -1);
    EXPECT_EQ(serial.data(), before);
    // Once "CRC" exists, CRC2 is filled as well, but "crc" (lower case) is not.
    cmd->addComponent("CRC", crcField("CRC", 6, "Head", nullptr));
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "crc", &serial), 0);
    // A checksum can by chance equal the byte it replaces. Here the pattern and positions are
    // fixed, so the outcome is too, but changing either may call for a different check.
    EXPECT_NE(serial.data()[2], before[2]);
    EXPECT_EQ(serial.data()[4], before[4]);
}

TEST(CrcMethod, BadStartComponentAndRangeFailWithoutWriting) {
    std::unique_ptr<Component> cmd(modeltest::command("C", {{"OS", "Windows"}, {"Interface", "HID_USB"}, {"DeviceID", "Kez"}}));
    modeltest::addMethods(cmd.get(), {"crc"});
    // Head shares address 2 with the checksum field. The clash is therefore found by position,
    // although the two names differ.
    cmd->addComponent("Head", field("Head", 2, 1));
    cmd->addComponent("CRC", crcField("CRC", 2, "Head", nullptr));
    cmd->addComponent("Length", field("Length", 1, 1, {10}));
    Component serial = patternData(16);
    const Bytes before = serial.data();
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(cmd.get(), "crc", &serial); }), "CRC comonent can't be start component");

    cmd->subComponent("CRC")->setAttribute("StartComponent", "Nowhere");
    // Only the fact that something is thrown matters here, not its text.
    EXPECT_NE(errorOf([&] { invokeMethod<int>(cmd.get(), "crc", &serial); }), "<no exception>");

    // A Length that puts the end past the data (as a device might send).
    cmd->subComponent("CRC")->setAttribute("StartComponent", "Length");
    // Coverage now starts at Length, address 1, and the checksum moves to 0 in front of it, which
    // leaves the range as the only problem: Length 0xFF gives an end of 255 + 1 = 256 for 16 bytes
    // of data.
    cmd->subComponent("CRC")->setAttribute("StartAddr", "0");
    const unsigned char ff = 0xFF;
    const Component received("Length", &ff, 1);
    Component::copyValue(&received, cmd->subComponent("Length"));
    EXPECT_NE(errorOf([&] { invokeMethod<int>(cmd.get(), "crc", &serial); }), "<no exception>");
    // Checked once after all three failures: none of them may have written a byte, so the range
    // must be tested before the checksum is stored.
    EXPECT_EQ(serial.data(), before);
}

namespace {
// A Kez acknowledgement over HID_USB: 0 ReportId, 1 Length, 2 CRC (from
// ReportId, so byte 2 is skipped), 3-4 Status, 5-12 Data, 13-15 unused.
std::unique_ptr<Component> kezAck() {
    std::unique_ptr<Component> ack(modeltest::command(
        "Kez_ACK", {{"OS", "Windows"}, {"Interface", "HID_USB"}, {"DeviceID", "Kez"}, {"ABSLength", "16"}}));
    modeltest::addMethods(ack.get(), {"checkCrc"});
    ack->addComponent("ReportId", field("ReportId", 0, 1));
    ack->addComponent("Length", field("Length", 1, 1));
    ack->addComponent("CRC", crcField("CRC", 2, "ReportId", nullptr));
    ack->addComponent("Status", field("Status", 3, 2));
    ack->addComponent("Data", field("Data", 5, 8));
    return ack;
}

// A frame that kezAck accepts. Length 12 puts the end at 13, just past the last Data byte, so the
// checksum covers 0-1 and 3-12. Byte 2 can start as 0 because it is not covered, and it must be
// filled in last, once the other bytes stand.
Bytes receivedAck() {
    Bytes b = {0x0A, 12, 0x00, 0xEF, 0xBE, 1, 2, 3, 4, 5, 6, 7, 8, 0x55, 0x66, 0x77};
    Bytes covered = slice(b, 0, 2);
    const Bytes rest = slice(b, 3, 13); // end = Length + 1
    covered.insert(covered.end(), rest.begin(), rest.end());
    b[2] = static_cast<unsigned char>(referenceCrc(covered) & 0xFF);
    return b;
}

// Follows the receive path and returns 2 for a match or 3 for a mismatch. Each call builds a new
// acknowledgement, so no Length from an earlier frame is left over, and "deserialize" has to run
// first because "checkCrc" reads only the fields.
int check(const Bytes& received) {
    auto ack = kezAck();
    Component serial("serialdata", received.data(), static_cast<int>(received.size()));
    invokeMethod<int>(ack.get(), "deserialize", &serial);
    return invokeMethod<int>(ack.get(), "checkCrc");
}
} // namespace

TEST(CheckCrcMethod, MatchAndMismatch) {
    const Bytes good = receivedAck();
    EXPECT_EQ(check(good), 2);

    Bytes badChecksum = good;
    badChecksum[2] ^= 0x01;
    EXPECT_EQ(check(badChecksum), 3);
    Bytes badData = good;
    // Only the low byte of the checksum is compared, so a changed byte could in principle go
    // unnoticed; for this fixed frame the flipped bit in Data is caught.
    badData[7] ^= 0x80;
    EXPECT_EQ(check(badData), 3);
    Bytes outsideCoverage = good;
    outsideCoverage[14] ^= 0xFF; // after the end: not covered
    EXPECT_EQ(check(outsideCoverage), 2);
}

TEST(CheckCrcMethod, ReceivedLengthOutsideTheDataIsAMismatch) {
    for (unsigned char length : {static_cast<unsigned char>(15), static_cast<unsigned char>(16),
                                 static_cast<unsigned char>(0xFF)}) {
        Bytes bytes = receivedAck();
        bytes[1] = length; // end = Length + 1 > 16 bytes
        // 0xFF puts the end at 256. "crc" throws for an end past the data, but "checkCrc" has to
        // answer 3, since the value comes from the received frame.
        EXPECT_EQ(check(bytes), 3) << int(length);
    }
    Bytes fits = receivedAck();
    // Length is itself a covered byte, and the end moves from 13 to 15, so the stored checksum no
    // longer fits.
    fits[1] = 14; // end 15 <= 16: a plain checksum comparison
    EXPECT_EQ(check(fits), 3);
}

TEST(CheckCrcMethod, TemplateKeepingAnOutOfRangeLengthThrowsItsOwnKind) {
    // After a frame with Length 0xFF the acknowledgement still holds that
    // Length; serialising it as the template of the next read writes every
    // field as it stands, computes no checksum and throws the range exception,
    // which a caller can tell apart from other failures.
    auto ack = kezAck();
    Bytes bytes = receivedAck();
    bytes[1] = 0xFF;
    Component wire("serialdata", bytes.data(), static_cast<int>(bytes.size()));
    invokeMethod<int>(ack.get(), "deserialize", &wire);
    EXPECT_EQ(invokeMethod<int>(ack.get(), "checkCrc"), 3);

    Component buffer = modeltest::serialData(16);
    // The exception comes after the fields have been written, so a caller that catches it holds a
    // changed buffer and not an untouched one.
    EXPECT_THROW(invokeMethod<int>(ack.get(), "serialize", &buffer), CrcRangeException);
    Bytes expected = bytes; // the checksum byte is the received one, not recomputed
    for (std::size_t i = 13; i < expected.size(); ++i) expected[i] = 0; // not a field
    EXPECT_EQ(buffer.data(), expected);
}

TEST(CheckCrcMethod, NoChecksumFieldMeansMatch) {
    std::unique_ptr<Component> ack(modeltest::command("A", {{"ABSLength", "4"}}));
    modeltest::addMethods(ack.get(), {"checkCrc"});
    ack->addComponent("Data", field("Data", 0, 4, {1, 2, 3, 4}));
    // With nothing to compare, the answer is the same 2 as for a real match, so a caller cannot
    // tell the two apart. "crc" returns -1 in the same situation.
    EXPECT_EQ(invokeMethod<int>(ack.get(), "checkCrc"), 2);
}

TEST(CheckCrcMethod, AnyReceivedBytesGiveMatchOrMismatch) {
    // Whatever a device sends, checking never reads outside the acknowledgement
    // and never throws; it answers match (2) or mismatch (3).
    unsigned state = 12345;
    auto next = [&state] {
        // A linear congruential generator with a fixed seed, so a failing round can be repeated.
        // Unsigned arithmetic wraps by definition, and the byte is taken from bit 16 upwards
        // because the low bits of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        return static_cast<unsigned char>(state >> 16);
    };
    int matches = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes(16);
        for (auto& b : bytes) b = next();
        if (round % 2 == 0) { // a valid frame with any Length
            // Wholly random frames seldom match, so every other round starts from a valid frame
            // and changes only Length; drawing 12 leaves it valid.
            bytes = receivedAck();
            bytes[1] = next();
        }
        const int result = check(bytes);
        ASSERT_TRUE(result == 2 || result == 3) << round;
        matches += result == 2;
    }
    // Without this, a check that answered mismatch for every frame would pass the loop.
    EXPECT_GT(matches, 0);
}
