// Segment tests against terrain cells, the coastline contour of a cell and
// the small geometry they use.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine3d/core/geometry.h"
#include "world/terrain/lodcell.h"
#include "world/terrain/lodgeometry.h"

D3DXVECTOR3 AddVector3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

D3DXVECTOR3 ScaleVector3(const D3DXVECTOR3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// A vector of length zero is left as it is, so nothing is divided by zero and callers can get a
// zero vector back.
void Normalize(D3DXVECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0.0f) v = ScaleVector3(v, 1.0f / length);
}

namespace {

using geometry::Cross;
using geometry::Dot;

}  // namespace

// The direction follows the order of the corners: swapping b and c turns the normal round. Corners
// on one line give a zero vector.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    D3DXVECTOR3 n = Cross(SubtractVector3(b, a), SubtractVector3(c, a));
    Normalize(n);
    return n;
}

// Compares the signed distances of both ends from the plane. On false, point is not written.
bool SegmentPlaneCross(const SLODPlane& plane, const SLODLine& segment, D3DXVECTOR3& point)
{
    const float d0 = Dot(plane.normal, SubtractVector3(segment.start, plane.point));
    const float d1 = Dot(plane.normal, SubtractVector3(segment.end, plane.point));
    if (d0 * d1 > 0.0f) return false;
    // A segment lying in the plane has no single crossing, and t below would be 0/0. A triangle
    // without area also ends here, since its zero normal makes both distances 0.
    if (d0 == 0.0f && d1 == 0.0f) return false;
    // The distances have opposite signs or one is 0, so their sizes add up to the whole span: d0 =
    // 3 and d1 = -1 give t = 0.75. An end on the plane gives t = 0 or 1 and counts as a crossing.
    const float t = std::fabs(d0) / (std::fabs(d0) + std::fabs(d1));
    point = AddVector3(segment.start, ScaleVector3(SubtractVector3(segment.end, segment.start), t));
    return true;
}

// Hits count from either side of the triangle, and the normal follows the corner order, not the
// segment's direction. The hit is written only on success, so callers can try several triangles
// with the same one.
bool SegmentHitsTriangle(const SLODTriangle& triangle, const SLODLine& segment, SLODPointHit& hit)
{
    const SLODPlane plane{FaceNormal(triangle.a, triangle.b, triangle.c), triangle.a};
    D3DXVECTOR3 p;
    if (!SegmentPlaneCross(plane, segment, p)) return false;
    // Left unnormalized because only the sign of the products with it matters. It turns round with
    // the corner order just as e does, so the test holds for both windings.
    const D3DXVECTOR3 area = Cross(SubtractVector3(triangle.b, triangle.a), SubtractVector3(triangle.c, triangle.a));
    const D3DXVECTOR3* corners[4] = {&triangle.a, &triangle.b, &triangle.c, &triangle.a};
    for (int k = 0; k < 3; ++k) {
        const D3DXVECTOR3 e = Cross(SubtractVector3(*corners[k], p), SubtractVector3(*corners[k + 1], p));
        // A negative product puts p outside that edge. Zero is let through, so a point on an edge
        // shared by two triangles belongs to both and does not fall between them.
        if (Dot(e, area) < 0.0f) return false;
    }
    hit.point = p;
    hit.normal = plane.normal;
    return true;
}

// The faces belong to the box.
bool PointInBox(const SLODBox& box, const D3DXVECTOR3& p)
{
    return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY && p.z >= box.minZ &&
           p.z <= box.maxZ;
}

