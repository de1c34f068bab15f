// Scroll bars, extents, whole rows and density scaling of the main window's layout.
#include <gtest/gtest.h>

#include <vector>

#include "core/ScrollMath.h"

namespace {

// Worked cases for the layout arithmetic, called with plain numbers and no window. Most of the
// functions are checked by their result alone, so a case is just input and expected output. The
// wheel accumulator is the exception: it carries a remainder from one message to the next, so its
// cases are sequences whose order matters.
constexpr int kBar = 16;  // scroll bar width/height used by the cases

TEST(ScrollBars, AppearOnlyWhereTheClientIsSmallerThanTheExtent) {
    struct Case {
        int w, h, posX, posY;
        bool horz, vert;
        int clientW, clientH, outX, outY;
    };
    // At 621x45 the height is below 46, so a vertical bar appears and leaves 621 - 16 = 605 of
    // width. That is below 621, so a horizontal bar follows and leaves 45 - 16 = 29 of height. At
    // 688x45 the width left is 672, which is enough, and position 9 is clamped to 46 - 45 = 1.
    const Case cases[] = {
        {688, 446, 0, 0, false, false, 688, 446, 0, 0},
        {621, 446, 0, 0, false, false, 621, 446, 0, 0},  // edge: exactly the extent
        {620, 446, 0, 0, true, false, 620, 430, 0, 0},
        {600, 446, 50, 0, true, false, 600, 430, 21, 0},  // position clamped to extent - client
        {688, 45, 0, 9, false, true, 672, 45, 0, 1},
        {621, 45, 0, 0, true, true, 605, 29, 0, 0},  // the vertical bar makes the horizontal one needed
        {636, 61, 0, 0, false, false, 636, 61, 0, 0},
        {636, 45, 0, 0, true, true, 620, 29, 0, 0},
        {700, 500, 30, 30, false, false, 700, 500, 0, 0},  // a bar that goes away returns to 0
    };
    for (const Case& c : cases) {
        // The extent is fixed at 621 by 46 for all rows; just the window size and the old
        // positions vary.
        scroll::Bars b = scroll::Compute(c.w, c.h, 621, 46, c.posX, c.posY, kBar, kBar);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(b.horz.visible, c.horz);
        EXPECT_EQ(b.vert.visible, c.vert);
        EXPECT_EQ(b.clientWidth, c.clientW);
        EXPECT_EQ(b.clientHeight, c.clientH);
        EXPECT_EQ(b.horz.pos, c.outX);
        EXPECT_EQ(b.vert.pos, c.outY);
        // Range and page are compared only while the bar shows; a hidden bar's values are left
        // open.
        if (b.horz.visible) {
            EXPECT_EQ(b.horz.range, 621);
            EXPECT_EQ(b.horz.page, b.clientWidth);
        }
    }
}

TEST(ScrollBars, ExtentsCountOnlyControlsThatFollowThatEdge) {
    // list aligned left, button and player anchored left/top, one control anchored right
    std::vector<scroll::ControlBox> boxes = {
        {0, 0, 249, 446, true, false},
        {280, 16, 75, 25, true, true},
        {368, 16, 253, 30, true, true},
        {600, 100, 200, 200, false, false},
    };
    // The widest counted edge is 368 + 253 = 621. The last box reaches 800 but does not follow the
    // left edge, so it is left out.
    EXPECT_EQ(scroll::ExtentW(boxes), 621);
    // 16 + 30 = 46: the list is 446 high, but its second flag is false, so its height does not
    // count.
    EXPECT_EQ(scroll::ExtentH(boxes), 46);
    EXPECT_EQ(scroll::ExtentW({}), 0);
}

TEST(WholeRows, HeightIsBorderPlusWholeRowsAtLeastOne) {
    // (446 - 4) / 13 is exactly 34, so the height is kept. 458 has room for 34.9 rows and falls
    // back to 446, and 459 is the first height that holds 35.
    EXPECT_EQ(scroll::WholeRowsHeight(446, 4, 13), 446);  // 34 rows
    EXPECT_EQ(scroll::WholeRowsHeight(458, 4, 13), 446);
    EXPECT_EQ(scroll::WholeRowsHeight(459, 4, 13), 459);
    EXPECT_EQ(scroll::WholeRowsHeight(46, 4, 13), 43);  // 3 rows
    EXPECT_EQ(scroll::WholeRowsHeight(10, 4, 13), 17);  // at least one row
    EXPECT_EQ(scroll::WholeRowsHeight(-5, 4, 13), 17);
    // 442 / 16 is 27.6, so 27 rows remain: 4 + 27 * 16 = 436.
    EXPECT_EQ(scroll::WholeRowsHeight(446, 4, 16), 436);
}

TEST(Scaling, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(scroll::MulDiv(-11, 120, 96), -14);  // -13.75
    EXPECT_EQ(scroll::MulDiv(-11, 96, 96), -11);
    EXPECT_EQ(scroll::MulDiv(5, 3, 2), 8);  // 7.5
    EXPECT_EQ(scroll::MulDiv(-5, 3, 2), -8);
    // A zero divisor gives -1 instead of a division fault, so callers cannot tell it from a true
    // result of -1.
    EXPECT_EQ(scroll::MulDiv(1, 1, 0), -1);
}

TEST(Scaling, EdgesScaleAndSizesFollow) {
    // Left and right are scaled and rounded, and the width is their difference. Two controls that
    // share an edge before scaling therefore still share it afterwards, which rounding each width
    // by itself would not ensure.
    scroll::Rect4 r = scroll::ScaleBounds({368, 16, 253, 30}, 16, 13);
    EXPECT_EQ(r.left, 453);         // 452.9
    EXPECT_EQ(r.top, 20);           // 19.7
    EXPECT_EQ(r.width, 764 - 453);  // right 621*16/13 = 764.3
    EXPECT_EQ(r.height, 57 - 20);   // bottom 46*16/13 = 56.6
    r = scroll::ScaleBounds({280, 16, 75, 25}, 13, 13);
    EXPECT_EQ(r.left, 280);
    EXPECT_EQ(r.width, 75);
}

// Each case is a run of wheel messages on one accumulator; the rows each message scrolls.
TEST(Wheel, WholeRowsFromNotchesAndPartsOfNotches) {
    struct Case {
        const char* what;
        int lines;
        std::vector<int> deltas;
        std::vector<int> rows;
    };
    // With 7 rows per notch, a delta of 30 is worth 1.75 rows: 1 is scrolled and 0.75 kept, then
    // 2.5 gives 2, 2.25 gives 2 and 2.0 gives 2, in total 7. In the turning case the kept 100 is
    // dropped, so -100 and -20 add up to a full notch; had it been kept, the last message would
    // scroll nothing.
    const Case cases[] = {
        {"one notch each way, 3 rows", 3, {120, -120}, {3, -3}},
        {"a third of a notch is a row", 3, {40, 40, 40}, {1, 1, 1}},
        {"parts below a row are kept", 3, {20, 20, 20, 20, 20, 20}, {0, 1, 0, 1, 0, 1}},
        {"one row per notch, parts sum up", 1, {60, 30, 30, 120}, {0, 0, 1, 1}},
        {"turning drops what was kept", 1, {100, -100, -20}, {0, 0, -1}},
        {"7 rows per notch in steps of 30", 7, {30, 30, 30, 30}, {1, 2, 2, 2}},
        {"two notches in one message", 3, {240, -360}, {6, -9}},
        {"a page per notch (5 rows here)", scroll::kWheelPage, {120, -60, -60}, {5, -2, -3}},
        {"0 rows: the wheel does not scroll", 0, {120, 120}, {0, 0}},
    };
    for (const Case& c : cases) {
        // One accumulator per case: it must survive between the messages of a run but not reach
        // the next run.
        scroll::WheelAccumulator acc;
        std::vector<int> got;
        for (int d : c.deltas) got.push_back(acc.Rows(d, c.lines, 5));
        EXPECT_EQ(got, c.rows) << c.what;
    }
}

}  // namespace
