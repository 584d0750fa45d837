// The Vyl family's operations on the Vyl virtual controllers (over USB with
// its serial port, over HID over I2C and through the bridge), booted with the
// shipped command database: the frames of docs/wire-layout.md, results,
// retries and printed lines under injected faults, pauses, and which argument
// components each operation deletes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/COMPortWrapper.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"
#include "tests/core/facade/ChipOpsTestSupport.h"

using namespace chipops_test;
using Qel::Model::QelCoreException;
using virtual_test::hex;
using virtual_test::sequence;
using virtual_test::operator+;
using virtual_test::report;

namespace {

using Strings = std::vector<std::string>;

Bytes bytesOf(const Component* c) { return Bytes(c->data().begin(), c->data().end()); }

// An image whose byte i is i & 0xFF.
Bytes image(int size) { return sequence(0, size); }

// count bytes of the image from `from` on.
Bytes slice(int from, int count) { return sequence(from, count); }

// Boots the controller over USB for each test. Tests that need HID over I2C or the bridge call
// reboot themselves. The helpers below read the virtual controller's log. Both written() and
// clearLog() empty that log, so the sizes, chips and codes of a run have to be checked before
// either is called.
class VylTest : public ChipOpsTest {
protected:
    void SetUp() override
    {
        boot(ControllerKind::VylUsb);
        noDelays();
    }
    // The mode is a single character of value 2, not the text "2". BurstReadRetriesAndFails shows
    // that the text is refused as an unknown mode.
    void useComPort() { core.setOperationAttr("ReadMode", std::string(1, '\x02'), "BURST_READ"); }

