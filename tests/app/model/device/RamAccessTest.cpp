// The controller's RAM road against the virtual controller: reading every
// record, writing changed records, copying RAM values into an image, and what
// every injected failure leaves behind.

#include "tests/app/model/device/RamTestSupport.h"

#include <map>
#include <set>

namespace {

using ostrel::Function;

// An on-line table of one word pair: ItoLines, the panel lengths, a field
// crossing into the next word, and two defines at unaligned addresses.
std::string panelTable()
{
    return onlineHeader("01 02 05 01")
        + "////Panel\n"
          "char ItoLines,0x2000C100,0,1,ITO lines\n"
          "short PanelLength[AXIS_NUM][0],0x2000C100,1,2,Width\n"
          "short Split,0x2000C100,3,2,Crosses into the next word\n"
          "short PanelLength[AXIS_NUM][1],0x2000C101,1,2,Height\n"
          "////DefineTable\n"
          "0x2000C102,3,2,EN_X,0\n"
          "0x2000C103,7,1,EN_Y,0\n";
}

TEST_F(RamTest, ReadsEveryRecordOfTheExampleTables)
{
    loadExampleTables();
    openDevice();
    const int count = controller->table->getCount();
    for (int i = 0; i < count; ++i)
        EXPECT_GE(controller->readRecordFromRam(i, true), 0) << i;

    const std::map<std::string, std::string> expected = {
        {"MaxX", "1024"},       {"MaxY", "600"},        {"TouchCount", "2"},   {"FrameCounter", "123456"},
        {"RawBase", "3000"},    {"RawNoise", "25"},     {"EN_RAW", "1"},       {"MAX_ITO_LINE", "32"},
        {"MAX_W_SIZE", "1920"}, {"MAX_H_SIZE", "1080"},
    };
    for (int i = 0; i < count; ++i) {
        const FwRecord r = controller->getRecord(i);
        auto it = expected.find(r.name);
        // Records of the off-line table alone have no field in RAM: nothing is
        // read for them (a define still reads its word at address 0).
        EXPECT_STREQ(r.currentValue, it == expected.end() ? "0" : it->second.c_str()) << r.name;
    }
    EXPECT_EQ(virtualDevice().callTexts(),
              (Calls{rw(0x00), rw(0x00), rw(0x04), rw(0x08), rw(0x10), rw(0x10), rw(0x20), rw(0x24), rw(0x24), rw(0x24),
                     rw(0x25), rw(0x00)}));
    // The pages heard of every record.
    std::set<int> heard;
    for (const FwRecord& r : page("All")->updated)
        heard.insert(r.serialNum);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(heard.count(controller->getRecord(i).serialNum), 1u) << i;
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(RamTest, DefinesSplitFieldsAndPanelValues)
{
    ASSERT_TRUE(controller->loadOnlineTable(writeFile("panel_S1.csv", panelTable()).c_str()));
    virtualDevice().setWord(0x2000C100, 0x1A0798AB);
    virtualDevice().setWord(0x2000C101, 0xCD043800);
    openDevice();
    for (int i = 0; i < controller->table->getCount(); ++i)
        EXPECT_EQ(controller->readRecordFromRam(i, false), 0);
    EXPECT_STREQ(record("ItoLines").currentValue, "26");
    EXPECT_STREQ(record("PanelLength[AXIS_NUM][0]").currentValue, "1944");
    EXPECT_STREQ(record("Split").currentValue, "43981");   // 0xABCD
    EXPECT_STREQ(record("PanelLength[AXIS_NUM][1]").currentValue, "1080");
    EXPECT_STREQ(record("EN_X").currentValue, "3");   // bits 3..4 of 0x98
    EXPECT_STREQ(record("EN_Y").currentValue, "1");   // bit 7 of 0xAB
    EXPECT_EQ(controller->ramItoLines, 26);
    EXPECT_EQ(controller->ramPanelWidth, 1944);
    EXPECT_EQ(controller->ramPanelHeight, 1080);
    // Defines read the aligned word that holds their byte.
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{rw(0x2000C100), rw(0x2000C100), rw(0x2000C100), rw(0x2000C101),
                                                   rw(0x2000C101), rw(0x2000C100), rw(0x2000C100)}));

