/*
 * Edits two whole numbers that start from the form's values. Nothing reaches the form while the
 * user types: Ok copies both numbers into it and then asks whether it takes them, and Cancel
 * leaves it as it was.
 */
#include "app/ui/DiffParmEditDlg.h"

#include "app/ui/ControlNames.h"
#include "app/ui/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

QSpinBox* intField(int id, int value, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(controlName(id));
    // Must come before setValue: a spin box starts with the range 0 to 99 and clamps to it, so a
    // value of 250 would be shown as 99.
    field->setRange(INT_MIN, INT_MAX);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setAccelerated(false);
    field->setValue(value);
    field->setMinimumWidth(120);
    return field;
}

} // namespace

DiffParmEditDlg::DiffParmEditDlg(DiffParmEditForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , experiment_(intField(DiffParmEditForm::kExperimentField, form.experimentValue, this))
    , control_(intField(DiffParmEditForm::kControlField, form.controlValue, this))
{
    setObjectName(controlName(DiffParmEditForm::kDialogId));
    setWindowTitle(QString::fromUtf8(DiffParmEditForm::kCaption));

    auto* fields = new QFormLayout;
    fields->addRow(new QLabel(QStringLiteral("Experiment Value"), this), experiment_);
    fields->addRow(new QLabel(QStringLiteral("Control Value"), this), control_);

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("Ok"), [this] {
        // A field being typed in holds its number once it is read.
        experiment_->interpretText();
        control_->interpretText();
        form_.experimentValue = experiment_->value();
        form_.controlValue = control_->value();
        // The form judges the values just written to it. When it refuses, the dialog stays open
        // and the form keeps those values.
        if (form_.okClicked())
            accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}
