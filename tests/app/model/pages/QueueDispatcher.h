#pragma once

// A dispatcher for tests without Qt: the test's thread is the UI thread and
// runs the queued calls when it drains the queue; other threads post and
// wait as they would on the Qt dispatcher.

#include "app/model/UiDispatcher.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QueueDispatcher : public UiDispatcher {
public:
    QueueDispatcher()
        : ui_(std::this_thread::get_id())
    {
    }

    void post(std::function<void()> call) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(call));
        ++posted_;
        wake_.notify_all();
    }

    // Calls posted so far (blocking calls included).
    int posted() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }

    // Calls waiting to be run.
    int pending() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(queue_.size());
    }

    void invokeAndWait(const std::function<void()>& call) override
    {
        if (isUiThread())
            call();
        else
            postAndWait(call);
    }

    bool isUiThread() const override { return std::this_thread::get_id() == ui_; }

    void runUntil(const std::function<bool()>& finished) override { runUntil(finished, nullptr); }

    // On the UI thread: runs the queued calls in order, waiting for more,
    // until `finished` holds after a call. `between` runs after every call.
    void runUntil(const std::function<bool()>& finished, const std::function<void()>& between)
    {
        while (!finished()) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return !queue_.empty(); });
                call = std::move(queue_.front());
                queue_.pop_front();
            }
            call();
            if (between)
                between();
        }
    }

private:
    std::thread::id ui_;
    mutable std::mutex mutex_;
    int posted_ = 0;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
};
