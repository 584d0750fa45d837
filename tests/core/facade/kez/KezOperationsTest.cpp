// The Kez family's operations on the Kez virtual controllers, booted with the
// shipped command database: the frames of docs/wire-layout.md, results,
// retries and printed lines under injected faults, the pauses asked for, and
// which argument components each operation deletes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/facade/ChipOpsTestSupport.h"

using namespace chipops_test;
using Qel::Model::QelCoreException;
using virtual_test::sequence;
using virtual_test::operator+;

namespace {

// Boots Kez over USB for each test; tests for the other kinds call reboot. The helpers written()
// and freed() hand over what has gathered since their last call and start afresh, while printed
// holds the output of the latest run, so the order of the checks matters.
class KezTest : public ChipOpsTest {
protected:
    void SetUp() override
    {
        // The core must be booted first, since noDelays changes settings of the booted core. Tests
        // that reboot and then write call it again for the same reason.
        boot(ControllerKind::KezUsb);
        noDelays();
    }
    // The bytes of an image: 0, 1, 2, ...
    static Bytes image(int size) { return sequence(0, size); }
    // A burst write prints one dot for each packet that passed, so n dots stand for n packets.
    std::string dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }
};

TEST_F(KezTest, SingleCommandsSendTheirFramesAndFreeTheirArguments)
{
    // The frame carries the address, the value and the mask, four bytes each. With a mask of zeros
    // all four bytes of the old word are replaced. The value buffer is not among the freed names:
    // the operation deletes the address and the mask only.
    vc->setRamWord(0x100, 0xFFFF0000);
    Component* value = buffer(virtual_test::hex("11 22 33 44"));
    EXPECT_EQ(1, run("READ_WRITE", address(0x100), value, tracked(provider().dataMask(0, 0, 0, 0), "DataMask")));
    EXPECT_EQ((std::vector<std::string>{frameText("09 0F CF 88 00 00 01 00 11 22 33 44 00 00 00 00")}), written());
    EXPECT_EQ(0x11223344u, vc->ramWord(0x100));
    EXPECT_EQ((std::vector<std::string>{"Address", "DataMask"}), freed());

    freed();
    EXPECT_EQ(1, run("CTL_CHANGE_MODE", mode(0x2001)));
    EXPECT_EQ(1, run("CTL_SOFT_RESET"));
    EXPECT_EQ(1, run("CTL_RECALIBRATION"));
    // The second byte of a frame counts itself and what follows: 05 for a mode word of two bytes,
    // 03 for a command without data.
    EXPECT_EQ((std::vector<std::string>{frameText("09 05 6D 85 20 01"), frameText("09 03 CA 82"),
                                        frameText("09 03 6F 87")}),
              written());
    EXPECT_EQ((std::vector<std::uint16_t>{0x2001}), vc->modeWords());
    EXPECT_EQ(1, vc->resetCount());
    EXPECT_EQ(1, vc->recalibrationCount());
    EXPECT_EQ((std::vector<std::string>{"Mode"}), freed());

    // A refused command gives 0 and still frees.
    for (const char* op : {"CTL_CHANGE_MODE", "CTL_SOFT_RESET", "CTL_RECALIBRATION", "READ_WRITE"}) {
        SCOPED_TRACE(op);
        // Drops the names left by the previous round, so that the check below sees this
        // operation's deletions only.
        freed();
        // One dead answer is enough to make each of these operations return 0, because a dead
        // answer is not retried.
        vc->injectFault(Fault::DeadWord);
        if (std::string(op) == "CTL_CHANGE_MODE") {
            EXPECT_EQ(0, run(op, mode(0x2101)));
            EXPECT_EQ((std::vector<std::string>{"Mode"}), freed());
        } else if (std::string(op) == "READ_WRITE") {
            EXPECT_EQ(0, run(op, address(0x100), buffer(4), tracked(provider().dataMask(1, 1, 1, 1), "DataMask")));
            EXPECT_EQ((std::vector<std::string>{"Address", "DataMask"}), freed());
        } else {
            EXPECT_EQ(0, run(op));
        }
    }
}

