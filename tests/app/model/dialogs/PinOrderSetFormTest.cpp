/*
 * Checks how a pin order form builds its Rx and Tx order texts from images, number ranges and
 * typed text. Most tests open a form with the fixture's open(), which reuses one controller with
 * its loaded table and images, then fill fields, press a button and read back. Field texts and the
 * getters' values are separate: hand-typed text reaches the getters when okClicked() succeeds,
 * while autoAssign() updates the Rx value at once.
 */
#include "app/model/dialogs/PinOrderSetForm.h"
#include "tests/app/model/dialogs/DialogFormsTestSupport.h"

#include <climits>

namespace {

using P = PinOrderField;

class PinOrderSetFormTest : public DialogFormsTest {
protected:
    // Fills the two number fields only; the texts change when a button handler runs afterwards.
    void setRange(P first, const std::string& from, P last, const std::string& to)
    {
        form->setFieldText(first, from);
        form->setFieldText(last, to);
    }

    // A new dialog over image `current` (-1: all images); the table and
    // images are loaded once.
    void open(int current)
    {
        // A test that calls open() in a loop finds binNames filled from the second round on and
        // skips the load.
        if (controller->binNames.empty())
            loadTableAndImages();
        // The selection is one higher than the image index: -1 becomes 0 for all images, image 0
        // becomes 1. It is set before initDialog(), which fills the opening texts from it.
        controller->setBinSelection(current + 1);
        form = std::make_unique<PinOrderSetForm>(*controller);
        form->initDialog();
    }

    // Replaced by each open(), so text typed in one case does not carry over to the next.
    std::unique_ptr<PinOrderSetForm> form;
};

// Builds the expected text without using joinValues(): first 0 and count 3 give "0, 1, 2", count 0
// gives an empty text.
std::string numbersFrom(int first, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::to_string(first + i);
    return text;
}

} // namespace

TEST(PinOrderRangeText, JoinsTheRangeAndRefusesMoreThanThreeHundredPins)
{
    struct Case {
        int first, last;
        // No value means the range was refused; an empty string means a valid range with no pins
        // in it.
        std::optional<std::string> text;
    };
    // The limit counts pins: 0..299 is 300 and passes, 0..300 is 301 and is refused.
    // INT_MIN..INT_MAX spans 2^32 numbers, too many for an int count, and a range ending at
    // INT_MAX must stop without stepping past it.
    const std::vector<Case> cases = {
        {3, 6, "3, 4, 5, 6"},
        {5, 5, "5"},
        {3, 2, ""},
        {INT_MAX, INT_MIN, ""},
        {-2, 1, "-2, -1, 0, 1"},
        {0, 299, numbersFrom(0, 300)},
        {0, 300, std::nullopt},
        {0, INT_MAX, std::nullopt},
        {INT_MIN, INT_MAX, std::nullopt},
        {INT_MIN, -1, std::nullopt},
        {INT_MAX - 1, INT_MAX, "2147483646, 2147483647"},
        {INT_MIN, INT_MIN + 1, "-2147483648, -2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinOrderSetForm::rangeText(c.first, c.last), c.text) << c.first << ".." << c.last;
    EXPECT_EQ(PinOrderSetForm::joinValues({7, -1, 12}), "7, -1, 12");
    EXPECT_EQ(PinOrderSetForm::joinValues({}), "");
}

TEST_F(PinOrderSetFormTest, OpeningShowsTheCurrentImagesOrderPagesCutToItsPanel)
{
    struct Case {
        int current;
        std::string rx, tx;
    };
    // The panel's first size cuts the Tx text and its second the Rx text. For 4 x 6, pins 7 - k
    // with k from 0 to 5 give 7 down to 2, and Tx keeps four values.
    const std::vector<Case> cases = {
        // a/pins.bin: panel 4 x 6, Rx through chip ALT (pin 7 - k).
        {0, "7, 6, 5, 4, 3, 2", "0, 1, 2, 3"},
        // b/pins.bin: panel 3 x 5, the reference chip.
        {1, "0, 1, 2, 3, 4", "0, 1, 2"},
        // All images: the first one is the current one.
        {-1, "7, 6, 5, 4, 3, 2", "0, 1, 2, 3"},
    };
    for (const Case& c : cases) {
        open(c.current);
        EXPECT_EQ(form->fieldText(P::RxOrder), c.rx) << c.current;
        EXPECT_EQ(form->fieldText(P::TxOrder), c.tx) << c.current;
        EXPECT_EQ(form->getRxOrderText(), c.rx) << c.current;
        EXPECT_EQ(form->getTxOrderText(), c.tx) << c.current;
        // The range fields open at 0 and 255 for each image, whatever its panel size.
        EXPECT_EQ(form->fieldText(P::FirstRx), "0");
        EXPECT_EQ(form->fieldText(P::LastRx), "255");
        EXPECT_EQ(form->fieldText(P::FirstTx), "0");
        EXPECT_EQ(form->fieldText(P::LastTx), "255");
    }
}

TEST_F(PinOrderSetFormTest, APanelLargerThanThePageShowsEveryValueThereIs)
{
    open(0);
    controller->panelHeightPerBin[0] = 20;
    controller->panelWidthPerBin[0] = 0;
    // The sizes were changed after open() had filled the fields, so the form must be initialised
    // again to pick them up.
    form->initDialog();
    // A height of 20 asks for more than the eight values present, so all eight appear, with -1
    // shown like any other value. The width of 0 leaves Tx empty.
    EXPECT_EQ(form->fieldText(P::RxOrder), "7, 6, 5, 4, 3, 2, -1, -1");
    EXPECT_EQ(form->fieldText(P::TxOrder), "");
}

TEST_F(PinOrderSetFormTest, WithoutTheOrderPagesBothTextsAreEmpty)
{
    // The plain pin table keeps its order rows in a page "Order".
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("pins.csv", pinTable()).c_str()));
    writeBytes(path("pins.bin"), pinImage(0x29, 0x28));
    ASSERT_TRUE(loadImage(path("pins.bin")));
    // Built directly because this test brings its own table and image instead of those open()
    // loads.
    PinOrderSetForm plain(*controller);
    plain.initDialog();
    EXPECT_EQ(plain.fieldText(P::RxOrder), "");
    EXPECT_EQ(plain.fieldText(P::TxOrder), "");
}

