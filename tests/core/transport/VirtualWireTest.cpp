// Each virtual controller kind opened through the device session, with the
// commands of docs/wire-layout.md: every frame on the wire and every
// acknowledgement read back is compared byte for byte with the document's
// example frames (or with an acknowledgement built here by the document's
// rules, where it gives no example); and each injected fault ends in the
// transport result it stands for.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/COMPortWrapper.h"
#include "core/transport/HidUnderlyingDevice.h"
#include "core/transport/IOThread.h"
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"
#include "platform/LegacyOs.h"
#include "VirtualTestUtil.h"

using namespace virtual_test;
using platform::ControllerKind;
using platform::Fault;
using platform::FrameRecord;
using Qel::Model::DeviceSession;

namespace {

// The three plain acknowledgements (status 0, live word), cut at their end. The Length byte 06 is
// the last index of 7 bytes.
const Bytes kKezOk = hex("0A 06 C3 00 00 BE EF");
// Here the Length 00 08 is the end offset, one past the last index, and the acknowledge word is
// byte-swapped to EF BE.
const Bytes kVylOk = hex("21 00 08 99 00 00 EF BE");
// There is no Length byte, and the checksum runs over the zero padding up to byte 57. That is why
// it is AD, although status and word are the same as in kKezOk.
const Bytes kI2cOk = hex("0A AD 00 00 BE EF");

// One command and the acknowledgement it must bring back.
struct Step {
    // Shown in the failure trace, so a failing step can be told from its neighbours.
    std::string what;
    // run() pads this with zeros to the report size that its first byte selects.
    Bytes command;  // the frame up to its end, as the document writes it
    Bytes expected; // the acknowledgement up to its end (the rest of the report is 0)
    // -1 selects report 0x21 for Vyl over USB. The other kinds are read in report 0x0A whatever is
    // set here.
    int ackReport = -1; // Vyl over USB: the report the acknowledgement is fetched in
    // With false, the read buffer keeps the template it was given, so expected is just the report
    // ID: Bytes{0x21} or Bytes{0x0A}.
    bool read = true;   // false: the command is sent without reading an answer
};

// A test adds its controller first, fills the memory that its reads will find, calls run(), and
// then checks the effects on the controller. The session lives inside run(), so those checks
// happen after it has closed.
class VirtualWire : public VirtualFixture {
protected:
    // Opens the one controller through DeviceSession() and runs the steps.
    void run(const std::vector<Step>& steps)
    {
        // reportSize() and the kind check below dereference the pointer. A failed assertion leaves
        // run() but not the calling test.
        ASSERT_TRUE(controller);
        // One session serves all the steps, so a status or an unread answer left by one step would
        // show up in the next.
        DeviceSession session;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            const bool vylUsb = controller->kind() == ControllerKind::VylUsb;
            // The command's own report ID sets the write size. For example, a Vyl frame starting
            // with 2D is padded to 832 bytes while its acknowledgement may still be fetched in the
            // 64-byte report 0x21.
            const int writeSize = reportSize(s.command.front());
            const int ackId = vylUsb ? (s.ackReport >= 0 ? s.ackReport : 0x21) : 0x0A;
            const int ackSize = reportSize(ackId);
            const Bytes command = report(s.command, static_cast<std::size_t>(writeSize));
            // Counted before the submission so that the step's own frame can be told from those of
            // earlier steps.
            const std::size_t before = written(*controller).size();
            // The template holds the report ID to fetch, followed by zeros up to the
            // acknowledgement size.
            const Exchange e =
                submit(session, command, report({static_cast<std::uint8_t>(ackId)}, ackSize), 1000, s.read);
            // State 2 means the exchange finished. It says nothing about the content: an
            // acknowledgement with the dead word ends in 2 as well.
            EXPECT_EQ(2, e.state);
            const std::vector<Bytes> frames = written(*controller);
            // Exactly one accepted frame may be added per step. This also guarantees that
            // frames.back() exists and belongs to this step. Frames refused by the transfer are
            // not counted by written() here.
            ASSERT_EQ(before + 1, frames.size());
            EXPECT_EQ(show(command), show(frames.back()));
            // The whole report is compared, so stray bytes after the acknowledgement's end fail
            // the step too.
            EXPECT_EQ(show(report(s.expected, static_cast<std::size_t>(ackSize))), show(e.ack));
        }
    }

    // The size of a report of this controller.
    int reportSize(int reportId) const
    {
        // The larger sizes are 64 bytes plus the data block: 0x25 has 256 more, 0x29 has 512 and
        // 0x2D has 768. The header needs 8 or 9 bytes, so 9 + 768 = 777 still fits in 832.
        switch (reportId) {
        case 0x21: return 64;
        case 0x25: return 320;
        case 0x29: return 576;
        case 0x2D: return 832;
        default:
            // Reports 0x09 and 0x0A are used by several kinds, so their size depends on the
            // controller and not on the ID.
            return controller->kind() == ControllerKind::KezI2c || controller->kind() == ControllerKind::VylI2c ? 58
                                                                                                                 : 64;
        }
    }

    // Must be set before run(). It shares ownership, so the controller stays readable after the
    // session has ended.
    std::shared_ptr<platform::VirtualController> controller;
};

