/*
 * Runs intersection tests, horizontal measures and small vector predicates on hand-picked inputs
 * whose answers can be worked out on paper. Many checks sit in tables of named cases, placed on
 * both sides of a boundary and sometimes exactly on it. Segments in space are given by two end
 * points, but the 2D ones by a start and a displacement, so the meaning of the second argument
 * changes between tests. Where a result is signed, the sign tells the crossing direction and 0
 * means no hit.
 */
#include "engine3d/core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geometry;

namespace {

// The triangle (0,0,0), (1,0,0), (0,0,1) in the ground plane; its normal
// (B - A) x (C - A) points down.
const D3DXVECTOR3 A(0, 0, 0), B(1, 0, 0), C(0, 0, 1);

// One segment from O to P with its expected answers for the shared triangle A, B, C. The triangle
// result is -1 when the segment runs along the normal, which points down, and 1 when it runs
// against it. The parallelogram result carries no sign.
struct SegmentCase {
    const char* name;
    D3DXVECTOR3 O, P;
    int triangle;       // IntersectSegmentTriangleEx
    int parallelogram;  // IntersectSegmentParallelogram
};

TEST(Geometry, SegmentAgainstTriangleAndParallelogram)
{
    // The hit must lie between O and P, ends included: stopping at y = 0.1 would need 1 / 0.9 =
    // 1.11 of the segment, so it misses. The triangle also needs its two weights to sum to at most
    // 1, while the parallelogram needs each to be at most 1. The point (0.9, 0, 0.9) has weights
    // 0.9 and 0.9, sum 1.8, so it hits only the parallelogram.
    const SegmentCase cases[] = {
        {"downward through the inside", {0.25f, 1, 0.25f}, {0.25f, -1, 0.25f}, -1, 1},
        {"upward through the inside", {0.25f, -1, 0.25f}, {0.25f, 1, 0.25f}, 1, 1},
        {"lying in the plane", {-1, 0, 0.25f}, {2, 0, 0.25f}, 0, 0},
        {"ends exactly on the face", {0.25f, 1, 0.25f}, {0.25f, 0, 0.25f}, -1, 1},
        {"stops short of the face", {0.25f, 1, 0.25f}, {0.25f, 0.1f, 0.25f}, 0, 0},
        {"starts beyond the face", {0.25f, -0.1f, 0.25f}, {0.25f, -1, 0.25f}, 0, 0},
        {"the far corner B + C - A", {1, 1, 1}, {1, -1, 1}, 0, 1},
        {"inside the parallelogram only", {0.9f, 1, 0.9f}, {0.9f, -1, 0.9f}, 0, 1},
        {"outside both", {1.5f, 1, 0.5f}, {1.5f, -1, 0.5f}, 0, 0},
        {"degenerate segment", {0.25f, 0, 0.25f}, {0.25f, 0, 0.25f}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IntersectSegmentTriangleEx(c.O, c.P, A, B, C, nullptr, nullptr, nullptr, nullptr), c.triangle);
        // The yes-or-no form gives 1 for either direction, so the sign is dropped from the
        // expected value.
        EXPECT_EQ(SegmentCrossesTriangle(c.O, c.P, A, B, C), c.triangle != 0 ? 1 : 0);
        EXPECT_EQ(IntersectSegmentParallelogram(c.O, c.P, A, B, C, nullptr, nullptr), c.parallelogram);
        EXPECT_EQ(SegmentCrossesParallelogram(c.O, c.P, A, B, C), c.parallelogram);
    }
}

TEST(Geometry, TriangleHitGivesPointNormalAndWeights)
{
    // A slanted triangle and a segment that is not axis-aligned.
    const D3DXVECTOR3 a(1, 2, 3), b(4, 2, 3), c(1, 5, 6);
    // The weights 0.2 and 0.3 belong to b and c. With edges (3, 0, 0) and (0, 3, 3) the target is
    // (1.6, 2.9, 3.9), the midpoint of the segment.
    const D3DXVECTOR3 target = a + (b - a) * 0.2f + (c - a) * 0.3f;
    const D3DXVECTOR3 O = target + D3DXVECTOR3(2, -1, 1);
    const D3DXVECTOR3 P = target - D3DXVECTOR3(2, -1, 1);
    D3DXVECTOR4 point{}, normal{};
    // Starting at -1, which no point inside the triangle can have as a weight, shows whether the
    // call wrote both outputs.
    float b1 = -1, b2 = -1;
    const int side = IntersectSegmentTriangleEx(O, P, a, b, c, &point, &normal, &b1, &b2);
    ASSERT_NE(side, 0);
    EXPECT_NEAR(point.x, target.x, 1e-4);
    EXPECT_NEAR(point.y, target.y, 1e-4);
    EXPECT_NEAR(point.z, target.z, 1e-4);
    EXPECT_EQ(point.w, 1.0f);
    // The normal is expected at its full cross product length, here (0, -9, 9), not as a unit
    // vector. P - O is (-4, 2, -2), so the dot product is -36 and the side is 1.
    const D3DXVECTOR3 n = Cross(b - a, c - a);
    EXPECT_FLOAT_EQ(normal.x, n.x);
    EXPECT_FLOAT_EQ(normal.y, n.y);
    EXPECT_FLOAT_EQ(normal.z, n.z);
    EXPECT_EQ(normal.w, 0.0f);
    EXPECT_NEAR(b1, 0.2f, 1e-5);
    EXPECT_NEAR(b2, 0.3f, 1e-5);
    // Coming from the side the normal points to is -1, the other side +1.
    EXPECT_EQ(side, Dot(P - O, n) > 0 ? -1 : 1);
    EXPECT_EQ(IntersectSegmentTriangle(P, O, a, b, c, nullptr, nullptr), -side);
}

// A parallelogram is given by a corner and its two neighbours; the fourth corner follows as q1 +
// q3 - q0. The crossing vertical square meets the ground along z from -1 to 2, so none of its own
// edges pierce the unit square. Only the ground square's edges pierce it, so testing the edges of
// one shape alone would miss the contact.
TEST(Geometry, TrianglesAndParallelogramsTouching)
{
    // A unit square in the ground plane.
    const D3DXVECTOR3 q0(0, 0, 0), q1(1, 0, 0), q3(0, 0, 1);
    // A vertical triangle standing through the square, one beside it.
    EXPECT_EQ(TriangleTouchesParallelogram({0.5f, -1, 0.2f}, {0.5f, 1, 0.2f}, {0.5f, 1, 0.8f}, q0, q1, q3), 1);
    EXPECT_EQ(TriangleTouchesParallelogram({2.5f, -1, 0.2f}, {2.5f, 1, 0.2f}, {2.5f, 1, 0.8f}, q0, q1, q3), 0);
    // A vertical square crossing the ground square, one lying above it.
    EXPECT_EQ(ParallelogramsTouch({0.5f, -1, -1}, {0.5f, 1, -1}, {0.5f, -1, 2}, q0, q1, q3), 1);
    EXPECT_EQ(ParallelogramsTouch({0, 1, 0}, {1, 1, 0}, {0, 1, 1}, q0, q1, q3), 0);
}

TEST(Geometry, SegmentAgainstBoxAndRectangle)
{
    // The box is closed: a start exactly on its corner counts as touching. The diagonal case
    // enters at (0, 0, 0) and ends inside.
    const D3DXVECTOR3 lo(0, 0, 0), hi(1, 1, 1);
    struct BoxCase {
        const char* name;
        D3DXVECTOR3 O, P;
        int expected;
    } boxes[] = {
        {"start inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, 1},
        {"start on the boundary", {1, 1, 1}, {5, 5, 5}, 1},
        {"crossing through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1},
        {"ends before the box", {-2, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, 0},
        {"passes beside", {-1, 2, 0.5f}, {2, 2, 0.5f}, 0},
        {"parallel outside", {-1, 0.5f, 2}, {2, 0.5f, 2}, 0},
        {"diagonal through a corner", {-1, -1, -1}, {0.5f, 0.5f, 0.5f}, 1},
    };
    for (const auto& c : boxes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentTouchesBox(c.O, c.P, lo, hi), c.expected);
    }
    // The second vector here is a displacement, not an end point. From x = -1, a step of 0.5 stops
    // at -0.5 and misses, while a step of 1 ends exactly on the edge at x = 0 and counts.
    const D3DXVECTOR2 rlo(0, 0), rhi(2, 1);
    struct RectCase {
        const char* name;
        D3DXVECTOR2 start, direction;
        int expected;
    } rects[] = {
        {"start inside", {1, 0.5f}, {10, 10}, 1},
        {"crossing", {-1, 0.5f}, {4, 0}, 1},
        {"too short", {-1, 0.5f}, {0.5f, 0}, 0},
        {"above, parallel", {-1, 2}, {4, 0}, 0},
        {"reaching the edge exactly", {-1, 0.5f}, {1, 0}, 1},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentTouchesRect(c.start, c.direction, rlo, rhi), c.expected);
    }
}

TEST(Geometry, SegmentsIn2D)
{
    // The arguments are start, displacement, start, displacement. For the first pair the 2D cross
    // product of the displacements is 2 * 2 - 0 * 0 = 4, and a positive value goes with -1.
    // Swapping the segments negates it, so the result becomes 1 at the same point.
    D3DXVECTOR2 point(-9, -9);
    // x axis segment and a vertical one crossing at (1, 0).
    EXPECT_EQ(IntersectSegments2D({0, 0}, {2, 0}, {1, -1}, {0, 2}, &point), -1);
    EXPECT_FLOAT_EQ(point.x, 1);
    EXPECT_FLOAT_EQ(point.y, 0);
    // The same pair the other way round turns the other way.
    EXPECT_EQ(IntersectSegments2D({1, -1}, {0, 2}, {0, 0}, {2, 0}, &point), 1);
    EXPECT_FLOAT_EQ(point.x, 1);
    EXPECT_FLOAT_EQ(point.y, 0);
    // Parallel, and a crossing of the lines beyond a segment's end.
    EXPECT_EQ(IntersectSegments2D({0, 0}, {2, 0}, {0, 1}, {2, 0}, &point), 0);
    // The second segment starts at y = 0.5 and rises, so the lines meet before its start. In the
    // next check the first segment ends at x = 0.5, short of the crossing at x = 1.
    EXPECT_EQ(IntersectSegments2D({0, 0}, {2, 0}, {1, 0.5f}, {0, 2}, &point), 0);
    EXPECT_EQ(IntersectSegments2D({0, 0}, {0.5f, 0}, {1, -1}, {0, 2}, &point), 0);
}

TEST(Geometry, HorizontalMeasuresAndClockDirection)
{
    EXPECT_FLOAT_EQ(TriangleArea({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), 3);
    // Only x and z count: the differences 3 and 4 give 25 and 5, and the large height difference
    // changes nothing. The same 3-4-5 triangle gives the direction (0.6, 0, 0.8) below.
    EXPECT_FLOAT_EQ(GetDistanceSquaredXZ({1, 100, 1}, {4, -7, 5}), 25);
    EXPECT_FLOAT_EQ(GetDistanceXZ({1, 100, 1}, {4, -7, 5}), 5);
    const D3DXVECTOR4 dir = GetDirectionXZ({1, 5, 1}, {4, 0, 5});
    EXPECT_FLOAT_EQ(dir.x, 0.6f);
    EXPECT_FLOAT_EQ(dir.y, 0);
    EXPECT_FLOAT_EQ(dir.z, 0.8f);
    EXPECT_FLOAT_EQ(dir.w, 0);
    // Too short to normalise: returned as it is.
    const D3DXVECTOR4 tiny = GetDirectionXZ({0, 0, 0}, {5e-7f, 3, -5e-7f});
    EXPECT_FLOAT_EQ(tiny.x, 5e-7f);
    EXPECT_FLOAT_EQ(tiny.z, -5e-7f);

    // Hours run from 0 to 11, with 0 straight ahead and 3 towards -x for a heading along +z. The
    // target (1, 0, 1) lies 45 degrees towards 9, which is 10.5 hours and comes out as 11. Height
    // and length do not matter, and a heading or target with no horizontal part gives 0.
    struct ClockCase {
        D3DXVECTOR3 heading, target;
        int hour;
    } clocks[] = {
        {{0, 0, 1}, {0, 0, 1}, 0},  {{0, 0, 1}, {0, 0, -1}, 6}, {{0, 0, 1}, {1, 0, 0}, 9},  {{0, 0, 1}, {-1, 0, 0}, 3},
        {{0, 0, 1}, {1, 0, 1}, 11}, {{0, 0, 5}, {0, 9, 3}, 0},  {{0, 0, 0}, {0, 0, -1}, 0}, {{0, 0, 1}, {0, 7, 0}, 0},
    };
    for (const auto& c : clocks) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.z);
        EXPECT_EQ(GetClockDirection(c.heading, c.target), c.hour);
    }
}

TEST(Geometry, RayInConvexPolygonAndSmallTests)
{
    const D3DXVECTOR4 square[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 1}};
    const D3DXVECTOR3 up(0, 1, 0);
    // Winding: (v1 - H) x (v0 - H) points up for the square as listed; the
    // reversed winding has every point outside.
    EXPECT_EQ(PointInConvexPolygon(square, 4, up, {0.5f, 3, 0.5f}, {0, -1, 0}), 1);
    const D3DXVECTOR4 reversed[] = {square[3], square[2], square[1], square[0]};
    EXPECT_EQ(PointInConvexPolygon(reversed, 4, up, {0.5f, 3, 0.5f}, {0, -1, 0}), 0);
    EXPECT_EQ(PointInConvexPolygon(square, 4, up, {1.5f, 3, 0.5f}, {0, -1, 0}), 0);
    // From below (direction along the normal) and too few vertices.
    EXPECT_EQ(PointInConvexPolygon(square, 4, up, {0.5f, -3, 0.5f}, {0, 1, 0}), 0);
    EXPECT_EQ(PointInConvexPolygon(square, 2, up, {0.5f, 3, 0.5f}, {0, -1, 0}), 0);

    EXPECT_TRUE(IsNearZero({5e-7f, -5e-7f, 0}));
    EXPECT_FALSE(IsNearZero({0, 2e-6f, 0}));
    const float h = std::sqrt(0.5f);
    // The vectors are 45 degrees apart, about 0.785 radians, so the limits 0.8 and 0.7 lie on
    // either side of the angle.
    EXPECT_TRUE(IsWithinAngle({1, 0, 0}, {h, h, 0}, 0.8f));
    EXPECT_FALSE(IsWithinAngle({1, 0, 0}, {h, h, 0}, 0.7f));
    const D3DXVECTOR4 s = Subtract({1, 2, 3, 1}, {0.5f, 1, 1, 1});
    EXPECT_FLOAT_EQ(s.x, 0.5f);
    // All four components are subtracted, so the difference of two points with w = 1 is a
    // direction with w = 0.
    EXPECT_FLOAT_EQ(s.w, 0);
}

}  // namespace
