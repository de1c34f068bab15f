// Arithmetic of the scrolling form, kept apart from windows so it can be tested natively.
#pragma once

#include <vector>

namespace scroll {

// Windows-style MulDiv: a*b/c rounded half away from zero.
int MulDiv(int a, int b, int c);

struct Axis {
    bool visible = false;
    int range = 0;  // the extent (scroll range max is range - 1... see ScrollInfo users)
    int page = 0;   // client size along this axis
    int pos = 0;    // clamped to [0, range - page] or 0 when hidden
};
struct Bars {
    Axis horz, vert;
    int clientWidth = 0, clientHeight = 0;  // with the bars that show taken off
};

// Decides both bars for a window whose client area is `width` x `height` without bars, given
// the content extents, the wanted positions and the size a bar takes (vertical bar width,
// horizontal bar height). Each bar allows for the room the other takes.
Bars Compute(int width, int height, int extentW, int extentH, int posX, int posY,
             int vbarWidth, int hbarHeight);

// Largest of the candidates; 0 if none.
struct ControlBox {
    int left, top, width, height;
    bool countsHorz, countsVert;  // from align/anchors, decided by the caller
};
int ExtentW(const std::vector<ControlBox>& boxes);
int ExtentH(const std::vector<ControlBox>& boxes);

// A list's height holding whole rows: border + max(1, (h - border) / line) * line.
int WholeRowsHeight(int offered, int border, int lineHeight);

// Scales a place by m/d: edges scaled and rounded, width/height follow.
struct Rect4 {
    int left, top, width, height;
};
Rect4 ScaleBounds(Rect4 r, int m, int d);

// The system's wheel setting for "a page per notch" (WHEEL_PAGESCROLL as a signed value).
constexpr int kWheelPage = -1;
constexpr int kWheelDelta = 120;  // one notch

// Turns wheel deltas into whole rows. Fine-grained wheels send parts of a notch; what does not
// yet make a row is kept for the next message, and dropped when the direction turns.
class WheelAccumulator {
public:
    // Rows to scroll for this delta, positive for a positive delta. `lines` is the system's rows
    // per notch (0: the wheel does not scroll; kWheelPage: `pageRows` per notch).
    int Rows(int delta, int lines, int pageRows);
    void Reset() { m_rest = 0; }

private:
    long long m_rest = 0;  // in 1/kWheelDelta rows
};

}  // namespace scroll
