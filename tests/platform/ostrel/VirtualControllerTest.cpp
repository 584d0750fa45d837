// libostrel's calls over the virtual controller, its RAM image file, and the
// test interface's call log and failure injection.

#include "platform/ostrel/Ostrel.h"
#include "platform/ostrel/VirtualController.h"

#include "tests/Fixtures.h"
#include "tests/common/textfile/NonRegularFiles.h"
#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ostrel::Function;
using ostrel::VirtualController;
using Bytes = std::vector<unsigned char>;

// The device is one instance for the whole process, so it is reset before and after each test;
// words, handles, faults or a hook left behind would otherwise reach the next one.
class VirtualOstrel : public ::testing::Test {
protected:
    void SetUp() override { device().reset(); }
    void TearDown() override { device().reset(); }

    static VirtualController& device() { return VirtualController::instance(); }

    // A plugged-in device opened once; its handle.
    OstrelHandle openPlugged()
    {
        // Must come before the open, which returns -1 while nothing is plugged in.
        device().plugIn();
        OstrelHandle h = IO_OpenDevice(0);
        EXPECT_GT(h, 0);
        // Drops the open from the log, so a test that looks at the log counts from its own first
        // call.
        device().clearCalls();
        return h;
    }

    static std::string example(const std::string& name)
    {
        return fixturePath(name);
    }

    // A mask of 0 turns the read-write call into a plain read. The 0xEE filling makes a byte that
    // the call did not write stand out from a word of 0.
    static Bytes readWord(OstrelHandle h, uint32_t address)
    {
        Bytes buffer(4, 0xEE);
        EXPECT_EQ(IO_ReadWriteMemData(h, address, 0, 0, buffer.data()), 0);
        return buffer;
    }

    TempFiles tmp;
};

TEST_F(VirtualOstrel, OpensOnlyAPluggedInDeviceZero)
{
    // Nothing is plugged in yet, so even index 0 fails.
    EXPECT_EQ(IO_OpenDevice(0), -1);
    device().plugIn();
    EXPECT_EQ(IO_OpenDevice(1), -1);
    // Handles count up from 1, and failed opens use up no number. The same device may be open more
    // than once.
    EXPECT_EQ(IO_OpenDevice(0), 1);
    EXPECT_EQ(IO_OpenDevice(0), 2);
    EXPECT_EQ(device().openHandleCount(), 2);
    // Closing returns 1 for success and 0 for failure, unlike the memory calls, where 0 is success
    // and -1 is failure.
    EXPECT_EQ(IO_CloseDevice(1), 1);
    EXPECT_EQ(IO_CloseDevice(1), 0);   // closed already
    EXPECT_EQ(device().openHandleCount(), 1);
    // A closed handle is refused everywhere.
    unsigned char buffer[4] = {};
    int length = 0;
    EXPECT_EQ(IO_ReadWriteMemData(1, 0, 0, 0, buffer), -1);
    EXPECT_EQ(IO_ReadData(1, 0, buffer, &length), -1);
    // This call also has 1 for success, so its refusal is 0 and not -1.
    EXPECT_EQ(IO_ReportToOS(1, 0, 0), 0);
    EXPECT_EQ(IO_SetRawMode(1, 511), -1);
    // Refused calls are logged as well, from the open before plugging in to the four on the closed
    // handle. Addresses, values and masks appear as eight hexadecimal digits, and the output
    // buffers are left out.
    EXPECT_EQ(device().callTexts(),
              (std::vector<std::string>{"IO_OpenDevice(0)", "IO_OpenDevice(1)", "IO_OpenDevice(0)", "IO_OpenDevice(0)",
                                        "IO_CloseDevice(1)", "IO_CloseDevice(1)",
                                        "IO_ReadWriteMemData(1, 0x00000000, 0x00000000, 0x00000000)",
                                        "IO_ReadData(1, 0x00000000, 0)", "IO_ReportToOS(1, 0, 0)",
                                        "IO_SetRawMode(1, 511)"}));
}

