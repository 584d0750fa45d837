/*
 * Builds one edit field per entry of the form's field list and keeps both sides in step. Typing
 * goes straight to the form; when a field loses the focus, the form checks it and every widget is
 * refilled from the form. The values live in the form throughout, so the widgets hold nothing that
 * has to be collected on Ok. Ok asks the form and closes the dialog only when it agrees.
 */
#include "app/ui/CParametersSettingDlg.h"

#include "app/ui/ControlNames.h"
#include "app/ui/ControlTexts.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/FocusOutChecks.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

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
    , checks_(new FocusOutChecks(
          [this](int f) {
              form_.focusOut(static_cast<FormField>(f));
              showFields();
          },
          this))
{
    setWindowTitle(QStringLiteral("Parameter Setting"));
    // Runs before the fields are made, because their read-only state, their texts and the initial
    // focus are all asked of the form below.
    form_.initDialog();

    auto* fields = new QFormLayout;
    auto* group = new QGroupBox(QStringLiteral("Edit Table/Bin"), this);
    auto* groupFields = new QFormLayout(group);
    for (FormField f : ParameterSettingForm::fields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(controlName(static_cast<int>(f)));
        edit->setReadOnly(form_.isReadOnly(f));
        checks_->watch(edit, static_cast<int>(f));
        // textEdited reports the user's typing but not setText, so showFields can refill a field
        // without its text coming back to the form as input.
        connect(edit, &QLineEdit::textEdited, this,
                [this, f](const QString& text) { form_.setFieldText(f, text.toStdString()); });
        (inEditGroup(f) ? groupFields : fields)->addRow(QString::fromUtf8(ParameterSettingForm::labelOf(f)), edit);
        edits_[f] = edit;
    }
    showFields();
    lineUp(*fields, *groupFields, *group);

    static_assert(kFormOkButton == kOkButtonId && kFormCancelButton == kCancelButtonId);
    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("Ok"), [this] { onOk(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addWidget(buttons);

    QLineEdit* first = edit(form_.initialFocus());
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
}

void CParametersSettingDlg::lineUp(QFormLayout& fields, QFormLayout& groupFields, QGroupBox& group)
{
    // Labels as wide as the widest, fields wide enough for a name or a
    // description to be read.
    int labelWidth = 0;
    for (QFormLayout* form : {&fields, &groupFields}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QWidget* label = form->itemAt(row, QFormLayout::LabelRole)->widget())
                labelWidth = std::max(labelWidth, label->sizeHint().width());
        }
    }
    // A second pass, since the widest label is known only when both layouts have been measured:
    // labels of 80 and 120 pixels all get a minimum of 120.
    for (QFormLayout* form : {&fields, &groupFields}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            form->itemAt(row, QFormLayout::LabelRole)->widget()->setMinimumWidth(labelWidth);
            form->itemAt(row, QFormLayout::FieldRole)->widget()->setMinimumWidth(
                fontMetrics().averageCharWidth() * kFieldChars);
        }
    }
    // The fields above the group box stand in by as much as its frame does.
    group.ensurePolished();
    // The box's own margins and those of its layout add up: with 1 and 9 pixels on the left, the
    // outer fields start 10 pixels in.
    const QMargins frame = group.contentsMargins() + groupFields.contentsMargins();
    fields.setContentsMargins(frame.left(), 0, frame.right(), 0);
}

CParametersSettingDlg::~CParametersSettingDlg()
{
    // The edit fields are child widgets, deleted only in the base class's destructor. A focus-out
    // arriving then would run the check on a dialog whose own members are already gone.
    checks_->stop();
}

void CParametersSettingDlg::showFields()
{
    for (const auto& [f, edit] : edits_)
        showEditText(*edit, form_.fieldText(f));
}

void CParametersSettingDlg::onOk()
{
    if (form_.okClicked())
        accept();
}
