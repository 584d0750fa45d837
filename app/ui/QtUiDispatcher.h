#pragma once

// The program's one way to the UI thread: calls posted from any thread run on
// the thread of the Qt application object in the order they were posted, and
// blocking calls from a worker run there while the worker waits.
//
// Construct it on the UI thread after the QApplication. While a worker may be
// inside invokeAndWait, the UI thread must keep handling events (it must not
// join that worker) and the dispatcher must stay alive.

#include "app/model/UiDispatcher.h"

#include <QObject>

#include <memory>

class QtUiDispatcher : public UiDispatcher {
public:
    QtUiDispatcher();
    ~QtUiDispatcher() override;

    void post(std::function<void()> call) override;
    void invokeAndWait(const std::function<void()>& call) override;
    bool isUiThread() const override;

private:
    // The object in the UI thread that the calls are queued to; one receiver
    // keeps every call in posting order.
    std::unique_ptr<QObject> receiver_;
};