TEST_F(PinOrderSetFormTest, RangeButtons)
{
    struct Case {
        int button;
        std::string first, last;   // of the button's row
        std::string txTyped;       // typed into the Tx field before (empty: as opened)
        std::string rx, tx;        // the fields afterwards
    };
    const std::string rx = "7, 6, 5, 4, 3, 2";
    const std::string tx = "0, 1, 2, 3";
    const int autoAssign = PinOrderSetForm::kAutoAssignButton;
    const int firstAssign = PinOrderSetForm::kFirstAssignButton;
    const int add = PinOrderSetForm::kAddButton;
    // autoAssign writes Rx only; the other two write Tx only. A reversed range such as 5..4 counts
    // as empty: firstAssign clears the text and add appends just the separator. A range over 300
    // pins, such as -5..1000 with 1006, leaves both fields as they were.
    const std::vector<Case> cases = {
        {autoAssign, "3", "6", "", "3, 4, 5, 6", tx},
        {autoAssign, "3", "2", "", "", tx},
        {autoAssign, "x", "2", "", "0, 1, 2", tx},   // no number reads as 0
        {autoAssign, "0", "300", "", rx, tx},        // 301 pins: refused, nothing changes
        {autoAssign, "0", "2147483647", "", rx, tx},
        {firstAssign, "0", "3", "", rx, "0, 1, 2, 3"},
        {firstAssign, "5", "4", "", rx, ""},
        {firstAssign, "-5", "1000", "", rx, tx},
        {add, "4", "5", "", rx, tx + ", 4, 5"},
        {add, "0", "1", " ", rx, " , 0, 1"},
        {add, "8", "9", "1~3", rx, "1~3, 8, 9"},     // a text typed by hand is kept
        {add, "5", "4", "", rx, tx + ", "},
        {add, "0", "400", "", rx, tx},
    };
    for (const Case& c : cases) {
        open(0);
        if (!c.txTyped.empty())
            form->setFieldText(P::TxOrder, c.txTyped);
        if (c.button == autoAssign)
            setRange(P::FirstRx, c.first, P::LastRx, c.last);
        else
            setRange(P::FirstTx, c.first, P::LastTx, c.last);
        const std::string what = std::to_string(c.button) + " " + c.first + ".." + c.last;
        EXPECT_TRUE(form->buttonClicked(c.button)) << what;
        EXPECT_EQ(form->fieldText(P::RxOrder), c.rx) << what;
        EXPECT_EQ(form->fieldText(P::TxOrder), c.tx) << what;
    }
    // An id that belongs to none of the range buttons is reported as not handled.
    EXPECT_FALSE(form->buttonClicked(1));
}

TEST_F(PinOrderSetFormTest, AddToAnEmptyTextStartsWithTheSeparator)
{
    open(0);
    // Cleared here because the RangeButtons table reads an empty txTyped as "leave the field as
    // opened".
    form->setFieldText(P::TxOrder, "");
    setRange(P::FirstTx, "0", P::LastTx, "1");
    form->add();
    EXPECT_EQ(form->fieldText(P::TxOrder), ", 0, 1");
}

TEST_F(PinOrderSetFormTest, SetValueTakesBothFieldsAsTyped)
{
    open(0);
    form->setFieldText(P::FirstRx, "2");
    form->setFieldText(P::LastRx, "4");
    form->autoAssign();
    EXPECT_EQ(form->getRxOrderText(), "2, 3, 4");
    // Typed by hand after the button: the typed text wins.
    form->setFieldText(P::RxOrder, "5~0");
    // Spaces and a line break come back unchanged from the getter, so OK does not reformat the
    // order text.
    form->setFieldText(P::TxOrder, "0 1\n2 3");
    EXPECT_TRUE(form->okClicked());
    EXPECT_EQ(form->getRxOrderText(), "5~0");
    EXPECT_EQ(form->getTxOrderText(), "0 1\n2 3");
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(PinOrderSetFormTest, SetValueRefusesANumberFieldThatHoldsNoInteger)
{
    // The range buttons read "x" as 0, but OK refuses it. The last entry is all digits yet too
    // large for a 32-bit int.
    for (const char* bad : {"", "-", "+", "1.5", "x", "99999999999"}) {
        prompt.clear();
        open(0);
        form->setFieldText(P::RxOrder, "1~3");
        // The bad number sits in a Tx field while the typed order is in Rx, so one unreadable
        // field holds back the whole form.
        form->setFieldText(P::LastTx, bad);
        EXPECT_FALSE(form->okClicked()) << bad;
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{PinOrderSetForm::kNotAnInteger}) << bad;
        EXPECT_EQ(form->getRxOrderText(), "7, 6, 5, 4, 3, 2") << bad;   // not taken
    }
}
