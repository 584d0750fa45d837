#include "app/ui/DlgEditFwId.h"

#include "app/ui/ControlNames.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DlgEditFwId::DlgEditFwId(FwIdEditForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
{
    setObjectName(controlName(FwIdEditForm::kDialogId));
    setWindowTitle(QString::fromUtf8(FwIdEditForm::kCaption));
    form_.initDialog();

    for (FwIdField f : FwIdEditForm::fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(controlName(static_cast<int>(f)));
        edit->setEnabled(FwIdEditForm::isEditable(f));
        if (FwIdEditForm::isEditable(f)) {
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, f](const QString& text) { form_.setFieldText(f, text.toStdString()); });
        }
        edits_[f] = edit;
    }
    showFields();

    auto* fields = new QFormLayout;
    for (FwIdField f : FwIdEditForm::fields()) {
        if (f == FwIdField::MinorVersionId)
            continue;
        const QString label = QString::fromUtf8(FwIdEditForm::labelOf(f));
        if (f != FwIdField::VersionId) {
            fields->addRow(label, edit(f));
            continue;
        }
        // The minor version stands after a "." beside the version; its own
        // label is hidden.
        auto* version = new QHBoxLayout;
        version->addWidget(edit(FwIdField::VersionId));
        version->addWidget(new QLabel(QStringLiteral("."), this));
        auto* minorLabel = new QLabel(QString::fromUtf8(FwIdEditForm::labelOf(FwIdField::MinorVersionId)), this);
        minorLabel->hide();
        version->addWidget(minorLabel);
        version->addWidget(edit(FwIdField::MinorVersionId));
        fields->addRow(label, version);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(controlName(1));
    cancel->setObjectName(controlName(2));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DlgEditFwId::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void DlgEditFwId::showFields()
{
    for (const auto& [f, edit] : edits_) {
        const QString text = QString::fromStdString(form_.fieldText(f));
        if (edit->text() != text)
            edit->setText(text);
    }
}

bool DlgEditFwId::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !checking_) {
        for (const auto& [f, edit] : edits_) {
            if (edit != watched)
                continue;
            checking_ = true;
            form_.focusOut(f);
            showFields();
            checking_ = false;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DlgEditFwId::done(int result)
{
    checking_ = true;
    QDialog::done(result);
}

void DlgEditFwId::onOk()
{
    // Enter pressed in a field leaves the focus there: its check runs now.
    std::optional<FwIdField> focused;
    for (const auto& [f, edit] : edits_) {
        if (edit->hasFocus())
            focused = f;
    }
    checking_ = true;
    const bool ok = form_.okClicked(focused);
    showFields();
    checking_ = false;
    if (ok)
        accept();
}
