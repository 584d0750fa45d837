/*
 * Exercises a dialog that picks a source image, destination images and parameter groups for a
 * copy. Entries move between an available and a chosen list, by selection or all at once, and
 * pressing Copy turns the chosen names into image indexes and group names. The results stay empty
 * until Copy succeeds, and Copy needs a selected source. Two of the loaded images share the name
 * "pins.bin", so the tests can tell whether a row or a name is meant.
 */
#include "app/model/dialogs/ParameterCopyForm.h"
#include "tests/app/model/dialogs/DialogFormsTestSupport.h"

namespace {

using L = CopyList;
using Names = std::vector<std::string>;
using F = ParameterCopyForm;

// Adds one helper to the shared dialog fixture, whose controller supplies the table pages and
// images that the form offers.
class ParameterCopyFormTest : public DialogFormsTest {
protected:
    // Compares the four lists together, so an entry that is lost, doubled or put in the wrong list
    // by a move is caught. The last argument names the situation in a failure.
    void expectLists(const ParameterCopyForm& form, const Names& availableImages, const Names& chosenImages,
                     const Names& availableGroups, const Names& chosenGroups, const std::string& what)
    {
        EXPECT_EQ(form.entries(L::AvailableImages), availableImages) << what;
        EXPECT_EQ(form.entries(L::ChosenImages), chosenImages) << what;
        EXPECT_EQ(form.entries(L::AvailableGroups), availableGroups) << what;
        EXPECT_EQ(form.entries(L::ChosenGroups), chosenGroups) << what;
    }
};

} // namespace

// Of the nine pages, "All", "ALL", "DefineTable" and "DefineData" aren't offered. The names are
// compared with regard to case, which is why "all" stays in the list.
TEST_F(ParameterCopyFormTest, OpeningOffersTheImagesAndEveryGroupPageButTheFourLeftOut)
{
    loadTableAndImages(1);
    // The table's pages and the added ones, as the controller holds them.
    ASSERT_EQ(pageNames(), (Names{"All", "Panel", "ITOOrder", "TxOrder", "Touch", "DefineTable", "ALL", "all",
                                  "DefineData"}));
    ParameterCopyForm form(*controller);
    form.initDialog();
    EXPECT_EQ(form.sourceNames(), (Names{"pins.bin", "pins.bin", "c.bin"}));
    // The selection is an index because the name can't tell entries 0 and 1 apart.
    EXPECT_EQ(form.sourceSelection(), 1);   // the current image
    expectLists(form, {"pins.bin", "pins.bin", "c.bin"}, {}, {"Panel", "ITOOrder", "TxOrder", "Touch", "all"}, {},
                "opening");
    for (L l : {L::AvailableImages, L::ChosenImages, L::AvailableGroups, L::ChosenGroups})
        EXPECT_TRUE(form.selectedRows(l).empty());
    // Nothing is a result before Copy.
    EXPECT_EQ(form.getSourceIndex(), -1);
    EXPECT_TRUE(form.getDestinations().empty());
    EXPECT_TRUE(form.getGroupNames().empty());
}

// Runs one form through a chain of moves. Each step starts from the lists the step before it left,
// so the rows can't be reordered or removed singly.
TEST_F(ParameterCopyFormTest, MoveButtonsKeepListOrderAndNeverSort)
{
    loadTableAndImages(0);
    ParameterCopyForm form(*controller);
    form.initDialog();
    // One button press: the rows selected beforehand and the contents expected in the four lists
    // afterwards.
    struct Step {
        int button;
        L selectIn;
        std::vector<int> rows;   // selected before the button
        Names availableImages, chosenImages, availableGroups, chosenGroups;
    };
    // Rows 4 and 1 arrive as "ITOOrder", "all", in list order and not in the order selected. A
    // removed entry goes to the end of the other list, not back to its old place. The buttons for
    // whole lists ignore the selection, an empty selection moves nothing, and row 7, which doesn't
    // exist in a list of two, is skipped.
    const std::vector<Step> steps = {
        {F::kAddGroups, L::AvailableGroups, {4, 1}, {"pins.bin", "pins.bin", "c.bin"}, {},
         {"Panel", "TxOrder", "Touch"}, {"ITOOrder", "all"}},
        {F::kAddGroups, L::AvailableGroups, {}, {"pins.bin", "pins.bin", "c.bin"}, {}, {"Panel", "TxOrder", "Touch"},
         {"ITOOrder", "all"}},
        {F::kRemoveGroups, L::ChosenGroups, {0}, {"pins.bin", "pins.bin", "c.bin"}, {},
         {"Panel", "TxOrder", "Touch", "ITOOrder"}, {"all"}},
        {F::kAddAllGroups, L::AvailableGroups, {1}, {"pins.bin", "pins.bin", "c.bin"}, {}, {},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}},
        {F::kRemoveAllGroups, L::ChosenGroups, {}, {"pins.bin", "pins.bin", "c.bin"}, {},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}, {}},
        {F::kAddImages, L::AvailableImages, {2, 0}, {"pins.bin"}, {"pins.bin", "c.bin"},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}, {}},
        {F::kRemoveImages, L::ChosenImages, {1, 7}, {"pins.bin", "c.bin"}, {"pins.bin"},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}, {}},
        {F::kAddAllImages, L::AvailableImages, {}, {}, {"pins.bin", "pins.bin", "c.bin"},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}, {}},
        {F::kRemoveAllImages, L::ChosenImages, {}, {"pins.bin", "pins.bin", "c.bin"}, {},
         {"all", "Panel", "TxOrder", "Touch", "ITOOrder"}, {}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        form.setSelectedRows(s.selectIn, s.rows);
        EXPECT_TRUE(form.buttonClicked(s.button));
        expectLists(form, s.availableImages, s.chosenImages, s.availableGroups, s.chosenGroups,
                    "step " + std::to_string(i));
        // Moved entries arrive unselected; what was selected has left.
        EXPECT_TRUE(form.selectedRows(s.selectIn).empty()) << "step " << i;
    }
    // An id that belongs to none of the move buttons is reported as not handled.
    EXPECT_FALSE(form.buttonClicked(1006));
}

