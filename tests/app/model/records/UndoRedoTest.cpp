// Undo and redo: edits and insertions taken back and re-applied through the
// records, every selected working image and the controller's RAM.

#include "app/model/records/AddCommand.h"
#include "app/model/records/EditCommand.h"
#include "tests/app/model/device/RamTestSupport.h"

namespace {

using UndoRedo = RamTest;

TEST_F(UndoRedo, ImageEditsRoundTripThroughEverySelectedImage)
{
    loadExampleTables();
    const std::string a = copyExample("offline_pins.bin");
    std::filesystem::copy_file(a, path("second.bin"));
    ASSERT_TRUE(loadImage(a));
    ASSERT_TRUE(loadImage(path("second.bin")));
    controller->setBinSelection(0);   // both images
    openDevice();
    readAllRecords();
    virtualDevice().clearCalls();
    const Bytes original[2] = {fileBytes(controller->workBinPaths[0]), fileBytes(controller->workBinPaths[1])};

    FwRecord maxX = record("MaxX");
    maxX.values = {1111, 2222};
    controller->editRecord(indexOf("MaxX"), maxX);
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 2), (Bytes{0x04, 0x57}));
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[1]), 0x8000, 2), (Bytes{0x08, 0xAE}));

    controller->undo();
    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1280, 1280}));
    EXPECT_EQ(fileBytes(controller->workBinPaths[0]), original[0]);
    EXPECT_EQ(fileBytes(controller->workBinPaths[1]), original[1]);
    // An edit of image values alone leaves the RAM texts as they were and
    // writes nothing into the device, either way.
    EXPECT_EQ(texts("MaxX"), "/1024/");
    EXPECT_EQ(virtualDevice().callTexts(), Calls{});
    controller->redo();
    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1111, 2222}));
    EXPECT_EQ(texts("MaxX"), "/1024/");
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[1]), 0x8000, 2), (Bytes{0x08, 0xAE}));
    EXPECT_EQ(virtualDevice().callTexts(), Calls{});
    EXPECT_EQ(virtualDevice().word(0x00), 0x04000258u);
    EXPECT_EQ(controller->undoStack.size(), 1u);
    EXPECT_TRUE(controller->redoStack.empty());
}

TEST_F(UndoRedo, RamWritesAreUndoneInTheDevice)
{
    loadExampleTables();
    openDevice();
    readAllRecords();
    setNewValue("MaxY", "700");
    setNewValue("TouchCount", "9");
    runWriteWorker();
    virtualDevice().clearCalls();

    // Newest first: TouchCount's write is taken back, then MaxY's.
    controller->undo();
    EXPECT_EQ(texts("TouchCount"), "9/2/");
    controller->undo();
    EXPECT_EQ(texts("MaxY"), "700/600/");
    EXPECT_TRUE(record("MaxY").written);   // the flags as read back
    EXPECT_FALSE(record("MaxY").changed);
    EXPECT_EQ(virtualDevice().callTexts(),
              (Calls{rw(0x04, 0x02000000, 0xFF000000), rw(0x00, 0x00000258, 0x0000FFFF)}));
    EXPECT_EQ(virtualDevice().word(0x00), 0x04000258u);
    EXPECT_EQ(virtualDevice().word(0x04), 0x02000000u);

    virtualDevice().clearCalls();
    controller->redo();
    EXPECT_EQ(texts("MaxY"), "/700/600");
    EXPECT_EQ(virtualDevice().callTexts(), (Calls{rw(0x00, 0x000002BC, 0x0000FFFF)}));
    EXPECT_EQ(virtualDevice().word(0x00), 0x040002BCu);

    // A new edit empties the redo stack; redo then does nothing.
    controller->editRecord(indexOf("RawBase"), record("RawBase"));
    EXPECT_TRUE(controller->redoStack.empty());
    virtualDevice().clearCalls();
    controller->redo();
    EXPECT_EQ(texts("TouchCount"), "9/2/");
    EXPECT_TRUE(virtualDevice().callTexts().empty());
    EXPECT_EQ(controller->undoStack.size(), 2u);
}