// The acknowledgements built here by the document's rules are the ones it
// gives as examples.
TEST(AckRules, ReproduceTheExampleAcknowledgements)
{
    // The left side is the document's text padded to report size, the right side is computed by
    // ack(). Agreement here is what lets the other tests use ack() where the document has no
    // example.
    EXPECT_EQ(show(report(kKezOk, 64)), show(ack(AckLayout::KezUsb, 64)));
    EXPECT_EQ(show(report(hex("0A 06 6F 00 00 DE AD"), 64)), show(ack(AckLayout::KezUsb, 64, {}, true)));
    // The status goes out high byte first: 0x0100 becomes 01 00. The checksum changes from 6F to
    // DB because it covers the status.
    EXPECT_EQ(show(report(hex("0A 06 DB 01 00 DE AD"), 64)), show(ack(AckLayout::KezUsb, 64, {}, true, 0x0100)));
    EXPECT_EQ(show(report(hex("0A 06 43 EE EE BE EF"), 64)), show(ack(AckLayout::KezUsb, 64, {}, false, 0xEEEE)));
    // 7 header bytes and 52 data bytes make 59, so the last index is 58, which is the 3A in the
    // Length byte.
    EXPECT_EQ(show(report(hex("0A 3A DA 00 00 BE EF") + sequence(0, 52), 64)),
              show(ack(AckLayout::KezUsb, 64, sequence(0, 52))));
    EXPECT_EQ(show(report(kI2cOk, 58)), show(ack(AckLayout::HidI2c, 58)));
    EXPECT_EQ(show(report(hex("0A 45 01 00 DE AD"), 58)), show(ack(AckLayout::HidI2c, 58, {}, true, 0x0100)));
    EXPECT_EQ(show(report(kVylOk, 64)), show(ack(AckLayout::VylUsb, 64)));
    EXPECT_EQ(show(report(hex("21 00 08 91 00 00 AD DE"), 64)), show(ack(AckLayout::VylUsb, 64, {}, true)));
    EXPECT_EQ(show(report(hex("21 00 0A 3E 00 00 EF BE 00 40"), 64)), show(ack(AckLayout::VylUsb, 64, hex("00 40"))));
    // The end offset is 8 + 768 = 776 = 0x0308, which needs both Length bytes.
    EXPECT_EQ(show(report(hex("2D 03 08 50 00 00 EF BE") + sequence(0, 768), 832)),
              show(ack(AckLayout::VylUsb, 832, sequence(0, 768), false, 0, 0x2D)));
    // The serial number 7 sits between the acknowledge word and the data, so the end is 8 + 1 + 2
    // = 11 = 0x0B.
    EXPECT_EQ(show(report(hex("21 00 0B 8C 00 00 EF BE 07 11 22"), 64)),
              show(ack(AckLayout::VylUsb, 64, hex("11 22"), false, 0, -1, 7)));
    // The bridge counts to the last index, so 8 bytes give 00 07. The checksum equals the one in
    // kKezOk because the covered bytes, status and word, are the same.
    EXPECT_EQ(show(report(hex("0A 00 07 C3 00 00 BE EF"), 64)), show(ack(AckLayout::VylBridge, 64)));
}

// Kez over USB and the Kez bridge send the same frames.
std::vector<Step> kezUsbSteps()
{
    // Order matters: expectKezEffects() checks the mode words in this order and looks up commands
    // 8 and 12 by index. The second flash read starts at 0x1034 = 0x1000 + 52, where the first
    // ended. RAM addresses count words: 52 bytes are 13 words, so the second RAM read starts at
    // 0x5000000D.
    return {
        {"Kez_85 0x0950", hex("09 05 C7 85 09 50"), kKezOk},
        {"Kez_85 0x0120", hex("09 05 F9 85 01 20"), kKezOk},
        {"Kez_85 0x0F01", hex("09 05 B5 85 0F 01"), kKezOk},
        {"Kez_85 0x0951", hex("09 05 E6 85 09 51"), kKezOk},
        {"Kez_85 0x0121", hex("09 05 D8 85 01 21"), kKezOk},
        {"Kez_85 0x0F00", hex("09 05 94 85 0F 00"), kKezOk},
        {"Kez_85 0x2001", hex("09 05 6D 85 20 01"), kKezOk},
        {"Kez_85 0x2101", hex("09 05 5C 85 21 01"), kKezOk},
        {"Kez_86 0x1000", hex("09 09 AC 86 00 00 10 00 00 34"), hex("0A 3A DA 00 00 BE EF") + sequence(0, 52)},
        {"Kez_86 0x1034", hex("09 09 C9 86 00 00 10 34 00 34"), ack(AckLayout::KezUsb, 64, sequence(52, 52))},
        {"Kez_86 0x50000000", hex("09 09 9F 86 50 00 00 00 00 34"),
         ack(AckLayout::KezUsb, 64, sequence(0x80, 52))},
        {"Kez_86 0x5000000D", hex("09 09 CE 86 50 00 00 0D 00 34"),
         ack(AckLayout::KezUsb, 64, sequence(0x80 + 52, 52))},
        {"Kez_86_S chip 2", hex("09 0A D9 86 02 00 00 10 00 00 34"), ack(AckLayout::KezUsb, 64, sequence(0x40, 52))},
        {"Kez_83 0, 2 packets", hex("09 09 39 83 00 00 00 00 00 02"), kKezOk},
        {"Kez_84 6 bytes", hex("09 09 B9 84 03 02 01 00 07 06"), kKezOk},
        {"Kez_81", hex("09 03 A9 81"), kKezOk},
        {"Kez_83 0x2000, 1 packet", hex("09 09 14 83 00 00 20 00 00 01"), kKezOk},
        {"Kez_84 1 byte", hex("09 04 3F 84 03"), kKezOk},
        {"Kez_81 again", hex("09 03 A9 81"), kKezOk},
        {"Kez_82", hex("09 03 CA 82"), kKezOk},
        {"Kez_87", hex("09 03 6F 87"), kKezOk},
        {"Kez_88", hex("09 0F CF 88 00 00 01 00 11 22 33 44 00 00 00 00"), kKezOk},
    };
}

