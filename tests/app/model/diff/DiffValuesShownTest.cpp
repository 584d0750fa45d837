// After edits and copies, every value the comparison list shows is what its
// record holds and what its side saves: a copy refuses a number the target's
// field cannot hold, and rows that show one record (a name the experimental
// table holds twice pairs both with one control record) all follow it.

#include "tests/app/model/diff/DiffTestSupport.h"

#include <cstdlib>
#include <map>
#include <optional>

using namespace difftest;

namespace {

using Texts = std::vector<std::string>;

class DiffValuesShownTest : public DiffTest {
protected:
    // Loads both tables and an image on each side, then Start Diff.
    void loadSides(const std::string& leftRegisters, const Bytes& leftBin, const std::string& rightRegisters,
                   const Bytes& rightBin)
    {
        loadTable(kLeft, write("left/left.csv", byteTable(leftRegisters)));
        loadTable(kRight, write("right/right.csv", byteTable(rightRegisters)));
        loadImage(kLeft, write("left/left.bin", leftBin));
        loadImage(kRight, write("right/right.bin", rightBin));
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        diff->userClicked(CDiffDlg::kStartDiff);
    }

    FwRecordController& side(int s) const { return s == kLeft ? diff->experimental : diff->control; }

    // The file offset of a one-byte record.
    static std::size_t offsetOf(const FwRecord& r)
    {
        return kStart + std::strtoul(r.offlineAddress, nullptr, 16) + static_cast<std::size_t>(r.lsb);
    }

    // Every value cell shows what its record holds for the side's image, and
    // `file` of that side (its working copy unless told) holds that value
    // (one-byte records).
    void expectCellsShowRecords(const std::optional<std::pair<Bytes, Bytes>>& files = std::nullopt) const
    {
        const Bytes left = files ? files->first : read(path("left/tmpBinary_left.bin"));
        const Bytes right = files ? files->second : read(path("right/tmpBinary_right.bin"));
        for (int row = 0; row < diff->list().rowCount(); ++row) {
            for (const int s : {kLeft, kRight}) {
                const std::string& cell = diff->list().cell(row, s);
                const int serial = diff->serialOfRow(row, s);
                SCOPED_TRACE(diff->list().cell(row, CDiffDlg::kColName) + " row " + std::to_string(row) + " side "
                             + std::to_string(s));
                if (serial < 0) {
                    EXPECT_EQ(cell, "");
                    continue;
                }
                const FwRecord r = side(s).getRecord(side(s).indexOfSerialNum(serial));
                ASSERT_EQ(r.values.size(), 1u);
                EXPECT_EQ(cell, std::to_string(r.values[0]));
                const Bytes& bytes = s == kLeft ? left : right;
                if (r.bits == 1)
                    EXPECT_EQ(std::to_string(static_cast<unsigned char>(bytes.at(offsetOf(r)))), cell);
            }
        }
    }

    // The row's two value cells.
    std::pair<std::string, std::string> cells(int row) const
    {
        return {diff->list().cell(row, kLeft), diff->list().cell(row, kRight)};
    }

