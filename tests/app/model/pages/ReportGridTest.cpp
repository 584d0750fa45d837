#include "app/model/pages/ReportGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

int numberOf(const std::string& text)
{
    return text.empty() ? 0 : std::stoi(text);
}

int lengthOf(const std::string& text)
{
    return static_cast<int>(text.size());
}

// The first row whose cell reads as `wanted`, row by row.
int firstByWalking(const ReportGrid& grid, int column, ReportGrid::CellKey key, int wanted)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (key(grid.cell(row, column)) == wanted)
            return row;
    }
    return -1;
}

} // namespace

// The look-up by a column's numbers finds what walking the rows finds, after
// every kind of change to the rows, the columns and the cells.
TEST(ReportGrid, FindFirstAgreesWithWalkingTheRowsAfterEveryChange)
{
    ReportGrid grid;
    grid.insertColumn(0, "name", 10);
    grid.insertColumn(1, "key", 10);
    int key = 1;   // the column the keys stand in
    const auto append = [&](const std::string& text) {
        const int row = grid.insertRow(-1);
        grid.setCell(row, key, text);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"appended", [&] { for (const char* t : {"5", "3", "5", "8", "13"}) append(t); }},
        {"appended after a look-up", [&] { append("21"); append("3"); }},
        {"inserted at the top", [&] { grid.setCell(grid.insertRow(0), key, "3"); }},
        {"inserted in the middle", [&] { grid.setCell(grid.insertRow(4), key, "99"); }},
        {"first of a key deleted", [&] { grid.deleteRow(0); }},
        {"last row deleted", [&] { grid.deleteRow(grid.rowCount() - 1); }},
        {"key rewritten", [&] { grid.setCell(2, key, "8"); }},
        {"key emptied", [&] { grid.setCell(0, key, ""); }},
        {"same key written again", [&] { grid.setCell(1, key, grid.cell(1, key)); }},
        {"other column written", [&] { grid.setCell(1, 0, "42"); }},
        {"column inserted before the keys", [&] {
             grid.insertColumn(0, "image", 70);
             ++key;
         }},
        {"row without its key", [&] { grid.insertRow(-1); }},
        {"every row deleted", [&] { grid.deleteAllRows(); }},
        {"filled again", [&] { for (const char* t : {"8", "8", "1"}) append(t); }},
    };
    const std::vector<int> wanted = {0, 1, 3, 5, 8, 13, 21, 42, 99, 100};
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        for (int w : wanted)
            EXPECT_EQ(grid.findFirst(key, numberOf, w), firstByWalking(grid, key, numberOf, w)) << w;
        if (what == "appended") {
            // Another key or another column is answered as well (and the
            // look-ups after it by the keys again).
            for (int w : {0, 1, 2, 3})
                EXPECT_EQ(grid.findFirst(key, lengthOf, w), firstByWalking(grid, key, lengthOf, w)) << w;
            EXPECT_EQ(grid.findFirst(key - 1, numberOf, 0), 0);
            EXPECT_EQ(grid.findFirst(key, numberOf, 3), 1);
        }
    }
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.findFirst(key, numberOf, 8), 0);
    EXPECT_EQ(grid.findFirst(key, numberOf, 1), 2);
}
