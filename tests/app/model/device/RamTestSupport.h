#pragma once

// Controller tests against the virtual controller: the stand-in loaded with
// the tests' copy of the example RAM image (tests/fixtures/), a recording
// progress window, helpers to load the example tables and images and to build
// call-log lines.

#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/RecordingProgress.h"
#include "tests/app/model/images/ImageTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;
using Words = std::map<uint32_t, uint32_t>;

inline ostrel::VirtualController& virtualDevice()
{
    return ostrel::VirtualController::instance();
}

// The call-log line of IO_ReadWriteMemData on handle 1.
inline std::string rw(uint32_t address, uint32_t value = 0, uint32_t mask = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, "IO_ReadWriteMemData(1, 0x%08x, 0x%08x, 0x%08x)", address, value, mask);
    return text;
}

class RamTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        virtualDevice().reset();
        std::string error;
        ASSERT_TRUE(virtualDevice().loadRamImage(example("virtual_ostrel.ram"), error)) << error;
        controller->setProgressFactory(&progress);
    }

    void TearDown() override
    {
        ImageTest::TearDown();
        virtualDevice().reset();
    }

    // The example on-line table merged with the off-line byte table.
    void loadExampleTables()
    {
        ASSERT_TRUE(controller->loadOnlineTable(example("online.csv").c_str()));
        ASSERT_TRUE(controller->loadOfflineTable(example("offline_pins.csv").c_str()));
    }

    // Opens the device through the controller and empties the call log.
    void openDevice()
    {
        ASSERT_TRUE(controller->openDevice());
        virtualDevice().clearCalls();
    }

    // The read worker's loop: every record read quietly and stored.
    void readAllRecords()
    {
        for (int i = 0; i < controller->table->getCount(); ++i)
            controller->readRecordFromRam(i, true);
    }

    int indexOf(const std::string& name) const
    {
        const int index = controller->table->indexOfName(name);
        EXPECT_GE(index, 0) << name;
        return index;
    }

    // Gives record `name` a new value to write, as the page's edit does.
    void setNewValue(const std::string& name, const char* value)
    {
        FwRecord r = record(name);
        setText(r.newValue, value);
        r.changed = true;
        controller->table->setRecord(indexOf(name), r, true);
    }

    // The write worker's loop over the changed records: write, read back,
    // record the edit; stops at the first failed write.
    void runWriteWorker()
    {
        for (int i = 0; i < controller->table->getCount(); ++i) {
            if (!controller->getRecord(i).changed)
                continue;
            std::string written;
            if (controller->writeRecordToRam(i, false, &written) < 0)
                break;
            controller->rereadRecordFromRam(i, true, written.c_str());
            controller->recordRamWrite(i);
        }
    }

    // The RAM texts of a record as "new/current/past".
    std::string texts(const std::string& name) const
    {
        const FwRecord r = record(name);
        return std::string(r.newValue) + "/" + r.currentValue + "/" + r.pastValue;
    }

    RecordingProgressFactory progress;
};