TEST_F(KezTest, ModeWordsTravelUnswappedOverHidOverI2c)
{
    // The mode word goes out as 20 01, in the same order as over USB; the two frames differ only
    // in their third byte, 5C here and 6D there.
    reboot(ControllerKind::KezI2c);
    EXPECT_EQ(1, run("CTL_CHANGE_MODE", mode(0x2001)));
    EXPECT_EQ((std::vector<std::string>{frameText("09 05 5C 85 20 01")}), written());
}

// One run of CTL_REPORT_TO_OS: the faults meet its 0x85 commands one by one, so a passing entry is
// needed to let a command through before a later one is refused.
struct ReportRow {
    ControllerKind kind;
    int flag;
    std::vector<Fault> faults; // on 0x85, in order; StatusEEEEBadChecksum passes
    std::vector<std::string> frames;
    int result;
    std::vector<int> pauses;
};

// A try sends w2 and then w1, and starts again from w2 if either is refused, up to three tries.
// The bridge has a third word, w0, sent last when switching on and first when switching off.
TEST_F(KezTest, ReportToOsSendsItsWordsAndPauses)
{
    const std::string on2 = frameText("09 05 C7 85 09 50"), on1 = frameText("09 05 F9 85 01 20"),
                      on0 = frameText("09 05 B5 85 0F 01");
    // Off differs from on in the lowest bit of each word, but not in the same direction: w2 and w1
    // have it set for off (0951, 0121), while w0 has it clear (0F00).
    const std::string off2 = frameText("09 05 E6 85 09 51"), off1 = frameText("09 05 D8 85 01 21"),
                      off0 = frameText("09 05 94 85 0F 00");
    const Fault pass = Fault::StatusEEEEBadChecksum, dead = Fault::DeadWord;
    const std::vector<ReportRow> rows = {
        {ControllerKind::KezUsb, 1, {}, {on2, on1}, 1, {9}},
        {ControllerKind::KezUsb, 0, {}, {off2, off1}, 1, {9}},
        {ControllerKind::KezBridge, 1, {}, {on2, on1, on0}, 1, {9}},
        {ControllerKind::KezBridge, 0, {}, {off0, off2, off1}, 1, {9}},
        // w2 refused twice, then both words pass.
        {ControllerKind::KezUsb, 0, {dead, dead}, {off2, off2, off2, off1}, 1, {7, 7, 9}},
        // w1 refused on every try: a pause after the last try too.
        {ControllerKind::KezUsb, 1, {pass, dead, pass, dead, pass, dead}, {on2, on1, on2, on1, on2, on1}, 0, {7, 7, 7}},
        // The closing w0 refused: the tries' result stands, without the settling pause.
        {ControllerKind::KezBridge, 1, {pass, pass, dead}, {on2, on1, on0}, 1, {}},
        // The opening w0 refused: nothing else is sent.
        {ControllerKind::KezBridge, 0, {dead}, {off0}, 0, {}},
    };
    for (const ReportRow& r : rows) {
        SCOPED_TRACE(platform::kindName(r.kind) + " flag " + std::to_string(r.flag) + " faults " +
                     std::to_string(r.faults.size()));
        reboot(r.kind);
        // Two different values tell the pauses apart in the list: 7 follows a failed try, 9
        // follows success. They are set after the reboot because they belong to the core just
        // booted.
        core.setOperationAttr("DelayRetry", "7", "CTL_REPORT_TO_OS");
        core.setOperationAttr("DelaySetting", "9", "CTL_REPORT_TO_OS");
        for (Fault f : r.faults)
            vc->injectFault(f, 1, 0x85);
        freed();
        EXPECT_EQ(r.result, run("CTL_REPORT_TO_OS", isReport(r.flag)));
        EXPECT_EQ(r.frames, written());
        EXPECT_EQ(r.pauses, sleeps.take());
        EXPECT_EQ((std::vector<std::string>{"IsReport"}), freed());
    }
}

