// Copies between defaults and image values, the parameter-group copy between
// images, and the Rx and Tx chip choices: each changes exactly the image
// bytes it should in every selected working copy, and nothing else.

#include "app/model/writers/RegisterTableText.h"
#include "tests/app/model/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <string>
#include <vector>

namespace {

// A byte table without pin sections: parameter words at 0x8000 (A, B, C in
// group Touch), 0x8004 (D in group Other, enabled by EN_X) and the define
// EN_X in the top byte of 0x8008.
const char* const kCopyTable =
    "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,00 01 02 01,BuildTime,202611150915\n"
    "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
    "////Touch\n"
    "0x00000000,0,1,A,10,,\n"
    "0x00000000,1,1,B,20,,\n"
    "0x00000000,2,2,C,300,,\n"
    "////Other\n"
    "0x00000004,0,4,D,4000,,EN_X\n"
    "////DefineTable\n"
    "0x00000008,0,1,EN_X,1,,\n";

// Image n: A = 1 + n, B = 2 + n, C = 0x0300 + n, D = 0x04000000 + n, EN_X = 1.
Bytes copyImage(int n)
{
    Bytes b(0xA000, 0);
    const unsigned char words[] = {static_cast<unsigned char>(1 + n), static_cast<unsigned char>(2 + n), 3,
                                   static_cast<unsigned char>(n), 4, 0, 0, static_cast<unsigned char>(n),
                                   1, 0, 0, 0};
    std::copy(std::begin(words), std::end(words), b.begin() + 0x8000);
    b[0x8040] = 0;
    b[0x8041] = 1;
    b[0x8042] = 2;
    b[0x8043] = 1;
    for (int i = 0; i < 16; ++i)
        b[0x9F00 + static_cast<size_t>(i)] = static_cast<unsigned char>(0x30 + i);
    return b;
}

// A type-5 table: panel 4 x 6, six ItoOrder rows, four TxOrder rows, a record
// INT named like a control row. Rx chips REF (0x28, 6 pins) and SMALL (0x29,
// 4 pins); Tx chips REF (0x28, 4 pins) and T2 (0x2a, 2 pins). Every chip has
// the reference chip's pin order, so the pin-order words keep their bytes
// whichever chip is current.
std::string chipTable(int idLength)
{
    std::string t = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00," + std::to_string(idLength) +
                    ",MainCodeID,01 02 05 01,BuildTime,202611150915\n"
                    "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                    "////Panel\n"
                    "0x00000000,0,1,PanelLength[AXIS_NUM][0],4,,\n"
                    "0x00000000,1,1,PanelLength[AXIS_NUM][1],6,,\n"
                    "0x00000000,2,1,INT,0,,\n"
                    "////Order\n";
    t += orderRows(6, 4);
    t += "\n\n\nPin Assignment,Rx\nchip,REF,SMALL\nid,0x28,0x29\npins,6,4\n";
    for (int i = 0; i < 6; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(i) + "\n";
    t += "\n\n\nPin Assignment,Tx\nchip,REF,T2\nid,0x28,0x2a\npins,4,2\n";
    for (int i = 0; i < 4; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(i) + "\n";
    t += "\n\n\nCtrl Pin Table\nchip,REF,SMALL\nid,0x28,0x29\npins,1,1\nINT,CIN7,CIN9";
    return t;
}

Bytes chipImage()
{
    Bytes b(0xA000, 0);
    const unsigned char head[] = {4, 6, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 1, 2, 3};
    std::copy(std::begin(head), std::end(head), b.begin() + 0x8000);
    b[0x8040] = 1;
    b[0x8041] = 2;
    b[0x8042] = 5;
    b[0x8043] = 1;
    for (int i = 0; i < 16; ++i)
        b[0x9F00 + static_cast<size_t>(i)] = static_cast<unsigned char>(i == 0 ? 0x28 : 0x40 + i);
    b[0x4034] = 0x28;   // HVDD_CHIPID of the Vyl map: the Tx chip
    return b;
}

void putWord(Bytes& b, size_t offset, std::initializer_list<unsigned char> bytes)
{
    for (unsigned char v : bytes)
        b[offset++] = v;
}

class ValueCopies : public ImageTest {
protected:
    // Loads the table and one image per entry of `images`; all selected.
    // With `scrambled`, the table is loaded from its .tbl twin.
    void loadAll(const std::string& tableText, const std::vector<Bytes>& images, bool scrambled = false)
    {
        std::string table = writeFile("table.csv", tableText);
        if (scrambled) {
            ASSERT_TRUE(convertCsvToTbl(table.c_str()));
            table = path("table.tbl");
        }
        ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
        for (size_t n = 0; n < images.size(); ++n) {
            const std::string image = path("img" + std::to_string(n) + ".bin");
            writeBytes(image, images[n]);
            ASSERT_TRUE(loadImage(image)) << image;
        }
        controller->setBinSelection(0);
        ASSERT_EQ(controller->selectedBins.size(), images.size());
    }

    long callCount(const std::string& pageName, const std::string& call) const
    {
        RecordingPage* p = page(pageName);
        if (!p)
            return -1;
        const std::vector<std::string> calls = p->calls();
        return std::count(calls.begin(), calls.end(), call);
    }

    Bytes workingCopy(int b) const { return fileBytes(controller->workBinPaths[static_cast<size_t>(b)]); }

    std::vector<Bytes> workingCopies() const
    {
        std::vector<Bytes> all;
        for (size_t b = 0; b < controller->workBinPaths.size(); ++b)
            all.push_back(workingCopy(static_cast<int>(b)));
        return all;
    }

    std::vector<int> singleValues(const char* prefix) const
    {
        std::vector<int> out;
        for (int i = 0; i < controller->table->getCount(); ++i) {
            const FwRecord r = controller->getRecord(i);
            if (std::strncmp(r.name, prefix, std::strlen(prefix)) == 0)
                out.push_back(r.value);
        }
        return out;
    }
};

} // namespace

TEST_F(ValueCopies, CopyValueAllToDefaultTakesTheCurrentImageAndWritesNoImage)
{
    loadAll(kCopyTable, {copyImage(0), copyImage(1), copyImage(2)});
    controller->setBinSelection(3);   // image 2 current
    const std::vector<Bytes> before = workingCopies();
    const int defineDefault = record("EN_X").defaultValue;

    controller->copyValueAllToDefault();

    EXPECT_EQ(record("A").defaultValue, 3);
    EXPECT_EQ(record("B").defaultValue, 4);
    EXPECT_EQ(record("C").defaultValue, 0x0302);
    EXPECT_EQ(record("D").defaultValue, 0x04000002);
    EXPECT_EQ(record("EN_X").defaultValue, defineDefault);   // defines keep their default
    EXPECT_EQ(workingCopies(), before);
    EXPECT_EQ(callCount("Touch", "copyValueToDefaultColumn"), 1);
}

TEST_F(ValueCopies, CopyDefaultAllToValueWritesEverySelectedImageOnly)
{
    for (int selection : {0, 2, -1}) {
        // -1: all images, with the table loaded from its .tbl twin.
        const bool scrambled = selection < 0;
        selection = std::max(selection, 0);
        SCOPED_TRACE("selection " + std::to_string(selection) + (scrambled ? " (.tbl)" : ""));
        loadAll(kCopyTable, {copyImage(0), copyImage(1), copyImage(2)}, scrambled);
        controller->setBinSelection(selection);
        std::vector<Bytes> expected = workingCopies();
        for (int b : controller->selectedBins) {
            putWord(expected[static_cast<size_t>(b)], 0x8000, {10, 20, 0x01, 0x2C});   // A, B, C := defaults
            putWord(expected[static_cast<size_t>(b)], 0x8004, {0, 0, 0x0F, 0xA0});     // D := 4000
        }

        controller->copyDefaultAllToValue();

        EXPECT_EQ(workingCopies(), expected);   // the define's word is never written
        for (int b = 0; b < 3; ++b) {
            const bool selected = selection == 0 || b == selection - 1;
            EXPECT_EQ(value("A", b), selected ? 10 : 1 + b) << "image " << b;
            EXPECT_EQ(value("D", b), selected ? 4000 : 0x04000000 + b) << "image " << b;
        }
        EXPECT_EQ(value("EN_X", 0), 1);
        EXPECT_EQ(callCount("Touch", "copyDefaultToValueColumns"), 1);
        controller->reset();
    }
}

TEST_F(ValueCopies, CopyParamGroupsCopiesTheNamedPagesIntoTheDestinationsOnly)
{
    loadAll(kCopyTable, {copyImage(0), copyImage(1), copyImage(2)});
    controller->setBinSelection(1);   // image 0 alone in the combo box
    std::vector<Bytes> expected = workingCopies();
    for (int b : {1, 2})
        putWord(expected[static_cast<size_t>(b)], 0x8000, {1, 2, 3, 0});   // Touch: A, B, C of image 0

    controller->copyParamGroups(0, {1, 2}, {"Touch"});

    EXPECT_EQ(workingCopies(), expected);
    for (int b : {1, 2}) {
        EXPECT_EQ(value("A", b), 1);
        EXPECT_EQ(value("C", b), 0x0300);
        EXPECT_EQ(value("D", b), 0x04000000 + b);   // group Other untouched
    }
    EXPECT_EQ(controller->selectedBins, std::vector<int>{0});   // rebuilt from the combo box

    // Names match byte for byte; the favourites page is never copied.
    controller->copyParamGroups(2, {0}, {"touch", "TOUCH", kFavoritePageName, ""});
    EXPECT_EQ(workingCopies(), expected);
    // Bad image numbers copy nothing.
    controller->copyParamGroups(7, {1}, {"Touch"});
    controller->copyParamGroups(0, {-1, 9}, {"Touch"});
    EXPECT_EQ(workingCopies(), expected);
    EXPECT_EQ(controller->selectedBins, std::vector<int>{0});
}

TEST_F(ValueCopies, SelectRxChipWritesBlockByteZeroAndRenumbersItoRows)
{
    loadAll(chipTable(16), {chipImage(), chipImage()});
    std::vector<Bytes> expected = workingCopies();
    for (Bytes& b : expected)
        b[0x9F00] = 0x29;
    const std::vector<int> itoValues = record("ItoOrder[4]").values;

    controller->selectRxChip(1);

    EXPECT_EQ(workingCopies(), expected);   // the HVDD_CHIPID byte stays
    EXPECT_EQ(controller->rxPins.current, 1);
    EXPECT_EQ(singleValues("ItoOrder"), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(record("ItoOrder[4]").values, itoValues);   // per-image values stay
    ASSERT_TRUE(controller->ctrlChipFound);
    EXPECT_EQ(record("INT").value, 9);   // the control row of chip SMALL

    // Invalid entries (no selection is -1) change nothing.
    for (int entry : {-1, 2, 1000}) {
        controller->selectRxChip(entry);
        EXPECT_EQ(controller->rxPins.current, 1);
    }
    EXPECT_EQ(workingCopies(), expected);
}

TEST_F(ValueCopies, RxChipChosenForAllImagesSurvivesSavingEachOfThem)
{
    loadAll(chipTable(16), {chipImage(), chipImage()});
    controller->selectRxChip(1);
    for (int selection : {1, 0}) {
        const std::string saved = path("saved" + std::to_string(selection) + ".bin");
        ASSERT_NE(controller->saveBin(saved.c_str(), selection), 0);
        EXPECT_EQ(fileBytes(saved)[0x9F00], 0x29) << "selection " << selection;
    }
}

TEST_F(ValueCopies, SelectTxChipWritesTheHvddByteAndRenumbersTxOrderRowsOnly)
{
    loadAll(chipTable(16), {chipImage(), chipImage()});
    // Names with a leading blank also count; other spellings do not.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"TxOrder[1]", " TxOrder[1]"},
                                   {"TxOrder[2]", "TXORDER[2]"}}) {
        const int index = controller->table->indexOfName(from);
        FwRecord r = controller->getRecord(index);
        setText(r.name, to);
        ASSERT_TRUE(controller->table->setRecord(index, r, false));
    }
    const int untouched = record("TXORDER[2]").value;
    const std::vector<int> ito = singleValues("ItoOrder");
    std::vector<Bytes> expected = workingCopies();
    for (Bytes& b : expected)
        b[0x4034] = 0x2a;

    controller->selectTxChip(1);

    EXPECT_EQ(workingCopies(), expected);   // block byte 0 stays
    EXPECT_EQ(controller->txPins.current, 1);
    EXPECT_EQ(record("TxOrder[0]").value, 1);
    EXPECT_EQ(record(" TxOrder[1]").value, 2);
    EXPECT_EQ(record("TXORDER[2]").value, untouched);
    EXPECT_EQ(record("TxOrder[3]").value, 0);
    EXPECT_EQ(singleValues("ItoOrder"), ito);

    controller->selectTxChip(-1);
    EXPECT_EQ(controller->txPins.current, 1);
    EXPECT_EQ(workingCopies(), expected);
}

TEST_F(ValueCopies, WithoutAnIdBlockTheChipChoiceWritesNothingButStillRenumbers)
{
    loadAll(chipTable(0), {chipImage()});
    const std::vector<Bytes> before = workingCopies();

    controller->selectRxChip(1);
    controller->selectTxChip(1);

    EXPECT_EQ(workingCopies(), before);
    const PinAssignmentChip* rx = controller->rxPins.currentChip();
    ASSERT_NE(rx, nullptr);
    std::vector<int> expected;
    for (int k = 1; k <= 6; ++k)
        expected.push_back(k <= rx->pinCount ? k : 0);
    EXPECT_EQ(singleValues("ItoOrder"), expected);
    const PinAssignmentChip* tx = controller->txPins.currentChip();
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(singleValues("TxOrder").front(), 1);
    EXPECT_EQ(singleValues("TxOrder").back(), 4 <= tx->pinCount ? 4 : 0);
}

TEST_F(ValueCopies, RecordsWithoutTheImagesValueAreSkipped)
{
    // The table alone: no image is loaded, so no record has a value for one.
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("table.csv", kCopyTable).c_str()));
    const int a = controller->table->indexOfName("A");
    controller->copyValueAllToDefault();
    EXPECT_EQ(controller->getRecord(a).defaultValue, 10);

    // A selection naming an image the records have no value for.
    controller->setSelectedBins({1});
    controller->copyValueAllToDefault();
    controller->copyDefaultAllToValue();
    EXPECT_EQ(controller->getRecord(a).defaultValue, 10);
    EXPECT_TRUE(controller->getRecord(a).values.empty());
}