// Memory the reads above find.
void fillForKezReads(platform::VirtualController& c)
{
    // 104 bytes cover the two adjoining reads of 52 bytes at 0x1000 and 0x1034.
    c.setFlash(0x1000, sequence(0, 104));
    // Chip 2 gets different data at the same address, so a read that went to the wrong chip would
    // be noticed.
    c.setFlash(0x1000, sequence(0x40, 52), 2);
    // Each word holds four consecutive byte values, high byte first. Word 0 is 0x80818283, word 1
    // is 0x84858687 and word 25 is 0xE4E5E6E7, so no byte carries into the next. 26 words serve
    // two reads of 13.
    for (std::uint32_t i = 0; i < 26; ++i)
        c.setRamWord(i, 0x80808080u + 0x04040404u * i + 0x00010203u);
}

// Shared by the USB and the bridge test, which must leave the controller in the same condition. It
// relies on the exact list in kezUsbSteps().
void expectKezEffects(const platform::VirtualController& c)
{
    EXPECT_EQ((std::vector<std::uint16_t>{0x0950, 0x0120, 0x0F01, 0x0951, 0x0121, 0x0F00, 0x2001, 0x2101}),
              c.modeWords());
    EXPECT_FALSE(c.reportsToOs());
    // Source bytes 0..3 and 6, 7 came in reversed groups; 4 and 5 were never sent.
    EXPECT_EQ(show(hex("00 01 02 03 FF FF 06 07")), show(c.flash(0, 8)));
    // Bytes are sent in groups of four in reversed order, so the first byte sent lands at offset 3
    // of its group. The single byte 03 at 0x2000 therefore ends up at 0x2003 and the three before
    // it stay FF.
    EXPECT_EQ(show(hex("FF FF FF 03")), show(c.flash(0x2000, 4)));
    // One for each of the two 0x81 commands in the list.
    EXPECT_EQ(2, c.flashCount());
    EXPECT_EQ(1, c.resetCount());
    EXPECT_EQ(1, c.recalibrationCount());
    // The 0x88 command carries the address 00 00 01 00 and then the value 11 22 33 44, both high
    // byte first. Word 0x100 lies outside the 26 words filled for the reads.
    EXPECT_EQ(0x11223344u, c.ramWord(0x100));
    const auto commands = c.commands();
    // Command 12 is the read that names chip 2. Command 8 is the first flash read, which names
    // none and is logged with chip -1.
    EXPECT_EQ(2, commands[12].chip);
    EXPECT_EQ(-1, commands[8].chip);
}

TEST_F(VirtualWire, KezOverUsb)
{
    // The controller has to be added before run(), because the session created there finds it
    // through the device search.
    controller = devices->add(ControllerKind::KezUsb);
    fillForKezReads(*controller);
    run(kezUsbSteps());
    expectKezEffects(*controller);
}

TEST_F(VirtualWire, KezBridge)
{
    controller = devices->add(ControllerKind::KezBridge);
    fillForKezReads(*controller);
    run(kezUsbSteps());
    expectKezEffects(*controller);
}

TEST_F(VirtualWire, KezOverHidOverI2c)
{
    controller = devices->add(ControllerKind::KezI2c);
    controller->setFlash(0x1000, sequence(0x20, 52));
    // Frames the document gives no example of, made by its rules: the
    // checksum covers bytes 3..57.
    const Bytes flash = withChecksum(report(hex("09 03 00 81"), 58), 2, 3, 58);
    // The frame is padded before the checksum is computed, since the padding is covered. The 00 at
    // index 2 is then overwritten with the result.
    const Bytes flashSlave = withChecksum(report(hex("09 04 00 81 02"), 58), 2, 3, 58);
    run({
        {"Kez_85 0x2001", hex("09 05 5C 85 20 01"), kI2cOk},
        {"Kez_86 0x1000", hex("09 09 05 86 00 00 10 00 00 34"), ack(AckLayout::HidI2c, 58, sequence(0x20, 52))},
        {"Kez_84 6 bytes", hex("09 0B F7 84 00 06 03 02 01 00 07 06"), kI2cOk},
        {"Kez_81", flash, kI2cOk},
        {"Kez_84_S chip 2", hex("09 0A 45 84 02 03 02 01 00 07 06"), kI2cOk},
        {"Kez_81_S chip 2", flashSlave, kI2cOk},
    });
    // The same six data bytes were sent once without a chip and once for chip 2, so both memories
    // must show the same pattern, with the two unsent bytes left at FF.
    EXPECT_EQ(show(hex("00 01 02 03 FF FF 06 07")), show(controller->flash(0, 8)));
    EXPECT_EQ(show(hex("00 01 02 03 FF FF 06 07")), show(controller->flash(0, 8, 2)));
    EXPECT_EQ(std::vector<std::uint16_t>{0x2001}, controller->modeWords());
}