TEST_F(KezTest, ReportToOsRefusesAnotherFlag)
{
    // The flag is checked before the first word is sent, so a refusal leaves the chip's reporting
    // as it was.
    EXPECT_EQ("Unknow boolean setting in ReportToOS_Kez", refusal("CTL_REPORT_TO_OS", isReport(2)));
    EXPECT_TRUE(written().empty());
}

TEST_F(KezTest, BurstReadAsksFor52BytesAtATime)
{
    // 60 bytes take two requests. The second one starts at 0x1034 and still asks for a full 0x34
    // bytes, although only the last 8 are wanted; the buffer must come back with exactly 60.
    vc->setFlash(0x1000, sequence(0, 60));
    Component* out = buffer(60);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(60), out));
    EXPECT_EQ((std::vector<std::string>{frameText("09 09 AC 86 00 00 10 00 00 34"),
                                        frameText("09 09 C9 86 00 00 10 34 00 34")}),
              written());
    EXPECT_EQ(sequence(0, 60), Bytes(out->data().begin(), out->data().end()));
    EXPECT_EQ((std::vector<std::string>{"Address", "SuffixLen"}), freed());

    // RAM words: the address counts 4-byte words.
    for (std::uint32_t i = 0; i < 26; ++i)
        vc->setRamWord(i, 0x01020304u * (i + 1));
    // 104 bytes are two requests of 52. As 52 bytes are 13 words, the second address is 0x5000000D
    // and not 0x50000034.
    out = buffer(104);
    EXPECT_EQ(1, run("BURST_READ", address(0x50000000), length(104), out));
    EXPECT_EQ((std::vector<std::string>{frameText("09 09 9F 86 50 00 00 00 00 34"),
                                        frameText("09 09 CE 86 50 00 00 0D 00 34")}),
              written());
    EXPECT_EQ(virtual_test::hex("01 02 03 04 02 04 06 08"), Bytes(out->data().begin(), out->data().begin() + 8));
    // Bytes 100 to 103 are word 25, which holds 26 times 01020304, that is 1A 34 4E 68, with the
    // high byte first.
    EXPECT_EQ(virtual_test::hex("1A 34 4E 68"), Bytes(out->data().begin() + 100, out->data().end()));

    // Nothing to read: nothing sent, the arguments freed.
    freed();
    out = buffer(0);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(0), out));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ((std::vector<std::string>{"Address", "SuffixLen"}), freed());
}

// Three failures end a read, wherever they occur; a good request in between does not reset the
// count. A failed request is repeated at the same address as long as the limit is not reached.
TEST_F(KezTest, BurstReadCountsFailuresOverTheWholeRead)
{
    const Fault pass = Fault::StatusEEEEBadChecksum, dead = Fault::DeadWord;
    // The analyser's line for the dead word, then the read's own.
    auto failed = [](int address) { return "ACK is dead\nread " + std::to_string(address) + " fail in readKez\n"; };
    struct Row {
        std::vector<Fault> faults;
        int bytes;
        int result;
        std::string printed;
        int requests;
    };
    // In the first row addresses 4096 and 4148 each fail once and then pass, and 4200 brings the
    // third failure: five requests for a read of five blocks that stops in its third. In the
    // second row one repeat and the next block make three requests.
    const std::vector<Row> rows = {
        // The third failure ends the read although requests in between passed.
        {{dead, pass, dead, pass, dead}, 52 * 5, 0, failed(4096) + failed(4148) + failed(4200), 5},
        // The result is that of the last request.
        {{dead}, 104, 1, failed(4096), 3},
        {{dead, dead, dead}, 104, 0, failed(4096) + failed(4096) + failed(4096), 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.printed);
        // Tied to 0x86, the read command, and queued in order, so each entry decides the answer to
        // one request.
        for (Fault f : r.faults)
            vc->injectFault(f, 1, 0x86);
        Component* out = buffer(static_cast<std::size_t>(r.bytes));
        EXPECT_EQ(r.result, run("BURST_READ", address(0x1000), length(static_cast<std::uint32_t>(r.bytes)), out));
        EXPECT_EQ(r.printed, printed);
        EXPECT_EQ(static_cast<std::size_t>(r.requests), written().size());
    }
}

