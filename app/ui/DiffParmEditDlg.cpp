#include "app/ui/DiffParmEditDlg.h"

#include "app/ui/ControlNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

QSpinBox* intField(int id, int value, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(controlName(id));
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

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(controlName(DiffParmEditForm::kOkButton));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(controlName(DiffParmEditForm::kCancelButton));
    connect(ok, &QPushButton::clicked, this, [this] {
        // A field being typed in holds its number once it is read.
        experiment_->interpretText();
        control_->interpretText();
        form_.experimentValue = experiment_->value();
        form_.controlValue = control_->value();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}
