/*
 * Shows the form's order texts and range numbers in edit fields and sends each edit straight back
 * to the form. The fields are found by object name rather than stored, so the constructor must
 * create and name them before showFields or the grid looks them up. A range button changes the
 * form first, and showFields then brings the resulting texts into the widgets. Set Value closes
 * the dialog only if the form agrees.
 */
#include "app/ui/PinOrderSetDlg.h"

#include "app/ui/ControlNames.h"
#include "app/ui/ControlTexts.h"
#include "app/ui/DialogButtons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PinOrderSetDlg::PinOrderSetDlg(PinOrderSetForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
{
    setObjectName(controlName(PinOrderSetForm::kDialogId));
    setWindowTitle(QString::fromUtf8(PinOrderSetForm::kCaption));
    form_.initDialog();

    for (PinOrderField f : PinOrderSetForm::fields()) {
        if (PinOrderSetForm::isNumberField(f)) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(controlName(static_cast<int>(f)));
            // The validator stops letters but lets unfinished input through, so the form can
            // receive an empty text or a lone minus sign.
            edit->setValidator(new QIntValidator(edit));
            // textEdited fires for the user's typing but not for text set by the program, so it
            // needs no blocker when a field is refreshed.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, f](const QString& text) { form_.setFieldText(f, text.toStdString()); });
        } else {
            auto* edit = new QPlainTextEdit(this);
            edit->setObjectName(controlName(static_cast<int>(f)));
            // Tab moves on to the next field instead of going into the order text.
            edit->setTabChangesFocus(true);
            connect(edit, &QPlainTextEdit::textChanged, this,
                    [this, f, edit] { form_.setFieldText(f, edit->toPlainText().toStdString()); });
        }
    }
    showFields();

    auto button = [this](int id) {
        auto* b = new QPushButton(QString::fromUtf8(PinOrderSetForm::captionOf(id)), this);
        b->setObjectName(controlName(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] {
            form_.buttonClicked(id);
            showFields();
        });
        return b;
    };
    auto label = [this](PinOrderField f) { return new QLabel(QString::fromUtf8(PinOrderSetForm::labelOf(f)), this); };

    // One row per side: its label and text, then its range numbers and buttons.
    auto* grid = new QGridLayout;
    grid->addWidget(label(PinOrderField::RxOrder), 0, 0, Qt::AlignTop);
    // The order text spans columns 1 to 6, the width the Tx range row fills with two labels, two
    // numbers and two buttons; the Rx range row leaves column 6 empty.
    grid->addWidget(orderEdit(PinOrderField::RxOrder), 0, 1, 1, 6);
    grid->addWidget(label(PinOrderField::FirstRx), 1, 1);
    grid->addWidget(numberEdit(PinOrderField::FirstRx), 1, 2);
    grid->addWidget(label(PinOrderField::LastRx), 1, 3);
    grid->addWidget(numberEdit(PinOrderField::LastRx), 1, 4);
    grid->addWidget(button(PinOrderSetForm::kAutoAssignButton), 1, 5);
    grid->addWidget(label(PinOrderField::TxOrder), 2, 0, Qt::AlignTop);
    grid->addWidget(orderEdit(PinOrderField::TxOrder), 2, 1, 1, 6);
    grid->addWidget(label(PinOrderField::FirstTx), 3, 1);
    grid->addWidget(numberEdit(PinOrderField::FirstTx), 3, 2);
    grid->addWidget(label(PinOrderField::LastTx), 3, 3);
    grid->addWidget(numberEdit(PinOrderField::LastTx), 3, 4);
    grid->addWidget(button(PinOrderSetForm::kFirstAssignButton), 3, 5);
    grid->addWidget(button(PinOrderSetForm::kAddButton), 3, 6);

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("Set Value"), [this] { onSetValue(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QPlainTextEdit* PinOrderSetDlg::orderEdit(PinOrderField field) const
{
    return findChild<QPlainTextEdit*>(controlName(static_cast<int>(field)));
}

// The type is part of the lookup: an order field's widget is a QPlainTextEdit, so this gives
// nullptr for it, and showFields then turns to orderEdit.
QLineEdit* PinOrderSetDlg::numberEdit(PinOrderField field) const
{
    return findChild<QLineEdit*>(controlName(static_cast<int>(field)));
}

void PinOrderSetDlg::showFields()
{
    for (PinOrderField f : PinOrderSetForm::fields()) {
        const QString text = QString::fromStdString(form_.fieldText(f));
        if (QLineEdit* edit = numberEdit(f)) {
            showEditText(*edit, text);
        } else if (QPlainTextEdit* edit = orderEdit(f)) {
            // textChanged also fires for setPlainText, so without the blocker the form's text
            // would be sent back to it.
            const QSignalBlocker blocker(edit);
            // Equal text is left alone, since setPlainText would reset the cursor and the undo
            // history.
            if (edit->toPlainText() != text)
                edit->setPlainText(text);
        }
    }
}

void PinOrderSetDlg::onSetValue()
{
    if (form_.okClicked())
        accept();
}
