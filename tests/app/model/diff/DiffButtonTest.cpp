// The main dialog's Diff button: each press opens a comparison window of its
// own beside the dialog, and the window's working copies never touch the
// dialog's, also for the same image, and go when the window closes.

#include "tests/app/model/diff/DiffTestSupport.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

#include <filesystem>

using namespace difftest;

namespace {

class DiffButtonTest : public MainDialogTest {
protected:
    void TearDown() override
    {
        prompt.closeWindows();
        MainDialogTest::TearDown();
    }

    CDiffDlg* window(std::size_t i) const { return prompt.window<CDiffDlg>(i); }
};

} // namespace

TEST_F(DiffButtonTest, EachPressOpensAWindowOfItsOwn)
{
    CLundraxDlg& d = started();
    EXPECT_TRUE(d.dispatch(kDiff, ControlEvent::Clicked));
    d.userClicked(kDiff);
    ASSERT_EQ(prompt.windowCount(), 2u);
    ASSERT_NE(window(0), nullptr);
    ASSERT_NE(window(1), nullptr);
    EXPECT_NE(window(0), window(1));
    for (std::size_t i = 0; i < 2; ++i) {
        CDiffDlg& w = *window(i);
        // Set up, empty, reading the dialog's settings file.
        EXPECT_EQ(w.list().columnCount(), 6);
        EXPECT_EQ(w.list().rowCount(), 0);
        EXPECT_NE(w.experimental.favoritePage, nullptr);
        EXPECT_FALSE(w.experimental.isAnyTableLoaded());
        EXPECT_EQ(w.experimental.settingsFile, d.controller.settingsFile);
        EXPECT_EQ(w.control.settingsFile, d.controller.settingsFile);
    }
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DiffButtonTest, TheSameImageInTheDialogAndAWindowKeepsTwoWorkingCopies)
{
    CLundraxDlg& d = started();
    const std::string table = files.write("left.csv", byteTable(kLeftRegisters));
    const std::string image = files.write("left.bin", leftImage());
    ASSERT_TRUE(d.controller.loadOfflineTable(table.c_str()));
    d.controller.setBinSelection(1);
    ASSERT_TRUE(d.controller.loadBin(image.c_str()));

    d.userClicked(kDiff);
    CDiffDlg& w = *window(0);
    w.experimental.toolFolder = files.dir();
    w.control.toolFolder = files.dir();
    for (const int load : {CDiffDlg::kLoadExperimentalTable, CDiffDlg::kLoadControlTable}) {
        prompt.scriptFiles({table});
        w.userClicked(load);
    }
    for (const int load : {CDiffDlg::kLoadExperimentalImage, CDiffDlg::kLoadControlImage}) {
        prompt.scriptFiles({image});
        w.userClicked(load);
    }
    w.userClicked(CDiffDlg::kStartDiff);
    ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();

    // The dialog edits Alpha in its copy, the window Beta on both sides.
    const int alpha = d.controller.getRecordTable()->indexOfName("Alpha");
    FwRecord r = d.controller.getRecord(alpha);
    r.values.at(0) = 99;
    d.controller.getRecordTable()->setRecord(alpha, r, true);
    int beta = -1;
    for (int row = 0; row < w.list().rowCount(); ++row) {
        if (w.list().cell(row, CDiffDlg::kColName) == "Beta")
            beta = row;
    }
    w.setDiffValue(beta, CDiffDlg::kExperimentalSide, 51);
    w.setDiffValue(beta, CDiffDlg::kControlSide, 52);

    const std::string dialogCopy = files.path("tmpBinary_left.bin");
    const std::string experimentalCopy = files.path("tmpBinary_1_left.bin");
    const std::string controlCopy = files.path("tmpBinary_2_left.bin");
    EXPECT_TRUE(sameBytes(TempFiles::read(dialogCopy), with(leftImage(), {{0, 99}})));
    EXPECT_TRUE(sameBytes(TempFiles::read(experimentalCopy), with(leftImage(), {{1, 51}})));
    EXPECT_TRUE(sameBytes(TempFiles::read(controlCopy), with(leftImage(), {{1, 52}})));

    // Closing the window takes its copies; the dialog's stays as it was.
    prompt.closeWindow(0);
    EXPECT_EQ(prompt.windowCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(experimentalCopy));
    EXPECT_FALSE(std::filesystem::exists(controlCopy));
    EXPECT_TRUE(sameBytes(TempFiles::read(dialogCopy), with(leftImage(), {{0, 99}})));
    EXPECT_TRUE(sameBytes(TempFiles::read(image), leftImage()));

    // The dialog goes on writing its copy.
    r.values.at(0) = 98;
    d.controller.getRecordTable()->setRecord(alpha, r, true);
    EXPECT_TRUE(sameBytes(TempFiles::read(dialogCopy), with(leftImage(), {{0, 98}})));
}
