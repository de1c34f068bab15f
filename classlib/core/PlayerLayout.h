#pragma once
// Geometry of the player bar: buttons side by side sharing their one-pixel frames.

struct TBarRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool operator==(const TBarRect&) const = default;
};

struct TBarSize {
    int width = 0, height = 0;
    bool operator==(const TBarSize&) const = default;
};

// Widest glyph 21 plus 8, tallest 16 plus 4.
inline constexpr int kMinButtonWidth = 29;
inline constexpr int kMinBarHeight = 20;

// The size the bar keeps when asked for width x height: one more than a multiple of the
// visible buttons, never below 29-pixel buttons or 20 pixels high.
TBarSize TrimBarSize(int width, int height, int visibleCount);
// Rectangle of the visible button at index, frames included (neighbours share an edge).
TBarRect ButtonRect(int index, int width, int height, int visibleCount);
// Visible index under the point, or -1.
int ButtonAt(int x, int y, int width, int height, int visibleCount);
