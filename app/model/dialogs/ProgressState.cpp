/*
 * Turns the progress messages into a text line, a bar position and a visible flag; handleMessage
 * picks the handler, and setPos keeps the position within the bar whatever a step reports.
 */
#include "app/model/dialogs/ProgressState.h"

#include <algorithm>
#include <cstdio>

void ProgressState::setPos(int pos)
{
    pos_ = std::clamp(pos, 0, barMax_);
}

void ProgressState::setRange(int max)
{
    // A max of 70000 leaves a bar of 4464, while the text still counts to 70000.
    barMax_ = max & 0xFFFF;
    rangeMax_ = max;
    pos_ = std::clamp(pos_, 0, barMax_);
}

int ProgressState::onProgressStep(long step)
{
    const int p = static_cast<int>(step);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d / %d", "Please waiting...", p, rangeMax_);
    setPos(std::min(p, rangeMax_));
    setText(text);
    return 1;
}

int ProgressState::onProgressShow()
{
    visible_ = true;
    return 1;
}

int ProgressState::onProgressDone()
{
    visible_ = false;
    return 1;
}

int ProgressState::handleMessage(int message, long lParam)
{
    switch (message) {
    case WM_PROGRESS_STEP:
        return onProgressStep(lParam);
    case WM_PROGRESS_SHOW:
        return onProgressShow();
    case WM_PROGRESS_DONE:
        return onProgressDone();
    default:
        return 0;
    }
}
