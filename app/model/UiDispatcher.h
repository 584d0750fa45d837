#pragma once

// How code that may run on any thread reaches the user-interface thread. A
// page's list and the progress window belong to the UI thread; the RAM
// workers change records (and so the pages) from their own thread.
//
// - post: queues the call and returns at once; calls posted from one thread
//   run in the order they were posted.
// - invokeAndWait: runs the call on the UI thread and returns when it is
//   done; on the UI thread itself it runs at once.
// - runUntil: the UI thread's way to wait for another thread: it goes on
//   carrying out what is posted to it (the Qt dispatcher: every event) until
//   the condition holds, so a thread inside invokeAndWait still finishes.
//
// A caller of invokeAndWait must hold no lock the UI thread may wait for (the
// record table's, an image's), and the UI thread must never block waiting for
// a thread that may be inside invokeAndWait. The program's dispatcher is the
// Qt one (app/ui); headless users take InlineDispatcher.

#include <condition_variable>
#include <functional>
#include <mutex>

class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;

    virtual void post(std::function<void()> call) = 0;
    virtual void invokeAndWait(const std::function<void()>& call) = 0;
    // The calling thread is the UI thread.
    virtual bool isUiThread() const = 0;
    // UI thread: carries out posted calls until `finished` holds. It is
    // checked before each wait and after each call; the thread that makes it
    // hold must post a call afterwards (an empty one will do) to wake the
    // wait.
    virtual void runUntil(const std::function<bool()>& finished) = 0;

protected:
    // invokeAndWait for a caller off the UI thread: posts the call and waits
    // until the UI thread has run it.
    void postAndWait(const std::function<void()>& call)
    {
        std::mutex doneMutex;
        std::condition_variable doneWake;
        bool done = false;
        post([&] {
            call();
            std::lock_guard<std::mutex> lock(doneMutex);
            done = true;
            doneWake.notify_all();
        });
        std::unique_lock<std::mutex> lock(doneMutex);
        doneWake.wait(lock, [&] { return done; });
    }
};

// Runs every call at once on the calling thread, which it takes for the UI
// thread: for code without a user interface (tests, benchmarks, tools).
// runUntil has nothing to carry out: it sleeps until a post wakes it.
class InlineDispatcher : public UiDispatcher {
public:
    void post(std::function<void()> call) override
    {
        call();
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
    void invokeAndWait(const std::function<void()>& call) override { call(); }
    bool isUiThread() const override { return true; }
    void runUntil(const std::function<bool()>& finished) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, finished);
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
};
