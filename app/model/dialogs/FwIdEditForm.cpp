/*
 * Turns a firmware identity record into field texts and takes changed texts back into it one field
 * at a time. initDialog fills the texts from the record and copies them as the baseline, so it has
 * to run after the setters. focusOut compares a field with its baseline and hands a changed one to
 * check, which parses the text and either stores the value or goes through refuse to put the
 * record's text back. okClicked runs the same path for the field still in focus. A change to
 * either version number also rewrites RevID.
 */
#include "app/model/dialogs/FwIdEditForm.h"

#include "app/model/images/ChipModel.h"
#include "app/model/text/FixedText.h"
#include "app/model/text/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The control numbers are neither contiguous nor in layout order, so a field's position in
// fields() serves as its index into texts_ and focusTexts_. A field absent from that list would
// share slot 0 with the chip ID.
std::size_t slotOf(FwIdField f)
{
    const auto& all = FwIdEditForm::fields();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == f)
            return i;
    }
    return 0;
}

// "%0<digits>X" of the value.
std::string hexText(int value, int digits)
{
    char text[16];
    // The digit count is a minimum width: 0x5 with 4 digits gives 0005, while 0x12345 keeps all
    // five. A negative value shows as its unsigned bit pattern.
    std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
    return upperCaseCopy(text);
}

// Stores at most N - 1 bytes of the text, the rest of the array zero.
template <std::size_t N>
void store(char (&chars)[N], const std::string& text)
{
    // Clearing first keeps the tail of a longer old text from surviving behind a shorter new one.
    std::memset(chars, 0, N);
    std::memcpy(chars, text.data(), std::min(text.size(), N - 1));
}

// Cascade name: 1 the master "MST", 2 to 25 the slaves "SLV0" to "SLV23";
// any other index is shown as its number.
std::string chipTypeName(int chipType)
{
    char text[16];
    if (chipType == 1)
        return "MST";
    if (chipType >= 2 && chipType <= 25)
        std::snprintf(text, sizeof text, "SLV%d", chipType - 2);
    else
        std::snprintf(text, sizeof text, "%d", chipType);
    return text;
}

std::string hvddChipName(int id)
{
    if (id == 32)
        return "Mirt";
    if (id == 48)
        return "Nolk";
    return "None";
}

// The stored ITO size shown as "%c%c.%c" of its three characters; a shorter
// one shows the characters it has (the "." only before a third one).
std::string itoSizeDisplay(const std::string& size)
{
    std::string shown = size.substr(0, 2);
    if (size.size() >= 3)
        shown += '.' + size.substr(2, 1);
    return shown;
}

// An ITO size as the user may type it: blanks, an integer part of one or two
// digits, then an optional "." with at most one digit after it.
bool readItoSize(const std::string& text, int& whole, int& tenth)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t digitsFrom = i;
    whole = 0;
    // At most two digits are read here; a third, as in 123, stays unread and makes the final test
    // fail.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - digitsFrom < 2)
        whole = whole * 10 + (text[i++] - '0');
    if (i == digitsFrom)
        return false;
    tenth = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            tenth = text[i++] - '0';
    }
    // Anything left over refuses the text, such as the second 5 of 7.55 or a trailing blank.
    return i == text.size();
}

} // namespace

