// Where a window's controls go, worked out without a window: the alignment passes, the area they
// fill on a scrolling window, which controls count for its scroll extents (alignment and
// anchors), and tab order. The Win32 controls (classlib/win) hand their children in and apply
// the result.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

enum TAlign { alNone,
              alTop,
              alBottom,
              alLeft,
              alRight,
              alClient };
enum TAnchorKind : unsigned { akLeft = 1,
                              akTop = 2,
                              akRight = 4,
                              akBottom = 8 };

namespace layout {

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Bounds&) const = default;
};
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Area&) const = default;
};

// A child as the alignment passes see it.
struct AlignItem {
    TAlign align = alNone;
    bool visible = true;
    Bounds bounds;
};

// Gives item `index` the bounds it is offered and returns the bounds it took: a control may
// adjust its size (a list keeps whole rows), and its strip is what it took.
using Place = std::function<Bounds(std::size_t index, const Bounds& offered)>;

// Places the visible aligned items inside `area` in passes top, bottom, left, right, client, each
// pass in the items' order and each item taking its strip from what is left; a top or bottom item
// keeps its height, a left or right one its width. Returns what is left of the area.
Area AlignPasses(Area area, const std::vector<AlignItem>& items, const Place& place);

// The area a scrolling window aligns in: its content, scrolled by (posX, posY), as large as the
// client area or the scroll extents, whichever is larger.
Area ScrolledArea(int clientWidth, int clientHeight, int posX, int posY, int extentW, int extentH);

// Whether a control's right edge counts for the horizontal scroll extent: aligned left, or not
// aligned and anchored on the left but not the right. Likewise the bottom edge vertically.
bool CountsForWidth(TAlign align, unsigned anchors);
bool CountsForHeight(TAlign align, unsigned anchors);

// The positions of children in tab order: by their TabOrder values, ties in the order given.
std::vector<std::size_t> TabSequence(const std::vector<int>& tabOrders);

// Among `count` tab stops in tab order, the one after (forward) or before `current`, wrapping
// around at either end; from no current stop, the first or the last. None when there is none.
std::optional<std::size_t> NextTabStop(std::size_t count, std::optional<std::size_t> current, bool forward);

}  // namespace layout
