#pragma once

// The program's one way to the UI thread: calls posted from any thread run on
// the thread of the Qt application object in the order they were posted, and
// blocking calls from a worker run there while the worker waits.
//
// The calls wait in a queue of the dispatcher's own. A post into an idle
// dispatcher asks the UI thread's event loop, through a queued call, to run
// the queue. Each run takes the calls queued by then and asks for the next
// run before it carries them out; calls posted meanwhile wait for that next
// pass of the event loop. So a worker that posts call after call wakes the UI
// thread only when it has gone idle, and the window still draws and takes
// input between passes. The pending run also goes on with the calls inside a
// nested loop (a modal dialog open on the UI thread, or one that a call
// opens), always the oldest first. Every hand-over between the threads goes
// through the standard library's locks.
//
// Construct it on the UI thread after the QApplication. While a worker may be
// inside invokeAndWait, the UI thread must keep handling events (it must not
// join that worker) and the dispatcher must stay alive.

#include "app/model/UiDispatcher.h"

#include <deque>
#include <memory>
#include <mutex>

class QObject;

class QtUiDispatcher : public UiDispatcher {
public:
    QtUiDispatcher();
    ~QtUiDispatcher() override;

    void post(std::function<void()> call) override;
    void invokeAndWait(const std::function<void()>& call) override;
    bool isUiThread() const override;
    // Handles every event of the UI thread, posted calls among them, until
    // `finished` holds; sleeps while none arrives.
    void runUntil(const std::function<bool()>& finished) override;

    // One run of the queue (UI thread; the receiver calls it).
    void runQueued();

private:
    // Asks the UI thread's event loop for a run.
    void askForRun();

    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    // A run is asked for, or the calls taken are not all done: a post need
    // not ask again.
    bool running_ = false;
    // The calls a run has taken and not yet carried out, oldest first (UI
    // thread only).
    std::deque<std::function<void()>> taken_;
    // Lives in the UI thread; its queued calls drive runQueued.
    std::unique_ptr<QObject> receiver_;
};
