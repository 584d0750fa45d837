// The main dialog's image commands: loading images, choosing one, saving in
// place and under new names, the chip-ID agreement that saving all images
// needs, and the dump of the values written to the controller.

#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"


namespace {

using FileDialog = FakeUserPrompt::FileDialog;
using FileRequest = FakeUserPrompt::FileRequest;

// Drives the dialog through its buttons, combos and file requests, then compares the outcome with
// what the controls show, what the controller holds and what lies on disk. The steps depend on one
// another: a table must be loaded before images, and images before a save. Each loaded image has a
// working copy beside it, which the save tests compare or tamper with separately from the image
// file. The fake prompt gathers messages and file requests until it is cleared, so a test clears
// it before a step whose own messages it wants to see alone.
class ImageCommandsTest : public CommandsTest {
protected:
    // The widths of the image columns of every shown page.
    std::vector<std::vector<int>> imageColumnWidths() const
    {
        std::vector<std::vector<int>> out;
        for (ParameterPage* shown : dlg->pageArea().shown) {
            RegisterShowPage* page = RegisterShowPageFactory::pageOf(shown);
            std::vector<int> widths;
            // Goes through binColumn() because image i is not grid column i. A width of 0 means
            // the image is hidden: with the second of two images chosen, a page gives {0, 70}.
            for (int i = 0; i < page->binColumnCount(); ++i)
                widths.push_back(page->grid().column(page->binColumn(i)).width);
            out.push_back(widths);
        }
        return out;
    }
};

TEST_F(ImageCommandsTest, LoadingImagesFillsTheImageComboAndEnablesTheImageControls)
{
    CLundraxDlg& d = started();
    loadTable("offline_pins.csv");
    // Drops the request made for the table, so that the list compared below holds the image
    // request alone.
    prompt.clear();
    loadImages("offline_pins.bin", {"a.bin", "b.bin"});
    putByte("b.bin", kIdAddress + 1, 0x7e);   // the file changes, not what was loaded

    const FileRequest request{FileDialog::OpenMany, "Load FW Binary File", " FW Bin File(*.bin)|*.bin||", "", ""};
    EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{request});
    EXPECT_EQ(d.imagePaths, (Texts{path("a.bin"), path("b.bin")}));
    // Entry 0 stands for all images, so image i sits at entry i + 1. Selection 0 therefore goes
    // with the selected images {0, 1}.
    EXPECT_EQ(d.controls().items(kImageCombo), (Texts{"All bin files", "a.bin", "b.bin"}));
    EXPECT_EQ(d.controls().current(kImageCombo), 0);
    EXPECT_EQ(d.controller.binSelection, 0);
    EXPECT_EQ(d.controller.selectedBins, (std::vector<int>{0, 1}));
    // The whole set of disabled controls is compared, so a control that changes state without
    // being listed here fails the test too.
    EXPECT_EQ(disabled(), without(with(kDisabledAtStart, {1023}),
                                  {1052, 1069, 1071, 1072, 1078, 1112, 1021, 1022, 1039, 1040, 1043, 1075}));
    // The texts of the image loaded last; the chips of the table, the image's
    // chosen.
    EXPECT_NE(text(kFirmwareIdText), idTextOf("b.bin"));
    // Puts back the byte changed above. Both files were copied from the same example, so a.bin
    // still has the original value, and the text shown since the load matches b.bin again.
    putByte("b.bin", kIdAddress + 1, bytes("a.bin").at(kIdAddress + 1));
    EXPECT_EQ(text(kFirmwareIdText), idTextOf("b.bin"));
    EXPECT_EQ(text(kChipName), "VY200");
    EXPECT_EQ(text(kFwFileName), "(FW_M_070_AB_VY200_V05_QEL)");
    EXPECT_EQ(text(kRxPinOrder), "");
    EXPECT_EQ(text(kTxPinOrder), "");
    EXPECT_EQ(d.controls().items(kRxChip), (Texts{"VY200", "VY200S"}));
    EXPECT_EQ(d.controls().items(kTxChip), (Texts{"VY200", "VY200S"}));
    EXPECT_EQ(d.controls().current(kRxChip), 0);
    EXPECT_EQ(d.controls().current(kTxChip), 0);
    // Five pages are shown, and on each of them both image columns are visible.
    EXPECT_EQ(imageColumnWidths(), std::vector<std::vector<int>>(5, {70, 70}));
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(ImageCommandsTest, ImagesNeedTheOfflineTableAndTheFirstRefusedImageEndsTheLoad)
{
    CLundraxDlg& d = started();
    // Without a table the command ends with its message before it asks for any file.
    click(kLoadImages);
    EXPECT_EQ(prompt.texts(), Texts{"Please load an offline table file first."});
    EXPECT_TRUE(prompt.fileRequests().empty());

    loadTable("offline_bits.csv");
    // An empty answer stands for a file dialog left without a choice; the image combo must stay
    // disabled.
    load(kLoadImages, {});
    EXPECT_FALSE(d.controls().isEnabled(kImageCombo));

    // The bit table takes only images whose main-code id ends in 1.
    copyExampleAs("offline_bits.bin", "bad.bin");
    putByte("bad.bin", 0x8043, 2);
    // Images ahead of the refused one stay loaded and those after it are not taken: a, bad, c
    // leaves just a.bin. Exactly one message is expected, whether the image is refused for its
    // content or cannot be opened.
    const struct {
        Texts names;
        Texts loaded;
        Texts messages;
    } cases[] = {
        {{"a.bin", "bad.bin", "c.bin"}, {"a.bin"}, {"The last byte of MainCodeID in Bin is not equal to 1!"}},
        {{"a.bin", "missing.bin", "c.bin"}, {"a.bin"}, {"Can not open the firmware image " + path("missing.bin") + "."}},
        {{"bad.bin"}, {}, {"The last byte of MainCodeID in Bin is not equal to 1!"}},
    };
    for (const auto& c : cases) {
        // Starts each case without the images of the one before; the table is then loaded anew,
        // since images need it.
        click(kReset);
        loadTable("offline_bits.csv");
        prompt.clear();
        std::vector<std::string> paths;
        for (const std::string& name : c.names) {
            // Copying the example over bad.bin would undo its changed byte, and missing.bin must
            // not exist at all.
            if (name != "bad.bin" && name != "missing.bin")
                copyExampleAs("offline_bits.bin", name);
            paths.push_back(path(name));
        }
        load(kLoadImages, paths);
        EXPECT_EQ(prompt.texts(), c.messages);
        Texts loaded;
        // Cuts the folder off. Were there no slash, npos + 1 would wrap to 0 and keep the whole
        // name.
        for (const std::string& p : d.imagePaths)
            loaded.push_back(p.substr(p.rfind('/') + 1));
        EXPECT_EQ(loaded, c.loaded);
        // The entry for all images is there even when the first image is refused and none is
        // loaded.
        Texts combo{"All bin files"};
        combo.insert(combo.end(), c.loaded.begin(), c.loaded.end());
        EXPECT_EQ(d.controls().items(kImageCombo), combo);
        EXPECT_EQ(d.controller.binNames, c.loaded);
        EXPECT_EQ(d.controller.binSelection, 0);
        // The edit command depends on at least one image having been loaded, not on the load
        // having run to its end.
        EXPECT_EQ(d.controls().isEnabled(kEditId), !c.loaded.empty());
    }
}

TEST_F(ImageCommandsTest, ABackslashIsPartOfTheNamesOfTheTableAndTheImage)
{
    // The backslash stands in the middle, several times, at the very start and at the very end.
    // Treating it as a separator would shorten the name or leave it empty.
    const struct {
        const char* table;
        const char* image;
    } cases[] = {
        {"old\\pins.csv", "old\\first.bin"},
        {"a\\b\\pins.csv", "x\\y\\first.bin"},
        {"\\pins.csv", "first.bin\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        CLundraxDlg& d = started();
        load(kLoadOfflineTable, {files.write(c.table, TempFiles::read(fixturePath("offline_pins.csv")))});
        loadImages("offline_pins.bin", {c.image});
        // The streamed text is evaluated only if the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(text(kOfflineTableName), c.table);
        EXPECT_EQ(d.window().caption, d.baseCaption() + " " + c.table);
        EXPECT_EQ(d.controls().items(kImageCombo), (Texts{"All bin files", c.image}));
        EXPECT_EQ(d.controller.binNames, Texts{c.image});
        // The working copy lies beside the image, named after all of it.
        EXPECT_EQ(d.controller.workBinPaths, Texts{path(std::string("tmpBinary_") + c.image)});
        for (ParameterPage* shown : d.pageArea().shown) {
            RegisterShowPage* page = RegisterShowPageFactory::pageOf(shown);
            EXPECT_EQ(page->grid().column(page->binColumn(0)).title, c.image);
        }

        // A save goes to the image itself.
        edit("TouchLevel", 93, 0);
        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(storedIn(c.image).touchLevel, 93);
    }
}

TEST_F(ImageCommandsTest, ChoosingAnImageShowsItsColumnChipsAndPanel)
{
    CLundraxDlg& d = started();
    // Two images of the pin-order table: the second on the other chip with
    // another panel.
    Bytes second = pinImage(0x29, 0x29);
    // These two bytes come out in the pin-order fields: the 9 at 0x8000 as the Tx text and the 7
    // at 0x8001 as the Rx text.
    second[0x8000] = 9;
    second[0x8001] = 7;
    loadPinOrderTable({pinImage(0x28, 0x28), second});

    // Entry 2 selects image 1 and hides column 0; entry 1 does the reverse. The last row goes back
    // to all images, where both columns return and the pin-order fields must be emptied again, not
    // keep the 6 and 4 of the row before.
    const struct {
        int entry;
        std::vector<int> widths;
        std::vector<int> selected;
        const char* rxField;
        const char* txField;
        int chip;
        const char* chipText;
    } cases[] = {
        {2, {0, 70}, {1}, "7", "9", 1, "ALT"},
        {1, {70, 0}, {0}, "6", "4", 0, "REF"},
        {0, {70, 70}, {0, 1}, "", "", 0, "REF"},
    };
    for (const auto& c : cases) {
        choose(kImageCombo, c.entry);
        EXPECT_EQ(d.controller.binSelection, c.entry);
        EXPECT_EQ(d.controller.selectedBins, c.selected) << c.entry;
        // The number of pages is taken from the dialog, so the check holds for however many pages
        // this table gives.
        EXPECT_EQ(imageColumnWidths(), std::vector<std::vector<int>>(d.pageArea().shown.size(), c.widths)) << c.entry;
        EXPECT_EQ(text(kRxPinOrder), c.rxField) << c.entry;
        EXPECT_EQ(text(kTxPinOrder), c.txField) << c.entry;
        EXPECT_EQ(d.controls().current(kRxChip), c.chip) << c.entry;
        EXPECT_EQ(d.controls().current(kTxChip), c.chip) << c.entry;
        EXPECT_EQ(text(kChipName), c.chipText) << c.entry;
    }
}

TEST_F(ImageCommandsTest, SavingInPlaceWritesTheSelectedImagesAndStopsAtAFailure)
{
    CLundraxDlg& d = started();
    // Both save commands refuse in the same words while no image is loaded.
    for (int button : {kSaveImages, kSaveImagesAs}) {
        click(button);
        EXPECT_EQ(prompt.texts(), Texts{"Please load the FW Bin file first."});
        prompt.clear();
    }
    loadChips({kVY200M, kVY200S, kVY200S});
    // Serves as the baseline for all three images, as they start with the same touch level and
    // build count.
    const Stored before = storedIn("a.bin");

    // One image chosen: only it is written.
    choose(kImageCombo, 2);
    edit("TouchLevel", 91, 1);
    click(kSaveImages);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(storedIn("a.bin").touchLevel, before.touchLevel);
    EXPECT_EQ(storedIn("a.bin").buildCount, before.buildCount);
    EXPECT_EQ(storedIn("b.bin").touchLevel, 91);
    // A save raises the build count of the image it writes by one; the count of a.bin, not
    // selected, stays.
    EXPECT_EQ(storedIn("b.bin").buildCount, before.buildCount + 1);
    EXPECT_EQ(text(kFirmwareIdText), idTextOf("b.bin"));
    EXPECT_EQ(text(kChipName), "VY200S");

    // All images: the second cannot be replaced, the first stays saved and the
    // third is not tried.
    choose(kImageCombo, 0);
    // Gives the images 50, 51 and 52, so that a value written to the wrong file would be noticed.
    for (int image : {0, 1, 2})
        edit("TouchLevel", 50 + image, image);
    std::filesystem::remove(path("b.bin"));
    // A directory in the file's place makes the write fail whatever rights the test runs with,
    // which a read-only file would not ensure.
    std::filesystem::create_directory(path("b.bin"));
    click(kSaveImages);
    EXPECT_EQ(prompt.texts(), Texts{"Save b.bin file failed! "});
    EXPECT_EQ(storedIn("a.bin").touchLevel, 50);
    EXPECT_EQ(storedIn("a.bin").buildCount, before.buildCount + 1);
    EXPECT_EQ(storedIn("c.bin").touchLevel, before.touchLevel);
    // The count held in memory must not run ahead for an image the save never reached.
    EXPECT_EQ(d.controller.getBuildCount(2), before.buildCount);
}

TEST_F(ImageCommandsTest, AWorkingCopyThatChangedSizeIsSavedNowhere)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kVY200S});
    const Bytes a = bytes("a.bin");
    const Bytes b = bytes("b.bin");
    // b's working copy loses its second half, as an update tool might leave it.
    std::filesystem::resize_file(d.controller.workBinPaths[1], b.size() / 2);
    const std::string told = "The working copy of " + path("b.bin") + " changed size; nothing was written.";

    // Save, all images: a is saved, b is not.
    click(kSaveImages);
    // Two messages come in this order: the reason first, then the failure of the save command
    // itself.
    EXPECT_EQ(prompt.texts(), (Texts{told, "Save b.bin file failed! "}));
    // The bytes of a.bin differ although no register was edited, because saving raises its build
    // count.
    EXPECT_NE(bytes("a.bin"), a);
    EXPECT_EQ(storedIn("a.bin").buildCount, d.controller.getBuildCount(0));
    EXPECT_EQ(bytes("b.bin"), b);

    // Save as, b alone.
    prompt.clear();
    choose(kImageCombo, 2);
    load(kSaveImagesAs, {path("copy.bin")});
    EXPECT_EQ(prompt.texts(), (Texts{told, "Save Bin file failed!"}));
    EXPECT_FALSE(exists("copy.bin"));

    // Save as, all images: checked before the first image is written, so
    // neither file is made and a keeps its build count.
    prompt.clear();
    choose(kImageCombo, 0);
    // Read again here, since the first save of this test has already raised it.
    const int countOfA = d.controller.getBuildCount(0);
    load(kSaveImagesAs, {path("release.bin")});
    EXPECT_EQ(prompt.texts(), (Texts{told}));
    EXPECT_FALSE(exists("release_M_070_AB_VY200M_V05_QEL.bin"));
    EXPECT_FALSE(exists("release_M_070_AB_VY200S_V05_QEL.bin"));
    EXPECT_EQ(d.controller.getBuildCount(0), countOfA);
    EXPECT_EQ(bytes("b.bin"), b);
    // Three saves were refused by now, and none may leave a file with this mark in its name
    // behind.
    for (const std::string& name : filesIn())
        EXPECT_EQ(name.find("~lundrax-"), std::string::npos) << name;
}

