// Picking and simple collision against analytic shapes: planes, upright
// cylinders, ellipsoids and the pick shapes of the game's field objects (an
// upright cylinder or an upright rectangle facing a direction).
//
// Every test takes a segment: the points origin + t direction for t in
// [0, 1] (the direction is the whole segment, not a unit vector), unless a
// test says otherwise.
#pragma once

#include "d3d9/d3dx9.h"

struct SPickRay {
    D3DXVECTOR4 origin;     // w normally 1
    D3DXVECTOR4 direction;  // w normally 0
};

// out.xyz = v - (n . v) n, out.w = v.w (n a unit normal).
D3DXVECTOR4* ProjectOntoPlane(const D3DXVECTOR4& n, D3DXVECTOR4* out, const D3DXVECTOR4& v);
// out.xyz = v - 2 (n . v) n, out.w = v.w.
D3DXVECTOR4* ReflectVector(const D3DXVECTOR4& n, D3DXVECTOR4* out, const D3DXVECTOR4& v);

// Nonzero when the segment meets the convex polygon of count points (the
// plane through the first point with the given normal) from its front side:
// the direction points against the normal, the segment crosses the plane
// within [0, 1] and the crossing lies inside the outline. 0 for fewer than
// three points.
int SegmentHitsPolygon(const D3DXVECTOR4* points, int count, const D3DXVECTOR4& normal, const SPickRay& segment);

// The plane a x + b y + c z + d w = 0 with a unit normal (a, b, c).
struct SPlane {
    float a, b, c, d;

    // The point where the ray (t >= 0, no upper bound) meets the plane; 0
    // when it runs parallel (|n . direction| < 1e-6) or the plane is behind.
    int IntersectRay(D3DXVECTOR4* out, const SPickRay& ray) const;
    // The same within the segment (t <= 1 too).
    int IntersectSegment(D3DXVECTOR4* out, const SPickRay& segment) const;
    // The mirror image of p (w kept).
    D3DXVECTOR4* ReflectPoint(D3DXVECTOR4* out, const D3DXVECTOR4& p) const;

private:
    // The crossing parameter; false when the segment runs parallel.
    bool CrossingParameter(const SPickRay& ray, float* t) const;
};

// An upright (or any) cylinder from base along a unit axis up to height.
struct SBoundingCylinder {
    D3DXVECTOR4 base;
    D3DXVECTOR4 axis;
    float height;
    float radius;

    // 0 for a miss; 2 when the segment enters at t0 and leaves at t1 within
    // it; 1 when it starts inside (t0 the exit) or ends inside (t0 the entry).
    int IntersectRay(float* t0, float* t1, const SPickRay& segment) const;
    int HitRay(const SPickRay& segment) const;
};

// An ellipsoid placed by M (rows 0 to 2 its axes, row 3 its centre), with N
// taking an offset from the centre into the space where it is the unit sphere.
struct SBoundingEllipsoid {
    D3DXMATRIX M;
    D3DXMATRIX N;

    // Nonzero when the ray from its origin on, without an end, meets the
    // ellipsoid (always when the origin is inside).
    int HitRay(const SPickRay& ray) const;
    // A rectangle: rows 0 and 1 its edge directions, row 2 its normal, row 3
    // its centre, and its half extents along the two edges.
    struct SRect {
        D3DXMATRIX frame;
        float halfU;
        float halfV;
    };
    // Nonzero when the ellipsoid reaches the rectangle; out receives the
    // ellipsoid's centre moved by the offset to the rectangle's nearest part.
    // A rectangle whose edges are parallel (a singular basis) is never reached.
    int HitRect(D3DXVECTOR4* out, const SRect& rect) const;
};

// The pick shape of a field object: kinds 0 and 2 an upright cylinder (size
// its radius), kinds 1 and 3 an upright rectangle facing direction (size its
// half width); height the height of either.
struct SPickShape {
    SPickShape();
    ~SPickShape();
    SPickShape(const SPickShape&) = delete;
    SPickShape& operator=(const SPickShape&) = delete;

    // Frees the corners; count 0, normal (0, 0, 1, 0).
    void Clear();
    // Rebuilds the corners of a rectangle shape from position, direction,
    // size and height. A shape whose corners cannot be allocated has none,
    // and no ray hits it.
    void Build();
    // Nonzero when the segment meets the shape.
    int HitRay(const SPickRay& segment) const;

    bool IsRectangle() const { return kind == 1 || kind == 3; }

    D3DXVECTOR4 position;
    D3DXVECTOR4 direction;
    float size = 0.0f;
    float height = 0.0f;
    int pointCount = 0;
    D3DXVECTOR4* points = nullptr;
    D3DXVECTOR4 normal;
    short kind = 0;
    // Kept by the owning game object.
    DWORD ownerValue = 0;
    void* ownerLink = nullptr;
};
