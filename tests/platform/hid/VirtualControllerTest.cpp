// The virtual controller at its port: what it refuses, its memory, the
// pass-through, faults aimed at one command, blocking calls, and what it
// advertises.

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/textfile/Crc16.h"
#include "platform/SerialPort.h"
#include "platform/hid/VirtualController.h"
#include "platform/hid/VirtualHidPort.h"
#include "platform/hid/VirtualHidRegistry.h"
#include "platform/hid/VendorId.h"

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Takes the half-open range [from, to) of b. The frames carry a single checksum byte, so the low
// byte of the CRC-16 is kept.
std::uint8_t crcOf(const Bytes& b, std::size_t from, std::size_t to)
{
    return static_cast<std::uint8_t>(
        crc16(reinterpret_cast<const char*>(b.data() + from), static_cast<int>(to - from), nullptr) & 0xFF);
}

// Commands laid out as docs/wire-layout.md says, padded to their report.
Bytes kezUsb(int code, const Bytes& params)
{
    // The length byte counts itself, the checksum, the code and the parameters, but not the report
    // id: with two parameters it is 5 in a frame of 6 bytes.
    Bytes f{0x09, static_cast<std::uint8_t>(3 + params.size()), 0, static_cast<std::uint8_t>(code)};
    f.insert(f.end(), params.begin(), params.end());
    // The checksum covers the code and the parameters. It has to be taken before the padding,
    // because f.size() is the end of its range.
    f[2] = crcOf(f, 3, f.size());
    f.resize(64, 0);
    return f;
}

// The length takes two bytes here, high byte first, and counts the whole unpadded frame with the
// report id. The caller gives the report size, since it differs between reports: 64 for 0x21 and
// 320 for 0x25 in the exchanges below.
Bytes vylUsb(int reportId, std::size_t size, int code, const Bytes& params)
{
    // A slave packet has 5 + 256 = 261 parameter bytes, so end is 266, or 0x010A, sent as 01 0A.
    const std::size_t end = 5 + params.size();
    Bytes f{static_cast<std::uint8_t>(reportId), static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end), 0,
            static_cast<std::uint8_t>(code)};
    f.insert(f.end(), params.begin(), params.end());
    f[3] = crcOf(f, 4, f.size());
    f.resize(size, 0);
    return f;
}

// Differs from vylUsb in two ways: the length is one less than the unpadded frame, so two
// parameters give 6 in a frame of 7 bytes, and the checksum covers the padding as well.
Bytes vylI2c(int code, const Bytes& params)
{
    const std::size_t last = 4 + params.size();
    Bytes f{0x09, static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last), 0,
            static_cast<std::uint8_t>(code)};
    f.insert(f.end(), params.begin(), params.end());
    // Padding comes before the checksum, whose range runs to byte 57. The other order would read
    // past the end of a short frame.
    f.resize(58, 0);
    f[3] = crcOf(f, 4, 58);
    return f;
}

// The registry is one instance for the whole process, so it is emptied on both sides of a test;
// otherwise controllers would carry over and upset tests that count or index them.
class Virtual : public ::testing::Test {
protected:
    void SetUp() override { VirtualHidRegistry::instance().clear(); }
    void TearDown() override { VirtualHidRegistry::instance().clear(); }