TEST_F(ImageCommandsTest, SavingOneImageAsWritesTheImageOrItsHeaderByTheChosenExtension)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kVY200S});
    choose(kImageCombo, 2);
    edit("TouchLevel", 77, 1);
    // Taken after the edit and before the first save, to show that saving under another name
    // leaves the image alone.
    const Bytes original = bytes("b.bin");

    // The extension decides, and it is compared exactly: ".BIN", another extension or none writes
    // nothing and gives no message. Of the two that write, just the header reports success.
    const struct {
        const char* chosen;
        Texts messages;
        bool written;
    } cases[] = {
        {"copy.bin", {}, true},
        {"copy.h", {"Save Header file \"" + path("copy.h") + "\" success!"}, true},
        {"copy.txt", {}, false},
        {"copy.BIN", {}, false},
        {"copy", {}, false},
    };
    for (const auto& c : cases) {
        prompt.clear();
        load(kSaveImagesAs, {path(c.chosen)});
        // The suggested name comes from the chosen image: "FW" followed by the same parts that
        // saving all images appends to a chosen name.
        const FileRequest request{FileDialog::Save, "Save As", " FW Bin File(*.bin)|*.bin| FW Header File(*.h)|*.h||",
                                  "bin", "FW_M_070_AB_VY200S_V05_QEL.bin"};
        EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{request}) << c.chosen;
        EXPECT_EQ(prompt.texts(), c.messages) << c.chosen;
        EXPECT_EQ(exists(c.chosen), c.written) << c.chosen;
    }
    EXPECT_EQ(storedIn("copy.bin").touchLevel, 77);
    // rfind with position 0 can match only at the start, so this checks how the header begins.
    EXPECT_EQ(TempFiles::read(path("copy.h")).rfind("#ifndef __QEL_ITO_PARAMETER_H_\n", 0), 0u);
    // The image itself is not written.
    EXPECT_EQ(bytes("b.bin"), original);
    // Beside the settings file the pages wrote lies its write lock.
    EXPECT_EQ(filesIn(), (std::set<std::string>{".offlinetool.ini.lock", "a.bin", "b.bin", "chips.csv", "copy.bin",
                                                "copy.h", "offlinetool.ini", "tmpBinary_a.bin", "tmpBinary_b.bin"}));
    EXPECT_EQ(d.controller.binSelection, 2);
}