// A move adds entries at the end of the target list, so rows already selected there keep their
// numbers and still mean the same entries.
TEST_F(ParameterCopyFormTest, MovingKeepsTheOtherListsSelection)
{
    loadTableAndImages(0);
    ParameterCopyForm form(*controller);
    form.initDialog();
    form.moveAll(L::AvailableGroups, L::ChosenGroups);
    // The chosen list holds "Panel", "ITOOrder", "TxOrder", "Touch", "all" at this point, so rows
    // 0 and 2 send back "Panel" and "TxOrder".
    form.setSelectedRows(L::ChosenGroups, {0, 2});
    form.moveSelected(L::ChosenGroups, L::AvailableGroups);
    form.setSelectedRows(L::AvailableGroups, {1});   // "TxOrder" of "Panel", "TxOrder"
    form.moveAll(L::ChosenGroups, L::AvailableGroups);
    EXPECT_EQ(form.entries(L::AvailableGroups), (Names{"Panel", "TxOrder", "ITOOrder", "Touch", "all"}));
    EXPECT_EQ(form.selectedRows(L::AvailableGroups), (std::vector<int>{1}));
}

// The chosen lists carry names, not indexes, so Copy looks up each name among the images and takes
// every match.
TEST_F(ParameterCopyFormTest, CopyResolvesEveryChosenNameToEveryImageOfThatName)
{
    struct Case {
        int source;
        std::vector<int> imageRows;   // chosen from the left list, in this order of moves
        std::vector<int> groupRows;
        std::vector<int> destinations;
        Names groups;
    };
    // With both "pins.bin" entries chosen, the first gives 0, 1 and the second gives 0, 1 again;
    // repeated indexes aren't removed. Group rows 3 and 0 come out as "Panel", "Touch", in list
    // order.
    const std::vector<Case> cases = {
        // Both "pins.bin" entries name both images: 0, 1 for each.
        {2, {0, 1}, {3, 0}, {0, 1, 0, 1}, {"Panel", "Touch"}},
        {0, {2}, {4}, {2}, {"all"}},
        // Nothing chosen: empty lists are handed on.
        {1, {}, {}, {}, {}},
    };
    loadTableAndImages(0);
    for (const Case& c : cases) {
        // A new form per row starts with full available lists, so the row numbers mean the same
        // entries each time.
        ParameterCopyForm form(*controller);
        form.initDialog();
        form.selectSource(c.source);
        form.setSelectedRows(L::AvailableImages, c.imageRows);
        form.buttonClicked(F::kAddImages);
        form.setSelectedRows(L::AvailableGroups, c.groupRows);
        form.buttonClicked(F::kAddGroups);
        // Must succeed before the results are read, since they are filled in by Copy. It also
        // succeeds with nothing chosen, as long as there is a source.
        ASSERT_TRUE(form.copyClicked());
        EXPECT_EQ(form.getSourceIndex(), c.source);
        EXPECT_EQ(form.getDestinations(), c.destinations) << c.source;
        EXPECT_EQ(form.getGroupNames(), c.groups) << c.source;
    }
}

// Covers three ways to have no source: no images at all, a selection of -1 and an index past the
// end.
TEST_F(ParameterCopyFormTest, CopyWithoutASourceDoesNothing)
{
    // No image loaded: the source combo is empty.
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("dialog.csv", dialogTable()).c_str()));
    ParameterCopyForm form(*controller);
    form.initDialog();
    EXPECT_TRUE(form.sourceNames().empty());
    EXPECT_EQ(form.sourceSelection(), -1);
    // Groups are chosen on purpose, so the empty group names below show that a refused Copy hands
    // nothing on.
    form.moveAll(L::AvailableGroups, L::ChosenGroups);
    EXPECT_FALSE(form.copyClicked());
    EXPECT_EQ(form.getSourceIndex(), -1);
    EXPECT_TRUE(form.getGroupNames().empty());

    // With images, choosing no source (or one that is not there) is the same.
    loadTableAndImages(0);
    ParameterCopyForm second(*controller);
    second.initDialog();
    // The three images have indexes 0 to 2, so 3 is the first one out of range. Both values leave
    // the selection at -1.
    for (int entry : {-1, 3}) {
        second.selectSource(entry);
        EXPECT_EQ(second.sourceSelection(), -1);
        EXPECT_FALSE(second.copyClicked());
    }
    // A refused Copy doesn't block the form: with a valid source selected, the next one goes
    // through.
    second.selectSource(2);
    EXPECT_TRUE(second.copyClicked());
    EXPECT_EQ(second.getSourceIndex(), 2);
}