    // Registers a new controller and points the fixture's one port at it, even when the port is
    // already open on another. The returned pointer lets a test look inside the controller while
    // it talks to it through the port.
    std::shared_ptr<VirtualController> open(ControllerKind kind)
    {
        auto c = VirtualHidRegistry::instance().add(kind);
        EXPECT_EQ(0, port.open(c->path()));
        return c;
    }
    // A Vyl USB exchange: the command, then the answer in a 64-byte report.
    Bytes vylExchange(const Bytes& command, int answerReport = 0x21, std::size_t answerSize = 64)
    {
        EXPECT_TRUE(port.setFeature(command.data(), static_cast<int>(command.size())).ok());
        Bytes answer(answerSize, 0);
        // The first byte tells getFeature which report is wanted, so it must be set before the
        // call.
        answer[0] = static_cast<std::uint8_t>(answerReport);
        EXPECT_TRUE(port.getFeature(answer.data(), static_cast<int>(answer.size())).ok());
        return answer;
    }
    // For controllers with plain input and output reports. The answer buffer takes the command's
    // size: 64 bytes for kezUsb frames, 58 for vylI2c ones.
    Bytes plainExchange(const Bytes& command)
    {
        EXPECT_TRUE(port.write(command.data(), static_cast<int>(command.size()), 0).ok());
        Bytes answer(command.size(), 0);
        // A time-out of 0 is enough because the answer is already queued when write returns.
        EXPECT_TRUE(port.read(answer.data(), static_cast<int>(answer.size()), 0).ok());
        return answer;
    }

    VirtualHidPort port;
};

TEST_F(Virtual, ThePortRefusesWhatTheControllerHasNoReportFor)
{
    struct Case {
        const char* name;
        ControllerKind kind;
        FrameRecord::Call call;
        Bytes bytes;
    };
    // A well-formed soft reset, so the rows that use it are refused for the call, the size or the
    // kind of controller and not for its contents.
    const Bytes kez = kezUsb(0x82, {});
    // Sizes count the report id. Report 0x25 is refused at 64 bytes here but accepted at 320 in
    // SlavePacketsWriteTheSlavesFlash, so each report has its own size.
    const Case cases[] = {
        {"KezShortReport", ControllerKind::KezUsb, FrameRecord::Write, Bytes(kez.begin(), kez.end() - 1)},
        {"KezWrongReport", ControllerKind::KezUsb, FrameRecord::Write, Bytes(64, 0x08)},
        {"KezFeature", ControllerKind::KezUsb, FrameRecord::SetFeature, kez},
        {"KezGetFeature", ControllerKind::KezUsb, FrameRecord::GetFeature, Bytes(64, 0x0A)},
        {"I2cFullReport", ControllerKind::KezI2c, FrameRecord::Write, kez},
        {"VylPlainWrite", ControllerKind::VylUsb, FrameRecord::Write, vylUsb(0x21, 64, 0x82, {})},
        {"VylUnknownReport", ControllerKind::VylUsb, FrameRecord::SetFeature, vylUsb(0x22, 64, 0x82, {})},
        {"VylReportOfAnotherSize", ControllerKind::VylUsb, FrameRecord::SetFeature, vylUsb(0x25, 64, 0x82, {})},
        {"VylAnswerOfAnotherSize", ControllerKind::VylUsb, FrameRecord::GetFeature, Bytes(63, 0x21)},
        {"Other", ControllerKind::Other, FrameRecord::Write, kez},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row keeps its logs empty, so the single frame found below
        // belongs to this row's call.
        auto controller = open(c.kind);
        // The table is const, while read and getFeature fill the buffer they are given.
        Bytes bytes = c.bytes;
        const int n = static_cast<int>(bytes.size());
        PortResult r;
        switch (c.call) {
        case FrameRecord::Write: r = port.write(bytes.data(), n, 0); break;
        case FrameRecord::SetFeature: r = port.setFeature(bytes.data(), n); break;
        case FrameRecord::GetFeature: r = port.getFeature(bytes.data(), n); break;
        case FrameRecord::Read: r = port.read(bytes.data(), n, 0); break;
        }
        EXPECT_EQ(PortResult::Failed, r.status);
        EXPECT_EQ(EINVAL, r.error);
        // A refused call is still logged as a frame, marked as not ok, but it does not become a
        // command. The ASSERT guards the index on the next line.
        ASSERT_EQ(1u, controller->frames().size());
        EXPECT_FALSE(controller->frames()[0].ok);
        EXPECT_TRUE(controller->commands().empty());
    }
}

