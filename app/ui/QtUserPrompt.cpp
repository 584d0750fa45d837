#include "app/ui/QtUserPrompt.h"

#include "app/ui/CEditValueDlg.h"
#include "app/ui/CParametersSettingDlg.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::StandardButtons standardButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Closing the box without a button counts as Cancel, or as No when the box
// has no Cancel button.
QMessageBox::StandardButton escapeButton(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::YesNo:
        return QMessageBox::No;
    default:
        return QMessageBox::Cancel;
    }
}

PromptAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

QtUserPrompt::QtUserPrompt(UiDispatcher& ui, QWidget* parent)
    : ui_(ui)
    , parent_(parent)
{
    registerView<ParameterSettingForm>([](ParameterSettingForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new CParametersSettingDlg(form, p));
    });
    registerView<EditValueForm>([](EditValueForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new CEditValueDlg(form, p));
    });
}

QWidget* QtUserPrompt::owner() const
{
    if (parent_)
        return parent_;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

PromptAnswer QtUserPrompt::ask(const std::string& text, PromptButtons buttons, const std::string& caption)
{
    PromptAnswer answer = PromptAnswer::Cancel;
    ui_.invokeAndWait([&] {
        const QString title = caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
        QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), standardButtons(buttons), owner());
        box.setEscapeButton(escapeButton(buttons));
        answer = answerOf(box.exec());
    });
    return answer;
}

PromptAnswer QtUserPrompt::runModal(ModalForm& form)
{
    PromptAnswer answer = PromptAnswer::Cancel;
    ui_.invokeAndWait([&] {
        auto view = views_.find(std::type_index(typeid(form)));
        if (view == views_.end())
            return;
        std::unique_ptr<QDialog> dialog = view->second(form, owner());
        answer = dialog->exec() == QDialog::Accepted ? PromptAnswer::Ok : PromptAnswer::Cancel;
    });
    return answer;
}