    // The address text with or without "0x" names the same word; empty is 0.
    virtualDevice().clearCalls();
    FwRecord r = record("ItoLines");
    for (const char* address : {" 2000C100", "0x2000C100", ""}) {
        setText(r.onlineAddress, address);
        EXPECT_EQ(controller->readParamFromRam(r, true), 0);
    }
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{rw(0x2000C100), rw(0x2000C100), rw(0)}));
}

TEST_F(RamTest, ClosedDeviceAndIndicesOutOfRange)
{
    ASSERT_TRUE(controller->loadOnlineTable(writeFile("panel.csv", panelTable()).c_str()));
    FwRecord before = record("ItoLines");
    setText(before.currentValue, "7");
    controller->table->setRecord(indexOf("ItoLines"), before, false);

    // Closed: an empty text, result 0, no library call; the panel values stay.
    FwRecord r = before;
    EXPECT_EQ(controller->readParamFromRam(r, false), 0);
    EXPECT_STREQ(r.currentValue, "");
    EXPECT_EQ(controller->readRecordFromRam(indexOf("ItoLines"), false), 0);
    EXPECT_STREQ(record("ItoLines").currentValue, "");
    EXPECT_EQ(controller->ramItoLines, 0);
    EXPECT_TRUE(virtualDevice().callTexts().empty());

    openDevice();
    const size_t updates = page("All")->updated.size();
    const int count = controller->table->getCount();
    for (int index : {-1, count, count + 5}) {
        EXPECT_EQ(controller->readRecordFromRam(index, false), 0);
        EXPECT_EQ(controller->writeRecordToRam(index, false), 0);
        controller->rereadRecordFromRam(index, false);
    }
    EXPECT_EQ(page("All")->updated.size(), updates);
    EXPECT_TRUE(virtualDevice().callTexts().empty());
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(RamTest, FailedReadsKeepOrMarkTheRecord)
{
    loadExampleTables();
    openDevice();
    const int raw = indexOf("RawBase");
    ASSERT_EQ(controller->readRecordFromRam(raw, true), 0);
    EXPECT_STREQ(record("RawBase").currentValue, "3000");

    virtualDevice().failAlways(Function::ReadWriteMemData, -2);
    // The read worker's quiet read: nothing stored, nothing shown.
    const size_t updates = page("All")->updated.size();
    EXPECT_EQ(controller->readRecordFromRam(raw, true), -2);
    EXPECT_STREQ(record("RawBase").currentValue, "3000");
    EXPECT_EQ(page("All")->updated.size(), updates);
    EXPECT_TRUE(prompt.texts().empty());

    // The page's read: "miss" and a message.
    FwRecord r = record("RawBase");
    EXPECT_EQ(controller->readParamFromRam(r, false), -2);
    EXPECT_STREQ(r.currentValue, "miss");
    virtualDevice().clearFailures();
    virtualDevice().failAlways(Function::ReadWriteMemData, -1);
    EXPECT_EQ(controller->readRecordFromRam(indexOf("MAX_H_SIZE"), false), -1);
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{
                                  "Read Failed at 0x00000010, error type = Read Memory cmd failed with NACK",
                                  "Read Failed at 0x00000024, error type = Read Memory cmd failed with Error"}));

    // After a write the read-back is stored even when it fails.
    setNewValue("RawBase", "42");
    controller->rereadRecordFromRam(raw, true);
    const FwRecord after = record("RawBase");
    EXPECT_EQ(texts("RawBase"), "/miss/3000");
    EXPECT_FALSE(after.changed);
    EXPECT_TRUE(after.written);
}