    // Double-clicks `row`; the editor's opening values, then `typed` and OK.
    std::pair<int, int> editRow(int row, std::pair<int, int> typed)
    {
        diff->list().selectOnly({row});
        std::pair<int, int> opened{-1, -1};
        prompt.scriptModal([&](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            opened = {editor.experimentValue, editor.controlValue};
            editor.experimentValue = typed.first;
            editor.controlValue = typed.second;
            return editor.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        diff->userDoubleClicked();
        return opened;
    }

    void copyRow(int row, int button)
    {
        diff->list().selectOnly({row});
        diff->userClicked(button);
    }

    Bytes saved(int s, const std::string& file)
    {
        prompt.scriptFiles({path(file)});
        diff->userClicked(s == kLeft ? CDiffDlg::kSaveExperimentalImage : CDiffDlg::kSaveControlImage);
        return read(path(file));
    }
};

// Gamma is one byte wide on the narrow side and two on the other; Alpha and
// Beta fit either way.
const std::string kWide = "////General\n"
                          "0x00000000,0,1,Alpha,10,,\n"
                          "0x00000000,1,1,Beta,20,,\n"
                          "0x00000000,2,2,Gamma,300,,\n";
const std::string kNarrow = "////General\n"
                            "0x00000000,0,1,Alpha,10,,\n"
                            "0x00000000,1,1,Beta,20,,\n"
                            "0x00000000,2,1,Gamma,3,,\n";

TEST_F(DiffValuesShownTest, ACopyTakesOnlyNumbersTheTargetsFieldCanHold)
{
    // Wide image: Alpha 12, Beta 20, Gamma 300. Narrow image: Alpha 11, Beta
    // 21, Gamma 5, and a byte after Gamma that no record of its side names.
    const Bytes wideBin = image({{0, 12}, {1, 20}, {2, 0x01}, {3, 0x2C}});
    const Bytes narrowBin = image({{0, 11}, {1, 21}, {2, 5}, {3, 0x77}});
    struct Case {
        int narrow;   // the side with the one-byte Gamma
        int button;
        bool refused;
    };
    const Case cases[] = {
        {kRight, CDiffDlg::kCopyToControl, true},
        {kLeft, CDiffDlg::kCopyToExperimental, true},
        {kRight, CDiffDlg::kCopyToExperimental, false},
        {kLeft, CDiffDlg::kCopyToControl, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.narrow == kLeft ? "experimental" : "control") + " narrow, button "
                     + std::to_string(c.button));
        fresh();
        const bool leftNarrow = c.narrow == kLeft;
        loadSides(leftNarrow ? kNarrow : kWide, leftNarrow ? narrowBin : wideBin, leftNarrow ? kWide : kNarrow,
                  leftNarrow ? wideBin : narrowBin);
        select({"Alpha", "Gamma", "Beta"});
        diff->userClicked(c.button);

        EXPECT_EQ(prompt.texts(), c.refused ? Texts{"Some Params are uncopyable!!"} : Texts{});
        const int gamma = rowOf("Gamma");
        const std::string wideGamma = c.refused ? "300" : "5";
        EXPECT_EQ(cells(gamma), leftNarrow ? std::make_pair(std::string("5"), wideGamma)
                                           : std::make_pair(wideGamma, std::string("5")));
        // The target takes Alpha and Beta, and Gamma only when it fits.
        const Bytes copied =
            c.refused ? with(narrowBin, {{0, 12}, {1, 20}}) : with(wideBin, {{0, 11}, {1, 21}, {2, 0}, {3, 5}});
        const std::string narrowCopy = leftNarrow ? "left/tmpBinary_left.bin" : "right/tmpBinary_right.bin";
        const std::string wideCopy = leftNarrow ? "right/tmpBinary_right.bin" : "left/tmpBinary_left.bin";
        EXPECT_TRUE(sameBytes(read(path(c.refused ? narrowCopy : wideCopy)), copied));
        EXPECT_TRUE(sameBytes(read(path(c.refused ? wideCopy : narrowCopy)), c.refused ? wideBin : narrowBin));
        expectCellsShowRecords();

        // Only Diff hides what is equal in the files: the refused row stays.
        prompt.clear();
        diff->userClicked(CDiffDlg::kOnlyDiff);
        EXPECT_TRUE(prompt.texts().empty());
        ASSERT_EQ(diff->list().rowCount(), c.refused ? 1 : 0);
        if (c.refused)
            EXPECT_EQ(diff->list().cell(0, CDiffDlg::kColName), "Gamma");
    }
}

// Beta once or twice on each side; each side's image holds Alpha 1, Beta 2
// (left) or 5 (right), Gamma 3, and the second Beta 4 or 6.
std::string betaRegisters(bool twice)
{
    return "////General\n"
           "0x00000000,0,1,Alpha,10,,\n"
           "0x00000000,1,1,Beta,20,,\n"
           "0x00000000,2,1,Gamma,30,,\n"
           + std::string(twice ? "0x00000004,0,1,Beta,21,,\n" : "");
}

TEST_F(DiffValuesShownTest, EveryRowShowingARecordFollowsItsEditsAndCopies)
{
    struct Case {
        const char* what;
        bool leftTwice, rightTwice;
        std::pair<int, int> secondRowOpens;   // the editor on the second Beta row
        std::map<std::size_t, unsigned char> left, right;   // the saved Beta bytes
    };
    // The steps: edit the first Beta row to 31/41, copy it across (-->),
    // copy the second Beta row back (<--), edit it to 52/62, copy the first
    // row back (<--). With the name twice on the left, both Beta rows show
    // the one control Beta; with it twice on the right, the second control
    // Beta has a row of its own.
    const Case cases[] = {
        {"twice on the experimental side", true, false, {31, 31}, {{1, 62}, {4, 52}}, {{1, 62}}},
        {"twice on the control side", false, true, {0, 6}, {{1, 31}}, {{1, 31}, {4, 62}}},
        {"twice on both sides", true, true, {31, 31}, {{1, 62}, {4, 52}}, {{1, 62}, {4, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const Bytes leftBin = image({{0, 1}, {1, 2}, {2, 3}, {4, 4}});
        const Bytes rightBin = image({{0, 1}, {1, 5}, {2, 3}, {4, 6}});
        loadSides(betaRegisters(c.leftTwice), leftBin, betaRegisters(c.rightTwice), rightBin);
        const int first = rowOf("Beta");
        const int second = rowOf("Beta", 1);
        ASSERT_GE(second, 0);
        expectCellsShowRecords();

        EXPECT_EQ(editRow(first, {31, 41}), std::make_pair(2, 5));
        EXPECT_EQ(cells(first), std::make_pair(std::string("31"), std::string("41")));
        expectCellsShowRecords();
        copyRow(first, CDiffDlg::kCopyToControl);
        EXPECT_EQ(cells(first), std::make_pair(std::string("31"), std::string("31")));
        expectCellsShowRecords();

        copyRow(second, CDiffDlg::kCopyToExperimental);
        expectCellsShowRecords();
        EXPECT_EQ(editRow(second, {52, 62}), c.secondRowOpens);
        expectCellsShowRecords();
        copyRow(first, CDiffDlg::kCopyToExperimental);
        expectCellsShowRecords();
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        for (int row = 0; row < diff->list().rowCount(); ++row) {
            const auto [l, r] = cells(row);
            EXPECT_EQ(diff->rowBackground(row),
                      l == r ? CDiffDlg::kEqualColor : l.empty() ? CDiffDlg::kControlOnlyColor : CDiffDlg::kDifferentColor)
                << row;
        }

        // Each side's Save holds what the rows show, and nothing else changed.
        const Bytes leftSaved = saved(kLeft, "left/saved.bin");
        const Bytes rightSaved = saved(kRight, "right/saved.bin");
        EXPECT_TRUE(sameBytes(leftSaved, savedImage(with(leftBin, c.left), leftSaved, diff->experimental)));
        EXPECT_TRUE(sameBytes(rightSaved, savedImage(with(rightBin, c.right), rightSaved, diff->control)));
        expectCellsShowRecords(std::make_pair(leftSaved, rightSaved));
    }
}

} // namespace
