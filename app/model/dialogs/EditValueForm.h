#pragma once

// The logic of the one-field value dialog ("New Value:"). Every page holds
// one; nothing opens it. Its view is app/ui/CEditValueDlg.

#include "app/model/UserPrompt.h"

#include <string>

class EditValueForm : public ModalForm {
public:
    // The dialog's edit field and OK button.
    static constexpr int kValueField = 1034;
    static constexpr int kOkButton = 1005;

    void setValue(int value) { value_ = std::to_string(value); }
    void setValue(const std::string& text) { value_ = text; }
    const std::string& getValue() const { return value_; }

    // Opening the dialog puts the value into the field.
    void initDialog() { field_ = value_; }
    const std::string& fieldText() const { return field_; }
    void setFieldText(const std::string& text) { field_ = text; }
    // OK takes the field's text as the value.
    void okClicked() { value_ = field_; }

private:
    std::string value_;
    std::string field_;
};
