/*
 * Builds the about box in its constructor from AboutForm's class constants, not from the form
 * object passed in. OK is wired to accept, which ends the dialog.
 */
#include "app/ui/CAboutDlg.h"

#include "app/ui/AppIcon.h"
#include "app/ui/ControlNames.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(AboutForm& form, QWidget* parent)
    : QDialog(parent)
{
    (void)form;
    setObjectName(controlName(AboutForm::kDialogId));
    setWindowTitle(QString::fromUtf8(AboutForm::kCaption));
    setWindowIcon(lundraxIcon());

    auto* icon = new QLabel(this);
    icon->setPixmap(lundraxIcon().pixmap(32, 32));
    auto* text = new QLabel(QString::fromUtf8(AboutForm::kText), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Set last, when the layout can give a size hint. The width is at least 300 and the height
    // stays the hint's: 240 x 90 becomes 300 x 90.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}
