/*
 * Tests a form for editing one parameter: which fields are filled and editable, what is corrected
 * when a field loses the focus, and what OK accepts. Values go in through setters, initDialog
 * copies them to the fields, and OK takes the typed texts back if they pass the checks. Numbers
 * must be decimal and must fit the byte length or the bit width of their target. A refusal leaves
 * the earlier values in place, so the tests compare with those set by fill. resetForEdit clears
 * the values and the bit width and therefore has to come before new ones are set.
 */
#include "app/model/dialogs/ParameterSettingForm.h"
#include "tests/app/model/FakeUserPrompt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using F = FormField;

// One form and one prompt, shared by the rows of a table test, so each loop sets the form up again
// before it looks at a result.
class EditFormTest : public ::testing::Test {
protected:
    // A form filled as the page fills it for a record.
    void fill()
    {
        // Byte length 2 matters to later tests, as it sets the range of New Value to 0 to 65535.
        // The values "11", 1280, 1920 and "Width" are what a refused OK must leave behind.
        form.setType("short");
        form.setName("MaxX");
        form.setAddress("0x20000000");
        form.setByteOffset("0");
        form.setByteLength("2");
        form.setNewValue("11");
        form.setCurrentValue("22");
        form.setPastValue("33");
        form.setDescription("Width");
        form.setBinValue(1280);
        form.setDefaultValue(1920);
    }

    FakeUserPrompt prompt;
    ParameterSettingForm form{prompt};
};

} // namespace

// Varies what is open or loaded and checks the fields this fills and unlocks. Type, address, byte
// length and description are shown in each case.
TEST_F(EditFormTest, WhatIsLoadedDecidesWhichFieldsAreFilledAndEditable)
{
    struct Case {
        const char* what;
        bool deviceOpen, online, offline, image;
        std::vector<F> editable;
        F focus;
        std::string newValue, current, bin, def;
    };
    // New Value is editable with the on-line table even if the device is closed, but it stays
    // empty until the device is open. Default Value needs the off-line table, and Bin Value needs
    // an image as well. With the off-line table alone the focus still goes to Bin Value, although
    // that field is read-only then.
    const std::vector<Case> cases = {
        {"off-line table and image", false, false, true, true, {F::Description, F::BinValue, F::DefaultValue},
         F::BinValue, "", "", "1280", "1920"},
        {"off-line table only", false, false, true, false, {F::Description, F::DefaultValue}, F::BinValue, "", "",
         "", "1920"},
        {"on-line table, device closed", false, true, false, false, {F::NewValue, F::Description}, F::NewValue, "",
         "", "", ""},
        {"on-line table, device open", true, true, false, false, {F::NewValue, F::Description}, F::NewValue, "11",
         "22", "", ""},
        {"everything", true, true, true, true,
         {F::NewValue, F::Description, F::BinValue, F::DefaultValue}, F::NewValue, "11", "22", "1280", "1920"},
    };
    for (const Case& c : cases) {
        // Values and flags are set before initDialog, which decides from them what to show.
        // Filling again gives each row the same starting values.
        fill();
        form.setShowRamValues(c.deviceOpen);
        form.setEditFlags(c.online, c.offline, c.image);
        form.initDialog();
        std::vector<F> editable;
        for (F f : ParameterSettingForm::fields()) {
            if (!form.isReadOnly(f))
                editable.push_back(f);
        }
        EXPECT_EQ(editable, c.editable) << c.what;
        EXPECT_EQ(form.initialFocus(), c.focus) << c.what;
        EXPECT_EQ(form.fieldText(F::Type), "short") << c.what;
        EXPECT_EQ(form.fieldText(F::Address), "0x20000000") << c.what;
        EXPECT_EQ(form.fieldText(F::ByteLength), "2") << c.what;
        EXPECT_EQ(form.fieldText(F::Description), "Width") << c.what;
        EXPECT_EQ(form.fieldText(F::NewValue), c.newValue) << c.what;
        EXPECT_EQ(form.fieldText(F::CurrentValue), c.current) << c.what;
        // The past value comes from the device like the current one, so it needs both the open
        // device and the on-line table.
        EXPECT_EQ(form.fieldText(F::PastValue), c.deviceOpen && c.online ? "33" : "") << c.what;
        EXPECT_EQ(form.fieldText(F::BinValue), c.bin) << c.what;
        EXPECT_EQ(form.fieldText(F::DefaultValue), c.def) << c.what;
    }
}

