#pragma once

// The geometry rules of the main dialog as pure functions: where the tree and
// the tab control go the first time the dialog is sized, how every control is
// re-scaled on a later resize, where the pages stand inside the tab control,
// how the window is placed on the desktop's work area, and how large the
// dialog's font is for the size its controls stand at.

#include "app/model/window/Rect.h"

namespace geometry {

// A control's rectangle scaled from the old client size to the new one:
// every coordinate multiplied by new/old first and divided second, the
// quotient truncated. Callers check that all four sizes are positive.
Rect scaleRect(const Rect& r, int oldWidth, int oldHeight, int newWidth, int newHeight);

// The first placement below the start-address field: the tree 20 pixels in
// from the client's left, 160 wide; the tab control from 5 pixels right of
// the tree to 20 pixels short of the client's right. Both run from the
// field's bottom to the client's bottom.
Rect firstTreeRect(const Rect& client, const Rect& startAddressField);
Rect firstTabRect(const Rect& client, const Rect& tree);

// Where the pages stand in the tab control's client rectangle. Vertical tabs:
// 25 pixels right per tab row (10 with no rows), 20 down, 10 in from the
// right; horizontal tabs: 10 in on both sides and 25 down per row (20 with no
// rows); 20 up from the bottom in both cases.
Rect pageRect(const Rect& tabClient, bool verticalTabs, int tabRows);

// The window moved to the work area's top with the work area's height, as
// wide as it was but no wider than the work area, and its left edge moved as
// little as it takes for the whole window to stand inside the work area.
Rect placeOnWorkArea(const Rect& window, const Rect& workArea);
// A work area at most this high shows the window maximised.
inline constexpr int kMaximiseHeight = 800;
inline bool maximiseOnWorkArea(const Rect& workArea) { return workArea.height() <= kMaximiseHeight; }

// The font's pixel size for controls that stand at `width` x `height` where
// they were drawn for `drawnWidth` x `drawnHeight`: the design size scaled by
// the smaller of the two ratios (the text keeps within its control both
// ways), rounded to the nearest pixel, and never below kMinFontPixels.
// Callers pass positive drawn sizes.
inline constexpr int kMinFontPixels = 6;
int scaledFontPixels(int designPixels, int width, int height, int drawnWidth, int drawnHeight);

} // namespace geometry
