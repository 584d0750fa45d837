#include "app/model/pages/RegisterShowPageFactory.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/app/model/pages/QueueDispatcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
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

// A worker stores record after record and posts a step after each, as the
// read worker does: whenever the UI thread takes a step, every page shows the
// records stored before it, and none stored after it.
TEST_F(PageThreadTest, AtEachStepThePagesShowExactlyTheRecordsStoredBeforeIt)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    const int count = controller->table->getCount();
    std::vector<RegisterShowPage*> pages;
    for (const auto& p : controller->pages)
        pages.push_back(RegisterShowPageFactory::pageOf(p.get()));

    // The current values every page shows, by record name.
    const auto shown = [&] {
        std::vector<std::string> out;
        for (RegisterShowPage* p : pages) {
            for (int row = 0; row < p->grid().rowCount(); ++row)
                out.push_back(p->grid().cell(row, kColName) + "="
                              + p->grid().cell(row, p->getColumnIndex(kColCurrentValue)));
        }
        return out;
    };
    // The same after the first `stored` records got their value.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(controller->getRecord(i).name);
    const auto expected = [&](int stored) {
        std::vector<std::string> out;
        for (RegisterShowPage* p : pages) {
            for (int row = 0; row < p->grid().rowCount(); ++row) {
                const std::string name = p->grid().cell(row, kColName);
                const auto at = std::find(names.begin(), names.end(), name) - names.begin();
                out.push_back(name + "=" + (at < stored ? std::to_string(100 + at) : std::string()));
            }
        }
        return out;
    };

    std::vector<int> stepsSeen;
    int mismatches = 0;
    bool finished = false;
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            FwRecord r = controller->getRecord(i);
            setText(r.currentValue, std::to_string(100 + i).c_str());
            controller->table->setRecord(i, r, true);
            queue.post([&, i] {
                stepsSeen.push_back(i);
                if (shown() != expected(i + 1))
                    ++mismatches;
            });
        }
        queue.post([&] { finished = true; });
    });
    queue.runUntil([&] { return finished; });
    worker.join();

    EXPECT_EQ(static_cast<int>(stepsSeen.size()), count);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(shown(), expected(count));
}

// A worker's updates do not wait for the UI thread: it stores every record
// while the UI thread runs nothing, one queued update for each page that
// shows the record. Updates still queued when their pages go (a table load
// makes new ones) are dropped; the new pages show the stored records.
TEST_F(PageThreadTest, AWorkerQueuesItsUpdatesAndThoseOfPagesGoneAreDropped)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const int count = controller->table->getCount();
    std::promise<void> stored;
    std::future<void> storedAll = stored.get_future();
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            FwRecord r = controller->getRecord(i);
            setText(r.currentValue, std::to_string(100 + i).c_str());
            controller->table->setRecord(i, r, true);
        }
        stored.set_value();
        queue.post([] {});
    });
    const bool ranAhead = storedAll.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ranAhead);
    if (!ranAhead)
        queue.runUntil([&] { return storedAll.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    // "All" and the record's group page; the favourites page lists none.
    EXPECT_EQ(queue.pending(), 2 * count + 1);

    // The new records take the old ones' serial numbers, so an update that
    // reached a new page would find its row.
    const int firstSerial = controller->getRecord(0).serialNum;
    setNextRecordSerial(firstSerial);
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_EQ(controller->getRecord(0).serialNum, firstSerial);
    bool drained = false;
    queue.post([&] { drained = true; });
    queue.runUntil([&] { return drained; });
    int rows = 0;
    for (const auto& p : controller->pages) {
        const RegisterShowPage& page = *RegisterShowPageFactory::pageOf(p.get());
        for (int row = 0; row < page.grid().rowCount(); ++row, ++rows)
            EXPECT_EQ(page.grid().cell(row, page.getColumnIndex(kColCurrentValue)), "") << page.getName() << ' ' << row;
    }
    EXPECT_EQ(rows, 2 * count);
}
