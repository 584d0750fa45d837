// The RAM worker beside the UI thread: the worker reads every record, then
// writes the changed ones and records each edit, while the UI thread asks the
// device and undoes and redoes. Afterwards every record's "Current Value" is
// what the controller's RAM holds.

#include "tests/app/model/device/RamTestSupport.h"

#include <atomic>
#include <thread>

namespace {

// Record i's byte: byte i % 4 of the word at (i / 4) * 4.
uint32_t byteOf(const Words& words, int i)
{
    auto it = words.find(static_cast<uint32_t>((i / 4) * 4));
    const uint32_t word = it == words.end() ? 0 : it->second;
    return (word >> ((3 - i % 4) * 8)) & 0xFF;
}

TEST_F(RamTest, WorkerBesideUndoRedoAndDeviceQueries)
{
    constexpr int kRecords = 400;
    ASSERT_TRUE(controller->loadOnlineTable(
        writeFile("live.csv", onlineHeader("01 02 05 01") + onlineRegisters(kRecords)).c_str()));
    openDevice();
    for (int i = 0; i < kRecords; ++i) {
        FwRecord r = controller->getRecord(i);
        setText(r.newValue, std::to_string(i % 250 + 1).c_str());
        r.changed = true;
        controller->table->setRecord(i, r, true);
    }

    const Words before = virtualDevice().words();

    std::atomic<bool> done{false};
    std::thread worker([&] {
        readAllRecords();
        runWriteWorker();
        done = true;
    });
    FirmwareIdBuffer id{};
    while (!done) {
        controller->undo();
        controller->redo();
        controller->readFirmwareId(id);
        controller->disableReportToOs();
        EXPECT_TRUE(controller->isDeviceOpen());
    }
    worker.join();

    const Words after = virtualDevice().words();
    for (int i = 0; i < kRecords; ++i) {
        const FwRecord r = controller->getRecord(i);
        const uint32_t byte = byteOf(after, i);
        ASSERT_EQ(std::string(r.currentValue), std::to_string(byte)) << r.name;
        // Written, or taken back by an undo the worker's next edit made final.
        ASSERT_TRUE(byte == byteOf(before, i) || byte == static_cast<uint32_t>(i % 250 + 1)) << r.name;
    }
    EXPECT_LE(controller->undoStack.size() + controller->redoStack.size(), static_cast<size_t>(kRecords));
    EXPECT_TRUE(prompt.texts().empty());
}

} // namespace