TEST_F(VirtualWire, VylOverUsb)
{
    controller = devices->add(ControllerKind::VylUsb);
    // 1024 bytes serve the 768-byte read at 0x1000 and the 256-byte read at 0x1300, where the
    // first one ends. The pattern repeats after 256 bytes, so the second read again starts at 0.
    controller->setFlash(0x1000, sequence(0, 1024));
    controller->setPassThroughReadData(hex("11 22 33"));
    // Two bytes per fetch out of the three available, so the one fetch below returns 11 22 without
    // the 33.
    controller->setPassThroughChunk(2);
    // The fetch answer carries this number in front of its data, as 07 11 22.
    controller->setFirstSerialNumber(7);
    // Pages are 256 bytes: page 0x40 is address 0x4000 and page 0x7F is 0x7F00. The answer to a
    // page write repeats the page number, as 00 40.
    run({
        {"Vyl_85 0x0108", hex("21 00 07 93 85 01 08"), kVylOk},
        {"Vyl_85 0x2001", hex("21 00 07 6D 85 20 01"), kVylOk},
        {"Vyl_85 0x5009", hex("21 00 07 3C 85 50 09"), kVylOk},
        {"Vyl_85 0x010F", hex("21 00 07 74 85 01 0F"), kVylOk},
        {"Vyl_85 0x000F", hex("21 00 07 45 85 00 0F"), kVylOk},
        {"Vyl_85 0x5109", hex("21 00 07 0D 85 51 09"), kVylOk},
        {"Vyl_85 0x2101", hex("21 00 07 5C 85 21 01"), kVylOk},
        {"Vyl_85_S chip 2", hex("21 00 08 24 85 02 01 08"), kVylOk},
        // The soft reset goes out without reading: nothing answers it, and
        // the next command gets its own answer.
        {"Vyl_82", hex("21 00 05 CA 82"), Bytes{0x21}, -1, false},
        {"Vyl_87", hex("21 00 05 6F 87"), kVylOk},
        {"Vyl_84_832B page 0x40", hex("2D 03 09 9E 84 00 00 00 40") + sequence(0x4000, 768),
         hex("21 00 0A 3E 00 00 EF BE 00 40")},
        {"Vyl_84_320B page 0x7F", hex("25 01 09 13 84 00 00 00 7F") + sequence(0x7F00, 256),
         ack(AckLayout::VylUsb, 64, hex("00 7F"))},
        {"Vyl_81 page 0x40, 0x40 pages", hex("21 00 0B F1 81 00 00 00 40 00 40"), kVylOk},
        {"Vyl_86 mode 3, 0x1000, 768", hex("21 00 0D 4C 86 00 03 00 00 10 00 03 00"),
         hex("2D 03 08 50 00 00 EF BE") + sequence(0, 768), 0x2D},
        {"Vyl_86 mode 3, 0x1300, 256", hex("21 00 0D F2 86 00 03 00 00 13 00 01 00"),
         ack(AckLayout::VylUsb, 320, sequence(0, 256), false, 0, 0x25), 0x25},
        {"Vyl_88", hex("21 00 11 CF 88 00 00 01 00 11 22 33 44 00 00 00 00"),
         ack(AckLayout::VylUsb, 64, hex("11 22 33 44"))},
        {"Vyl_DD_WRITE_I2C", hex("21 00 09 D9 DD 01 05 AA BB"), kVylOk},
        {"Vyl_DD_READ_I2C", hex("21 00 0A 73 DD 02 05 00 10 10"), kVylOk},
        {"Vyl_DD_GET_I2C_READ", hex("21 00 07 33 DD 03 05"), hex("21 00 0B 8C 00 00 EF BE 07 11 22")},
    });
    // The last 0x0108 comes from the command addressed to chip 2. It is logged with the others,
    // and the chip is checked separately by its index.
    EXPECT_EQ((std::vector<std::uint16_t>{0x0108, 0x2001, 0x5009, 0x010F, 0x000F, 0x5109, 0x2101, 0x0108}),
              controller->modeWords());
    EXPECT_EQ(2, controller->commands()[7].chip);
    // sequence() keeps just the low byte, so sequence(0, 768) equals the sequence(0x4000, 768)
    // that was sent.
    EXPECT_EQ(show(sequence(0, 768)), show(controller->flash(0x4000, 768)));
    EXPECT_EQ(show(sequence(0, 256)), show(controller->flash(0x7F00, 256)));
    EXPECT_EQ(1, controller->flashCount());
    // The reset was sent without reading an answer, so this count is the proof that it was carried
    // out.
    EXPECT_EQ(1, controller->resetCount());
    EXPECT_EQ(1, controller->recalibrationCount());
    EXPECT_EQ(0x11223344u, controller->ramWord(0x100));
    const auto pass = controller->passThroughCommands();
    // The write and the read request are recorded. The fetch of the read data is not, although it
    // was answered.
    ASSERT_EQ(2u, pass.size());
    EXPECT_EQ(5, pass[0].transitionId);
    EXPECT_EQ(hex("AA BB"), pass[0].bytes);
    // A write asks for no data back, which is recorded as -1.
    EXPECT_EQ(-1, pass[0].readLength);
    // Of the tail 00 10 10 in the read request, one byte 0x10 is passed on and 16 bytes are asked
    // for.
    EXPECT_EQ(hex("10"), pass[1].bytes);
    EXPECT_EQ(16, pass[1].readLength);
}

