#pragma once

// The "Firmware ID" dialog (dialog 130) over an FwIdEditForm: it shows the
// form's fields (the read-only ones disabled) and forwards typing, a field
// losing the focus (the form checks it when its text was changed, and a
// refusal puts the record's value back) and the buttons. OK with the focus
// still in a changed field checks that field first; closing the dialog (Esc,
// Cancel) checks nothing more.

#include "app/model/dialogs/FwIdEditForm.h"

#include <QDialog>

#include <map>

class FocusOutChecks;
class QLineEdit;

class DlgEditFwId : public QDialog {
    Q_OBJECT
public:
    // Opens the form (its window creation) and shows its fields.
    explicit DlgEditFwId(FwIdEditForm& form, QWidget* parent = nullptr);
    ~DlgEditFwId() override;

    QLineEdit* edit(FwIdField field) const { return edits_.at(field); }

    void done(int result) override;

private:
    // Every field shows the form's text again.
    void showFields();
    void onOk();

    FwIdEditForm& form_;
    std::map<FwIdField, QLineEdit*> edits_;
    FocusOutChecks* checks_;
};