namespace {

// A quick rejection only: false does not prove a meeting, as a segment passing a corner diagonally
// can have its ends beyond different faces. The strict comparisons keep segments that just touch a
// face.
bool BothBeyondOneFace(const SLODBox& box, const SLODLine& s)
{
    return (s.start.x < box.minX && s.end.x < box.minX) || (s.start.x > box.maxX && s.end.x > box.maxX) ||
           (s.start.y < box.minY && s.end.y < box.minY) || (s.start.y > box.maxY && s.end.y > box.maxY) ||
           (s.start.z < box.minZ && s.end.z < box.minZ) || (s.start.z > box.maxZ && s.end.z > box.maxZ);
}

// Calls face(t, point, axis, sign) for the six faces in order x min, x max,
// y min, y max, z min, z max where the segment crosses the face's rectangle
// at 0 <= t <= 1; stops when face answers true.
template <typename F>
bool ForEachFaceCrossing(const SLODBox& box, const SLODLine& s, F face)
{
    const float lo[3] = {box.minX, box.minY, box.minZ};
    const float hi[3] = {box.maxX, box.maxY, box.maxZ};
    const float start[3] = {s.start.x, s.start.y, s.start.z};
    const float dir[3] = {s.end.x - s.start.x, s.end.y - s.start.y, s.end.z - s.start.z};
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = 0; sign < 2; ++sign) {
            // A segment parallel to this pair of faces would divide by zero. If it runs through
            // the box, the faces of another axis catch it.
            if (dir[axis] == 0.0f) continue;
            const float value = sign == 0 ? lo[axis] : hi[axis];
            // With x from 0 to 10 and a segment from x = -5 to 15, the min face gives t = 5/20 =
            // 0.25 and the max face 0.75.
            const float t = (value - start[axis]) / dir[axis];
            if (t < 0.0f || t > 1.0f) continue;
            float at[3];
            for (int k = 0; k < 3; ++k) at[k] = start[k] + dir[k] * t;
            // Puts the point exactly on the face, free of the rounding in start + dir * t.
            at[axis] = value;
            bool inside = true;
            for (int k = 0; k < 3; ++k)
                if (k != axis && (at[k] < lo[k] || at[k] > hi[k])) inside = false;
            if (inside && face(t, D3DXVECTOR3(at[0], at[1], at[2]), axis, sign)) return true;
        }
    }
    return false;
}

}  // namespace

bool SegmentMeetsBox(const SLODBox& box, const SLODLine& segment)
{
    if (BothBeyondOneFace(box, segment)) return false;
    // Needed besides the face crossings, because a segment wholly inside the box crosses no face.
    if (PointInBox(box, segment.start) || PointInBox(box, segment.end)) return true;
    return ForEachFaceCrossing(box, segment, [](float, const D3DXVECTOR3&, int, int) { return true; });
}

// Keeps the crossing nearest the segment's start, with the outward normal of its face. A segment
// that starts inside reports the face it leaves by; one wholly inside gives false and leaves hit
// alone.
bool SegmentBoxHit(const SLODBox& box, const SLODLine& segment, SLODPointHit& hit)
{
    if (BothBeyondOneFace(box, segment)) return false;
    // Beyond the largest possible t of 1, so it also marks that nothing was found.
    float best = 2.0f;
    ForEachFaceCrossing(box, segment, [&](float t, const D3DXVECTOR3& at, int axis, int sign) {
        // On equal t, as at an edge of the box, the earlier face stays: x before y before z.
        if (t < best) {
            best = t;
            hit.point = at;
            float n[3] = {0.0f, 0.0f, 0.0f};
            n[axis] = sign == 0 ? -1.0f : 1.0f;
            hit.normal = D3DXVECTOR3(n[0], n[1], n[2]);
        }
        // Answering false keeps the walk going, since the faces do not come in order of t.
        return false;
    });
    return best <= 1.0f;
}

// ---------------------------------------------------------------------------
// Cell hit test

namespace {

D3DXVECTOR3 At(const SLODVertex& v) { return {v.x, v.y, v.z}; }

// Squared and without height: the result is only compared with others of its kind.
float HorizontalDistance2(const D3DXVECTOR3& a, const SLODVertex& v)
{
    const float dx = v.x - a.x, dz = v.z - a.z;
    const float d = dx * dx + dz * dz;
    // Not a number sorts last, keeping the order of the quarters strict.
    return d == d ? d : std::numeric_limits<float>::infinity();
}

}  // namespace

