/*
 * Computes control positions, scroll areas and tab order from plain numbers. The functions share
 * no state; AlignPasses alone calls out, through the place callback, and lets each answer shrink
 * the area for the items that follow.
 */
#include "core/ControlLayout.h"

#include <algorithm>
#include <numeric>

namespace layout {

// In an area of 100 by 80, a top item 20 high leaves top at 20, and a left item 30 wide is then
// offered {0, 20, 30, 60}. Items with alNone match no pass.
Area AlignPasses(Area area, const std::vector<AlignItem>& items, const Place& place) {
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const AlignItem& item = items[i];
            if (item.align != pass || !item.visible) continue;
            const int w = item.bounds.width, h = item.bounds.height;
            const int areaW = area.right - area.left, areaH = area.bottom - area.top;
            switch (pass) {
            case alTop: area.top += place(i, {area.left, area.top, areaW, h}).height; break;
            case alBottom: area.bottom -= place(i, {area.left, area.bottom - h, areaW, h}).height; break;
            case alLeft: area.left += place(i, {area.left, area.top, w, areaH}).width; break;
            case alRight: area.right -= place(i, {area.right - w, area.top, w, areaH}).width; break;
            // Client items do not shrink the area, so several are offered the same rectangle and
            // the returned area still includes it.
            default: place(i, {area.left, area.top, areaW, areaH}); break;
            }
        }
    }
    return area;
}

// With a 200 by 100 client area scrolled 50 right and extents of 300 by 80, the result is {-50, 0,
// 250, 100}.
Area ScrolledArea(int clientWidth, int clientHeight, int posX, int posY, int extentW, int extentH) {
    return {-posX, -posY, -posX + std::max(clientWidth, extentW), -posY + std::max(clientHeight, extentH)};
}

bool CountsForWidth(TAlign align, unsigned anchors) {
    return align == alLeft || (align == alNone && (anchors & akLeft) && !(anchors & akRight));
}

bool CountsForHeight(TAlign align, unsigned anchors) {
    return align == alTop || (align == alNone && (anchors & akTop) && !(anchors & akBottom));
}

// Orders {2, 0, 2} give positions {1, 0, 2}; the stable sort keeps the tie in place.
std::vector<std::size_t> TabSequence(const std::vector<int>& tabOrders) {
    std::vector<std::size_t> order(tabOrders.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tabOrders[a] < tabOrders[b]; });
    return order;
}

std::optional<std::size_t> NextTabStop(std::size_t count, std::optional<std::size_t> current, bool forward) {
    if (count == 0) return std::nullopt;
    if (!current || *current >= count) return forward ? 0 : count - 1;
    // Adding count before subtracting keeps the unsigned value from going below zero: from 0 of 3
    // backward gives 2.
    return forward ? (*current + 1) % count : (*current + count - 1) % count;
}

}  // namespace layout