TEST_F(ImageCommandsTest, SavingAllImagesAsPutsEachBesideTheChosenName)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kVY200S});
    edit("TouchLevel", 61, 0);
    edit("TouchLevel", 62, 1);
    // The dot in the folder name matters: the extension has to be cut from the file name, not at
    // the first dot of the path.
    std::filesystem::create_directories(path("v1.2"));

    // Only a ".bin" name saves.
    load(kSaveImagesAs, {path("v1.2/release.txt")});
    EXPECT_TRUE(filesIn("v1.2").empty());

    prompt.clear();
    load(kSaveImagesAs, {path("v1.2/release.bin")});
    // Unlike saving one image, no extension and no name are suggested, because the chosen name is
    // just the beginning of each file's name.
    const FileRequest request{FileDialog::Save, "Save As", " FW Bin File(*.bin)|*.bin||", "", ""};
    EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{request});
    EXPECT_TRUE(prompt.texts().empty());
    // "release.bin" loses its extension and each image adds its own part, so the chip name keeps
    // the two files apart.
    EXPECT_EQ(filesIn("v1.2"), (std::set<std::string>{"release_M_070_AB_VY200M_V05_QEL.bin",
                                                       "release_M_070_AB_VY200S_V05_QEL.bin"}));
    EXPECT_EQ(storedIn("v1.2/release_M_070_AB_VY200M_V05_QEL.bin").touchLevel, 61);
    EXPECT_EQ(storedIn("v1.2/release_M_070_AB_VY200S_V05_QEL.bin").touchLevel, 62);
    EXPECT_EQ(text(kChipName), "VY200M");
    EXPECT_EQ(d.controller.binSelection, 0);
}