TEST_F(RamTest, WritesChangedRecordsWithTheirMasks)
{
    loadExampleTables();
    openDevice();
    readAllRecords();
    setNewValue("MaxY", "700");
    setNewValue("TouchCount", "9");
    setNewValue("FrameCounter", "4294967295");
    virtualDevice().clearCalls();

    runWriteWorker();

    EXPECT_EQ(virtualDevice().callTexts(),
              (Calls{rw(0x00, 0x000002BC, 0x0000FFFF), rw(0x00), rw(0x04, 0x09000000, 0xFF000000), rw(0x04),
                     rw(0x08, 0xFFFFFFFF, 0xFFFFFFFF), rw(0x08)}));
    Words expected = {{0x00, 0x040002BC}, {0x04, 0x09000000}, {0x08, 0xFFFFFFFF}, {0x10, 0x0BB80019},
                      {0x20, 0x01000000}, {0x24, 0x00200780}, {0x25, 0x04380000}, {0x70000001, 1}};
    EXPECT_EQ(virtualDevice().words(), expected);
    EXPECT_EQ(texts("MaxY"), "/700/600");
    EXPECT_EQ(texts("TouchCount"), "/9/2");
    EXPECT_EQ(texts("FrameCounter"), "/4294967295/123456");
    for (const char* name : {"MaxY", "TouchCount", "FrameCounter"}) {
        EXPECT_FALSE(record(name).changed) << name;
        EXPECT_TRUE(record(name).written) << name;
    }
    EXPECT_EQ(controller->undoStack.size(), 3u);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(RamTest, FailedWritesStopAndKeepThePendingValues)
{
    loadExampleTables();
    openDevice();
    setNewValue("MaxY", "700");
    setNewValue("TouchCount", "9");
    setNewValue("FrameCounter", "5");
    struct Case {
        const char* name;
        int failingWrite;   // counted among the library's calls
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"NACK on the second record", 3, -2, "Write Failed 0x00000004, error type = Read Memory cmd failed with NACK"},
        {"error on the second record", 3, -1, "Write Failed 0x00000004, error type = Read Memory cmd failed with Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        virtualDevice().clearFailures();
        // write + read-back of MaxY, then the failing write.
        virtualDevice().failCall(Function::ReadWriteMemData, c.failingWrite, c.result);
        setNewValue("MaxY", "700");
        runWriteWorker();
        EXPECT_EQ(prompt.texts(), (std::vector<std::string>{c.message}));
        for (const char* pending : {"TouchCount", "FrameCounter"}) {
            EXPECT_TRUE(record(pending).changed) << pending;
            EXPECT_FALSE(record(pending).written) << pending;
        }
        EXPECT_STREQ(record("TouchCount").newValue, "9");
        EXPECT_STREQ(record("FrameCounter").newValue, "5");
        EXPECT_EQ(virtualDevice().word(0x04), 0x02000000u);
    }

    // A field the wrapper cannot write: refused before any library call.
    prompt.clear();
    virtualDevice().clearCalls();
    setNewValue("MAX_H_SIZE", "1");   // byte offset 4
    EXPECT_EQ(controller->writeRecordToRam(indexOf("MAX_H_SIZE"), false), kFieldRefused);
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Write Failed 0x00000024, error type = "}));
    EXPECT_TRUE(virtualDevice().callTexts().empty());
}

TEST_F(RamTest, WriteOpensAClosedDeviceOrFails)
{
    loadExampleTables();
    setNewValue("TouchCount", "9");
    const int touch = indexOf("TouchCount");

    // No device: a failure the worker stops at, the new value kept.
    virtualDevice().unplug();
    EXPECT_LT(controller->writeRecordToRam(touch, true), 0);
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Open Device Fail!"}));
    EXPECT_STREQ(record("TouchCount").newValue, "9");
    EXPECT_TRUE(record("TouchCount").changed);
    prompt.clear();
    runWriteWorker();
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Open Device Fail!"}));
    EXPECT_EQ(texts("TouchCount"), "9//");
    EXPECT_TRUE(controller->undoStack.empty());

    // With a device: opened for the write alone, the pages not told.
    virtualDevice().plugIn();
    virtualDevice().clearCalls();
    EXPECT_EQ(controller->writeRecordToRam(touch, true), 0);
    EXPECT_EQ(virtualDevice().callTexts(),
              (Calls{"IO_OpenDevice(0)", "IO_ReportToOS(1, 0, 0)", rw(0x04, 0x09000000, 0xFF000000)}));
    EXPECT_TRUE(controller->isDeviceOpen());
    EXPECT_FALSE(page("All")->deviceOpen);
}

TEST_F(RamTest, CopyRomToBinNeedsTablesImageAndDevice)
{
    // Nothing happens, and no window shows, unless everything is there.
    ASSERT_TRUE(controller->loadOnlineTable(example("online.csv").c_str()));
    openDevice();
    controller->copyRomToBin();
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    controller->copyRomToBin();
    const std::string image = copyExample("offline_pins.bin");
    ASSERT_TRUE(loadImage(image));
    ASSERT_TRUE(controller->closeDevice());
    controller->copyRomToBin();
    EXPECT_EQ(progress.created(), 0);
    EXPECT_EQ(value("MaxX"), 1280);
}

TEST_F(RamTest, CopyRomToBinCopiesReadValuesIntoTheCurrentImage)
{
    loadExampleTables();
    const std::string image = copyExample("offline_pins.bin");
    ASSERT_TRUE(loadImage(image));
    openDevice();
    readAllRecords();
    // A value never read is not copied.
    FwRecord maxY = record("MaxY");
    setText(maxY.currentValue, "miss");
    controller->table->setRecord(indexOf("MaxY"), maxY, false);
    const int reloads = page("All")->reloads;
    const Bytes before = fileBytes(controller->workBinPaths[0]);

    controller->copyRomToBin();

    EXPECT_EQ(value("MaxX"), 1024);
    EXPECT_EQ(value("MaxY"), 800);
    EXPECT_EQ(value("TouchLevel"), 70);   // off-line only
    Bytes after = fileBytes(controller->workBinPaths[0]);
    EXPECT_EQ(slice(after, 0x8000, 4), (Bytes{0x04, 0x00, 0x03, 0x20}));
    after[0x8000] = before[0x8000];
    after[0x8001] = before[0x8001];
    EXPECT_EQ(after, before);   // nothing else of the working copy changed
    EXPECT_EQ(fileBytes(image), fileBytes(example("offline_pins.bin")));   // the user's image waits for a save
    const int count = controller->getRecordCount();
    std::vector<std::string> log = {"start ReadFirmwareMem... " + std::to_string(count)};
    for (int i = 0; i < count; ++i)
        log.push_back("step " + std::to_string(i));
    log.push_back("done");
    EXPECT_EQ(progress.log(), log);
    EXPECT_EQ(controller->romCopyProgress, nullptr);
    EXPECT_EQ(page("All")->reloads, reloads + 1);
}

TEST_F(RamTest, CopyRomToBinSkipsRecordsWithoutAValueForTheImage)
{
    loadExampleTables();
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    openDevice();
    controller->readRecordFromRam(indexOf("MaxX"), true);
    controller->readRecordFromRam(indexOf("MaxY"), true);
    FwRecord maxX = record("MaxX");
    maxX.values.clear();
    controller->table->setRecord(indexOf("MaxX"), maxX, false);
    controller->copyRomToBin();
    EXPECT_TRUE(record("MaxX").values.empty());
    EXPECT_EQ(value("MaxY"), 600);
}

// A bit table (LSB and bit count) with three fields of the word at 0x8000,
// an on-line table naming two of them, and an image holding 12 34 56 78 in
// that word.
std::string bitTable()
{
    return offlineHeader("00008000", "00 01 02 00", "", false)
        + "////Gain\n"
          "0x00000000,4,4,Gain,3,Gain,\n"
          "0x00000000,8,8,Level,20,Level,\n"
          "0x00000000,16,16,Span,0,Span,\n";
}

std::string liveTable()
{
    return onlineHeader("00 01 02 00") + "////Live\nchar Gain,0x00000010,0,1,Gain\nchar Level,0x00000014,0,1,Level\n";
}

TEST_F(RamTest, ABitTableKeepsItsImageFieldsAfterAnOnlineMerge)
{
    // The on-line merge switches the pages to bytes; the image's fields stay
    // the bit table's, for an image loaded before the merge and after it.
    const std::string bits = writeFile("bits.csv", bitTable());
    const std::string live = writeFile("live.csv", liveTable());
    for (const bool imageFirst : {true, false}) {
        SCOPED_TRACE(imageFirst ? "image before the merge" : "image after the merge");
        controller = std::make_unique<FwRecordController>(prompt, pageFactory());
        controller->settingsFile = path("offlinetool.ini");
        const std::string image = path(imageFirst ? "first.bin" : "later.bin");
        writeBytes(image, firstWordImage());
        ASSERT_TRUE(controller->loadOfflineTable(bits.c_str()));
        ASSERT_EQ(controller->offlineTableType, 2);
        if (imageFirst)
            ASSERT_TRUE(loadImage(image));
        ASSERT_TRUE(controller->loadOnlineTable(live.c_str()));
        ASSERT_TRUE(controller->byteMode);
        for (RecordingPage* p : pages.live())
            EXPECT_TRUE(p->byteMode) << p->getName();
        if (!imageFirst)
            ASSERT_TRUE(loadImage(image));
        EXPECT_EQ(value("Gain"), 7);
        EXPECT_EQ(value("Level"), 0x56);
        EXPECT_EQ(value("Span"), 0x1234);

        // An edit reaches the working copy; the other bits of the word stay.
        edit("Gain", 0xF);
        EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 4), (Bytes{0x12, 0x34, 0x56, 0xF8}));

        // So do the values Copy Rom to Bin takes from RAM.
        virtualDevice().reset();
        virtualDevice().plugIn();
        virtualDevice().setWord(0x10, 0x0C000000);
        virtualDevice().setWord(0x14, 0x9A000000);
        openDevice();
        readAllRecords();
        controller->copyRomToBin();
        EXPECT_EQ(value("Gain"), 12);
        EXPECT_EQ(value("Level"), 0x9A);
        EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 4), (Bytes{0x12, 0x34, 0x9A, 0xC8}));

        // The saved image holds them, as a controller of its own reads it.
        ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
        controller->closeDevice();
        controller = std::make_unique<FwRecordController>(prompt, pageFactory());
        controller->settingsFile = path("offlinetool.ini");
        ASSERT_TRUE(controller->loadOfflineTable(bits.c_str()));
        ASSERT_TRUE(loadImage(image));
        EXPECT_EQ(value("Gain"), 12);
        EXPECT_EQ(value("Level"), 0x9A);
        EXPECT_EQ(value("Span"), 0x1234);
        EXPECT_TRUE(prompt.texts().empty());
    }
}

