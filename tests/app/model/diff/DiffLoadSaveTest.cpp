// Loading a side's table and image through the file dialogs, the offer of a
// matching table for an image loaded without one, and saving each side.

#include "platform/Clock.h"
#include "tests/Fixtures.h"
#include "tests/app/model/diff/DiffTestSupport.h"

#include <set>

using namespace difftest;

namespace {

// An image whose main-code id (at 0x8040) and build time (at 0x8020) are
// the given bytes.
Bytes imageWithIdentity(const std::array<unsigned char, 4>& mainCode, const std::array<unsigned char, 6>& buildTime)
{
    // The registers keep leftImage's values, so two images built here can differ only in their
    // identity bytes, and a change in the offer comes from those alone.
    Bytes b = leftImage();
    for (std::size_t k = 0; k < mainCode.size(); ++k)
        b[0x8040 + k] = static_cast<char>(mainCode[k]);
    // Each byte carries two decimal digits, one per hex digit: 0x20, 0x26 reads 2026 and 0x11,
    // 0x15 reads 1115.
    for (std::size_t k = 0; k < buildTime.size(); ++k)
        b[0x8020 + k] = static_cast<char>(buildTime[k]);
    return b;
}

// The identity that byteTable's tables match. A case that needs a mismatch changes or blanks one
// of the two arrays, as {9, 2, 5, 0} does for the main code.
constexpr std::array<unsigned char, 4> kTableMainCode = {1, 2, 5, 0};              // "01 02 05 00"
constexpr std::array<unsigned char, 6> kTableBuildTime = {0x20, 0x26, 0x11, 0x15, 0x09, 0x15};   // "2026.1115.0915"

} // namespace

// Loads three of the four files and leaves the control image out, so that the control side's empty
// name field and unloaded state show that loading one side's image leaves the other side alone.
TEST_F(DiffTest, LoadingFillsTheNameFieldsAndKeepsThePaths)
{
    const std::string table = write("left/left.csv", byteTable(kLeftRegisters));
    const std::string image = write("left/left.bin", leftImage());
    loadTable(kLeft, table);
    loadImage(kLeft, image);
    loadTable(kRight, write("right/right.csv", byteTable(kRightRegisters)));

    // The fields show the bare file name, while tablePath and imagePath keep the path in full.
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kExperimentalTableName), "left.csv");
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kExperimentalImageName), "left.bin");
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kControlTableName), "right.csv");
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kControlImageName), "");
    EXPECT_EQ(dlg->tablePath(kLeft), table);
    EXPECT_EQ(dlg->imagePath(kLeft), image);
    EXPECT_TRUE(dlg->experimental.isBinLoaded());
    EXPECT_FALSE(dlg->control.isBinLoaded());
    EXPECT_EQ(dlg->experimental.getSelectedBin(0), 0);
    using Request = FakeUserPrompt::FileRequest;
    const auto open = FakeUserPrompt::FileDialog::Open;
    // The requests come in click order: table, image, table. The last two strings are empty when
    // opening; a save fills them with "bin" and ".bin".
    EXPECT_EQ(prompt.fileRequests(),
              (std::vector<Request>{{open, "Load FW Register Table", " FW table(*.csv; *.tbl)|*.csv; *.tbl||", "", ""},
                                    {open, "Load FW Binary File", " FW Bin File(*.bin)|*.bin||", "", ""},
                                    {open, "Load FW Register Table", " FW table(*.csv; *.tbl)|*.csv; *.tbl||", "", ""}}));
    EXPECT_TRUE(prompt.texts().empty());

    // A cancelled dialog changes nothing.
    dlg->userClicked(CDiffDlg::kLoadControlTable);
    // No file is scripted for these two clicks, which the fake prompt treats as a cancelled
    // dialog.
    dlg->userClicked(CDiffDlg::kLoadExperimentalImage);
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kControlTableName), "right.csv");
    EXPECT_EQ(dlg->experimental.imageCount(), 1);
}