    // The report sizes of the feature reports written since the last clear.
    std::vector<std::size_t> featureSizes() const
    {
        std::vector<std::size_t> sizes;
        for (const platform::FrameRecord& f : vc->frames())
            if (f.call == platform::FrameRecord::SetFeature)
                sizes.push_back(f.bytes.size());
        return sizes;
    }
    // Counts only the reads that succeeded, in order, whereas featureSizes counts a written report
    // whatever its outcome. One size per answer shows how a read was split into requests.
    std::vector<std::size_t> getSizes() const
    {
        std::vector<std::size_t> sizes;
        for (const platform::FrameRecord& f : vc->frames())
            if (f.call == platform::FrameRecord::GetFeature && f.ok)
                sizes.push_back(f.bytes.size());
        return sizes;
    }
    // Gives the chip each logged command was addressed to, in order. A command for the controller
    // itself shows as -1.
    std::vector<int> chips() const
    {
        std::vector<int> out;
        for (const platform::CommandRecord& c : vc->commands())
            out.push_back(c.chip);
        return out;
    }
};

// ------------------------------------------------------------------ controls

TEST_F(VylTest, ControlsSendTheirFrames)
{
    EXPECT_EQ(1, run("CTL_CHANGE_MODE", mode(0x0108)));
    EXPECT_EQ(1, run("CTL_SOFT_RESET"));
    EXPECT_EQ(1, run("CTL_RECALIBRATION"));
    // Three runs make four frames, because a recalibration (0x87) is followed by a reset (0x82) of
    // its own. That is also why two resets are counted below.
    EXPECT_EQ((Strings{frameText("21 00 07 93 85 01 08"), frameText("21 00 05 CA 82"),
                       frameText("21 00 05 6F 87"), frameText("21 00 05 CA 82")}),
              written());
    EXPECT_EQ((Strings{"Mode"}), freed());
    EXPECT_EQ(2, vc->resetCount());

    // A refused recalibration resets nothing; a refused reset after it does
    // not change the result.
    vc->injectFault(Fault::DeadWord, 1, 0x87);
    EXPECT_EQ(0, run("CTL_RECALIBRATION"));
    // One frame means that the refused 0x87 was not tried again and that no 0x82 followed it.
    EXPECT_EQ(1u, written().size());
    // A hundred refusals outlast any repeated tries, so both the direct reset and the one after
    // the recalibration fail.
    vc->injectFault(Fault::WriteRefused, 100, 0x82);
    EXPECT_EQ(0, run("CTL_SOFT_RESET"));
    EXPECT_EQ(1, run("CTL_RECALIBRATION"));
    // These counters run from the boot and are not emptied by written(). The two resets are still
    // the ones from the start of the test, and the two recalibrations are the first run and the
    // last one.
    EXPECT_EQ(2, vc->resetCount());
    EXPECT_EQ(2, vc->recalibrationCount());
    vc->clearFaults();
}

// The slave form puts the chip number between the command and the mode word: 85 02 01 08 for chip
// 2, which makes the frame 8 bytes long instead of 7. It shares state with CTL_CHANGE_MODE, so the
// test also checks what is left behind there.
TEST_F(VylTest, SlaveModeChange)
{
    EXPECT_EQ(1, run("CTL_CHANGE_MODE_S", mode(0x0108), chip(2)));
    EXPECT_EQ((Strings{frameText("21 00 08 24 85 02 01 08")}), written());
    EXPECT_EQ((Strings{"ChipAddress", "Mode"}), freed());
    // The plain mode change is left as it was, also after a refusal.
    vc->injectFault(Fault::DeadWord);
    EXPECT_EQ(0, run("CTL_CHANGE_MODE_S", mode(0x0108), chip(3)));
    EXPECT_EQ("0", core.operationAttr("CTL_CHANGE_MODE", "RelateToSlave"));
    EXPECT_EQ("0", core.operationAttr("CTL_CHANGE_MODE", "ChipAddress"));
    // Empties the log, so that the single command expected below can only come from the next run.
    written();

    // Any text but "0" picks the slave command; only "1" writes the chip.
    core.setOperationAttr("RelateToSlave", "2", "CTL_CHANGE_MODE");
    // With RelateToSlave at "2" this 5 is not taken over. The frame goes out with chip 3, left
    // there by the refused slave change above.
    core.setOperationAttr("ChipAddress", "5", "CTL_CHANGE_MODE");
    EXPECT_EQ(1, run("CTL_CHANGE_MODE", mode(0x0108)));
    ASSERT_EQ(1u, vc->commands().size());
    EXPECT_EQ(3, vc->commands()[0].chip); // what the last slave change left in the field
}

// Each row injects its faults, runs the report switch once and compares the mode words that were
// accepted, the result and the pauses. Flag 1 sends 0x5009 and 0x2001, flag 0 sends 0x5109 and
// 0x2101. The bridge adds 0x010F after the words for flag 1 and puts 0x000F before those for flag
// 0.
TEST_F(VylTest, ReportToOsSendsItsWords)
{
    struct Row {
        ControllerKind kind;
        int flag;
        std::vector<Fault> faults; // on 0x85; StatusEEEEBadChecksum passes
        std::vector<std::uint16_t> words;
        int result;
        std::vector<int> pauses;
    };
    const Fault pass = Fault::StatusEEEEBadChecksum, dead = Fault::DeadWord;
    // The pauses tell the two delays apart: 7 follows each failed try and 9 comes once after
    // complete success. In the row with three dead words each try ends at its first word. If a try
    // went on to its second word, two tries would use up the three faults and a word would get
    // through, but none does.
    const std::vector<Row> rows = {
        {ControllerKind::VylUsb, 1, {}, {0x5009, 0x2001}, 1, {9}},
        {ControllerKind::VylUsb, 0, {}, {0x5109, 0x2101}, 1, {9}},
        {ControllerKind::VylBridge, 1, {}, {0x5009, 0x2001, 0x010F}, 1, {9}},
        {ControllerKind::VylBridge, 0, {}, {0x000F, 0x5109, 0x2101}, 1, {9}},
        {ControllerKind::VylI2c, 1, {}, {0x5009, 0x2001}, 1, {9}},
        {ControllerKind::VylUsb, 1, {dead, dead, dead}, {}, 0, {7, 7, 7}},
        // The closing word refused: 0, although the tries passed.
        {ControllerKind::VylBridge, 1, {pass, pass, dead}, {0x5009, 0x2001}, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(platform::kindName(r.kind) + " flag " + std::to_string(r.flag));
        reboot(r.kind);
        // The attributes are set after the reboot, on the core that runs the row. Two different
        // numbers are used so that the list of pauses shows which delay was taken.
        core.setOperationAttr("DelayInterval", "7", "CTL_REPORT_TO_OS");
        core.setOperationAttr("TimeOfWaitSetting", "9", "CTL_REPORT_TO_OS");
        // Each fault is good for one 0x85 command and they are used up in the order given, so the
        // position in the list picks the word that is hit.
        for (Fault f : r.faults)
            vc->injectFault(f, 1, 0x85);
        EXPECT_EQ(r.result, run("CTL_REPORT_TO_OS", isReport(r.flag)));
        EXPECT_EQ(r.words, vc->modeWords());
        EXPECT_EQ(r.pauses, sleeps.take());
        EXPECT_EQ((Strings{"IsReport"}), freed());
    }
    // A fresh boot drops the 7 and 9 set above and any faults left over, before the exact USB
    // frames are compared. Each word goes out high byte first: 0x5009 as 50 09.
    reboot(ControllerKind::VylUsb);
    EXPECT_EQ(1, run("CTL_REPORT_TO_OS", isReport(1)));
    EXPECT_EQ((Strings{frameText("21 00 07 3C 85 50 09"), frameText("21 00 07 6D 85 20 01")}), written());
    EXPECT_EQ("Unknow boolean setting in ReportToOS_Vyl", refusal("CTL_REPORT_TO_OS", isReport(2)));
}

TEST_F(VylTest, RawReportsGoOutAndComeBackInTheCallersLength)
{
    // A mode change sent as a raw report, and its answer read back raw.
    EXPECT_EQ(1, run("SEND_CMD", data(report(hex("21 00 07 93 85 01 08"), 64))));
    EXPECT_EQ((std::vector<std::uint16_t>{0x0108}), vc->modeWords());
    EXPECT_EQ((Strings{"SerialData"}), freed());
    Component* answer = buffer(64);
    // The caller puts the report ID in byte 0 of the buffer before the read. The buffer's size
    // sets how many bytes are asked for, here 64 and further down 320.
    Component::insertValue(0x21, answer, 0, 1);
    EXPECT_EQ(1, run("RECEIVE_CMD", answer));
    EXPECT_EQ(report(hex("21 00 08 99 00 00 EF BE"), 64), bytesOf(answer));
    // The answer buffer stays with the caller, unlike the SerialData component of a send, which
    // the operation deletes.
    EXPECT_TRUE(freed().empty());

    // A 320-byte data packet and its 320-byte answer, which echoes the page.
    EXPECT_EQ(1, run("SEND_CMD", data(report(hex("25 01 09 13 84 00 00 00 7F") + sequence(0, 256), 320))));
    answer = buffer(320);
    Component::insertValue(0x25, answer, 0, 1);
    EXPECT_EQ(1, run("RECEIVE_CMD", answer));
    const Bytes got = bytesOf(answer);
    ASSERT_EQ(320u, got.size());
    EXPECT_EQ(hex("25 00 0A"), Bytes(got.begin(), got.begin() + 3));
    // Byte 3 is left out of both comparisons. The last two bytes, 00 7F, are the page number that
    // the packet carried.
    EXPECT_EQ(hex("00 00 EF BE 00 7F"), Bytes(got.begin() + 4, got.begin() + 10));

    // Nothing to read after a reset: the read fails.
    EXPECT_EQ(1, run("CTL_SOFT_RESET"));
    answer = buffer(64);
    Component::insertValue(0x21, answer, 0, 1);
    EXPECT_EQ(0, run("RECEIVE_CMD", answer));
}

// ---------------------------------------------------------------- burst read

TEST_F(VylTest, BurstReadTakesTheAnswerSizeByWhatIsLeft)
{
    vc->setFlash(0x1000, image(1000));
    Component* out = buffer(1000);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(1000), out));
    // Read before written(), which would empty the log.
    EXPECT_EQ((std::vector<std::size_t>{832, 320}), getSizes());
    EXPECT_EQ((Strings{frameText("21 00 0D 4C 86 00 03 00 00 10 00 03 00"),
                       frameText("21 00 0D F2 86 00 03 00 00 13 00 01 00")}),
              written());
    EXPECT_EQ(image(1000), bytesOf(out));
    EXPECT_EQ((Strings{"Address", "SuffixLen"}), freed());

