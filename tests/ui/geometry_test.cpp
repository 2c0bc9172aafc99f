/*
 * Checks the arithmetic of rectangles, in whole numbers and in doubles, and the set operations of
 * regions. The rectangle cases pin down what happens at the edges: touching, disjoint and empty
 * operands, swapped corners and rounding. The region cases ask about single points and small
 * rectangles inside and outside the overlap of two squares.
 */
#include "ui/Geometry.h"
#include "ui/Region.h"

#include <gtest/gtest.h>

using namespace Zorvanta;

TEST(Rect, IntersectionAndUnionFollowTheEdgesWithoutClamping)
{
    struct Case {
        Rect a, b, intersection, unite;
    };
    // In the disjoint case the left edge is the larger of 0 and 10 and the right edge the smaller
    // of 4 and 12, so the width is 4 - 10 = -6; the height is likewise 4 - 20 = -16.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, {0, 0, 15, 10}}, // touching: zero width
        {{0, 0, 4, 4}, {10, 20, 2, 2}, {10, 20, -6, -16}, {0, 0, 12, 22}}, // disjoint: negative
        {{0, 0, 0, 0}, {3, 3, 2, 2}, {3, 3, -3, -3}, {0, 0, 5, 5}}, // an empty operand counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rect::Intersection(c.a, c.b), c.intersection);
        EXPECT_EQ(Rect::Union(c.a, c.b), c.unite);
        Rect in = c.a;
        in.Intersect(c.b);
        EXPECT_EQ(in, c.intersection);
    }
}

TEST(Rect, FromCornersTakesTheSmallerCoordinatesAndLeavesTheFarCornerOutside)
{
    EXPECT_EQ(Rect::FromCorners(10, 20, 2, 5), Rect(2, 5, 8, 15));
    EXPECT_EQ(Rect::FromCorners(2, 5, 10, 20), Rect(2, 5, 8, 15));
    EXPECT_FALSE(Rect::FromCorners(2, 5, 10, 20).Contains(Point(10, 20)));
    // The exact centre is (-5.5, 0.5); rounding down would give -6 for x.
    EXPECT_EQ(Rect(-3, -3, -5, 7).Center(), Point(-5, 0)); // truncates towards zero
}

TEST(Rect, DoublePrecisionFormsConvertBackByTruncating)
{
    // Fields are converted one by one, so -2.7 becomes -2 and not -3.
    EXPECT_EQ(RectFromRectD({1.9, -2.7, 3.5, 4.99}), Rect(1, -2, 3, 4));
    const RectD d = RectDFromRect(Rect(1, 2, 3, 4));
    EXPECT_EQ(d.x, 1.0);
    EXPECT_EQ(d.height, 4.0);
}

TEST(Region, XorLeavesOutTheOverlapAndQueriesSeeTheRest)
{
    Region a(Rect(0, 0, 10, 10)), b(Rect(5, 5, 10, 10)), x;
    x.Xor(a, b);
    EXPECT_FALSE(x.Contains(Point(7, 7)));
    EXPECT_TRUE(x.Contains(Point(2, 2)));
    EXPECT_TRUE(x.Contains(Point(12, 12)));
    EXPECT_EQ(x.BoundingRect(), Rect(0, 0, 15, 15));
    // The squares overlap from 5 to 9 both ways. This rectangle covers 6 to 8 and lies wholly in
    // the hole, while the next one reaches 10 and touches what is left.
    EXPECT_FALSE(x.Intersects(Rect(6, 6, 3, 3)));
    EXPECT_TRUE(x.Intersects(Rect(6, 6, 5, 5)));

    Region d;
    d.Difference(a, b);
    EXPECT_TRUE(d.Contains(Point(1, 1)));
    EXPECT_FALSE(d.Contains(Point(6, 6)));
    d.Complementation(a, b); // b − a
    EXPECT_TRUE(d.Contains(Point(12, 12)));
    EXPECT_FALSE(d.Contains(Point(1, 1)));
    d.Intersection(d, a); // operands may be the result
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(Region(Rect(0, 0, -1, 5)).IsEmpty());
    EXPECT_TRUE(Region(nullptr, 3).IsEmpty());
}
