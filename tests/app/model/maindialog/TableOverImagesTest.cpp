// An off-line table loaded through the main dialog while images are loaded:
// the images stay and are read again from their working copies under the
// table (identity, chips, values, the user's unsaved edits), so that a save
// writes back only what the image held and what the user changed. An image
// the table refuses goes, after the user was asked about unsaved changes.

#include "app/model/dialogs/PinOrderSetForm.h"
#include "tests/app/model/SavedImage.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"

#include <map>

namespace {

const char* const kInvalidTable = "Not a valid FW Register Table";

class TableOverImagesTest : public CommandsTest {
protected:
    // The texts that show an image's identity.
    Texts identityTexts() const { return {text(kFirmwareIdText), text(kChipName), text(kFwFileName)}; }

    // A copy of the example pin table whose MaxY default does not fit its two
    // bytes: the table's own check refuses every image.
    std::string badDefaultTable()
    {
        std::string t = TempFiles::read(fixturePath("offline_pins.csv"));
        const std::string row = "0x00000000,2,2,MaxY,1080,";
        t.replace(t.find(row), row.size(), "0x00000000,2,2,MaxY,70000,");
        return files.write("bad.csv", t);
    }

    // The example bit table with another main-code id (its table id is the
    // middle two bytes).
    std::string bitsTable(const std::string& name, const std::string& mainCodeId)
    {
        std::string t = TempFiles::read(fixturePath("offline_bits.csv"));
        t.replace(t.find("00 01 02 00"), 11, mainCodeId);
        return files.write(name, t);
    }

    // Copies of the example bit image; those named in `newer` have a table
    // id the example bit table refuses.
    std::vector<std::string> bitsImages(const Texts& names, const Texts& newer = {})
    {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            paths.push_back(copyExampleAs("offline_bits.bin", name));
            if (std::find(newer.begin(), newer.end(), name) != newer.end())
                putByte(name, 0x8042, 0x03);
        }
        return paths;
    }

