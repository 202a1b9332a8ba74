/*
 * Pins down the rectangle calls on plain RECT values, with no device context. Right and bottom
 * edges are exclusive, and out is reused from call to call.
 */
#include "win/gdi.h"
#include <gtest/gtest.h>

namespace {

TEST(Rect, IntersectUnionSubtract) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, c{20, 20, 30, 30}, out;
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{5, 5, 10, 10}));
    // out still holds 5,5,10,10 here, so the two checks after this show that a failed intersection
    // clears it.
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_EQ(out.left, 0);
    EXPECT_TRUE(UnionRect(&out, &a, &c));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{0, 0, 30, 30}));
    RECT empty{3, 3, 3, 9};
    EXPECT_TRUE(UnionRect(&out, &empty, &b));
    EXPECT_TRUE(EqualRect(&out, &b)) << "an empty rectangle adds nothing";
    // band spans the full height of a, so the remainder, columns 4 to 10, is still one rectangle.
    RECT band{0, 0, 4, 10};
    EXPECT_TRUE(SubtractRect(&out, &a, &band));
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{4, 0, 10, 10}));
    EXPECT_TRUE(SubtractRect(&out, &a, &b));
    EXPECT_TRUE(EqualRect(&out, &a)) << "a corner cannot be taken from a rectangle";
}

TEST(Rect, PointsAndEdits) {
    RECT r;
    SetRect(&r, 1, 2, 5, 6);
    EXPECT_TRUE(PtInRect(&r, POINT{1, 2}));
    EXPECT_FALSE(PtInRect(&r, POINT{5, 2})) << "right edge excluded";
    EXPECT_FALSE(PtInRect(&r, POINT{1, 6})) << "bottom edge excluded";
    OffsetRect(&r, 10, 20);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{11, 22, 15, 26}));
    // A negative amount shrinks: top 22 becomes 23 and bottom 26 becomes 25.
    InflateRect(&r, 1, -1);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{10, 23, 16, 25}));
    RECT copy;
    CopyRect(&copy, &r);
    EXPECT_TRUE(EqualRect(&copy, &r));
    SetRectEmpty(&copy);
    EXPECT_TRUE(IsRectEmpty(&copy));
    RECT inverted{5, 5, 1, 1};
    EXPECT_TRUE(IsRectEmpty(&inverted));
}

} // namespace