TEST_F(Virtual, PortsNeedARegisteredController)
{
    EXPECT_EQ(ENODEV, port.open("vhid:999"));
    EXPECT_FALSE(port.isOpen());
    Bytes b(64, 0);
    // A port that is not open gives EBADF, as distinct from the ENODEV of an unknown path.
    EXPECT_EQ(EBADF, port.write(b.data(), 64, 0).error);
    // A removed controller stays with the ports open on it.
    auto c = open(ControllerKind::KezUsb);
    ASSERT_TRUE(VirtualHidRegistry::instance().remove(c->path()));
    EXPECT_FALSE(VirtualHidRegistry::instance().remove(c->path()));
    const Bytes reset = kezUsb(0x82, {});
    EXPECT_TRUE(port.write(reset.data(), 64, 0).ok());
    EXPECT_EQ(1, c->resetCount());
    // Removal takes the path away from new ports at once, although the port opened earlier still
    // works.
    VirtualHidPort later;
    EXPECT_EQ(ENODEV, later.open(c->path()));
}

TEST_F(Virtual, ReadWriteKeepsTheMaskedBits)
{
    // Parameters are address, value and mask, four bytes each, high byte first. Bits set in the
    // mask keep their old value: with mask 0xFFFF0000, 0xAABBCCDD and 0x11223344 give 0xAABB3344.
    // The address 0x50000100 lands on word 0x100.
    auto c = open(ControllerKind::VylUsb);
    c->setRamWord(0x100, 0xAABBCCDD);
    // The top four bits of the address do not count.
    const Bytes answer = vylExchange(
        vylUsb(0x21, 64, 0x88, {0x50, 0x00, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(0xAABB3344u, c->ramWord(0x100));
    EXPECT_EQ((Bytes{0x00, 0x0C}), Bytes(answer.begin() + 1, answer.begin() + 3)); // Length: 8 + 4 bytes
    // The answer carries the word as it stands after the write, high byte first from byte 8.
    EXPECT_EQ((Bytes{0xAA, 0xBB, 0x33, 0x44}), Bytes(answer.begin() + 8, answer.begin() + 12));
}

TEST_F(Virtual, UnwrittenMemoryReadsErased)
{
    auto c = open(ControllerKind::KezUsb);
    // Four address bytes and a two-byte count: 4 bytes at 0x9000. The data starts at byte 7 of the
    // answer.
    const Bytes flash = plainExchange(kezUsb(0x86, {0x00, 0x00, 0x90, 0x00, 0x00, 0x04}));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), Bytes(flash.begin() + 7, flash.begin() + 11));
    // An address starting with 0x5 reaches RAM, where unwritten bytes read as 0 and not as the
    // 0xFF of flash.
    const Bytes ram = plainExchange(kezUsb(0x86, {0x50, 0x00, 0x00, 0x10, 0x00, 0x04}));
    EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(ram.begin() + 7, ram.begin() + 11));
    EXPECT_EQ(10, ram[1]); // Length: 6 + 4 bytes
}

TEST_F(Virtual, SlavePacketsWriteTheSlavesFlash)
{
    auto c = open(ControllerKind::VylUsb);
    // Five bytes of chip and page go before the 256 data bytes. The data counts down from 255 to
    // 0, so bytes in the wrong order or place would show.
    Bytes packet{0x03, 0x00, 0x00, 0x00, 0x02}; // chip 3, page 2
    for (int i = 0; i < 256; ++i)
        packet.push_back(static_cast<std::uint8_t>(255 - i));
    const Bytes echo = vylExchange(vylUsb(0x25, 320, 0x84, packet));
    // The answer repeats the page number, here 2, in bytes 8 and 9.
    EXPECT_EQ((Bytes{0x00, 0x02}), Bytes(echo.begin() + 8, echo.begin() + 10));
    vylExchange(vylUsb(0x21, 64, 0x81, {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01}));
    const Bytes written(packet.begin() + 5, packet.end());
    // Page 2 begins at 2 * 256 = 0x200 in the flash of chip 3.
    EXPECT_EQ(written, c->flash(0x200, 256, 3));
    // Without a chip number, flash() reads the controller's own memory, which must stay erased:
    // the packet may not spill over from the slave.
    EXPECT_EQ(Bytes(256, 0xFF), c->flash(0x200, 256));
    EXPECT_EQ(3, c->commands()[0].chip);
    EXPECT_EQ(3, c->commands()[1].chip);
}

