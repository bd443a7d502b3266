/*
 * Tests segments and rays, written origin + t * direction, against planes, polygons, cylinders and
 * ellipsoids, and ellipsoids against rectangles. For field objects SPickShape::HitRay makes a
 * cylinder from the current fields and asks SBoundingCylinder, or passes stored corners to
 * SegmentHitsPolygon, which finds the crossing through SPlane. Those corners come from
 * SPickShape::Build, so Build has to run again after a rectangle's position, direction, size,
 * height or kind changes. The ellipsoid tests map their input through N and work against the unit
 * sphere.
 */
#include "engine3d/core/picking.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine3d/core/math3d.h"

namespace {

// Compared with a dot product that grows with the direction's length, so a very short segment can
// count as parallel even when it points straight at the plane.
constexpr float kParallel = 1e-6f;

D3DXVECTOR4 Row(const D3DXMATRIX& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }

D3DXVECTOR4 Direction(const D3DXVECTOR4& v) { return D3DXVECTOR4(v.x, v.y, v.z, 0.0f); }

D3DXVECTOR4 Minus(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    D3DXVECTOR4 r;
    return *SubtractVector4(&r, a, b);
}

D3DXVECTOR4 Turned(const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    D3DXVECTOR4 r;
    return *TransformDirection(&r, v, m);
}

// v - s n (x, y, z), w kept.
D3DXVECTOR4 RemoveAlong(const D3DXVECTOR4& n, const D3DXVECTOR4& v, float s)
{
    return D3DXVECTOR4(v.x - s * n.x, v.y - s * n.y, v.z - s * n.z, v.w);
}

}  // namespace

D3DXVECTOR4* ProjectOntoPlane(const D3DXVECTOR4& n, D3DXVECTOR4* out, const D3DXVECTOR4& v)
{
    *out = RemoveAlong(n, v, Dot3(n, v));
    return out;
}

D3DXVECTOR4* ReflectVector(const D3DXVECTOR4& n, D3DXVECTOR4* out, const D3DXVECTOR4& v)
{
    *out = RemoveAlong(n, v, 2.0f * Dot3(n, v));
    return out;
}

int SegmentHitsPolygon(const D3DXVECTOR4* points, int count, const D3DXVECTOR4& normal, const SPickRay& segment)
{
    if (!points || count <= 2) return 0;
    if (!(Dot3(segment.direction, normal) < 0.0f)) return 0;
    const SPlane plane{normal.x, normal.y, normal.z, -Dot3(normal, points[0])};
    D3DXVECTOR4 hit;
    if (!plane.IntersectSegment(&hit, segment)) return 0;
    // Inside a convex outline the crossing sees every edge turn the same way.
    int turns[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR4 turn;
        CrossVector(&turn, Minus(points[i], hit), Minus(points[(i + 1) % count], hit));
        // A zero turn counts for neither side, so a crossing exactly on an edge is a hit. Either
        // winding of the outline is accepted, since only mixed signs mean outside.
        const float side = Dot3(turn, normal);
        if (side > 0.0f) ++turns[0];
        if (side < 0.0f) ++turns[1];
    }
    return turns[0] == 0 || turns[1] == 0 ? 1 : 0;
}

// Solves n . (o + t v) + d = 0 for t. For the plane y = 0, an origin at y = 4 and a direction of y
// = -8 give dn = -8 and t = 0.5.
bool SPlane::CrossingParameter(const SPickRay& ray, float* t) const
{
    const D3DXVECTOR4& o = ray.origin;
    const float dn = a * ray.direction.x + b * ray.direction.y + c * ray.direction.z;
    if (std::fabs(dn) < kParallel) return false;
    *t = -(a * o.x + b * o.y + c * o.z + d * o.w) / dn;
    return true;
}

int SPlane::IntersectRay(D3DXVECTOR4* out, const SPickRay& ray) const
{
    float t = 0.0f;
    if (!CrossingParameter(ray, &t) || t < 0.0f) return 0;
    const D3DXVECTOR4& o = ray.origin;
    const D3DXVECTOR4& v = ray.direction;
    *out = D3DXVECTOR4(o.x + t * v.x, o.y + t * v.y, o.z + t * v.z, o.w);
    return 1;
}

int SPlane::IntersectSegment(D3DXVECTOR4* out, const SPickRay& segment) const
{
    float t = 0.0f;
    // Only the upper bound is tested here; IntersectRay solves for t again and rejects t < 0. On a
    // miss out stays untouched.
    if (!CrossingParameter(segment, &t) || t > 1.0f) return 0;
    return IntersectRay(out, segment);
}

D3DXVECTOR4* SPlane::ReflectPoint(D3DXVECTOR4* out, const D3DXVECTOR4& p) const
{
    const float k = 2.0f * (a * p.x + b * p.y + c * p.z + d * p.w);
    *out = D3DXVECTOR4(p.x - k * a, p.y - k * b, p.z - k * c, p.w);
    return out;
}