// Leaves one field per row and checks the message and the corrections, which may also change a
// field other than the one left.
TEST_F(EditFormTest, EachFieldsCheckRunsWhenItLosesTheFocus)
{
    struct Case {
        const char* what;
        F field;
        std::string type, offset, length, name, description, address;
        std::vector<std::string> messages;
        std::string fixedType, fixedOffset, fixedLength, fixedAddress;
    };
    // One character more than the 64 kept of a name, and below it one more than the 250 kept of a
    // description.
    const std::string longName(65, 'n');
    const std::string longDescription(251, 'd');
    // An unknown type is replaced by the one that fits the length: 2 gives "short". Length 3 fits
    // no type, so "char" is taken, a second message reports the conflict and the length becomes 1.
    // For a known type the length gives way: "int" with 2 becomes 4. An address is rewritten with
    // "0x" and eight lower-case digits, so "1a" becomes "0x0000001a".
    const std::vector<Case> cases = {
        {"unknown type takes the length's", F::Type, "long", "0", "2", "a", "d", "", {"Warning :Unknown Parameter Type : long"},
         "short", "0", "2", ""},
        {"unknown type, odd length", F::Type, "long", "0", "3", "a", "d", "",
         {"Warning :Unknown Parameter Type : long", "Parameter Type char and \n Byte Length 3 conflict"}, "char", "0",
         "1", ""},
        {"type against length", F::Type, "int", "0", "2", "a", "d", "",
         {"Parameter Type int and \n Byte Length 2 conflict"}, "int", "0", "4", ""},
        {"known type, fitting length", F::Type, "short", "0", "2", "a", "d", "", {}, "short", "0", "2", ""},
        {"empty type passes", F::Type, "", "0", "3", "a", "d", "", {}, "", "0", "3", ""},
        {"length above 4", F::ByteLength, "short", "0", "7", "a", "d", "", {"Byte Length cannot more than 4"},
         "short", "0", "2", ""},
        {"length always follows the type", F::ByteLength, "", "0", "3", "a", "d", "", {}, "", "0", "1", ""},
        {"offset above 4", F::ByteOffset, "char", "5", "1", "a", "d", "", {"Byte Offset cannot more than 4"},
         "char", "0", "1", ""},
        {"negative offset passes", F::ByteOffset, "char", "-3", "1", "a", "d", "", {}, "char", "-3", "1", ""},
        {"address rewritten", F::Address, "char", "0", "1", "a", "d", "1a", {}, "char", "0", "1", "0x0000001a"},
        {"address with prefix", F::Address, "char", "0", "1", "a", "d", "0X2000001C", {}, "char", "0", "1",
         "0x2000001c"},
        {"no address stays empty", F::Address, "char", "0", "1", "a", "d", "", {}, "char", "0", "1", ""},
        {"name too long", F::Name, "char", "0", "1", longName, "d", "",
         {"Parameter Name length exceed limit\nAuto truncate"}, "char", "0", "1", ""},
        {"description too long", F::Description, "char", "0", "1", "a", longDescription, "",
         {"Description length exceed limit\nAuto truncate"}, "char", "0", "1", ""},
    };
    for (const Case& c : cases) {
        prompt.clear();
        // Clears what the previous row's correction left in the form.
        form.resetForEdit();
        form.setType(c.type);
        form.setByteOffset(c.offset);
        form.setByteLength(c.length);
        form.setName(c.name);
        form.setDescription(c.description);
        form.setAddress(c.address);
        form.initDialog();
        // The named field alone loses the focus, so the messages come from its check and not from
        // those of its neighbours.
        form.focusOut(c.field);
        EXPECT_EQ(prompt.texts(), c.messages) << c.what;
        // The field and the form's text both take the correction.
        EXPECT_EQ(form.fieldText(F::Type), c.fixedType) << c.what;
        EXPECT_EQ(form.getType(), c.fixedType) << c.what;
        EXPECT_EQ(form.fieldText(F::ByteOffset), c.fixedOffset) << c.what;
        EXPECT_EQ(form.getByteOffset(), c.fixedOffset) << c.what;
        EXPECT_EQ(form.fieldText(F::ByteLength), c.fixedLength) << c.what;
        EXPECT_EQ(form.getByteLength(), c.fixedLength) << c.what;
        EXPECT_EQ(form.fieldText(F::Address), c.fixedAddress) << c.what;
        // substr returns shorter names whole, so one expectation serves the rows with and without
        // a cut.
        EXPECT_EQ(form.fieldText(F::Name), c.name.substr(0, 64)) << c.what;
        EXPECT_EQ(form.getDescription(), c.description.substr(0, 250)) << c.what;
    }
}