// The two refusals come at different moments: a table that fails validation stops the load before
// a file is asked for, a wrong main-code id only after the image has been chosen.
TEST_F(DiffTest, AnImageIsRefusedBeforeItIsLoaded)
{
    // A table that does not validate: no file dialog for the image.
    loadTable(kLeft, write("left/bad.csv", byteTable("////General\n0x00000000,0,5,TooWide,1,,\n")));
    // The table counts as loaded although it does not validate; the failure stops the user only
    // when an image is to be loaded over it.
    ASSERT_TRUE(dlg->experimental.isOfflineTableLoaded());
    // Drops the table's own file request, so that the empty request list below speaks of the image
    // alone.
    prompt.clear();
    loadImage(kLeft, write("left/left.bin", leftImage()));
    EXPECT_EQ(prompt.texts().size(), 1u);
    EXPECT_TRUE(prompt.fileRequests().empty());
    EXPECT_FALSE(dlg->experimental.isBinLoaded());

    // A bit table refuses an image whose main-code id does not end in 1: the
    // image is not loaded, its name not shown, no table offered.
    fresh();
    const std::string bits = "Lundrax,,,,,\n\nStart Address,00001000,,ID Address,00000f00,16,MainCodeID,00 01 02 00,"
                             "BuildTime,2026.1115.0915\n"
                             "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                             "////General\n0x00000000,0,8,Alpha,10,,\n";
    loadTable(kRight, write("right/bits.csv", bits));
    ASSERT_TRUE(dlg->control.isOfflineTableLoaded()) << testing::PrintToString(prompt.texts());
    // The image carries exactly the main-code id and build time that the table names, so a
    // mismatch cannot be the reason for the refusal. What remains is the last id byte, 0 instead
    // of 1.
    loadImage(kRight, write("right/right.bin", imageWithIdentity({0, 1, 2, 0}, kTableBuildTime)));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"The last byte of MainCodeID in Bin is not equal to 1!"});
    EXPECT_EQ(dlg->controls().text(CDiffDlg::kControlImageName), "");
    // The chosen path stays recorded after the refusal, unlike the name field, which stays empty.
    // Code that reads imagePath must therefore not take it as proof that an image is loaded.
    EXPECT_EQ(dlg->imagePath(kRight), path("right/right.bin"));
    EXPECT_FALSE(dlg->control.isBinLoaded());
    EXPECT_FALSE(std::filesystem::exists(path("right/tmpBinary_right.bin")));
}

// One table lies beside the image in each case, and only the image's identity varies. The
// question's wording tells how well the table matches: not at all, by build time, by main code or
// by both.
TEST_F(DiffTest, AnImageWithoutATableIsOfferedTheBestMatchingTable)
{
    struct Case {
        std::array<unsigned char, 4> mainCode;
        std::array<unsigned char, 6> buildTime;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {}, "Found file"},
        {{9, 2, 5, 0}, kTableBuildTime, "Found buildTime matching file"},
        {kTableMainCode, {}, "Found mainCode id matching file "},
        {kTableMainCode, kTableBuildTime, "Found mainCode id and buildTime matching file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each answer needs a dialog of its own, since a Yes leaves a table loaded and the next
        // image would then bring no offer.
        for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
            fresh();
            const std::string table = write("left/match.csv", byteTable(kLeftRegisters));
            // Scripted before the load, because the question is asked while loadImage is still
            // running.
            prompt.script({answer});
            loadImage(kLeft, write("left/left.bin", imageWithIdentity(c.mainCode, c.buildTime)));
            const std::vector<FakeUserPrompt::Shown> shown = prompt.shown();
            ASSERT_EQ(shown.size(), 1u);
            // Compared to the letter, including the trailing space that two of the four texts
            // carry before the path.
            EXPECT_EQ(shown[0].text, c.text + table + ", read or not?");
            EXPECT_EQ(shown[0].buttons, PromptButtons::YesNo);
            // The image is loaded whatever the answer; Yes or No decides only about the table, its
            // path and its name field.
            EXPECT_TRUE(dlg->experimental.isBinLoaded());
            const bool yes = answer == PromptAnswer::Yes;
            EXPECT_EQ(dlg->experimental.isOfflineTableLoaded(), yes);
            EXPECT_EQ(dlg->tablePath(kLeft), yes ? table : "");
            EXPECT_EQ(dlg->controls().text(CDiffDlg::kExperimentalTableName), yes ? "match.csv" : "");
        }
    }

    // No table in the image's folder nor the program's: nothing is offered.
    fresh();
    // The loop above wrote this table into the image's folder, where it would be offered again.
    std::filesystem::remove(path("left/match.csv"));
    loadImage(kLeft, write("left/left.bin", leftImage()));
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_TRUE(dlg->experimental.isBinLoaded());
    EXPECT_FALSE(dlg->experimental.isOfflineTableLoaded());
}