TEST_F(KezTest, SlaveReadsAddressTheChipAndLeaveTheReadAsItWas)
{
    // The last argument places the bytes in the flash of chip 2, so a read from the main chip
    // would not find them.
    vc->setFlash(0x1000, sequence(0x40, 52), 2);
    Component* out = buffer(52);
    EXPECT_EQ(1, run("BURST_READ_S", address(0x1000), length(52), chip(2), out));
    // The slave command has one byte more than the plain one: the chip number, 02, sits between
    // the command code and the address.
    EXPECT_EQ((std::vector<std::string>{frameText("09 0A D9 86 02 00 00 10 00 00 34")}), written());
    EXPECT_EQ(sequence(0x40, 52), Bytes(out->data().begin(), out->data().end()));
    // The slave read works through the attributes of BURST_READ, so they must be back at "0"
    // afterwards, or the next plain read would go to the chip.
    EXPECT_EQ("0", core.operationAttr("BURST_READ", "IsReadSlave"));
    EXPECT_EQ("0", core.operationAttr("BURST_READ", "ChipAddress"));
    EXPECT_EQ((std::vector<std::string>{"Address", "ChipAddress", "SuffixLen"}), freed());

    // Any slave text but "0" picks the slave command; only "1" fills in the
    // chip, so the field keeps the chip the last slave read wrote.
    core.setOperationAttr("IsReadSlave", "2", "BURST_READ");
    core.setOperationAttr("ChipAddress", "3", "BURST_READ");
    out = buffer(52);
    EXPECT_EQ(1, run("BURST_READ", address(0x1000), length(52), out));
    // written() has emptied the log since the slave read, so this is the new read alone. It goes
    // to chip 2, the one left in the field, and not to the 3 set just above.
    ASSERT_EQ(1u, vc->commands().size());
    EXPECT_EQ(2, vc->commands()[0].chip);
}

TEST_F(KezTest, BurstWriteSendsBlockInfoPacketsAndFlash)
{
    // Eight bytes: one packet of the source's 4-byte groups reversed.
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(8), data(image(8))));
    const std::vector<std::string> frames = written();
    // A block is sent as block info (0x83), its data packets (0x84) and the flash command (0x81),
    // in this order.
    ASSERT_EQ(3u, frames.size());
    EXPECT_EQ(frameText("09 0B 97 84 03 02 01 00 07 06 05 04"), frames[1]);
    EXPECT_EQ(frameText("09 03 A9 81"), frames[2]);
    EXPECT_EQ((std::vector<std::string>{"Address", "SerialData", "SuffixLen"}), freed());
    EXPECT_EQ("Address = 00000000 number of package = 1\n.0x81 success\n", printed);
    // The flash command runs with the core's IOInterval raised, which is put back.
    EXPECT_EQ((std::vector<int>{10}), sleeps.take());
    core.setOperationAttr("IOIntervalOf81", "1000", "BURST_WRITE");
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(64), data(image(64))));
    // A packet holds up to 56 bytes, so 64 bytes need two, the count at the end of the block info
    // frame.
    EXPECT_EQ(frameText("09 09 39 83 00 00 00 00 00 02"), written().front());
    // The 10 is the pause after packet 0; the 1000 comes from the flash command, the only one to
    // run with the raised interval.
    EXPECT_EQ((std::vector<int>{10, 1000}), sleeps.take());
    EXPECT_EQ("0", core.attribute("IOInterval"));
}