// OK checks New Value and Bin Value before it takes anything, and a text that isn't a number gets
// a different message from a number out of range.
TEST_F(EditFormTest, OkTakesTheFieldsAndRefusesValuesThatAreNotDecimalNumbers)
{
    // The range follows from the byte length 2 set by fill: two bytes hold up to 2^16 - 1 = 65535.
    const std::string kNewRange = "New Value must be between 0 and 65535.";
    // No bit width is set in this test, so Bin Value gets the range of a 32-bit word, from -2^31
    // to 2^32 - 1.
    const std::string kWordRange = "Bin Value must be between -2147483648 and 4294967295.";
    struct Case {
        std::string newValue, bin, def;
        bool accepted;
        std::vector<std::string> messages;
        int binValue, defaultValue;
        // The default lets most rows leave this out. It means that New Value is kept exactly as
        // typed; the rows with a sign or leading zeros give the shortened digits instead.
        std::string takenNewValue = "as typed";
    };
    // An emptied Bin Value gives INT_MAX and an emptied Default Value gives 0. Values above
    // INT_MAX keep their 32 bits in a signed int: 2147483648 becomes INT_MIN and 4294967295
    // becomes -1. Refused rows expect the 1280 and 1920 from fill.
    const std::vector<Case> cases = {
        {"", "", "", true, {}, INT_MAX, 0},
        {"65535", "-5", "12", true, {}, -5, 12},
        {"7", "2147483647", "-1", true, {}, INT_MAX, -1},
        {"abc", "1", "1", false, {"New Value is not a decimal number"}, 1280, 1920},
        {"1", "12abc", "1", false, {"Bin Value is not a decimal number"}, 1280, 1920},
        {"1", " 5", "1", false, {"Bin Value is not a decimal number"}, 1280, 1920},
        {"+-1", "1", "1", false, {"New Value is not a decimal number"}, 1280, 1920},
        {"1", "-", "1", false, {"Bin Value is not a decimal number"}, 1280, 1920},
        // Numbers of any size are numbers: too large, they get the range
        // (New Value: two bytes; Bin Value: no field, so a word's).
        {"4294967296", "1", "1", false, {kNewRange}, 1280, 1920},
        {"99999999999", "1", "1", false, {kNewRange}, 1280, 1920},
        {"-1", "1", "1", false, {kNewRange}, 1280, 1920},
        {"1", "99999999999", "1", false, {kWordRange}, 1280, 1920},
        {"1", "-99999999999", "1", false, {kWordRange}, 1280, 1920},
        {"1", "-2147483649", "1", false, {kWordRange}, 1280, 1920},
        {"1", "4294967296", "1", false, {kWordRange}, 1280, 1920},
        // Within the word: all 32 bits of it.
        {"1", "2147483648", "1", true, {}, INT_MIN, 1},
        {"1", "4294967295", "1", true, {}, -1, 1},
        {"1", "+7", "1", true, {}, 7, 1},
        // A New Value is kept as its plain digits: sign and leading zeros
        // go, so any number taken fits the record's 10 characters.
        {"+12", "1", "1", true, {}, 1, 1, "12"},
        {"-0", "1", "1", true, {}, 1, 1, "0"},
        {"00000000042", "1", "1", true, {}, 1, 1, "42"},
        {"000000065535", "1", "1", true, {}, 1, 1, "65535"},
        {"+00000000043", "1", "1", true, {}, 1, 1, "43"},
        {"0000000000000000000044", "1", "1", true, {}, 1, 1, "44"},
        {"000", "1", "1", true, {}, 1, 1, "0"},
        {"000000065536", "1", "1", false, {kNewRange}, 1280, 1920},
    };
    for (const Case& c : cases) {
        prompt.clear();
        // The reset has to come before fill, as it would otherwise wipe the values just set.
        form.resetForEdit();
        fill();
        // With the RAM values shown and the three flags set, New Value, Bin Value, Default Value
        // and Description are editable, so OK has to deal with them together.
        form.setShowRamValues(true);
        form.setEditFlags(true, true, true);
        form.initDialog();
        form.setFieldText(F::NewValue, c.newValue);
        form.setFieldText(F::BinValue, c.bin);
        form.setFieldText(F::DefaultValue, c.def);
        form.setFieldText(F::Description, "Typed");
        const std::string tag = c.newValue + "|" + c.bin + "|" + c.def;
        EXPECT_EQ(form.okClicked(), c.accepted) << tag;
        EXPECT_EQ(prompt.texts(), c.messages) << tag;
        EXPECT_EQ(form.getBinValue(), c.binValue) << tag;
        EXPECT_EQ(form.getDefaultValue(), c.defaultValue) << tag;
        const std::string taken = c.takenNewValue == "as typed" ? c.newValue : c.takenNewValue;
        EXPECT_EQ(form.getNewValue(), c.accepted ? taken : "11") << tag;
        // The description is valid in each row, so finding "Width" after a refusal shows that OK
        // takes the fields together or not at all.
        EXPECT_EQ(form.getDescription(), c.accepted ? "Typed" : "Width") << tag;
        // The past value is the page's, whatever the field shows.
        EXPECT_EQ(form.getPastValue(), "33") << tag;
    }
}