bool CLODCell::HitTest(SLODPointHit& hit, const SLODVertex* vertices, const SLODLine& segment) const
{
    if (!IsActive() || !vertices) return false;
    if (m_byLevel >= 1) {
        // Quads per side, which is also the index of the last vertex: level 2 has 4 quads and 5
        // vertices along a side.
        const DWORD n = 1u << m_byLevel;
        return HitBlock(hit, vertices, segment, 0, 0, n, n);
    }
    const D3DXVECTOR3 tl = At(vertices[m_grid[0]]), tr = At(vertices[m_grid[1]]);
    const D3DXVECTOR3 bl = At(vertices[m_grid[2]]), br = At(vertices[m_grid[3]]);
    // Orientation 1 splits the quad along tr-bl, any other value along tl-br. HitBlock and
    // GetCoastSegments must split the same way, or hits and coastlines would lie on different
    // surfaces.
    const SLODTriangle first = m_byOrientation == 1 ? SLODTriangle{tl, bl, tr} : SLODTriangle{tl, br, tr};
    const SLODTriangle second = m_byOrientation == 1 ? SLODTriangle{tr, bl, br} : SLODTriangle{tl, bl, br};
    return SegmentHitsTriangle(first, segment, hit) || SegmentHitsTriangle(second, segment, hit);
}

// Searches the vertices c0..c1 by r0..r1, both ends included, halving the block until one quad is
// left. Only the columns are checked for that, so the block must be square with a power of two as
// its side.
bool CLODCell::HitBlock(SLODPointHit& hit, const SLODVertex* v, const SLODLine& segment, DWORD c0, DWORD r0, DWORD c1,
                        DWORD r1) const
{
    const DWORD s = GetSide();
    auto vertex = [&](DWORD c, DWORD r) -> const SLODVertex& { return v[m_grid[r * s + c]]; };
    if (c1 > c0 + 1) {
        // Two opposite corners bound x and z, which relies on the grid being regular in the plane.
        // Heights vary freely, so y is taken over every vertex of the block.
        const SLODVertex& a = vertex(c0, r0);
        const SLODVertex& b = vertex(c1, r1);
        SLODBox box;
        box.minX = std::min(a.x, b.x), box.maxX = std::max(a.x, b.x);
        box.minZ = std::min(a.z, b.z), box.maxZ = std::max(a.z, b.z);
        box.minY = a.y, box.maxY = a.y;
        for (DWORD r = r0; r <= r1; ++r)
            for (DWORD c = c0; c <= c1; ++c) {
                box.minY = std::min(box.minY, vertex(c, r).y);
                box.maxY = std::max(box.maxY, vertex(c, r).y);
            }
        if (!SegmentMeetsBox(box, segment)) return false;
        // Neighbouring quarters share the middle vertices: 0..4 splits into 0..2 and 2..4, so no
        // quad is left out.
        const DWORD cm = (c0 + c1) / 2, rm = (r0 + r1) / 2;
        struct SQuarter {
            DWORD c0, r0, c1, r1;
            float distance;
        };
        // Each quarter is measured by its own outer corner of the block.
        SQuarter quarters[4] = {{c0, r0, cm, rm, HorizontalDistance2(segment.start, vertex(c0, r0))},
                                {cm, r0, c1, rm, HorizontalDistance2(segment.start, vertex(c1, r0))},
                                {c0, rm, cm, r1, HorizontalDistance2(segment.start, vertex(c0, r1))},
                                {cm, rm, c1, r1, HorizontalDistance2(segment.start, vertex(c1, r1))}};
        // Nearest first, ties in their order (an insertion sort: no room
        // asked from the heap as a stable sort's).
        for (int i = 1; i < 4; ++i)
            for (int j = i; j > 0 && quarters[j].distance < quarters[j - 1].distance; --j)
                std::swap(quarters[j], quarters[j - 1]);
        // The first hit ends the search, so the order above decides which hit is reported when the
        // segment meets the ground more than once.
        for (const SQuarter& q : quarters)
            if (HitBlock(hit, v, segment, q.c0, q.r0, q.c1, q.r1)) return true;
        return false;
    }
    const SLODVertex& tl = vertex(c0, r0);
    const SLODVertex& tr = vertex(c1, r0);
    const SLODVertex& bl = vertex(c0, r1);
    const SLODVertex& br = vertex(c1, r1);
    SLODTriangle first, second;
    // The triangles are compared by the corner each has off the shared diagonal, tl against br or
    // tr against bl. On a tie the second one is tried first.
    bool firstNearer = false;
    if (m_byOrientation == 1) {
        first = {At(tl), At(bl), At(tr)};
        second = {At(tr), At(bl), At(br)};
        firstNearer = HorizontalDistance2(segment.start, tl) < HorizontalDistance2(segment.start, br);
    } else {
        first = {At(tl), At(br), At(tr)};
        second = {At(tl), At(bl), At(br)};
        firstNearer = HorizontalDistance2(segment.start, tr) < HorizontalDistance2(segment.start, bl);
    }
    if (!firstNearer) std::swap(first, second);
    return SegmentHitsTriangle(first, segment, hit) || SegmentHitsTriangle(second, segment, hit);
}

