// Closing the main dialog (the window's close and Esc) while loaded images
// hold changes that are not saved: the user is asked first, and No keeps the
// dialog, its working copies and their changes. Whatever changes a working
// copy counts, a save takes the image out of the question, and what leaves
// the bytes as they were counts for nothing.

#include "app/model/settings/SettingsKeys.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"

#include <functional>

namespace {

// The question naming one image, or several joined by ", ".
std::string question(const std::string& names)
{
    if (names.find(", ") == std::string::npos)
        return "The image " + names + " has changes that are not saved. Close anyway?";
    return "The images " + names + " have changes that are not saved. Close anyway?";
}

class CloseQuestionTest : public CommandsTest {
protected:
    // The pins table with two copies of its image, a.bin and b.bin, every
    // image selected.
    void loadTwoImages()
    {
        started();
        loadTable("offline_pins.csv");
        loadImages("offline_pins.bin", {"a.bin", "b.bin"});
        ASSERT_EQ(dlg->controller.imageCount(), 2);
        prompt.clear();
    }

    // Sets the record's value in the given images to one neither holds, as
    // an undoable edit.
    void change(const std::string& name, const std::vector<int>& images)
    {
        FwRecordController& c = dlg->controller;
        const int index = c.getRecordTable()->indexOfName(name);
        FwRecord r = c.getRecord(index);
        const int other = std::max(r.values.at(0), r.values.at(1)) + 1;
        for (const int image : images)
            r.values.at(static_cast<std::size_t>(image)) = other;
        c.editRecord(index, r);
    }

    // What Esc would ask now, the user answering No; empty when nothing is
    // asked (the dialog then ends).
    std::vector<std::string> askedOnEsc()
    {
        prompt.clear();
        prompt.script({PromptAnswer::No});
        dlg->onCancel();
        return prompt.texts();
    }
};

TEST_F(CloseQuestionTest, EveryChangeOfAWorkingCopyCountsUntilItsImageIsSaved)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"nothing", [] {}, {}},
        {"an edit of the second image", [this] { change("MaxX", {1}); },
         {question("b.bin")}},
        {"an edit of both", [this] { change("MaxX", {0, 1}); }, {question("a.bin, b.bin")}},
        {"a value stored again as it is",
         [this] {
             FwRecordController& c = dlg->controller;
             const int index = c.getRecordTable()->indexOfName("MaxX");
             c.editRecord(index, c.getRecord(index));
         },
         {}},
        {"the on-line table merged in", [this] { loadOnlineTable("online.csv"); }, {}},
        {"the defaults copied to the values",
         [this] {
             FwRecordController& c = dlg->controller;
             const int index = c.getRecordTable()->indexOfName("MaxX");
             FwRecord r = c.getRecord(index);
             r.defaultValue = std::max(r.values.at(0), r.values.at(1)) + 1;
             c.getRecordTable()->setRecord(index, r, false);
             click(kCopyDefaultAllToValue);
         },
         {question("a.bin, b.bin")}},
        {"a firmware-ID edit of the current image",
         [this] {
             FwRecordController& c = dlg->controller;
             FwIdRecord id = c.getFwIdRecord(0);
             id.versionId = (id.versionId + 1) & 0x7F;
             c.writeFwId(id);
         },
         {question("a.bin")}},
        {"an edit, then a save",
         [this] {
             change("MaxX", {0, 1});
             click(kSaveImages);
         },
         {}},
        {"an edit, a save, then Undo",
         [this] {
             change("MaxX", {0});
             click(kSaveImages);
             click(kUndo);
         },
         {question("a.bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadTwoImages();
        c.act();
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(askedOnEsc(), c.asked);
        EXPECT_EQ(dlg->window().ended, c.asked.empty());
    }
}

TEST_F(CloseQuestionTest, NoKeepsTheDialogAndTheChangeYesClosesAsEver)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "close");
        writeFile("offlinetool.ini", "[Configuration]\nMyFavorite=MaxX\n");
        loadTwoImages();
        const std::string settings = readFile("offlinetool.ini");
        dlg->controller.favoriteNames = {"MaxX", "MaxY"};
        change("MaxX", {0});
        const int edited = value("MaxX", 0);
        const Bytes copy = bytes("tmpBinary_a.bin");
        ASSERT_NE(copy, bytes("a.bin"));

        prompt.script({PromptAnswer::No});
        esc ? dlg->onCancel() : dlg->onClose();
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("a.bin")});
        EXPECT_EQ(prompt.shown().at(0).buttons, PromptButtons::YesNoDefaultNo);
        EXPECT_FALSE(dlg->window().ended);
        EXPECT_EQ(readFile("offlinetool.ini"), settings) << "the favourites are not written";
        EXPECT_EQ(bytes("tmpBinary_a.bin"), copy);
        EXPECT_EQ(value("MaxX", 0), edited);

        prompt.clear();
        prompt.script({PromptAnswer::Yes});
        esc ? dlg->onCancel() : dlg->onClose();
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("a.bin")});
        EXPECT_TRUE(dlg->window().ended);
        EXPECT_FALSE(dlg->window().endedWithOk);
        if (esc)
            EXPECT_EQ(readFile("offlinetool.ini"), settings);
        else
            EXPECT_EQ(settings::OfflineToolKeys(path("offlinetool.ini")).myFavorite(), "MaxX#MaxY");
        dlg.reset();
        EXPECT_FALSE(exists("tmpBinary_a.bin"));
    }
}

TEST_F(CloseQuestionTest, ResetDiscardsWithoutAsking)
{
    loadTwoImages();
    change("MaxX", {0, 1});
    click(kReset);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_FALSE(exists("tmpBinary_a.bin"));
    EXPECT_TRUE(askedOnEsc().empty());
    EXPECT_TRUE(dlg->window().ended);
}

} // namespace