// Tries values at and just beyond each limit, for New Value by byte length and for Bin Value by
// bit width.
TEST_F(EditFormTest, OkRefusesValuesThatDoNotFitWhereTheyGo)
{
    // New Value: unsigned, 8 x Byte Length bits. Bin Value: the image field's
    // n bits, from -2^(n-1) to 2^n - 1. An empty message: accepted.
    struct Case {
        std::string length;
        // Width of the image field in bits; 0 means there is none, and the 32-bit range applies.
        int bits;
        std::string newValue, bin;
        std::string message;
    };
    // The range joins the signed and unsigned readings of n bits. For 8 bits that is -2^7 = -128
    // up to 2^8 - 1 = 255, for 1 bit -1 to 1, and for 12 bits -2048 to 4095.
    const std::string byte = "Bin Value must be between -128 and 255.";
    const std::string bit = "Bin Value must be between -1 and 1.";
    const std::string twelve = "Bin Value must be between -2048 and 4095.";
    // Three bytes allow up to 2^24 - 1 = 16777215. A byte length of "0" is treated like an empty
    // one, so 300 passes. In the row where both values are too large, the single message is New
    // Value's, which shows that it is checked first and that checking stops there.
    const std::vector<Case> cases = {
        {"1", 0, "255", "", ""},
        {"1", 0, "256", "", "New Value must be between 0 and 255."},
        {"2", 0, "65535", "", ""},
        {"2", 0, "65536", "", "New Value must be between 0 and 65535."},
        {"3", 0, "16777216", "", "New Value must be between 0 and 16777215."},
        {"4", 0, "4294967295", "", ""},
        {"", 0, "4294967295", "", ""},   // no byte length: a word's range
        {"", 0, "4294967296", "", "New Value must be between 0 and 4294967295."},
        {"0", 0, "300", "", ""},
        {"1", 8, "", "255", ""},
        {"1", 8, "", "256", byte},
        {"1", 8, "", "-128", ""},
        {"1", 8, "", "-129", byte},
        {"1", 1, "", "1", ""},
        {"1", 1, "", "2", bit},
        {"1", 1, "", "-1", ""},
        {"1", 1, "", "-2", bit},
        {"4", 12, "", "4095", ""},
        {"4", 12, "", "4096", twelve},
        {"4", 12, "", "-2048", ""},
        {"4", 12, "", "-2049", twelve},
        {"4", 32, "", "2147483647", ""},
        {"4", 32, "", "-2147483648", ""},
        {"1", 0, "", "300", ""},   // no image field: a word's range
        {"1", 0, "", "-2147483649", "Bin Value must be between -2147483648 and 4294967295."},
        {"1", 8, "", "", ""},      // emptied: the empty marker, as before
        {"1", 8, "256", "256", "New Value must be between 0 and 255."},
        {"1", 8, "255", "256", byte},
    };
    for (const Case& c : cases) {
        const std::string tag = c.length + "|" + std::to_string(c.bits) + "|" + c.newValue + "|" + c.bin;
        prompt.clear();
        form.resetForEdit();
        fill();
        // Set after fill, which would put the length back to "2", and before initDialog. The bit
        // width likewise has to follow resetForEdit, which clears it.
        form.setByteLength(c.length);
        form.setBinValueBits(c.bits);
        form.setShowRamValues(true);
        form.setEditFlags(true, true, true);
        form.initDialog();
        form.setFieldText(F::NewValue, c.newValue);
        form.setFieldText(F::BinValue, c.bin);
        form.setFieldText(F::Description, "Typed");
        const bool accepted = c.message.empty();
        EXPECT_EQ(form.okClicked(), accepted) << tag;
        EXPECT_EQ(prompt.texts(), accepted ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << tag;
        // A refusal takes nothing from the fields.
        EXPECT_EQ(form.getNewValue(), accepted ? c.newValue : "11") << tag;
        // A refusal leaves fill's 1280, an emptied field gives INT_MAX, and otherwise the typed
        // number is expected. The accepted numbers in this table fit an int, so stoi doesn't
        // throw.
        EXPECT_EQ(form.getBinValue(), !accepted ? 1280 : c.bin.empty() ? INT_MAX : std::stoi(c.bin)) << tag;
        EXPECT_EQ(form.getDescription(), accepted ? "Typed" : "Width") << tag;
    }
}

// Completes the setup of one edit, resets, and then checks that neither values, field texts nor
// the bit width carry over.
TEST_F(EditFormTest, ResettingForAnEditForgetsThePreviousEdit)
{
    fill();
    // Four bits would limit Bin Value to -8 to 15, so the 300 typed at the end passes only if the
    // reset has removed this width.
    form.setBinValueBits(4);
    form.setShowRamValues(true);
    form.setEditFlags(true, true, true);
    form.initDialog();
    form.resetForEdit();
    EXPECT_EQ(form.getName(), "");
    // INT_MAX marks an empty Bin Value, while an empty Default Value is 0.
    EXPECT_EQ(form.getBinValue(), INT_MAX);
    EXPECT_EQ(form.getDefaultValue(), 0);
    // The fields are blank right after the reset, without another initDialog.
    for (F f : ParameterSettingForm::fields())
        EXPECT_EQ(form.fieldText(f), "") << static_cast<int>(f);

    // One message names the five required fields together, whichever of them is empty.
    EXPECT_FALSE(form.checkRequiredFields());
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Type, Name, Addr, ByteOff, ByteLen cannot be empty"}));
    fill();
    EXPECT_TRUE(form.checkRequiredFields());
    // The image field's limit is gone too.
    form.setEditFlags(false, true, true);
    // Opened without the on-line table, so Bin Value is the field under test here and New Value
    // isn't editable.
    form.initDialog();
    form.setFieldText(F::BinValue, "300");
    EXPECT_TRUE(form.okClicked());
    EXPECT_EQ(form.getBinValue(), 300);
}