TEST_F(Virtual, PassThroughReadsComeInNumberedChunks)
{
    auto c = open(ControllerKind::VylUsb);
    // Seven bytes in chunks of three come as 3, 3 and 1, followed by an empty chunk. Starting the
    // serial number at 0xFE lets it wrap from 0xFF to 0x00 within these four fetches.
    c->setPassThroughReadData({1, 2, 3, 4, 5, 6, 7});
    c->setPassThroughChunk(3);
    c->setFirstSerialNumber(0xFE);
    // Subcommand 0x02 starts a transfer: id 9, a read length of 0x0007, then the byte to send,
    // 0x40. Subcommand 0x03 with the same id fetches the next chunk.
    vylExchange(vylUsb(0x21, 64, 0xDD, {0x02, 0x09, 0x00, 0x07, 0x40}));
    struct Fetch {
        int serial;
        Bytes data;
    };
    const Fetch fetches[] = {{0xFE, {1, 2, 3}}, {0xFF, {4, 5, 6}}, {0x00, {7}}, {0x01, {}}};
    for (const Fetch& f : fetches) {
        const Bytes a = vylExchange(vylUsb(0x21, 64, 0xDD, {0x03, 0x09}));
        // Nine bytes come before the data, the serial number being the last of them, so the first
        // fetch reports a length of 12 and the empty one 9.
        EXPECT_EQ(9 + f.data.size(), static_cast<std::size_t>(a[1] << 8 | a[2]));
        EXPECT_EQ(f.serial, a[8]);
        EXPECT_EQ(f.data, Bytes(a.begin() + 9, a.begin() + 9 + static_cast<long>(f.data.size())));
    }
    // A new read starts again at the first byte.
    vylExchange(vylUsb(0x21, 64, 0xDD, {0x02, 0x09, 0x00, 0x02}));
    const Bytes a = vylExchange(vylUsb(0x21, 64, 0xDD, {0x03, 0x09}));
    // The data starts over but the serial number runs on, from 0x01 to 0x02. The read length of 2
    // cuts the chunk below its usual three bytes.
    EXPECT_EQ((Bytes{0x02, 1, 2}), Bytes(a.begin() + 8, a.begin() + 11));
    // Seven 0xDD commands were sent, but just the two that start a transfer are logged here; the
    // five fetches are not.
    ASSERT_EQ(2u, c->passThroughCommands().size());
    EXPECT_EQ(9, c->passThroughCommands()[0].transitionId);
    EXPECT_EQ(7, c->passThroughCommands()[0].readLength);
    EXPECT_EQ(Bytes{0x40}, c->passThroughCommands()[0].bytes);
}

TEST_F(Virtual, ModeWordsAndTheReportFlag)
{
    auto c = open(ControllerKind::VylI2c);
    EXPECT_TRUE(c->reportsToOs());
    plainExchange(vylI2c(0x85, {0x01, 0x21})); // 0x2101, swapped on this transport
    EXPECT_FALSE(c->reportsToOs());
    plainExchange(vylI2c(0x85, {0x01, 0x20})); // 0x2001
    EXPECT_TRUE(c->reportsToOs());
    // The log holds the words after swapping, in the order sent. 0x2101 switches the reports off
    // and 0x2001 switches them on again.
    EXPECT_EQ((std::vector<std::uint16_t>{0x2101, 0x2001}), c->modeWords());
}

