/*
 * Loads the generated table of 1600 registers and its eight images through the controller, then
 * compares each page's view with rows worked out from the same formulas that wrote the files. For
 * each page it checks the row count, which columns are hidden, and the texts and background of the
 * first and last row; the rows between are not compared.
 */
#include "tests/app/ui/FullTable.h"
#include "tests/app/ui/QtPageTestSupport.h"

namespace {

using namespace fulltable;

// The texts the view shows in the visible columns of a row (on-line address,
// name, the eight images, new, current and past value, default, description,
// define correlation), and whether the row is white.
struct Row {
    std::vector<std::string> texts;
    bool white;
};

// For i = 99 the name is Param99, image 0 shows 181 (99 * 7 = 693, low byte 181) and image 1 shows
// 194. It is the last of Group0, so it depends on EN_0, which is off, and the row is not white.
Row expectedParam(int i)
{
    Row row{{"", paramName(i)}, i % kPerGroup != kPerGroup - 1};
    for (int b = 0; b < kImages; ++b)
        row.texts.push_back(std::to_string(imageByte(i, b)));
    // The file has "Value 99" with a space, but the view is expected to show "Value99".
    row.texts.insert(row.texts.end(), {"", "", "", std::to_string(i % 100), "Value" + std::to_string(i),
                                       row.white ? "" : "EN_" + std::to_string(i / kPerGroup)});
    return row;
}

Row expectedDefine(int j)
{
    Row row{{"", "EN_" + std::to_string(j)}, false};
    row.texts.insert(row.texts.end(), kImages, "0");
    row.texts.insert(row.texts.end(), {"", "", "", "0", "", ""});
    return row;
}

// The visible columns of a page with eight images.
const std::vector<int> kVisible = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17};
// Together with kVisible these make up the 20 columns. The texts of a Row follow kVisible: 2
// columns, 8 images, then 6 more.
const std::vector<int> kHidden = {0, 11, 18, 19};

Row shownRow(const RegisterShowPageView& view, int row)
{
    Row out{{}, false};
    for (int c : kVisible)
        out.texts.push_back(view.model()->index(row, c).data().toString().toStdString());
    // Column 0 is hidden in the view, but the model still gives its background.
    const QColor color = view.model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    out.white = color == QColor(255, 255, 255);
    // `white` alone would take any other colour for grey, so an unexpected one is reported here.
    EXPECT_TRUE(out.white || color == QColor(100, 100, 100)) << color.name().toStdString();
    return out;
}

} // namespace

TEST_F(QtPageTest, TheFullTableWithEightImagesFillsEveryPageAsItsViewShows)
{
    const Files files(dir);
    // Listed against the table's order: the favorites page must show 1499 first, then 0.
    controller->favoriteNames = {paramName(1499), paramName(0)};
    ASSERT_TRUE(controller->loadOfflineTable(files.table.c_str()));
    for (const std::string& image : files.images)
        ASSERT_TRUE(loadImage(image));
    controller->setBinSelection(0);
    showPage(kFavoritePageName)->reload();

    struct Expected {
        std::string page;
        int rows;
        Row first, last;
    };
    std::vector<Expected> cases = {
        {"All", kRegisters, expectedParam(0), expectedDefine(kDefines - 1)},
        {"DefineTable", kDefines, expectedDefine(0), expectedDefine(kDefines - 1)},
        {kFavoritePageName, 2, expectedParam(1499), expectedParam(0)},
    };
    // Group g covers registers g * 100 to g * 100 + 99, so Group14 runs from 1400 to 1499.
    for (int g = 0; g < kDataGroups; ++g)
        cases.push_back({"Group" + std::to_string(g), kPerGroup, expectedParam(g * kPerGroup),
                         expectedParam(g * kPerGroup + kPerGroup - 1)});
    ASSERT_EQ(controller->pages.size(), static_cast<std::size_t>(kDataGroups + 2));

    for (const Expected& e : cases) {
        RegisterShowPageView* view = viewOf(e.page);
        ASSERT_NE(view, nullptr) << e.page;
        ASSERT_EQ(view->model()->rowCount(), e.rows) << e.page;
        ASSERT_EQ(view->model()->columnCount(), 20) << e.page;
        for (int c : kHidden)
            EXPECT_TRUE(view->list()->isColumnHidden(c)) << e.page << ' ' << c;
        for (int c : kVisible)
            EXPECT_FALSE(view->list()->isColumnHidden(c)) << e.page << ' ' << c;
        const Row first = shownRow(*view, 0);
        const Row last = shownRow(*view, e.rows - 1);
        EXPECT_EQ(first.texts, e.first.texts) << e.page;
        EXPECT_EQ(first.white, e.first.white) << e.page;
        EXPECT_EQ(last.texts, e.last.texts) << e.page;
        EXPECT_EQ(last.white, e.last.white) << e.page;
    }
}