    struct Row {
        int bytes;
        std::vector<std::size_t> gets;
    };
    // The sizes sit on the borders between reports. Up to 56 bytes fit a 64-byte report, and above
    // that 320, 576 and 832 carry 256, 512 and 768 bytes. So 57 already needs 320, 300 needs 576,
    // 513 needs 832, and 830 leaves 62 bytes after the first 768, which again need 320.
    for (const Row& r : {Row{56, {64}}, Row{57, {320}}, Row{300, {576}}, Row{513, {832}}, Row{830, {832, 320}}}) {
        SCOPED_TRACE(r.bytes);
        out = buffer(static_cast<std::size_t>(r.bytes));
        EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(static_cast<std::uint32_t>(r.bytes)), out));
        EXPECT_EQ(r.gets, getSizes());
        EXPECT_EQ(image(r.bytes), bytesOf(out));
        vc->clearLog();
    }

    // RAM words: the address counts words.
    for (std::uint32_t i = 0; i < 250; ++i)
        vc->setRamWord(i, i);
    out = buffer(1000);
    EXPECT_EQ(1, run("BURST_READ", address(0x50000000), length(1000), out));
    const std::vector<platform::FrameRecord> frames = vc->frames();
    // The log alternates request and answer, so index 2 is the second request. It starts 768 bytes
    // in, which is 768 / 4 = 192 = 0xC0 words past 0x50000000. Word 192 then stands at byte 768 of
    // the output, high byte first.
    ASSERT_LE(3u, frames.size());
    EXPECT_EQ(hex("50 00 00 C0"), Bytes(frames[2].bytes.begin() + 7, frames[2].bytes.begin() + 11));
    EXPECT_EQ(hex("00 00 00 C0"), Bytes(out->data().begin() + 768, out->data().begin() + 772));
}

// With the shipped settings one refusal ends the read after a single request, and the failure line
// prints the address in decimal, 0x1000 as 4096. With RetryCount at "2" the same single fault is
// absorbed by a second request.
TEST_F(VylTest, BurstReadRetriesAndFails)
{
    vc->injectFault(Fault::DeadWord, 1, 0x86);
    Component* out = buffer(100);
    EXPECT_EQ(0, run("BURST_READ", address(0x1000), length(100), out));
    EXPECT_EQ("ACK is dead\nread 4096 fail in readVyl\n", printed);
    EXPECT_EQ(1u, written().size());

    core.setOperationAttr("RetryCount", "2", "BURST_READ");
    vc->injectFault(Fault::DeadWord, 1, 0x86);
    out = buffer(100);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(100), out));
    EXPECT_EQ(2u, written().size());

    // The mode is compared as a raw character, so the digit "2" is just as unknown as "x".
    for (const char* mode : {"2", "x"}) {
        core.setOperationAttr("ReadMode", mode, "BURST_READ");
        EXPECT_EQ("Unknow 0x86 mode in BurstRead_Vyl", refusal("BURST_READ", address(0), length(4), buffer(4)));
    }
}

