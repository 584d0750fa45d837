// The device wrapper over libostrel: what it passes to each library call,
// the field arithmetic of masked writes and reads, and its refusals.

#include "app/model/device/ChipIndex.h"
#include "app/model/device/OstrelDevice.h"
#include "app/model/device/RamValueText.h"
#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/RecordingProgress.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ostrel::Function;
using ostrel::VirtualController;
using Calls = std::vector<std::string>;
using Words = std::map<uint32_t, uint32_t>;

VirtualController& virtualDevice()
{
    return VirtualController::instance();
}

class OstrelDeviceTest : public ::testing::Test {
protected:
    // Plugging in comes after the reset, so every test starts with a device attached and the next
    // handle given out is 1.
    void SetUp() override
    {
        virtualDevice().reset();
        virtualDevice().plugIn();
    }
    // The device member is destroyed only after TearDown, so a test that leaves it open still
    // makes closing calls after this reset. The reset in SetUp is therefore needed as well.
    void TearDown() override { virtualDevice().reset(); }

    // The device opened, with the call log emptied.
    void openDevice()
    {
        // A failed ASSERT here leaves only this helper, not the calling test. The log is emptied
        // afterwards so that the open and reporting calls don't show up in the expected lists.
        ASSERT_TRUE(device.open());
        virtualDevice().clearCalls();
    }

    // Builds the log text of one memory call. The handle is fixed at 1, so it suits only tests
    // that open the device once. Reads use it too, with value and mask 0. The text takes 58
    // characters, well within the buffer.
    static std::string rw(uint32_t address, uint32_t value, uint32_t mask)
    {
        char text[96];
        std::snprintf(text, sizeof text, "IO_ReadWriteMemData(1, 0x%08x, 0x%08x, 0x%08x)", address, value, mask);
        return text;
    }

    OstrelDevice device;
};

TEST_F(OstrelDeviceTest, OpenAndClose)
{
    // No device: false, handle 0, reporting left alone.
    virtualDevice().unplug();
    // Without a handle there is nothing to switch reporting off on, so the open call stands alone
    // in the log.
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_OpenDevice(0)"}));

    virtualDevice().plugIn();
    virtualDevice().clearCalls();
    // The failed attempt used up no handle number: this first success gets 1.
    EXPECT_TRUE(device.open());
    EXPECT_TRUE(device.isOpen());
    EXPECT_FALSE(virtualDevice().isReportingToOs());
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_OpenDevice(0)", "IO_ReportToOS(1, 0, 0)"}));

    // A failed close keeps the handle.
    virtualDevice().clearCalls();
    // Plans a result for the first CloseDevice call from here on, once only. A result of 0 means
    // the close failed, unlike the memory calls, where 0 is success.
    virtualDevice().failCall(Function::CloseDevice, 1, 0);
    // Reporting is resumed before the handle is closed, because it needs the handle. After a
    // failed close it is already on, and the retry below simply sends both calls again.
    EXPECT_FALSE(device.close());
    EXPECT_TRUE(device.isOpen());
    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    EXPECT_EQ(virtualDevice().openHandleCount(), 0);
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReportToOS(1, 1, 0)", "IO_CloseDevice(1)",
                                                   "IO_ReportToOS(1, 1, 0)", "IO_CloseDevice(1)"}));

    // Closing a closed device calls nothing.
    virtualDevice().clearCalls();
    // Closing twice is harmless and counts as success, which lets the destructor close without
    // knowing the state.
    EXPECT_TRUE(device.close());
    EXPECT_TRUE(virtualDevice().callTexts().empty());

    // closeHandle leaves reporting off.
    ASSERT_TRUE(device.open());
    virtualDevice().clearCalls();
    // Unlike close, this sends the close call alone. The handle is 2 because this is the second
    // successful open since the reset.
    device.closeHandle();
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(virtualDevice().isReportingToOs());
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_CloseDevice(2)"}));
}