// ---------------------------------------------------------------------------
// Coastlines

int CLODCell::GetCoastSegments(std::vector<SLODSegment>& out, float level, const SLODVertex* vertices,
                               BYTE levelCount) const
{
    // Appends to out without clearing it and returns how many segments were added.
    if (!vertices) return 0;
    const WORD* g = m_grid.data();
    std::size_t slots = m_grid.size();
    DWORD side = GetSide();
    // With no levels the cell is taken as one quad from its four corners, and it need not be
    // active.
    if (levelCount == 0) {
        g = m_corners.data();
        slots = m_corners.size();
        side = 2;
    } else if (!IsActive()) {
        return 0;
    }
    if (slots == 0) return 0;
    // A vertex exactly at the level counts as not above, here and in the triangles below. If all
    // vertices fall on one side, no triangle can be crossed and the cell is done.
    const bool firstAbove = level < vertices[g[0]].y;
    bool mixed = false;
    for (std::size_t i = 0; i < slots; ++i)
        if ((level < vertices[g[i]].y) != firstAbove) mixed = true;
    if (!mixed) return 0;

    int count = 0;
    auto triangle = [&](const SLODVertex& a, const SLODVertex& b, const SLODVertex& c) {
        const SLODVertex* p[3] = {&a, &b, &c};
        bool above[3];
        for (int k = 0; k < 3; ++k) above[k] = level < p[k]->y;
        if (above[0] == above[1] && above[1] == above[2]) return;
        D3DXVECTOR3 crossing[2];
        int found = 0;
        // With corners on both sides, exactly two of the three edges change side, so both
        // crossings get filled.
        for (int k = 0; k < 3 && found < 2; ++k) {
            const SLODVertex& P = *p[k];
            const SLODVertex& Q = *p[(k + 1) % 3];
            if (above[k] == above[(k + 1) % 3]) continue;
            // Heights 10 and 2 with level 4 give t = 6/8 = 0.75. The heights differ, since just
            // one of them is above the level, so the divisor is not 0.
            const float t = (P.y - level) / (P.y - Q.y);
            crossing[found++] = D3DXVECTOR3(P.x * (1.0f - t) + Q.x * t, level, P.z * (1.0f - t) + Q.z * t);
        }
        SLODSegment segment{crossing[0], crossing[1]};
        // Some corner above the level, to tell which side of the segment is land.
        const SLODVertex& v = above[0] ? a : above[1] ? b : c;
        const float side = (segment.second.x - segment.first.x) * (v.z - segment.first.z) -
                           (segment.second.z - segment.first.z) * (v.x - segment.first.x);
        // Gives the segments one direction: land at larger z beside a segment from x = 0 to 1
        // gives a positive side, so it is turned to run from 1 to 0. Land thus lies on the same
        // side of each segment that has length.
        if (side >= 0.0f) std::swap(segment.first, segment.second);
        out.push_back(segment);
        ++count;
    };
    const DWORD n = side - 1;
    for (DWORD r = 0; r < n; ++r)
        for (DWORD c = 0; c < n; ++c) {
            const SLODVertex& tl = vertices[g[r * side + c]];
            const SLODVertex& tr = vertices[g[r * side + c + 1]];
            const SLODVertex& bl = vertices[g[(r + 1) * side + c]];
            const SLODVertex& br = vertices[g[(r + 1) * side + c + 1]];
            if (m_byOrientation == 1) {
                triangle(tl, bl, tr);
                triangle(tr, bl, br);
            } else {
                triangle(tl, br, tr);
                triangle(tl, bl, br);
            }
        }
    return count;
}
