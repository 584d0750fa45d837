// The comparison list: the checks before a run, the rows paired by name with
// their texts, hidden SerialNums and colours, with and without images, Only
// Diff and the filter, and a name that occurs twice.

#include "tests/app/model/diff/DiffTestSupport.h"

using namespace difftest;

namespace {

// The expected row colours under one-letter names, so the tables below stay one row per line: W
// for equal value texts, G for a value on the experimental side only, B for the control side only,
// M for two texts that differ.
constexpr ColorRef W = CDiffDlg::kEqualColor;
constexpr ColorRef G = CDiffDlg::kExperimentalOnlyColor;
constexpr ColorRef B = CDiffDlg::kControlOnlyColor;
constexpr ColorRef M = CDiffDlg::kDifferentColor;

// One run of the list: what is loaded, which switches are set afterwards, and the whole list
// expected, row by row in order.
struct RowsCase {
    const char* what;
    // False loads the two tables alone, so the rows show the tables' defaults.
    bool images;
    bool onlyDiff;
    // Matched without regard to case; an empty string means the filter field isn't touched at all.
    const char* filter;
    std::vector<Row> rows;
};

// The SerialNum cells name their records ("L:" experimental, "R:" control).
// Without images the defaults are compared.
const std::vector<Row> kDefaultRows = {
    {{"0", "10", "Alpha", "11", "L:Alpha", "R:Alpha"}, M},
    {{"1", "20", "Beta", "20", "L:Beta", "R:Beta"}, W},
    {{"2", "300", "Gamma", "300", "L:Gamma", "R:Gamma"}, W},
    {{"3", "5", "Same", "5", "L:Same", "R:Same"}, W},
    {{"4", "0", "Wide", "0", "L:Wide", "R:Wide"}, W},
    {{"5", "1", "EN_X", "0", "L:EN_X", "R:EN_X"}, M},
    {{"6", "7", "OnlyLeft", "", "L:OnlyLeft", "-1"}, G},
    {{"7", "", "OnlyRight", "8", "-1", "R:OnlyRight"}, B},
    {{"8", "", "Beta", "21", "-1", "R:Beta#2"}, B},
};

// Rows come in three groups: the pairs in the order of the experimental table, then names left
// over on the experimental side, then those left over on the control side. So OnlyLeft, fourth in
// its table, comes after EN_X. Index counts the rows shown and starts at 0 again under a filter.
// Values are read high byte first: Gamma's bytes 0x12 0x34 show as 4660, and Wide's FF FF FF FE as
// -2.
const RowsCase kRowsCases[] = {
    {"defaults", false, false, "", kDefaultRows},
    // Without images Only Diff leaves every pair in.
    {"defaults, only diff", false, true, "", kDefaultRows},
    {"images", true, false, "",
     {{{"0", "12", "Alpha", "12", "L:Alpha", "R:Alpha"}, W},
      {{"1", "20", "Beta", "20", "L:Beta", "R:Beta"}, W},
      {{"2", "4660", "Gamma", "4660", "L:Gamma", "R:Gamma"}, W},
      {{"3", "6", "Same", "6", "L:Same", "R:Same"}, W},
      {{"4", "-1", "Wide", "-2", "L:Wide", "R:Wide"}, M},
      {{"5", "1", "EN_X", "0", "L:EN_X", "R:EN_X"}, M},
      {{"6", "9", "OnlyLeft", "", "L:OnlyLeft", "-1"}, G},
      {{"7", "", "OnlyRight", "3", "-1", "R:OnlyRight"}, B},
      {{"8", "", "Beta", "22", "-1", "R:Beta#2"}, B}}},
    // Equal pairs go; Beta equals the first control Beta, so the walk goes
    // on and pairs it with the second.
    {"images, only diff", true, true, "",
     {{{"0", "20", "Beta", "22", "L:Beta", "R:Beta#2"}, M},
      {{"1", "-1", "Wide", "-2", "L:Wide", "R:Wide"}, M},
      {{"2", "1", "EN_X", "0", "L:EN_X", "R:EN_X"}, M},
      {{"3", "9", "OnlyLeft", "", "L:OnlyLeft", "-1"}, G},
      {{"4", "", "OnlyRight", "3", "-1", "R:OnlyRight"}, B}}},
    {"images, filter", true, false, "ETA",
     {{{"0", "20", "Beta", "20", "L:Beta", "R:Beta"}, W},
      {{"1", "", "Beta", "22", "-1", "R:Beta#2"}, B}}},
    {"images, filter, only diff", true, true, "eTa",
     {{{"0", "20", "Beta", "22", "L:Beta", "R:Beta#2"}, M}}},
    {"defaults, filter on one-sided names", false, false, "Only",
     {{{"0", "7", "OnlyLeft", "", "L:OnlyLeft", "-1"}, G},
      {{"1", "", "OnlyRight", "8", "-1", "R:OnlyRight"}, B}}},
    {"filter that nothing passes", true, false, "zz", {}},
};

} // namespace

