// A saved image is the image as loaded, plus every edit the window took,
// plus the save's stamps, byte for byte, and a burned working copy the same
// without the stamps: also when the working copy missed a write (cut short
// behind the program's back, or a write that failed) and the save, the burn
// or a table loaded again brought it back in step, and after an on-line
// table was loaded over it. Order bytes that read as -1 (no pin on the image's chip, or an
// entry beyond the panel) are nobody's edit and keep their bytes.

#include "app/model/dialogs/FwIdEditForm.h"
#include "platform/Paths.h"
#include "tests/app/model/SavedImage.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"
#include "tests/tools/StandInTool.h"

#include <functional>
#include <map>

namespace {

struct Edit {
    const char* name;
    int value;
    long at;   // the byte the value goes into
};

// An image, the table it is loaded under, the order rows that read -1 in it
// and two edits of other records.
struct ImageCase {
    const char* what;
    bool pinOrderTable;   // the pin-order table; otherwise the example pin table
    std::map<long, unsigned char> bytes;   // changed in the image before the load
    std::vector<const char*> minusOne;
    Edit first, second;
};

const ImageCase kImages[] = {
    {"an Rx order byte the chip has no pin for",
     false,
     {{0x9F00, 0x29}, {0x8008, 0x02}, {0x8009, 0x00}, {0x800A, 0x03}, {0x800B, 0x01}},
     {"ItoOrder2"},
     {"HoverDebounce", 7, 0x8016},
     {"TouchLevel", 61, 0x8004}},
    {"a Tx order byte the chip has no pin for",
     false,
     {{0x800E, 0x30}},
     {"TxOrder2"},
     {"HoverDebounce", 7, 0x8016},
     {"TouchLevel", 61, 0x8004}},
    {"order entries beyond the panel",
     true,
     {},
     {"ItoOrder[6]", "ItoOrder[7]", "TxOrder[4]", "TxOrder[5]"},
     {"ItoLines", 7, 0x8002},
     {"MAX_W_SIZE", 2, 0x8004}},
};

// How the working copy misses a write.
enum class Miss {
    None,         // it does not: the edits go in as they are made
    Cut,          // the first edit goes in; the copy is then cut short, the
                  // second edit kept for the save, and the copy put back
    FailedWrite,  // the first edit's write fails (a file-size limit); the
                  // second goes in once writing is possible again
};

// What comes after the missed write.
enum class Then {
    Save,             // Save, in place
    TableAgainSave,   // the table loaded again, then Save
    Burn,             // a burn hands the working copy to the update tool
};

class UneditedBytesTest : public CommandsTest {
protected:
    // The image of the case as a.bin, loaded under its table; its bytes.
    Bytes loadCase(const ImageCase& c)
    {
        const Bytes base = c.pinOrderTable ? pinImage(0x29, 0x29) : fileBytes(fixturePath("offline_pins.bin"));
        Bytes image = base;
        for (const auto& [at, byte] : c.bytes)
            image.at(static_cast<std::size_t>(at)) = byte;
        if (c.pinOrderTable) {
            loadPinOrderTable({image});
        } else {
            loadTable("offline_pins.csv");
            writeBytes(path("a.bin"), image);
            load(kLoadImages, {path("a.bin")});
        }
        return image;
    }

    // The case's table loaded again through its Load button.
    void loadTableAgain(const ImageCase& c)
    {
        load(kLoadOfflineTable, {path(c.pinOrderTable ? "pins.csv" : "offline_pins.csv")});
    }

    // Both edits of the case, the working copy missing a write as `miss`
    // says; what the user was told.
    Texts makeEdits(const ImageCase& c, Miss miss)
    {
        const std::string copy = dlg->controller.workBinPaths.at(0);
        Texts told;
        if (miss == Miss::FailedWrite) {
            FileSizeLimit limit(0x8000);
            EXPECT_TRUE(limit.held());
            editBinValue(c.first.name, c.first.value);
            told.push_back(cannotWrite());
        } else {
            editBinValue(c.first.name, c.first.value);
        }
        if (miss == Miss::Cut) {
            const Bytes before = fileBytes(copy);
            std::filesystem::resize_file(copy, 20480);
            editBinValue(c.second.name, c.second.value);
            told.push_back("The working copy of " + path("a.bin") + " changed size; nothing was written.");
            writeBytes(copy, before);
        } else {
            editBinValue(c.second.name, c.second.value);
        }
        return told;
    }