TEST_F(Virtual, AFaultCanWaitForItsCommand)
{
    auto c = open(ControllerKind::KezUsb);
    // Two dead words that wait for command 0x84. The checksum fault names no command, so the next
    // one takes it, even though the dead words were injected earlier.
    c->injectFault(Fault::DeadWord, 2, 0x84);
    c->injectFault(Fault::BadChecksum);
    EXPECT_EQ(3, c->pendingFaults());
    // The checksum fault does not fail the port calls, so the checks inside plainExchange still
    // hold.
    plainExchange(kezUsb(0x83, {0, 0, 0, 0, 0, 1}));   // takes the checksum fault
    const Bytes a = plainExchange(kezUsb(0x84, {1})); // the first dead word
    EXPECT_EQ((Bytes{0xDE, 0xAD}), Bytes(a.begin() + 5, a.begin() + 7));
    // Three faults less the two taken leaves the second dead word, still waiting for another 0x84.
    EXPECT_EQ(1, c->pendingFaults());
    c->clearFaults();
    EXPECT_EQ(0, c->pendingFaults());
    const auto commands = c->commands();
    EXPECT_EQ(Fault::BadChecksum, commands[0].fault);
    EXPECT_EQ(Fault::DeadWord, commands[1].fault);
}

// Plain answers wait until read, but a soft reset drops them; a feature
// report holds only the answer to the last command.
TEST_F(Virtual, WhichAnswersWait)
{
    auto kez = open(ControllerKind::KezUsb);
    const Bytes mode = kezUsb(0x85, {0x20, 0x01});
    const Bytes reset = kezUsb(0x82, {});
    Bytes answer(64, 0);
    ASSERT_TRUE(port.write(mode.data(), 64, 0).ok());
    ASSERT_TRUE(port.write(mode.data(), 64, 0).ok());
    // The reset drops the two mode answers and then queues its own, so exactly one read succeeds
    // below.
    ASSERT_TRUE(port.write(reset.data(), 64, 0).ok());
    EXPECT_TRUE(port.read(answer.data(), 64, 0).ok());
    EXPECT_EQ(PortResult::TimedOut, port.read(answer.data(), 64, 0).status);

    auto vyl = open(ControllerKind::VylUsb);
    // Writes 9 to word 1; a mask of 0 keeps no old bits. Its answer would have length 12, which
    // tells it apart from the plain answer of length 8.
    const Bytes readWord = vylUsb(0x21, 64, 0x88, {0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0});
    const Bytes recalibrate = vylUsb(0x21, 64, 0x87, {});
    ASSERT_TRUE(port.setFeature(readWord.data(), 64).ok());
    ASSERT_TRUE(port.setFeature(recalibrate.data(), 64).ok());
    answer.assign(64, 0);
    answer[0] = 0x21;
    ASSERT_TRUE(port.getFeature(answer.data(), 64).ok());
    EXPECT_EQ(8, answer[2]); // the plain answer to 0x87, not the word of 0x88
    answer[0] = 0x21;
    // Fetching the answer used it up, so a second fetch finds nothing.
    EXPECT_EQ(PortResult::TimedOut, port.getFeature(answer.data(), 64).status);
    // The Vyl soft reset is not answered.
    const Bytes vylReset = vylUsb(0x21, 64, 0x82, {});
    ASSERT_TRUE(port.setFeature(vylReset.data(), 64).ok());
    EXPECT_EQ(PortResult::TimedOut, port.getFeature(answer.data(), 64).status);
    // The resets are counted even though one was never answered, and the first controller keeps
    // its count after the port has moved on.
    EXPECT_EQ(1, vyl->resetCount());
    EXPECT_EQ(1, kez->resetCount());
}

