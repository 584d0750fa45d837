#pragma once

// Dialogs (app/model/dialogs/): the logic of the program's dialog forms
// (parameter setting, value, firmware ID, parameter copy, pin order, the
// comparison editor, about, the close question) and of the progress window.
//
// The logic of the edit form "Parameter Setting" in which the user edits one
// parameter record: the texts the page fills in, what each edit field shows and
// whether it is editable, the checks that run when a field loses the focus,
// and the OK handling. Its view (app/ui/CParametersSettingDlg) only shows the
// fields and forwards typing, focus changes and the buttons; a test drives the
// form the same way without a display.
//
// Messages go through the prompt the form is given (box with an OK button).

#include "app/model/UserPrompt.h"
#include "app/model/images/OrderPins.h"

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

// The edit fields, numbered as the dialog's controls.
enum class FormField : int {
    Type = 1034,
    Name = 1035,
    Address = 1037,
    ByteOffset = 1038,
    ByteLength = 1011,
    NewValue = 1012,
    CurrentValue = 1013,
    PastValue = 1014,
    Description = 1015,
    BinValue = 1039,
    DefaultValue = 1040,
};

// The push buttons and the group box of the dialog.
inline constexpr int kFormOkButton = 1;
inline constexpr int kFormCancelButton = 2;

class ParameterSettingForm : public ModalForm {
public:
    static constexpr int kFieldCount = 11;
    // Every field in the order the dialog lays them out.
    static const std::array<FormField, kFieldCount>& fields();
    // The field's label in the dialog.
    static const char* labelOf(FormField field);

    static constexpr std::size_t kNameLimit = 64;
    static constexpr std::size_t kDescriptionLimit = 250;

    explicit ParameterSettingForm(UserPrompt& prompt);

    // ---- The texts the page fills in and reads back ----
    const std::string& getType() const { return type_; }
    const std::string& getName() const { return name_; }
    const std::string& getAddress() const { return address_; }
    const std::string& getByteOffset() const { return byteOffset_; }
    const std::string& getByteLength() const { return byteLength_; }
    const std::string& getNewValue() const { return newValue_; }
    const std::string& getCurrentValue() const { return currentValue_; }
    const std::string& getPastValue() const { return pastValue_; }
    const std::string& getDescription() const { return description_; }
    void setType(const std::string& text) { type_ = text; }
    void setName(const std::string& text) { name_ = text; }
    void setAddress(const std::string& text) { address_ = text; }
    void setByteOffset(const std::string& text) { byteOffset_ = text; }
    void setByteLength(const std::string& text) { byteLength_ = text; }
    void setNewValue(const std::string& text) { newValue_ = text; }
    void setCurrentValue(const std::string& text) { currentValue_ = text; }
    void setPastValue(const std::string& text) { pastValue_ = text; }
    void setDescription(const std::string& text) { description_ = text; }
    // Empties the nine texts.
    void clearTexts();
    // Everything one edit fills in: the texts, Bin Value (empty) and Default
    // Value (0), and the fields. Run before every edit, so that nothing of the
    // previous edit is kept.
    void resetForEdit();

    // kEmptyValue (INT_MAX) stands for an empty Bin Value field.
    void setBinValue(int value) { binValue_ = value; }
    int getBinValue() const { return binValue_; }
    void setDefaultValue(int value) { defaultValue_ = value; }
    int getDefaultValue() const { return defaultValue_; }
    // The width in bits of the record's field in the images, which a Bin
    // Value must fit; 0 (also after resetForEdit) sets no limit.
    void setBinValueBits(int bits) { binValueBits_ = bits; }
    // For an order row: what each image the Bin Value goes into may hold
    // (-1 or a pin of its chip); a Bin Value one of them cannot hold is
    // refused. None (also after resetForEdit): no such limit.
    void setBinValuePins(std::vector<OrderPins> pins) { binValuePins_ = std::move(pins); }
    // For an order row: what its default may become (-1 or a pin of the chip
    // the defaults are shown in); a changed Default Value it cannot hold is
    // refused. None: no such limit.
    void setDefaultPins(std::optional<OrderPins> pins) { defaultPins_ = std::move(pins); }

    void setShowRamValues(bool show) { showRamValues_ = show; }
    void setEditFlags(bool newValueEditable, bool defaultEditable, bool binValueEditable);
    bool showRamValues() const { return showRamValues_; }
    bool newValueEditable() const { return newValueEditable_; }
    bool defaultEditable() const { return defaultEditable_; }
    bool binValueEditable() const { return binValueEditable_; }

    // Type, name, address, byte offset and byte length must not be empty;
    // otherwise a message and false.
    bool checkRequiredFields();

    // ---- The dialog ----
    // Opening the dialog: fills the fields from the texts, makes them
    // read-only or editable by the flags, and picks the field with the focus.
    void initDialog();
    const std::string& fieldText(FormField field) const;
    // The user typed into the field.
    void setFieldText(FormField field, const std::string& text);
    bool isReadOnly(FormField field) const;
    // The field that has the focus when the dialog opens (its text selected).
    FormField initialFocus() const { return initialFocus_; }
    // The field lost the focus: runs its check, which may show a message and
    // correct the field (and the form's text).
    void focusOut(FormField field);
    // The OK button: takes the fields into the texts and values (a New Value
    // as its plain decimal digits: "+007" becomes "7") and returns true;
    // false (after a message, the dialog staying open) when New Value or
    // Bin Value holds something other than a decimal number, or a number that
    // does not fit where it goes: New Value the Byte Length's bytes (an
    // unsigned number), Bin Value the field set by setBinValueBits and, on
    // an order row, the pins of setBinValuePins; a changed Default Value the
    // pins of setDefaultPins.
    bool okClicked();

    // ---- The field checks (public for the view's focus handling and tests) ----
    void checkType();
    void checkTypeAgainstLength();
    void checkName();
    void checkDescription();
    void reformatAddress();
    void checkByteOffset();
    void checkByteLength();

private:
    struct Field {
        std::string text;
        bool readOnly = true;
    };

    Field& field(FormField f);
    const Field& field(FormField f) const;
    // Sets the field and the text that belongs to it.
    void correct(FormField f, std::string& text, const std::string& value);
    // A field longer than `limit` shows `message` and is cut to the limit.
    void cutToLimit(FormField f, std::string& text, std::size_t limit, const char* message);

    UserPrompt& prompt_;
    std::string type_;
    std::string name_;
    std::string address_;
    std::string byteOffset_;
    std::string byteLength_;
    std::string newValue_;
    std::string currentValue_;
    std::string pastValue_;
    std::string description_;
    int binValue_ = INT_MAX;
    int defaultValue_ = 0;
    int binValueBits_ = 0;
    std::vector<OrderPins> binValuePins_;
    std::optional<OrderPins> defaultPins_;
    bool showRamValues_ = false;
    bool newValueEditable_ = false;
    bool defaultEditable_ = false;
    bool binValueEditable_ = false;
    std::array<Field, kFieldCount> fields_{};
    FormField initialFocus_ = FormField::BinValue;
};
