/*
 * Holds the texts and numbers of one record while it is edited, and decides what may be taken over
 * from the fields. The caller runs resetForEdit and sets the values and flags; initDialog then
 * copies them into the fields, a second set of texts that the user types into. focusOut runs the
 * check of the field just left, which may correct both copies. okClicked tests its input before it
 * writes the fields back, so a refusal leaves the kept values alone and the dialog open.
 */
#include "app/model/dialogs/ParameterSettingForm.h"

#include "app/model/text/NumberText.h"
#include "app/model/dialogs/ValueRange.h"

#include <cstdint>
#include <cstdio>

namespace {

// The refused type is appended to this text, hence the space at its end.
const char* const kUnknownType = "Warning :Unknown Parameter Type : ";
const char* const kNameTooLong = "Parameter Name length exceed limit\nAuto truncate";
const char* const kDescriptionTooLong = "Description length exceed limit\nAuto truncate";
const char* const kOffsetTooLarge = "Byte Offset cannot more than 4";
const char* const kLengthTooLarge = "Byte Length cannot more than 4";
const char* const kRequiredFields = "Type, Name, Addr, ByteOff, ByteLen cannot be empty";
const char* const kNewValueNotNumber = "New Value is not a decimal number";
const char* const kBinValueNotNumber = "Bin Value is not a decimal number";
// The bytes of a word: the place of a value that no field limits.
constexpr int kWordBytes = 4;

// Finds a field's place in fields_ by searching the order of fields(): NewValue gives 5. The enum
// values are control numbers, far beyond the array's size, so they cannot index it directly. An id
// missing from the table gives 0, the slot of Type.
std::size_t slotOf(FormField f)
{
    const auto& all = ParameterSettingForm::fields();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == f)
            return i;
    }
    return 0;
}

// The length a type needs; empty for a type that needs none.
std::string lengthOfType(const std::string& type)
{
    if (type == "char")
        return "1";
    if (type == "short")
        return "2";
    if (type == "int")
        return "4";
    return std::string();
}

std::string decimalText(int v)
{
    // Room for the longest 32-bit text, -2147483648, which takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

} // namespace

const std::array<FormField, ParameterSettingForm::kFieldCount>& ParameterSettingForm::fields()
{
    // This order also fixes the slots in fields_, through slotOf. A new field needs an entry here
    // and a larger kFieldCount, or it would share slot 0 with Type.
    static const std::array<FormField, kFieldCount> all = {
        FormField::Type,         FormField::Name,      FormField::Address,     FormField::ByteOffset,
        FormField::ByteLength,   FormField::NewValue,  FormField::CurrentValue, FormField::PastValue,
        FormField::Description,  FormField::BinValue,  FormField::DefaultValue,
    };
    return all;
}

const char* ParameterSettingForm::labelOf(FormField field)
{
    switch (field) {
    case FormField::Type: return "Parameter Tyoe";
    case FormField::Name: return "Parameter Name";
    case FormField::Address: return "Address";
    case FormField::ByteOffset: return "Byte Offset";
    case FormField::ByteLength: return "Byte Length";
    case FormField::NewValue: return "New Value";
    case FormField::CurrentValue: return "Current Value";
    case FormField::PastValue: return "Past Value";
    case FormField::Description: return "Description";
    case FormField::BinValue: return "Bin Value";
    case FormField::DefaultValue: return "Default Value";
    }
    return "";
}

ParameterSettingForm::ParameterSettingForm(UserPrompt& prompt)
    : prompt_(prompt)
{
}

ParameterSettingForm::Field& ParameterSettingForm::field(FormField f)
{
    return fields_[slotOf(f)];
}

const ParameterSettingForm::Field& ParameterSettingForm::field(FormField f) const
{
    return fields_[slotOf(f)];
}

void ParameterSettingForm::clearTexts()
{
    for (std::string* t : {&type_, &name_, &address_, &byteOffset_, &byteLength_, &newValue_, &currentValue_,
                           &pastValue_, &description_})
        t->clear();
}

// The edit flags and showRamValues_ are not touched here and carry over from the previous edit
// unless the caller sets them.
void ParameterSettingForm::resetForEdit()
{
    clearTexts();
    binValue_ = INT_MAX;
    defaultValue_ = 0;
    binValueBits_ = 0;
    binValuePins_.clear();
    defaultPins_.reset();
    // A fresh Field is empty and read-only, so a field stays locked until initDialog opens it.
    fields_ = {};
    initialFocus_ = FormField::BinValue;
}

void ParameterSettingForm::setEditFlags(bool newValueEditable, bool defaultEditable, bool binValueEditable)
{
    newValueEditable_ = newValueEditable;
    defaultEditable_ = defaultEditable;
    binValueEditable_ = binValueEditable;
}