    std::string cannotWrite() const { return "Can not write the firmware image " + path("a.bin") + "."; }

    // The image with both edits of the case.
    static Bytes edited(Bytes image, const ImageCase& c)
    {
        for (const Edit& e : {c.first, c.second})
            image.at(static_cast<std::size_t>(e.at)) = static_cast<unsigned char>(e.value);
        return image;
    }

    // The stand-in update tool as both the plain and the cascade tool; it
    // records its run in record.txt.
    void useStandInTool()
    {
        writeFile("offlinetool.ini", standInToolSettings());
        std::filesystem::create_directories(path("program"));
    }
    CLundraxDlg& startedForBurns()
    {
        CLundraxDlg& d = started();
        d.controller.toolFolder = path("program");
        return d;
    }

    // Burning makes the program's folder the current one.
    struct RestoreCurrentDir {
        std::string dir = platform::currentDir();
        ~RestoreCurrentDir() { platform::setCurrentDir(dir); }
    } restoreCurrentDir;
    platform::ScopedSleep noPause{[](int) {}};   // the cascade's pause before its message
    StandInSettings standIn{path("record.txt")};
};

TEST_F(UneditedBytesTest, AfterAMissedWriteTheImageGetsOnlyWhatTheWindowChanged)
{
    useStandInTool();
    for (const ImageCase& c : kImages) {
        for (const Miss miss : {Miss::None, Miss::Cut, Miss::FailedWrite}) {
            for (const Then then : {Then::Save, Then::TableAgainSave, Then::Burn}) {
                SCOPED_TRACE(std::string(c.what) + ", missed write " + std::to_string(static_cast<int>(miss))
                             + ", then " + std::to_string(static_cast<int>(then)));
                CLundraxDlg& d = startedForBurns();
                prompt.clear();
                const Bytes original = loadCase(c);
                ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
                for (const char* name : c.minusOne)
                    ASSERT_EQ(shownValue(name, 0), "-1") << name;
                const Texts told = makeEdits(c, miss);
                EXPECT_EQ(prompt.texts(), told);
                prompt.clear();

                if (then == Then::TableAgainSave) {
                    loadTableAgain(c);
                    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
                }
                EXPECT_EQ(shownValue(c.first.name, 0), std::to_string(c.first.value));
                EXPECT_EQ(shownValue(c.second.name, 0), std::to_string(c.second.value));
                for (const char* name : c.minusOne)
                    EXPECT_EQ(shownValue(name, 0), "-1") << name;

                if (then == Then::Burn) {
                    std::filesystem::remove(path("record.txt"));
                    click(kBurnFirmware);
                    EXPECT_EQ(prompt.texts(), Texts{"Update Firmware Success !"});
                    EXPECT_TRUE(exists("record.txt"));
                    // What the tool was given: the working copy, no stamps.
                    EXPECT_TRUE(sameImageBytes(fileBytes(d.controller.workBinPaths.at(0)), edited(original, c)));
                    continue;
                }
                click(kSaveImages);
                EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
                const Bytes saved = bytes("a.bin");
                EXPECT_TRUE(sameImageBytes(saved, savedImage(edited(original, c), saved, d.controller)));
                EXPECT_TRUE(d.controller.unsavedImageNames().empty());
            }
        }
    }
}

// A working copy that still cannot be written stops the save, the burn and
// the table load that would read it again, each with a word; the edits stay
// shown, and once writing is possible again the save writes them.
TEST_F(UneditedBytesTest, ACopyThatStillCannotBeWrittenStopsSaveBurnAndTableLoad)
{
    useStandInTool();
    const ImageCase& c = kImages[0];
    CLundraxDlg& d = startedForBurns();
    const Bytes original = loadCase(c);
    {
        FileSizeLimit limit(0x8000);
        ASSERT_TRUE(limit.held());
        editBinValue(c.first.name, c.first.value);
        editBinValue(c.second.name, c.second.value);
        EXPECT_EQ(prompt.texts(), Texts{cannotWrite()});

        const struct {
            int button;
            Texts told;
        } actions[] = {
            {kSaveImages, {"Save a.bin file failed! "}},
            {kBurnFirmware, {cannotWrite()}},
            {kLoadOfflineTable, {cannotWrite()}},
        };
        for (const auto& a : actions) {
            SCOPED_TRACE(a.button);
            prompt.clear();
            if (a.button == kLoadOfflineTable)
                loadTableAgain(c);
            else
                click(a.button);
            EXPECT_EQ(prompt.texts(), a.told);
            EXPECT_FALSE(exists("record.txt"));
            EXPECT_EQ(bytes("a.bin"), original);
            EXPECT_EQ(shownValue(c.first.name, 0), std::to_string(c.first.value));
            EXPECT_EQ(shownValue(c.second.name, 0), std::to_string(c.second.value));
            EXPECT_EQ(d.controller.unsavedImageNames(), Texts{"a.bin"});
        }
    }
    prompt.clear();
    click(kSaveImages);
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    const Bytes saved = bytes("a.bin");
    EXPECT_TRUE(sameImageBytes(saved, savedImage(edited(original, c), saved, d.controller)));
}

// The on-line table's fields change no value an image holds: loaded over an
// image, it writes nothing into it, not even an order entry it names.
TEST_F(UneditedBytesTest, AnOnLineTableLoadedOverAnImageWritesNothingIntoIt)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        const Bytes original = loadCase(c);
        const std::string copy = d.controller.workBinPaths.at(0);
        std::string online = TempFiles::read(fixturePath("online.csv"));
        std::string orders;
        for (const char* name : c.minusOne)
            orders += std::string("char ") + name + ",0x00000030,0,1,order\n";
        online.insert(online.find("////Raw"), orders);
        prompt.clear();
        load(kLoadOnlineTable, {files.write("online.csv", online)});
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        EXPECT_TRUE(sameImageBytes(fileBytes(copy), original));
        EXPECT_TRUE(d.controller.unsavedImageNames().empty());
        for (const char* name : c.minusOne)
            EXPECT_EQ(shownValue(name, 0), "-1") << name;
        // An edit afterwards is saved alone.
        editBinValue(c.first.name, c.first.value);
        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const Bytes saved = bytes("a.bin");
        EXPECT_TRUE(sameImageBytes(
            saved, savedImage(original, saved, d.controller, {{c.first.at, static_cast<unsigned char>(c.first.value)}})));
    }
}