TEST_F(OstrelDeviceTest, DestructorResumesReportingAndCloses)
{
    {
        // Lives in its own block so that its destructor runs before the log is checked. The
        // fixture's device is never opened here and adds no calls.
        OstrelDevice scoped;
        ASSERT_TRUE(scoped.open());
        virtualDevice().clearCalls();
    }
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReportToOS(1, 1, 0)", "IO_CloseDevice(1)"}));
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    EXPECT_EQ(virtualDevice().openHandleCount(), 0);
}

TEST_F(OstrelDeviceTest, WriteFieldMasksAndSplits)
{
    struct Case {
        const char* name;
        // Byte 0 is the most significant byte of the word, so offset 3 is the lowest one.
        int offset;
        int length;
        // Right-aligned: the last byte of the field takes the lowest byte of the value.
        uint32_t value;
        Calls calls;
        Words words;   // after the write, starting from 0x11223344 at 0x100 and 0x55667788 at 0x101
    };
    // A field inside one word is shifted left by 4 - offset - length bytes: 0xBEEF at offset 1,
    // length 2 moves one byte to 0x00BEEF00 under mask 0x00FFFF00. A field that crosses into the
    // next word is split: at offset 3, length 2, 0xAB goes into the low byte of 0x100 and 0xCD
    // into the top byte of 0x101. Excess high bits, as in 0x1AB, are passed on and dropped by the
    // mask. With length 5 the value has only four bytes, so the leading byte is written as zero.
    const Case cases[] = {
        {"whole word", 0, 4, 0xA1B2C3D4, {rw(0x100, 0xA1B2C3D4, 0xFFFFFFFF)}, {{0x100, 0xA1B2C3D4}, {0x101, 0x55667788}}},
        {"bytes 1-2", 1, 2, 0xBEEF, {rw(0x100, 0x00BEEF00, 0x00FFFF00)}, {{0x100, 0x11BEEF44}, {0x101, 0x55667788}}},
        {"byte 3", 3, 1, 0x1AB, {rw(0x100, 0x000001AB, 0x000000FF)}, {{0x100, 0x112233AB}, {0x101, 0x55667788}}},
        {"offset 2, length 4", 2, 4, 0xA1B2C3D4,
         {rw(0x100, 0x0000A1B2, 0x0000FFFF), rw(0x101, 0xC3D40000, 0xFFFF0000)},
         {{0x100, 0x1122A1B2}, {0x101, 0xC3D47788}}},
        {"offset 3, length 2", 3, 2, 0xABCD,
         {rw(0x100, 0x000000AB, 0x000000FF), rw(0x101, 0xCD000000, 0xFF000000)},
         {{0x100, 0x112233AB}, {0x101, 0xCD667788}}},
        {"offset 3, length 5", 3, 5, 0xA1B2C3D4,
         {rw(0x100, 0x00000000, 0x000000FF), rw(0x101, 0xA1B2C3D4, 0xFFFFFFFF)},
         {{0x100, 0x11223300}, {0x101, 0xA1B2C3D4}}},
    };
    openDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both words are restored for each case, since the previous write changed them.
        virtualDevice().setWord(0x100, 0x11223344);
        virtualDevice().setWord(0x101, 0x55667788);
        virtualDevice().clearCalls();
        EXPECT_EQ(device.writeField(0x100, c.value, c.offset, c.length), 0);
        EXPECT_EQ(virtualDevice().callTexts(), c.calls);
        // Compares the whole memory, so a write to a third word would also fail.
        EXPECT_EQ(virtualDevice().words(), c.words);
    }
}

