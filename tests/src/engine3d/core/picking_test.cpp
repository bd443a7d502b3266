/*
 * Checks which picking rays meet planes, cylinders, ellipsoids, rectangles, pick shapes and flat
 * polygons, and where. Rays are an origin and an unnormalised direction, so a parameter of 1 marks
 * the end of the segment; some queries stop there and others run on. The expected values are
 * worked out by hand from simple axis-aligned placements. The global array allocation operators
 * are replaced for the whole program, which lets one test make the corner allocation of a shape
 * fail and then build it again.
 */
#include "engine3d/core/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "engine3d/core/math3d.h"
#include "golden.h"

// Lets a test make the array allocations of the code under test fail.
namespace {
// Read only by the nothrow form of new[]. It acts on the whole program, so a test has to set it
// back as soon as the call under test returns.
bool g_failArrayAllocations = false;
}  // namespace

// Null means failure to the caller. Since malloc(0) may also return null, an empty request asks
// for one byte.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failArrayAllocations) return nullptr;
    return std::malloc(size ? size : 1);
}
// Both replaced forms of new[] take their memory from malloc, so the matching deletes must give it
// back with free. The sized form is replaced too, because the compiler may choose either one.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Ignores the flag and throws when memory runs out, as callers of the plain form expect.
void* operator new[](std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace {

using namespace golden;

// The w values make the origin a point and the direction a vector. The direction is not
// normalised: the segment ends at origin + direction.
SPickRay Segment(float ox, float oy, float oz, float dx, float dy, float dz)
{
    return SPickRay{D3DXVECTOR4(ox, oy, oz, 1), D3DXVECTOR4(dx, dy, dz, 0)};
}

TEST(PickPlanes, RaysAndSegments)
{
    const SPlane ground{0, 1, 0, 0};
    D3DXVECTOR4 hit(9, 9, 9, 9);
    // The plane lies 5 units along a direction 1 unit long: beyond the
    // segment's end, in reach of the ray.
    const SPickRay down = Segment(2, 5, 3, 0, -1, 0);
    EXPECT_EQ(ground.IntersectRay(&hit, down), 1);
    ExpectNear(hit, DVec{2, 0, 3, 1}, 1e-6);
    hit = D3DXVECTOR4(9, 9, 9, 9);
    EXPECT_EQ(ground.IntersectSegment(&hit, down), 0);
    // The miss left the output alone: the plane is reached at t = 5, past the segment's end at 1.
    EXPECT_EQ(hit.x, 9.0f);
    // Here 5 - 10t = 0 gives t = 0.5, so x has moved from 2 to 2.5.
    EXPECT_EQ(ground.IntersectSegment(&hit, Segment(2, 5, 3, 1, -10, 0)), 1);
    ExpectNear(hit, DVec{2.5, 0, 3, 1}, 1e-6);
    // Parallel and behind.
    EXPECT_EQ(ground.IntersectRay(&hit, Segment(0, 5, 0, 1, 0, 0)), 0);
    EXPECT_EQ(ground.IntersectRay(&hit, Segment(0, 5, 0, 0, 1, 0)), 0);

    // A plane with an offset: y = 2 (0 x + 1 y + 0 z - 2 w = 0).
    const SPlane shelf{0, 1, 0, -2};
    D3DXVECTOR4 mirrored;
    // The point lies 5 - 2 = 3 above the shelf, so it moves down by twice that, to 5 - 6 = -1.
    shelf.ReflectPoint(&mirrored, D3DXVECTOR4(1, 5, 1, 1));
    ExpectNear(mirrored, DVec{1, -1, 1, 1}, 1e-6);

    const D3DXVECTOR4 n(0, 0, 1, 0), v(1, 2, 3, 4);
    D3DXVECTOR4 out;
    // For a unit normal the projection takes away (v.n)n and the reflection twice that. Here v.n
    // is 3, so z becomes 0 or -3, while w stays 4.
    ProjectOntoPlane(n, &out, v);
    ExpectNear(out, DVec{1, 2, 0, 4}, 0);
    ReflectVector(n, &out, v);
    ExpectNear(out, DVec{1, 2, -3, 4}, 0);
}

// Upright, base at the origin, height 2, radius 1.
const SBoundingCylinder kCylinder{D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(0, 1, 0, 0), 2.0f, 1.0f};

// The result counts the crossings of the surface within the segment, and t0 and t1 are their
// parameters. Through the side, x = -5 + 10t gives -1 at 0.4 and 1 at 0.6. Across the rim, the
// line reaches x = -1 at t = 0.25 but is still at y = 2.5, above the top; it enters through the
// top at t = 0.5 and leaves by the side at 0.75.
TEST(PickCylinder, SegmentsThroughSideTopAndInside)
{
    struct Case {
        const char* what;
        SPickRay segment;
        int result;
        float t0, t1;
    };
    const Case cases[] = {
        {"above the top", Segment(-5, 3, 0, 10, 0, 0), 0, 0, 0},
        {"below the base", Segment(-5, -0.5f, 0, 10, 0, 0), 0, 0, 0},
        {"passing beside", Segment(-5, 1, 1.5f, 10, 0, 0), 0, 0, 0},
        {"through the side", Segment(-5, 1, 0, 10, 0, 0), 2, 0.4f, 0.6f},
        {"starting inside", Segment(0, 1, 0, 5, 0, 0), 1, 0.2f, 0.2f},
        {"ending inside", Segment(-5, 1, 0, 5, 0, 0), 1, 0.8f, 1.0f},
        {"stopping short", Segment(-5, 1, 0, 3, 0, 0), 0, 0, 0},
        {"down through the top", Segment(0.5f, 4, 0, 0.5f, -3, 0), 2, 2.0f / 3, 1.0f},
        {"slanting across the top rim", Segment(-2, 3, 0, 4, -2, 0), 2, 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        float t0 = -9, t1 = -9;
        EXPECT_EQ(kCylinder.IntersectRay(&t0, &t1, c.segment), c.result) << c.what;
        // HitRay only tells whether there is a crossing, so one and two both give 1.
        EXPECT_EQ(kCylinder.HitRay(c.segment), c.result ? 1 : 0) << c.what;
        if (c.result) {
            EXPECT_NEAR(t0, c.t0, 1e-5) << c.what;
            // With a single crossing only t0 is checked, whether the segment enters there or
            // leaves.
            if (c.result == 2) {
                EXPECT_NEAR(t1, c.t1, 1e-5) << c.what;
            }
        }
    }
    // Along the axis: inside the radius it meets the cylinder where the
    // segment reaches it, whatever the direction's length.
    float t0 = 0, t1 = 0;
    // Parallel to the axis the side is never crossed, so only the two ends count: 5 - 10t is 2 at
    // t = 0.3 and 0 at t = 0.5.
    EXPECT_EQ(kCylinder.IntersectRay(&t0, &t1, Segment(0.5f, 5, 0, 0, -10, 0)), 2);
    EXPECT_NEAR(t0, 0.3, 1e-6);
    EXPECT_NEAR(t1, 0.5, 1e-6);
    EXPECT_EQ(kCylinder.IntersectRay(&t0, &t1, Segment(0.5f, -1, 0, 0, 2, 0)), 1);  // ends inside
    EXPECT_NEAR(t0, 0.5, 1e-6);
    EXPECT_EQ(kCylinder.IntersectRay(&t0, &t1, Segment(0.5f, 5, 0, 0, -1, 0)), 0);  // stops above
    EXPECT_EQ(kCylinder.IntersectRay(&t0, &t1, Segment(1.5f, 5, 0, 0, -10, 0)), 0);
}

// Builds an axis-aligned ellipsoid. M scales the unit sphere by the radii and moves it to the
// centre, held in the last row; N has the reciprocal radii and no translation. No radius may be
// zero.
SBoundingEllipsoid MakeEllipsoid(const DVec& centre, const DVec& radii)
{
    SBoundingEllipsoid e;
    DMat m = Identity();
    m[0][0] = radii.x;
    m[1][1] = radii.y;
    m[2][2] = radii.z;
    m[3] = {centre.x, centre.y, centre.z, 1};
    DMat n = Identity();
    n[0][0] = 1 / radii.x;
    n[1][1] = 1 / radii.y;
    n[2][2] = 1 / radii.z;
    e.M = ToF(m);
    e.N = ToF(n);
    return e;
}

TEST(PickEllipsoid, RaysFromInsideAndOutside)
{
    const SBoundingEllipsoid e = MakeEllipsoid({10, 0, 0, 1}, {3, 1, 2, 0});
    const D3DXVECTOR4 directions[] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0},
                                      {0, 0, 1, 0}, {0, 0, -1, 0}, {1, 1, 1, 0}, {-3, 2, 0.5f, 0}};
    // The origin is inside, as (1/3)^2 + 0.5^2 is about 0.36, so every direction must hit,
    // whatever its length.
    for (const D3DXVECTOR4& d : directions) EXPECT_EQ(e.HitRay(SPickRay{D3DXVECTOR4(11, 0.5f, 0, 1), d}), 1);
    // Ahead: hit; behind the origin: miss; beside: miss.
    EXPECT_EQ(e.HitRay(Segment(0, 0, 0, 1, 0, 0)), 1);
    // Unlike the cylinder, the ellipsoid is tested against an endless ray: the hit just above lies
    // at x = 7, seven direction lengths away. Only the part behind the origin is left out.
    EXPECT_EQ(e.HitRay(Segment(20, 0, 0, 1, 0, 0)), 0);
    EXPECT_EQ(e.HitRay(Segment(0, 1.5f, 0, 1, 0, 0)), 0);
    EXPECT_EQ(e.HitRay(Segment(0, 0.9f, 0, 1, 0, 0)), 1);
}

// The rows of the frame are the two edge directions, their cross product as normal, and the
// centre. The half sizes are measured along u and v, which should be perpendicular unit vectors.
SBoundingEllipsoid::SRect Rect(const DVec& u, const DVec& v, const DVec& centre, float hu, float hv)
{
    SBoundingEllipsoid::SRect r;
    DMat m = Identity();
    const DVec n = Cross(u, v);
    m[0] = {u.x, u.y, u.z, 0};
    m[1] = {v.x, v.y, v.z, 0};
    m[2] = {n.x, n.y, n.z, 0};
    m[3] = {centre.x, centre.y, centre.z, 1};
    r.frame = ToF(m);
    r.halfU = hu;
    r.halfV = hv;
    return r;
}

TEST(PickEllipsoid, ReachingARectangle)
{
    const SBoundingEllipsoid sphere = MakeEllipsoid({0, 0, 0, 1}, {1, 1, 1, 0});
    D3DXVECTOR4 out;
    // A plane through the sphere, the rectangle over its centre.
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5, 1}, 2, 2)), 1);
    // Too far along the normal.
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5, 1}, 2, 2)), 0);
    // In the plane but the rectangle lies off to the side: the corner region
    // decides by the distance to the nearest edge.
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {1.5, 0, 0.5, 1}, 1, 1)), 1);
    // At distance 0.5 the plane cuts the sphere in a circle of radius about 0.87. The nearest edge
    // is at x = 1.5 here, outside it, but at 0.5 in the case before.
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {2.5, 0, 0.5, 1}, 1, 1)), 0);
    // The nearest corner, (0.7, 0.7), is 0.99 from the centre and just inside the sphere; in the
    // next case it is (1, 1), at 1.41.
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {1.2, 1.2, 0, 1}, 0.5, 0.5)), 1);
    EXPECT_EQ(sphere.HitRect(&out, Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {1.5, 1.5, 0, 1}, 0.5, 0.5)), 0);
    // Parallel edges span nothing: no hit rather than a division by zero.
    out = D3DXVECTOR4(7, 7, 7, 7);
    SBoundingEllipsoid::SRect flat = Rect({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5, 1}, 2, 2);
    // Turns the second edge into (2, 0, 0), parallel to the first, so their cross product is zero.
    flat.frame.m[1][0] = 2;
    flat.frame.m[1][1] = 0;
    EXPECT_EQ(sphere.HitRect(&out, flat), 0);
    EXPECT_EQ(out.x, 7.0f);
}

