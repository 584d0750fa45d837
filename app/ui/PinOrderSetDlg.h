#pragma once

// The dialog "Set Pin Order" (dialog 142) over a PinOrderSetForm: the Rx and
// Tx order texts (several lines), the four range numbers (integers only),
// the range buttons, Set Value and Cancel. It forwards typing and the
// buttons and shows the texts the buttons make.

#include "app/model/dialogs/PinOrderSetForm.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class PinOrderSetDlg : public QDialog {
    Q_OBJECT
public:
    // Opens the form (its window creation) and shows its fields.
    explicit PinOrderSetDlg(PinOrderSetForm& form, QWidget* parent = nullptr);

    QPlainTextEdit* orderEdit(PinOrderField field) const;
    QLineEdit* numberEdit(PinOrderField field) const;

private:
    // Every field shows the form's text again.
    void showFields();
    void onSetValue();

    PinOrderSetForm& form_;
};
