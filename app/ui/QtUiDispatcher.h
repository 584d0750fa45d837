#pragma once

// The program's one way to the UI thread: calls posted from any thread run on
// the thread of the Qt application object in the order they were posted, and
// blocking calls from a worker run there while the worker waits.
//
// The calls wait in a queue of the dispatcher's own; each post asks the UI
// thread's event loop, through a queued call, to run the next one. So calls
// also run inside nested loops (a modal dialog open on the UI thread), and
// every hand-over between the threads goes through the standard library's
// locks.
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

    // Runs the call posted first, if any (UI thread; the receiver calls it).
    void runNext();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    // Lives in the UI thread; its queued calls drive runNext.
    std::unique_ptr<QObject> receiver_;
};
