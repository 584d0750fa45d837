/*
 * Shows a form's fields and passes edits of the editable ones back to it as they are typed.
 * Leaving a field runs the form's check and then refills all fields, so a correction made by the
 * form becomes visible. Ok adds a check for the field that still has the focus, with the focus-out
 * checks held off meanwhile. Once the dialog starts to close, those checks are stopped for good.
 */
#include "app/ui/DlgEditFwId.h"

#include "app/ui/ControlNames.h"
#include "app/ui/ControlTexts.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/FocusOutChecks.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DlgEditFwId::DlgEditFwId(FwIdEditForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
    , checks_(new FocusOutChecks(
          [this](int f) {
              form_.focusOut(static_cast<FwIdField>(f));
              showFields();
          },
          this))
{
    setObjectName(controlName(FwIdEditForm::kDialogId));
    setWindowTitle(QString::fromUtf8(FwIdEditForm::kCaption));
    // Comes before showFields, which reads the texts of the opened form.
    form_.initDialog();

    for (FwIdField f : FwIdEditForm::fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(controlName(static_cast<int>(f)));
        edit->setEnabled(FwIdEditForm::isEditable(f));
        // A disabled field takes neither typing nor the focus, so it needs no check and no
        // connection.
        if (FwIdEditForm::isEditable(f)) {
            checks_->watch(edit, static_cast<int>(f));
            connect(edit, &QLineEdit::textEdited, this,
                    [this, f](const QString& text) { form_.setFieldText(f, text.toStdString()); });
        }
        edits_[f] = edit;
    }
    showFields();

    auto* fields = new QFormLayout;
    for (FwIdField f : FwIdEditForm::fields()) {
        // This field gets no row of its own; it is added to the version's row below.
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

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("OK"), [this] { onOk(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

void DlgEditFwId::showFields()
{
    for (const auto& [f, edit] : edits_)
        showEditText(*edit, form_.fieldText(f));
}

DlgEditFwId::~DlgEditFwId()
{
    // Also needed when the dialog is destroyed without done having run: the fields are deleted
    // later, by the base class, when a check would reach members already gone.
    checks_->stop();
}

void DlgEditFwId::done(int result)
{
    // Accept and reject both end here. Stopping must come before QDialog::done, which hides the
    // dialog and so takes the focus from the current field.
    checks_->stop();
    QDialog::done(result);
}

void DlgEditFwId::onOk()
{
    // Enter pressed in a field leaves the focus there: its check runs now.
    std::optional<FwIdField> focused;
    // At most one field has the focus. If it has moved elsewhere, for example to the button by a
    // click, the value stays empty and the form is given no field to check.
    for (const auto& [f, edit] : edits_) {
        if (edit->hasFocus())
            focused = f;
    }
    bool ok = false;
    // A message box opened by the form would take the focus from the field and start the same
    // check again. The refill is inside too, and runs even when the form refuses, so the fields
    // show what it now holds.
    checks_->hold([&] {
        ok = form_.okClicked(focused);
        showFields();
    });
    if (ok)
        accept();
}