// In this mode the request and a 64-byte answer still go over USB, while the data comes through
// the serial port in pieces of at most 1024 bytes. Pieces of 128 and 1024 bytes, both multiples of
// 64, are followed by 4 extra bytes that must be read and dropped. Pieces of 100 and 6 bytes have
// none. So 1030 bytes take two requests and 1024 + 4 + 6 bytes on the port.
TEST_F(VylTest, BurstReadThroughTheSerialPort)
{
    useComPort();
    vc->setFlash(0, image(16384));
    struct Row {
        int bytes;
        std::size_t comBytes;
        int requests;
    };
    for (const Row& r : {Row{128, 132, 1}, Row{100, 100, 1}, Row{1030, 1024 + 4 + 6, 2}}) {
        SCOPED_TRACE(r.bytes);
        Component* out = buffer(static_cast<std::size_t>(r.bytes));
        EXPECT_EQ(1, run("BURST_READ", address(0), length(static_cast<std::uint32_t>(r.bytes)), out));
        EXPECT_EQ(image(r.bytes), bytesOf(out));
        EXPECT_EQ(r.comBytes, vc->comBytesWritten());
        EXPECT_EQ((std::vector<std::size_t>(static_cast<std::size_t>(r.requests), 64)), getSizes());
        // Empties the log, so that the next row sees its own requests and nothing from this one.
        written();
    }
    Component* out = buffer(128);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(128), out));
    // Byte 6 is 02 here, where a read over USB has 03, and the length is the exact 0x0080 asked
    // for.
    EXPECT_EQ((Strings{frameText("21 00 0D F6 86 00 02 00 00 10 00 00 80")}), written());

    // The whole RAM size; the port stays open, found by the number the core
    // had when it was opened.
    core.setAttribute("ComportNumber", "no such port");
    out = buffer(16384);
    EXPECT_EQ(1, run("BURST_READ", address(0), length(16384), out));
    EXPECT_EQ(image(16384), bytesOf(out));
    // 16384 bytes are 16 pieces of 1024, each followed by its 4 extra bytes.
    EXPECT_EQ(16384u + 16 * 4, vc->comBytesWritten());
}

// Runs the serial read with a port that fails. The base SetUp comes first, because the read mode
// is set on the core it boots. The read timeout belongs to the wrapper class and not to one port,
// so it outlives the test. It is cut to 50 ms to keep the failing reads short, and TearDown puts
// 3000 back for the tests that follow.
class VylComPortFailures : public VylTest {
protected:
    void SetUp() override
    {
        VylTest::SetUp();
        useComPort();
        COMPortWrapper::setReadTimeoutMs(50);
    }
    void TearDown() override { COMPortWrapper::setReadTimeoutMs(3000); }
};

TEST_F(VylComPortFailures, AreErrors)
{
    // A port that cannot be opened.
    core.setAttribute("ComportNumber", "98765");
    core.setAttribute("ComportIndex", "7");
    // The message names ComportIndex, 7, and not the number that could not be opened. The port is
    // opened before the request is sent, so the log stays empty.
    EXPECT_EQ("open comport 7 fail", refusal("BURST_READ", address(0), length(64), buffer(64)));
    EXPECT_TRUE(written().empty());

    // A port of our own, where the controller's bytes never arrive.
    platform::PseudoTerminal silent;
    ASSERT_TRUE(silent.isOpen());
    // Maps the same port number to the pseudo terminal. Opening now succeeds, and the read itself
    // is what runs into the timeout.
    platform::setSerialPortPath("98765", silent.slavePath());
    EXPECT_EQ("read comport fail", refusal("BURST_READ", address(0), length(64), buffer(64)));
    // 64 bytes arrive, but not the 4 after them.
    const Bytes bytes = image(64);
    // The bytes are written before the read starts, so the 64 data bytes are already waiting. Only
    // the read of the 4 bytes after them times out, which gives the other message.
    silent.write(bytes.data(), bytes.size());
    EXPECT_EQ("read comport fail in 4-tail", refusal("BURST_READ", address(0), length(64), buffer(64)));
    platform::setSerialPortPath("98765", "");
}

// --------------------------------------------------------------- burst write