// Tests the kept texts, not the fields: what the user typed counts once okClicked has taken it
// over.
bool ParameterSettingForm::checkRequiredFields()
{
    if (type_.empty() || name_.empty() || address_.empty() || byteOffset_.empty() || byteLength_.empty()) {
        prompt_.show(kRequiredFields);
        return false;
    }
    return true;
}

void ParameterSettingForm::initDialog()
{
    // Drops what an earlier opening left and locks every field; the lines below unlock only those
    // the flags allow, and Description in each case.
    fields_ = {};
    field(FormField::Type).text = type_;
    field(FormField::Name).text = name_;
    field(FormField::Address).text = address_;
    field(FormField::ByteOffset).text = byteOffset_;
    field(FormField::ByteLength).text = byteLength_;
    if (newValueEditable_) {
        // Without showRamValues_ the three value fields stay empty, yet New Value can still be
        // typed into.
        if (showRamValues_) {
            field(FormField::NewValue).text = newValue_;
            field(FormField::CurrentValue).text = currentValue_;
            field(FormField::PastValue).text = pastValue_;
        }
        field(FormField::NewValue).readOnly = false;
        initialFocus_ = FormField::NewValue;
    } else {
        initialFocus_ = FormField::BinValue;
    }
    field(FormField::Description).text = description_;
    field(FormField::Description).readOnly = false;
    if (defaultEditable_) {
        field(FormField::DefaultValue).text = decimalText(defaultValue_);
        field(FormField::DefaultValue).readOnly = false;
        // Bin Value depends on both flags: with defaultEditable_ off, binValueEditable_ alone
        // leaves the field empty and read-only.
        if (binValueEditable_) {
            field(FormField::BinValue).text = decimalText(binValue_);
            field(FormField::BinValue).readOnly = false;
        }
    }
}

const std::string& ParameterSettingForm::fieldText(FormField f) const
{
    return field(f).text;
}

// Changes the field alone. The kept text follows when a check corrects the field or okClicked
// takes it over.
void ParameterSettingForm::setFieldText(FormField f, const std::string& text)
{
    field(f).text = text;
}

bool ParameterSettingForm::isReadOnly(FormField f) const
{
    return field(f).readOnly;
}

// Writes both copies so that they agree after a correction. The caller must pass the member that
// belongs to `f`, as nothing here ties the two together.
void ParameterSettingForm::correct(FormField f, std::string& text, const std::string& value)
{
    field(f).text = value;
    text = value;
}

void ParameterSettingForm::focusOut(FormField f)
{
    switch (f) {
    case FormField::Type:
        // The order matters: checkType leaves the type known or empty, and the length check skips
        // unknown types. With "long" and length 4, the type becomes "int" first and then agrees
        // with the length.
        checkType();
        checkTypeAgainstLength();
        break;
    case FormField::Name:
        checkName();
        break;
    case FormField::Address:
        reformatAddress();
        break;
    case FormField::ByteOffset:
        checkByteOffset();
        break;
    case FormField::ByteLength:
        checkByteLength();
        checkTypeAgainstLength();
        break;
    case FormField::Description:
        checkDescription();
        break;
    default:
        break;
    }
}

void ParameterSettingForm::checkType()
{
    const std::string type = fieldText(FormField::Type);
    if (type.empty() || !lengthOfType(type).empty())
        return;
    prompt_.show(kUnknownType + type);
    // The length picks the replacement: 2 gives "short", 4 gives "int", and anything else, also an
    // empty length, gives "char".
    const std::string length = fieldText(FormField::ByteLength);
    std::string fixed = "char";
    if (length == "2")
        fixed = "short";
    else if (length == "4")
        fixed = "int";
    correct(FormField::Type, type_, fixed);
}

// The type wins over the length: "short" with length 4 shows the message and sets the length to 2.
// The texts themselves are compared, so "02" for a "short" counts as a conflict too.
void ParameterSettingForm::checkTypeAgainstLength()
{
    const std::string type = fieldText(FormField::Type);
    const std::string length = fieldText(FormField::ByteLength);
    if (type.empty() || length.empty())
        return;
    const std::string needed = lengthOfType(type);
    if (needed.empty() || needed == length)
        return;
    prompt_.show("Parameter Type " + type + " and \n Byte Length " + length + " conflict");
    correct(FormField::ByteLength, byteLength_, needed);
}

void ParameterSettingForm::cutToLimit(FormField f, std::string& text, std::size_t limit, const char* message)
{
    const std::string value = fieldText(f);
    // The size is counted in bytes and the limit itself is allowed: a name of 64 bytes stays, one
    // of 65 loses its last byte.
    if (value.size() <= limit)
        return;
    prompt_.show(message);
    correct(f, text, value.substr(0, limit));
}

void ParameterSettingForm::checkName()
{
    cutToLimit(FormField::Name, name_, kNameLimit, kNameTooLong);
}

void ParameterSettingForm::checkDescription()
{
    cutToLimit(FormField::Description, description_, kDescriptionLimit, kDescriptionTooLong);
}