// A discard drops the answers not yet read, plain or feature; a command
// written after it is answered as usual, also to a read that was already
// waiting for it.
TEST_F(Virtual, ADiscardDropsTheAnswersNotYetRead)
{
    auto kez = open(ControllerKind::KezUsb);
    const Bytes mode = kezUsb(0x85, {0x20, 0x01});
    Bytes answer(64, 0);
    ASSERT_TRUE(port.write(mode.data(), 64, 0).ok());
    ASSERT_TRUE(port.write(mode.data(), 64, 0).ok());
    port.discardInput();
    EXPECT_EQ(PortResult::TimedOut, port.read(answer.data(), 64, 0).status);
    WakeUp wake;
    PortResult got;
    // A time-out of -1 waits without limit. The discard below may run before or during this read;
    // either is fine, because nothing is queued yet and the command is written afterwards.
    std::thread reader([&] { got = port.read(answer.data(), 64, -1, &wake); });
    port.discardInput();
    ASSERT_TRUE(port.write(mode.data(), 64, 0).ok());
    // The reader fills got and answer without a lock, so neither may be looked at before the join.
    reader.join();
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(0xBE, answer[5]);
    EXPECT_EQ(PortResult::TimedOut, port.read(answer.data(), 64, 0).status);

    auto vyl = open(ControllerKind::VylUsb);
    const Bytes recalibrate = vylUsb(0x21, 64, 0x87, {});
    ASSERT_TRUE(port.setFeature(recalibrate.data(), 64).ok());
    port.discardInput();
    answer.assign(64, 0);
    answer[0] = 0x21;
    EXPECT_EQ(PortResult::TimedOut, port.getFeature(answer.data(), 64).status);
    // The discard took the answer, not the command: the recalibration still counts.
    EXPECT_EQ(1, vyl->recalibrationCount());
}

// Blocking calls end on an answer, on the caller's wake-up or on a release.
TEST_F(Virtual, BlockingCallsEndOnTheirEvent)
{
    auto c = open(ControllerKind::KezUsb);
    WakeUp wake;
    Bytes answer(64, 0);
    PortResult got;
    // The write may come before or after this read starts, since an answer stays queued until it
    // is read.
    std::thread reader([&] { got = port.read(answer.data(), 64, -1, &wake); });
    const Bytes reset = kezUsb(0x82, {});
    ASSERT_TRUE(port.write(reset.data(), 64, 0).ok());
    reader.join();
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(0xBE, answer[5]);

    std::thread waiting([&] { got = port.read(answer.data(), 64, -1, &wake); });
    // The read may not have started yet. The wake-up stays set until reset(), so it is not lost in
    // that case.
    wake.set();
    waiting.join();
    EXPECT_EQ(PortResult::Woken, got.status);
    // Left set, it would end the writer below as Woken before the hang is released.
    wake.reset();

    c->injectFault(Fault::Hang);
    // Taken before the writer starts; otherwise its frame could already be counted and the loop
    // would never end.
    const std::size_t before = c->frames().size();
    std::thread writer([&] { got = port.write(reset.data(), 64, -1, &wake); });
    // Waiting here also makes sure that the writer takes the hang, and not the write made by this
    // thread.
    while (c->frames().size() == before) // the writer has met the hang
        std::this_thread::yield();
    // While it hangs, writes with a time-out time out at once.
    EXPECT_EQ(PortResult::TimedOut, port.write(reset.data(), 64, 0).status);
    c->releaseHang();
    writer.join();
    EXPECT_EQ(PortResult::Failed, got.status);
    EXPECT_EQ(EIO, got.error);
    EXPECT_TRUE(port.write(reset.data(), 64, 0).ok());
    // Of the four resets written, the hung one and the timed-out one were not carried out.
    EXPECT_EQ(2, c->resetCount());
}

