#pragma once

// The logic of the progress window: its text line, its bar and what the three
// progress messages do to them. The Qt window (app/ui/CProgressDlg) shows this
// state; the RAM workers reach it only by posting the messages, which the UI
// thread handles in the order they were posted.

#include <string>

// The progress messages, numbered as the window messages they stand for.
enum ProgressMessage : int {
    WM_PROGRESS_STEP = 1025,   // lParam: the step just reached
    WM_PROGRESS_SHOW = 1026,
    WM_PROGRESS_DONE = 1027,
};

class ProgressState {
public:
    // The window's controls.
    static constexpr int kTextControl = 1045;
    static constexpr int kBarControl = 1067;

    // The text line; the window opens with "Please wait...".
    void setText(const std::string& text) { text_ = text; }
    // The bar position, held within the bar's range.
    void setPos(int pos);
    // The bar's range is 0..max with a 16-bit upper bound (the low 16 bits of
    // max); rangeMax keeps max whole for the step texts.
    void setRange(int max);

    // The message handlers; each returns 1.
    // "Please waiting... <p> / <rangeMax>", the bar at p (rangeMax at most).
    int onProgressStep(long step);
    int onProgressShow();
    // Hides the window; the text and the bar stay as they are.
    int onProgressDone();
    // Runs the handler of a progress message; 0 for any other message.
    int handleMessage(int message, long lParam);

    const std::string& text() const { return text_; }
    int pos() const { return pos_; }
    int barMax() const { return barMax_; }
    int rangeMax() const { return rangeMax_; }
    bool visible() const { return visible_; }

private:
    std::string text_ = "Please wait...";
    int pos_ = 0;
    int barMax_ = 100;      // a new bar runs from 0 to 100
    int rangeMax_ = 0;      // no range given yet
    bool visible_ = false;
};