TEST_F(ImageCommandsTest, SavingAllImagesAsWritesNothingWhenANameWouldBeTooLong)
{
    // What each image adds to the chosen name; both are as long.
    const std::string suffixA = "_M_070_AB_VY200M_V05_QEL.bin";
    const std::string suffixB = "_M_070_AB_VY200S_V05_QEL.bin";
    // A backslash is a byte of the name like any other.
    for (const std::string head : {"", "old\\", "\\\\"}) {
        SCOPED_TRACE(head);
        CLundraxDlg& d = started();
        loadChips({kVY200M, kVY200S});
        // The suffix has 28 bytes, so head and filler together make 227, and 227 + 28 = 255. With
        // the head "old\" of 4 bytes, 223 fillers remain.
        const std::string longest = head + std::string(255 - suffixA.size() - head.size(), 'r');

        const std::set<std::string> before = filesIn();
        const Bytes copy = bytes("tmpBinary_a.bin");
        // One more byte gives 228 + 28 = 256. The chosen name itself is still short enough; it is
        // the name derived from it that must be measured.
        load(kSaveImagesAs, {path(longest + "r.bin")});
        EXPECT_EQ(prompt.texts(), Texts{"The file name for a.bin would be longer than 255 bytes; nothing was saved."});
        EXPECT_EQ(filesIn(), before);
        EXPECT_EQ(bytes("tmpBinary_a.bin"), copy);
        // The refusal has to come before the build count is raised, so memory and file still
        // agree.
        EXPECT_EQ(d.controller.getBuildCount(0), storedIn("a.bin").buildCount);

        // 255 bytes are still a name.
        prompt.clear();
        load(kSaveImagesAs, {path(longest + ".bin")});
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        ASSERT_EQ((longest + suffixA).size(), 255u);
        EXPECT_TRUE(exists(longest + suffixA));
        // Both suffixes are equally long, so the second name is at the limit as well.
        EXPECT_TRUE(exists(longest + suffixB));
    }
}