// Only the forward slash separates folders here; a backslash is an ordinary character of a file or
// folder name. Splitting at it would break the search for the table, the names shown and the place
// of the working copy.
TEST_F(DiffTest, ABackslashIsPartOfTheNamesOfTheImageTheOfferedTableAndTheirFolder)
{
    struct Case {
        const char* folder;
        const char* image;
        const char* table;
    };
    // In the first case the image's name is the whole old\left.bin. Cut at the backslash it would
    // show as left.bin, and its copy would not be left/tmpBinary_old\left.bin.
    const Case cases[] = {
        {"left", "old\\left.bin", "old\\match.csv"},
        {"left\\", "left.bin", "match.csv"},
        {"left\\", "old\\left.bin", "old\\match.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.image);
        fresh();
        // Both folders go before each case, so that no table of an earlier case can be the one
        // that is offered.
        std::filesystem::remove_all(path("left"));
        std::filesystem::remove_all(path("left\\"));
        const std::string folder = std::string(c.folder) + "/";
        const std::string table = write(folder + c.table, byteTable(kLeftRegisters));
        prompt.script({PromptAnswer::Yes});
        loadImage(kLeft, write(folder + c.image, imageWithIdentity(kTableMainCode, kTableBuildTime)));
        const std::vector<FakeUserPrompt::Shown> shown = prompt.shown();
        ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(prompt.texts());
        EXPECT_EQ(shown[0].text, "Found mainCode id and buildTime matching file " + table + ", read or not?");
        EXPECT_TRUE(dlg->experimental.isOfflineTableLoaded());
        EXPECT_TRUE(dlg->experimental.isBinLoaded());
        EXPECT_EQ(dlg->tablePath(kLeft), table);
        EXPECT_EQ(dlg->controls().text(CDiffDlg::kExperimentalTableName), c.table);
        EXPECT_EQ(dlg->controls().text(CDiffDlg::kExperimentalImageName), c.image);
        EXPECT_EQ(dlg->experimental.binNames, std::vector<std::string>{c.image});
        // The prefix goes in front of the whole name, backslash included, and not behind the
        // backslash.
        EXPECT_TRUE(std::filesystem::exists(path(folder + "tmpBinary_" + c.image)));
    }
}

// Runs the same steps twice, with the table loaded first and with the table taken on the offer,
// and compares everything the user could see or find on disk. The two orders must be
// indistinguishable from Start Diff on.
TEST_F(DiffTest, AnImageLoadedBeforeTheTableItTakesWorksAsOneLoadedAfter)
{
    // The saves stamp the time.
    platform::FixedClock clock{{2026, 5, 4, 13, 7, 0}};
    // With a fixed time the saved bytes of both runs can be compared whole. The scope holds the
    // clock's address, so the clock is declared first and outlives it.
    platform::ScopedClock clockScope{&clock};

    // What the experimental group shows and does, its table loaded before
    // its image or taken on the offer after it.
    struct Outcome {
        std::vector<Row> loaded;    // the list after Start Diff
        std::vector<Row> edited;    // after an edit and two copies
        std::vector<std::string> texts;
        int editorRuns = 0;
        Bytes workingCopy;
        Bytes saved;
        // The names of all files in the image's folder after the save, which would reveal a second
        // working copy left behind.
        std::set<std::string> leftFiles;
    };
    // The SerialNum cells name their records, which both runs share.
    const auto named = [this](std::vector<Row> list) {
        // Works on its own copy of the list, but looks the numbers up in the groups as they are at
        // the moment. It must be called in the run the list came from, before the next fresh().
        for (Row& row : list) {
            for (const int side : {kLeft, kRight}) {
                const int column = side == kLeft ? CDiffDlg::kColExperimentalSerial : CDiffDlg::kColControlSerial;
                std::string& cell = row.cells[static_cast<std::size_t>(column)];
                FwRecordController& group = *diff->controllerOfSide(side);
                // A cell of -1 is not looked up. It stays as it is, and so does a number the
                // side's group does not know.
                const int index = cell == "-1" ? -1 : group.indexOfSerialNum(std::stoi(cell));
                cell = index < 0 ? cell : std::string(group.getRecord(index).name);
            }
        }
        return list;
    };
    const auto run = [&](bool tableFirst) {
        fresh();
        const std::string table = write("left/match.csv", byteTable(kLeftRegisters));
        const std::string image = write("left/left.bin", leftImage());
        if (tableFirst) {
            loadTable(kLeft, table);
            loadImage(kLeft, image);
        } else {
            prompt.script({PromptAnswer::Yes});
            loadImage(kLeft, image);
            EXPECT_EQ(prompt.shown().size(), 1u) << "the offer";
        }
        loadTable(kRight, write("right/right.csv", byteTable(kRightRegisters)));
        loadImage(kRight, write("right/right.bin", rightImage()));
        // Removes the offer's question, which only one of the runs gets; otherwise the texts
        // compared later would differ for that reason alone.
        prompt.clear();

        Outcome out;
        diff->userClicked(CDiffDlg::kStartDiff);
        out.loaded = named(rows());
        // Alpha becomes 33 on the left and 44 on the right, Wide is copied to the right, then
        // Alpha back to the left. The left image ends with Alpha at 44 and its Wide untouched, one
        // changed byte in all.
        editBoth("Alpha", 33, 44);
        select({"Wide"});
        diff->userClicked(CDiffDlg::kCopyToControl);
        select({"Alpha"});
        diff->userClicked(CDiffDlg::kCopyToExperimental);
        out.edited = named(rows());
        // Read before the save, which stamps the working copy and would change what is compared
        // here.
        out.workingCopy = read(path("left/tmpBinary_left.bin"));
        // Saved outside the left folder, so that the listing below holds only what loading and
        // editing put there.
        prompt.scriptFiles({path("saved-left.bin")});
        diff->userClicked(CDiffDlg::kSaveExperimentalImage);
        out.saved = read(path("saved-left.bin"));
        out.texts = prompt.texts();
        out.editorRuns = prompt.modalRuns();
        for (const auto& entry : std::filesystem::directory_iterator(path("left")))
            out.leftFiles.insert(entry.path().filename().string());
        return out;
    };
    const Outcome tableFirst = run(true);
    // This run comes last because rowOf and dlg further down look at the dialog of the latest run.
    const Outcome imageFirst = run(false);

    // The image's values, not the table's defaults (Alpha 12 against 10).
    const int alpha = rowOf("Alpha");
    ASSERT_GE(alpha, 0);
    // Two of the three Alpha cells were serial numbers until named() replaced them; the third is
    // the row's name.
    EXPECT_EQ(imageFirst.loaded.at(static_cast<std::size_t>(alpha)),
              (Row{{std::to_string(alpha), "12", "Alpha", "12", "Alpha", "Alpha"}, CDiffDlg::kEqualColor}));
    EXPECT_EQ(imageFirst.loaded, tableFirst.loaded);
    // Edited and copied without a refusal, into the working copy, and saved.
    EXPECT_TRUE(imageFirst.texts.empty()) << imageFirst.texts.front();
    EXPECT_EQ(imageFirst.editorRuns, 1);
    EXPECT_EQ(imageFirst.edited, tableFirst.edited);
    EXPECT_EQ(imageFirst.edited.at(static_cast<std::size_t>(alpha)).cells[CDiffDlg::kColExperimentalValue], "44");
    EXPECT_EQ(imageFirst.workingCopy.substr(kStart, 0x10), with(leftImage(), {{0, 44}}).substr(kStart, 0x10));
    EXPECT_TRUE(sameBytes(imageFirst.workingCopy, tableFirst.workingCopy));
    EXPECT_TRUE(sameBytes(imageFirst.saved, tableFirst.saved));
    // Only the 16 register bytes are compared, since the save's stamps make the rest differ from
    // the copy read before it.
    EXPECT_EQ(imageFirst.saved.substr(kStart, 0x10), imageFirst.workingCopy.substr(kStart, 0x10));
    // One working copy: the first load's went when the image was loaded again.
    EXPECT_EQ(imageFirst.leftFiles, (std::set<std::string>{"left.bin", "match.csv", "tmpBinary_left.bin"}));
    EXPECT_EQ(imageFirst.leftFiles, tableFirst.leftFiles);
    // Taking the table loads the image again in place of the first load, not as a second image
    // beside it.
    EXPECT_EQ(dlg->experimental.imageCount(), 1);
}

// Taking an offered table means loading the image again, so a table that fails must leave the
// first load exactly as it was: same image, same selection, same working copy.
TEST_F(DiffTest, AnOfferedTableThatIsRefusedLeavesTheImageLoadedWithoutOne)
{
    write("left/broken.csv", "no register table\n");
    const std::string image = write("left/left.bin", leftImage());
    prompt.script({PromptAnswer::Yes});
    loadImage(kLeft, image);

    // The offer is the only message: the refusal of the table adds none of its own.
    ASSERT_EQ(prompt.shown().size(), 1u);
    // A file that is no register table is offered all the same, with the wording for no match.
    EXPECT_EQ(prompt.shown()[0].text, "Found file" + path("left/broken.csv") + ", read or not?");
    EXPECT_FALSE(dlg->experimental.isOfflineTableLoaded());
    EXPECT_TRUE(dlg->experimental.isBinLoaded());
    EXPECT_EQ(dlg->experimental.imageCount(), 1);
    EXPECT_EQ(dlg->experimental.getSelectedBin(0), 0);
    EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), leftImage()));
    // This is the name a second copy of left.bin gets while the first still exists, so its absence
    // shows that no extra load was left over.
    EXPECT_FALSE(std::filesystem::exists(path("left/tmpBinary_1_left.bin")));
}

