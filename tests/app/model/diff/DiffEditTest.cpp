// Editing a row and copying values across: exactly the words of the shown
// image change in the right side's working copy (whole files compared), and
// what cannot be edited or copied is refused with its message.

#include "app/model/dialogs/DiffParmEditForm.h"
#include "tests/app/model/diff/DiffTestSupport.h"

#include <climits>
#include <optional>
#include <tuple>

using namespace difftest;

namespace {

using Changes = std::map<std::size_t, unsigned char>;

struct EditCase {
    const char* what;
    const char* row;               // name shown; "name#2" its second row
    std::optional<std::pair<int, int>> shownInEditor;   // none: the editor does not open
    PromptAnswer answer;
    std::pair<int, int> typed;     // experiment value, control value
    const char* message;           // nullptr: none
    Changes left;
    Changes right;
    std::pair<std::string, std::string> cells;   // the row's two value texts after
};

const EditCase kEditCases[] = {
    {"pair", "Alpha", {{12, 12}}, PromptAnswer::Ok, {33, 44}, nullptr, {{0, 33}}, {{0, 44}}, {"33", "44"}},
    {"four bytes, signed", "Wide", {{-1, -2}}, PromptAnswer::Ok, {-3, 0x01020304}, nullptr,
     {{0xF, 0xFD}}, {{0xC, 1}, {0xD, 2}, {0xE, 3}, {0xF, 4}}, {"-3", "16909060"}},
    {"cancelled", "Alpha", {{12, 12}}, PromptAnswer::Cancel, {33, 44}, nullptr, {}, {}, {"12", "12"}},
    // A side without a record in the row takes nothing; its text stays empty.
    {"experimental only", "OnlyLeft", {{9, 0}}, PromptAnswer::Ok, {1, 2}, nullptr, {{4, 1}}, {}, {"1", ""}},
    {"control only", "OnlyRight", {{0, 3}}, PromptAnswer::Ok, {99, 4}, nullptr, {}, {{4, 4}}, {"", "4"}},
    {"second of a name", "Beta#2", {{0, 22}}, PromptAnswer::Ok, {5, 23}, nullptr, {}, {{5, 23}}, {"", "23"}},
    {"define", "EN_X", std::nullopt, PromptAnswer::Ok, {0, 1}, "The Param. is uneditable!!", {}, {}, {"1", "0"}},
};

} // namespace

TEST_F(DiffTest, EditingARowSetsTheShownImagesOfBothSides)
{
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        fresh();
        loadBoth();
        std::string name = c.row;
        int nth = 0;
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "#2") == 0) {
            name.resize(name.size() - 2);
            nth = 1;
        }
        const int row = rowOf(name, nth);
        ASSERT_GE(row, 0);
        dlg->list().selectOnly({row});
        std::optional<std::pair<int, int>> shown;
        prompt.scriptModal([&](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            shown = std::make_pair(editor.experimentValue, editor.controlValue);
            editor.experimentValue = c.typed.first;
            editor.controlValue = c.typed.second;
            return c.answer;
        });
        dlg->userDoubleClicked();

        EXPECT_EQ(shown, c.shownInEditor);
        EXPECT_EQ(prompt.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), with(leftImage(), c.left)));
        EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), c.right)));
        EXPECT_EQ(dlg->list().cell(row, CDiffDlg::kColExperimentalValue), c.cells.first);
        EXPECT_EQ(dlg->list().cell(row, CDiffDlg::kColControlValue), c.cells.second);
        // The user's images are never written by an edit.
        EXPECT_TRUE(sameBytes(read(path("left/left.bin")), leftImage()));
        EXPECT_TRUE(sameBytes(read(path("right/right.bin")), rightImage()));
    }
}

TEST(DiffParmEditFormTest, OkTakesOnlyValuesThatFitTheirFields)
{
    // Each side's field of n bits holds -2^(n-1) to 2^n - 1; 0 bits: no limit.
    struct Case {
        int experimentBits, controlBits;
        int experiment, control;
        const char* message;   // nullptr: accepted
    };
    const char* const left8 = "Experiment Value must be between -128 and 255.";
    const char* const right16 = "Control Value must be between -32768 and 65535.";
    const Case cases[] = {
        {8, 8, 255, -128, nullptr},
        {8, 8, 256, 0, left8},
        {8, 8, -129, 0, left8},
        {8, 16, 0, 65535, nullptr},
        {8, 16, 0, 65536, right16},
        {8, 16, 0, -32768, nullptr},
        {8, 16, 0, -32769, right16},
        {8, 16, 256, 65536, left8},
        {0, 0, 300, -300, nullptr},
        {32, 32, INT_MIN, INT_MAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.experiment) + " " + std::to_string(c.control));
        FakeUserPrompt prompt;
        DiffParmEditForm form(prompt);
        form.experimentBits = c.experimentBits;
        form.controlBits = c.controlBits;
        form.experimentValue = c.experiment;
        form.controlValue = c.control;
        EXPECT_EQ(form.okClicked(), c.message == nullptr);
        EXPECT_EQ(prompt.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(DiffTest, TheEditorLimitsEachSideToItsFieldAndWritesNothingOnARefusal)
{
    loadBoth();
    // The fields' widths the editor gets: bytes x 8, none for a side
    // without a record.
    const std::vector<std::tuple<std::string, int, int>> widths = {
        {"Alpha", 8, 8}, {"Gamma", 16, 16}, {"Wide", 32, 32}, {"OnlyLeft", 8, 0}, {"OnlyRight", 0, 8}};
    for (const auto& [name, left, right] : widths) {
        dlg->list().selectOnly({rowOf(name)});
        std::pair<int, int> bits;
        prompt.scriptModal([&](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            bits = {editor.experimentBits, editor.controlBits};
            return PromptAnswer::Cancel;
        });
        dlg->userDoubleClicked();
        EXPECT_EQ(bits, std::make_pair(left, right)) << name;
    }

    // Refused, the editor stays open: nothing is written until values that
    // fit are taken, and nothing at all when the user then cancels.
    const int gamma = rowOf("Gamma");
    dlg->list().selectOnly({gamma});
    for (const PromptAnswer closing : {PromptAnswer::Cancel, PromptAnswer::Ok}) {
        prompt.clear();
        prompt.scriptModal([&](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            editor.experimentValue = 1;
            editor.controlValue = 65536;
            EXPECT_FALSE(editor.okClicked());
            EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), leftImage()));
            EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), rightImage()));
            if (closing == PromptAnswer::Cancel)
                return closing;
            editor.controlValue = 65535;
            return editor.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        dlg->userDoubleClicked();
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Control Value must be between -32768 and 65535."});
    }
    EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), with(leftImage(), {{2, 0}, {3, 1}})));
    EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), {{2, 0xFF}, {3, 0xFF}})));
    EXPECT_EQ(dlg->list().cell(gamma, CDiffDlg::kColControlValue), "65535");
}