TEST_F(OstrelDeviceTest, WriteFieldResultAndRefusals)
{
    openDevice();
    // The first of two writes fails: no second write, its result returned.
    virtualDevice().failCall(Function::ReadWriteMemData, 1, -2);
    // Stopping after the first failure keeps the second word untouched.
    EXPECT_EQ(device.writeField(0x100, 0xABCD, 3, 2), -2);
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{rw(0x100, 0xAB, 0xFF)}));
    // The second fails: its result is the result.
    virtualDevice().clearCalls();
    virtualDevice().failCall(Function::ReadWriteMemData, 2, -1);
    // By now the first half has been sent, so a failed split write can leave the field half
    // changed.
    EXPECT_EQ(device.writeField(0x100, 0xABCD, 3, 2), -1);
    EXPECT_EQ(virtualDevice().calls().size(), 2u);

    // Fields no word pair can hold: refused before any call.
    virtualDevice().clearCalls();
    // The offset must lie in 0..3, the length must be at least 1, and the field must end within
    // the 8 bytes of two words. The last two pairs end at byte 9, while offset 3 with length 5,
    // written above, ends exactly at 8.
    const int refused[][2] = {{0, 0}, {0, -1}, {-1, 2}, {4, 1}, {1, 8}, {3, 6}};
    for (const auto& f : refused) {
        SCOPED_TRACE(std::to_string(f[0]) + "," + std::to_string(f[1]));
        EXPECT_EQ(device.writeField(0x100, 1, f[0], f[1]), kFieldRefused);
    }
    EXPECT_TRUE(virtualDevice().callTexts().empty());
}

TEST_F(OstrelDeviceTest, ReadValueByteAndBitMode)
{
    openDevice();
    // Laid out from the top byte down, the three words give the bytes 11 22 A5 F0, 77 88 99 AA, BB
    // CC DD EE at offsets 0 to 11.
    virtualDevice().setWord(0x2000C100, 0x1122A5F0);
    virtualDevice().setWord(0x2000C101, 0x778899AA);
    virtualDevice().setWord(0x2000C102, 0xBBCCDDEE);
    struct Case {
        const char* name;
        uint32_t address;
        // A byte offset from address in byte mode, but a bit position within one byte in bit mode,
        // with bit 0 the lowest.
        int offset;
        int count;
        // In bit mode this picks the byte: its distance from address, 0 to 3, counted from the top
        // of the word.
        uint32_t byteAddress;
        bool bitMode;
        uint32_t value;
        int wordsRead;
    };
    // Bytes 2..9 end at offset 10, so three words are read, and the 32-bit result keeps the last
    // four: 99 AA BB CC. In bit mode byte 2 is 0xA5, or 1010 0101: bit 7 is 1, bits 3..4 are 0 and
    // bits 0..1 give 1. Byte 3 is 0xF0, whose bits 6..7 give 3; the other three bits asked for
    // don't exist. Zero bytes need no read, but zero bits still read the word.
    const Case cases[] = {
        {"bytes 3 and 4 of two words", 0x2000C100, 3, 2, 0x2000C100, false, 0xF077, 2},
        {"whole word", 0x2000C100, 0, 4, 0x2000C100, false, 0x1122A5F0, 1},
        {"bytes 2..9, the last four kept", 0x2000C100, 2, 8, 0x2000C100, false, 0x99AABBCC, 3},
        {"no bytes", 0x2000C100, 0, 0, 0x2000C100, false, 0, 0},
        {"bit 7 of byte 2", 0x2000C100, 7, 1, 0x2000C102, true, 1, 1},
        {"bits 3..4 of byte 2", 0x2000C100, 3, 2, 0x2000C102, true, 0, 1},
        {"bits 0..1 of byte 2", 0x2000C100, 0, 2, 0x2000C102, true, 1, 1},
        {"bits 6.. clipped to the byte", 0x2000C100, 6, 5, 0x2000C103, true, 3, 1},
        {"no bits", 0x2000C100, 2, 0, 0x2000C102, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        virtualDevice().clearCalls();
        // A start value that no case expects shows that even a result of 0 was really stored.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(device.readValue(c.address, value, c.offset, c.count, c.byteAddress, c.bitMode), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(virtualDevice().calls().size(), static_cast<size_t>(c.wordsRead));
    }
    // The words read are address, address + 1, ...
    virtualDevice().clearCalls();
    uint32_t value = 0;
    // Addresses count words here, so the second word is at address + 1, not + 4. A mask of 0 lets
    // no bit through, which turns the read-write call into a plain read.
    device.readValue(0x2000C100, value, 3, 2, 0x2000C100, false);
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{rw(0x2000C100, 0, 0), rw(0x2000C101, 0, 0)}));
}

