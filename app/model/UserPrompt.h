#pragma once

// How model code asks the user something: a message with its buttons, and the
// button the user chose; or a dialog run modally. The program gives the
// controller a Qt implementation that carries the call to the UI thread and
// waits there, so it may be called from any thread (the RAM workers raise
// messages too); tests give a fake that records every text and answers as
// scripted.

#include <string>

enum class PromptButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
};

enum class PromptAnswer {
    Ok,
    Cancel,
    Yes,
    No,
};

// The logic of a dialog that runs modally (its fields, checks and OK
// handling, in plain C++). The Qt prompt shows the view registered for the
// form's class; a test prompt drives the form itself.
class ModalForm {
public:
    virtual ~ModalForm() = default;
};

class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // Shows `text` (and `caption`, when not empty, as the window title) with
    // the given buttons and returns the button chosen. Closing the box counts
    // as Cancel, or as No when there is no Cancel button.
    virtual PromptAnswer ask(const std::string& text, PromptButtons buttons,
                             const std::string& caption = std::string()) = 0;

    // Runs the form's dialog modally and returns Ok when it closed through its
    // OK button, else Cancel. The caller waits until the dialog has closed. A
    // prompt that shows no dialogs cancels at once.
    virtual PromptAnswer runModal(ModalForm& form)
    {
        (void)form;
        return PromptAnswer::Cancel;
    }

    // A message with an OK button.
    void show(const std::string& text, const std::string& caption = std::string())
    {
        ask(text, PromptButtons::Ok, caption);
    }
};

// Answers everything with the first button and shows nothing: for
// controllers that run without a user (benchmarks, tools).
class SilentPrompt : public UserPrompt {
public:
    PromptAnswer ask(const std::string&, PromptButtons buttons, const std::string&) override
    {
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                  : PromptAnswer::Yes;
    }
};