TEST_F(UndoRedo, OnlyRamWriteEntriesWriteAndOnlyForOpenDevicesAndReadValues)
{
    loadExampleTables();
    openDevice();
    const int raw = indexOf("RawBase");
    struct Case {
        const char* name;
        bool ramWrite;            // recorded by the write worker, else a plain edit
        const char* oldCurrent;   // in the table before the edit
        const char* newCurrent;   // in the edit
        bool open;
        Calls undoCalls;
        Calls redoCalls;
    };
    const Case cases[] = {
        {"both read", true, "3000", "42", true, {rw(0x10, 0x0BB80000, 0xFFFF0000)}, {rw(0x10, 0x002A0000, 0xFFFF0000)}},
        {"same value", true, "3000", "3000", true, {}, {}},
        {"never read", true, "", "42", true, {}, {rw(0x10, 0x002A0000, 0xFFFF0000)}},
        {"read failed", true, "3000", "miss", true, {rw(0x10, 0x0BB80000, 0xFFFF0000)}, {}},
        {"device closed", true, "3000", "42", false, {}, {}},
        // RAM read again between the two states of a plain edit says nothing
        // about what the controller should hold.
        {"plain edit, both read", false, "3000", "42", true, {}, {}},
        {"plain edit, never read", false, "", "42", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open != controller->isDeviceOpen())
            ASSERT_TRUE(c.open ? controller->openDevice() : controller->closeDevice());
        FwRecord before = controller->getRecord(raw);
        setText(before.newValue, "");
        setText(before.currentValue, c.oldCurrent);
        controller->table->setRecord(raw, before, false);
        if (c.ramWrite) {
            // As the write worker leaves the record after its read-back: the
            // value before the write moved to Past Value.
            FwRecord reread = before;
            setText(reread.currentValue, c.newCurrent);
            setText(reread.pastValue, c.oldCurrent);
            controller->table->setRecord(raw, reread, false);
            controller->recordRamWrite(raw);
        } else {
            FwRecord edited = before;
            setText(edited.currentValue, c.newCurrent);
            controller->editRecord(raw, edited);
        }

        virtualDevice().clearCalls();
        controller->undo();
        EXPECT_STREQ(record("RawBase").currentValue, c.oldCurrent);
        EXPECT_EQ(virtualDevice().callTexts(), c.undoCalls);
        virtualDevice().clearCalls();
        controller->redo();
        EXPECT_STREQ(record("RawBase").currentValue, c.newCurrent);
        EXPECT_EQ(virtualDevice().callTexts(), c.redoCalls);
    }
}

TEST_F(UndoRedo, CommandsWhoseRecordIsGoneAreDropped)
{
    loadExampleTables();
    const int last = controller->table->getCount() - 1;
    FwRecord edited = controller->getRecord(last);
    edited.defaultValue = 99;
    controller->editRecord(last, edited);
    controller->editRecord(0, controller->getRecord(0));
    controller->undo();   // the edit of record 0 waits for redo

    // A page command removes the last record directly (no undo).
    ASSERT_TRUE(controller->table->removeRecord(last, true));
    controller->table->removeRecord(0, true);
    const int count = controller->table->getCount();
    const size_t updates = page("All")->updated.size();
    controller->undo();
    EXPECT_TRUE(controller->undoStack.empty());
    EXPECT_EQ(controller->redoStack.size(), 1u);
    EXPECT_EQ(controller->table->getCount(), count);

    // Once the table is emptied the redo stack's command no longer fits.
    controller->table->clear();
    controller->redo();
    EXPECT_TRUE(controller->undoStack.empty() && controller->redoStack.empty());
    EXPECT_EQ(controller->table->getCount(), 0);
    EXPECT_EQ(page("All")->updated.size(), updates);

    // Commands for a record that never was are not kept.
    controller->editRecord(5, edited);
    EXPECT_TRUE(controller->undoStack.empty());

    // Undo and redo of empty stacks do nothing.
    controller->undo();
    controller->redo();
    controller->clearHistory();
    EXPECT_TRUE(controller->undoStack.empty() && controller->redoStack.empty());
}

TEST_F(UndoRedo, AddedRecordsAreRemovedAtTheirPosition)
{
    loadExampleTables();
    const int count = controller->table->getCount();
    FwRecord added = copyRecordWithNewSerial(record("MaxX"));
    setText(added.name, "Added");

    // Index -1 appends; undo removes the record appended, redo puts it back there.
    controller->addRecord(-1, added);
    EXPECT_EQ(controller->table->getCount(), count + 1);
    EXPECT_STREQ(controller->getRecord(count).name, "Added");
    controller->undo();
    EXPECT_EQ(controller->table->getCount(), count);
    EXPECT_EQ(controller->table->indexOfName("Added"), -1);
    controller->redo();
    EXPECT_EQ(controller->table->indexOfName("Added"), count);
    EXPECT_EQ(page("All")->rows().back(), added.serialNum);

    // Undo removes whatever stands at the stored position now.
    controller->addRecord(1, copyRecordWithNewSerial(added));
    FwRecord other = copyRecordWithNewSerial(added);
    setText(other.name, "Other");
    controller->table->insertRecord(1, other, true);
    controller->undo();
    EXPECT_EQ(controller->table->indexOfName("Other"), -1);
    EXPECT_EQ(controller->table->getCount(), count + 2);
}