TEST_F(OstrelDeviceTest, ReadFailuresAndRefusals)
{
    openDevice();
    // A failed second word: its result, the value untouched.
    virtualDevice().failCall(Function::ReadWriteMemData, 2, -2);
    uint32_t value = 77;
    EXPECT_EQ(device.readValue(0x10, value, 3, 2, 0x10, false), -2);
    EXPECT_EQ(value, 77u);

    virtualDevice().clearCalls();
    struct Case {
        int offset;
        int count;
        uint32_t byteAddress;
        bool bitMode;
    };
    // The ranges are checked even when nothing would be read, as with offset 65 and count 0. 60 +
    // 5 = 65 is one byte too many. In bit mode the word at 0x10 covers byte addresses 0x10 to
    // 0x13, so 0x14 and 0x0F fall just outside on either side.
    const Case refused[] = {
        {-1, 2, 0x10, false},   // before the buffer
        {60, 5, 0x10, false},   // past 64 bytes
        {65, 0, 0x10, false},
        {8, 1, 0x12, true},     // bit position outside the byte
        {-1, 1, 0x12, true},
        {0, 1, 0x14, true},     // byte outside the word read
        {0, 1, 0x0F, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.offset);
        value = 77;
        EXPECT_EQ(device.readValue(0x10, value, c.offset, c.count, c.byteAddress, c.bitMode), kFieldRefused);
        EXPECT_EQ(value, 77u);
    }
    // The refusals come before any library call, so a bad request costs no traffic.
    EXPECT_TRUE(virtualDevice().callTexts().empty());
}

TEST_F(OstrelDeviceTest, FirmwareIdReinitReportingAndRecalibration)
{
    openDevice();
    virtualDevice().setFirmwareId({0x01, 0x02, 0x05, 0x01});
    FirmwareIdBuffer id{};
    EXPECT_EQ(device.readFirmwareId(id), 0);
    // The fifth byte shows that nothing is stored beyond the four bytes of the id.
    EXPECT_EQ(std::vector<unsigned char>(id.begin(), id.begin() + 5), (std::vector<unsigned char>{1, 2, 5, 1, 0}));
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReadData(1, 0xa0008004, 0)"}));

    struct ReinitCase {
        int type;
        int result;
        Calls calls;
    };
    // The type is asked for first and decides the way: type 4 reinitialises through a memory read,
    // types 6, 9 and 13 through the raw mode call, and type 5 is refused with -1 before anything
    // else is sent.
    const ReinitCase reinits[] = {
        {4, 0, {"IO_GetDeviceType()", rw(0x80000001, 0, 0)}},
        {6, 0, {"IO_GetDeviceType()", "IO_SetRawMode(1, 511)"}},
        {9, 0, {"IO_GetDeviceType()", "IO_SetRawMode(1, 511)"}},
        {13, 0, {"IO_GetDeviceType()", "IO_SetRawMode(1, 511)"}},
        {5, -1, {"IO_GetDeviceType()"}},
    };
    for (const ReinitCase& c : reinits) {
        SCOPED_TRACE(c.type);
        virtualDevice().setDeviceType(c.type);
        virtualDevice().clearCalls();
        // The count keeps growing over the cases, so only the difference belongs to this one.
        const int before = virtualDevice().reinitCount();
        EXPECT_EQ(device.reinitDevice(), c.result);
        EXPECT_EQ(virtualDevice().callTexts(), c.calls);
        EXPECT_EQ(virtualDevice().reinitCount() - before, c.result == 0 ? 1 : 0);
    }

    // Reporting: success is a nonzero low byte of the result.
    EXPECT_TRUE(device.enableReportToOs());
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    EXPECT_TRUE(device.disableReportToOs());
    EXPECT_FALSE(virtualDevice().isReportingToOs());
    // 0x100 is nonzero as a whole but its low byte is 0, so it means failure; 0x101 below has low
    // byte 1 and means success. Testing the full integer would get the first one wrong.
    virtualDevice().failCall(Function::ReportToOS, 1, 0x100);
    EXPECT_FALSE(device.enableReportToOs());
    virtualDevice().failCall(Function::ReportToOS, 1, 0x101);
    EXPECT_TRUE(device.disableReportToOs());

    // Recalibration: the word at 0x70000001 is 1; a failed read is "not done".
    for (uint32_t word : {1u, 0u, 2u, 0x01000000u}) {
        // 0 and 2 rule out a test for merely nonzero, and 0x01000000 rules out reading the word
        // with its bytes reversed.
        virtualDevice().setRecalibrationWord(word);
        EXPECT_EQ(device.isRecalibrationDone(), word == 1) << word;
    }
    virtualDevice().setRecalibrationWord(1);
    // The word itself says done, so only the failed call can make the answer false.
    virtualDevice().failCall(Function::ReadWriteMemData, 1, -1);
    EXPECT_FALSE(device.isRecalibrationDone());
}

