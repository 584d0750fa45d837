#pragma once

// The progress window as the main dialog drives it around a RAM worker: the
// UI thread sets its text, position and range before the worker starts; the
// worker only posts the three progress messages (ProgressState.h), which the
// window handles on the UI thread in the order they were posted.

#include <string>

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;

    // UI thread.
    virtual void setText(const std::string& text) = 0;
    virtual void setPos(int pos) = 0;
    virtual void setRange(int max) = 0;
    // Any thread: queues the message and returns at once.
    virtual void postMessage(int message, long lParam = 0) = 0;
};