// A working copy cut short takes no identity: Edit ID is refused before its
// form opens, as a save is, and choosing the image reads no identity from
// it. Once the copy is back, a save holds the identity the image had, or the
// edit made before the cut.
TEST_F(UneditedBytesTest, AWorkingCopyCutShortTakesNoIdentity)
{
    auto typeVendor = [this](const std::string& vendor) {
        prompt.scriptModal([vendor](ModalForm& modal) {
            auto& form = dynamic_cast<FwIdEditForm&>(modal);
            form.initDialog();
            form.setFieldText(FwIdField::ItoVendor, vendor);
            form.focusOut(FwIdField::ItoVendor);
            return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        click(kEditId);
    };
    const struct {
        const char* what;
        bool editFirst;   // the vendor edited before the cut
        std::function<void()> whileCut;
        bool refused;
    } cases[] = {
        {"Edit ID", false, [&] { typeVendor("QX"); }, true},
        {"Edit ID after an edit", true, [&] { typeVendor("QY"); }, true},
        {"the image chosen", false, [this] { choose(kImageCombo, 1); }, false},
        {"the image chosen after an edit", true, [this] { choose(kImageCombo, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        Bytes expected = loadCase({"the example image", false, {}, {}, {}, {}});
        if (c.editFirst) {
            typeVendor("QX");
            ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
            expected.at(0x9F04) = 'Q';
            expected.at(0x9F05) = 'X';
            expected.at(0x9F06) = 0;
            expected.at(0x9F07) = 0;
        }
        const std::string copy = d.controller.workBinPaths.at(0);
        const Bytes before = fileBytes(copy);
        std::filesystem::resize_file(copy, 20480);
        prompt.clear();
        c.whileCut();
        EXPECT_EQ(prompt.texts(),
                  c.refused ? Texts{"The working copy of " + path("a.bin") + " changed size; nothing was written."}
                            : Texts{});
        EXPECT_EQ(prompt.modalRuns(), 0);
        writeBytes(copy, before);

        prompt.clear();
        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const Bytes saved = bytes("a.bin");
        EXPECT_TRUE(sameImageBytes(saved, savedImage(expected, saved, d.controller)));
    }
}

} // namespace