// chipTable() with Rx chip names that carry the family mark: asking for a
// name to save under can stamp the build time into a working copy.
std::string familyChipTable()
{
    std::string t = chipTable();
    const std::string head = "Pin Assignment,Rx\n";
    const std::size_t row = t.find(head);
    EXPECT_NE(row, std::string::npos);
    // EXPECT_NE lets the function go on, and ASSERT_NE cannot be used where a value is returned.
    // Without this check npos would be used in the offset below.
    if (row != std::string::npos) {
        const std::size_t names = row + head.size();
        // The length stops short of the line break, so the following row stays a row of its own.
        t.replace(names, t.find('\n', names) - names, "chip,KZMNPS1M,KZMNPS1S,KZMNPS2M,KZMNPS1");
    }
    return t;
}

TEST_F(ImageCommandsTest, SavingAllImagesAsWritesNothingWhenTwoImagesWouldShareAFile)
{
    struct Case {
        std::string vendorA;   // empty: as the image has it
        std::string vendorB;
        std::string shared;    // the file both would go to, as the second names it
    };
    // In the first case equal identities and equal chips give equal names. In the second the
    // vendors "/" and "_" differ, but both read "_" in a name; between its two separators that
    // makes the three underscores after 070.
    const Case cases[] = {
        {"", "", "release_M_070_AB_KZMNPS1M_V05_QEL.bin"},
        // A separator in the identity reads '_', as the name it stands beside.
        {"/", "_", "release_M_070___KZMNPS1M_V05_QEL.bin"},
    };
    for (const Case& c : cases) {
        CLundraxDlg& d = started();
        load(kLoadOfflineTable, {files.write("family.csv", familyChipTable())});
        std::vector<std::string> paths;
        for (const char* name : {"a.bin", "b.bin"}) {
            paths.push_back(copyExampleAs("offline_pins.bin", name));
            putByte(name, kIdAddress, 0x28);   // the same master chip
        }
        load(kLoadImages, paths);
        // Both identity blocks edited, so that a name asked for with the
        // build time not kept would stamp the time.
        for (int image : {0, 1}) {
            // The record is read, changed and written back whole, so the fields not touched here
            // keep their values.
            FwIdRecord id = d.controller.getFwIdRecord(image);
            // Flipping bits makes the id differ from the stored one whatever it was, which a fixed
            // value could not promise.
            id.taskId ^= 0x0101;
            const std::string& vendor = image == 0 ? c.vendorA : c.vendorB;
            if (!vendor.empty())
                std::snprintf(id.itoVendor, sizeof id.itoVendor, "%s", vendor.c_str());
            d.controller.writeFwIdBlock(id, image);
        }
        // Both conditions are needed for a time stamp to be possible. If either failed, the
        // comparisons of the working copies below would prove nothing.
        ASSERT_TRUE(d.controller.isFamilyChip());
        ASSERT_TRUE(d.controller.idBlockChanged());
        clock.set({2031, 12, 24, 23, 59, 0});
        // Everything is recorded after the identity edits, so a difference found later can come
        // only from the save.
        const std::set<std::string> before = filesIn();
        const Bytes copyA = bytes("tmpBinary_a.bin");
        const Bytes copyB = bytes("tmpBinary_b.bin");
        prompt.clear();

        load(kSaveImagesAs, {path("release.bin")});
        EXPECT_EQ(prompt.texts(), Texts{"Two images would be saved as " + path(c.shared) + "; nothing was saved."})
            << c.vendorB;
        EXPECT_EQ(filesIn(), before) << c.vendorB;
        EXPECT_EQ(bytes("tmpBinary_a.bin"), copyA) << c.vendorB;
        EXPECT_EQ(bytes("tmpBinary_b.bin"), copyB) << c.vendorB;
        EXPECT_EQ(d.controller.getBuildCount(0), storedIn("a.bin").buildCount);
        EXPECT_EQ(d.controller.getBuildCount(1), storedIn("b.bin").buildCount);
    }
}

