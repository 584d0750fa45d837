/*
 * Each reporter holds a reference to the factory that made it, so the lines of several windows end
 * up in one list in the order they arrive, and the factory must outlive its reporters.
 */
#pragma once

// A progress window for tests: every window it makes writes what it is told
// into one shared log ("start <text> <range>", "step <n>", "done").

#include "app/model/device/ProgressReporter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RecordingProgressFactory : public ProgressFactory {
public:
    std::unique_ptr<ProgressReporter> create() override
    {
        ++created_;
        return std::make_unique<Window>(*this);
    }

    std::vector<std::string> log() const
    {
        // The copy is made under the lock, so the caller can read it while windows go on writing.
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    int created() const { return created_; }

private:
    class Window : public ProgressReporter {
    public:
        explicit Window(RecordingProgressFactory& owner)
            : owner_(owner)
        {
        }
        void start(const std::string& text, int rangeMax) override
        {
            // For example, start("Load", 100) is logged as "start Load 100".
            owner_.add("start " + text + " " + std::to_string(rangeMax));
        }
        void step(int position) override { owner_.add("step " + std::to_string(position)); }
        void done() override { owner_.add("done"); }

    private:
        RecordingProgressFactory& owner_;
    };

    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(line);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    int created_ = 0;
};
