#pragma once

// One worker thread at a time beside the UI thread (the main dialog's RAM
// read and write workers). A new worker starts only after the one before has
// ended, and the owner waits for its worker before it lets anything the
// worker uses go.
//
// Waiting happens on the UI thread while the worker may be inside a blocking
// call to it (a page update, a message box), so the wait keeps carrying out
// the UI thread's calls and events (UiDispatcher::runUntil) instead of a
// plain join; the window stays responsive meanwhile. Anything the user does
// during that wait may itself wait or start a worker: a start inside a wait
// makes the outer wait last until that worker has ended too.
//
// Every member is for the UI thread.

#include "app/model/UiDispatcher.h"

#include <atomic>
#include <functional>
#include <thread>

class WorkerThread {
public:
    // The dispatcher must outlive the worker thread.
    explicit WorkerThread(UiDispatcher& ui);
    // Waits for the worker.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits for the worker before, then runs `work` on a new thread.
    void start(std::function<void()> work);
    // Returns when no worker runs and the last one has been joined.
    void wait();
    // A worker is running its work.
    bool running() const { return running_.load(); }

private:
    UiDispatcher& ui_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
