// An off-line table loaded through the main dialog while images are loaded:
// the images stay and are read again from their working copies under the
// table (identity, chips, values, the user's unsaved edits), so that a save
// writes back only what the image held and what the user changed. An image
// the table refuses goes, after the user was asked about unsaved changes.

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

} // namespace