TEST_F(UndoRedo, AnAddTheFullTableRefusedIsNeverUndone)
{
    ASSERT_TRUE(controller->loadOnlineTable(
        writeFile("full.csv", onlineHeader("01 02 05 01") + onlineRegisters(kMaxRecords)).c_str()));
    ASSERT_EQ(controller->table->getCount(), kMaxRecords);
    FwRecord first = controller->getRecord(0);
    controller->addRecord(0, copyRecordWithNewSerial(first));
    controller->undo();
    EXPECT_EQ(controller->table->getCount(), kMaxRecords);
    EXPECT_EQ(controller->getRecord(0).serialNum, first.serialNum);
    EXPECT_TRUE(controller->redoStack.empty());
}

// A record as the write worker leaves it: 700 written over 600.
FwRecord writtenRecord()
{
    FwRecord r = createRecord();
    setText(r.newValue, "");
    setText(r.currentValue, "700");
    setText(r.pastValue, "600");
    r.written = true;
    return r;
}

TEST(EditCommandHistory, OnlyARamWriteEntryShiftsTheKeptRecordAndOnlyWhenAllThreeTextsAgree)
{
    FwRecordTable table;
    const FwRecord stored = writtenRecord();
    table.insertRecord(0, stored, false);

    using Kind = EditCommand::Kind;
    struct Case {
        const char* name;
        Kind kind;
        const char* newTexts[3];   // new, current, past of the edit
        const char* oldTexts[3];   // of the kept record afterwards
    };
    const Case cases[] = {
        {"re-read record", Kind::RamWrite, {"", "700", "600"}, {"700", "600", ""}},
        {"new value differs", Kind::RamWrite, {"5", "700", "600"}, {"", "700", "600"}},
        {"current value differs", Kind::RamWrite, {"", "701", "600"}, {"", "700", "600"}},
        {"past value differs", Kind::RamWrite, {"", "700", "6"}, {"", "700", "600"}},
        // A plain edit keeps the record as the table held it, agreeing or not.
        {"plain, texts agree", Kind::Plain, {"", "700", "600"}, {"", "700", "600"}},
        {"plain, current value differs", Kind::Plain, {"", "701", "600"}, {"", "700", "600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.setRecord(0, stored, false);
        FwRecord edit = stored;
        setText(edit.newValue, c.newTexts[0]);
        setText(edit.currentValue, c.newTexts[1]);
        setText(edit.pastValue, c.newTexts[2]);
        edit.written = false;
        EditCommand command(&table, 0, edit, c.kind);
        // Redo runs execute again on the record undo stored back, and keeps
        // the same record.
        for (const char* pass : {"execute", "execute after unexecute"}) {
            SCOPED_TRACE(pass);
            command.execute();
            const FwRecord old = command.getOldRecord();
            EXPECT_STREQ(old.newValue, c.oldTexts[0]);
            EXPECT_STREQ(old.currentValue, c.oldTexts[1]);
            EXPECT_STREQ(old.pastValue, c.oldTexts[2]);
            EXPECT_TRUE(old.written);                                       // flags as read
            EXPECT_STREQ(table.getRecord(0).currentValue, c.newTexts[1]);   // the table holds the edit
            EXPECT_FALSE(table.getRecord(0).written);
            command.unexecute();
            EXPECT_STREQ(table.getRecord(0).newValue, c.oldTexts[0]);
            EXPECT_STREQ(table.getRecord(0).currentValue, c.oldTexts[1]);
            EXPECT_STREQ(table.getRecord(0).pastValue, c.oldTexts[2]);
            EXPECT_TRUE(table.getRecord(0).written);
        }
    }
}

TEST(EditCommandHistory, TheWriteWorkersEntryKeepsWhatTheUserStoredAfterTheReadBack)
{
    FwRecordTable table;
    const FwRecord reread = writtenRecord();
    table.insertRecord(0, reread, false);
    // Before the worker makes its entry, the user types a New Value and a
    // description.
    FwRecord typed = reread;
    setText(typed.newValue, "800");
    setText(typed.description, "typed meanwhile");
    typed.changed = true;
    table.setRecord(0, typed, false);

    std::unique_ptr<EditCommand> entry(EditCommand::ofRamWrite(&table, 0));
    entry->execute();
    FwRecord now = table.getRecord(0);
    EXPECT_STREQ(now.newValue, "800");
    EXPECT_STREQ(now.description, "typed meanwhile");
    EXPECT_TRUE(now.changed);
    EXPECT_TRUE(entry->restoresRamValue());
    // The state before the write is kept for undo: 700 to be written, 600 in RAM.
    entry->unexecute();
    now = table.getRecord(0);
    EXPECT_STREQ(now.newValue, "700");
    EXPECT_STREQ(now.currentValue, "600");
    EXPECT_STREQ(now.pastValue, "");
    // Redo stores the entry's record again.
    entry->execute();
    now = table.getRecord(0);
    EXPECT_STREQ(now.newValue, "800");
    EXPECT_STREQ(now.currentValue, "700");
    EXPECT_STREQ(now.pastValue, "600");
    EXPECT_STREQ(now.description, "typed meanwhile");
}

} // namespace
