#include "app/model/images/FwIdAddressMap.h"
#include "app/model/images/ChipModel.h"
#include "app/model/images/ImageWordWrite.h"
#include "app/model/images/OrderPins.h"
#include "app/model/images/PinAssignment.h"
#include "app/model/images/PinOrderText.h"
#include "common/textfile/CsvReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Reference chip: rows hold pins 1..4; chip B numbers the same rows 3,4,1,2 and
// has no pin on row 4 of the five rows.
PinAssignment twoChips()
{
    PinAssignment p;
    const int ref[] = {1, 2, 3, 4, 0};
    const int b[] = {3, 4, 1, 2, 0};
    p.addChip("REF", 4, 0x10, ref, 5);
    p.addChip("CHIPB", 4, 0x22, b, 5);
    return p;
}

} // namespace

TEST(PinAssignment, MapsAreInverseThroughTheReferenceChip)
{
    PinAssignment p = twoChips();
    p.selectById(0x22, 0);
    ASSERT_EQ(p.current, 1);
    for (int shown = 0; shown < 4; ++shown) {
        const int image = p.writingMap(true, shown);
        EXPECT_EQ(p.readingMap(true, image), shown);
    }
    EXPECT_EQ(p.readingMap(true, 0), 2);      // ref pin 1 on row 0 -> chip B pin 3
    EXPECT_EQ(p.readingMap(true, 7), -1);     // a pin the reference chip lacks
    EXPECT_EQ(p.writingMap(true, -1), 0);
    EXPECT_EQ(p.writingMap(true, 9), 255);    // a pin the current chip lacks
    EXPECT_EQ(p.readingMap(false, 7), 7);
    EXPECT_EQ(p.writingMap(false, -1), -1);
    EXPECT_EQ(p.readingMapAlways(0), 2);

    PinAssignment none;
    EXPECT_EQ(none.readingMap(true, 5), 5);
    EXPECT_EQ(none.writingMap(true, 5), 5);
}

