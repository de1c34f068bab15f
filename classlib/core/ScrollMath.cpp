/*
 * Does the integer arithmetic behind scrolling: which bars show, how far the content reaches,
 * scaled boxes and wheel steps. The caller measures its controls with ExtentW and ExtentH and
 * passes the results to Compute. These functions keep no state; the wheel accumulator alone
 * carries something from call to call.
 */
#include "core/ScrollMath.h"

#include <algorithm>
#include <cstdint>

namespace scroll {

// Works on 64-bit magnitudes and puts the sign back last: -5 * 1 / 2 gives (5 + 1) / 2 = 3, so -3.
// A zero divisor yields -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    std::int64_t p = static_cast<std::int64_t>(a) * b;
    bool negative = (p < 0) != (c < 0);
    std::int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<std::int64_t>(c) : c;
    std::int64_t q = (ap + ac / 2) / ac;
    return static_cast<int>(negative ? -q : q);
}

Bars Compute(int width, int height, int extentW, int extentH, int posX, int posY, int vbarWidth,
             int hbarHeight) {
    // Two passes settle it: a bar can only make the other one needed, never unneeded.
    bool h = false, v = false;
    // With a 100 x 100 window, 16-pixel bars and a 90 x 120 extent, pass one turns on only the
    // vertical bar; pass two finds 84 < 90 and adds the horizontal one.
    for (int pass = 0; pass < 2; ++pass) {
        h = width - (v ? vbarWidth : 0) < extentW;
        v = height - (h ? hbarHeight : 0) < extentH;
    }
    h = width - (v ? vbarWidth : 0) < extentW;
    Bars b;
    b.clientWidth = std::max(0, width - (v ? vbarWidth : 0));
    b.clientHeight = std::max(0, height - (h ? hbarHeight : 0));
    auto axis = [](bool visible, int extent, int client, int pos) {
        Axis a;
        a.visible = visible;
        a.range = extent;
        a.page = client;
        // The inner max keeps the upper bound from going below 0, which std::clamp requires.
        a.pos = visible ? std::clamp(pos, 0, std::max(0, extent - client)) : 0;
        return a;
    };
    b.horz = axis(h, extentW, b.clientWidth, posX);
    b.vert = axis(v, extentH, b.clientHeight, posY);
    return b;
}

int ExtentW(const std::vector<ControlBox>& boxes) {
    int e = 0;
    for (const auto& b : boxes)
        if (b.countsHorz) e = std::max(e, b.left + b.width);
    return e;
}

int ExtentH(const std::vector<ControlBox>& boxes) {
    int e = 0;
    for (const auto& b : boxes)
        if (b.countsVert) e = std::max(e, b.top + b.height);
    return e;
}

int WholeRowsHeight(int offered, int border, int lineHeight) {
    if (lineHeight <= 0) return offered;
    // Offered 100 with border 4 and line height 15 gives 6 rows, so 94.
    int rows = std::max(1, (offered - border) / lineHeight);
    return border + rows * lineHeight;
}

Rect4 ScaleBounds(Rect4 r, int m, int d) {
    int left = MulDiv(r.left, m, d), top = MulDiv(r.top, m, d);
    // Scaling edges keeps touching boxes touching: left 1, width 1 at 3/2 gives edges 2 and 3.
    int right = MulDiv(r.left + r.width, m, d), bottom = MulDiv(r.top + r.height, m, d);
    return {left, top, right - left, bottom - top};
}

int WheelAccumulator::Rows(int delta, int lines, int pageRows) {
    const long long perNotch = lines == kWheelPage ? pageRows : lines;
    if (perNotch <= 0 || delta == 0) {
        m_rest = 0;
        return 0;
    }
    if ((m_rest < 0) != (delta < 0)) m_rest = 0;
    // Two deltas of 30 at 3 lines add 90 each: first no row, then one row with 60 left.
    m_rest += static_cast<long long>(delta) * perNotch;
    const long long rows = m_rest / kWheelDelta;  // truncates toward zero: the rest keeps its sign
    m_rest -= rows * kWheelDelta;
    return static_cast<int>(std::clamp<long long>(rows, -1000000, 1000000));
}

}  // namespace scroll