TEST_F(KezTest, BurstWriteOfTwoBlocksRoundTrips)
{
    // 8196 bytes with RamSize 8: a block of 8192 bytes and one of 4 bytes;
    // the top four bits of the address are not used.
    EXPECT_EQ(1, run("BURST_WRITE", address(0xF0000000), length(8196), data(image(8196))));
    // 8192 bytes make 146 full packets of 56 bytes and one of 16, hence 147. The remaining 4 bytes
    // form a block of their own with all three commands.
    std::vector<int> expected = {0x83};
    expected.insert(expected.end(), 147, 0x84);
    expected.push_back(0x81);
    expected.insert(expected.end(), {0x83, 0x84, 0x81});
    EXPECT_EQ(expected, codes());
    // Index 149 comes after one block info, 147 packets and one flash command, so it is the second
    // block's info: address 0x2000, one packet.
    EXPECT_EQ(frameText("09 09 14 83 00 00 20 00 00 01"), written()[149]);
    EXPECT_EQ("Address = 00000000 number of package = 147\n" + dots(147) +
                  "0x81 success\nAddress = 00002000 number of package = 1\n.0x81 success\n",
              printed);
    // After packets 0, 40, 80 and 120 of the first block and packet 0 of the second.
    EXPECT_EQ((std::vector<int>{10, 10, 10, 10, 10}), sleeps.take());
    EXPECT_EQ(image(8196), vc->flash(0, 8196));
}

TEST_F(KezTest, TheWholeRamSizeRoundTripsOnEachKind)
{
    const Bytes ram = sequence(0x33, 8192);
    for (ControllerKind kind : {ControllerKind::KezUsb, ControllerKind::KezI2c, ControllerKind::KezBridge}) {
        SCOPED_TRACE(platform::kindName(kind));
        reboot(kind);
        noDelays();
        // The source stands for a whole file: its bytes are taken at the same offset as the flash
        // address. That is why 0x4000 filler bytes precede the data that is to be written.
        EXPECT_EQ(1, run("BURST_WRITE", address(0x4000), length(8192), data(Bytes(0x4000, 0) + ram)));
        EXPECT_EQ(ram, vc->flash(0x4000, 8192));
        Component* out = buffer(8192);
        EXPECT_EQ(1, run("BURST_READ", address(0x4000), length(8192), out));
        EXPECT_EQ(ram, Bytes(out->data().begin(), out->data().end()));
    }
}

TEST_F(KezTest, PacketsOverHidOverI2cCarryTheirLength)
{
    reboot(ControllerKind::KezI2c);
    noDelays();
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(8), data(image(8))));
    // Over I2C a packet for the main chip has a two-byte length, 00 08, before the data. The slave
    // packet checked next has the chip number in that place and no length, so it is one byte
    // shorter.
    EXPECT_EQ(frameText("09 0D 48 84 00 08 03 02 01 00 07 06 05 04"), written()[1]);
    EXPECT_EQ(1, run("BURST_WRITE_S", address(0), length(8), data(image(8)), chip(2)));
    EXPECT_EQ(frameText("09 0C EA 84 02 03 02 01 00 07 06 05 04"), written()[1]);
    EXPECT_EQ(image(8), vc->flash(0, 8, 2));
}

TEST_F(KezTest, BurstWriteChecksTheRangeBeforeSendingAnything)
{
    // The end of the span counts, not its length: 109 bytes would be enough for 100, but 0x10 +
    // 100 is 116.
    EXPECT_EQ("The update address is larger than (BIN)file\n",
              refusal("BURST_WRITE", address(0x10), length(100), data(image(109))));
    EXPECT_TRUE(written().empty());

    // A length of zero is a success that sends nothing, even with an address past the end of the
    // empty source, and the arguments are still deleted.
    EXPECT_EQ(1, run("BURST_WRITE", address(0x10), length(0), data({})));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ((std::vector<std::string>{"Address", "SerialData", "SuffixLen"}), freed());
}

