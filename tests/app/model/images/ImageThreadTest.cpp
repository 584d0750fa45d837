#include "tests/app/model/images/ImageTestSupport.h"

#include <atomic>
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