// The table comes with the second image, when a.bin is already held without one. Each image held
// must then pass the table's checks by itself: one that fails drops out with a message and does
// not take the others along.
TEST_F(DiffTest, ASideThatTakesTheOfferedTableKeepsEveryImageItHeld)
{
    const std::string bits = "Lundrax,,,,,\n\nStart Address,00001000,,ID Address,00000f00,16,MainCodeID,00 01 02 00,"
                             "BuildTime,2026.1115.0915\n"
                             "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                             "////General\n0x00000000,0,8,Alpha,10,,\n";
    // A bit table takes only images whose main-code id ends in 1.
    struct Case {
        const char* what;
        std::string table;         // left/match.csv, written after a.bin is loaded
        Bytes a;
        bool removeA;              // a.bin is gone when the table comes
        std::vector<std::string> names;   // the side's images afterwards
        std::vector<std::string> messages;
        bool tableLoaded;
    };
    // The id ends in 1, so b.bin passes the bit table too and stays in every case; only the fate
    // of a.bin varies.
    const Bytes b = imageWithIdentity({0, 1, 2, 1}, {});
    const Case cases[] = {
        {"both come back", byteTable(kLeftRegisters), with(b, {{0, 33}}), false, {"a.bin", "b.bin"}, {}, true},
        {"a.bin removed", byteTable(kLeftRegisters), with(b, {{0, 33}}), true, {"b.bin"},
         {"Can not open the firmware image " + path("left/a.bin") + "."}, true},
        {"a.bin's main-code id refused", bits, imageWithIdentity({0, 1, 2, 0}, {}), false, {"b.bin"},
         {"The image a.bin is no longer loaded:\nThe last byte of MainCodeID in Bin is not equal to 1!"}, true},
        {"the table refused", "no register table\n", with(b, {{0, 33}}), false, {"a.bin", "b.bin"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        std::filesystem::remove(path("left/match.csv"));
        loadImage(kLeft, write("left/a.bin", c.a));
        ASSERT_TRUE(prompt.shown().empty()) << "no table to offer yet";
        // Written only now, so that a.bin was loaded without an offer and is held without a table
        // when b.bin brings one.
        write("left/match.csv", c.table);
        if (c.removeA)
            std::filesystem::remove(path("left/a.bin"));
        prompt.script({PromptAnswer::Yes});
        loadImage(kLeft, write("left/b.bin", b));

        std::vector<std::string> texts = prompt.texts();
        ASSERT_FALSE(texts.empty());
        // The start of the question depends on how well the identities match, which differs
        // between the cases, so only its end is checked. The question is then removed to leave
        // just the messages about the images.
        EXPECT_NE(texts.front().find(path("left/match.csv") + ", read or not?"), std::string::npos) << texts.front();
        texts.erase(texts.begin());
        EXPECT_EQ(texts, c.messages);
        FwRecordController& side = dlg->experimental;
        EXPECT_EQ(side.isOfflineTableLoaded(), c.tableLoaded);
        EXPECT_EQ(side.binNames, c.names);
        // Each came back with its own values, read through the table.
        if (c.tableLoaded && c.names.size() == 2) {
            const FwRecord alpha = side.getRecord(side.getRecordTable()->indexOfName("Alpha"));
            // One value per image, in the order they were loaded: 33 from a.bin, and 12 from
            // b.bin, which keeps leftImage's Alpha.
            EXPECT_EQ(alpha.values, (std::vector<int>{33, 12}));
        }
    }
}

TEST_F(DiffTest, EachSideSavesItsOwnImage)
{
    // Without an image there is nothing to save.
    dlg->userClicked(CDiffDlg::kSaveExperimentalImage);
    dlg->userClicked(CDiffDlg::kSaveControlImage);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>(2, "Please load the FW Bin file first."));
    // The refusal comes before the file dialog, so the user is not asked for a name in vain.
    EXPECT_TRUE(prompt.fileRequests().empty());

    fresh();
    loadBoth();
    // Changes the control image alone. Were the sides mixed up on saving, the 0xFF would turn up
    // in saved-left.bin or be absent from saved-right.bin.
    dlg->list().selectOnly({rowOf("Wide")});
    dlg->userClicked(CDiffDlg::kCopyToControl);
    ASSERT_TRUE(prompt.texts().empty());
    // Drops the file requests of the four loads, leaving only the two saves to be counted.
    prompt.clear();

    prompt.scriptFiles({path("saved-right.bin")});
    dlg->userClicked(CDiffDlg::kSaveControlImage);
    prompt.scriptFiles({path("saved-left.bin")});
    dlg->userClicked(CDiffDlg::kSaveExperimentalImage);
    // The save stamps the build count and time into the working copy, which
    // then becomes the saved image.
    const Bytes savedRight = read(path("saved-right.bin"));
    EXPECT_TRUE(sameBytes(savedRight, read(path("right/tmpBinary_right.bin"))));
    // The stamps lie outside these 16 bytes, so the registers can be compared with exact values
    // although the file as a whole has changed.
    EXPECT_EQ(savedRight.substr(kStart, 0x10), with(rightImage(), {{0xF, 0xFF}}).substr(kStart, 0x10));
    EXPECT_TRUE(sameBytes(read(path("saved-left.bin")), read(path("left/tmpBinary_left.bin"))));
    EXPECT_EQ(read(path("saved-left.bin")).substr(kStart, 0x10), leftImage().substr(kStart, 0x10));
    const FakeUserPrompt::FileRequest save{FakeUserPrompt::FileDialog::Save, "Save Bin File",
                                           " FW Bin File(*.bin)|*.bin||", "bin", ".bin"};
    EXPECT_EQ(prompt.fileRequests(), (std::vector<FakeUserPrompt::FileRequest>{save, save}));
    EXPECT_TRUE(prompt.texts().empty());

    // Cancelled: nothing; a file that cannot be written: the message.
    dlg->userClicked(CDiffDlg::kSaveControlImage);
    prompt.scriptFiles({path("no-such-folder/saved.bin")});
    dlg->userClicked(CDiffDlg::kSaveControlImage);
    // Two clicks but one message: the cancelled dialog passes in silence.
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Save Bin file failed!"});
    EXPECT_FALSE(std::filesystem::exists(path("no-such-folder")));
}

// A side's table loaded again over its image, with a table the side refuses
// in between or not: the image is read again from its working copy, the
// edit made before with it (still unsaved), and the side's Save writes the
// image as it held it but for the edit and the stamps of a save.
TEST_F(DiffTest, ATableLoadedAgainOverASidesImageReadsTheImageAgain)
{
    const Bytes original = read(fixturePath("offline_bits.bin"));
    for (const bool refusedBetween : {false, true}) {
        SCOPED_TRACE(refusedBetween ? "a refused table in between" : "the table again");
        fresh();
        for (const char* side : {"left", "right"}) {
            // Each side gets its own copies of the fixture files, in its own folder, so that the
            // sides share neither a file nor a working copy.
            write(std::string(side) + "/bits.csv", read(fixturePath("offline_bits.csv")));
            write(std::string(side) + "/bits.bin", original);
        }
        loadTable(kLeft, path("left/bits.csv"));
        loadImage(kLeft, path("left/bits.bin"));
        loadTable(kRight, path("right/bits.csv"));
        loadImage(kRight, path("right/bits.bin"));
        diff->userClicked(CDiffDlg::kStartDiff);
        // Different values on the two sides, so that a value read back from the wrong side would
        // show.
        editBoth("ScanRate", 121, 122);
        if (refusedBetween)
            loadTable(kLeft, write("left/notes.csv", "no table\n"));
        loadTable(kLeft, path("left/bits.csv"));
        // Covers the edit and all the loads since the start, so the refused table in between must
        // not bring up a message either.
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        // The list is built anew from the reloaded records, so that the 121 below comes from the
        // image and is not a cell left from the edit.
        diff->userClicked(CDiffDlg::kStartDiff);
        ASSERT_GE(rowOf("ScanRate"), 0);
        EXPECT_EQ(diff->list().cell(rowOf("ScanRate"), CDiffDlg::kColExperimentalValue), "121");
        // Reading the image again must not make it count as saved, or closing the window would
        // drop the edit without a question.
        EXPECT_EQ(diff->experimental.unsavedImageNames(), std::vector<std::string>{"bits.bin"});

        prompt.scriptFiles({path("left/saved.bin")});
        diff->userClicked(CDiffDlg::kSaveExperimentalImage);
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const Bytes saved = read(path("left/saved.bin"));
        // ScanRate: the low byte of the word at 0xc100, big-endian.
        EXPECT_TRUE(sameBytes(saved, savedImage(original, saved, diff->experimental, {{0xc103, 121}})));
    }
}
