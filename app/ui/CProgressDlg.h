#pragma once

// The modeless progress window ("Progress"): a text line (1045) and a bar
// (1067) that show a ProgressState. The RAM workers drive it by posting the
// three progress messages, which run on the UI thread in the order they were
// posted; the UI thread may set the text, position and range directly. It is
// also a ProgressReporter: called on the UI thread it acts at once, from
// another thread it posts.

#include "app/model/device/ProgressReporter.h"
#include "app/model/dialogs/ProgressWindow.h"
#include "app/model/dialogs/ProgressState.h"
#include "app/model/UiDispatcher.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog, public ProgressReporter, public ProgressWindow {
    Q_OBJECT
public:
    // Created hidden, on the UI thread.
    explicit CProgressDlg(UiDispatcher& ui, QWidget* parent = nullptr);

    // UI thread.
    void setText(const std::string& text) override;
    void setPos(int pos) override;
    void setRange(int max) override;
    // Handles a progress message now (UI thread); its handler's result.
    int handleMessage(int message, long lParam);
    const ProgressState& state() const { return state_; }

    // Any thread: queues the message for the UI thread and returns at once.
    void postMessage(int message, long lParam = 0) override;

    // ProgressReporter.
    void start(const std::string& text, int rangeMax) override;
    void step(int position) override;
    void done() override;

signals:
    // A progress message was handled (the main window clears its busy flag
    // on WM_PROGRESS_DONE).
    void messageHandled(int message, qlonglong lParam);

private:
    // Runs `change` now on the UI thread, or posts it from any other.
    void apply(std::function<void(CProgressDlg&)> change);
    void showState();

    UiDispatcher& ui_;
    ProgressState state_;
    QLabel* text_;
    QProgressBar* bar_;
};

// Makes one progress window per long device operation (the ROM copy, the
// device's firmware read). The window goes when the operation drops its
// reporter, after every message it posted.
class QtProgressFactory : public ProgressFactory {
public:
    QtProgressFactory(UiDispatcher& ui, QWidget* parent = nullptr)
        : ui_(ui)
        , parent_(parent)
    {
    }
    std::unique_ptr<ProgressReporter> create() override;

private:
    UiDispatcher& ui_;
    QWidget* parent_;
};