TEST_F(OstrelDeviceTest, FirmwareMemoryInBlocks)
{
    RecordingProgressFactory progress;
    device.setProgressFactory(&progress);
    openDevice();
    for (uint32_t k = 0; k < 100; ++k)
        virtualDevice().setWord(0x50000000 + k, 0x01010101 * k);
    // Each library read delivers at most 160 bytes, so longer requests have to loop.
    virtualDevice().setDataBlockLimit(160);

    // Word addressing (0x5.......): the address steps by the words read.
    std::vector<unsigned char> data(400, 0xEE);
    uint16_t count = 0;
    // Two full blocks give 320 bytes, and only 10 bytes of the third are copied.
    EXPECT_TRUE(device.readFirmwareMemory(device.handle(), 0x50000000, 330, count, data.data()));
    EXPECT_EQ(count, 330);
    for (int i = 0; i < 330; ++i)
        ASSERT_EQ(data[static_cast<size_t>(i)], i / 4) << i;
    EXPECT_EQ(data[330], 0xEE);   // never past total
    // 160 bytes are 40 words, so the address grows by 0x28 for each block.
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReadData(1, 0x50000000, 0)", "IO_ReadData(1, 0x50000028, 0)",
                                                   "IO_ReadData(1, 0x50000050, 0)"}));
    // Progress counts the bytes delivered, not those kept, so it ends at 480 for a request of 330.
    EXPECT_EQ(progress.log(), (Calls{"start ReadFirmwareMem... 65535", "step 160", "step 320", "step 480", "done"}));

    // Byte addressing steps by bytes; failures retry the same address, and
    // three in all end the read with the bytes read so far.
    virtualDevice().clearCalls();
    virtualDevice().failCall(Function::ReadData, 2, -1);
    virtualDevice().failCall(Function::ReadData, 3, -2);
    virtualDevice().failCall(Function::ReadData, 4, -1);
    // The first block succeeds and the next three calls fail. Both error codes count towards the
    // limit, and count still reports the 160 bytes that arrived. Here the address moves by 0xa0,
    // the same 160 as bytes.
    EXPECT_FALSE(device.readFirmwareMemory(device.handle(), 0x20000000, 400, count, data.data()));
    EXPECT_EQ(count, 160);
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReadData(1, 0x20000000, 0)", "IO_ReadData(1, 0x200000a0, 0)",
                                                   "IO_ReadData(1, 0x200000a0, 0)", "IO_ReadData(1, 0x200000a0, 0)"}));

    // Success without bytes counts as a failure: no endless loop.
    virtualDevice().clearCalls();
    // The call now succeeds but delivers nothing, so the address would never advance.
    virtualDevice().setDataBlockLimit(0);
    EXPECT_FALSE(device.readFirmwareMemory(device.handle(), 0x50000000, 10, count, data.data()));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(virtualDevice().calls().size(), 3u);
}