// Here the bits set in the mask are the ones written: word = (old & ~mask) | (value & mask).
TEST_F(VirtualOstrel, MaskedWritesAndWordReads)
{
    const OstrelHandle h = openPlugged();
    device().setWord(0x10, 0x11223344);
    struct Case {
        uint32_t value;
        uint32_t mask;
        uint32_t word;
    };
    // Each row starts from the word the row before it left, so their order matters. The third row
    // changes just the top byte of 0x1122BEEF, which gives 0xFF22BEEF.
    const Case cases[] = {
        {0xAABBCCDD, 0x00000000, 0x11223344},   // mask 0 changes nothing
        {0x0000BEEF, 0x0000FFFF, 0x1122BEEF},
        {0xFF000000, 0xFF000000, 0xFF22BEEF},
        {0x00AB0000, 0x00FF0000, 0xFFABBEEF},
        {0x12345678, 0xFFFFFFFF, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        unsigned char buffer[64] = {};
        EXPECT_EQ(IO_ReadWriteMemData(h, 0x10, c.value, c.mask, buffer), 0);
        EXPECT_EQ(device().word(0x10), c.word);
    }
    // The buffer receives the word high byte first.
    EXPECT_EQ(readWord(h, 0x10), (Bytes{0x12, 0x34, 0x56, 0x78}));
    // The next word of a field is address + 1; unwritten words read as 0.
    EXPECT_EQ(readWord(h, 0x11), (Bytes{0, 0, 0, 0}));
    // Reading 0x11 did not create an entry for it.
    EXPECT_EQ(device().words(), (std::map<uint32_t, uint32_t>{{0x10, 0x12345678}}));
}

TEST_F(VirtualOstrel, ReadDataDeliversBoundedBlocks)
{
    const OstrelHandle h = openPlugged();
    device().setFirmwareId({1, 2, 5, 1, 0x26});
    device().setWord(0x50000000, 0xA1A2A3A4);
    device().setWord(0x50000001, 0xB1B2B3B4);

    // Larger than a block and filled with 0xEE, so a write past byte 159 would be seen.
    Bytes buffer(400, 0xEE);
    int length = 0;
    ASSERT_EQ(IO_ReadData(h, kOstrelFirmwareIdAddress, buffer.data(), &length), 0);
    EXPECT_EQ(length, 160);
    // The five id bytes are followed by zeros up to the end of the block.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6), (Bytes{1, 2, 5, 1, 0x26, 0}));
    EXPECT_EQ(buffer[159], 0);
    EXPECT_EQ(buffer[160], 0xEE);   // never past 160 bytes

    // Ten bytes hold two whole words of four, so 8 are delivered and the remaining two are not
    // used.
    device().setDataBlockLimit(10);
    length = 0;
    ASSERT_EQ(IO_ReadData(h, 0x50000000, buffer.data(), &length), 0);
    EXPECT_EQ(length, 8);   // whole words only
    // The words at address and address + 1 follow each other without a gap. The 0 after them is
    // left over from the firmware read, as the buffer was not refilled.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4, 0}));
}

TEST_F(VirtualOstrel, ReportingReinitialisationAndChipIndex)
{
    const OstrelHandle h = openPlugged();
    EXPECT_TRUE(device().isReportingToOs());
    EXPECT_EQ(IO_ReportToOS(h, 0, 0), 1);
    EXPECT_FALSE(device().isReportingToOs());
    EXPECT_EQ(IO_ReportToOS(h, 1, 0), 1);
    EXPECT_TRUE(device().isReportingToOs());

    struct Case {
        int type;
        bool viaRead;   // the read at 0x80000001, else raw mode 511
        int reinits;
    };
    // Type 4 reinitialises through the read, types 6, 9 and 13 through raw mode 511, and type 5
    // through neither.
    const Case cases[] = {{4, true, 1}, {4, false, 0}, {6, false, 1}, {9, false, 1}, {13, false, 1},
                          {6, true, 0}, {5, false, 0}, {5, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        device().setDeviceType(c.type);
        // The counter runs on over the rows, so each row compares the difference.
        const int before = device().reinitCount();
        EXPECT_EQ(IO_GetDeviceType(), c.type);
        unsigned char buffer[64] = {};
        // Both calls return 0 even where they cause no reinitialisation; the count alone tells the
        // cases apart.
        EXPECT_EQ(c.viaRead ? IO_ReadWriteMemData(h, kOstrelReinitAddress, 0, 0, buffer) : IO_SetRawMode(h, 511), 0);
        EXPECT_EQ(device().reinitCount() - before, c.reinits);
    }

    EXPECT_EQ(device().chipIndex(), 5);
    EXPECT_EQ(IO_SetChipIndex(7), 0);
    // The values just outside the range, 9 and 4, are refused and leave the 7 in place.
    EXPECT_EQ(IO_SetChipIndex(9), -1);
    EXPECT_EQ(IO_SetChipIndex(4), -1);
    EXPECT_EQ(device().chipIndex(), 7);
}

TEST_F(VirtualOstrel, InjectedFailuresPerFunctionAndPerCall)
{
    const OstrelHandle h = openPlugged();
    device().setWord(0x20, 0x01020304);
    // The 2 picks the second call of that function and -2 is what it returns. The calls before and
    // after it work normally.
    device().failCall(Function::ReadWriteMemData, 2, -2);
    // Stays in force until clearFailures() and does not affect other functions.
    device().failAlways(Function::ReportToOS, 0x100);
    unsigned char buffer[4] = {};
    EXPECT_EQ(IO_ReadWriteMemData(h, 0x20, 0, 0, buffer), 0);
    EXPECT_EQ(IO_ReadWriteMemData(h, 0x20, 0xFF, 0xFF, buffer), -2);   // the second call fails, no effect
    EXPECT_EQ(device().word(0x20), 0x01020304u);
    EXPECT_EQ(IO_ReadWriteMemData(h, 0x20, 0xFF, 0xFF, buffer), 0);   // only that one
    // The same write that failed before now takes effect on the low byte: 0x01020304 becomes
    // 0x010203FF.
    EXPECT_EQ(device().word(0x20), 0x010203FFu);
    EXPECT_EQ(IO_ReportToOS(h, 0, 0), 0x100);
    EXPECT_EQ(IO_ReportToOS(h, 0, 0), 0x100);
    EXPECT_TRUE(device().isReportingToOs());   // a failed call changes nothing

    device().failCall(Function::CloseDevice, 1, 0);
    EXPECT_EQ(IO_CloseDevice(h), 0);
    EXPECT_EQ(device().openHandleCount(), 1);   // the handle stays open
    // The buffer has 4 bytes while a successful read of the id delivers 160, so this call must be
    // made to fail.
    device().failCall(Function::ReadData, 1, -1);
    int length = 7;
    EXPECT_EQ(IO_ReadData(h, kOstrelFirmwareIdAddress, buffer, &length), -1);
    // A failed read sets the length to 0 and does not leave the caller's 7 in it.
    EXPECT_EQ(length, 0);
    device().failCall(Function::OpenDevice, 1, -1);
    EXPECT_EQ(IO_OpenDevice(0), -1);
    device().clearFailures();
    // clearFailures() also lifted the lasting failure, so the call returns its normal 1 again.
    EXPECT_EQ(IO_ReportToOS(h, 0, 0), 1);
    // Works because the failed close above left the handle open.
    EXPECT_EQ(IO_CloseDevice(h), 1);
}

TEST_F(VirtualOstrel, TheCallHookRunsBeforeEachCallAndMayUseTheDevice)
{
    const OstrelHandle h = openPlugged();
    device().setWord(0x20, 0x01020304);
    // What the hook saw: each call's text, the log's length and the word at
    // 0x20 at that moment. It calls the device itself, so it runs without
    // the device's lock.
    std::vector<std::string> seen;
    // The hook refers to a local vector, so it must be removed before the test returns.
    device().setCallHook([&seen](const ostrel::Call& call) {
        seen.push_back(call.text() + " log " + std::to_string(device().calls().size()) + " word "
                       + std::to_string(device().word(0x20)));
    });
    unsigned char buffer[4] = {};
    EXPECT_EQ(IO_ReadWriteMemData(h, 0x20, 0xFF, 0xFF, buffer), 0);
    EXPECT_EQ(IO_ReportToOS(h, 0, 0), 1);
    // The first call finds an empty log and the old word, so the hook runs before the call is
    // logged and before it takes effect. The words are in decimal: 16909060 is 0x01020304 and
    // 16909311 is 0x010203FF, the result of the first call.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "IO_ReadWriteMemData(1, 0x00000020, 0x000000ff, 0x000000ff) log 0 word 16909060",
                        "IO_ReportToOS(1, 0, 0) log 1 word 16909311"}));

    // An empty hook and reset() both remove it.
    device().setCallHook(nullptr);
    EXPECT_EQ(IO_ReportToOS(h, 1, 0), 1);
    device().setCallHook([&seen](const ostrel::Call& call) { seen.push_back(call.text()); });
    device().reset();
    EXPECT_EQ(IO_GetDeviceType(), 4);
    // Neither the call after the empty hook nor the one after reset() added an entry.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(VirtualOstrel, ExampleRamImageLoads)
{
    std::string error;
    ASSERT_TRUE(device().loadRamImage(example("virtual_ostrel.ram"), error)) << error;
    // Loading an image also plugs the device in, so the open below needs no plugIn().
    EXPECT_TRUE(device().isPluggedIn());
    EXPECT_EQ(device().deviceType(), 4);
    EXPECT_EQ(device().words().size(), 8u);
    EXPECT_EQ(device().word(0x00000025), 0x04380000u);
    EXPECT_EQ(device().word(kOstrelRecalibrationAddress), 1u);
    const OstrelHandle h = IO_OpenDevice(0);
    // 160 bytes is the largest block the read delivers.
    unsigned char id[160] = {};
    int length = 0;
    ASSERT_EQ(IO_ReadData(h, kOstrelFirmwareIdAddress, id, &length), 0);
    // Twelve id bytes come from the file; the 0 after them is padding.
    EXPECT_EQ(Bytes(id, id + 13), (Bytes{0x01, 0x02, 0x05, 0x01, 0x26, 0x11, 0x15, 0x09, 0x15, 0x00, 0x01, 0x07, 0}));
}