TEST_F(VylTest, BurstWritePacketsTakeTheLargestReportTheBytesLeftCallFor)
{
    struct Row {
        int bytes;
        std::vector<std::size_t> reports; // then the 64-byte flash command
        int pages;
    };
    const std::vector<Row> rows = {
        {600, {832}, 3}, {300, {576}, 2}, {100, {320}, 1}, {1000, {832, 320}, 4}, {2048, {832, 832, 576}, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        // The address is also the offset into the image, so the image has to reach 0x1000 + bytes.
        // The bytes sent begin at 0x1000 of the image and not at its start.
        EXPECT_EQ(1, run("BURST_WRITE", address(0x1000), length(static_cast<std::uint32_t>(r.bytes)),
                         data(image(0x1000 + r.bytes))));
        std::vector<std::size_t> reports = r.reports;
        reports.push_back(64);
        EXPECT_EQ(reports, featureSizes());
        char line[64];
        std::snprintf(line, sizeof line, "Address = 00001000 number of page = %d\n", r.pages);
        // A dot is printed for each data packet. The flash command at the end adds the success
        // text instead.
        EXPECT_EQ(line + std::string(r.reports.size(), '.') + "0x81 success\n", printed);
        EXPECT_EQ(slice(0x1000, r.bytes), vc->flash(0x1000, static_cast<std::size_t>(r.bytes)));
        vc->clearLog();
    }
}

TEST_F(VylTest, BurstWriteFramesAndTheWholeRamSizeRoundTrip)
{
    // One block of RamSize (16 KiB) at page 0x40: 21 packets of 768 bytes, one of 256.
    const Bytes source = image(0x8000);
    EXPECT_EQ(1, run("BURST_WRITE", address(0x4000), length(16384), data(source)));
    const Strings frames = written();
    ASSERT_EQ(23u, frames.size());
    // The length 03 09 is 777, the 9 bytes in front and 768 of data. Page 0x40 is the address
    // 0x4000 divided by 256.
    EXPECT_EQ(frameText(hex("2D 03 09 9E 84 00 00 00 40") + slice(0x4000, 768)), frames[0]);
    // The flash command names the first page, 0x40, and then the number of pages, also 0x40, since
    // 16384 / 256 = 64.
    EXPECT_EQ(frameText("21 00 0B F1 81 00 00 00 40 00 40"), frames[22]);
    EXPECT_EQ((Strings{"Address", "SerialData", "SuffixLen"}), freed());
    EXPECT_EQ("Address = 00004000 number of page = 64\n" + std::string(22, '.') + "0x81 success\n", printed);
    EXPECT_TRUE(sleeps.take().empty()); // no pauses between packets
    EXPECT_EQ(slice(0x4000, 16384), vc->flash(0x4000, 16384));

    Component* out = buffer(16384);
    EXPECT_EQ(1, run("BURST_READ", address(0x4000), length(16384), out));
    EXPECT_EQ(slice(0x4000, 16384), bytesOf(out));
    written();

    // A block of 256 bytes at page 0x7F.
    EXPECT_EQ(1, run("BURST_WRITE", address(0x7F00), length(256), data(source)));
    // A single page fits the smaller report, whose ID is 0x25 instead of 0x2D. Page 0x7F is 0x7F00
    // / 256.
    EXPECT_EQ(frameText(hex("25 01 09 13 84 00 00 00 7F") + slice(0x7F00, 256)), written().front());
}

TEST_F(VylTest, BurstWriteSendsTheLastPageWhole)
{
    // The image ends 300 bytes in: two pages go out and are flashed, the
    // bytes past the image's end as 0.
    vc->setFlash(0x2000, Bytes(512, 0xAA));
    EXPECT_EQ(1, run("BURST_WRITE", address(0x2000), length(300), data(Bytes(0x2000, 0) + slice(0, 300))));
    EXPECT_EQ(slice(0, 300) + Bytes(212, 0), vc->flash(0x2000, 512));
    // Two blocks of 1 KiB with a tail of 10 bytes in the second.
    core.setOperationAttr("RamSize", "1", "BURST_WRITE");
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(1034), data(image(1034))));
    EXPECT_EQ("Address = 00000000 number of page = 4\n..0x81 success\n"
              "Address = 00000400 number of page = 1\n.0x81 success\n",
              printed);
    EXPECT_EQ(image(1034), vc->flash(0, 1034));
}