TEST_F(DiffTest, RowsPairByNameWithTheirTextsSerialsAndColours)
{
    for (const RowsCase& c : kRowsCases) {
        SCOPED_TRACE(c.what);
        fresh();
        // This already presses Start Diff with no filter and Only Diff off, so the two steps below
        // must each run the comparison again and replace the list.
        loadBoth(c.images);
        if (c.onlyDiff)
            dlg->userClicked(CDiffDlg::kOnlyDiff);
        if (*c.filter)
            dlg->userEdited(CDiffDlg::kFilter, c.filter);
        // The serial references are resolved only here, because the numbers are read from the
        // records of the tables just loaded.
        EXPECT_EQ(rows(), withSerials(c.rows));
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_EQ(dlg->onlyDiff(), c.onlyDiff);
        EXPECT_EQ(dlg->controls().isChecked(CDiffDlg::kOnlyDiff), c.onlyDiff);
        // The field keeps what was typed; the run uses it lower-cased.
        EXPECT_EQ(dlg->controls().text(CDiffDlg::kFilter), c.filter);
        std::string lower = c.filter;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(dlg->filter(), lower);
    }
}

TEST_F(DiffTest, ListHasSixColumnsTheSerialNumsHidden)
{
    // In column order; a width of 0 is what hides the two SerialNum columns.
    const std::vector<std::tuple<std::string, int, bool>> expected = {
        {"Index", 40, true},           {"Experimental value", 130, false},    {"Register name", 260, false},
        {"Control value", 130, false}, {"Experimental SerialNum", 0, false}, {"Control SerialNum", 0, false},
    };
    // Stops the test here if the count is wrong, so the loop can't ask for a column that isn't
    // there.
    ASSERT_EQ(dlg->list().columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        const ReportGrid::Column& column = dlg->list().column(c);
        EXPECT_EQ(std::make_tuple(column.title, column.width, column.centred), expected[static_cast<std::size_t>(c)]);
    }
    // Both groups have their favourites page.
    EXPECT_NE(dlg->experimental.favoritePage, nullptr);
    EXPECT_NE(dlg->control.favoritePage, nullptr);
}

// Cells are written straight into the list with no table loaded, which shows that the colour
// depends on the two texts alone. They are compared as text, not as numbers: "05" against "5"
// counts as different, and two empty cells count as equal. The colours are given as numbers, so a
// changed constant fails here.
TEST_F(DiffTest, ColourFollowsTheTwoValueTexts)
{
    struct Case {
        const char* left;
        const char* right;
        ColorRef color;
    };
    const Case cases[] = {
        {"5", "5", 0xFFFFFF}, {"", "", 0xFFFFFF},  {"5", "", 0x2FFFAD},
        {"", "5", 0xFFCB97},  {"5", "6", 0xFF00FF}, {"05", "5", 0xFF00FF},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list, so its row is row 0.
        dlg->list().deleteAllRows();
        dlg->list().insertRow(0);
        dlg->list().setCell(0, CDiffDlg::kColExperimentalValue, c.left);
        dlg->list().setCell(0, CDiffDlg::kColControlValue, c.right);
        EXPECT_EQ(dlg->rowBackground(0), c.color) << c.left << " / " << c.right;
    }
}

// Only the first thing missing is told, in the order experimental table, control table,
// experimental image, control image. Images are needed on both sides or on neither: with none the
// defaults are compared, with just one the run is refused.
TEST_F(DiffTest, ChecksRefuseInOrderOnEveryRun)
{
    struct Case {
        bool leftTable, rightTable, leftImage, rightImage;
        const char* message;   // none: the list is filled
    };
    const Case cases[] = {
        {false, false, false, false, "Please load experimental table!"},
        {false, true, false, false, "Please load experimental table!"},
        {true, false, false, false, "Please load control table!"},
        {true, true, false, true, "Please load experimental bin!"},
        {true, true, true, false, "Please load control bin!"},
        {true, true, false, false, nullptr},
        {true, true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftTable << c.rightTable << c.leftImage << c.rightImage);
        fresh();
        if (c.leftTable)
            loadTable(kLeft, write("left/left.csv", byteTable(kLeftRegisters)));
        if (c.rightTable)
            loadTable(kRight, write("right/right.csv", byteTable(kRightRegisters)));
        if (c.leftImage)
            loadImage(kLeft, write("left/left.bin", leftImage()));
        if (c.rightImage)
            loadImage(kRight, write("right/right.bin", rightImage()));
        // Loading must be silent, so that the messages counted below come from the four actions
        // alone.
        ASSERT_TRUE(prompt.texts().empty());

        // Start Diff, every filter keystroke and Only Diff each run the checks.
        dlg->userClicked(CDiffDlg::kStartDiff);
        dlg->userEdited(CDiffDlg::kFilter, "B");
        dlg->userEdited(CDiffDlg::kFilter, "Be");
        dlg->userClicked(CDiffDlg::kOnlyDiff);
        if (c.message) {
            // One message for each of the four actions: two clicks and two filter edits. A refused
            // run leaves the list empty.
            EXPECT_EQ(prompt.texts(), std::vector<std::string>(4, c.message));
            EXPECT_EQ(dlg->list().rowCount(), 0);
        } else {
            EXPECT_TRUE(prompt.texts().empty());
            // The filter "Be" lets only the Beta rows through, and one remains with Only Diff on:
            // without images equal pairs stay, and with them 20 is paired with the second control
            // Beta's 22.
            EXPECT_EQ(dlg->list().cell(0, CDiffDlg::kColName), "Beta");
        }
    }
}
