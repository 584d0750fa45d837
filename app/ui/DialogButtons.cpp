/*
 * Builds the button row that the modal dialogs share, leaving the decision to accept to the
 * caller's function while Cancel goes straight to the dialog's reject.
 */
#include "app/ui/DialogButtons.h"

#include "app/ui/ControlNames.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& okCaption, std::function<void()> onOk)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(okCaption, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(controlName(kOkButtonId));
    cancel->setObjectName(controlName(kCancelButtonId));
    ok->setDefault(true);
    // The dialog is the connection's context object, so the callback, which usually captures the
    // dialog, is disconnected when the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