// What an image holds for a pin, and which shown pins an image can hold: a
// pin number goes in through the writing map and reads back as itself, and
// every other number of a field reads -1. Rows without a pin on either chip,
// and a pin a chip repeats (the maps take its first row), hold none.
TEST(PinAssignment, PinFieldsAndShownPinsAreWhatTheMapsTakeBackAndForth)
{
    PinAssignment p;
    const int ref[] = {1, 2, 3, 4, 5, 2};
    const int b[] = {6, 0, 7, 8, 7, 9};
    p.addChip("REF", 6, 0x10, ref, 6);
    p.addChip("CHIPB", 6, 0x22, b, 6);
    EXPECT_EQ(*p.pinFields(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(p.shownPins(), (std::vector<int>{0, 1, 2, 3, 4}));
    p.selectById(0x22, 0);
    EXPECT_EQ(*p.pinFields(), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(p.shownPins(), (std::vector<int>{5, 6, 7}));
    for (int field = 0; field < 8; ++field) {
        const bool pin = field <= 4 && field != 1;
        EXPECT_EQ(p.readingMap(true, field) >= 0, pin) << field;
    }
    for (const int shown : p.shownPins())
        EXPECT_EQ(p.readingMap(true, p.writingMap(true, shown)), shown) << shown;
    EXPECT_TRUE(PinAssignment().pinFields()->empty());
    EXPECT_TRUE(PinAssignment().shownPins().empty());
}

TEST(OrderPins, NameWhatAnImageTakes)
{
    const OrderPins pins{"a.bin", "VY200", {0, 1, 2, 3, 7, 9, 10}};
    EXPECT_TRUE(pins.allows(-1));
    EXPECT_TRUE(pins.allows(9));
    EXPECT_FALSE(pins.allows(8));
    EXPECT_FALSE(pins.allows(-2));
    EXPECT_EQ(pins.allowedText(), "-1, 0 to 3, 7, 9, 10");
    EXPECT_EQ(pins.refusal("Bin Value"), "Bin Value must be -1 or a pin of the chip VY200 of a.bin: 0 to 3, 7, 9, 10.");
    EXPECT_EQ((OrderPins{"", "VY200", {}}).refusal("Default Value"),
              "Default Value must be -1 or a pin of the chip VY200, which has none.");
}

// An order row's -1 keeps a field that reads as no pin already; one that
// reads as a pin gets the number the write carries.
TEST(ImageWordWrite, NoPinKeepsAFieldThatReadsAsNoPin)
{
    ImageWordWrite w{0, 0, paramword::FieldKind::Byte, 1, 1, 0xFF, std::make_shared<const std::vector<int>>(
                                                                         std::vector<int>{0, 1, 2, 3})};
    EXPECT_EQ(w.into(0x11301122u), 0x11301122u);   // 0x30: no pin
    EXPECT_EQ(w.into(0x11021122u), 0x11FF1122u);   // 2: a pin
    w.pinFields = std::make_shared<const std::vector<int>>();
    EXPECT_EQ(w.into(0x11021122u), 0x11021122u);   // beyond the panel: every field reads -1
    w.pinFields.reset();
    EXPECT_EQ(w.into(0x11301122u), 0x11FF1122u);
}

TEST(PinAssignment, PerImageChoiceIsSetNotAppended)
{
    PinAssignment p = twoChips();
    p.selectById(0x10, 0);
    p.selectById(0x22, 1);
    EXPECT_EQ(p.perBin, (std::vector<int>{0, 1}));
    // the user picks another chip for image 0: its entry changes in place
    p.selectById(0x22, 0);
    EXPECT_EQ(p.perBin, (std::vector<int>{1, 1}));
    p.selectById(0x10, 3);                     // grows as needed
    EXPECT_EQ(p.perBin, (std::vector<int>{1, 1, 0, 0}));
    p.selectById(0x77, 1);                     // unknown id: entry 0
    EXPECT_EQ(p.entryForBin(1), 0);
    EXPECT_EQ(p.chipId, 0x77);
    EXPECT_EQ(p.currentChipId(), 0x10);
    EXPECT_EQ(p.entryForBin(9), -1);

    p.selectForBin(0);
    EXPECT_EQ(p.current, 1);
    EXPECT_EQ(p.chipId, 0x22);
    p.selectForBin(9);                         // no entry: nothing changes
    EXPECT_EQ(p.current, 1);

    PinAssignment empty;                       // no chips: selectForBin is a no-op
    empty.selectById(0x05, 0);
    empty.selectForBin(0);
    EXPECT_EQ(empty.current, 0);
    EXPECT_EQ(empty.currentChipId(), 0x05);
    EXPECT_EQ(empty.currentChip(), nullptr);

    p.reset();
    EXPECT_TRUE(p.perBin.empty());
    EXPECT_EQ(p.count(), 2);
    p.clear();
    EXPECT_EQ(p.count(), 0);
}

TEST(PinAssignment, ChipNamesAreCut)
{
    PinAssignment p;
    p.addChip("0123456789012345678901234567890123456789", 1, 1, nullptr, 3);
    EXPECT_EQ(std::string(p.entries[0].name), "0123456789012345678901234567890");
    EXPECT_EQ(p.entries[0].pinOrder, (std::vector<int>{0, 0, 0}));
}

TEST(FwIdAddressMap, FamilyTablesAndEdits)
{
    FwIdAddressMap vyl(kChipVyl);
    FwIdAddressMap kez(kChipKez);
    FwIdAddressMap other(7);
    EXPECT_EQ(vyl.getAddress("LayoutOffset"), 0x4029);
    EXPECT_EQ(kez.getAddress("LayoutOffset"), 0xC028);
    EXPECT_EQ(kez.getAddress("Vid"), 0xCA28);
    EXPECT_EQ(vyl.getAddress("Vid"), 0x5408);
    EXPECT_EQ(other.chipModel(), kChipVyl);
    EXPECT_EQ(other.getAddress("BuildCount"), 0x4010);
    EXPECT_EQ(vyl.getAddress("Nothing"), 0);
    EXPECT_EQ(vyl.indexOf("UsbDescId"), 0);
    EXPECT_EQ(vyl.indexOf("FwSettingId"), 7);
    EXPECT_EQ(vyl.indexOf("buildcount"), -1);      // names are case-sensitive
    vyl.setAddress("BuildCount", 0x1234);
    vyl.setAddress("Extra", 0x99);
    EXPECT_EQ(vyl.getAddress("BuildCount"), 0x1234);
    EXPECT_EQ(vyl.indexOf("Extra"), 8);
    vyl.loadDefaults(kChipKez);
    EXPECT_EQ(vyl.entries().size(), 8u);
    EXPECT_EQ(vyl.getAddress("BuildCount"), 0xC010);
}

TEST(PinOrderText, ExpandsTokensAndRanges)
{
    struct Case {
        const char* text;
        std::vector<int> list;
    } cases[] = {
        {"1~3, 7,5 6", {1, 2, 3, 7, 5, 6}},
        {"3~1", {3, 2, 1}},
        {"1,,2", {1, 2}},
        {"4~4", {4}},
        {"2~", {2}},
    };
    for (const Case& c : cases) {
        const PinOrderResult r = expandPinOrder(c.text, {});
        EXPECT_EQ(r.status, PinOrderResult::Ok) << c.text;
        EXPECT_EQ(r.list, c.list) << c.text;
    }
    EXPECT_EQ(expandPinOrder(" , ,", {}).status, PinOrderResult::NoTokens);
    const PinOrderResult bad = expandPinOrder("1 x1", {});
    EXPECT_EQ(bad.status, PinOrderResult::Refused);
    EXPECT_EQ(bad.message, "Not a valid format \"a~b\".");
    EXPECT_TRUE(bad.list.empty());
    EXPECT_EQ(expandPinOrder("99999999999", {}).status, PinOrderResult::Refused);
}

TEST(PinOrderText, LimitsAreCheckedInOrderBeforeARangeIsBuilt)
{
    const std::vector<PinOrderLimit> limits = {{4, "height"}, {3, "chip"}};
    EXPECT_EQ(expandPinOrder("1~3", limits).status, PinOrderResult::Ok);
    EXPECT_EQ(expandPinOrder("1~4", limits).message, "chip");
    EXPECT_EQ(expandPinOrder("1~5", limits).message, "height");
    // a range of two billion numbers is refused at once, not built
    const PinOrderResult huge = expandPinOrder("1~2000000000", limits);
    EXPECT_EQ(huge.status, PinOrderResult::Refused);
    EXPECT_EQ(huge.message, "height");
    EXPECT_EQ(expandPinOrder("-2147483648~2147483647", limits).message, "height");
}

TEST(PinOrderText, CountRows)
{
    EXPECT_EQ(countRows({"a", "", "b", "", ""}), 3);
    EXPECT_EQ(countRows({}), 0);
    EXPECT_EQ(countRows({"", "", "x"}), 2);
}

namespace {

bool parseTable(PinAssignment& p, const std::string& text)
{
    const std::string file = testing::TempDir() + "lundrax_chip_table_" + std::to_string(::getpid()) + ".csv";
    { std::ofstream(file, std::ios::binary) << text; }
    CsvReader reader;
    EXPECT_TRUE(reader.open(file.c_str()));
    const bool ok = p.parseChipTable(reader);
    std::remove(file.c_str());
    return ok;
}

} // namespace

TEST(PinAssignment, ParsesAChipTableFromCsvRows)
{
    PinAssignment p;
    ASSERT_TRUE(parseTable(p, "Chip,A,B\nID,0x1f,22\npins,3,2\n,CIN1,12\n,CIN7,\n,CIN3\n"));
    ASSERT_EQ(p.count(), 2);
    EXPECT_STREQ(p.entries[0].name, "A");
    EXPECT_EQ(p.entries[0].chipId, 0x1F);
    EXPECT_EQ(p.entries[1].chipId, 0x22);
    EXPECT_EQ(p.entries[0].pinCount, 3);
    EXPECT_EQ(p.entries[0].pinOrder, (std::vector<int>{1, 7, 3}));
    EXPECT_EQ(p.entries[1].pinOrder, (std::vector<int>{12, 0, 0}));

    PinAssignment bad;
    EXPECT_FALSE(parseTable(bad, "chip,A\nid,1\npins,2\n,CIN1,CIN2\n,CIN3\n"));   // more cells than chips
    EXPECT_EQ(bad.count(), 0);
    EXPECT_FALSE(parseTable(bad, "chip,A\nid,1\npins,2\n\n,CIN3\n"));            // empty row too early
    EXPECT_EQ(bad.count(), 0);
    EXPECT_FALSE(parseTable(bad, "chips,A\nid,1\npins,2\n"));
    EXPECT_FALSE(parseTable(bad, "chip,A\npins,1\n"));
    EXPECT_FALSE(parseTable(bad, "chip,A\nid,1\npins,2000000000\n,CIN1\n"));   // no room made for it
    EXPECT_EQ(bad.count(), 0);
}
