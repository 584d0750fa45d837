// The controller's reset, destruction and bookkeeping.

#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/ControllerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using Bookkeeping = ControllerTest;

// Fills each kind of state a reset touches (table, two images, pin chips, undo history), then
// checks separately what is emptied and what stays for the next load.
TEST_F(Bookkeeping, ResetUnloadsButKeepsTableHeaderState)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.csv").c_str()));
    for (const char* name : {"a.bin", "b.bin"}) {
        fs::copy_file(example("offline_pins.bin"), dir / name);
        // The selection counts from 1, so the number of loaded images plus one names the next free
        // slot: 1 for a.bin, then 2 for b.bin.
        c.setBinSelection(static_cast<int>(c.workBinPaths.size()) + 1);
        ASSERT_TRUE(c.loadBin(path(name).c_str()));
    }
    // Copied by value, because the reset empties workBinPaths and the paths are needed afterwards
    // to look for the files.
    const std::vector<std::string> copies = c.workBinPaths;
    ASSERT_EQ(copies, (std::vector<std::string>{path("tmpBinary_a.bin"), path("tmpBinary_b.bin")}));
    c.setBinSelection(0);
    c.rxPins.selectById(0x29, 0);
    c.txPins.selectById(0x28, 0);
    // The stacks hold raw pointers and own the commands, so emptying them has to delete each one;
    // the counter proves that both were deleted and not just dropped from the vectors.
    int deleted = 0;
    c.undoStack.push_back(new CountingCommand(&deleted));
    c.redoStack.push_back(new CountingCommand(&deleted));
    // Kept only to compare identity after the reset: the same map object must still be there, not
    // an equal new one.
    FwIdAddressMap* map = c.fwIdAddressMap.get();

    c.reset();

    EXPECT_FALSE(c.offlineTableLoaded);
    EXPECT_FALSE(c.onlineTableLoaded);
    EXPECT_FALSE(c.binLoaded);
    EXPECT_TRUE(c.anyTableLoaded);   // never cleared
    EXPECT_EQ(c.table->getCount(), 0);
    EXPECT_EQ(c.getRecordCount(), 0);
    EXPECT_TRUE(c.pages.empty());
    EXPECT_EQ(c.favoritePage, nullptr);
    EXPECT_TRUE(pages.live().empty());
    // The pages observe the table, which outlives them here, so a page that went without detaching
    // would leave the table notifying a dead object.
    EXPECT_EQ(c.table->observerCount(), 0);
    for (const std::string& copy : copies)
        EXPECT_FALSE(fs::exists(copy)) << copy;
    EXPECT_TRUE(fs::exists(path("a.bin")) && fs::exists(path("b.bin")));
    EXPECT_TRUE(c.workBinPaths.empty() && c.workingCopies.empty() && c.binNames.empty() && c.selectedBins.empty());
    EXPECT_TRUE(c.fwIds.empty() && c.binTexts.empty() && c.buildCounts.empty());
    EXPECT_TRUE(c.panelWidthPerBin.empty() && c.panelHeightPerBin.empty() && c.itoLinesPerBin.empty());
    // The history and the per-image chip choices belonged to what was unloaded.
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(c.undoStack.empty() && c.redoStack.empty());
    EXPECT_TRUE(c.rxPins.perBin.empty());
    EXPECT_TRUE(c.txPins.perBin.empty());
    // What the next table load replaces stays.
    EXPECT_STREQ(c.mainCodeId, "01 02 05 01");
    EXPECT_EQ(c.fwIdAddressMap.get(), map);
    EXPECT_EQ(c.rxPins.count(), 2);
    EXPECT_EQ(c.ctrlPinCount, 2);
    EXPECT_EQ(c.startAddress, 0x8000u);
    EXPECT_EQ(c.offlineTableType, 5);

    // A table loads again after a reset, without a merge.
    ASSERT_TRUE(c.loadOnlineTable(example("online.csv").c_str()));
    EXPECT_EQ(c.table->getCount(), 10);
}