void ParameterSettingForm::reformatAddress()
{
    // A text without a hexadecimal number (most often an empty one: the record
    // has no on-line address) stays as it is.
    const auto value = numbertext::leadingHex(fieldText(FormField::Address), 10);
    if (!value)
        return;
    char text[16];
    // Pads to eight digits, so 1F becomes 0x0000001f. With the prefix and the terminator that
    // takes 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08x", *value);
    correct(FormField::Address, address_, text);
}

void ParameterSettingForm::checkByteOffset()
{
    // 4 itself passes; 5 shows the message and puts the offset back to 0.
    if (numbertext::leadingDecimal(fieldText(FormField::ByteOffset)) <= 4)
        return;
    prompt_.show(kOffsetTooLarge);
    correct(FormField::ByteOffset, byteOffset_, "0");
}

// The typed length is replaced in every case, with a message only above 4. A "short" with 3 typed
// gets 2 without a word, and an empty or unknown type gets 1.
void ParameterSettingForm::checkByteLength()
{
    if (numbertext::leadingDecimal(fieldText(FormField::ByteLength)) > 4)
        prompt_.show(kLengthTooLarge);
    const std::string type = fieldText(FormField::Type);
    const std::string needed = lengthOfType(type);
    correct(FormField::ByteLength, byteLength_, needed.empty() ? "1" : needed);
}

bool ParameterSettingForm::okClicked()
{
    // A decimal number of any size is a number: one that does not fit its
    // place is refused by the range it has to fit, since it would be stored
    // cut. A value with no field to limit it still has to fit a word.
    const std::string& newValue = fieldText(FormField::NewValue);
    const std::optional<std::int64_t> newNumber = numbertext::wholeDecimalHeld(newValue);
    // An empty field is let through as no value; only text that is present but no whole decimal
    // number is refused.
    if (!newValue.empty() && !newNumber) {
        prompt_.show(kNewValueNotNumber);
        return false;
    }
    const std::string& bin = fieldText(FormField::BinValue);
    const std::optional<std::int64_t> binNumber = numbertext::wholeDecimalHeld(bin);
    if (!bin.empty() && !binNumber) {
        prompt_.show(kBinValueNotNumber);
        return false;
    }
    // A length that newValueRange has no range for falls back to the range of a 4-byte word. The
    // fallback is worked out on each call, even when it is not needed, so newValueRange must have
    // a range for kWordBytes.
    const ValueRange newRange =
        newValueRange(numbertext::leadingDecimal(fieldText(FormField::ByteLength))).value_or(*newValueRange(kWordBytes));
    if (newNumber && !newRange.contains(*newNumber)) {
        prompt_.show(newRange.refusal("New Value"));
        return false;
    }
    // The same fallback counted in bits: a width without a range of its own gets that of 32 bits.
    const ValueRange binRange = imageValueRange(binValueBits_).value_or(*imageValueRange(kWordBytes * 8));
    if (binNumber && !binRange.contains(*binNumber)) {
        prompt_.show(binRange.refusal("Bin Value"));
        return false;
    }
    // An order row holds -1 or a pin of each image's chip: any other number
    // would go into the image as no pin at all.
    for (const OrderPins& pins : binValuePins_) {
        // One image that cannot hold the number is enough to refuse it. The cast to int has to
        // stay behind the range check above, which has already turned away numbers too large for
        // the field.
        if (binNumber && !pins.allows(static_cast<int>(*binNumber))) {
            prompt_.show(pins.refusal("Bin Value"));
            return false;
        }
    }
    const int defaultValue = numbertext::leadingDecimal(fieldText(FormField::DefaultValue));
    // Only a changed default is tested. A record whose default was already outside the pins can
    // thus still be confirmed after edits to its other fields.
    if (defaultEditable_ && defaultPins_ && defaultValue != defaultValue_ && !defaultPins_->allows(defaultValue)) {
        prompt_.show(defaultPins_->refusal("Default Value"));
        return false;
    }
    // Nothing can refuse from here on, so the fields are taken over together. pastValue_ is not
    // read back and keeps what the caller set.
    type_ = fieldText(FormField::Type);
    name_ = fieldText(FormField::Name);
    address_ = fieldText(FormField::Address);
    byteOffset_ = fieldText(FormField::ByteOffset);
    byteLength_ = fieldText(FormField::ByteLength);
    // A taken New Value is kept as its plain decimal digits (no sign, no
    // leading zeros), so that it fits the record's 10 characters and the
    // controller gets the number that was typed.
    newValue_ = newNumber ? std::to_string(*newNumber) : newValue;
    currentValue_ = fieldText(FormField::CurrentValue);
    description_ = fieldText(FormField::Description);
    // A number above the int range fills all 32 bits of its word.
    binValue_ = bin.empty() ? INT_MAX : static_cast<int>(static_cast<std::uint32_t>(*binNumber));
    defaultValue_ = defaultValue;
    return true;
}
