/*
 * Edits one value through a form that it only refers to, so the form must outlive the dialog.
 * initDialog runs before fieldText is read to fill the field. Each edit is written to the form at
 * once, so okClicked works on the current text, and it runs before accept ends the dialog.
 */
#include "app/ui/CEditValueDlg.h"

#include "app/ui/ControlNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CEditValueDlg::CEditValueDlg(EditValueForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , edit_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Dialog"));
    form_.initDialog();
    edit_->setObjectName(controlName(EditValueForm::kValueField));
    edit_->setText(QString::fromStdString(form_.fieldText()));
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { form_.setFieldText(text.toStdString()); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(controlName(EditValueForm::kOkButton));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        form_.okClicked();
        accept();
    });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("New Value:"), this));
    layout->addWidget(edit_);
    layout->addWidget(ok);
}