TEST_F(Bookkeeping, DestructionRemovesOnlyItsOwnWorkingCopies)
{
    // A second controller (a comparison window) has the same image loaded.
    std::string image = writeFile("x.bin", "x");
    // Declared before the controller built on them, so that they are destroyed after it.
    FakeUserPrompt otherPrompt;
    RecordingPageFactory otherPages;
    FwRecordController other(otherPrompt, otherPages);
    for (FwRecordController* c : {controller.get(), &other}) {
        c->setBinSelection(1);
        ASSERT_TRUE(c->loadBin(image.c_str()));
    }
    const std::string copy = controller->workBinPaths[0];
    const std::string otherCopy = other.workBinPaths[0];
    EXPECT_NE(copy, otherCopy);
    int deleted = 0;
    controller->undoStack.push_back(new CountingCommand(&deleted));
    // Gives the controller pages as well, so that the last check can show that destruction takes
    // them along.
    ASSERT_TRUE(controller->loadOfflineTable(example("offline_bits.csv").c_str()));
    // This is the smart pointer's reset, which destroys the controller; the test above calls the
    // controller's own reset(), which leaves the object usable.
    controller.reset();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(otherCopy));
    // Reading the content back shows that the other controller's copy was left untouched, not
    // merely that some file of that name exists.
    std::ifstream kept(otherCopy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "x");
    EXPECT_TRUE(fs::exists(image));
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(pages.live().empty());
}

TEST_F(Bookkeeping, ImageSelection)
{
    FwRecordController& c = *controller;
    EXPECT_EQ(c.getSelectedBin(0), -1);   // no image loaded
    // The selection depends on the number of entries only, so three made-up paths stand for three
    // images.
    c.workBinPaths = {"a", "b", "c"};
    c.setBinSelection(0);
    EXPECT_EQ(c.selectedBins, (std::vector<int>{0, 1, 2}));
    // 0 selects all images and n selects image n - 1, so 2 gives the zero-based index 1.
    c.setBinSelection(2);
    EXPECT_EQ(c.selectedBins, (std::vector<int>{1}));
    EXPECT_EQ(c.getSelectedBin(0), 1);
    // The argument is a position within the selection, not an image number; with one image
    // selected, position 1 is already past the end and gives -1, as a negative position does.
    EXPECT_EQ(c.getSelectedBin(1), -1);
    EXPECT_EQ(c.getSelectedBin(-1), -1);

    // An empty list is ignored and the selection stays {1}.
    c.setSelectedBins({});
    EXPECT_EQ(c.selectedBins, (std::vector<int>{1}));
    // The order given is kept, not sorted.
    c.setSelectedBins({2, 0});
    EXPECT_EQ(c.selectedBins, (std::vector<int>{2, 0}));
    // Rebuilds the list from the last setBinSelection, which was 2, so {2, 0} is dropped and {1}
    // comes back; setSelectedBins does not change that stored choice.
    c.refreshSelection();
    EXPECT_EQ(c.selectedBins, (std::vector<int>{1}));
}

TEST_F(Bookkeeping, SpecialParameters)
{
    FwRecordController& c = *controller;
    // A name that was not set reads as 0, which a caller can't tell from a real index 0, and the
    // map holds an entry for it after the read.
    EXPECT_EQ(c.getSpecialParamIndex("I2CMultiSlaveYShift"), 0);
    EXPECT_EQ(c.specialParamIndex.count("I2CMultiSlaveYShift"), 1u);
    c.setSpecialParamIndex("I2CMultiSlaveYShift", 12);
    // The second store must replace the first; a plain map insert would keep 12.
    c.setSpecialParamIndex("I2CMultiSlaveYShift", 14);
    EXPECT_EQ(c.getSpecialParamIndex("I2CMultiSlaveYShift"), 14);
}

TEST_F(Bookkeeping, PerImageTextsAndRecords)
{
    FwRecordController& c = *controller;
    FwIdRecord id;
    id.taskId = 7;
    // Slot 0 keeps its defaults and slot 1 gets distinct values, so an accessor that used the
    // wrong index would show.
    c.fwIds = {FwIdRecord(), id};
    c.buildCounts = {3, 9};
    BinDisplayText text;
    text.chipText = "VY200";
    c.binTexts = {BinDisplayText(), text};

    EXPECT_EQ(c.getFwIdRecord(1).taskId, 7);
    EXPECT_EQ(c.getBuildCount(1), 9);
    EXPECT_EQ(c.getBinDisplayText(1).chipText, "VY200");
    // Out of range: an empty record, 0, empty texts.
    EXPECT_EQ(c.getFwIdRecord(2).taskId, 0);
    // The empty record is not blank throughout: its attribute defaults to "D". The index -1 checks
    // the lower bound too.
    EXPECT_STREQ(c.getFwIdRecord(-1).attribute, "D");
    EXPECT_EQ(c.getBuildCount(5), 0);
    EXPECT_EQ(c.getBinDisplayText(2).chipText, "");
    BinDisplayText fresh;
    EXPECT_TRUE(fresh.fwIdText.empty() && fresh.chipText.empty() && fresh.fileNameText.empty());

    // A table load resets the firmware-ID records.
    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    // The records are reset in place: there are still two, but the task ID 7 set above is back to
    // 0.
    EXPECT_EQ(c.fwIds.size(), 2u);
    EXPECT_EQ(c.getFwIdRecord(1).taskId, 0);
    EXPECT_STREQ(c.getFwIdRecord(1).attribute, "D");
}