TEST_F(ImageCommandsTest, SavingAllImagesAsNeedsAgreeingChipsAndSuggestedNames)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kKZ100M});
    // Differing chips are refused before a name is asked for.
    click(kSaveImagesAs);
    EXPECT_EQ(prompt.texts(), Texts{"The chip IDs are different"});
    EXPECT_TRUE(prompt.fileRequests().empty());

    // A table without Rx chips suggests no names: nothing is saved.
    click(kReset);
    std::string bits = TempFiles::read(copyExample("offline_bits.csv"));
    // Cuts the table from the pin assignment to its end. If the heading were not found, erase
    // would throw and the test would fail instead of running with the chips still there.
    bits.erase(bits.find("Pin Assignment"));
    load(kLoadOfflineTable, {files.write("nochips.csv", bits)});
    loadImages("offline_bits.bin", {"k1.bin", "k2.bin"});
    prompt.clear();
    const std::set<std::string> before = filesIn();
    const Bytes copy = bytes("tmpBinary_k1.bin");
    load(kSaveImagesAs, {path("release.bin")});
    EXPECT_EQ(prompt.texts(), Texts{"The suggested file name of k1.bin is empty; nothing was saved."});
    EXPECT_EQ(filesIn(), before);
    EXPECT_EQ(bytes("tmpBinary_k1.bin"), copy);
    EXPECT_EQ(d.controller.getBuildCount(0), storedIn("k1.bin").buildCount);
    // Shows that the chips were not the reason for the refusal above; the empty name was.
    EXPECT_TRUE(d.chipIdsAgree());
}

