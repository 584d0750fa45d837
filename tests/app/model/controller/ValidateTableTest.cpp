// The check of the record table before the off-line table is saved.

#include "tests/app/model/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One case pairs a small table with the exact prompts validateTable must show for it. The cases
// differ in one respect each, so a failing one points at a single rule of the check.
struct ValidationCase {
    const char* what;
    // Decides both the last mode byte of the header and the unit in which the offset and width
    // columns of ordinary rows are read.
    bool bytes;               // byte table (else bit table)
    const char* rows;         // body rows of the table
    // Compared in full and in order, so an extra, missing or reordered prompt fails the case. A
    // misaligned address gives two prompts for one record.
    std::vector<std::string> messages;   // empty: the table passes
};

const char* const kTotal32 =
    "The total bits value of Address offset=0x00000000 is overload.\nThe total bits must be less than 32 bits.";

// The limits follow from the rows. C must start at 8 because A and B already fill 4 + 4 bits. Wide
// starts at byte 3 and takes 2, so it ends at 24 + 16 = 40 bits. A 4-bit field holds at most 15:
// 15 passes, 16 fails. Two 20-bit fields break both the sum (40) and the end (20 + 20), yet the
// sum is reported, so it is checked first. When address 0 comes back its sum restarts: 16 + 16
// fits, where adding the first A would give 48.
const ValidationCase kCases[] = {
    {"fields side by side in one word pass", false,
     "////G\n0x00000000,0,4,A,15,,\n0x00000000,4,4,B,0,,\n0x00000004,0,32,C,2147483647,,\n", {}},
    {"overlapping field names the lower bound", false,
     "////G\n0x00000000,0,4,A,0,,\n0x00000000,4,4,B,0,,\n0x00000000,6,2,C,0,,\n",
     {"The LSB value of RegisterName=C is incorrect.\nThe value need to larger than 8 and less than 32 bits."}},
    {"byte field past the word", true, "////G\n0x00000000,3,2,Wide,0,,\n",
     {"The (LSB+Bits) value of RegisterName=Wide must be less than 32."}},
    {"default too large for its field", false, "////G\n0x00000000,0,4,Small,16,,\n",
     {"The default value of RegisterName=Small is incorrect.\n The value must less than 15 and larger than 0."}},
    {"negative default", false, "////G\n0x00000000,0,4,Neg,-2,,\n",
     {"The default value of RegisterName=Neg is incorrect.\n The value must less than 15 and larger than 0."}},
    {"default -1 is never checked", false, "////G\n0x00000000,0,4,Unset,-1,,\n", {}},
    {"a word starts afresh when its address comes back", false,
     "////G\n0x00000000,0,16,A,0,,\n0x00000004,0,32,B,0,,\n0x00000000,0,16,C,0,,\n0x00000000,16,16,D,0,,\n", {}},
    {"zero width", false, "////G\n0x00000000,0,0,Nothing,0,,\n",
     {"The bits value of RegisterName=Nothing is incorrect.\nThe value need to less than 32 bits and larger than 0"}},
    {"too many bits in one word", false, "////G\n0x00000000,0,20,A,0,,\n0x00000000,20,20,B,0,,\n", {kTotal32}},
    {"address not a multiple of four in a bit table", false, "////G\n0x00000002,0,4,Odd,0,,\n",
     {"Address value need to be the multiple of four bytes.",
      "The address value of RegisterName=Odd is incorrect."}},
    {"the same address is fine in a byte table", true, "////G\n0x00000002,0,1,Odd,0,,\n", {}},
    {"define of more than 8 bits", false, "////DefineTable\n0x00000008,0,9,EN_A,0,,\n",
     {"The bits value of RegisterName=EN_A is incorrect.\nThe value need to less than 8 bits and larger than 0"}},
    {"defines share 8 bits", false, "////DefineTable\n0x00000008,0,4,EN_A,0,,\n0x00000008,4,5,EN_B,0,,\n",
     {"The total bits value of Address offset=0x00000008 is overload.\nThe total bits must be less than 8 bits."}},
    {"define past bit 8", false, "////DefineTable\n0x00000008,7,2,EN_A,0,,\n",
     {"The (LSB+Bits) value of RegisterName=EN_A must be less than 8."}},
    {"define position beyond 8", false, "////DefineTable\n0x00000008,9,1,EN_A,0,,\n",
     {"The LSB value of RegisterName=EN_A is incorrect.\nThe value need to larger than 0 and less than 8 bits."}},
    {"defines skip the address check and use bits in byte tables", true,
     "////DefineTable\n0x00000002,0,1,EN_A,1,,\n0x00000002,1,7,EN_B,127,,\n", {}},
};

class ValidateTable : public ControllerTest {};

} // namespace

TEST_F(ValidateTable, ChecksEveryRecordAndShowsTheFirstFailure)
{
    for (const ValidationCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The mode byte in the header and the flag for the column layout must agree, so both come
        // from c.bytes.
        const std::string table = writeFile(
            "t.csv", offlineHeader("00004100", c.bytes ? "00 01 02 01" : "00 01 02 00", "", c.bytes) + c.rows);
        ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
        // Guards the premise of the case: with the wrong unit, the expected limits would mean
        // nothing.
        ASSERT_EQ(controller->offlineTableType, c.bytes ? 3 : 2);
        // Drops whatever loading may have prompted, so only the check's own messages are compared.
        prompt.clear();
        EXPECT_EQ(controller->validateTable(), c.messages.empty());
        EXPECT_EQ(prompt.texts(), c.messages);
        // One controller serves the whole loop, so each table must be gone before the next one is
        // loaded.
        controller->reset();
    }
}

TEST_F(ValidateTable, RecordsWithoutOfflineAddressAreSkippedAndNothingChanges)
{
    const std::string table = writeFile("t.csv", offlineHeader("00004100", "00 01 02 00", "", false) +
                                                     "////G\n0x00000000,0,4,A,3,,\n0x00000000,4,4,B,0,,\n");
    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    // A record only the on-line table knows: no off-line address, no fields.
    FwRecord extra = controller->getRecord(1);
    extra.offlineAddress[0] = '\0';
    // Zero width and position 40 would each fail the check in a 32-bit word, so a pass shows that
    // the empty off-line address skips the record.
    extra.bits = 0;
    extra.lsb = 40;
    ASSERT_TRUE(controller->table->setRecord(1, extra, false));
    const FwRecord before = controller->getRecord(0);

    EXPECT_TRUE(controller->validateTable());
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(controller->getRecord(0).defaultValue, before.defaultValue);
}

TEST_F(ValidateTable, BitTableStaysABitTableAfterAnOnlineMerge)
{
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    // Proves the table passes before the merge, so a later failure can only come from the merge.
    ASSERT_TRUE(controller->validateTable());
    const std::string live = writeFile("live.csv", onlineHeader("00 01 02 00") + "////General\nint ScanRate,0x0,0,4,rate\n");
    ASSERT_TRUE(controller->loadOnlineTable(live.c_str()));
    // This is what makes the test bite: if the check took its unit from byteMode, the 32 bits of
    // the first word would count as 32 bytes, or 256 bits, and be refused.
    ASSERT_TRUE(controller->byteMode);   // the pages show bytes now
    // The off-line fields are still bit fields: 8 + 4 + 4 + 16 bits fill the first word.
    EXPECT_TRUE(controller->validateTable());
    EXPECT_TRUE(prompt.texts().empty());
}
