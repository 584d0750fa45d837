#include "app/ui/QtUiDispatcher.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QThread>

#include <string>
#include <vector>

TEST(QtUiDispatcher, PostedCallsRunOnTheUiThreadInOrderAndBlockingCallsWaitForTheirs)
{
    QtUiDispatcher ui;
    EXPECT_TRUE(ui.isUiThread());
    std::vector<int> ran;          // UI thread only
    int offUiThread = 0;           // UI thread only
    std::vector<int> seenByWorker; // worker only
    auto note = [&](int i) {
        ran.push_back(i);
        if (QThread::currentThread() != qApp->thread())
            ++offUiThread;
    };
    ASSERT_TRUE(runBesideEventLoop([&] {
        EXPECT_FALSE(ui.isUiThread());
        for (int i = 0; i < 500; ++i) {
            ui.post([&note, i] { note(i); });
            if (i % 50 == 49) {
                // Everything posted before it has run when a blocking call returns.
                std::size_t count = 0;
                ui.invokeAndWait([&] { count = ran.size(); });
                seenByWorker.push_back(static_cast<int>(count));
            }
        }
        ui.invokeAndWait([] {});
    }));
    std::vector<int> expected(500);
    for (int i = 0; i < 500; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(offUiThread, 0);
    EXPECT_EQ(seenByWorker, (std::vector<int>{50, 100, 150, 200, 250, 300, 350, 400, 450, 500}));
}

TEST(QtUiDispatcher, ABlockingCallOnTheUiThreadRunsAtOnce)
{
    QtUiDispatcher ui;
    bool ran = false;
    ui.invokeAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A call may open a nested event loop (a message box does): the calls queued
// behind it run inside that loop, oldest first, and the call returns only
// when the loop ends.
TEST(QtUiDispatcher, CallsQueuedBehindANestedLoopRunInsideItInOrder)
{
    QtUiDispatcher ui;
    std::vector<std::string> ran;   // UI thread only
    QEventLoop* nested = nullptr;    // UI thread only
    ASSERT_TRUE(runBesideEventLoop([&] {
        ui.post([&] {
            ran.push_back("open");
            QEventLoop loop;
            nested = &loop;
            loop.exec();
            nested = nullptr;
            ran.push_back("closed");
        });
        for (int i = 0; i < 100; ++i)
            ui.post([&ran, i] { ran.push_back(std::to_string(i)); });
        ui.post([&] {
            ran.push_back(nested ? "inside" : "outside");
            if (nested)
                nested->quit();
        });
        ui.invokeAndWait([] {});
    }));
    std::vector<std::string> expected = {"open"};
    for (int i = 0; i < 100; ++i)
        expected.push_back(std::to_string(i));
    expected.insert(expected.end(), {"inside", "closed"});
    EXPECT_EQ(ran, expected);
}
