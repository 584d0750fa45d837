#pragma once

// A user prompt for tests: records every message and answers as scripted
// (the first button when nothing is scripted). Modal forms are handed to the
// scripted handlers in turn, which play the user on the form; a form with no
// handler left is cancelled. Safe to call from any thread.

#include "app/model/UserPrompt.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FakeUserPrompt : public UserPrompt {
public:
    struct Shown {
        std::string text;
        PromptButtons buttons;
        std::string caption;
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
    }

private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<PromptAnswer> answers_;
    std::deque<std::function<PromptAnswer(ModalForm&)>> modal_;
    int modalRuns_ = 0;
};
