// The main dialog's pure rules: the favourites text, the geometry of resizing,
// the page rectangle, the placement on the work area and the font's size.

#include "app/model/window/DialogGeometry.h"
#include "app/model/settings/Favorites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A text with n hashes gives n + 1 names, so "Gain##" is "Gain" followed by two empty names, and
// leading or trailing hashes are kept as empty names. The empty text is the exception: it gives no
// name at all, not one empty name. Join has to give back the exact text in each case.
TEST(Favorites, TheSavedTextSplitsAtEveryHashAndJoinsBackUnchanged)
{
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"Gain", {"Gain"}},
        {"Gain#Offset", {"Gain", "Offset"}},
        {"Gain#", {"Gain", ""}},
        {"Gain##", {"Gain", "", ""}},
        {"#", {"", ""}},
        {"#Gain", {"", "Gain"}},
        {"a#b#c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(favorites::split(c.text), c.names) << c.text;
        EXPECT_EQ(favorites::join(c.names), c.text) << c.text;
    }
}

TEST(Favorites, AListLongerThanAnyBufferIsWrittenAndReadWhole)
{
    // 600 names of 11 to 13 characters and 599 hashes between them make 8289 characters, about
    // twice the 4096 asserted below. The size is asserted so that shortening the names cannot
    // quietly turn this into a test of a short text.
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("Parameter_" + std::to_string(i));
    const std::string text = favorites::join(names);
    ASSERT_GT(text.size(), 4096u);
    EXPECT_EQ(favorites::split(text), names);
}

TEST(DialogGeometry, ScalingMultipliesFirstAndTruncatesTheQuotient)
{
    struct Case {
        Rect from;
        int oldW, oldH, newW, newH;
        Rect to;
    };
    // Each edge is edge * new / old in whole numbers. 274 * 1000 / 1200 gives 228, not 228.33, and
    // 7 * 2 / 3 gives 4, where dividing first would give 0. In the large case 40000 * 90000 is 3.6
    // billion, more than a 32-bit int holds, so the product needs a wider type.
    const std::vector<Case> cases = {
        {Rect{18, 28, 274, 52}, 1200, 800, 600, 400, Rect{9, 14, 137, 26}},
        {Rect{18, 28, 274, 52}, 1200, 800, 1000, 800, Rect{15, 28, 228, 52}},
        {Rect{18, 28, 274, 52}, 1200, 800, 1200, 1000, Rect{18, 35, 274, 65}},
        {Rect{7, 7, 9, 9}, 3, 3, 2, 2, Rect{4, 4, 6, 6}},
        // Large sizes do not overflow.
        {Rect{30000, 30000, 40000, 40000}, 100000, 100000, 90000, 90000, Rect{27000, 27000, 36000, 36000}},
        {Rect{18, 28, 274, 52}, 1200, 800, 1200, 800, Rect{18, 28, 274, 52}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry::scaleRect(c.from, c.oldW, c.oldH, c.newW, c.newH), c.to);
}

TEST(DialogGeometry, TheTreeAndTabsGoBelowTheStartAddressTheFirstTime)
{
    const Rect client = rectAt(0, 0, 1200, 800);
    // The tree's top is the bottom of the start address field, 286, and it reaches down to the
    // client's bottom. The tabs start 5 pixels right of the tree, at 185, and end 20 before the
    // client's right edge.
    const Rect tree = geometry::firstTreeRect(client, Rect{106, 262, 226, 286});
    EXPECT_EQ(tree, (Rect{20, 286, 180, 800}));
    EXPECT_EQ(geometry::firstTabRect(client, tree), (Rect{185, 286, 1180, 800}));
}

TEST(DialogGeometry, PagesStandInsideTheTabControlBesideOrBelowTheTabs)
{
    struct Case {
        bool vertical;
        int rows;
        Rect page;
    };
    const Rect client = rectAt(0, 0, 995, 514);
    // The tabs take 25 pixels a row from the left edge when vertical, otherwise from the top. With
    // no rows the plain margin of 10 or 20 stands there instead, so the page does not touch the
    // border.
    const std::vector<Case> cases = {
        {true, 1, Rect{25, 20, 985, 494}},
        {true, 2, Rect{50, 20, 985, 494}},
        {true, 0, Rect{10, 20, 985, 494}},
        {false, 1, Rect{10, 25, 985, 494}},
        {false, 3, Rect{10, 75, 985, 494}},
        {false, 0, Rect{10, 20, 985, 494}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry::pageRect(client, c.vertical, c.rows), c.page) << c.vertical << " " << c.rows;
}

TEST(DialogGeometry, TheWindowTakesTheWorkAreasTopAndHeightStaysInsideItAndIsMaximisedUpTo800)
{
    struct Case {
        Rect window;
        Rect workArea;
        Rect placed;
        bool maximised;
    };
    const Rect window = rectAt(300, 150, 1216, 839);
    const std::vector<Case> cases = {
        {window, rectAt(0, 0, 1920, 1040), rectAt(300, 0, 1216, 1040), false},
        {window, rectAt(0, 32, 1920, 1048), rectAt(300, 32, 1216, 1048), false},
        // Too far right: moved left as far as it takes, no further.
        {window, rectAt(0, 0, 1280, 801), rectAt(64, 0, 1216, 801), false},
        {window, rectAt(0, 0, 1280, 800), rectAt(64, 0, 1216, 800), true},
        // Wider than the work area: as wide as it, at its left edge.
        {window, rectAt(0, 24, 1024, 744), rectAt(0, 24, 1024, 744), true},
        {window, rectAt(0, 0, 1024, 768), rectAt(0, 0, 1024, 768), true},
        // Left of a work area that does not start at 0 (a second screen, a
        // panel on the left): moved in.
        {rectAt(-40, 0, 1216, 839), rectAt(64, 0, 1856, 1080), rectAt(64, 0, 1216, 1080), false},
        {rectAt(1700, 0, 1216, 839), rectAt(1600, 0, 1024, 768), rectAt(1600, 0, 1024, 768), true},
    };
    for (const Case& c : cases) {
        const Rect placed = geometry::placeOnWorkArea(c.window, c.workArea);
        EXPECT_EQ(placed, c.placed) << c.workArea.width() << "x" << c.workArea.height();
        // Both edges are checked apart from the exact rectangle. A window wider than the work area
        // can only meet both if its width is cut: moving it alone would push one side out.
        EXPECT_GE(placed.left, c.workArea.left);
        EXPECT_LE(placed.right, c.workArea.right);
        EXPECT_EQ(geometry::maximiseOnWorkArea(c.workArea), c.maximised) << c.workArea.height();
    }
}

TEST(DialogGeometry, TheFontScalesByTheSmallerRatioOfItsControlsRoundedAndNotBelowTheLeast)
{
    struct Case {
        int width;
        int height;
        int pixels;
    };
    // Drawn for 1200 x 800 with an 11-pixel font.
    const std::vector<Case> cases = {
        {1200, 800, 11},
        {1024, 800, 9},    // 9.39
        {1024, 745, 9},
        {1200, 700, 10},   // 9.63
        {1800, 1200, 17},  // 16.5
        {2400, 900, 12},   // 12.4: the height's ratio is the smaller
        {1198, 775, 11},   // a frame's few pixels less keep the size
        {300, 200, geometry::kMinFontPixels},
        {1, 1, geometry::kMinFontPixels},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry::scaledFontPixels(11, c.width, c.height, 1200, 800), c.pixels) << c.width << "x" << c.height;
}