// The checks run before anything is sent, so a refused range leaves the flash as it was. In the
// second row 0x1000 + 257 is 0x1101, one byte more than the image has. In the third the address
// alone lies far beyond the end of the image.
TEST_F(VylTest, BurstWriteRefusesARangeItCannotWriteWhole)
{
    struct Row {
        std::uint32_t address;
        std::uint32_t bytes;
        int imageSize;
        std::string error;
    };
    const std::vector<Row> rows = {
        {0x1010, 256, 0x2000, "The update address is not on a 256-byte page boundary\n"},
        {0x1000, 257, 0x1100, "The update address is larger than (BIN)file\n"},
        {0x10001000, 256, 0x1000, "The update address is larger than (BIN)file\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.address);
        EXPECT_EQ(r.error, refusal("BURST_WRITE", address(r.address), length(r.bytes), data(image(r.imageSize))));
        EXPECT_TRUE(written().empty());
    }
    // A length of 0 succeeds without sending anything, even though 0x1010 is not on a page
    // boundary and the image is empty.
    EXPECT_EQ(1, run("BURST_WRITE", address(0x1010), length(0), data({})));
    EXPECT_TRUE(written().empty());
}

// A failure in any step ends the block. The dot appears only after a packet was accepted, so the
// printed text shows how far the block came: none for a refused packet or a wrong page echo, one
// when the flash command was refused.
TEST_F(VylTest, BurstWriteFailures)
{
    const std::string head = "Address = 00000000 number of page = 1\n";
    struct Row {
        std::string name;
        Fault fault;
        int code;
        std::string printed;
    };
    const std::vector<Row> rows = {
        {"packet refused", Fault::DeadWord, 0x84, head + "ACK is dead\nUpdate data fail\nupdate block fail\n"},
        {"page not echoed", Fault::WrongPageEcho, 0x84,
         head + "0x84 Package address is not match\nUpdate data fail\nupdate block fail\n"},
        {"flash refused", Fault::DeadWord, 0x81, head + ".ACK is dead\nFlash block fail\nupdate block fail\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vc->injectFault(r.fault, 1, r.code);
        EXPECT_EQ(0, run("BURST_WRITE", address(0), length(256), data(image(256))));
        EXPECT_EQ(r.printed, printed);
        // No row gets as far as a completed flash. After a bad packet the flash command must not
        // be sent, as it would burn pages whose data did not arrive.
        EXPECT_EQ(0, vc->flashCount());
        vc->clearLog();
    }
}

// The slave bursts share the attributes of the plain ones, which must read "0" again afterwards.
// Otherwise the next plain burst would be sent to the chip.
TEST_F(VylTest, SlaveBurstsAddressTheChip)
{
    EXPECT_EQ(1, run("BURST_WRITE_S", address(0x100), length(256), data(image(0x200)), chip(2)));
    // Both the data packet and the flash command carry the chip number. If only one did, the data
    // would be loaded in one place and flashed in another.
    EXPECT_EQ((std::vector<int>{2, 2}), chips());
    EXPECT_EQ(slice(0x100, 256), vc->flash(0x100, 256, 2));
    EXPECT_EQ((Strings{"Address", "ChipAddress", "SerialData", "SuffixLen"}), freed());
    vc->clearLog();
    Component* out = buffer(256);
    EXPECT_EQ(1, run("BURST_READ_S", address(0x100), length(256), chip(2), out));
    EXPECT_EQ((std::vector<int>{2}), chips());
    EXPECT_EQ(slice(0x100, 256), bytesOf(out));
    for (const char* op : {"BURST_READ", "BURST_WRITE"}) {
        EXPECT_EQ("0", core.operationAttr(op, "RelateToSlave"));
        EXPECT_EQ("0", core.operationAttr(op, "ChipAddress"));
    }
}

// ---------------------------------------------------------------- composites

TEST_F(VylTest, ReadsAndWrites)
{
    vc->setFlash(0x100, image(64));
    Component* out = buffer(64);
    EXPECT_EQ(1, run("READ", address(0x100), length(64), out));
    EXPECT_EQ((std::vector<int>{0x86}), codes());
    EXPECT_EQ(image(64), bytesOf(out));
    EXPECT_EQ((Strings{"Address", "SuffixLen"}), freed());
    vc->clearLog();
    EXPECT_EQ(1, run("READ_S", address(0x100), length(64), chip(1), out));
    EXPECT_EQ((std::vector<int>{1}), chips());
    EXPECT_EQ((Strings{"Address", "ChipAddress", "SuffixLen"}), freed());

    struct Row {
        std::string name;
        bool slave;
        Fault fault;
        int count;
        int code;
        int result;
        std::vector<int> codes;
    };
    // A count of 0 injects nothing, so those rows show the plain sequence. A command answered with
    // the dead word is still listed among the codes, while one whose write was refused did not
    // reach the controller. That is why 0x82 is absent from the row with the refused reset.
    const std::vector<Row> rows = {
        {"write", false, Fault::DeadWord, 0, 0x85, 1, {0x85, 0x84, 0x81, 0x82}},
        {"mode refused", false, Fault::DeadWord, 1, 0x85, 0, {0x85}},
        {"flash refused", false, Fault::DeadWord, 1, 0x81, 0, {0x85, 0x84, 0x81}},
        // The reset's result is the write's.
        {"reset refused", false, Fault::WriteRefused, 100, 0x82, 0, {0x85, 0x84, 0x81}},
        {"slave write", true, Fault::DeadWord, 0, 0x85, 1, {0x85, 0x85, 0x84, 0x81, 0x82}},
        {"slave mode refused", true, Fault::DeadWord, 1, 0x85, 0, {0x85}},
        {"chip mode refused", true, Fault::DeadWord, 2, 0x85, 0, {0x85}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vc->clearLog();
        vc->injectFault(r.fault, r.count, r.code);
        const int result = r.slave ? run("WRITE_S", address(0), length(256), data(image(256)), chip(1))
                                   : run("WRITE", address(0), length(256), data(image(256)));
        EXPECT_EQ(r.result, result);
        EXPECT_EQ(r.codes, codes());
        // The arguments are deleted on failure too: address, length and data, and for the slave
        // write also the chip.
        EXPECT_EQ(r.slave ? 4u : 3u, freed().size());
        // Drops what is left of the hundred refusals, which would otherwise fail the reset of the
        // next row.
        vc->clearFaults();
    }
    // The slave write: 0x2101 to the controller, 0x0108 to the chip.
    vc->clearLog();
    EXPECT_EQ(1, run("WRITE_S", address(0), length(256), data(image(256)), chip(1)));
    const std::vector<std::uint16_t> words = vc->modeWords();
    // Only the last two words are compared, so words from earlier rows may stand in front of them.
    ASSERT_LE(2u, words.size());
    EXPECT_EQ((std::vector<std::uint16_t>{0x2101, 0x0108}), std::vector<std::uint16_t>(words.end() - 2, words.end()));
    // The chip number goes on the chip's own mode change, the packet and the flash command. The
    // first mode change and the final reset are for the controller.
    EXPECT_EQ((std::vector<int>{-1, 1, 1, 1, -1}), chips());
    EXPECT_EQ("0", core.operationAttr("CTL_CHANGE_MODE", "RelateToSlave"));
}

// -------------------------------------------------------------- pass-through

TEST_F(VylTest, ReadWriteReturnsTheWordReadBack)
{
    vc->setRamWord(0x100, 0xFFFF0000);
    Component* back = buffer(4);
    EXPECT_EQ(1, run("READ_WRITE", address(0x100), data(hex("11 22 33 44"), "WriteSerialData"),
                     tracked(provider().dataMask(0, 0, 0, 0), "DataMask"), back));
    EXPECT_EQ((Strings{frameText("21 00 11 CF 88 00 00 01 00 11 22 33 44 00 00 00 00")}), written());
    EXPECT_EQ(hex("11 22 33 44"), bytesOf(back));
    EXPECT_EQ((Strings{"Address", "DataMask", "WriteSerialData"}), freed());
    // Mask bits 1 keep the old bits.
    EXPECT_EQ(1, run("READ_WRITE", address(0x100), data(hex("AA BB CC DD"), "WriteSerialData"),
                     tracked(provider().dataMask(1, 0, 1, 0), "DataMask"), back));
    EXPECT_EQ(hex("11 BB 33 DD"), bytesOf(back));

    vc->injectFault(Fault::DeadWord);
    back = buffer(4);
    // Empties the list, which still holds the components of the run before, so that the count
    // below covers the refused exchange alone.
    freed();
    EXPECT_EQ(0, run("READ_WRITE", address(0x100), data(hex("00 00 00 00"), "WriteSerialData"),
                     tracked(provider().dataMask(0, 0, 0, 0), "DataMask"), back));
    EXPECT_EQ(3u, freed().size());

    // Room for the answer is checked after the exchange.
    written();
    EXPECT_EQ("the size of given serial data smaller than return data size at Vyl ReadWrite",
              refusal("READ_WRITE", address(0x100), data(hex("00 00 00 01"), "WriteSerialData"),
                      tracked(provider().dataMask(0, 0, 0, 0), "DataMask"), buffer(2)));
    EXPECT_EQ(1u, written().size());
    // The word was changed even though the call ended in an error, so a caller cannot take this
    // error to mean that nothing was written.
    EXPECT_EQ(1u, vc->ramWord(0x100));
}

TEST_F(VylTest, PassThroughWrite)
{
    auto transition = [&](std::uint32_t id) { return tracked(provider().transitionID(id), "TransitionID"); };
    EXPECT_EQ(1, run("SEND_NONE_QEL_CMD", transition(5), data(hex("AA BB"))));
    // After the command 0xDD come 01 for a write, the transition ID 05 and the data. The frame
    // length, 9, grows with the data.
    EXPECT_EQ((Strings{frameText("21 00 09 D9 DD 01 05 AA BB")}), written());
    EXPECT_EQ((Strings{"SerialData", "TransitionID"}), freed());
    // A later run with another length sends that length.
    EXPECT_EQ(1, run("SEND_NONE_QEL_CMD", transition(6), data(hex("01 02 03"))));
    EXPECT_EQ(2u, freed().size());
    const std::vector<platform::PassThroughCommand> sent = vc->passThroughCommands();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(6, sent[1].transitionId);
    EXPECT_EQ(hex("01 02 03"), sent[1].bytes);

    written();
    // Empty data counts as success without a transfer, and the arguments are deleted all the same.
    EXPECT_EQ(1, run("SEND_NONE_QEL_CMD", transition(5), data({})));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ((Strings{"SerialData", "TransitionID"}), freed());
    vc->injectFault(Fault::DeadWord);
    EXPECT_EQ(0, run("SEND_NONE_QEL_CMD", transition(5), data(hex("01"))));

    EXPECT_EQ("Lenght is too big in sending 0xdd comamnd",
              refusal("SEND_NONE_QEL_CMD", transition(5), data(Bytes(57, 1))));
}

// A read command is sent first, and then the answers are fetched one by one until the requested
// length is reached. Each answer carries a number that must follow the one before it, or the read
// fails with 0.
TEST_F(VylTest, PassThroughReadCollectsNumberedAnswers)
{
    auto receive = [&](int bytes, Component* into) {
        return run("RECEIVE_NONE_QEL_CMD", tracked(provider().transitionID(5), "TransitionID"),
                   tracked(provider().readLength(static_cast<std::uint16_t>(bytes)), "SuffixLen"),
                   data(hex("10"), "ReadcommandSerialData"), into);
    };
    vc->setPassThroughReadData(sequence(0x30, 16));
    vc->setPassThroughChunk(4);
    // Starting at 0xFE, four answers run past 0xFF, so the step past the end of a byte must not be
    // taken for a break in the order.
    vc->setFirstSerialNumber(0xFE);
    Component* into = buffer(16);
    EXPECT_EQ(1, receive(16, into));
    const Strings frames = written();
    // One read command and four fetches of 4 bytes for the 16 requested. The read command holds
    // 02, the transition ID, the length 00 10 and then the caller's own command byte 10. A fetch
    // holds just 03 and the ID.
    ASSERT_EQ(5u, frames.size());
    EXPECT_EQ(frameText("21 00 0A 73 DD 02 05 00 10 10"), frames[0]);
    EXPECT_EQ(frameText("21 00 07 33 DD 03 05"), frames[4]);
    EXPECT_EQ(sequence(0x30, 16), bytesOf(into));
    EXPECT_EQ((Strings{"ReadcommandSerialData", "SuffixLen", "TransitionID"}), freed());

    struct Row {
        std::string name;
        Fault fault;
        int count;
        int code;
        int chunk;
        int result;
    };
    const std::vector<Row> rows = {
        // The read command, then fetches that each skip a number: the second
        // one breaks the order (the first may carry any number).
        {"out of order", Fault::SerialOutOfOrder, 3, 0xDD, 4, 0},
        // A refused read command gives the verdict: dead (Vyl over USB
        // answers "not supported" with the dead word too), or 0 for a
        // transfer that failed.
        {"read command dead", Fault::DeadWord, 1, 0xDD, 4, 2},
        {"read command not supported", Fault::NotSupported, 1, 0xDD, 4, 2},
        {"read command not sent", Fault::WriteRefused, 100, 0xDD, 4, 0},
        {"nothing but empty answers", Fault::DeadWord, 0, 0xDD, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vc->setPassThroughChunk(r.chunk);
        vc->injectFault(r.fault, r.count, r.code);
        into = buffer(16);
        EXPECT_EQ(r.result, receive(16, into));
        if (r.chunk == 0)
            EXPECT_EQ(1u + 16u, written().size()); // 16 empty answers in a row end it
        EXPECT_EQ(3u, freed().size());
        vc->clearFaults();
        vc->clearLog();
    }

    // The room the data component declares.
    vc->setPassThroughChunk(55);
    EXPECT_EQ("the size of given buffer is too small in ReceiveNoneQelCmd",
              refusal("RECEIVE_NONE_QEL_CMD", tracked(provider().transitionID(5), "TransitionID"),
                      tracked(provider().readLength(16), "SuffixLen"), data(hex("10"), "ReadcommandSerialData"),
                      buffer(8)));
}

// --------------------------------------------- over HID over I2C and the bridge

TEST_F(VylTest, HidOverI2cAndBridgeUseTheKezSteps)
{
    struct Row {
        ControllerKind kind;
        std::vector<int> readCodes; // reports off, the read, reports on
        std::string read;
        std::string mode;
    };
    const std::vector<Row> rows = {
        {ControllerKind::VylI2c, {0x85, 0x85, 0x86, 0x85, 0x85}, "09 00 0A 8A 86 00 00 10 00 00 34", ""},
        {ControllerKind::VylBridge,
         {0x85, 0x85, 0x85, 0x86, 0x85, 0x85, 0x85},
         "09 00 0A AC 86 00 00 10 00 00 34",
         "09 00 06 22 85 08 01"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(platform::kindName(r.kind));
        reboot(r.kind);
        // Called again after each reboot, so that the pauses checked below are not mixed with the
        // configurable delays.
        noDelays();
        vc->setFlash(0x1000, image(52));
        Component* out = buffer(52);
        EXPECT_EQ(1, run("READ", address(0x1000), length(52), out));
        EXPECT_EQ(r.readCodes, codes());
        const Strings frames = written();
        // The read frame is searched for, because frames with mode words stand before and after
        // it.
        EXPECT_NE(frames.end(), std::find(frames.begin(), frames.end(), frameText(r.read)));
        EXPECT_EQ(image(52), bytesOf(out));

        // The whole RAM size.
        const Bytes ram = sequence(0x55, 8192);
        EXPECT_EQ(1, run("WRITE", address(0), length(8192), data(ram)));
        EXPECT_EQ(0x82, codes().back());
        EXPECT_EQ(ram, vc->flash(0, 8192));
        // After packets 0, 40, 80, 120 and 160; none around the flash command.
        EXPECT_EQ((std::vector<int>{10, 10, 10, 10, 10}), sleeps.take());
        out = buffer(8192);
        EXPECT_EQ(1, run("BURST_READ", address(0), length(8192), out));
        EXPECT_EQ(ram, bytesOf(out));
        if (!r.mode.empty()) {
            written();
            EXPECT_EQ(1, run("CTL_CHANGE_MODE", mode(0x0108)));
            // The mode word goes out low byte first here, 0x0108 as 08 01, the reverse of the USB
            // frame.
            EXPECT_EQ((Strings{frameText(r.mode)}), written());
        }
    }
    // Packets over HID over I2C, plain and slave: whole 4-byte groups, each
    // reversed. A length that would end inside a group is refused before
    // anything is sent, as on Kez.
    reboot(ControllerKind::VylI2c);
    noDelays();
    written();
    EXPECT_EQ("The update length is not a multiple of 4\n",
              refusal("BURST_WRITE", address(0), length(6), data(image(8))));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(8), data(image(8))));
    // Another frame goes out before the packet, so the packet is at index 1. After 0x84 it carries
    // the data length 00 08, and then bytes 0 to 3 of the image as 03 02 01 00.
    EXPECT_EQ(frameText("09 00 0E EE 84 00 08 03 02 01 00 07 06 05 04"), written()[1]);
    EXPECT_EQ(image(8), vc->flash(0, 8));
    core.setOperationAttr("RelateToSlave", "1", "BURST_WRITE");
    core.setOperationAttr("ChipAddress", "2", "BURST_WRITE");
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(8), data(image(8))));
    // For a chip, the single chip number 02 takes the place of the two-byte length. The frame is
    // one byte shorter, 0D instead of 0E.
    EXPECT_EQ(frameText("09 00 0D 86 84 02 03 02 01 00 07 06 05 04"), written()[1]);
    EXPECT_EQ(image(8), vc->flash(0, 8, 2));
    // The read's failure line names the family.
    core.setOperationAttr("RetryCount", "1", "BURST_READ");
    vc->injectFault(Fault::DeadWord, 1, 0x86);
    Component* out = buffer(4);
    EXPECT_EQ(0, run("BURST_READ", address(0x20), length(4), out));
    // The address is printed in decimal, 0x20 as 32. Only this line is searched for, so other
    // printed text may surround it.
    EXPECT_NE(std::string::npos, printed.find("read 32 fail in readVyl\n"));
}

} // namespace
