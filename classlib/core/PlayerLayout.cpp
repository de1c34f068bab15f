/*
 * Measures the bar in steps, a step being a button's width less the frame column it shares.
 */
#include "core/PlayerLayout.h"

#include <algorithm>

TBarSize TrimBarSize(int width, int height, int visibleCount) {
    TBarSize s{width, std::max(height, kMinBarHeight)};
    if (visibleCount <= 0) return s;  // nothing to share the width: keep it as asked
    // Nine buttons in width 200 give 199 / 9 = 22, raised to 28, so the bar becomes 253 wide.
    int step = std::max((width - 1) / visibleCount, kMinButtonWidth - 1);
    s.width = step * visibleCount + 1;
    return s;
}

TBarRect ButtonRect(int index, int width, int height, int visibleCount) {
    if (visibleCount <= 0 || index < 0 || index >= visibleCount) return {};
    int step = (width - 1) / visibleCount;
    return {index * step, 0, index * step + step + 1, height};
}

int ButtonAt(int x, int y, int width, int height, int visibleCount) {
    if (visibleCount <= 0 || x < 0 || y < 0 || x >= width || y >= height) return -1;
    int step = (width - 1) / visibleCount;
    if (step <= 0) return -1;
    // The closing frame column needs the cap: at width 253, x = 252 gives 9, capped to 8.
    return std::min(x / step, visibleCount - 1);
}
