#pragma once

// The one-field value dialog ("New Value:") over an EditValueForm.

#include "app/model/dialogs/EditValueForm.h"

#include <QDialog>

class QLineEdit;

class CEditValueDlg : public QDialog {
    Q_OBJECT
public:
    CEditValueDlg(EditValueForm& form, QWidget* parent = nullptr);

private:
    EditValueForm& form_;
    QLineEdit* edit_;
};