TEST_F(KezTest, BurstWriteRefusesALengthThatIsNotAMultipleOf4)
{
    // A packet's last group would carry the bytes after the span: refused
    // before anything is sent, the arguments left to the caller.
    struct Row {
        const char* op;
        std::uint32_t bytes;
    };
    // 6 is a short span within one packet and 4099 one of many packets. The source of 0x2000 bytes
    // covers both from 0x100 on, so the range check cannot be what refuses them.
    for (const Row& r : {Row{"BURST_WRITE", 6}, Row{"BURST_WRITE", 4099}, Row{"BURST_WRITE_S", 6},
                         Row{"BURST_WRITE_S", 4099}}) {
        SCOPED_TRACE(std::string(r.op) + " " + std::to_string(r.bytes));
        const std::string error = std::string(r.op) == "BURST_WRITE_S"
                                      ? refusal(r.op, address(0x100), length(r.bytes), data(image(0x2000)), chip(1))
                                      : refusal(r.op, address(0x100), length(r.bytes), data(image(0x2000)));
        EXPECT_EQ("The update length is not a multiple of 4\n", error);
        EXPECT_TRUE(written().empty());
        // 0xFF is what unwritten flash reads as. 4100 bytes reach past the longer span, and both
        // chips are looked at because a slave write would land on chip 1.
        EXPECT_EQ(Bytes(4100, 0xFF), vc->flash(0x100, 4100));
        EXPECT_EQ(Bytes(4100, 0xFF), vc->flash(0x100, 4100, 1));
    }
}

TEST_F(KezTest, WholeGroupLengthsAreWrittenAsBefore)
{
    // Lengths of whole 4-byte groups go out exactly as they always did.
    const Bytes source = sequence(5, 4096);
    EXPECT_EQ(1, run("BURST_WRITE", address(0x100), length(4), data(Bytes(0x100, 0) + source)));
    EXPECT_EQ((std::vector<std::string>{frameText("09 09 EE 83 00 00 01 00 00 01"), frameText("09 07 86 84 08 07 06 05"),
                                        frameText("09 03 A9 81")}),
              written());
    // The fifth byte still reads FF, so nothing was written past the four bytes asked for.
    EXPECT_EQ(virtual_test::hex("05 06 07 08 FF"), vc->flash(0x100, 5));

    EXPECT_EQ(1, run("BURST_WRITE", address(0x100), length(4096), data(Bytes(0x100, 0) + source)));
    const std::vector<std::string> frames = written();
    // 4096 bytes are 73 packets of 56 and one of 8, so 74 packets (0x4A in the block info), with
    // the block info and the flash command around them.
    ASSERT_EQ(76u, frames.size());
    EXPECT_EQ(frameText("09 09 41 83 00 00 01 00 00 4A"), frames[0]);
    EXPECT_EQ(frameText("09 3B 7B 84 08 07 06 05 0C 0B 0A 09 10 0F 0E 0D 14 13 12 11 18 17 16 15 1C 1B 1A 19 20 1F 1E "
                        "1D 24 23 22 21 28 27 26 25 2C 2B 2A 29 30 2F 2E 2D 34 33 32 31 38 37 36 35 3C 3B 3A 39"),
              frames[1]);
    // The last packet starts at source offset 4088, where the counting bytes are FD FE FF 00 and
    // then 01 02 03 04; each group of four goes out reversed.
    EXPECT_EQ(frameText("09 0B FD 84 00 FF FE FD 04 03 02 01"), frames[74]);
    EXPECT_EQ(frameText("09 03 A9 81"), frames[75]);
    EXPECT_EQ(source, vc->flash(0x100, 4096));
}

