/*
 * Derives layout rectangles and a font size from the arguments alone. Ratios are applied in
 * integers, multiplying before dividing. firstTabRect takes its left, top and bottom from the
 * tree's rectangle, so that one has to be computed first.
 */
#include "app/model/window/DialogGeometry.h"

#include <algorithm>
#include <cstdint>

namespace geometry {

namespace {

int scale(int value, int to, int from)
{
    // The product is formed in 64 bits so it cannot overflow; 101 scaled from 100 to 150 gives
    // 15150 / 100 = 151.
    return static_cast<int>(static_cast<std::int64_t>(value) * to / from);
}

} // namespace

Rect scaleRect(const Rect& r, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    return Rect{scale(r.left, newWidth, oldWidth), scale(r.top, newHeight, oldHeight),
                scale(r.right, newWidth, oldWidth), scale(r.bottom, newHeight, oldHeight)};
}

Rect firstTreeRect(const Rect& client, const Rect& startAddressField)
{
    const int left = client.left + 20;
    return Rect{left, startAddressField.bottom, left + 160, client.bottom};
}

Rect firstTabRect(const Rect& client, const Rect& tree)
{
    return Rect{tree.right + 5, tree.top, client.right - 20, tree.bottom};
}

Rect pageRect(const Rect& tabClient, bool verticalTabs, int tabRows)
{
    Rect r = tabClient;
    if (verticalTabs) {
        r.left += tabRows > 0 ? 25 * tabRows : 10;
        r.top += 20;
        r.right -= 10;
    } else {
        r.left += 10;
        r.right -= 10;
        r.top += tabRows > 0 ? 25 * tabRows : 20;
    }
    r.bottom -= 20;
    return r;
}

Rect placeOnWorkArea(const Rect& window, const Rect& workArea)
{
    const int width = std::min(window.width(), workArea.width());
    // Capping the width keeps the upper bound from falling below the lower, as std::clamp
    // requires. In a work area from 0 to 1000, a 300-wide window at 900 moves to 700.
    const int left = std::clamp(window.left, workArea.left, workArea.right - width);
    return rectAt(left, workArea.top, width, workArea.height());
}

int scaledFontPixels(int designPixels, int width, int height, int drawnWidth, int drawnHeight)
{
    // The smaller ratio: width / drawnWidth against height / drawnHeight.
    const bool acrossSmaller =
        static_cast<std::int64_t>(width) * drawnHeight <= static_cast<std::int64_t>(height) * drawnWidth;
    const std::int64_t to = acrossSmaller ? width : height;
    const std::int64_t from = acrossSmaller ? drawnWidth : drawnHeight;
    // Adding half the divisor rounds to nearest: 9 pixels at 150 / 100 give (2700 + 100) / 200 =
    // 14.
    const auto pixels = static_cast<int>((2 * designPixels * to + from) / (2 * from));
    return std::max(pixels, kMinFontPixels);
}

} // namespace geometry
