#pragma once

// A rectangle in pixels as the window toolkit measures it: left and top
// inclusive, right and bottom exclusive, so width = right - left.

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A rectangle from its corner and size.
inline Rect rectAt(int left, int top, int width, int height)
{
    return Rect{left, top, left + width, top + height};
}