std::string upperCaseCopy(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

const std::array<FwIdField, FwIdEditForm::kFieldCount>& FwIdEditForm::fields()
{
    static const std::array<FwIdField, kFieldCount> all = {
        FwIdField::ChipId,    FwIdField::ChipType,       FwIdField::HvddChipId, FwIdField::BuildCount,
        FwIdField::TaskId,    FwIdField::ItoVendor,      FwIdField::ItoSize,    FwIdField::VersionId,
        FwIdField::MinorVersionId, FwIdField::Attribute, FwIdField::Vid,        FwIdField::Pid,
        FwIdField::RevId,     FwIdField::FwSettingId,
    };
    return all;
}

const char* FwIdEditForm::labelOf(FwIdField field)
{
    switch (field) {
    case FwIdField::ChipId: return "Chip ID:";
    case FwIdField::ChipType: return "Chip Type:";
    case FwIdField::HvddChipId: return "HVDD Chip ID:";
    case FwIdField::BuildCount: return "Build Count:";
    case FwIdField::TaskId: return "Task ID:";
    case FwIdField::ItoVendor: return "ITO Vendor:";
    case FwIdField::ItoSize: return "ITO Size:";
    case FwIdField::VersionId: return "Version ID:";
    case FwIdField::MinorVersionId: return "Minor Version ID:";
    case FwIdField::Attribute: return "Attribute:";
    case FwIdField::Vid: return "VID:";
    case FwIdField::Pid: return "PID:";
    case FwIdField::RevId: return "RevID:";
    case FwIdField::FwSettingId: return "FW Setting ID:";
    }
    return "";
}

bool FwIdEditForm::isEditable(FwIdField field)
{
    // Each field listed here has its case in check(); one added without it would be accepted on
    // leaving, yet never reach the record.
    switch (field) {
    case FwIdField::TaskId:
    case FwIdField::ItoVendor:
    case FwIdField::ItoSize:
    case FwIdField::VersionId:
    case FwIdField::MinorVersionId:
    case FwIdField::Attribute:
    case FwIdField::Pid:
        return true;
    default:
        return false;
    }
}

FwIdEditForm::FwIdEditForm(UserPrompt& prompt)
    : prompt_(prompt)
{
}

std::string& FwIdEditForm::text(FwIdField field)
{
    return texts_[slotOf(field)];
}

const std::string& FwIdEditForm::fieldText(FwIdField field) const
{
    return texts_[slotOf(field)];
}

void FwIdEditForm::setFieldText(FwIdField field, const std::string& value)
{
    text(field) = value;
}

void FwIdEditForm::initDialog()
{
    text(FwIdField::ChipId) = textOf(record_.chipId);
    text(FwIdField::ChipType) = chipTypeName(record_.chipType);
    text(FwIdField::HvddChipId) = hvddChipName(record_.hvddChipId);
    text(FwIdField::BuildCount) = std::to_string(buildCount_);
    text(FwIdField::TaskId) = hexText(record_.taskId, 4);
    text(FwIdField::ItoVendor) = textOf(record_.itoVendor);
    // Kept apart from the field so that a refusal can bring this text back after the user has
    // typed over it.
    itoSizeText_ = itoSizeDisplay(textOf(record_.itoSize));
    text(FwIdField::ItoSize) = itoSizeText_;
    versionText_ = hexText(record_.versionId, 2);
    text(FwIdField::VersionId) = versionText_;
    text(FwIdField::MinorVersionId) = hexText(record_.minorVersionId, 2);
    text(FwIdField::Attribute) = textOf(record_.attribute);
    text(FwIdField::Vid) = hexText(record_.vid, 4);
    text(FwIdField::Pid) = hexText(record_.pid, 4);
    text(FwIdField::RevId) = hexText(record_.revId, 4);
    text(FwIdField::FwSettingId) = hexText(record_.fwSettingId, 4);
    // Taken last, once the fields are filled: a text set after this copy would count as changed
    // and be checked when the field is merely left.
    focusTexts_ = texts_;
}

bool FwIdEditForm::refuse(FwIdField field, const char* message, const std::string& restore)
{
    prompt_.show(message);
    text(field) = restore;
    return false;
}

void FwIdEditForm::showRevId()
{
    // Version 0x12 and minor version 0x34 give 0x1234. Callers store their new number in the
    // record first, since both halves are read from there.
    record_.revId = record_.minorVersionId | (record_.versionId << 8);
    text(FwIdField::RevId) = hexText(record_.revId, 4);
}

bool FwIdEditForm::focusOut(FwIdField field)
{
    // A reference into the array, so the assignment after the check moves the baseline itself.
    // Otherwise an accepted text would be checked again at the next focus loss.
    std::string& before = focusTexts_[slotOf(field)];
    if (fieldText(field) == before)
        return true;
    const bool accepted = check(field);
    // What it shows now (the accepted typed text, or the record's value after
    // a refusal) is what it holds when it next takes the focus.
    before = fieldText(field);
    return accepted;
}

bool FwIdEditForm::check(FwIdField field)
{
    switch (field) {
    case FwIdField::ItoVendor: return checkItoVendor();
    case FwIdField::ItoSize: return checkItoSize();
    case FwIdField::TaskId: return checkSixteenBits(FwIdField::TaskId, record_.taskId, kTaskIdTooLarge);
    case FwIdField::VersionId: return checkVersionId();
    case FwIdField::MinorVersionId: return checkMinorVersionId();
    case FwIdField::Attribute: return checkAttribute();
    case FwIdField::Pid: return checkSixteenBits(FwIdField::Pid, record_.pid, kPidTooLarge);
    default: return true;
    }
}

// Only the focused field can hold an unchecked change, because the others went through focusOut
// when they lost the focus. With none given there is nothing to test.
bool FwIdEditForm::okClicked(std::optional<FwIdField> focused)
{
    return !focused || focusOut(*focused);
}

bool FwIdEditForm::checkItoVendor()
{
    const std::string vendor = fieldText(FwIdField::ItoVendor).substr(0, 9);
    if (vendor.size() >= 5)
        return refuse(FwIdField::ItoVendor, kVendorTooLong, textOf(record_.itoVendor));
    store(record_.itoVendor, vendor);
    return true;
}

bool FwIdEditForm::checkItoSize()
{
    const std::string size = fieldText(FwIdField::ItoSize).substr(0, 9);
    if (size.empty())
        return refuse(FwIdField::ItoSize, kSizeEmpty, itoSizeText_);
    int whole = 0;
    int tenth = 0;
    if (size.size() >= 5 || !readItoSize(size, whole, tenth))
        return refuse(FwIdField::ItoSize, kSizeTooLong, itoSizeText_);
    char stored[16];
    // The point is dropped: 12.5 becomes 125, and 7.5 becomes a blank followed by 75. The width of
    // two keeps the tenth in the third position, where itoSizeDisplay looks for it.
    std::snprintf(stored, sizeof stored, "%2d%d", whole, tenth);
    store(record_.itoSize, stored);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%2d.%d", whole, tenth);
    itoSizeText_ = shown;
    return true;
}

bool FwIdEditForm::checkSixteenBits(FwIdField field, int& value, const char* message)
{
    const std::string& typed = fieldText(field);
    // Hexadecimal comes first, so a typed 10 is stored as 16; the decimal reading counts only when
    // no hexadecimal number is found. The 64-bit type lets the range test see the number before it
    // is narrowed to int.
    const std::int64_t read = numbertext::leadingSignedHex(typed).value_or(numbertext::leadingDecimal(typed));
    if (read < 0 || read > 0xFFFF)
        return refuse(field, message, hexText(value, 4));
    value = static_cast<int>(read);
    return true;
}

bool FwIdEditForm::checkVersionId()
{
    // Text without a hexadecimal number falls back on the version already in the record.
    const std::int64_t value =
        numbertext::leadingSignedHex(fieldText(FwIdField::VersionId)).value_or(record_.versionId);
    if (value < 0 || value >= 0x100)
        return refuse(FwIdField::VersionId, kVersionTooLarge, versionText_);
    record_.versionId = static_cast<int>(value);
    versionText_ = hexText(record_.versionId, 2);
    showRevId();
    return true;
}

bool FwIdEditForm::checkMinorVersionId()
{
    const std::int64_t value =
        numbertext::leadingSignedHex(fieldText(FwIdField::MinorVersionId)).value_or(record_.minorVersionId);
    const char* refusal = nullptr;
    // The limit follows the chip model given to setChipModel: 0 to 0xF for kChipKez, 0 to 0xFF for
    // kChipVyl.
    if (chipModel_ == kChipKez && (value < 0 || value >= 0x10))
        refusal = kMinorTooLargeKez;
    else if (chipModel_ == kChipVyl && (value < 0 || value >= 0x100))
        refusal = kMinorTooLargeVyl;
    if (refusal)
        return refuse(FwIdField::MinorVersionId, refusal, hexText(record_.minorVersionId, 2));
    record_.minorVersionId = static_cast<int>(static_cast<std::uint32_t>(value));
    showRevId();
    return true;
}

bool FwIdEditForm::checkAttribute()
{
    // There is no refusal here; store cuts the text to the room in the record's array.
    store(record_.attribute, fieldText(FwIdField::Attribute));
    return true;
}
