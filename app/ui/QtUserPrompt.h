#pragma once

// The program's user prompt: message boxes and modal dialogs on the UI thread,
// for callers on any thread, who wait until the user has answered. A modal
// form is shown by the view registered for its class; the views of this
// library are registered at construction, later windows add theirs with
// registerView.

#include "app/model/UiDispatcher.h"
#include "app/model/UserPrompt.h"

#include <QDialog>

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

    void setParent(QWidget* parent) { parent_ = parent; }

private:
    using ViewMaker = std::function<std::unique_ptr<QDialog>(ModalForm&, QWidget*)>;

    QWidget* owner() const;

    UiDispatcher& ui_;
    QWidget* parent_;
    std::map<std::type_index, ViewMaker> views_;
};