TEST_F(ImageCommandsTest, TheChipIdsMustAgreeAcrossAllImages)
{
    // VY200M and VY200S agree in either order, while plain VY200 agrees with neither of them. The
    // row with the odd chip between two equal ones shows that comparing the first and last image
    // is not enough.
    const struct {
        std::vector<unsigned char> chips;
        bool agree;
    } cases[] = {
        {{kVY200M, kVY200S}, true},
        {{kVY200S, kVY200M, kVY200M}, true},
        {{kVY200M, kVY200M}, true},
        {{kVY200, kVY200}, true},
        {{kVY200M}, true},
        {{kVY200M, kKZ100M}, false},
        {{kVY200M, kKZ100M, kVY200M}, false},
        {{kVY200M, kVY200}, false},
        {{kVY200, kVY200S}, false},
    };
    for (const auto& c : cases) {
        started();
        loadChips(c.chips);
        // The chip is converted to int because an unsigned char would be printed as a character.
        EXPECT_EQ(dlg->chipIdsAgree(), c.agree) << c.chips.size() << " " << int(c.chips.back());
    }
}

TEST_F(ImageCommandsTest, TheChangedValuesAreDumpedOnlyFromAnOpenDeviceAndACsvTable)
{
    // The device is one instance shared by the whole process, so it is reset before use and again
    // at the end.
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    device.plugIn();
    // The title, filter and extension follow the kind of table loaded. For a ".tbl" table a name
    // is asked for, yet no file is written and no message given.
    const struct {
        const char* table;
        FileRequest request;
        bool written;
    } cases[] = {
        {"online.csv",
         {FileDialog::Save, "Save FW Register Table", " FW Register Table(*.csv)|*.csv||", "csv", "*.csv"}, true},
        {"online.tbl",
         {FileDialog::Save, "Save FW Register Table", " FW Register Table(*.tbl)|*.tbl||", "tbl", "*.tbl"}, false},
    };
    for (const auto& c : cases) {
        CLundraxDlg& d = started();
        loadOnlineTable(c.table);
        prompt.clear();
        // Closed: nothing at all.
        click(kDumpChangedValue);
        EXPECT_TRUE(prompt.fileRequests().empty());

        ASSERT_TRUE(d.controller.openDevice());
        // The first case leaves a dump behind, which would make the second look as if it had
        // written one. Removing a file that does not exist is no error.
        std::filesystem::remove(path("dump.csv"));
        load(kDumpChangedValue, {path("dump.csv")});
        EXPECT_EQ(prompt.fileRequests(), std::vector<FileRequest>{c.request}) << c.table;
        EXPECT_EQ(exists("dump.csv"), c.written) << c.table;
        EXPECT_TRUE(prompt.texts().empty());

        if (c.written) {
            // Where dumping is possible, a path that cannot be opened must be reported.
            load(kDumpChangedValue, {path("no-such-folder/dump.csv")});
            EXPECT_EQ(prompt.texts(), Texts{"can not open file!!!\n."});
        }
        // The next case starts by checking that a closed device gives no request.
        d.controller.closeDevice();
    }
    device.reset();
}

} // namespace
