#pragma once

// The "Parameter Setting" dialog: shows a ParameterSettingForm's fields and
// forwards what the user does to it: typing, a field losing the focus (the
// form's check, which may correct the field), Ok and Cancel.

#include "app/model/ParameterSettingForm.h"

#include <QDialog>

#include <map>

class FocusOutChecks;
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
    // Every field shows the form's text again.
    void showFields();
    void onOk();

    ParameterSettingForm& form_;
    std::map<FormField, QLineEdit*> edits_;
    FocusOutChecks* checks_;
};
