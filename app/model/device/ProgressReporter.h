#pragma once

// How the model shows the progress of a long device operation (copying RAM
// values into an image, reading firmware memory). The program's progress
// window implements it; with no window installed nothing is shown. Calls come
// from the thread running the operation; an implementation that owns widgets
// carries them to the UI thread itself.

#include <memory>
#include <string>

class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;

    // Sets the text, the position to 0 and the range 0..rangeMax, then shows
    // the window.
    virtual void start(const std::string& text, int rangeMax) = 0;
    // The step just reached: the text becomes "Please waiting... <position> /
    // <rangeMax>" and the bar stands at the position (at most rangeMax).
    virtual void step(int position) = 0;
    // Hides the window; its text and position stay.
    virtual void done() = 0;
};

// Makes the progress window of one operation; the operation owns it while it
// runs.
class ProgressFactory {
public:
    virtual ~ProgressFactory() = default;
    virtual std::unique_ptr<ProgressReporter> create() = 0;
};
