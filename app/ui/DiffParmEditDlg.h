#pragma once

// The comparison window's value editor (dialog 143, "Parameter Editor") over
// a DiffParmEditForm: two whole-number fields over the full int range, which
// take nothing but a number, and "Ok" and "Cancel"; Ok closes the dialog
// when the form takes the values.

#include "app/model/dialogs/DiffParmEditForm.h"

#include <QDialog>

class QSpinBox;

class DiffParmEditDlg : public QDialog {
    Q_OBJECT
public:
    DiffParmEditDlg(DiffParmEditForm& form, QWidget* parent = nullptr);

    QSpinBox* experimentField() const { return experiment_; }
    QSpinBox* controlField() const { return control_; }

private:
    DiffParmEditForm& form_;
    QSpinBox* experiment_;
    QSpinBox* control_;
};
