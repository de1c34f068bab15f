// Where the controls go without a window: the alignment passes on the main window's content, the
// controls that count for the scroll extents, and tab order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ControlLayout.h"
#include "core/ScrollMath.h"

namespace {

using layout::Area;
using layout::Bounds;

// A height of whole rows is a multiple of 13 plus 4: 446 is 34 rows and 459 is 35. The border is
// subtracted once, so 4 covers the top and bottom edges together.
constexpr int kBorder = 4, kRow = 13;  // the list's sunken edge and its line height at 96 dpi

struct Child {
    TAlign align;
    Bounds bounds;
    bool visible = true;
    bool wholeRows = false;  // keeps its height to whole rows, as the list does
};

TEST(AlignPasses, PlaceEachAlignedControlInItsStripOfWhatIsLeft) {
    // Bounds are written as left, top, width, height, but an Area as left, top, right, bottom. A
    // list of {0, 0, 249, 446} therefore leaves {249, 0, 688, 446}, where 688 is an edge and not a
    // width.
    struct Case {
        const char* name;
        Area area;
        std::vector<Child> children;
        std::vector<Bounds> expected;  // where each child ends up
        Area rest;
    };
    const Bounds player{368, 16, 253, 30}, button{280, 16, 75, 25}, list{0, 0, 249, 446};
    // In the scrolled case the area starts at -21, so the list ends at -21 + 249 = 228. With a
    // client 30 high the extent of 46 is offered instead: (46 - 4) / 13 gives 3 rows, and 3 x 13 +
    // 4 = 43. In the last case 100 is offered, 7 rows take 95, and the client control starts at 95
    // with 105 left.
    const Case cases[] = {
        {"the main window at its stored size",
         {0, 0, 688, 446},
         {{alNone, player}, {alNone, button}, {alLeft, list, true, true}},
         {player, button, list},
         {249, 0, 688, 446}},
        {"a taller window lengthens the list by whole rows only",
         {0, 0, 688, 470},
         {{alLeft, list, true, true}},
         {{0, 0, 249, 459}},
         {249, 0, 688, 470}},
        {"scrolled content moves the list with it",
         layout::ScrolledArea(600, 446, 21, 0, 621, 46),
         {{alLeft, list, true, true}},
         {{-21, 0, 249, 446}},
         {228, 0, 600, 446}},
        {"a client shorter than the extent offers the extent: three rows",
         layout::ScrolledArea(688, 30, 0, 0, 621, 46),
         {{alLeft, list, true, true}},
         {{0, 0, 249, 43}},
         {249, 0, 688, 46}},
        {"tops stack down, bottoms stack up, each keeping its height",
         {0, 0, 100, 100},
         {{alTop, {5, 5, 1, 20}}, {alBottom, {0, 0, 1, 10}}, {alTop, {0, 0, 1, 30}}},
         {{0, 0, 100, 20}, {0, 90, 100, 10}, {0, 20, 100, 30}},
         {0, 50, 100, 90}},
        {"passes go top, bottom, left, right, client whatever the children's order",
         {0, 0, 100, 100},
         {{alClient, {}},
          {alRight, {0, 0, 10, 1}},
          {alLeft, {0, 0, 15, 1}},
          {alBottom, {0, 0, 1, 7}},
          {alTop, {0, 0, 1, 5}}},
         {{15, 5, 75, 88}, {90, 5, 10, 88}, {0, 5, 15, 88}, {0, 93, 100, 7}, {0, 0, 100, 5}},
         {15, 5, 90, 93}},
        {"a hidden aligned control is not placed and takes no strip",
         {0, 0, 100, 100},
         {{alLeft, {0, 0, 30, 1}, false}, {alLeft, {0, 0, 20, 1}}},
         {{0, 0, 30, 1}, {0, 0, 20, 100}},
         {20, 0, 100, 100}},
        {"a control that takes less than its strip leaves the rest to the next",
         {0, 0, 300, 200},
         {{alTop, {0, 0, 1, 100}, true, true}, {alClient, {}}},
         {{0, 0, 300, 95}, {0, 95, 300, 105}},
         {0, 95, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the stored bounds and is overwritten just for controls that get placed, so the
        // others are compared with where they began.
        std::vector<Bounds> now;
        std::vector<layout::AlignItem> items;
        for (const Child& ch : c.children) {
            now.push_back(ch.bounds);
            items.push_back({ch.align, ch.visible, ch.bounds});
        }
        // Counts the calls for each control, so that one placed twice is caught even when it ends
        // up in the right place.
        std::vector<int> placed(now.size(), 0);
        // The callback plays the control: it is offered a strip and returns what it really took.
        // AlignPasses has to shrink the area by the returned bounds, which differ from the offer
        // when the height is kept to whole rows.
        Area rest = layout::AlignPasses(c.area, items, [&](std::size_t i, const Bounds& offered) {
            ++placed[i];
            now[i] = offered;
            if (c.children[i].wholeRows) now[i].height = scroll::WholeRowsHeight(offered.height, kBorder, kRow);
            return now[i];
        });
        EXPECT_EQ(rest, c.rest);
        for (std::size_t i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(now[i], c.expected[i]);
            const bool aligned = c.children[i].align != alNone && c.children[i].visible;
            EXPECT_EQ(placed[i], aligned ? 1 : 0);
        }
    }
}

TEST(ScrollExtents, CountTheControlsAlignedOrAnchoredTowardTheContentsCorner) {
    struct Case {
        TAlign align;
        unsigned anchors;
        bool width, height;
    };
    // Without alignment, a control counts for the width if it is anchored left and not right, and
    // for the height if it is anchored top and not bottom. Anchored to both sides, it follows the
    // window's size and says nothing about the content's extent. With alignment, alLeft counts for
    // the width, alTop for the height, and the remaining three for neither.
    const Case cases[] = {
        {alNone, akLeft | akTop, true, true},
        {alNone, akLeft | akRight | akTop, false, true},
        {alNone, akLeft | akTop | akBottom, true, false},
        {alNone, akRight | akBottom, false, false},
        {alNone, 0, false, false},
        {alLeft, akLeft | akTop, true, false},
        {alLeft, akRight | akBottom, true, false},  // the alignment decides, not the anchors
        {alTop, akLeft | akTop, false, true},
        {alRight, akLeft | akTop, false, false},
        {alBottom, akLeft | akTop, false, false},
        {alClient, akLeft | akTop, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " anchors " << c.anchors);
        EXPECT_EQ(layout::CountsForWidth(c.align, c.anchors), c.width);
        EXPECT_EQ(layout::CountsForHeight(c.align, c.anchors), c.height);
    }
}

TEST(ScrollExtents, OfTheMainWindowAreThePlayerBarsEdges) {
    struct Control {
        TAlign align;
        Bounds b;
    };
    // The width is the furthest right edge: 368 + 253 = 621, against 355 for the button and 249
    // for the list. The height is 16 + 30 = 46, against 41 for the button. The list, 446 high, is
    // aligned left and must stay out of the height, or the window would scroll for it.
    const Control controls[] = {{alNone, {368, 16, 253, 30}}, {alNone, {280, 16, 75, 25}}, {alLeft, {0, 0, 249, 446}}};
    std::vector<scroll::ControlBox> boxes;
    for (const Control& c : controls)
        boxes.push_back({c.b.left, c.b.top, c.b.width, c.b.height, layout::CountsForWidth(c.align, akLeft | akTop),
                         layout::CountsForHeight(c.align, akLeft | akTop)});
    EXPECT_EQ(scroll::ExtentW(boxes), 621);
    EXPECT_EQ(scroll::ExtentH(boxes), 46);
}

TEST(TabOrder, SortsByTabOrderKeepingTiesInTheirOrder) {
    struct Case {
        std::vector<int> orders;
        std::vector<std::size_t> sequence;
    };
    // The result lists positions in the input, not the orders themselves. For {1, 0, 1, 0} the
    // zeros at 1 and 3 come first, then the ones at 0 and 2, with equals in their original
    // sequence. A negative order sorts before 0.
    const Case cases[] = {
        {{0, 1, 2}, {0, 1, 2}},
        {{2, 0, 1}, {1, 2, 0}},  // the player bar, the button and the list created in another order
        {{1, 0, 1, 0}, {1, 3, 0, 2}},
        {{-1, 5, 0}, {0, 2, 1}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(layout::TabSequence(c.orders), c.sequence);
}

TEST(TabOrder, NextStopWrapsAroundAtEitherEnd) {
    struct Case {
        std::size_t count;
        std::optional<std::size_t> current;
        bool forward;
        std::optional<std::size_t> next;
    };
    // A position past the end, such as 7 of 3, is treated like having no current stop. A single
    // stop leads back to itself, and with no stops there is no answer in either direction.
    const Case cases[] = {
        {3, 0, true, 1},
        {3, 1, true, 2},
        {3, 2, true, 0},
        {3, 0, false, 2},
        {3, 2, false, 1},
        {3, std::nullopt, true, 0},  // from a control that is no stop: the first, or the last
        {3, std::nullopt, false, 2},
        {3, 7, true, 0},
        {1, 0, true, 0},
        {1, 0, false, 0},
        {0, std::nullopt, true, std::nullopt},
        {0, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The 99 is just a label in the failure message for having no current stop; the call below
        // gets the real value.
        SCOPED_TRACE(testing::Message() << c.count << " stops, at " << c.current.value_or(99)
                                        << (c.forward ? " forward" : " back"));
        EXPECT_EQ(layout::NextTabStop(c.count, c.current, c.forward), c.next);
    }
}

}  // namespace
