// Image write batches: the words that record stores put into the working
// copies while a batch is open go in when it closes, each image read and
// written once, with the bytes the stores would have written one by one;
// anything that reads a working copy meanwhile sees them first, and a write
// that fails is told once. And no table copy goes through the stack.

#include "tests/app/model/bulk/BulkScenario.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bulk;

// A controller of its own with the scenario's table and images, in a folder
// of its own.
struct Loaded {
    FakeUserPrompt prompt;
    RecordingPageFactory pages;
    FwRecordController controller{prompt, pages};
    std::vector<std::string> images;

    explicit Loaded(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        controller.settingsFile = (folder / "offlinetool.ini").string();
        const std::string table = (folder / "bulk.csv").string();
        std::ofstream(table, std::ios::binary) << offlineTable();
        ok = controller.loadOfflineTable(table.c_str());
        for (int b = 0; b < 3 && ok; ++b) {
            images.push_back((folder / ("image" + std::to_string(b) + ".bin")).string());
            writeBytes(images.back(), imageBytes(b));
            controller.setBinSelection(b + 1);
            ok = controller.loadBin(images.back().c_str());
        }
        controller.setBinSelection(0);
    }

    // Image b's value of `name`, stored with notification.
    void set(const char* name, int b, int v)
    {
        const int index = controller.table->indexOfName(name);
        FwRecord r = controller.getRecord(index);
        r.values.at(static_cast<size_t>(b)) = v;
        controller.table->setRecord(index, r, true);
    }

    // Stores that touch one word several times, order rows through the
    // images' own chips, a field outside its word and one beyond the image.
    void edits()
    {
        set("P0", 0, 77);
        set("P1", 1, 5);
        set("P0", 0, 78);
        set("P3", 2, 0x1234);
        set("ItoOrder[2]", 2, 11);
        set("ItoOrder[3]", 1, -1);
        set("TxOrder[1]", 0, 9);
        set("Outside", 0, 0xffff);
        set("Beyond", 1, 5);
        set("DEF_2", 0, 0);
    }

    std::vector<Bytes> workingCopies() const
    {
        std::vector<Bytes> out;
        for (const std::string& path : controller.workBinPaths)
            out.push_back(fileBytes(path));
        return out;
    }

    bool ok = false;
};

class WriteBatch : public ImageTest {};

} // namespace

TEST_F(WriteBatch, WordsGoInWhenTheBatchClosesAsTheyWouldOneByOne)
{
    Loaded oneByOne(dir / "one");
    Loaded batched(dir / "batch");
    ASSERT_TRUE(oneByOne.ok && batched.ok);
    const std::vector<Bytes> before = batched.workingCopies();

    oneByOne.edits();
    std::vector<Bytes> during;
    {
        FwRecordController::ImageWriteBatch batch(batched.controller);
        {
            FwRecordController::ImageWriteBatch inner(batched.controller);
            batched.edits();
        }
        during = batched.workingCopies();
    }
    EXPECT_EQ(during, before) << "nothing is written before the outermost batch closes";
    EXPECT_NE(oneByOne.workingCopies(), before);
    EXPECT_EQ(batched.workingCopies(), oneByOne.workingCopies());
    EXPECT_TRUE(batched.prompt.texts().empty());
}

TEST_F(WriteBatch, WhatReadsAWorkingCopyMeanwhileSeesTheWordsFirst)
{
    Loaded oneByOne(dir / "one");
    Loaded batched(dir / "batch");
    ASSERT_TRUE(oneByOne.ok && batched.ok);
    oneByOne.edits();
    ASSERT_EQ(oneByOne.controller.saveBin(oneByOne.images[1].c_str(), 1), 1);
    {
        FwRecordController::ImageWriteBatch batch(batched.controller);
        batched.edits();
        // A save inside the batch copies the working copy with the edits.
        ASSERT_EQ(batched.controller.saveBin(batched.images[1].c_str(), 1), 1);
        batched.set("P2", 1, 3);
    }
    oneByOne.set("P2", 1, 3);
    EXPECT_EQ(fileBytes(batched.images[1]), fileBytes(oneByOne.images[1]));
    EXPECT_EQ(batched.workingCopies(), oneByOne.workingCopies());
}