TEST(PickShapes, CylindersAndFacingRectangles)
{
    // Kinds 0 and 2 are tested as cylinders and need no corner points.
    for (short kind : {0, 2}) {
        SPickShape shape;
        shape.kind = kind;
        shape.position = D3DXVECTOR4(10, 0, 10, 1);
        shape.size = 1;
        shape.height = 2;
        shape.Build();
        EXPECT_EQ(shape.pointCount, 0);
        EXPECT_EQ(shape.HitRay(Segment(5, 1, 10, 10, 0, 0)), 1) << kind;
        EXPECT_EQ(shape.HitRay(Segment(5, 3, 10, 10, 0, 0)), 0) << kind;
    }
    for (short kind : {1, 3}) {
        SPickShape shape;
        shape.kind = kind;
        shape.position = D3DXVECTOR4(10, 0, 10, 1);
        shape.direction = D3DXVECTOR4(1, 0, 0, 0);  // faces +x
        shape.size = 1;
        shape.height = 2;
        shape.Build();
        ASSERT_EQ(shape.pointCount, 4);
        ExpectNear(shape.normal, DVec{1, 0, 0, 0}, 1e-6);
        // From the front (coming from +x): hit inside, miss outside the outline.
        EXPECT_EQ(shape.HitRay(Segment(15, 1, 10, -10, 0, 0)), 1) << kind;
        EXPECT_EQ(shape.HitRay(Segment(15, 1, 10.5f, -10, 0, 0)), 1) << kind;
        EXPECT_EQ(shape.HitRay(Segment(15, 1, 11.5f, -10, 0, 0)), 0) << kind;
        EXPECT_EQ(shape.HitRay(Segment(15, 2.5f, 10, -10, 0, 0)), 0) << kind;
        EXPECT_EQ(shape.HitRay(Segment(15, 1, 10, -4, 0, 0)), 0) << kind;  // stops short
        // From behind: never.
        EXPECT_EQ(shape.HitRay(Segment(5, 1, 10, 10, 0, 0)), 0) << kind;
        shape.Clear();
        EXPECT_EQ(shape.pointCount, 0);
        EXPECT_EQ(shape.points, nullptr);
        EXPECT_EQ(shape.HitRay(Segment(15, 1, 10, -10, 0, 0)), 0);
    }
}

