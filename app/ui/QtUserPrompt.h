#pragma once

// The program's user prompt: message boxes, modal dialogs and file dialogs on
// the UI thread, for callers on any thread, who wait until the user has
// answered. A modal form is shown by the view registered for its class, a
// modeless form by the window registered for its class; the views of this
// library are registered at construction, later windows add theirs with
// registerView and registerWindow. Boxes and dialogs belong to the parent,
// or to the program's window the user is in when that is one of the
// parent's own windows (a comparison window). The work area is that of the
// parent's screen (the primary screen without a parent). File dialogs open in
// the folder the last one was answered in, the first in the current folder at
// construction (the folder the program started in: burning later makes the
// program's own folder current).

#include "app/model/UiDispatcher.h"
#include "app/model/UserPrompt.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class QWidget;

class QtUserPrompt : public UserPrompt {
public:
    // Boxes and dialogs are owned by `parent` (none: by the active window).
    explicit QtUserPrompt(UiDispatcher& ui, QWidget* parent = nullptr);

    PromptAnswer ask(const std::string& text, PromptButtons buttons, const std::string& caption) override;
    // Cancel, showing nothing, for a form without a registered view.
    PromptAnswer runModal(ModalForm& form) override;
    // Destroys a form without a registered window, showing nothing.
    void showModeless(std::unique_ptr<ModelessForm> form) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                        const std::string& defaultExt, const std::string& defaultName) override;
    Rect workArea() override;

    // Makes the dialog that shows a form of class Form (called on the UI
    // thread; the dialog's constructor opens the form, as the dialog's window
    // creation does).
    template <class Form>
    void registerView(std::function<std::unique_ptr<QDialog>(Form&, QWidget*)> make)
    {
        views_[std::type_index(typeid(Form))] = [make](ModalForm& form, QWidget* parent) {
            return make(static_cast<Form&>(form), parent);
        };
    }

    // Makes the window that shows and owns a modeless form of class Form,
    // a child of `parent` (called on the UI thread). The window is shown and
    // destroyed when it is closed.
    template <class Form>
    void registerWindow(std::function<QWidget*(std::unique_ptr<Form>, QWidget*)> make)
    {
        windows_[std::type_index(typeid(Form))] = [make](std::unique_ptr<ModelessForm> form, QWidget* parent) {
            return make(std::unique_ptr<Form>(static_cast<Form*>(form.release())), parent);
        };
    }

    void setParent(QWidget* parent) { parent_ = parent; }

private:
    using ViewMaker = std::function<std::unique_ptr<QDialog>(ModalForm&, QWidget*)>;
    using WindowMaker = std::function<QWidget*(std::unique_ptr<ModelessForm>, QWidget*)>;

    QWidget* owner();
    // Runs a file dialog on the UI thread; the files chosen, none on Cancel.
    std::vector<std::string> runFileDialog(const std::string& title, const std::string& filter, int fileMode,
                                           bool save, const std::string& defaultExt,
                                           const std::string& defaultName);

    UiDispatcher& ui_;
    QWidget* parent_;
    QString fileFolder_;
    QPointer<QWidget> lastOwner_;   // the window the last box or dialog went to
    std::map<std::type_index, ViewMaker> views_;
    std::map<std::type_index, WindowMaker> windows_;
};
