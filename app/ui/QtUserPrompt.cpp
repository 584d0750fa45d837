/*
 * Turns prompt requests from any thread into Qt boxes, dialogs and windows. Each public request
 * runs its Qt work through invokeAndWait, so the lambdas can write their result into the caller's
 * local variables by reference. Forms are matched to their views by class through two maps filled
 * with registerView and registerWindow, which must happen before such a form is shown. owner()
 * picks the window a box or dialog belongs to and remembers it for the next one, while file
 * dialogs share the last folder.
 */
#include "app/ui/QtUserPrompt.h"

#include "app/ui/CAboutDlg.h"
#include "app/ui/CDiffDlgView.h"
#include "app/ui/CEditValueDlg.h"
#include "app/ui/CParametersSettingDlg.h"
#include "app/ui/DiffParmEditDlg.h"
#include "app/ui/DlgEditFwId.h"
#include "app/ui/FileDialogFilter.h"
#include "app/ui/ParameterCopyDlg.h"
#include "app/ui/PinOrderSetDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

namespace {

QMessageBox::StandardButtons standardButtons(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
    // Both kinds have the same buttons; ask() sets the differing default.
    case PromptButtons::YesNoDefaultNo:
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
    case PromptButtons::YesNoDefaultNo:
        return QMessageBox::No;
    // Covers OkCancel and YesNoCancel, the kinds that have a Cancel button.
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
    , fileFolder_(QDir::currentPath())
{
    // Each registration stores a maker under the form's class; no dialog is built until runModal
    // finds the maker and calls it.
    registerView<ParameterSettingForm>([](ParameterSettingForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new CParametersSettingDlg(form, p));
    });
    registerView<EditValueForm>([](EditValueForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new CEditValueDlg(form, p));
    });
    registerView<AboutForm>([](AboutForm& form, QWidget* p) { return std::unique_ptr<QDialog>(new CAboutDlg(form, p)); });
    registerView<FwIdEditForm>([](FwIdEditForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new DlgEditFwId(form, p));
    });
    registerView<ParameterCopyForm>([](ParameterCopyForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new ParameterCopyDlg(form, p));
    });
    registerView<PinOrderSetForm>([](PinOrderSetForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new PinOrderSetDlg(form, p));
    });
    registerView<DiffParmEditForm>([](DiffParmEditForm& form, QWidget* p) {
        return std::unique_ptr<QDialog>(new DiffParmEditDlg(form, p));
    });
    registerWindow<CDiffDlg>([](std::unique_ptr<CDiffDlg> form, QWidget* p) -> QWidget* {
        return new CDiffDlgView(std::move(form), p);
    });
}

QWidget* QtUserPrompt::owner()
{
    if (parent_) {
        // Between a closed dialog and the window manager's activation of the
        // window below it, no window is active: the box then goes to the
        // window the last one went to, so that a comparison window's second
        // question does not raise the main window over it.
        QWidget* active = QApplication::activeWindow();
        // lastOwner_ is a QPointer, so it reads as null once that window is destroyed, and the
        // parent is then chosen.
        if (!active)
            active = lastOwner_;
        QWidget* chosen = parent_;
        // The active window is taken only if parent_ is among its ancestors. For a comparison
        // window made as a child of parent_, the first step already matches and that window is
        // chosen. An unrelated window runs out of ancestors and leaves parent_. The search starts
        // above the active window, so parent_ being active itself finds no match but gives the
        // same result.
        for (QWidget* w = active ? active->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (w == parent_) {
                chosen = active;
                break;
            }
        }
        lastOwner_ = chosen;
        return chosen;
    }
    // Without a parent the open modal dialog comes first, so that a new box belongs to it; the
    // result can be nullptr when no window is active.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

PromptAnswer QtUserPrompt::ask(const std::string& text, PromptButtons buttons, const std::string& caption)
{
    // Cancel also stands if the lambda never assigns an answer.
    PromptAnswer answer = PromptAnswer::Cancel;
    ui_.invokeAndWait([&] {
        // A box without a caption of its own carries the application's name.
        const QString title = caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption);
        QMessageBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), standardButtons(buttons), owner());
        box.setEscapeButton(escapeButton(buttons));
        if (buttons == PromptButtons::YesNoDefaultNo)
            box.setDefaultButton(QMessageBox::No);
        answer = answerOf(box.exec());
    });
    return answer;
}

