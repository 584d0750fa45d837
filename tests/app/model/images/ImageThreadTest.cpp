#include "tests/app/model/images/ImageTestSupport.h"

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

// The RAM read worker stores records with notification on its own thread, so
// the controller writes the working copies from there while the user interface
// saves the same images.
TEST_F(ImageTest, WorkerEditsAndSavesShareTheWorkingCopies)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    ASSERT_TRUE(loadImage(image));
    const int index = controller->table->indexOfName("MaxX");
    ASSERT_GE(index, 0);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int v = 1; v <= 200; ++v) {
            FwRecord r = controller->getRecord(index);
            r.values[0] = v;
            controller->table->setRecord(index, r, true);
        }
        done = true;
    });
    int saves = 0;
    while (!done) {
        ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
        ++saves;
    }
    worker.join();
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    ++saves;
    const Bytes out = fileBytes(image);
    EXPECT_EQ(slice(out, 0x8000, 2), (Bytes{0x00, 200}));
    const int count = (7 + saves) & 0xFFFF;
    EXPECT_EQ(slice(out, 0x4010, 2), (Bytes{static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)}));
}

namespace {

// Notes each message and whether another thread (the user interface the
// message waits for) could take the image lock while it was shown.
class LockProbePrompt : public UserPrompt {
public:
    PromptAnswer ask(const std::string& text, PromptButtons, const std::string&) override
    {
        const bool free = std::async(std::launch::async, [this] {
                              if (!controller->binFileMutex.try_lock())
                                  return false;
                              controller->binFileMutex.unlock();
                              return true;
                          }).get();
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back(text + (free ? "" : " (image lock held)"));
        return PromptAnswer::Ok;
    }

    FwRecordController* controller = nullptr;
    std::mutex mutex;
    std::vector<std::string> shown;
};

} // namespace

// A worker whose write into a working copy fails tells the user once it no
// longer holds the image lock, so the user interface is never kept waiting
// for it while the message waits for the user interface.
TEST_F(ImageTest, AWorkerToldOfAFailedWriteHoldsNoLockMeanwhile)
{
    LockProbePrompt probe;
    RecordingPageFactory probePages;
    FwRecordController c(probe, probePages);
    probe.controller = &c;
    c.settingsFile = controller->settingsFile;
    ASSERT_TRUE(c.loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    c.setBinSelection(1);
    ASSERT_TRUE(c.loadBin(image.c_str()));
    const int index = c.table->indexOfName("MaxX");
    ASSERT_GE(index, 0);

    FileSizeLimit limit(0x8000);
    ASSERT_TRUE(limit.held());
    std::thread worker([&] {
        FwRecord r = c.getRecord(index);
        r.values[0] = 1111;
        c.table->setRecord(index, r, true);
    });
    worker.join();
    limit.lift();
    EXPECT_EQ(probe.shown, std::vector<std::string>{"Can not write the firmware image " + image + "."});
}

// A write batch collects only the stores of the thread that opened it: the
// user interface's edit reaches the file at once while the worker's batch is
// open (the words collected so far go in first), and the worker's later
// stores go in when it closes.
TEST_F(ImageTest, ABatchTakesOnlyItsOwnThreadsWrites)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    const std::string working = controller->workBinPaths[0];
    const Bytes before = slice(fileBytes(working), 0x8000, 4);

    std::promise<void> first;
    std::promise<void> edited;
    std::promise<void> second;
    std::promise<void> close;
    std::thread worker([&] {
        FwRecordController::ImageWriteBatch batch(*controller);
        edit("MaxX", 0x1234);
        first.set_value();
        edited.get_future().wait();
        edit("MaxX", 0x4321);
        second.set_value();
        close.get_future().wait();
    });
    std::vector<Bytes> seen;
    first.get_future().wait();
    seen.push_back(slice(fileBytes(working), 0x8000, 4));
    edit("MaxY", 0x5678);
    seen.push_back(slice(fileBytes(working), 0x8000, 4));
    edited.set_value();
    second.get_future().wait();
    seen.push_back(slice(fileBytes(working), 0x8000, 4));
    close.set_value();
    worker.join();
    seen.push_back(slice(fileBytes(working), 0x8000, 4));
    EXPECT_EQ(seen, (std::vector<Bytes>{before, {0x12, 0x34, 0x56, 0x78}, {0x12, 0x34, 0x56, 0x78},
                                        {0x43, 0x21, 0x56, 0x78}}));
}