// Read mode 2: the HID answer is a plain acknowledgement, the data comes
// through the serial port, with 4 more bytes when the count is a multiple
// of 64.
TEST_F(VirtualWire, VylBurstReadThroughTheSerialPort)
{
    // The command asks for 00 80 = 128 bytes. That is 2 x 64, so 128 + 4 = 132 bytes are expected
    // at the serial port.
    controller = devices->add(ControllerKind::VylUsb);
    controller->setFlash(0x1000, sequence(0x30, 128));
    COMPortWrapper port;
    ASSERT_TRUE(port.open(controller->comNumber()));
    run({{"Vyl_86 mode 2, 0x1000, 128", hex("21 00 0D F6 86 00 02 00 00 10 00 00 80"), kVylOk}});
    // Filled with 0xEE so that the four extra zeros must really have been received and cannot be
    // leftovers of the buffer.
    Bytes data(132, 0xEE);
    unsigned received = 0;
    EXPECT_TRUE(port.read(data.data(), 132, &received));
    EXPECT_EQ(132u, received);
    EXPECT_EQ(show(sequence(0x30, 128) + Bytes(4, 0)), show(data));
    EXPECT_EQ(132u, controller->comBytesWritten());
}

TEST_F(VirtualWire, VylBridge)
{
    // The mode word travels low byte first on this bridge: 08 01 on the wire has to arrive as
    // 0x0108.
    controller = devices->add(ControllerKind::VylBridge);
    controller->setFlash(0x1000, sequence(0x10, 52));
    run({
        {"Vyl_85 0x0108 sent swapped", hex("09 00 06 22 85 08 01"), hex("0A 00 07 C3 00 00 BE EF")},
        {"Vyl_86 0x1000, 52", hex("09 00 0A AC 86 00 00 10 00 00 34"), ack(AckLayout::VylBridge, 64, sequence(0x10, 52))},
    });
    EXPECT_EQ(std::vector<std::uint16_t>{0x0108}, controller->modeWords());
}

TEST_F(VirtualWire, VylOverHidOverI2c)
{
    controller = devices->add(ControllerKind::VylI2c);
    controller->setFlash(0x1000, sequence(0x60, 52));
    run({
        {"Vyl_86 0x1000, 52", hex("09 00 0A 8A 86 00 00 10 00 00 34"), ack(AckLayout::HidI2c, 58, sequence(0x60, 52))},
        {"Vyl_84_64B 6 bytes", hex("09 00 0C 71 84 00 06 03 02 01 00 07 06"), kI2cOk},
        {"Vyl_84_64B_S chip 2", hex("09 00 0B 36 84 02 03 02 01 00 07 06"), kI2cOk},
    });
    const auto commands = controller->commands();
    // The first parameter byte of the plain write is 00 and must not be taken for a chip number.
    // The _S form has the chip, 02, in that place.
    EXPECT_EQ(-1, commands[1].chip);
    EXPECT_EQ(2, commands[2].chip);
}

// An answer left unread is dropped when the next command goes out, so the
// next read takes that command's own answer, with either pair of handlers.
// (A Vyl USB answer is a feature report, which holds only the last one.)
TEST_F(VirtualWire, AnAnswerLeftUnreadIsNotTakenForTheNextCommand)
{
    struct Row {
        ControllerKind kind;
        Bytes unread;  // a command that is answered, sent without reading
        Bytes read;    // Kez_86 or Vyl_86 at 0x1000, 52 bytes
        Bytes answer;  // its own answer
    };
    // The unread answers hold no such data, so taking a stale one for the read's answer would fail
    // the comparison.
    const Bytes data = sequence(0x20, 52);
    const Row rows[] = {
        {ControllerKind::KezUsb, hex("09 05 C7 85 09 50"), hex("09 09 AC 86 00 00 10 00 00 34"),
         ack(AckLayout::KezUsb, 64, data)},
        {ControllerKind::KezBridge, hex("09 05 C7 85 09 50"), hex("09 09 AC 86 00 00 10 00 00 34"),
         ack(AckLayout::KezUsb, 64, data)},
        {ControllerKind::KezI2c, hex("09 05 5C 85 20 01"), hex("09 09 05 86 00 00 10 00 00 34"),
         ack(AckLayout::HidI2c, 58, data)},
        {ControllerKind::VylBridge, hex("09 00 06 22 85 08 01"), hex("09 00 0A AC 86 00 00 10 00 00 34"),
         ack(AckLayout::VylBridge, 64, data)},
        {ControllerKind::VylI2c, hex("09 00 0C 71 84 00 06 03 02 01 00 07 06"),
         hex("09 00 0A 8A 86 00 00 10 00 00 34"), ack(AckLayout::HidI2c, 58, data)},
    };
    // Restores the setting however the test body is left, so that later tests do not run with the
    // worker-thread handlers.
    struct LegacyOff {
        ~LegacyOff() { platform::setLegacyOs(false); }
    } legacyOff;
    for (bool workerThreads : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(platform::kindName(r.kind) + (workerThreads ? " worker threads" : ""));
            // Set before the search and the session are created, since the choice of handlers is
            // made when the device is opened.
            platform::setLegacyOs(workerThreads);
            // Assigning the new search directly would construct it while the old one still exists.
            // The explicit reset destroys the old one first.
            devices.reset(); // one search at a time
            devices = std::make_unique<Qel::Model::VirtualDeviceSearch>();
            controller = devices->add(r.kind);
            controller->setFlash(0x1000, data);
            run({{"left unread", r.unread, Bytes{0x0A}, -1, false}, {"read", r.read, r.answer}});
            // Both commands must have reached the controller: dropping an unread answer must not
            // drop the command itself.
            EXPECT_EQ(2u, controller->commands().size());
        }
    }
}

