#pragma once

// The program model's seams (app/model/): what model code calls out through and
// every floor of the model may use: the user prompt, the UI dispatcher, and the
// page interfaces the controller creates and notifies its pages through.
//
// How model code asks the user something: a message with its buttons, and the
// button the user chose; a dialog run modally; a file to open or save. It
// also tells the desktop's work area, where windows are placed. The program
// gives the controller a Qt implementation that carries the call to the UI
// thread and waits there, so it may be called from any thread (the RAM
// workers raise messages too); tests give a fake that records every call and
// answers as scripted.
//
// File dialogs take their filter in the classic form: pairs of a description
// and its patterns, each part ended by "|", the list by a second "|"
// (" FW table(*.csv; *.tbl)|*.csv; *.tbl||"); patterns within a pair are
// separated by ";". Open dialogs accept only files that exist.

#include "app/model/window/Rect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The first button is the default one (Enter), but for YesNoDefaultNo.
enum class PromptButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    // Yes and No, with No for Enter: for questions whose Yes loses work.
    YesNoDefaultNo,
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

// The logic of a window that stays open beside the others (modeless): its
// window owns it from showModeless on and destroys it when it closes.
class ModelessForm {
public:
    virtual ~ModelessForm() = default;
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

    // Shows the form's window beside the program's other windows and returns
    // at once; the window owns the form and destroys it when it is closed.
    // UI thread only. A prompt that shows no windows destroys the form.
    virtual void showModeless(std::unique_ptr<ModelessForm> form) { form.reset(); }

    // One existing file to open; nothing when the user cancels. A prompt
    // that shows no dialogs cancels.
    virtual std::optional<std::string> openFile(const std::string& title, const std::string& filter)
    {
        (void)title;
        (void)filter;
        return std::nullopt;
    }

    // Several existing files to open, in the order the dialog gives them;
    // none when the user cancels.
    virtual std::vector<std::string> openFiles(const std::string& title, const std::string& filter)
    {
        (void)title;
        (void)filter;
        return {};
    }

    // A file to save to; nothing when the user cancels. `defaultExt` (without
    // the dot) is added to a name typed without an extension; `defaultName`
    // is the name offered first.
    virtual std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                                const std::string& defaultExt, const std::string& defaultName)
    {
        (void)title;
        (void)filter;
        (void)defaultExt;
        (void)defaultName;
        return std::nullopt;
    }

    // The desktop's work area (the screen less its panels), in screen
    // pixels. A prompt without a screen tells a full-HD one.
    virtual Rect workArea() { return rectAt(0, 0, 1920, 1080); }

    // A message with an OK button.
    void show(const std::string& text, const std::string& caption = std::string())
    {
        ask(text, PromptButtons::Ok, caption);
    }

    // A question with Yes and No buttons: true for Yes.
    bool question(const std::string& text, const std::string& caption = std::string())
    {
        return ask(text, PromptButtons::YesNo, caption) == PromptAnswer::Yes;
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