TEST(ReadMemoryErrorText, Codes)
{
    EXPECT_EQ(readMemoryErrorText(-2), "Read Memory cmd failed with NACK");
    EXPECT_EQ(readMemoryErrorText(-1), "Read Memory cmd failed with Error");
    // Codes without a text of their own, success among them, give an empty string rather than a
    // general message.
    for (int code : {-3, 0, 1})
        EXPECT_EQ(readMemoryErrorText(code), "") << code;
}

TEST(ChipIndex, FromTheTwoCharactersAfterTheLastUnderscore)
{
    // S0 to S3 map to 5 to 8, and 0 means no chip was recognised. Only the last underscore counts:
    // a_S9_S1b.csv gives 6 from S1, with the b ignored, while online_S2_x.csv gives 0 because x.
    // follows it. The S must be a capital, and the file extension plays no part.
    const std::pair<const char*, int> cases[] = {
        {"online_S0.csv", 5}, {"online_S1.csv", 6}, {"online_S2.csv", 7}, {"online_S3.tbl", 8},
        {"a_S9_S1b.csv", 6},  {"online_S1", 6},     {"online_S", 0},      {"online_S4.csv", 0},
        {"online_s1.csv", 0}, {"online.csv", 0},    {"_S2", 7},           {"online_S2_x.csv", 0},
        {"", 0},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(chipIndexFromTableName(name), index) << name;
}

TEST(RamValueText, AddressAndValueTexts)
{
    // Parsing stops at the first character that is no hex digit, so 12g4 gives 0x12. The text is
    // cut to ten characters, prefix included: 0x123456789A keeps eight digits. Without a prefix
    // all ten digits are read and the low 32 bits remain, 0x3456789A.
    const std::pair<const char*, uint32_t> addresses[] = {
        {"0x2000C102", 0x2000C102}, {"2000C102", 0x2000C102}, {"  0x10", 0x10},         {"", 0},
        {"0x", 0},                  {"zz", 0},                {"12g4", 0x12},           {"0X1f", 0x1F},
        {"0x123456789A", 0x12345678}, // ten characters: the prefix counts
        {"123456789A", 0x3456789A},
    };
    for (const auto& [text, address] : addresses)
        EXPECT_EQ(ramtext::parseAddress(text), address) << text;

    // Text without leading digits gives 0, just like a real zero, so a caller who must tell them
    // apart needs isDecimal. The largest value needs unsigned parsing.
    const std::pair<const char*, uint32_t> values[] = {
        {"1920", 1920}, {" 7", 7}, {"", 0}, {"miss", 0}, {"12ab", 12}, {"4294967295", 4294967295u},
    };
    for (const auto& [text, value] : values)
        EXPECT_EQ(ramtext::parseDecimal(text), value) << text;

    for (const char* text : {"0", "1920", "4294967295"})
        EXPECT_TRUE(ramtext::isDecimal(text)) << text;
    // Stricter than parseDecimal, which accepts a leading blank and trailing letters: here every
    // character must be a digit and there must be at least one.
    for (const char* text : {"", "miss", " 1", "1 ", "-1", "0x10"})
        EXPECT_FALSE(ramtext::isDecimal(text)) << text;
    EXPECT_EQ(ramtext::format(4294967295u), "4294967295");
}

} // namespace
