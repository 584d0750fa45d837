#pragma once

// The "Parameter Setting" dialog: shows a ParameterSettingForm's fields and
// forwards what the user does to it: typing, a field losing the focus (the
// form's check, which may correct the field), Ok and Cancel.

#include "app/model/dialogs/ParameterSettingForm.h"

#include <QDialog>

#include <map>

class FocusOutChecks;
class QFormLayout;
class QGroupBox;
class QLineEdit;

class CParametersSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Opens the form (its window creation) and shows it.
    CParametersSettingDlg(ParameterSettingForm& form, QWidget* parent = nullptr);
    // Hiding the fields as the dialog goes runs no more checks.
    ~CParametersSettingDlg() override;

    QLineEdit* edit(FormField field) const { return edits_.at(field); }

private:
    // How many characters of average width a field shows at least.
    static constexpr int kFieldChars = 36;

    // The fields above the group box and in it form one column, as do their
    // labels.
    void lineUp(QFormLayout& fields, QFormLayout& groupFields, QGroupBox& group);
    // Every field shows the form's text again.
    void showFields();
    void onOk();

    ParameterSettingForm& form_;
    std::map<FormField, QLineEdit*> edits_;
    FocusOutChecks* checks_;
};
