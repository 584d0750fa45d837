#include "app/ui/CParametersSettingDlg.h"

#include "app/ui/ControlNames.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fields of the group box "Edit Table/Bin"; the others stand above it.
bool inEditGroup(FormField f)
{
    return f == FormField::Description || f == FormField::BinValue || f == FormField::DefaultValue;
}

} // namespace

CParametersSettingDlg::CParametersSettingDlg(ParameterSettingForm& form, QWidget* parent)
    : QDialog(parent)
    , form_(form)
{
    setWindowTitle(QStringLiteral("Parameter Setting"));
    form_.initDialog();

    auto* fields = new QFormLayout;
    auto* group = new QGroupBox(QStringLiteral("Edit Table/Bin"), this);
    auto* groupFields = new QFormLayout(group);
    for (FormField f : ParameterSettingForm::fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(controlName(static_cast<int>(f)));
        edit->setReadOnly(form_.isReadOnly(f));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this,
                [this, f](const QString& text) { form_.setFieldText(f, text.toStdString()); });
        (inEditGroup(f) ? groupFields : fields)->addRow(QString::fromUtf8(ParameterSettingForm::labelOf(f)), edit);
        edits_[f] = edit;
    }
    showFields();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(controlName(kFormOkButton));
    cancel->setObjectName(controlName(kFormCancelButton));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CParametersSettingDlg::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addWidget(buttons);

    QLineEdit* first = edit(form_.initialFocus());
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
}

void CParametersSettingDlg::showFields()
{
    for (const auto& [f, edit] : edits_) {
        const QString text = QString::fromStdString(form_.fieldText(f));
        if (edit->text() != text)
            edit->setText(text);
    }
}

bool CParametersSettingDlg::eventFilter(QObject* watched, QEvent* event)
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

void CParametersSettingDlg::onOk()
{
    if (form_.okClicked())
        accept();
}