    // The Rx order typed into the pin-order dialog, OK pressed; the Tx order
    // as the dialog opens with it.
    void setRxOrder(const std::string& rx)
    {
        prompt.scriptModal([rx](ModalForm& modal) {
            auto& form = dynamic_cast<PinOrderSetForm&>(modal);
            form.initDialog();
            form.setFieldText(PinOrderField::RxOrder, rx);
            return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        click(kSetPinOrder);
    }
};

const std::string kBadDefault =
    "The default value of RegisterName=MaxY is incorrect.\n The value must less than 65535 and larger than 0.";

TEST_F(TableOverImagesTest, ATableLoadedAgainReadsTheImageAgainAndASaveWritesOnlyWhatItHeldAndTheEdit)
{
    struct Case {
        const char* what;
        const char* table;     // loaded again
        bool edited;           // MaxY edited before
        const char* between;   // a table the program refuses first, or none
        bool online = false;   // the on-line table loaded: the table merges
    };
    const Case cases[] = {
        {"the table again", "offline_pins.csv", false, nullptr},
        {"after an edit", "offline_pins.csv", true, nullptr},
        {"after an edit, a .tbl table", "offline_pins.tbl", true, nullptr},
        {"an on-line table refused in between", "offline_pins.csv", true, "online.csv"},
        {"a file that is no table refused in between", "offline_pins.csv", false, "notes.csv"},
        {"merged with the on-line table, after an edit", "offline_pins.csv", true, nullptr, true},
    };
    const Bytes original = fileBytes(fixturePath("offline_pins.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        if (c.online)
            loadOnlineTable("online.csv");
        loadImages("offline_pins.bin", {"a.bin"});
        const Texts identity = identityTexts();
        if (c.edited)
            editBinValue("MaxY", 802);
        const int maxY = c.edited ? 802 : 800;
        if (c.between) {
            const std::string refused = std::string(c.between) == "notes.csv" ? files.write("notes.csv", "no table\n")
                                                                               : copyExample(c.between);
            load(kLoadOfflineTable, {refused});
            EXPECT_EQ(prompt.texts(), Texts{kInvalidTable});
        }
        prompt.clear();
        loadTable(c.table);

        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(d.controls().items(kImageCombo), (Texts{"All bin files", "a.bin"}));
        EXPECT_EQ(shownValue("MaxY", 0), std::to_string(maxY));
        EXPECT_EQ(shownValue("TouchLevel", 0), std::to_string(original.at(0x8004)));
        EXPECT_EQ(identityTexts(), identity);
        EXPECT_TRUE(d.controls().isEnabled(kEditId));
        EXPECT_EQ(d.controller.getRecordTable()->getRecord(0).values.size(), 1u);
        // The edit is still the user's to save.
        EXPECT_EQ(d.controller.unsavedImageNames(), c.edited ? Texts{"a.bin"} : Texts{});

        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const Bytes saved = bytes("a.bin");
        const std::map<long, unsigned char> edits = c.edited ? maxYBytes(802) : std::map<long, unsigned char>{};
        EXPECT_TRUE(sameImageBytes(saved, savedImage(original, saved, d.controller, edits)));
        EXPECT_NE(saved, original) << "the save stamps its count";
    }
}

TEST_F(TableOverImagesTest, AnImageTheTableRefusesGoesAndOneWithUnsavedChangesIsAskedForFirst)
{
    struct Case {
        const char* what;
        bool edited;
        std::vector<PromptAnswer> answers;
        bool tableLoaded;
    };
    const Case cases[] = {
        {"nothing unsaved", false, {}, true},
        {"unsaved, the user keeps it", true, {PromptAnswer::No}, false},
        {"unsaved, the user lets it go", true, {PromptAnswer::Yes}, true},
    };
    const Bytes original = fileBytes(fixturePath("offline_pins.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        loadImages("offline_pins.bin", {"a.bin"});
        if (c.edited)
            editBinValue("MaxY", 802);
        const Bytes copy = bytes("tmpBinary_a.bin");
        prompt.clear();
        for (PromptAnswer answer : c.answers)
            prompt.script({answer});
        load(kLoadOfflineTable, {badDefaultTable()});

        if (c.edited) {
            ASSERT_FALSE(prompt.shown().empty());
            EXPECT_EQ(prompt.shown().front().text, "The image a.bin would no longer be loaded:\n" + kBadDefault
                                                       + "\nIt has changes that are not saved. Load the table anyway?");
            EXPECT_EQ(prompt.shown().front().buttons, PromptButtons::YesNoDefaultNo);
            EXPECT_EQ(prompt.texts().size(), 1u);
        } else {
            EXPECT_EQ(prompt.texts(), Texts{"The image a.bin is no longer loaded:\n" + kBadDefault});
        }
        EXPECT_EQ(text(kOfflineTableName), c.tableLoaded ? "bad.csv" : "offline_pins.csv");
        EXPECT_EQ(exists("tmpBinary_a.bin"), !c.tableLoaded);
        EXPECT_EQ(bytes("a.bin"), original);
        if (c.tableLoaded) {
            EXPECT_FALSE(d.controller.isBinLoaded());
            EXPECT_TRUE(d.imagePaths.empty());
            EXPECT_EQ(d.controls().items(kImageCombo), Texts{"All bin files"});
            EXPECT_FALSE(d.controls().isEnabled(kImageCombo));
            EXPECT_FALSE(d.controls().isEnabled(kParmCopy));
            EXPECT_TRUE(d.controller.unsavedImageNames().empty());
            prompt.clear();
            click(kSaveImages);
            EXPECT_EQ(prompt.texts(), Texts{"Please load the FW Bin file first."});
        } else {
            // Nothing changed: the image, its edit and its working copy.
            EXPECT_EQ(d.imagePaths, Texts{path("a.bin")});
            EXPECT_EQ(shownValue("MaxY", 0), "802");
            EXPECT_EQ(bytes("tmpBinary_a.bin"), copy);
            EXPECT_EQ(d.controller.unsavedImageNames(), Texts{"a.bin"});
            EXPECT_TRUE(d.controls().isEnabled(kEditRecord));
        }
    }
}

// Of two images, the table refuses the one whose table id is newer: it goes,
// the other is read again and saved with nothing but the stamps changed.
TEST_F(TableOverImagesTest, OnlyTheRefusedImageGoesTheOtherStays)
{
    CLundraxDlg& d = started();
    std::string newer = TempFiles::read(fixturePath("offline_bits.csv"));
    newer.replace(newer.find("00 01 02 00"), 11, "00 01 03 00");
    load(kLoadOfflineTable, {files.write("newer.csv", newer)});
    copyExampleAs("offline_bits.bin", "a.bin");
    copyExampleAs("offline_bits.bin", "b.bin");
    putByte("b.bin", 0x8042, 0x03);
    load(kLoadImages, {path("a.bin"), path("b.bin")});
    ASSERT_EQ(d.controller.imageCount(), 2);
    const Bytes a = bytes("a.bin");
    prompt.clear();

    loadTable("offline_bits.csv");
    EXPECT_EQ(prompt.texts(),
              Texts{"The image b.bin is no longer loaded:\nThe table ID in Bin is newer than one in csv table!"});
    EXPECT_FALSE(exists("tmpBinary_b.bin"));
    EXPECT_EQ(d.imagePaths, Texts{path("a.bin")});
    EXPECT_EQ(d.controller.binNames, Texts{"a.bin"});
    EXPECT_EQ(d.controls().items(kImageCombo), (Texts{"All bin files", "a.bin"}));
    EXPECT_TRUE(d.controls().isEnabled(kParmCopy));
    EXPECT_EQ(page("All")->binColumnCount(), 1);
    // ScanRate: the low byte of the word at 0xc100, big-endian.
    EXPECT_EQ(shownValue("ScanRate", 0), std::to_string(a.at(0xc103)));

    prompt.clear();
    click(kSaveImages);
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    const Bytes saved = bytes("a.bin");
    EXPECT_TRUE(sameImageBytes(saved, savedImage(a, saved, d.controller)));
}

// The chips shown and checked after a table load over images are those of
// the image chosen, as after choosing it in the image list: ALT has four Rx
// pins, REF eight.
TEST_F(TableOverImagesTest, AfterATableLoadTheChosenImagesChipIsShownAndChecked)
{
    const std::string rxOrder = "4, 3, 2, 1, 0";
    struct Case {
        int entry;              // in the image combo
        const char* chip;       // its Rx chip, shown
        int chipEntry;
        const char* refusal;    // of the five-pin order; nullptr: taken
    };
    const Case cases[] = {
        {1, "ALT", 1, "Not a valid pin Rx order string(Total Line Error)."},
        {2, "REF", 0, nullptr},
        {0, "ALT", 1, nullptr},   // all images: the first one's chip
    };
    std::string table = pinOrderTable();
    table.replace(table.find("pins,8,8"), 8, "pins,8,4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CLundraxDlg& d = started();
        loadPinOrderTable({pinImage(0x29, 0x29), pinImage(0x28, 0x28)}, table);
        choose(kImageCombo, c.entry);
        const Texts panel = {text(kRxPinOrder), text(kTxPinOrder)};
        load(kLoadOfflineTable, {path("pins.csv")});
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        EXPECT_EQ(d.controls().current(kImageCombo), c.entry);
        EXPECT_EQ(text(kChipName), c.chip);
        EXPECT_EQ(d.controls().current(kRxChip), c.chipEntry);
        EXPECT_EQ(d.controls().current(kTxChip), c.chipEntry);
        EXPECT_EQ((Texts{text(kRxPinOrder), text(kTxPinOrder)}), panel);
        if (c.entry == 0)
            continue;
        const std::string copy = "tmpBinary_" + std::string(c.entry == 1 ? "a.bin" : "b.bin");
        const Bytes before = bytes(copy);
        setRxOrder(rxOrder);
        if (c.refusal) {
            EXPECT_EQ(prompt.texts(), Texts{c.refusal});
            EXPECT_EQ(bytes(copy), before);
        } else {
            EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
            EXPECT_NE(bytes(copy), before);
        }
    }
}

// A table the program refuses asks nothing about the images and unloads
// none: not one without registers (which the program writes when every
// record was deleted), though an image's table id is newer than its.
TEST_F(TableOverImagesTest, ATableWithoutRegistersAsksNothingAndKeepsEveryImage)
{
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "with an unsaved edit" : "nothing unsaved");
        CLundraxDlg& d = started();
        load(kLoadOfflineTable, {bitsTable("newer.csv", "00 01 03 00")});
        load(kLoadImages, bitsImages({"a.bin", "b.bin"}, {"b.bin"}));
        choose(kImageCombo, 2);
        if (edited)
            editBinValue("ScanRate", 121);
        const Bytes copy = bytes("tmpBinary_b.bin");
        const std::size_t history = d.controller.undoStack.size();
        std::string empty = TempFiles::read(fixturePath("offline_bits.csv"));
        empty.erase(empty.find("////General"));
        prompt.clear();
        prompt.script({PromptAnswer::Yes});
        load(kLoadOfflineTable, {files.write("empty.csv", empty)});

        EXPECT_EQ(prompt.texts(), Texts{kInvalidTable});
        EXPECT_EQ(d.controller.binNames, (Texts{"a.bin", "b.bin"}));
        EXPECT_EQ(d.imagePaths, (Texts{path("a.bin"), path("b.bin")}));
        EXPECT_EQ(bytes("tmpBinary_b.bin"), copy);
        EXPECT_EQ(d.controller.unsavedImageNames(), edited ? Texts{"b.bin"} : Texts{});
        EXPECT_EQ(d.controller.undoStack.size(), history);

        // The table loaded again shows the images as they were, the edit
        // still unsaved.
        prompt.clear();
        load(kLoadOfflineTable, {path("newer.csv")});
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(shownValue("ScanRate", 1), edited ? "121" : "100");
        EXPECT_EQ(d.controller.unsavedImageNames(), edited ? Texts{"b.bin"} : Texts{});
    }
}

// A working copy cut short or grown behind the program's back refuses a
// table load as it refuses a save; once it is back, the table loads and a
// save writes the edit made before.
TEST_F(TableOverImagesTest, AWorkingCopyOfAnotherSizeRefusesTheTableUntilItIsBack)
{
    const Bytes original = fileBytes(fixturePath("offline_pins.bin"));
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut short" : "grown");
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        loadImages("offline_pins.bin", {"a.bin"});
        editBinValue("MaxY", 802);
        const Bytes copy = bytes("tmpBinary_a.bin");
        Bytes resized = copy;
        resized.resize(cut ? copy.size() / 2 : copy.size() + 16);
        writeBytes(path("tmpBinary_a.bin"), resized);
        const Bytes changed = bytes("tmpBinary_a.bin");
        prompt.clear();
        prompt.script({PromptAnswer::Yes});
        loadTable("offline_pins.csv");

        EXPECT_EQ(prompt.texts(), Texts{"The working copy of " + path("a.bin") + " changed size; nothing was written."});
        EXPECT_EQ(d.controller.binNames, Texts{"a.bin"});
        EXPECT_EQ(bytes("tmpBinary_a.bin"), changed);
        EXPECT_EQ(d.controller.unsavedImageNames(), Texts{"a.bin"});
        EXPECT_FALSE(d.controller.undoStack.empty());

        writeBytes(path("tmpBinary_a.bin"), copy);
        prompt.clear();
        loadTable("offline_pins.csv");
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(shownValue("MaxY", 0), "802");
        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const Bytes saved = bytes("a.bin");
        EXPECT_TRUE(sameImageBytes(saved, savedImage(original, saved, d.controller, maxYBytes(802))));
    }
}

// After an off-line table load, merged into the on-line table's records or
// replacing them, Undo and Redo put back no field of the table loaded
// before: MaxY, two bytes when edited, is one byte under the new table.
TEST_F(TableOverImagesTest, UndoAfterATableLoadPutsBackNoFieldOfTheTableBefore)
{
    const Bytes original = fileBytes(fixturePath("offline_pins.bin"));
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged ? "merged with the on-line table" : "plain");
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        if (merged)
            loadOnlineTable("online.csv");
        loadImages("offline_pins.bin", {"a.bin", "b.bin"});
        editBinValue("MaxY", 802);
        std::string oneByte = TempFiles::read(fixturePath("offline_pins.csv"));
        const std::string row = "0x00000000,2,2,MaxY,1080,";
        oneByte.replace(oneByte.find(row), row.size(), "0x00000000,2,1,MaxY,200,");
        prompt.clear();
        load(kLoadOfflineTable, {files.write("onebyte.csv", oneByte)});
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        click(kUndo);
        click(kRedo);
        click(kUndo);
        const FwRecord maxY = d.controller.getRecord(d.controller.getRecordTable()->indexOfName("MaxY"));
        EXPECT_EQ(maxY.bits, 1);
        // The high byte of 802 (0x0322), read under the one-byte field.
        EXPECT_EQ(maxY.values, (std::vector<int>{3, 3}));
        EXPECT_EQ(shownValue("MaxY", 0), "3");
        EXPECT_EQ(shownValue("MaxY", 1), "3");

        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        for (const char* name : {"a.bin", "b.bin"}) {
            SCOPED_TRACE(name);
            const Bytes saved = bytes(name);
            EXPECT_TRUE(sameImageBytes(saved, savedImage(original, saved, d.controller, maxYBytes(802))));
        }
    }
}

} // namespace
