// Order rows in the comparison window, a side on each of two chips: the
// editor refuses a number the side's image's chip has no pin for, a copy
// across leaves such a number out as uncopyable, and each side saves what its
// rows show.

#include "tests/Fixtures.h"
#include "tests/app/model/RecordingPage.h"
#include "tests/app/model/diff/DiffTestSupport.h"

#include <functional>

using namespace difftest;

namespace {

using Texts = std::vector<std::string>;
using Order = std::vector<std::string>;

const char* const kOrderRows[] = {"ItoOrder0", "ItoOrder1", "ItoOrder2", "ItoOrder3", "TxOrder0", "TxOrder1", "TxOrder2"};

class DiffOrderRowsTest : public DiffTest {
protected:
    // The pin table on both sides; the experimental image on chip VY200
    // (ItoOrder 2, 0, 3, 1), the control image on chip VY200S (ItoOrder 9, 7,
    // -1, 8); both TxOrder 12, 10, 11. Then Start Diff.
    void loadSides()
    {
        const std::string table = read(fixturePath("offline_pins.csv"));
        Bytes image = read(fixturePath("offline_pins.bin"));
        loadTable(kLeft, write("left/pins.csv", table));
        loadTable(kRight, write("right/pins.csv", table));
        loadImage(kLeft, write("left/a.bin", image));
        image.at(0x9F00) = 0x29;
        loadImage(kRight, write("right/c.bin", image));
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        diff->userClicked(CDiffDlg::kStartDiff);
        prompt.clear();
    }

    int rowOf(const std::string& name) const
    {
        for (int row = 0; row < diff->list().rowCount(); ++row) {
            if (diff->list().cell(row, CDiffDlg::kColName) == name)
                return row;
        }
        return -1;
    }

    // A side's cells of the order rows.
    Order shown(int side) const
    {
        Order out;
        for (const char* name : kOrderRows)
            out.push_back(diff->list().cell(rowOf(name), side));
        return out;
    }

    // Double-clicks the row of `name`, types the two values and presses OK.
    void edit(const std::string& name, int experiment, int control)
    {
        diff->list().selectOnly({rowOf(name)});
        prompt.scriptModal([experiment, control](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            editor.experimentValue = experiment;
            editor.controlValue = control;
            return editor.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        diff->userDoubleClicked();
    }

    // Selects every order row and presses a copy button.
    void copyOrders(int button)
    {
        std::vector<int> rows;
        for (const char* name : kOrderRows)
            rows.push_back(rowOf(name));
        diff->list().selectOnly(rows);
        diff->userClicked(button);
    }

    // The order rows of a side's image saved through its Save button, as a
    // controller of the same table reads the file.
    Order savedOrder(int side, const std::string& file)
    {
        prompt.scriptFiles({path(file)});
        diff->userClicked(side == kLeft ? CDiffDlg::kSaveExperimentalImage : CDiffDlg::kSaveControlImage);
        FakeUserPrompt quiet;
        RecordingPageFactory pages;
        FwRecordController reader(quiet, pages);
        reader.settingsFile = path("offlinetool.ini");
        EXPECT_TRUE(reader.loadOfflineTable(path("left/pins.csv").c_str()));
        reader.setBinSelection(1);
        EXPECT_TRUE(reader.loadBin(path(file).c_str()));
        Order out;
        for (const char* name : kOrderRows) {
            const FwRecord r = reader.getRecord(reader.getRecordTable()->indexOfName(name));
            out.push_back(r.values.empty() ? "(none)" : std::to_string(r.values[0]));
        }
        return out;
    }
};

TEST_F(DiffOrderRowsTest, EachSideTakesOnlyMinusOneOrAPinOfItsImagesChip)
{
    const Order left = {"2", "0", "3", "1", "12", "10", "11"};
    const Order right = {"9", "7", "-1", "8", "12", "10", "11"};
    const struct {
        const char* what;
        std::function<void()> act;
        Texts told;
        Order left, right;
    } cases[] = {
        {"the editor: a pin of the control chip on the experimental side", [this] { edit("ItoOrder0", 8, 9); },
         {"Experiment Value must be -1 or a pin of the chip VY200 of a.bin: 0 to 3."}, left, right},
        {"the editor: a pin of the experimental chip on the control side", [this] { edit("ItoOrder0", 2, 1); },
         {"Control Value must be -1 or a pin of the chip VY200S of c.bin: 7 to 9."}, left, right},
        {"the editor: a pin of each side's chip and -1", [this] { edit("ItoOrder1", -1, 9); }, {},
         {"2", "-1", "3", "1", "12", "10", "11"}, {"9", "9", "-1", "8", "12", "10", "11"}},
        {"<-- Copy: only -1 and the Tx pins both chips have", [this] { copyOrders(CDiffDlg::kCopyToExperimental); },
         {"Some Params are uncopyable!!"}, {"2", "0", "-1", "1", "12", "10", "11"}, right},
        {"Copy  -->: no Rx pin of the experimental chip", [this] { copyOrders(CDiffDlg::kCopyToControl); },
         {"Some Params are uncopyable!!"}, left, right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        loadSides();
        ASSERT_EQ(shown(kLeft), left);
        ASSERT_EQ(shown(kRight), right);
        c.act();
        EXPECT_EQ(prompt.texts(), c.told);
        EXPECT_EQ(shown(kLeft), c.left);
        EXPECT_EQ(shown(kRight), c.right);
        EXPECT_EQ(savedOrder(kLeft, "left/saved.bin"), c.left);
        EXPECT_EQ(savedOrder(kRight, "right/saved.bin"), c.right);
    }
}

} // namespace