int SBoundingCylinder::IntersectRay(float* t0, float* t1, const SPickRay& segment) const
{
    const D3DXVECTOR4 w = Direction(Minus(segment.origin, base));
    const D3DXVECTOR4 v = Direction(segment.direction);
    const float r2 = radius * radius;
    D3DXVECTOR4 c;
    // For a unit axis the length of this product is the part of v across the axis. Near zero the
    // segment runs along the axis, and the quadratic further down would divide by almost nothing.
    CrossVector(&c, axis, v);
    float enter = 0.0f, leave = 0.0f;
    if (IsNearZeroVector(c)) {
        // Along the axis: distances along the unit direction, then taken
        // back to parameters of the segment.
        const float length = Length3(v);
        if (!(length > 0.0f)) return 0;
        D3DXVECTOR4 u;
        Normalize3(&u, v);
        const float e = Dot3(w, u);
        if (!(r2 > Dot3(w, w) - e * e)) return 0;
        // Against the axis the top cap is met first. Starting 15 above the base of a cylinder of
        // height 10 and going down 20, e = -15, so enter = 5 and leave = 15, which become 0.25 and
        // 0.75.
        if (Dot3(u, axis) < 0.0f) {
            enter = -e - height;
            leave = -e;
        } else {
            enter = -e;
            leave = height - e;
        }
        enter /= length;
        leave /= length;
    } else {
        Normalize3(&c, c);
        if (std::fabs(Dot3(c, w)) > radius) return 0;
        const float m = Dot3(w, axis);
        const float q = Dot3(v, axis);
        const bool crossesSlab = std::fabs(q) >= kParallel;
        float slabIn = 0.0f, slabOut = 0.0f;
        if (!crossesSlab) {
            if (m < 0.0f || m > height) return 0;
        } else {
            const float s = 1.0f / q;
            slabIn = q < 0.0f ? (height - m) * s : -m * s;
            slabOut = q < 0.0f ? -m * s : (height - m) * s;
            if (slabOut < 0.0f || slabIn > 1.0f) return 0;
        }
        // Removing the axis parts leaves a circle across the axis: A t^2 + 2 B t + C = 0. With
        // radius 3, starting 5 from the axis and moving 10 straight at it, A = 100, B = -50, C =
        // 16 and D = 900, giving 0.2 and 0.8.
        const float A = Dot3(v, v) - q * q;
        const float B = Dot3(w, v) - m * q;
        const float C = Dot3(w, w) - m * m - r2;
        const float D = B * B - A * C;
        if (D < 0.0f) return 0;
        const float root = std::sqrt(D);
        enter = (-B - root) / A;
        leave = (root - B) / A;
        if (crossesSlab) {
            if (slabOut < enter || leave < slabIn) return 0;
            enter = std::max(enter, slabIn);
            leave = std::min(leave, slabOut);
        }
    }
    if (leave < 0.0f || enter > 1.0f) return 0;
    *t1 = leave;
    // A start inside reports the exit, which lies beyond 1 when the segment also ends inside.
    if (enter < 0.0f) {
        *t0 = leave;
        return 1;
    }
    *t0 = enter;
    return leave <= 1.0f ? 2 : 1;
}

int SBoundingCylinder::HitRay(const SPickRay& segment) const
{
    float t0 = 0.0f, t1 = 0.0f;
    return IntersectRay(&t0, &t1, segment) != 0 ? 1 : 0;
}

int SBoundingEllipsoid::HitRay(const SPickRay& ray) const
{
    const D3DXVECTOR4 p = Turned(Minus(ray.origin, Row(M, 3)), N);
    const D3DXVECTOR4 d = Turned(ray.direction, N);
    const float k = Dot3(p, d);
    const float g = Dot3(p, p) - 1.0f;
    if (k * k - g * Dot3(d, d) < 0.0f) return 0;
    if (g < 0.0f) return 1;
    // From outside, both roots have the same sign, and k <= 0 means the ray does not head away
    // from the centre, so the hits are not behind the origin.
    return k <= 0.0f ? 1 : 0;
}