PromptAnswer QtUserPrompt::runModal(ModalForm& form)
{
    PromptAnswer answer = PromptAnswer::Cancel;
    ui_.invokeAndWait([&] {
        // The lookup uses the form's exact class: a class derived from a registered one finds no
        // view unless it is registered too.
        auto view = views_.find(std::type_index(typeid(form)));
        if (view == views_.end())
            return;
        // The dialog is made, run and destroyed inside this call, so it lives wholly on the UI
        // thread and is gone before the caller gets its form back.
        std::unique_ptr<QDialog> dialog = view->second(form, owner());
        answer = dialog->exec() == QDialog::Accepted ? PromptAnswer::Ok : PromptAnswer::Cancel;
    });
    return answer;
}

void QtUserPrompt::showModeless(std::unique_ptr<ModelessForm> form)
{
    if (!form)
        return;
    ui_.invokeAndWait([&] {
        const ModelessForm& shownForm = *form;
        // The lookup has to come before the move below, because it reads the class from the form
        // itself.
        const auto window = windows_.find(std::type_index(typeid(shownForm)));
        if (window == windows_.end())
            return;
        // The parent is parent_ and not owner(), which makes the window a direct child of the main
        // window; owner() later recognises it by that link. The form now belongs to the window.
        QWidget* shown = window->second(std::move(form), parent_);
        // Closing a widget only hides it by default; this attribute deletes it, and the form it
        // owns with it.
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->show();
    });
    // A form without a window goes here.
    form.reset();
}

std::vector<std::string> QtUserPrompt::runFileDialog(const std::string& title, const std::string& filter, int fileMode,
                                                     bool save, const std::string& defaultExt,
                                                     const std::string& defaultName)
{
    std::vector<std::string> chosen;
    ui_.invokeAndWait([&] {
        QFileDialog dialog(owner(), QString::fromStdString(title));
        // fileMode carries a QFileDialog::FileMode value as an int.
        dialog.setFileMode(static_cast<QFileDialog::FileMode>(fileMode));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setNameFilters(qtNameFilters(filter));
        dialog.setDirectory(fileFolder_);
        if (save) {
            // Qt adds this extension to a typed name that has none.
            dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
            // A name with wildcards only repeats the filter.
            if (!defaultName.empty() && defaultName.find_first_of("*?") == std::string::npos)
                dialog.selectFile(QString::fromStdString(defaultName));
        }
        // On Cancel the remembered folder stays as it was and the result stays empty.
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Open and save dialogs share this folder, so a save starts where the last file was
        // opened. After construction it is used only here, on the UI thread, and so needs no lock.
        fileFolder_ = dialog.directory().absolutePath();
        for (const QString& file : dialog.selectedFiles())
            chosen.push_back(file.toStdString());
    });
    return chosen;
}

std::optional<std::string> QtUserPrompt::openFile(const std::string& title, const std::string& filter)
{
    // ExistingFile allows a single choice, so the first entry is the whole answer and an empty
    // vector means Cancel.
    std::vector<std::string> chosen = runFileDialog(title, filter, QFileDialog::ExistingFile, false, "", "");
    return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
}

std::vector<std::string> QtUserPrompt::openFiles(const std::string& title, const std::string& filter)
{
    return runFileDialog(title, filter, QFileDialog::ExistingFiles, false, "", "");
}

std::optional<std::string> QtUserPrompt::saveFile(const std::string& title, const std::string& filter,
                                                  const std::string& defaultExt, const std::string& defaultName)
{
    // AnyFile also accepts a name that does not exist yet, as a new file needs.
    std::vector<std::string> chosen =
        runFileDialog(title, filter, QFileDialog::AnyFile, true, defaultExt, defaultName);
    return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
}

Rect QtUserPrompt::workArea()
{
    Rect area;
    ui_.invokeAndWait([&] {
        // Falls back in steps: the parent's screen, the primary screen, then a fixed 1920 by 1080
        // area at the origin when there is no screen at all.
        QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect r = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        area = rectAt(r.x(), r.y(), r.width(), r.height());
    });
    return area;
}