TEST_F(WriteBatch, AFailedWriteIsToldOncePerImageAndMadeGoodBeforeASave)
{
    Loaded l(dir / "l");
    ASSERT_TRUE(l.ok);
    const std::vector<Bytes> before = l.workingCopies();
    {
        // Writes from the parameter words (0x8000) on are cut off, as by a full disk.
        FileSizeLimit limit(0x8000);
        ASSERT_TRUE(limit.held());
        l.controller.setSelectedBins({1, 0, 2});
        ASSERT_TRUE(l.controller.setRxPinOrder("3~0, 7 5"));
        l.controller.setSelectedBins({2, 0});
        l.controller.setTxPinOrder("2,1");
    }
    const std::string folder = (dir / "l").string();
    EXPECT_EQ(l.prompt.texts(), (std::vector<std::string>{"Can not write the firmware image " + folder + "/image1.bin.",
                                                         "Can not write the firmware image " + folder + "/image0.bin.",
                                                         "Can not write the firmware image " + folder + "/image2.bin."}));
    EXPECT_EQ(l.workingCopies(), before);
    for (const WorkingCopy& copy : l.controller.workingCopies)
        EXPECT_TRUE(copy.outOfStep);

    // With room again, each save first writes the missed edits again: the
    // images end as those of the same edits made with room, no other byte
    // changed.
    Loaded fresh(dir / "fresh");
    ASSERT_TRUE(fresh.ok);
    fresh.controller.setSelectedBins({1, 0, 2});
    ASSERT_TRUE(fresh.controller.setRxPinOrder("3~0, 7 5"));
    fresh.controller.setSelectedBins({2, 0});
    fresh.controller.setTxPinOrder("2,1");
    fresh.controller.setBinSelection(0);
    l.controller.setBinSelection(0);
    for (int b = 0; b < 3; ++b) {
        ASSERT_EQ(l.controller.saveBin(l.images[static_cast<size_t>(b)].c_str(), b), 1);
        ASSERT_EQ(fresh.controller.saveBin(fresh.images[static_cast<size_t>(b)].c_str(), b), 1);
        EXPECT_EQ(fileBytes(l.images[static_cast<size_t>(b)]), fileBytes(fresh.images[static_cast<size_t>(b)])) << b;
    }
    EXPECT_EQ(l.prompt.texts().size(), 3u);
}

namespace {

// Runs `job` on a thread whose stack holds `bytes`, far less than one
// register table needs. False when the thread cannot be made.
bool onSmallStack(std::size_t bytes, std::function<void()> job)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    const bool made = pthread_create(
                          &thread, &attr,
                          [](void* arg) -> void* {
                              (*static_cast<std::function<void()>*>(arg))();
                              return nullptr;
                          },
                          &job)
        == 0;
    pthread_attr_destroy(&attr);
    if (made)
        pthread_join(thread, nullptr);
    return made;
}

} // namespace

TEST_F(WriteBatch, NoRegisterTableGoesThroughTheStack)
{
    // A register table is larger than this whole stack: a copy through the
    // stack would overflow it.
    static_assert(sizeof(RegisterTable) > 512 * 1024);
    const std::string offline = writeFile("bulk.csv", offlineTable());
    const std::string online = writeFile("live.csv", onlineTable());
    writeBytes(path("image0.bin"), imageBytes(0));
    bool loaded = false;
    int score = -2;
    ASSERT_TRUE(onSmallStack(512 * 1024, [&] {
        loaded = controller->loadOfflineTable(offline.c_str()) && controller->loadOnlineTable(online.c_str());
        std::string best;
        score = controller->findTableInFolder(dir.string().c_str(), best, path("image0.bin").c_str());
    }));
    EXPECT_TRUE(loaded);
    EXPECT_GE(score, 0) << "both tables were scored";
    // As on the usual stack.
    FakeUserPrompt prompt2;
    RecordingPageFactory pages2;
    FwRecordController usual(prompt2, pages2);
    ASSERT_TRUE(usual.loadOfflineTable(offline.c_str()) && usual.loadOnlineTable(online.c_str()));
    ASSERT_EQ(controller->table->getCount(), usual.table->getCount());
    for (int i = 0; i < usual.table->getCount(); ++i)
        EXPECT_EQ(recordText(controller->getRecord(i)), recordText(usual.getRecord(i)));
}
