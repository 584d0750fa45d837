#include "app/model/RegisterShowPageFactory.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/app/model/pages/QueueDispatcher.h"

#include <atomic>
#include <thread>

namespace {

// Records the thread of every change of a grid.
class ThreadRecorder : public ReportGridListener {
public:
    void columnAboutToBeInserted(int) override { note(); }
    void columnInserted(int) override { note(); }
    void rowAboutToBeInserted(int) override { note(); }
    void rowInserted(int) override { note(); }
    void rowAboutToBeRemoved(int) override { note(); }
    void rowRemoved(int) override { note(); }
    void aboutToReset() override { note(); }
    void reset() override { note(); }
    void cellChanged(int, int) override { note(); }
    void columnWidthChanged(int) override { note(); }
    void selectionChanged() override { note(); }

    int changes = 0;
    int offUiThread = 0;
    std::thread::id ui = std::this_thread::get_id();

private:
    void note()
    {
        ++changes;
        if (std::this_thread::get_id() != ui)
            ++offUiThread;
    }
};

class PageThreadTest : public ImageTest {
protected:
    PageFactory& pageFactory() override { return factory; }

    QueueDispatcher queue;
    RegisterShowPageFactory factory{queue, prompt};
};

} // namespace

// The RAM workers store records from their own thread; each page's list is
// changed on the UI thread while the worker waits, and the worker holds no
// lock meanwhile (the UI thread reads the table and writes the images between
// the calls).
TEST_F(PageThreadTest, AWorkersUpdatesReachThePagesOnTheUiThread)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    auto* all = RegisterShowPageFactory::pageOf(controller->pages[0].get());
    auto* touch = RegisterShowPageFactory::pageOf(controller->pages[1].get());
    ASSERT_EQ(touch->getName(), "Touch");
    ThreadRecorder recorder;
    all->grid().setListener(&recorder);
    const int maxX = controller->table->indexOfName("MaxX");
    const int maxY = controller->table->indexOfName("MaxY");

    bool finished = false;   // set on the UI thread, by the worker's last post
    std::thread worker([&] {
        for (int v = 1; v <= 200; ++v) {
            FwRecord r = controller->getRecord(v % 2 ? maxX : maxY);
            r.values[0] = v;
            controller->table->setRecord(v % 2 ? maxX : maxY, r, true);
        }
        controller->table->clearRamValues();
        queue.post([&] { finished = true; });
    });
    int reads = 0;
    queue.runUntil([&] { return finished; },
                   [&] {
                       reads += controller->table->getCount() > 0 ? 1 : 0;
                       controller->writeRecordToBins(maxX);
                   });
    worker.join();

    // Only the two pages that show MaxX and MaxY were reached for an update;
    // every page for the cleared values; one call for the end.
    EXPECT_EQ(queue.posted(), 200 * 2 + static_cast<int>(controller->pages.size()) + 1 + 1);
    EXPECT_GT(recorder.changes, 0);
    EXPECT_EQ(recorder.offUiThread, 0);
    EXPECT_GT(reads, 200);
    all->grid().setListener(nullptr);
    EXPECT_EQ(all->grid().cell(0, 3), "199");
    EXPECT_EQ(all->grid().cell(1, 3), "200");
    EXPECT_EQ(touch->grid().cell(1, 3), "200");
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 4), (Bytes{0, 199, 0, 200}));
}
