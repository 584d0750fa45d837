// Closing the comparison window while a group's image holds changes that are
// not saved: the user is asked first, and No keeps the window with its
// working copies and their changes. The main dialog, whose end takes the
// comparison windows with it, asks about theirs too.

#include "tests/app/model/diff/DiffTestSupport.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

using namespace difftest;

namespace {

// The question naming one image, or several joined by ", ".
std::string question(const std::string& names)
{
    if (names.find(", ") == std::string::npos)
        return "The image " + names + " has changes that are not saved. Close anyway?";
    return "The images " + names + " have changes that are not saved. Close anyway?";
}

} // namespace

TEST_F(DiffTest, ClosingAsksAboutTheGroupsImagesWithChangesNotSaved)
{
    // Loaded and compared, nothing changed: no question.
    loadBoth();
    EXPECT_TRUE(dlg->onClose());
    EXPECT_TRUE(prompt.texts().empty());

    // An edit of both values changes both groups' images.
    fresh();
    loadBoth();
    editBoth("Alpha", 33, 44);
    prompt.clear();
    prompt.script({PromptAnswer::No});
    EXPECT_FALSE(dlg->onClose());
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, question("left.bin, right.bin"));
    EXPECT_EQ(prompt.shown()[0].buttons, PromptButtons::YesNoDefaultNo);
    // Kept: the copies with their edits, the list as it was.
    EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), with(leftImage(), {{0, 33}})));
    EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), {{0, 44}})));
    EXPECT_EQ(dlg->list().cell(rowOf("Alpha"), CDiffDlg::kColControlValue), "44");

    // A save takes its group's image out of the question.
    prompt.clear();
    prompt.scriptFiles({path("saved-left.bin")});
    dlg->userClicked(CDiffDlg::kSaveExperimentalImage);
    prompt.script({PromptAnswer::No});
    EXPECT_FALSE(dlg->onClose());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("right.bin")});

    // A copy across is a change of the image it goes into.
    prompt.clear();
    prompt.scriptFiles({path("saved-right.bin")});
    dlg->userClicked(CDiffDlg::kSaveControlImage);
    EXPECT_TRUE(dlg->onClose());
    select({"Wide"});
    dlg->userClicked(CDiffDlg::kCopyToExperimental);
    prompt.script({PromptAnswer::Yes});
    EXPECT_TRUE(dlg->onClose());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("left.bin")});

    // Yes: the window goes, with its working copies.
    dlg.reset();
    EXPECT_FALSE(std::filesystem::exists(path("left/tmpBinary_left.bin")));
    EXPECT_TRUE(sameBytes(read(path("saved-left.bin")).substr(kStart, 0x10),
                          with(leftImage(), {{0, 33}}).substr(kStart, 0x10)));
}

TEST_F(DiffTest, TheSameImageInBothGroupsIsNamedOnce)
{
    const std::string image = write("left/left.bin", leftImage());
    const std::string table = write("left/left.csv", byteTable(kLeftRegisters));
    for (const int side : {kLeft, kRight}) {
        loadTable(side, table);
        loadImage(side, image);
    }
    dlg->userClicked(CDiffDlg::kStartDiff);
    dlg->setDiffValue(rowOf("Beta"), CDiffDlg::kExperimentalSide, 51);
    dlg->setDiffValue(rowOf("Beta"), CDiffDlg::kControlSide, 52);
    prompt.clear();
    prompt.script({PromptAnswer::No});
    EXPECT_FALSE(dlg->onClose());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("left.bin")});
}

TEST_F(MainDialogTest, TheMainDialogAsksAboutTheImagesOfTheComparisonWindowsOpen)
{
    CLundraxDlg& d = started();
    d.userClicked(kDiff);
    d.userClicked(kDiff);
    ASSERT_EQ(prompt.windowCount(), 2u);
    CDiffDlg& w = *prompt.window<CDiffDlg>(1);
    const std::string table = files.write("left.csv", byteTable(kLeftRegisters));
    const std::string image = files.write("left.bin", leftImage());
    ASSERT_TRUE(w.control.loadOfflineTable(table.c_str()));
    w.control.setBinSelection(1);
    ASSERT_TRUE(w.control.loadBin(image.c_str()));
    const int alpha = w.control.getRecordTable()->indexOfName("Alpha");
    FwRecord r = w.control.getRecord(alpha);
    r.values.at(0) = 99;
    w.control.getRecordTable()->setRecord(alpha, r, true);

    prompt.script({PromptAnswer::No});
    d.onCancel();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{question("left.bin")});
    EXPECT_FALSE(d.window().ended);

    // Once that window is gone nothing is left to ask about.
    prompt.clear();
    prompt.closeWindow(1);
    d.onCancel();
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_TRUE(d.window().ended);
    prompt.closeWindows();
}