TEST(PickShapes, CornersThatCannotBeAllocatedHitNothing)
{
    SPickShape shape;
    shape.kind = 1;
    shape.size = 1;
    shape.height = 2;
    // The flag encloses Build alone, so that no other allocation is refused.
    g_failArrayAllocations = true;
    shape.Build();
    g_failArrayAllocations = false;
    EXPECT_EQ(shape.points, nullptr);
    EXPECT_EQ(shape.pointCount, 0);
    EXPECT_EQ(shape.HitRay(Segment(0, 1, 5, 0, 0, -10)), 0);
    // A failed build leaves the shape usable: building again makes the corners, and the same
    // segment now hits.
    shape.Build();
    EXPECT_EQ(shape.HitRay(Segment(0, 1, 5, 0, 0, -10)), 1);
}

TEST(PickPolygons, SegmentAgainstAConvexOutline)
{
    // A triangle in the plane z = 0 facing +z, either winding.
    const D3DXVECTOR4 ccw[3] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}};
    const D3DXVECTOR4 cw[3] = {{0, 0, 0, 1}, {0, 4, 0, 1}, {4, 0, 0, 1}};
    const D3DXVECTOR4 normal(0, 0, 1, 0);
    // The facing comes from the normal passed in, not from the order of the points, so both
    // windings must give the same answers. The point (3, 3) is outside because x + y exceeds 4,
    // and two points enclose no area.
    for (const D3DXVECTOR4* points : {ccw, cw}) {
        EXPECT_EQ(SegmentHitsPolygon(points, 3, normal, Segment(1, 1, 5, 0, 0, -10)), 1);
        EXPECT_EQ(SegmentHitsPolygon(points, 3, normal, Segment(3, 3, 5, 0, 0, -10)), 0);
        EXPECT_EQ(SegmentHitsPolygon(points, 3, normal, Segment(1, 1, -5, 0, 0, 10)), 0);
        EXPECT_EQ(SegmentHitsPolygon(points, 2, normal, Segment(1, 1, 5, 0, 0, -10)), 0);
    }
}

}  // namespace