TEST_F(Bookkeeping, AddressCheck)
{
    struct Case {
        const char* text;
        bool byteMode;
        bool ok;
        const char* message;
    };
    const char* invalid = "Invalid Address Value.";
    const char* four = "Address value need to be the multiple of four bytes.";
    // Text is read as hexadecimal with or without "0x": abc0 is a multiple of four, abcd leaves 1.
    // 0x1002 leaves 2, so it passes only in byte mode. Ten characters are accepted and eleven are
    // not, and a capital X is refused. The bad digits are tried in byte mode, so the alignment
    // rule can't be what rejects them.
    const Case cases[] = {
        {"0x1000", false, true, nullptr},
        {"0x1002", false, false, four},
        {"0x1002", true, true, nullptr},
        {"0X1000", false, false, invalid},
        {"12345678901", false, false, invalid},
        {"0x12345678\n", false, true, nullptr},   // the line feed does not count
        {"0x123456789", false, false, invalid},
        {"10G0", true, false, invalid},
        {"abc0", false, true, nullptr},
        {"abcd", false, false, four},
        {"", false, true, nullptr},
        {"0x", false, true, nullptr},
        {"0x-4", true, false, invalid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The prompt collects texts across calls, and each case expects exactly its own message or
        // none.
        prompt.clear();
        controller->byteMode = k.byteMode;
        EXPECT_EQ(controller->checkAddressText(k.text), k.ok);
        if (k.message)
            EXPECT_EQ(prompt.texts(), std::vector<std::string>{k.message});
        else
            EXPECT_TRUE(prompt.texts().empty());
    }
}

TEST_F(Bookkeeping, PageFanOut)
{
    FwRecordController& c = *controller;
    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    RecordingPage* fav = page("MyFavorite");
    ASSERT_NE(fav, nullptr);
    RecordingPage* all = page("All");

    EXPECT_TRUE(c.hasPage("Palm"));
    EXPECT_FALSE(c.hasPage("palm"));
    EXPECT_FALSE(c.hasPage("MyFavorite"));   // the favourites page is not in the list

    // Loading the table may already have reloaded the pages, so the checks compare against these
    // counts rather than fixed numbers.
    int favReloads = fav->reloads;
    int allReloads = all->reloads;
    // Reaches the pages in the list but not the favourites page, whereas setFilter below reaches
    // both and reloads the favourites once.
    c.reloadPages();
    EXPECT_EQ(fav->reloads, favReloads);
    EXPECT_EQ(all->reloads, allReloads + 1);

    c.setFilter("Debounce");
    EXPECT_EQ(all->rows().size(), 1u);
    EXPECT_EQ(fav->calls().back(), "setFilter Debounce");
    EXPECT_EQ(fav->reloads, favReloads + 1);
    // The row check further down needs the full list; with the filter on, the page showed a single
    // row.
    c.setFilter("");

    c.setPagesBinValuesRead(true);
    c.setPagesByteMode(true);
    c.updatePagesBinLoaded(true);
    c.copyPagesValueToDefault();
    c.copyPagesDefaultToValues();
    // Set by hand, since the update below takes no argument and passes on the controller's own
    // flag.
    c.onlineTableLoaded = true;
    c.updatePagesOnlineTableLoaded();
    // The virtual controller is one shared instance, so it is reset first to drop what other tests
    // left, and plugged in before openDevice looks for it.
    ostrel::VirtualController::instance().reset();
    ostrel::VirtualController::instance().plugIn();
    ASSERT_TRUE(c.openDevice());
    for (RecordingPage* p : pages.live()) {
        SCOPED_TRACE(p->getName());
        EXPECT_TRUE(p->deviceOpen);
        EXPECT_TRUE(p->binValuesRead);
        EXPECT_TRUE(p->byteMode);
        EXPECT_TRUE(p->binLoaded);
        EXPECT_TRUE(p->onlineTableLoaded);
        std::vector<std::string> calls = p->calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "copyValueToDefaultColumn"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "copyDefaultToValueColumns"), calls.end());
    }

    // Pages follow the table's notifications.
    FwRecord copy = copyRecordWithNewSerial(c.getRecord(0));
    // Rows are identified by serial number, so the copy needs a new one to be told apart from
    // record 0; the last argument asks for the notification that the page follows.
    c.table->insertRecord(1, copy, true);
    EXPECT_EQ(all->rows()[1], copy.serialNum);

    c.clearPages();
    EXPECT_TRUE(pages.live().empty());
    EXPECT_EQ(c.table->observerCount(), 0);
    // Eight records from the table plus the one inserted above.
    EXPECT_EQ(c.table->getCount(), 9);   // the records stay
}

