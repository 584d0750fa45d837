#pragma once

// The program's prompt with its dialogs (the real modal dialogs and windows),
// but files chosen from a script and message boxes noted instead of shown:
// a box with an OK button is noted in `messages` and answered OK, a question
// with Yes and No is noted in `questions` and answered Yes.

#include "app/ui/QtUserPrompt.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ScriptedFilesPrompt : public QtUserPrompt {
public:
    using QtUserPrompt::QtUserPrompt;

    PromptAnswer ask(const std::string& text, PromptButtons buttons, const std::string&) override
    {
        if (buttons != PromptButtons::Ok && buttons != PromptButtons::OkCancel) {
            questions.push_back(text);
            return PromptAnswer::Yes;
        }
        messages.push_back(text);
        return PromptAnswer::Ok;
    }
    std::optional<std::string> openFile(const std::string&, const std::string&) override
    {
        const std::vector<std::string> chosen = next();
        return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
    }
    std::vector<std::string> openFiles(const std::string&, const std::string&) override { return next(); }
    // A folder in the script takes the name the dialog offers, in that
    // folder, as the user does who just presses Save.
    std::optional<std::string> saveFile(const std::string&, const std::string&, const std::string&,
                                        const std::string& defaultName) override
    {
        offeredNames.push_back(defaultName);
        const std::vector<std::string> chosen = next();
        if (chosen.empty())
            return std::nullopt;
        if (std::filesystem::is_directory(chosen.front()))
            return (std::filesystem::path(chosen.front()) / defaultName).string();
        return chosen.front();
    }

    // What each file dialog answers, in turn; none left cancels.
    std::deque<std::vector<std::string>> files;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // The name each save dialog offered.
    std::vector<std::string> offeredNames;

private:
    std::vector<std::string> next()
    {
        if (files.empty())
            return {};
        std::vector<std::string> chosen = files.front();
        files.pop_front();
        return chosen;
    }
};