TEST_F(DiffTest, EditingWithoutASelectionDoesNothing)
{
    loadBoth();
    dlg->userDoubleClicked();
    EXPECT_EQ(prompt.modalRuns(), 0);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DiffTest, AnEditReachesTheImageTheRowShowsWhenASideHasTwo)
{
    loadBoth();
    // A second experimental image: the list shows it, and the edit goes into
    // its working copy alone.
    const Bytes second = with(leftImage(), {{0, 50}});
    loadImage(kLeft, write("left/second.bin", second));
    dlg->userClicked(CDiffDlg::kStartDiff);
    const int row = rowOf("Alpha");
    EXPECT_EQ(dlg->list().cell(row, CDiffDlg::kColExperimentalValue), "50");
    dlg->list().selectOnly({row});
    prompt.scriptModal([](ModalForm& form) {
        auto& editor = dynamic_cast<DiffParmEditForm&>(form);
        editor.experimentValue = 77;
        return PromptAnswer::Ok;
    });
    dlg->userDoubleClicked();

    EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_second.bin")), with(second, {{0, 77}})));
    EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), leftImage()));
    dlg->userClicked(CDiffDlg::kStartDiff);
    EXPECT_EQ(dlg->list().cell(rowOf("Alpha"), CDiffDlg::kColExperimentalValue), "77");
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DiffTest, ValuesNoImageHoldsCanBeNeitherEditedNorCopied)
{
    // Without images the rows show the defaults, which belong to no image.
    loadBoth(false);
    dlg->list().selectOnly({rowOf("Alpha")});
    dlg->userDoubleClicked();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"The Param. is uneditable!!"});
    EXPECT_EQ(prompt.modalRuns(), 0);
}

TEST_F(DiffTest, CopyingAcrossSetsTheOtherSideAndRefusesDefinesOnce)
{
    struct Case {
        int button;
        Changes left;
        Changes right;
        std::pair<std::string, std::string> wide;   // the Wide row's texts after
    };
    const Case cases[] = {
        {CDiffDlg::kCopyToControl, {}, {{0xF, 0xFF}}, {"-1", "-1"}},
        {CDiffDlg::kCopyToExperimental, {{0xF, 0xFE}}, {}, {"-2", "-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        fresh();
        loadBoth();
        // Wide differs; EN_X is a define; the one-sided rows have no record
        // on one of the sides; Alpha is equal already.
        dlg->list().selectOnly({rowOf("Alpha"), rowOf("Wide"), rowOf("EN_X"), rowOf("OnlyLeft"), rowOf("OnlyRight"),
                                rowOf("Beta", 1)});
        dlg->userClicked(c.button);
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Some Params are uncopyable!!"});
        EXPECT_TRUE(sameBytes(read(path("left/tmpBinary_left.bin")), with(leftImage(), c.left)));
        EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), c.right)));
        const int wide = rowOf("Wide");
        EXPECT_EQ(dlg->list().cell(wide, CDiffDlg::kColExperimentalValue), c.wide.first);
        EXPECT_EQ(dlg->list().cell(wide, CDiffDlg::kColControlValue), c.wide.second);
        EXPECT_EQ(dlg->rowBackground(wide), CDiffDlg::kEqualColor);
        // The one-sided rows keep their empty side.
        EXPECT_EQ(dlg->list().cell(rowOf("OnlyLeft"), CDiffDlg::kColControlValue), "");
        EXPECT_EQ(dlg->list().cell(rowOf("OnlyRight"), CDiffDlg::kColExperimentalValue), "");
    }
}

TEST_F(DiffTest, CopyingNeedsBothImagesAndIsQuietWithoutDefines)
{
    loadTable(kLeft, write("left/left.csv", byteTable(kLeftRegisters)));
    loadTable(kRight, write("right/right.csv", byteTable(kRightRegisters)));
    loadImage(kLeft, write("left/left.bin", leftImage()));
    dlg->userClicked(CDiffDlg::kCopyToControl);
    dlg->userClicked(CDiffDlg::kCopyToExperimental);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>(2, "Please load bin!"));

    prompt.clear();
    loadImage(kRight, write("right/right.bin", rightImage()));
    dlg->userClicked(CDiffDlg::kStartDiff);
    dlg->list().selectOnly({rowOf("Wide")});
    dlg->userClicked(CDiffDlg::kCopyToControl);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_TRUE(sameBytes(read(path("right/tmpBinary_right.bin")), with(rightImage(), {{0xF, 0xFF}})));
}
