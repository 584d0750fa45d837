#pragma once

// A user prompt for tests: records every message and answers as scripted
// (the first button when nothing is scripted). Modal forms are handed to the
// scripted handlers in turn, which play the user on the form; a form with no
// handler left is cancelled. File dialogs are recorded and answered from a
// script of chosen files (none left: cancelled); the work area is what the
// test sets. Modeless forms are kept open until the test closes them. Safe
// to call from any thread.

#include "app/model/UserPrompt.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

class FakeUserPrompt : public UserPrompt {
public:
    struct Shown {
        std::string text;
        PromptButtons buttons;
        std::string caption;
    };

    enum class FileDialog { Open, OpenMany, Save };
    struct FileRequest {
        FileDialog kind;
        std::string title;
        std::string filter;
        std::string defaultExt;    // save dialogs only
        std::string defaultName;   // save dialogs only
        bool operator==(const FileRequest&) const = default;
        // How a failed comparison shows it.
        friend void PrintTo(const FileRequest& r, std::ostream* out)
        {
            static const char* const kinds[] = {"Open", "OpenMany", "Save"};
            *out << "{" << kinds[static_cast<int>(r.kind)] << ", \"" << r.title << "\", \"" << r.filter << "\", \""
                 << r.defaultExt << "\", \"" << r.defaultName << "\"}";
        }
    };

    PromptAnswer ask(const std::string& text, PromptButtons buttons, const std::string& caption) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.push_back({text, buttons, caption});
        if (!answers_.empty()) {
            PromptAnswer a = answers_.front();
            answers_.pop_front();
            return a;
        }
        return buttons == PromptButtons::Ok || buttons == PromptButtons::OkCancel ? PromptAnswer::Ok
                                                                                  : PromptAnswer::Yes;
    }

    PromptAnswer runModal(ModalForm& form) override
    {
        std::function<PromptAnswer(ModalForm&)> handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++modalRuns_;
            if (!modal_.empty()) {
                handler = std::move(modal_.front());
                modal_.pop_front();
            }
        }
        return handler ? handler(form) : PromptAnswer::Cancel;
    }

    void showModeless(std::unique_ptr<ModelessForm> form) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_.push_back(std::move(form));
    }

    // The modeless forms open, in the order they were shown.
    std::size_t windowCount() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return windows_.size();
    }
    template <class Form>
    Form* window(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return i < windows_.size() ? dynamic_cast<Form*>(windows_[i].get()) : nullptr;
    }
    // Closes window i as the user does: the form is destroyed.
    void closeWindow(std::size_t i)
    {
        std::unique_ptr<ModelessForm> closing;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (i >= windows_.size())
                return;
            closing = std::move(windows_[i]);
            windows_.erase(windows_.begin() + static_cast<long>(i));
        }
    }
    void closeWindows()
    {
        while (windowCount() > 0)
            closeWindow(0);
    }

    std::optional<std::string> openFile(const std::string& title, const std::string& filter) override
    {
        std::vector<std::string> chosen = nextFiles({FileDialog::Open, title, filter, "", ""});
        return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
    }

    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override
    {
        return nextFiles({FileDialog::OpenMany, title, filter, "", ""});
    }

    std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                        const std::string& defaultExt, const std::string& defaultName) override
    {
        std::vector<std::string> chosen = nextFiles({FileDialog::Save, title, filter, defaultExt, defaultName});
        return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
    }

    Rect workArea() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++workAreaQueries_;
        return workArea_;
    }

    // The files the next file dialog returns (empty: the user cancels).
    void scriptFiles(std::vector<std::string> chosen)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.push_back(std::move(chosen));
    }

    std::vector<FileRequest> fileRequests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fileRequests_;
    }

    void setWorkArea(const Rect& area)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workArea_ = area;
    }

    int workAreaQueries() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return workAreaQueries_;
    }

    // The next modal form goes to `handler` (which may ask and show through
    // this prompt itself). The form's own type is the caller's to cast to.
    void scriptModal(std::function<PromptAnswer(ModalForm&)> handler)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        modal_.push_back(std::move(handler));
    }

    int modalRuns() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return modalRuns_;
    }

    // Answers for the next questions, in order.
    void script(std::initializer_list<PromptAnswer> answers)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.insert(answers_.end(), answers);
    }

    std::vector<Shown> shown() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }

    // The texts shown so far, in order.
    std::vector<std::string> texts() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const Shown& s : shown_)
            out.push_back(s.text);
        return out;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.clear();
        answers_.clear();
        modal_.clear();
        modalRuns_ = 0;
        files_.clear();
        fileRequests_.clear();
    }

private:
    std::vector<std::string> nextFiles(const FileRequest& request)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fileRequests_.push_back(request);
        if (files_.empty())
            return {};
        std::vector<std::string> chosen = std::move(files_.front());
        files_.pop_front();
        return chosen;
    }

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<PromptAnswer> answers_;
    std::deque<std::function<PromptAnswer(ModalForm&)>> modal_;
    int modalRuns_ = 0;
    std::deque<std::vector<std::string>> files_;
    std::vector<FileRequest> fileRequests_;
    std::vector<std::unique_ptr<ModelessForm>> windows_;
    Rect workArea_ = rectAt(0, 0, 1920, 1080);
    int workAreaQueries_ = 0;
};