// Faults that the controller answers: the exchange finishes (state 2) and
// the acknowledgement carries the fault, byte for byte.
struct AnsweredFault {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    ControllerKind kind;
    Fault fault;
    Bytes command;
    Bytes expected;
    // The report asked for, which is not necessarily the one that comes back: in the wrong-report
    // rows the answer starts with 0B or 22.
    int ackReport;
};

// The parameter interface is added to the fixture because TEST_P needs both a test class and
// access to the current table row.
class AnsweredFaults : public VirtualFixture, public ::testing::WithParamInterface<AnsweredFault> {};

TEST_P(AnsweredFaults, ArriveInTheAcknowledgement)
{
    const AnsweredFault& f = GetParam();
    auto c = devices->add(f.kind);
    // The fault waits in the controller until a command uses it up. The checks below that none is
    // pending and that one command was logged confirm that opening the session did not consume it.
    c->injectFault(f.fault);
    DeviceSession session;
    // The page write in report 0x25 has 9 + 256 = 265 bytes and needs the 320-byte report. The
    // other commands in the table fit in 64.
    const int size = f.kind == ControllerKind::VylUsb ? (f.command[0] == 0x25 ? 320 : 64) : 64;
    const Bytes command = report(f.command, static_cast<std::size_t>(size));
    const int ackSize = f.ackReport == 0x25 ? 320 : 64;
    const Exchange e = submit(session, command, report({static_cast<std::uint8_t>(f.ackReport)}, ackSize));
    // The session hands over a damaged acknowledgement as a finished exchange. Judging its content
    // is left to the caller.
    EXPECT_EQ(2, e.state);
    EXPECT_EQ(show(report(f.expected, static_cast<std::size_t>(ackSize))), show(e.ack));
    EXPECT_EQ(0, c->pendingFaults());
    ASSERT_EQ(1u, c->commands().size());
    EXPECT_EQ(f.fault, c->commands()[0].fault);
}