TEST_F(Virtual, WhatEachKindAdvertises)
{
    struct Case {
        ControllerKind kind;
        std::uint16_t pid;
        std::vector<ReportItem> input, output, feature;
        bool usb;
    };
    // Each report is its id and its size without the id byte: 63 stands for the 64-byte frames and
    // 57 for the 58-byte ones. The Vyl USB features advertise 1788 whatever size the port takes
    // for them.
    const Case cases[] = {
        {ControllerKind::VylUsb, 0x0101, {}, {}, {{0x2D, 1788}, {0x21, 1788}, {0x25, 1788}, {0x29, 1788}}, true},
        {ControllerKind::KezUsb, 0x0201, {{0x0A, 63}}, {{0x09, 63}}, {}, true},
        {ControllerKind::KezI2c, 0x0202, {{0x0A, 57}}, {{0x09, 57}}, {}, false},
        {ControllerKind::VylI2c, 0x0102, {{0x0A, 114}, {0x0C, 114}}, {{0x09, 57}}, {}, false},
        {ControllerKind::KezBridge, 0x3A21, {{0x35, 126}, {0x0A, 126}}, {{0x53, 126}, {0x09, 126}}, {}, true},
        {ControllerKind::VylBridge, 0x3A22, {{0x35, 126}, {0x0A, 126}}, {{0x53, 126}, {0x09, 126}}, {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(kindName(k.kind));
        EXPECT_EQ(k.kind, kindFromName(kindName(k.kind)));
        auto c = VirtualHidRegistry::instance().add(k.kind);
        const RawHidInterface h = c->describe();
        EXPECT_EQ(c->path(), h.path);
        EXPECT_EQ(platform::kVirtualVendorId, h.vid);
        EXPECT_EQ(k.pid, h.pid);
        EXPECT_EQ(k.input, h.input);
        EXPECT_EQ(k.output, h.output);
        EXPECT_EQ(k.feature, h.feature);
        // rfind with position 0 looks at the start alone, so this is a prefix test: USB kinds have
        // a location of this form and the I2C kinds do not.
        EXPECT_EQ(k.usb, h.location1.rfind("Port_#", 0) == 0) << h.location1;
        EXPECT_EQ(k.kind == ControllerKind::VylUsb, !h.comNumber.empty());
    }
    // Each USB controller hangs on a port of its own.
    const auto all = VirtualHidRegistry::instance().list();
    // The loop left all six controllers registered in table order, so 1 is KezUsb and 4 is
    // KezBridge, both on USB.
    EXPECT_NE(all[1].location1, all[4].location1);
    EXPECT_FALSE(kindFromName("kez"));
}

TEST_F(Virtual, TheSerialPortIsThereWhileTheControllerIs)
{
    // Declared outside the block because the number is looked up again after the controller has
    // gone.
    std::string number, path;
    {
        VirtualControllerConfig config;
        config.kind = ControllerKind::VylUsb;
        config.comNumber = "41";
        auto c = VirtualHidRegistry::instance().add(config);
        number = c->comNumber();
        path = c->comPortPath();
        EXPECT_EQ("41", number);
        EXPECT_EQ(path, serialPortPath("41"));
        SerialPort serial;
        EXPECT_EQ(0, serial.open(serialPortPath(number)));
        // The registry is one owner and c another, so the controller goes away at the end of the
        // block and not here.
        VirtualHidRegistry::instance().clear();
    }
    EXPECT_EQ("/dev/ttyACM41", serialPortPath(number));
    VirtualControllerConfig none;
    none.kind = ControllerKind::VylUsb;
    // A Vyl USB controller has a serial port unless the configuration turns it off; then both the
    // number and the path are empty.
    none.comPort = false;
    auto c = VirtualHidRegistry::instance().add(none);
    EXPECT_EQ("", c->comNumber());
    EXPECT_EQ("", c->comPortPath());
}

TEST_F(Virtual, TheFirmwareIdLivesInFlash)
{
    auto kez = VirtualHidRegistry::instance().add(ControllerKind::KezUsb);
    auto vyl = VirtualHidRegistry::instance().add(ControllerKind::VylUsb);
    kez->setFirmwareId({1, 2, 3});
    vyl->setFirmwareId({4, 5});
    // The id is ordinary flash content, at 0xC000 for this kind and at 0x4000 for VylUsb.
    EXPECT_EQ((Bytes{1, 2, 3}), kez->flash(0xC000, 3));
    EXPECT_EQ((Bytes{4, 5}), vyl->flash(0x4000, 2));
    // Asking for more bytes than were set reads on into erased flash, hence the 0xFF.
    EXPECT_EQ((Bytes{4, 5, 0xFF}), vyl->firmwareId(3));
}

} // namespace