TEST_F(Bookkeeping, RecordCountAndIndexFollowTheTableKinds)
{
    FwRecordController& c = *controller;
    // Off-line .tbl first, then the on-line .tbl: no .csv anywhere.
    ASSERT_TRUE(c.loadOfflineTable(example("offline_pins.tbl").c_str()));
    ASSERT_TRUE(c.loadOnlineTable(example("online.tbl").c_str()));
    int records = c.table->getCount();
    ASSERT_EQ(records, 23);
    // Record positions skip "reserved" rows while table indices count them, so 23 rows give 22
    // positions, and getTableIndex translates a position into an index.
    EXPECT_EQ(c.getRecordCount(), records - 1);   // one "reserved"
    for (int i = 0; i < c.getRecordCount(); ++i)
        EXPECT_STRNE(c.getRecord(c.getTableIndex(i)).name, "reserved");
    EXPECT_EQ(c.getTableIndex(c.getRecordCount()), -1);
    // The ITO order block is found through the map.
    EXPECT_STREQ(c.getRecord(c.getTableIndex(c.itoOrderStart)).name, "ItoOrder0");
}

TEST_F(Bookkeeping, OldWorkingCopyAndAccessors)
{
    FwRecordController& c = *controller;
    // The state is set by hand, without loading an image; the old copy is looked for under its
    // fixed name in binFolder.
    c.binFolder = dir.string();
    c.lastBinPath = path("a.bin");
    c.binLoaded = true;
    std::string old = writeFile("tmpBinary.bin", "old");
    c.deleteOldWorkingCopy();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(c.lastBinPath.empty());
    EXPECT_FALSE(c.binLoaded);

    EXPECT_EQ(c.getRxPins(), &c.rxPins);
    EXPECT_EQ(c.getTxPins(), &c.txPins);
    EXPECT_EQ(c.getRecordTable(), c.table.get());
    EXPECT_TRUE(c.alwaysTrue());
    EXPECT_EQ(osVersionCode(), 8);
    ASSERT_TRUE(c.loadOfflineTable(example("offline_bits.csv").c_str()));
    EXPECT_TRUE(c.isOfflineTableLoaded());
    EXPECT_TRUE(c.isOfflineTableCsv());
    EXPECT_TRUE(c.isMainCodeIdKnown());
    EXPECT_TRUE(c.isAnyTableLoaded());
    EXPECT_FALSE(c.isOnlineTableLoaded());
    EXPECT_EQ(c.getChipModel(), kChipKez);

    // Both take the table's own serial counter.
    int next = c.table->nextSerial();
    FwRecord dup = c.duplicateRecord(0);
    EXPECT_STREQ(dup.name, "ScanRate");
    // Equal to the number read beforehand, so nextSerial() only reports it and the duplicate uses
    // it up; the new record below then gets the one after.
    EXPECT_EQ(dup.serialNum, next);
    FwRecord fresh = dup;
    // Starts from a filled record to show that newRecord clears the name in place.
    c.newRecord(fresh);
    EXPECT_STREQ(fresh.name, "");
    EXPECT_EQ(fresh.serialNum, next + 1);
}

} // namespace