const Bytes kKezReset = hex("09 03 CA 82");
// The recalibration is used for Vyl over USB because the reset, 0x82, gets no answer there that
// could carry a fault.
const Bytes kVylRecal = hex("21 00 05 6F 87");
// Uses the two commands above, so it must stay below them to be initialised after them. Each row
// changes one thing: Length 06 becomes 05 or 40, where 0x40 = 64 is past the last index 63, and
// checksum C3 becomes C2. The checksum stays the same in the Length and report ID rows because it
// covers neither field. The wrong page echo is 0x80 for page 0x7F.
const AnsweredFault kAnsweredFaults[] = {
    {"DeadWord", ControllerKind::KezUsb, Fault::DeadWord, kKezReset, hex("0A 06 6F 00 00 DE AD"), 0x0A},
    {"NotSupported", ControllerKind::KezUsb, Fault::NotSupported, kKezReset, hex("0A 06 DB 01 00 DE AD"), 0x0A},
    // The example acknowledgement with status 0xEEEE, its checksum 0x43 broken.
    {"StatusEEEEBadChecksum", ControllerKind::KezUsb, Fault::StatusEEEEBadChecksum, kKezReset,
     hex("0A 06 42 EE EE BE EF"), 0x0A},
    {"BadChecksum", ControllerKind::KezUsb, Fault::BadChecksum, kKezReset, hex("0A 06 C2 00 00 BE EF"), 0x0A},
    {"WrongReportId", ControllerKind::KezUsb, Fault::WrongReportId, kKezReset, hex("0B 06 C3 00 00 BE EF"), 0x0A},
    {"ShortLength", ControllerKind::KezUsb, Fault::ShortLength, kKezReset, hex("0A 05 C3 00 00 BE EF"), 0x0A},
    {"OversizedLength", ControllerKind::KezUsb, Fault::OversizedLength, kKezReset, hex("0A 40 C3 00 00 BE EF"), 0x0A},
    {"VylDeadWord", ControllerKind::VylUsb, Fault::DeadWord, kVylRecal, hex("21 00 08 91 00 00 AD DE"), 0x21},
    {"VylWrongReportId", ControllerKind::VylUsb, Fault::WrongReportId, kVylRecal, hex("22 00 08 99 00 00 EF BE"), 0x21},
    {"VylOversizedLength", ControllerKind::VylUsb, Fault::OversizedLength, kVylRecal, hex("21 00 41 99 00 00 EF BE"),
     0x21},
    {"VylShortLength", ControllerKind::VylUsb, Fault::ShortLength, kVylRecal, hex("21 00 07 99 00 00 EF BE"), 0x21},
    {"VylWrongPageEcho", ControllerKind::VylUsb, Fault::WrongPageEcho,
     hex("25 01 09 13 84 00 00 00 7F") + sequence(0x7F00, 256), ack(AckLayout::VylUsb, 64, hex("00 80")), 0x21},
    {"VylSerialOutOfOrder", ControllerKind::VylUsb, Fault::SerialOutOfOrder, hex("21 00 07 33 DD 03 05"),
     ack(AckLayout::VylUsb, 64, {}, false, 0, -1, 1), 0x21},
};
INSTANTIATE_TEST_SUITE_P(Virtual, AnsweredFaults, ::testing::ValuesIn(kAnsweredFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames the controller cannot take are answered with the dead word, or as
// not supported when the code is unknown.
TEST_F(VirtualWire, BadFramesAreRefusedInTheAnswer)
{
    controller = devices->add(ControllerKind::KezUsb);
    // The second and third frame get a correct checksum, so they pass that check and are refused
    // for their length and their code. All three count as accepted transfers, which run()
    // requires.
    run({
        {"checksum broken", hex("09 03 CB 82"), hex("0A 06 6F 00 00 DE AD")},
        {"Length past the parameters", withChecksum(hex("09 05 00 82 00 00"), 2, 3, 6), hex("0A 06 6F 00 00 DE AD")},
        {"unknown code", withChecksum(hex("09 03 00 99"), 2, 3, 4), hex("0A 06 DB 01 00 DE AD")},
    });
    const auto commands = controller->commands();
    EXPECT_EQ("checksum", commands[0].refusal);
    EXPECT_EQ("bad length for 0x82", commands[1].refusal);
    EXPECT_EQ("not supported", commands[2].refusal);
    // Two of the refused frames carry the reset code 0x82, and neither may have caused a reset.
    EXPECT_EQ(0, controller->resetCount());
}

// Faults of the transfer itself: the final state of the request and the
// number of device calls it took.
TEST_F(VirtualWire, RefusedWritesEndTheRequestAfterThreeTries)
{
    auto c = devices->add(ControllerKind::KezUsb);
    DeviceSession session;
    // As many refusals as the request has tries, so the last try fails too and the state becomes
    // 14.
    c->injectFault(Fault::WriteRefused, 3);
    EXPECT_EQ(14, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
    // Passing false includes the refused frames, which makes the number of tries visible.
    EXPECT_EQ(3u, written(*c, false).size());
    // After a failed write the request must not go on to wait for an answer.
    EXPECT_EQ(0, c->frameCount(FrameRecord::Read));
    EXPECT_EQ(0, c->resetCount());

    // One refusal is retried.
    ASSERT_TRUE(session.resetStatus());
    // Starts the frame count afresh, so that the 2 below means one refused and one accepted write.
    c->clearLog();
    c->injectFault(Fault::WriteRefused, 1);
    EXPECT_EQ(2, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
    EXPECT_EQ(2u, written(*c, false).size());
    EXPECT_EQ(1, c->resetCount());
}

TEST_F(VirtualWire, AnUnansweredCommandEndsInAnUnfinishedRead)
{
    for (ControllerKind kind : {ControllerKind::KezUsb, ControllerKind::VylUsb}) {
        SCOPED_TRACE(platform::kindName(kind));
        devices.reset(); // one search at a time
        devices = std::make_unique<Qel::Model::VirtualDeviceSearch>();
        auto c = devices->add(kind);
        DeviceSession session;
        c->injectFault(Fault::NoAnswer);
        // The two kinds differ in command, report ID and the call that fetches the answer: a
        // feature request for Vyl, a plain read for Kez.
        const bool vyl = kind == ControllerKind::VylUsb;
        const Bytes command = report(vyl ? kVylRecal : kKezReset, 64);
        const Bytes ackTemplate = report({static_cast<std::uint8_t>(vyl ? 0x21 : 0x0A)}, 64);
        EXPECT_EQ(16, submit(session, command, ackTemplate).state);
        // The unanswered command is not carried out either. The sum works for both kinds because
        // one sends a reset and the other a recalibration.
        EXPECT_EQ(0, c->resetCount() + c->recalibrationCount());
        // Three device reads: a plain read is tried at once and waited for,
        // a feature request is one call.
        EXPECT_EQ(vyl ? 3 : 6, c->frameCount(vyl ? FrameRecord::GetFeature : FrameRecord::Read));
        // The failure stays until the session is reset.
        EXPECT_EQ(16, submit(session, command, ackTemplate).state);
        // Still one frame after two submissions: the second returned the old failure without
        // writing anything.
        EXPECT_EQ(1u, written(*c).size());
        ASSERT_TRUE(session.resetStatus());
        // The fault was injected once and is used up, so after the reset of the status the same
        // command succeeds.
        EXPECT_EQ(2, submit(session, command, ackTemplate).state);
        EXPECT_EQ(1, c->resetCount() + c->recalibrationCount());
    }
}

TEST_F(VirtualWire, AHungControllerLeavesTheWriteUnfinished)
{
    auto c = devices->add(ControllerKind::KezUsb);
    DeviceSession session;
    c->injectFault(Fault::Hang);
    EXPECT_EQ(15, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
    // Resetting the session's status does not free the controller. The next write hangs again
    // until releaseHang() is called.
    ASSERT_TRUE(session.resetStatus());
    EXPECT_EQ(15, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
    c->releaseHang();
    ASSERT_TRUE(session.resetStatus());
    EXPECT_EQ(2, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
    // Neither of the two hung writes took effect later; just the one after the release did.
    EXPECT_EQ(1, c->resetCount());
}

// With the worker-thread handlers a hung write keeps its worker busy: the
// next request finds the device busy three times.
TEST_F(VirtualWire, AHungWorkerMakesTheDeviceBusy)
{
    platform::setLegacyOs(true);
    auto c = devices->add(ControllerKind::KezUsb);
    {
        // The inner scope closes the session while the worker-thread setting is still on.
        DeviceSession session;
        // Confirms that the worker-thread handlers are in use, without which the busy device below
        // would not come about.
        ASSERT_EQ("WR_SYNCH", session.attribute("WRApi"));
        c->injectFault(Fault::Hang);
        // A short timeout of 40 ms, since this wait is meant to run out.
        EXPECT_EQ(15, submit(session, report(kKezReset, 64), report({0x0A}, 64), 40).state);
        ASSERT_TRUE(session.resetStatus());
        // The session is called directly below instead of through submit(), which captures the
        // output itself and discards it. Two captures cannot be active at once.
        transport_test::StdoutCapture out;
        // The temporary owner of the package lives until the end of the full expression, so the
        // package outlasts the call.
        EXPECT_EQ(14, session.submit(std::unique_ptr<Qel::Model::RQPackage>(
                                         Qel::Model::makePackage(report(kKezReset, 64), report({0x0A}, 64), true,
                                                                 true, 40, 40))
                                         .get()));
        // take() also ends the capture, which allows submit() further down to start its own.
        EXPECT_NE(std::string::npos, out.take().find("===Out of retry write!===\n"));

        c->releaseHang();
        // Walks down from the session to the write handler. The last cast succeeds just for a
        // handler with a worker, whose busy flag is needed below.
        auto* device = dynamic_cast<Qel::Model::QelUnderlyingDevice*>(session.device());
        ASSERT_NE(nullptr, device);
        auto* hid = dynamic_cast<Qel::Model::HidUnderlyingDevice*>(device->platformDevice());
        ASSERT_NE(nullptr, hid);
        auto* writer = dynamic_cast<Qel::Model::IOThread*>(hid->writer());
        ASSERT_NE(nullptr, writer);
        const auto t0 = std::chrono::steady_clock::now();
        // The release does not free the worker at that very moment. Submitting before it is idle
        // could find the device busy again, so the test waits, for at most 30 seconds.
        while (writer->busy() && transport_test::msSince(t0) < 30000)
            std::this_thread::yield();
        ASSERT_TRUE(session.resetStatus());
        EXPECT_EQ(2, submit(session, report(kKezReset, 64), report({0x0A}, 64)).state);
        EXPECT_EQ(1, c->resetCount());
    }
    platform::setLegacyOs(false);
}

// With the worker-thread handlers a read that gave up leaves its worker in
// the port; the next command calls it off, so the answer to that command is
// read by its own request and not swallowed by the old one.
TEST_F(VirtualWire, AReadThatGaveUpDoesNotSwallowTheNextAnswer)
{
    // Set before the session opens, as this decides which handlers it gets.
    platform::setLegacyOs(true);
    struct LegacyOff {
        ~LegacyOff() { platform::setLegacyOs(false); }
    } legacyOff;
    controller = devices->add(ControllerKind::KezUsb);
    controller->setFlash(0x1000, sequence(0x20, 52));
    DeviceSession session;
    ASSERT_EQ("WR_SYNCH", session.attribute("WRApi"));
    controller->injectFault(Fault::NoAnswer);
    // The read gives up after 40 ms, which leaves the worker still waiting in the port.
    EXPECT_EQ(16, submit(session, report(kKezReset, 64), report({0x0A}, 64), 40).state);
    ASSERT_TRUE(session.resetStatus());
    // A flash read is used because its answer carries data. It cannot be confused with the plain
    // acknowledgement of the reset sent before.
    const Exchange e = submit(session, report(hex("09 09 AC 86 00 00 10 00 00 34"), 64), report({0x0A}, 64));
    EXPECT_EQ(2, e.state);
    EXPECT_EQ(show(ack(AckLayout::KezUsb, 64, sequence(0x20, 52))), show(e.ack));
}

// DeviceSession() opens each kind and describes it by the device search.
TEST_F(VirtualWire, EachKindOpensWithItsAttributes)
{
    struct Expect {
        ControllerKind kind;
        const char* type;
        const char* interface;
        const char* successive;
        // Empty for Kez over USB with the default handlers. The tests that switch to worker
        // threads find WR_SYNCH in the same attribute.
        const char* wrapi;
    };
    // The bridges also report HID_USB as their interface. What tells them from the plain USB kinds
    // is the successive interface, I2C.
    const Expect kinds[] = {
        {ControllerKind::VylUsb, "Vyl", "HID_USB", "NONE", "WR_SYNCH_HID_CONTROL"},
        {ControllerKind::KezUsb, "Kez", "HID_USB", "NONE", ""},
        {ControllerKind::KezI2c, "Kez", "HID_I2C", "NONE", ""},
        {ControllerKind::VylI2c, "Vyl", "HID_I2C", "NONE", ""},
        {ControllerKind::KezBridge, "Kez", "HID_USB", "I2C", ""},
        {ControllerKind::VylBridge, "Vyl", "HID_USB", "I2C", ""},
    };
    for (const Expect& k : kinds) {
        SCOPED_TRACE(platform::kindName(k.kind));
        // The old search has to be gone before the next is built, and a fresh one holds just this
        // kind, so the session cannot open another controller.
        devices.reset(); // one search at a time
        devices = std::make_unique<Qel::Model::VirtualDeviceSearch>();
        auto c = devices->add(k.kind);
        DeviceSession session;
        // Shows that the session opened the controller just added, before its other attributes are
        // compared.
        EXPECT_EQ(c->path(), session.attribute("DevicePath"));
        EXPECT_EQ(k.type, session.attribute("DeviceType"));
        EXPECT_EQ(k.interface, session.attribute("Interface"));
        EXPECT_EQ(k.successive, session.attribute("Successive_Interface"));
        EXPECT_EQ(k.wrapi, session.attribute("WRApi"));
        EXPECT_EQ("Windows", session.attribute("OS"));
    }
}

} // namespace
