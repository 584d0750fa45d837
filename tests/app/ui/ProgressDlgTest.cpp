/*
 * Drives the progress window through its show, step and done messages and checks what it handled
 * and what its label, bar and visibility show afterwards. The messages reach the window in three
 * ways: posted from a worker thread, handed straight to its handler, or sent through a reporter
 * made by the factory. Where a worker is involved, a signal collects the handled messages on the
 * UI thread, and the collected list is compared with the full expected sequence, so both a lost
 * message and a changed order fail.
 */
#include "app/ui/CProgressDlg.h"
#include "app/ui/ControlNames.h"
#include "app/ui/QtUiDispatcher.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QLabel>
#include <QProgressBar>

#include <utility>
#include <vector>

namespace {

using Message = std::pair<int, qlonglong>;

struct Shown {
    QString text;
    int value;
    int maximum;
    bool visible;
};

// Finds the label and the bar by the object names that controlName gives their ids, so the dialog
// must have built both before this is called.
Shown shownBy(const CProgressDlg& dialog)
{
    const auto* label = dialog.findChild<QLabel*>(controlName(ProgressState::kTextControl));
    const auto* bar = dialog.findChild<QProgressBar*>(controlName(ProgressState::kBarControl));
    return {label->text(), bar->value(), bar->maximum(), dialog.isVisible()};
}

} // namespace

TEST(CProgressDlg, MessagesPostedByAWorkerAreHandledInOrderOnTheUiThread)
{
    QtUiDispatcher ui;
    CProgressDlg dialog(ui);
    EXPECT_EQ(dialog.windowTitle(), "Progress");
    EXPECT_EQ(shownBy(dialog).text, "Please wait...");
    EXPECT_FALSE(dialog.isVisible());
    // As the main window does before it starts a worker.
    dialog.setText("Reading parameter values, please waiting...");
    dialog.setPos(0);
    dialog.setRange(250);

    std::vector<Message> handled;
    std::vector<bool> visibleAtStep;
    QObject::connect(&dialog, &CProgressDlg::messageHandled, [&](int message, qlonglong lParam) {
        handled.emplace_back(message, lParam);
        // Sampled while each step is handled, because done hides the window and a check at the end
        // could not tell.
        if (message == WM_PROGRESS_STEP)
            visibleAtStep.push_back(dialog.isVisible());
    });
    ASSERT_TRUE(runBesideEventLoop([&] {
        dialog.postMessage(WM_PROGRESS_SHOW);
        for (int i = 0; i < 250; ++i)
            dialog.postMessage(WM_PROGRESS_STEP, i);
        dialog.postMessage(WM_PROGRESS_DONE);
    }));
    // The worker's end means only that the messages are posted. Events are run until 252 are
    // handled: one show, 250 steps and one done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.size() == 252; }));

    std::vector<Message> expected = {{WM_PROGRESS_SHOW, 0}};
    for (int i = 0; i < 250; ++i)
        expected.emplace_back(WM_PROGRESS_STEP, i);
    expected.emplace_back(WM_PROGRESS_DONE, 0);
    EXPECT_EQ(handled, expected);
    EXPECT_EQ(visibleAtStep, std::vector<bool>(250, true));
    // Done hides the window and keeps its last text and position.
    const Shown last = shownBy(dialog);
    EXPECT_EQ(last.text, "Please waiting... 249 / 250");
    // Steps count from 0, so the last of 250 is 249 and the bar ends one short of its maximum.
    EXPECT_EQ(last.value, 249);
    EXPECT_EQ(last.maximum, 250);
    EXPECT_FALSE(last.visible);
}

TEST(CProgressDlg, TheWindowShowsTheClampedPositionAndTheWholeStep)
{
    QtUiDispatcher ui;
    CProgressDlg dialog(ui);
    dialog.setRange(250);
    EXPECT_EQ(dialog.handleMessage(WM_PROGRESS_SHOW, 0), 1);
    EXPECT_TRUE(dialog.isVisible());
    // A step past the range: the text keeps the raw 300 while the bar stops at 250.
    EXPECT_EQ(dialog.handleMessage(WM_PROGRESS_STEP, 300), 1);
    const Shown shown = shownBy(dialog);
    EXPECT_EQ(shown.text, "Please waiting... 300 / 250");
    EXPECT_EQ(shown.value, 250);
    EXPECT_TRUE(shown.visible);
    dialog.setRange(70000);
    // 70000 is 0x11170; its low 16 bits, 0x1170, make a maximum of 4464.
    EXPECT_EQ(shownBy(dialog).maximum, 70000 & 0xFFFF);
}

TEST(QtProgressFactory, AnOperationOnAWorkerGetsAWindowThatGoesWhenItIsDone)
{
    QtUiDispatcher ui;
    QtProgressFactory factory(ui);
    std::vector<Message> handled;
    // Becomes null when the window is deleted, which is how the test sees it go.
    QPointer<CProgressDlg> window;
    ASSERT_TRUE(runBesideEventLoop([&] {
        std::unique_ptr<ProgressReporter> progress = factory.create();
        // Widgets belong to the UI thread, so the lookup runs there. Waiting for it makes sure the
        // signal is connected before start sends the first message.
        ui.invokeAndWait([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<CProgressDlg*>(w))
                    window = d;
            }
            QObject::connect(window.data(), &CProgressDlg::messageHandled,
                             [&](int message, qlonglong lParam) { handled.emplace_back(message, lParam); });
        });
        progress->start("ReadFirmwareMem...", 3);
        for (int i = 0; i < 3; ++i)
            progress->step(i);
        progress->done();
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    EXPECT_EQ(handled, (std::vector<Message>{{WM_PROGRESS_SHOW, 0},
                                             {WM_PROGRESS_STEP, 0},
                                             {WM_PROGRESS_STEP, 1},
                                             {WM_PROGRESS_STEP, 2},
                                             {WM_PROGRESS_DONE, 0}}));
}
