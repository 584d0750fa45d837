#include "tests/app/model/images/ImageTestSupport.h"

#include <cstdio>

namespace {

class PinOrderTest : public ImageTest {
protected:
    void load(unsigned char rxChip, unsigned char txChip)
    {
        ASSERT_TRUE(controller->loadOfflineTable(writeFile("pins.csv", pinTable()).c_str()));
        writeBytes(path("pins.bin"), pinImage(rxChip, txChip));
        ASSERT_TRUE(loadImage(path("pins.bin")));
    }

    std::vector<int> order(const char* prefix, int n)
    {
        std::vector<int> out;
        for (int k = 0; k < n; ++k)
            out.push_back(value(std::string(prefix) + "[" + std::to_string(k) + "]"));
        return out;
    }

    Bytes working(size_t offset, size_t n) { return slice(fileBytes(controller->workBinPaths[0]), offset, n); }
};

} // namespace

TEST_F(PinOrderTest, ReadingMapsPinsThroughTheImagesChip)
{
    load(0x29, 0x28);
    EXPECT_EQ(controller->rxPins.current, 1);
    EXPECT_EQ(controller->txPins.current, 0);
    EXPECT_EQ(controller->panelWidthPerBin, std::vector<int>{4});
    EXPECT_EQ(controller->panelHeightPerBin, std::vector<int>{6});
    EXPECT_EQ(controller->itoLinesPerBin, std::vector<int>{6});
    // Rx through ALT (7 - pin), rows at or beyond the panel height read -1.
    EXPECT_EQ(order("ItoOrder", 8), (std::vector<int>{7, 6, 5, 4, 3, 2, -1, -1}));
    // Tx through the reference chip itself; rows beyond the width read -1.
    EXPECT_EQ(order("TxOrder", 6), (std::vector<int>{0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(record("ItoOrder[1]").defaultValue, 6);
    EXPECT_EQ(record("ItoOrder[7]").defaultValue, -1);
    // A field outside its word reads 0, a word beyond the end of the image too.
    EXPECT_EQ(value("Outside"), 0);
    EXPECT_EQ(value("Beyond"), 0);
    EXPECT_EQ(value("Wrapped"), 0);
}

TEST_F(PinOrderTest, FieldsOutsideTheWordOrTheImageAreNeverWritten)
{
    load(0x28, 0x28);
    const Bytes before = fileBytes(controller->workBinPaths[0]);
    edit("Outside", 0x1234);
    edit("Beyond", 77);
    edit("Wrapped", 0x11223344);
    controller->writeAllValuesToBins();
    const Bytes after = fileBytes(controller->workBinPaths[0]);
    // Nothing changes: the order rows beyond the panel read -1 whatever they
    // hold, so their -1 keeps their bytes.
    EXPECT_EQ(after, before);
    ASSERT_EQ(controller->saveBin(path("pins.bin").c_str(), 0), 1);
    EXPECT_EQ(fileBytes(path("pins.bin")).size(), 0xA000u);
}

TEST_F(PinOrderTest, EachImageIsWrittenThroughItsOwnChip)
{
    // a.bin uses the reference chip, b.bin chip ALT; both are written at once.
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("pins.csv", pinTable()).c_str()));
    writeBytes(path("a.bin"), pinImage(0x28, 0x28));
    writeBytes(path("b.bin"), pinImage(0x29, 0x29));
    ASSERT_TRUE(loadImage(path("a.bin")));
    ASSERT_TRUE(loadImage(path("b.bin")));
    EXPECT_EQ(order("ItoOrder", 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    controller->setBinSelection(0);
    controller->writeAllValuesToBins();
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const Bytes image = fileBytes(controller->workBinPaths[static_cast<size_t>(b)]);
        EXPECT_EQ(slice(image, 0x8008, 6), (Bytes{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(slice(image, 0x8010, 4), (Bytes{0, 1, 2, 3}));
    }
    // The current image keeps its chip.
    EXPECT_EQ(controller->rxPins.current, 1);
}

TEST_F(PinOrderTest, RxOrderFromTextWritesThroughTheChipAndFillsNoPin)
{
    load(0x29, 0x28);
    EXPECT_TRUE(controller->setRxPinOrder("1~3, 7,5 6"));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(order("ItoOrder", 8), (std::vector<int>{1, 2, 3, 7, 5, 6, -1, -1}));
    // Image numbering is ALT's inverse; rows the text did not reach keep their bytes.
    EXPECT_EQ(working(0x8008, 8), (Bytes{6, 5, 4, 0, 2, 1, 6, 7}));

    // The -1 fill stops at the first record already holding -1.
    edit("ItoOrder[7]", 3);
    EXPECT_TRUE(controller->setRxPinOrder("0~5"));
    EXPECT_EQ(order("ItoOrder", 8), (std::vector<int>{0, 1, 2, 3, 4, 5, -1, 3}));
    // A shorter list leaves the rest alone.
    EXPECT_TRUE(controller->setRxPinOrder("5 4"));
    EXPECT_EQ(order("ItoOrder", 8), (std::vector<int>{5, 4, 2, 3, 4, 5, -1, 3}));
    // Otherwise the fill runs to the block's end. Rows beyond the panel read
    // -1 whatever they hold: their -1 keeps their bytes.
    edit("ItoOrder[6]", 2);
    EXPECT_TRUE(controller->setRxPinOrder("0~5"));
    EXPECT_EQ(order("ItoOrder", 8), (std::vector<int>{0, 1, 2, 3, 4, 5, -1, -1}));
    EXPECT_EQ(working(0x8008, 8), (Bytes{7, 6, 5, 4, 3, 2, 5, 4}));
}

TEST_F(PinOrderTest, TxOrderRepeatsTheLastNumberThenFillsNoPin)
{
    load(0x28, 0x28);
    EXPECT_TRUE(controller->setTxPinOrder("2,1"));
    EXPECT_EQ(order("TxOrder", 6), (std::vector<int>{2, 1, 1, 1, -1, -1}));
    EXPECT_EQ(working(0x8010, 6), (Bytes{2, 1, 1, 1, 4, 5}));
}

TEST_F(PinOrderTest, BadTextsAreRefusedAndChangeNothing)
{
    load(0x29, 0x28);
    const std::vector<int> before = order("ItoOrder", 8);
    const Bytes image = fileBytes(controller->workBinPaths[0]);
    struct Case {
        bool rx;
        const char* text;
        const char* message;
    } cases[] = {
        {true, "1~7", "The number of total input pin >= height 6"},
        {true, "1 2 x3", "Not a valid format \"a~b\"."},
        {true, "1~2000000000", "The number of total input pin >= height 6"},
        {false, "0~4", "The number of total input pin >= width 4"},
    };
    for (const Case& c : cases) {
        prompt.clear();
        EXPECT_FALSE(c.rx ? controller->setRxPinOrder(c.text) : controller->setTxPinOrder(c.text)) << c.text;
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.message}) << c.text;
    }
    prompt.clear();
    EXPECT_FALSE(controller->setRxPinOrder(""));
    EXPECT_FALSE(controller->setRxPinOrder(" ,, "));
    EXPECT_TRUE(prompt.texts().empty());

    // A panel taller than the ItoOrder block: the list may not run past the
    // block into the records after it.
    edit("PanelLength[AXIS_NUM][1]", 20);
    EXPECT_EQ(controller->panelHeightPerBin, std::vector<int>{20});
    prompt.clear();
    EXPECT_FALSE(controller->setRxPinOrder("0~8"));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Not a valid pin Rx order string(Total Line Error)."});
    EXPECT_EQ(order("ItoOrder", 8), before);
    EXPECT_EQ(order("TxOrder", 6), (std::vector<int>{0, 1, 2, 3, -1, -1}));
    // A wider panel: a Tx list longer than its block is refused, and the
    // repeat of the last number stops at the block's end.
    edit("PanelLength[AXIS_NUM][0]", 30);
    prompt.clear();
    EXPECT_FALSE(controller->setTxPinOrder("0~6"));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Not a valid pin order string(Total Line Error)."});
    EXPECT_TRUE(controller->setTxPinOrder("3"));
    EXPECT_EQ(order("TxOrder", 6), (std::vector<int>{3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(fileBytes(controller->workBinPaths[0]).size(), image.size());
}

TEST_F(PinOrderTest, LegacyGrammarSetsSingleValues)
{
    load(0x28, 0x28);
    EXPECT_TRUE(controller->setTxPinOrderLegacy("X3D2Y1"));
    EXPECT_EQ(controller->txOrderLists[0], (std::vector<int>{1, 3}));
    EXPECT_EQ(controller->txOrderLists[1], (std::vector<int>{6, 1}));
    std::vector<int> single;
    for (int k = 0; k < 6; ++k)
        single.push_back(record("TxOrder[" + std::to_string(k) + "]").value);
    EXPECT_EQ(single, (std::vector<int>{1, 2, 3, 6, 0, 0}));
    prompt.clear();
    EXPECT_FALSE(controller->setTxPinOrderLegacy("X9"));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Not a valid pin order string(Total Line Error)."});
    prompt.clear();
    EXPECT_FALSE(controller->setRxPinOrderLegacy("Q1"));
    EXPECT_FALSE(controller->setRxPinOrderLegacy("X"));
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Not a valid pin order string.", "Not a valid pin order string."}));
}

TEST_F(PinOrderTest, ChannelLimitsAreWarnedInOrder)
{
    writeFile("offlinetool.ini", "[ShowWarning]\nChannel_OverStd=1\n");
    load(0x28, 0x28);
    // width 4 > MAX_W_SIZE 3; ITO lines 6 and height 6 are within 8.
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"MAX_W_SIZE  < PanelLength[AXIS_NUM][0]\n"});
}