int SBoundingEllipsoid::HitRect(D3DXVECTOR4* out, const SRect& rect) const
{
    const D3DXVECTOR4 centre = Row(M, 3);
    const D3DXVECTOR4 D = Direction(Turned(Minus(centre, Row(rect.frame, 3)), N));
    D3DXMATRIX rotation = M;
    TransposeRotation3x3(&rotation);
    // A normal maps by the inverse transpose of N, which is M's transpose, so n stays
    // perpendicular to the mapped rectangle. It need not be of unit length, hence the division by
    // nn.
    const D3DXVECTOR4 n = Turned(Direction(Row(rect.frame, 2)), rotation);
    const float k = Dot3(n, D);
    const float nn = Dot3(n, n);
    // k^2 / nn is the squared distance from the sphere's centre to the plane, so 1 or more is a
    // miss. A zero n also leaves here, before the division.
    if (k * k >= nn) return 0;
    const float d2 = k * k / nn;
    const D3DXVECTOR4 A0 = Turned(Direction(Row(rect.frame, 0)), N);
    const D3DXVECTOR4 A1 = Turned(Direction(Row(rect.frame, 1)), N);
    const float a00 = Dot3(A0, A0), a01 = Dot3(A0, A1), a11 = Dot3(A1, A1);
    const float b0 = Dot3(A0, D), b1 = Dot3(A1, D);
    const float det = a00 * a11 - a01 * a01;
    // Parallel (or vanishing) edges span no rectangle.
    if (!(det > 0.0f)) return 0;
    // u and v locate the foot of the perpendicular from the centre in edge coordinates. The mapped
    // edges may be skewed, so a01 has to enter the solution.
    const float u = (b0 * a11 - b1 * a01) / det;
    const float v = (b1 * a00 - b0 * a01) / det;
    const bool insideU = std::fabs(u) <= rect.halfU;
    const bool insideV = std::fabs(v) <= rect.halfV;
    // The offset in unit-sphere space from the centre to the rectangle's
    // nearest part, taken back through the ellipsoid's axes.
    auto write = [&](const D3DXVECTOR4& offset, float sign) {
        const D3DXVECTOR4 back = Turned(offset, M);
        *out = D3DXVECTOR4(centre.x + sign * back.x, centre.y + sign * back.y, centre.z + sign * back.z, centre.w);
    };
    if (insideU && insideV) {
        write(D, 1.0f);
        return 1;
    }
    // Signed overshoot past the nearer edge: with halfU = 2, u = 3 gives 1 and u = -3 gives -1. It
    // is used only when that coordinate lies outside.
    const float eu = u > rect.halfU ? u - rect.halfU : u + rect.halfU;
    const float ev = v > rect.halfV ? v - rect.halfV : v + rect.halfV;
    float r2 = 0.0f;
    D3DXVECTOR4 offset = D;
    if (insideU) {
        r2 = (1.0f - a01 * a01 / (a00 * a11)) * ev * ev * a11;
        Vec4AddScaled(&offset, A1, -ev);
        Vec4AddScaled(&offset, A0, ev * a01 / a00);
    } else if (insideV) {
        r2 = (1.0f - a01 * a01 / (a00 * a11)) * eu * eu * a00;
        Vec4AddScaled(&offset, A0, -eu);
        Vec4AddScaled(&offset, A1, eu * a01 / a11);
    } else {
        r2 = eu * eu * a00 + 2.0f * eu * ev * a01 + ev * ev * a11;
        Vec4AddScaled(&offset, A0, -eu);
        Vec4AddScaled(&offset, A1, eu * a01 / a11);
        Vec4AddScaled(&offset, A0, ev * a01 / a00);
        Vec4AddScaled(&offset, A1, -ev);
    }
    // The in-plane and normal distances are perpendicular, so their squares add; merely touching
    // the sphere is no hit.
    if (!(r2 + d2 < 1.0f)) return 0;
    write(offset, -1.0f);
    return 1;
}

SPickShape::SPickShape() : position(0, 0, 0, 1), direction(0, 0, 1, 0), normal(0, 0, 1, 0) {}

SPickShape::~SPickShape() { Clear(); }

void SPickShape::Clear()
{
    delete[] points;
    points = nullptr;
    pointCount = 0;
    normal = D3DXVECTOR4(0, 0, 1, 0);
}

void SPickShape::Build()
{
    Clear();
    if (!IsRectangle()) return;
    D3DXMATRIX frame;
    D3DXMatrixIdentity(&frame);
    MatrixFromDirection(&frame, direction, D3DXVECTOR4(0, 1, 0, 0));
    frame.m[3][0] = position.x;
    frame.m[3][1] = position.y;
    frame.m[3][2] = position.z;
    frame.m[3][3] = position.w;
    TransformDirection(&normal, D3DXVECTOR4(0, 0, 1, 0), frame);
    points = new (std::nothrow) D3DXVECTOR4[4];
    if (!points) return;
    // The corners run around the outline in order, because SegmentHitsPolygon pairs each with the
    // next. position is the middle of the bottom edge, and the width is twice size.
    const D3DXVECTOR4 corners[4] = {{-size, 0, 0, 1}, {-size, height, 0, 1}, {size, height, 0, 1}, {size, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) D3DXVec4Transform(&points[i], &corners[i], &frame);
    pointCount = 4;
}

int SPickShape::HitRay(const SPickRay& segment) const
{
    if (!IsRectangle()) {
        const SBoundingCylinder cylinder{position, D3DXVECTOR4(0, 1, 0, 0), height, size};
        return cylinder.HitRay(segment);
    }
    if (!points || pointCount == 0) return 0;
    return SegmentHitsPolygon(points, pointCount, normal, segment);
}