TEST_F(VirtualOstrel, RamImageSettingsAndErrors)
{
    std::string error;
    // One file with the allowed variations: a comment after a setting, CRLF and LF endings, an
    // empty line, leading blanks, and hexadecimal with or without 0x. Settings are decimal, so 13
    // is thirteen, while the address 10 is 0x10.
    const std::string good = tmp.write("good.ram", "device-type 13  # a comment\r\nchip-index 8\nreport-to-os 0\n"
                                                   "\n   10 ffffffff\n0x11 0x0\n");
    ASSERT_TRUE(device().loadRamImage(good, error)) << error;
    EXPECT_EQ(device().deviceType(), 13);
    EXPECT_EQ(device().chipIndex(), 8);
    EXPECT_FALSE(device().isReportingToOs());
    // A word given as 0 is stored as an entry, unlike an address that was never written.
    EXPECT_EQ(device().words(), (std::map<uint32_t, uint32_t>{{0x10, 0xffffffff}, {0x11, 0}}));

    struct Case {
        const char* text;
        const char* error;
    };
    // Messages start with the path and the line number, and empty lines count, hence :2 in the
    // second row. Nine hexadecimal digits do not fit a 32-bit word, nor does 1ff fit a byte.
    const Case cases[] = {
        {"10 20 30\n", ":1: expected '<address> <word>' in hexadecimal or a setting"},
        {"\n10 123456789\n", ":2: expected '<address> <word>' in hexadecimal or a setting"},
        {"10 xyz\n", ":1: expected '<address> <word>' in hexadecimal or a setting"},
        {"device-type four\n", ":1: device-type needs one decimal number"},
        {"chip-index\n", ":1: chip-index needs one decimal number"},
        {"firmware-id 01 1ff\n", ":1: firmware-id byte '1ff' is not hexadecimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = tmp.write("bad.ram", c.text);
        error.clear();
        EXPECT_FALSE(device().loadRamImage(path, error));
        EXPECT_EQ(error, path + c.error);
        // The type from the good file is still there, including after the rows whose bad line is
        // itself a device-type setting.
        EXPECT_EQ(device().deviceType(), 13);   // nothing changed
    }
    std::string many = "firmware-id";
    // One byte more than the 160 allowed.
    for (int i = 0; i < 161; ++i)
        many += " 00";
    const std::string path = tmp.write("many.ram", many + "\n");
    EXPECT_FALSE(device().loadRamImage(path, error));
    EXPECT_EQ(error, path + ":1: more than 160 firmware-id bytes");
    EXPECT_FALSE(device().loadRamImage(tmp.path("missing.ram"), error));
    // A file that cannot be opened has no line to name, so the message has the path alone.
    EXPECT_EQ(error, tmp.path("missing.ram") + ": cannot be read");
}

TEST_F(VirtualOstrel, EnvironmentNamesTheRamImage)
{
    const std::string path = tmp.write("env.ram", "20 cafe0001\n");
    ASSERT_EQ(::setenv("LUNDRAX_VIRTUAL_OSTREL", path.c_str(), 1), 0);
    EXPECT_EQ(IO_OpenDevice(0), -1);   // reset: the environment is not looked at
    // Must come after SetUp, because reset() switches the lookup off.
    device().setEnvironmentLookup(true);
    const OstrelHandle h = IO_OpenDevice(0);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(readWord(h, 0x20), (Bytes{0xca, 0xfe, 0x00, 0x01}));

    // A file that does not load leaves the device unplugged.
    device().reset();
    device().setEnvironmentLookup(true);
    // Changed after the lookup was switched on and still honoured, since the variable is read when
    // the device is opened.
    ASSERT_EQ(::setenv("LUNDRAX_VIRTUAL_OSTREL", tmp.path("missing.ram").c_str(), 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(IO_OpenDevice(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ostrel: virtual controller not loaded: " + tmp.path("missing.ram") + ": cannot be read\n");
    ::unsetenv("LUNDRAX_VIRTUAL_OSTREL");
}

TEST_F(VirtualOstrel, ARamImageThatIsNoRegularFileIsRefusedAtOnce)
{
    const std::string fifo = makeFifo(tmp.path("fifo.ram"));
    const std::string link = tmp.path("to-fifo.ram");
    // The link's target is relative and so is resolved in the link's own directory, where the fifo
    // is.
    ASSERT_EQ(::symlink("fifo.ram", link.c_str()), 0);
    // Opening a fifo for reading normally waits for a writer, the link shows that the check
    // follows links, and /dev/zero can be opened but never ends.
    for (const std::string& path : {fifo, link, std::string("/dev/zero")}) {
        // Both ways in, in a child that is given a second: one that waits on
        // the file or reads it for ever fails the test.
        const auto outcome = runBounded([&] {
            // Runs in the child, so the lookup, the variable and the device's state do not change
            // in the test process, and nothing has to be undone there.
            device().setEnvironmentLookup(true);
            ::setenv("LUNDRAX_VIRTUAL_OSTREL", path.c_str(), 1);
            testing::internal::CaptureStderr();
            const OstrelHandle h = IO_OpenDevice(0);
            // The results go back as one string, with parts separated by bars: the handle, what
            // was printed, the load's result, its error and whether the device is plugged in.
            std::string out = std::to_string(h) + "|" + testing::internal::GetCapturedStderr();
            std::string error;
            out += std::to_string(device().loadRamImage(path, error)) + "|" + error;
            return out + "|" + std::to_string(device().isPluggedIn());
        });
        // The outcome is empty when the child did not finish in time, and must be checked before
        // it is dereferenced.
        ASSERT_TRUE(outcome.has_value()) << path << " blocked";
        // The handle is -1 and both ways in give the same reason. The printed message ends in a
        // newline while the returned error does not, and the last 0 says the device stayed
        // unplugged.
        EXPECT_EQ(*outcome, "-1|ostrel: virtual controller not loaded: " + path + ": not a regular file\n"
                            "0|" + path + ": not a regular file|0");
    }
}

} // namespace