TEST_F(RamTest, DeviceWrappersAndThePagesDeviceFlag)
{
    loadExampleTables();
    virtualDevice().unplug();
    EXPECT_FALSE(controller->openDevice());
    EXPECT_FALSE(page("All")->deviceOpen);
    virtualDevice().plugIn();
    EXPECT_TRUE(controller->openDevice());
    for (RecordingPage* p : pages.live())
        EXPECT_TRUE(p->deviceOpen) << p->getName();

    EXPECT_TRUE(controller->isRecalibrationDone());
    FirmwareIdBuffer id{};
    EXPECT_EQ(controller->readFirmwareId(id), 0);
    EXPECT_EQ(slice(Bytes(id.begin(), id.end()), 0, 4), (Bytes{0x01, 0x02, 0x05, 0x01}));
    EXPECT_TRUE(controller->enableReportToOs());
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    virtualDevice().failCall(Function::ReportToOS, 1, 0);
    EXPECT_FALSE(controller->disableReportToOs());
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    EXPECT_EQ(controller->reinitDevice(), 0);
    EXPECT_EQ(virtualDevice().reinitCount(), 1);
    virtualDevice().setDeviceType(9);
    EXPECT_EQ(controller->setRawMode(), 0);
    EXPECT_EQ(controller->indexOfSerialNum(record("MaxY").serialNum), indexOf("MaxY"));

    controller->readRecordFromRam(indexOf("MaxY"), true);
    controller->clearRamValues();
    EXPECT_STREQ(record("MaxY").currentValue, "");

    // A failed close keeps the device open and the pages know it.
    virtualDevice().failCall(Function::CloseDevice, 1, 0);
    EXPECT_FALSE(controller->closeDevice());
    EXPECT_TRUE(page("All")->deviceOpen);
    EXPECT_TRUE(controller->closeDevice());
    for (RecordingPage* p : pages.live())
        EXPECT_FALSE(p->deviceOpen) << p->getName();
}

TEST_F(RamTest, DestroyingTheControllerClosesWithReportingOn)
{
    openDevice();
    ASSERT_TRUE(controller->disableReportToOs());
    virtualDevice().clearCalls();
    controller.reset();
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{"IO_ReportToOS(1, 1, 0)", "IO_CloseDevice(1)"}));
    EXPECT_TRUE(virtualDevice().isReportingToOs());
    EXPECT_EQ(virtualDevice().openHandleCount(), 0);
}

} // namespace