// A failed block is sent again from its block info, as often as BlockRetry allows. A new pass
// resumes at the block that failed, so block 0 is not sent twice.
TEST_F(KezTest, BurstWritePassesAndRetries)
{
    const Fault pass = Fault::StatusEEEEBadChecksum, dead = Fault::DeadWord;
    // With RamSize 1 a block is 1024 bytes, which takes 19 packets; the second block of the
    // 1032-byte rows then starts at 0x400 and has one packet of 8 bytes.
    const std::string block0 = "Address = 00000000 number of package = 19\n" + dots(19);
    const std::string block1 = "Address = 00000400 number of package = 1\n.";
    const std::string dead1 = "ACK is dead\n"; // the analyser's line
    // code is the command the faults are tied to, so a row can fail the block info, a packet or
    // the flash command.
    struct Row {
        std::string name;
        std::string blockRetry, allRetry;
        int code;
        std::vector<Fault> faults;
        int bytes;
        int result;
        std::string printed;
    };
    const std::vector<Row> rows = {
        {"block info", "1", "1", 0x83, {dead}, 8, 0,
         "Address = 00000000 number of package = 1\n" + dead1 + "Send update info fail\nupdate block fail\n"},
        {"packet", "1", "1", 0x84, {dead}, 8, 0,
         "Address = 00000000 number of package = 1\n" + dead1 + "Update data fail\nupdate block fail\n"},
        {"flash", "1", "1", 0x81, {dead}, 8, 0,
         "Address = 00000000 number of package = 1\n." + dead1 + "Flash block fail\nupdate block fail\n"},
        {"flash once of two tries", "2", "1", 0x81, {dead}, 8, 1,
         "Address = 00000000 number of package = 1\n." + dead1 + "Flash block fail\n"
         "Address = 00000000 number of package = 1\n.0x81 success\n"},
        // Block 1 fails after block 0: a new pass tries block 1 once more.
        {"second block", "1", "1", 0x81, {pass, dead, dead}, 1032, 0,
         block0 + "0x81 success\n" + block1 + dead1 + "Flash block fail\n" + block1 + dead1 + "Flash block fail\nupdate block fail\n"},
        {"second block, two passes", "1", "2", 0x81, {pass, dead, dead}, 1032, 1,
         block0 + "0x81 success\n" + block1 + dead1 + "Flash block fail\n" + block1 + dead1 + "Flash block fail\nupdate block fail\n" +
             block1 + "0x81 success\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Attributes stay set from one run to the next, so each row sets all three and does not
        // depend on the row before.
        core.setOperationAttr("RamSize", "1", "BURST_WRITE");
        core.setOperationAttr("BlockRetry", r.blockRetry, "BURST_WRITE");
        core.setOperationAttr("AllRetry", r.allRetry, "BURST_WRITE");
        for (Fault f : r.faults)
            vc->injectFault(f, 1, r.code);
        EXPECT_EQ(r.result, run("BURST_WRITE", address(0), length(static_cast<std::uint32_t>(r.bytes)),
                                data(image(r.bytes))));
        EXPECT_EQ(r.printed, printed);
        // Every planned fault was met, so the retries went as far as the row says and nothing is
        // left to disturb the next one.
        EXPECT_EQ(0, vc->pendingFaults());
        // This loop never calls written(), so without clearing here the check for an empty log
        // after the last run would see these frames.
        vc->clearLog();
    }
    // No pass at all writes nothing, and says so.
    core.setOperationAttr("AllRetry", "0", "BURST_WRITE");
    EXPECT_EQ(0, run("BURST_WRITE", address(0), length(8), data(image(8))));
    EXPECT_TRUE(written().empty());
}

TEST_F(KezTest, BurstWriteWithoutBlockInfo)
{
    // Switching NeedRecal off drops the 0x83 frame only; packets and flash command follow as usual
    // and the data still arrives.
    core.setOperationAttr("NeedRecal", "0", "BURST_WRITE");
    EXPECT_EQ(1, run("BURST_WRITE", address(0), length(8), data(image(8))));
    EXPECT_EQ((std::vector<int>{0x84, 0x81}), codes());
    EXPECT_EQ(image(8), vc->flash(0, 8));
}

TEST_F(KezTest, SlaveWriteAddressesTheChip)
{
    EXPECT_EQ(1, run("BURST_WRITE_S", address(0x100), length(16), data(image(0x110)), chip(2)));
    // All three commands of the block must name chip 2; one without it would go to the main chip.
    EXPECT_EQ((std::vector<int>{2, 2, 2}), [&] {
        std::vector<int> chips;
        for (const platform::CommandRecord& c : vc->commands())
            chips.push_back(c.chip);
        return chips;
    }());
    // The source is 0x110 bytes, just enough for 16 bytes at offset 0x100, where its byte values
    // have wrapped round to 0. The main chip must stay unwritten at the same address.
    EXPECT_EQ(sequence(0, 16), vc->flash(0x100, 16, 2));
    EXPECT_EQ(Bytes(16, 0xFF), vc->flash(0x100, 16));
    EXPECT_EQ("0", core.operationAttr("BURST_WRITE", "IsReadSlave"));
    EXPECT_EQ((std::vector<std::string>{"Address", "ChipAddress", "SerialData", "SuffixLen"}), freed());
}

TEST_F(KezTest, ReadAndWriteSwitchTheReportsOffAround)
{
    vc->setFlash(0x2000, sequence(7, 20));
    Component* out = buffer(20);
    EXPECT_EQ(1, run("READ", address(0x2000), length(20), out));
    EXPECT_EQ((std::vector<int>{0x85, 0x85, 0x86, 0x85, 0x85}), codes());
    // READ switches the reports off with 0951 and 0121 before the read and on again with 0950 and
    // 0120 after it.
    EXPECT_EQ((std::vector<std::uint16_t>{0x0951, 0x0121, 0x0950, 0x0120}), vc->modeWords());
    EXPECT_EQ(sequence(7, 20), Bytes(out->data().begin(), out->data().end()));
    EXPECT_EQ((std::vector<std::string>{"Address", "SuffixLen"}), freed());

    struct Row {
        const char* op;
        bool slave;
        bool flashFails;
        int result;
        std::vector<int> codes;
    };
    // WRITE does not switch the reports on again but ends with a reset, 0x82. When flashing fails,
    // WRITE stops without the reset, whereas WRITE_S sends it all the same; both return 0.
    const std::vector<Row> rows = {
        {"WRITE", false, false, 1, {0x85, 0x85, 0x83, 0x84, 0x81, 0x82}},
        {"WRITE", false, true, 0, {0x85, 0x85, 0x83, 0x84, 0x81}},
        {"WRITE_S", true, false, 1, {0x85, 0x85, 0x83, 0x84, 0x81, 0x82}},
        {"WRITE_S", true, true, 0, {0x85, 0x85, 0x83, 0x84, 0x81, 0x82}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.op) + (r.flashFails ? " failing" : ""));
        vc->clearLog();
        freed();
        if (r.flashFails)
            vc->injectFault(Fault::DeadWord, 1, 0x81);
        const int result = r.slave ? run(r.op, address(0), length(8), data(image(8)), chip(1))
                                   : run(r.op, address(0), length(8), data(image(8)));
        EXPECT_EQ(r.result, result);
        EXPECT_EQ(r.codes, codes());
        // The slave form has the chip address as a fourth argument to delete. The counts are the
        // same whether or not flashing failed.
        EXPECT_EQ(r.slave ? 4u : 3u, freed().size());
    }
}

TEST_F(KezTest, ACompositeThatFailsLeavesItsArgumentsToTheCaller)
{
    // The range error of the inner burst write comes out of the composite with its text unchanged,
    // here because 10 source bytes cannot cover a length of 100.
    EXPECT_EQ("The update address is larger than (BIN)file\n",
              refusal("WRITE", address(0), length(100), data(image(10))));
    EXPECT_EQ("The update address is larger than (BIN)file\n",
              refusal("WRITE_S", address(0), length(100), data(image(10)), chip(1)));
}

} // namespace
