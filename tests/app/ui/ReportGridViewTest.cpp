// A report list offscreen: the logic's column widths, widened where a title
// would be cut.

#include "app/model/pages/ReportGrid.h"
#include "app/ui/ReportGridModel.h"
#include "app/ui/ReportGridView.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QHeaderView>

TEST(ReportGridViewTest, AColumnIsTheLogicsWidthButNeverNarrowerThanItsTitle)
{
    ReportGrid grid;
    ReportGridModel model(grid, [](int) { return ColorRef(0xFFFFFF); }, [](int) { return false; });
    ReportGridView view(&model);
    const std::string title = "Experimental SerialNum";
    // One title with three widths: 10 is too narrow for it, 400 is ample, and 0 hides the column.
    grid.insertColumn(0, title, 10);
    grid.insertColumn(1, title, 400);
    grid.insertColumn(2, title, 0);
    view.show();
    // Taken from the header, since it depends on font and style. The asserts keep it between the
    // bare text and 400, as the checks below need.
    const int titleWidth = view.horizontalHeader()->sectionSizeHint(0);
    ASSERT_GT(titleWidth, view.fontMetrics().horizontalAdvance(QString::fromStdString(title)));
    ASSERT_LT(titleWidth, 400);

    EXPECT_EQ(view.columnWidth(0), titleWidth);
    EXPECT_EQ(view.columnWidth(1), 400);
    EXPECT_TRUE(view.isColumnHidden(2));

    // Later changes follow the same rule.
    grid.setColumnWidth(0, 300);
    // 1 falls back to the title's width; 50 brings the hidden column back, but again at the
    // title's width.
    grid.setColumnWidth(1, 1);
    grid.setColumnWidth(2, 50);
    EXPECT_EQ(view.columnWidth(0), 300);
    EXPECT_EQ(view.columnWidth(1), titleWidth);
    EXPECT_FALSE(view.isColumnHidden(2));
    EXPECT_EQ(view.columnWidth(2), titleWidth);
}
