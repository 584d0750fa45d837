#pragma once

// The logic of the "Firmware ID" dialog (dialog 130): it shows the firmware
// identity of one image and lets the user change the items that belong to the
// firmware build. An editable field whose text was changed is checked when it
// loses the focus; a refused value shows a message and the field shows the
// value the record holds again. A field left as it was is neither checked nor
// stored, so OK changes only what the user changed: the shown ITO size "07.0"
// of a stored "070" is not turned into " 70", and RevID is recomputed only
// when a version field was changed.
// The form edits only its own copy of the record, which holds nothing but
// what the checks accepted; the caller reads it after OK.
//
// Use: setRecord, setChipModel and setBuildCount, then run it modally
// (UserPrompt::runModal); on OK take getRecord(). Its view
// (app/ui/DlgEditFwId) calls initDialog when it opens, forwards typing and
// focus changes, and asks okClicked before it closes; a test plays the user
// on the form the same way.
//
// Messages go through the prompt the form is given (box with an OK button).

#include "app/model/images/FwIdRecord.h"
#include "app/model/UserPrompt.h"

#include <array>
#include <optional>
#include <string>

// The fields, numbered as the dialog's controls.
enum class FwIdField : int {
    ChipId = 1034,
    ChipType = 1039,
    HvddChipId = 1047,
    BuildCount = 1011,
    TaskId = 1038,
    ItoVendor = 1035,
    ItoSize = 1037,
    VersionId = 1040,
    MinorVersionId = 1042,
    Attribute = 1041,
    Vid = 1043,
    Pid = 1044,
    RevId = 1046,
    FwSettingId = 1045,
};

// A copy of the text with every character in upper case (the hexadecimal
// fields are shown so).
std::string upperCaseCopy(const std::string& text);

class FwIdEditForm : public ModalForm {
public:
    static constexpr int kDialogId = 130;
    static constexpr const char* kCaption = "Firmware ID";
    static constexpr int kFieldCount = 14;

    // Every field in the order the dialog lays them out.
    static const std::array<FwIdField, kFieldCount>& fields();
    // The field's label. The minor version's label is hidden: its field
    // stands after a "." beside the version.
    static const char* labelOf(FwIdField field);
    // The seven fields the user may edit; the others are disabled.
    static bool isEditable(FwIdField field);

    // The messages of the checks.
    static constexpr const char* kVendorTooLong = "The string length of ITO vendor need to less than 4 characters.";
    static constexpr const char* kSizeTooLong = "The string length of ITO size need to less than 4 characters.";
    static constexpr const char* kSizeEmpty = "ITO size is empty";
    static constexpr const char* kTaskIdTooLarge = "The value of Task ID need to less than 0x10000.";
    static constexpr const char* kVersionTooLarge = "The value of FW release major id need to less than 0x100.";
    static constexpr const char* kMinorTooLargeKez =
        "The value of FW minor version release id need to less than 0x10.";
    static constexpr const char* kMinorTooLargeVyl =
        "The value of FW minor version release id need to less than 0x100.";
    static constexpr const char* kPidTooLarge = "The value of PID need to less than 0x10000.";

    explicit FwIdEditForm(UserPrompt& prompt);

    // ---- What the caller puts in before the run and reads after OK ----
    // A new form's record is empty but for the attribute "D".
    void setRecord(const FwIdRecord& record) { record_ = record; }
    // The controller's chip model (ChipModel); it chooses the minor version's
    // limit.
    void setChipModel(int model) { chipModel_ = model; }
    // Shown only.
    void setBuildCount(int count) { buildCount_ = count; }
    FwIdRecord getRecord() const { return record_; }
    int getChipModel() const { return chipModel_; }
    int getBuildCount() const { return buildCount_; }

    // ---- The dialog ----
    // Opening the dialog: every field shows the record.
    void initDialog();
    const std::string& fieldText(FwIdField field) const;
    // The user typed into the field.
    void setFieldText(FwIdField field, const std::string& text);
    // The field lost the focus: runs its check when its text differs from
    // the text it held when it took the focus. False when the value was
    // refused (after the message, the field showing the text of the value the
    // record holds); true when it was taken, when the text was not changed,
    // and for fields that have no check.
    bool focusOut(FwIdField field);
    // The OK button. A field that still has the focus (Enter pressed in it)
    // is treated first as leaving it would be (checked only when changed);
    // false when that refuses the value, and the dialog stays open.
    bool okClicked(std::optional<FwIdField> focused = std::nullopt);

    // The ITO size and the version as a refusal shows them: the text of the
    // value the record holds ("%2d.%d" of the ITO size, "%02X" of the
    // version).
    const std::string& itoSizeText() const { return itoSizeText_; }
    const std::string& versionText() const { return versionText_; }

private:
    std::string& text(FwIdField field);
    // The field gets back `restore` after `message`; always false.
    bool refuse(FwIdField field, const char* message, const std::string& restore);
    void showRevId();
    // The field's check, whatever its text.
    bool check(FwIdField field);

    bool checkItoVendor();
    bool checkItoSize();
    // Task ID and PID: "%x", else a decimal number (0 for none), at most
    // 0xFFFF; a refusal restores the current value.
    bool checkSixteenBits(FwIdField field, int& value, const char* message);
    bool checkVersionId();
    bool checkMinorVersionId();
    bool checkAttribute();

    UserPrompt& prompt_;
    FwIdRecord record_;
    int chipModel_ = 0;
    int buildCount_ = 0;
    std::string itoSizeText_;
    std::string versionText_;
    std::array<std::string, kFieldCount> texts_{};
    // The text each field held when it last took the focus. Only typing into
    // the field that has the focus changes a field's text besides the form
    // itself, and every focus loss ends in focusOut (or okClicked), so that
    // is the text the form left in it when it opened or last checked it.
    std::array<std::string, kFieldCount> focusTexts_{};
};
