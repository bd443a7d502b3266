/*
 * Answers intersection questions about segments, triangles, parallelograms, boxes and polygons
 * with plain float arithmetic and no stored state. The segment-against-face functions all go
 * through one shared test, and the face-against-face functions build on those by trying edges of
 * one shape against the other. The box and rectangle tests instead narrow a parameter range along
 * the segment, one side at a time. Touching an edge or an end point generally counts as a hit,
 * while segments parallel to a face count as a miss.
 */
#include "engine3d/core/geometry.h"

#include <cmath>

namespace geometry {

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR4 Subtract(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    // The w parts are subtracted as well, so two points with w 1 give a direction with w 0.
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

D3DXVECTOR3 Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

D3DXVECTOR3 Scale(const D3DXVECTOR3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

namespace {

enum class EFace { Triangle, Parallelogram };

// The shared segment test. The weights and the distance along the segment
// are kept multiplied by det (no division until a hit is known); the sign of
// d . N picks the side so that det stays positive.
int SegmentFaceTest(EFace face, const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                    const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal, float* w1, float* w2)
{
    const D3DXVECTOR3 d = P - O;
    const D3DXVECTOR3 e1 = B - A;
    const D3DXVECTOR3 e2 = C - A;
    const D3DXVECTOR3 N = Cross(e1, e2);
    // Negative when the segment runs against N, that is, when it starts on the side N points to.
    const float dn = Dot(d, N);
    const float det = std::fabs(dn);
    // Rejects segments parallel to the face, those lying in its plane included, and faces without
    // area. The limit applies to an unnormalised product, so it also depends on the lengths of the
    // segment and the edges.
    if (det < kEpsilon) return 0;
    const D3DXVECTOR3 s = dn >= 0 ? O - A : A - O;
    const D3DXVECTOR3 q = Cross(s, d);
    // For A (0, 0, 0), B (4, 0, 0), C (0, 4, 0) and a segment from (1, 1, 2) to (1, 1, -2), N is
    // (0, 0, 16) and dn is -64. Then b1 = 16, b2 = 16 and t = 32 against det = 64: weights 0.25
    // and 0.25, halfway along, hit at (1, 1, 0), result 1.
    const float b1 = -Dot(e2, q);
    const float b2 = Dot(e1, q);
    const float t = -Dot(s, N);
    if (b1 < 0 || b2 < 0) return 0;
    if (face == EFace::Triangle) {
        // A triangle limits the sum of the weights, a parallelogram each weight by itself. Weights
        // 0.75 and 0.5 add up to 1.25, which misses the triangle but hits the parallelogram.
        if (b1 + b2 > det) return 0;
    } else if (b1 > det || b2 > det) {
        return 0;
    }
    if (t < 0 || t > det) return 0;
    // The outputs are written only on a hit, so after a miss the caller's variables keep their old
    // values.
    if (point) {
        const D3DXVECTOR3 hit = O + d * (t / det);
        *point = D3DXVECTOR4(hit, 1.0f);
    }
    // Not of unit length: its length is the parallelogram's area, or twice the triangle's.
    if (normal) *normal = D3DXVECTOR4(N, 0.0f);
    if (w1) *w1 = b1 / det;
    if (w2) *w2 = b2 / det;
    return dn < 0 ? 1 : -1;
}

// One step of the segment clipping against a face; false rejects.
bool ClipStep(float p, float q, float& tmin, float& tmax)
{
    // Keeps the part of the range where p * t >= q: a positive p raises the lower end, a negative
    // p lowers the upper end, and p = 0 leaves only the question whether 0 >= q. The small
    // tolerance lets a segment that just grazes a corner pass.
    if (p > 0) {
        const float t = q / p;
        if (t - tmax > kEpsilon) return false;
        if (t > tmin) tmin = t;
    } else if (p < 0) {
        const float t = q / p;
        if (t - tmin < -kEpsilon) return false;
        if (t < tmax) tmax = t;
    } else if (q > 0) {
        return false;
    }
    return true;
}

bool Between(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

int IntersectSegmentTriangleEx(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                               const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal, float* b1, float* b2)
{
    return SegmentFaceTest(EFace::Triangle, O, P, A, B, C, point, normal, b1, b2);
}

int IntersectSegmentTriangle(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                             const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal)
{
    return SegmentFaceTest(EFace::Triangle, O, P, A, B, C, point, normal, nullptr, nullptr);
}

int SegmentCrossesTriangle(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                           const D3DXVECTOR3& C)
{
    return SegmentFaceTest(EFace::Triangle, O, P, A, B, C, nullptr, nullptr, nullptr, nullptr) != 0 ? 1 : 0;
}

int IntersectSegmentParallelogram(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A,
                                  const D3DXVECTOR3& B, const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal)
{
    // Drops the sign of the shared test, so unlike the triangle versions this does not tell which
    // side was hit.
    return SegmentFaceTest(EFace::Parallelogram, O, P, A, B, C, point, normal, nullptr, nullptr) != 0 ? 1 : 0;
}

int SegmentCrossesParallelogram(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                                const D3DXVECTOR3& C)
{
    return IntersectSegmentParallelogram(O, P, A, B, C, nullptr, nullptr);
}

int TriangleTouchesParallelogram(const D3DXVECTOR3& T0, const D3DXVECTOR3& T1, const D3DXVECTOR3& T2,
                                 const D3DXVECTOR3& Q0, const D3DXVECTOR3& Q1, const D3DXVECTOR3& Q3)
{
    // Q0, Q1 and Q3 are a corner and its two neighbours; the fourth corner lies opposite Q0.
    const D3DXVECTOR3 Q2 = Q1 + Q3 - Q0;
    if (SegmentCrossesTriangle(Q0, Q1, T0, T1, T2) || SegmentCrossesTriangle(Q1, Q2, T0, T1, T2) ||
        SegmentCrossesTriangle(Q2, Q3, T0, T1, T2) || SegmentCrossesTriangle(Q3, Q0, T0, T1, T2))
        return 1;
    // Two edges are enough. If no edge of the parallelogram meets the triangle, the triangle's
    // outline must pass through the parallelogram twice, by two different edges, and one of them
    // is tested here. Shapes lying in the same plane give 0, because each edge is then parallel to
    // the other face.
    if (SegmentCrossesParallelogram(T0, T1, Q0, Q1, Q3) || SegmentCrossesParallelogram(T1, T2, Q0, Q1, Q3)) return 1;
    return 0;
}

int ParallelogramsTouch(const D3DXVECTOR3& P0, const D3DXVECTOR3& P1, const D3DXVECTOR3& P3, const D3DXVECTOR3& Q0,
                        const D3DXVECTOR3& Q1, const D3DXVECTOR3& Q3)
{
    const D3DXVECTOR3 P2 = P1 + P3 - P0;
    const D3DXVECTOR3 Q2 = Q1 + Q3 - Q0;
    if (SegmentCrossesParallelogram(P0, P1, Q0, Q1, Q3) || SegmentCrossesParallelogram(P1, P2, Q0, Q1, Q3) ||
        SegmentCrossesParallelogram(P2, P3, Q0, Q1, Q3) || SegmentCrossesParallelogram(P3, P0, Q0, Q1, Q3))
        return 1;
    // The fourth edge of Q can be left out for the same reason: an outline that passes through P
    // does so by two edges.
    if (SegmentCrossesParallelogram(Q0, Q1, P0, P1, P3) || SegmentCrossesParallelogram(Q1, Q2, P0, P1, P3) ||
        SegmentCrossesParallelogram(Q2, Q3, P0, P1, P3))
        return 1;
    return 0;
}

int SegmentTouchesBox(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& minimum,
                      const D3DXVECTOR3& maximum)
{
    if (Between(O.x, minimum.x, maximum.x) && Between(O.y, minimum.y, maximum.y) && Between(O.z, minimum.z, maximum.z))
        return 1;
    const D3DXVECTOR3 d = P - O;
    // The range 0 to 1 covers the segment, and each step narrows what the steps before it left.
    // With O.x = 0, d.x = 10 and a box from 5 to 8 in x, the first two steps leave 0.5 to 0.8; the
    // first empty range ends the chain.
    float tmin = 0, tmax = 1;
    return ClipStep(d.x, minimum.x - O.x, tmin, tmax) && ClipStep(-d.x, O.x - maximum.x, tmin, tmax) &&
                   ClipStep(d.z, minimum.z - O.z, tmin, tmax) && ClipStep(-d.z, O.z - maximum.z, tmin, tmax) &&
                   ClipStep(d.y, minimum.y - O.y, tmin, tmax) && ClipStep(-d.y, O.y - maximum.y, tmin, tmax)
               ? 1
               : 0;
}

int SegmentTouchesRect(const D3DXVECTOR2& start, const D3DXVECTOR2& direction, const D3DXVECTOR2& minimum,
                       const D3DXVECTOR2& maximum)
{
    if (Between(start.x, minimum.x, maximum.x) && Between(start.y, minimum.y, maximum.y)) return 1;
    // The second argument is an offset, not an end point: the segment runs from start to start +
    // direction.
    float tmin = 0, tmax = 1;
    return ClipStep(direction.y, minimum.y - start.y, tmin, tmax) &&
                   ClipStep(-direction.y, start.y - maximum.y, tmin, tmax) &&
                   ClipStep(direction.x, minimum.x - start.x, tmin, tmax) &&
                   ClipStep(-direction.x, start.x - maximum.x, tmin, tmax)
               ? 1
               : 0;
}

int IntersectSegments2D(const D3DXVECTOR2& P0, const D3DXVECTOR2& d0, const D3DXVECTOR2& P1, const D3DXVECTOR2& d1,
                        D3DXVECTOR2* point)
{
    const float c = d0.x * d1.y - d0.y * d1.x;
    if (std::fabs(c) < kEpsilon) return 0;
    // Flipping the difference along with the sign of c lets l and m be compared with the positive
    // C, without dividing before a hit is known.
    const D3DXVECTOR2 k = c < 0 ? D3DXVECTOR2(P0.x - P1.x, P0.y - P1.y) : D3DXVECTOR2(P1.x - P0.x, P1.y - P0.y);
    const float C = std::fabs(c);
    // l / C is the position along the first segment, m / C along the second. For P0 (0, 0), d0 (4,
    // 0), P1 (1, -1), d1 (0, 2): C = 8, l = 2, m = 4, so they meet at (1, 0) and the result is -1.
    const float l = d1.y * k.x - d1.x * k.y;
    const float m = d0.y * k.x - d0.x * k.y;
    if (!Between(l, 0, C) || !Between(m, 0, C)) return 0;
    if (point) *point = D3DXVECTOR2(P0.x + d0.x * l / C, P0.y + d0.y * l / C);
    return c < 0 ? 1 : -1;
}

float TriangleArea(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C)
{
    const D3DXVECTOR3 n = Cross(B - A, C - A);
    // The cross product's length is twice the area; points on one line give 0.
    return 0.5f * std::sqrt(Dot(n, n));
}

int PointInConvexPolygon(const D3DXVECTOR4* vertices, int count, const D3DXVECTOR3& N, const D3DXVECTOR3& origin,
                         const D3DXVECTOR3& direction)
{
    if (!vertices || count <= 2) return 0;
    const float dn = Dot(direction, N);
    // Only a direction running against N can hit; this also keeps the division below away from
    // zero.
    if (!(dn < 0)) return 0;
    const D3DXVECTOR3 v0(vertices[0].x, vertices[0].y, vertices[0].z);
    // N need not be of unit length, since its length cancels out. t is not limited, so the polygon
    // is tested against the whole line through origin.
    const float t = Dot(N, v0 - origin) / dn;
    const D3DXVECTOR3 H = origin + direction * t;
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR4& a = vertices[i];
        const D3DXVECTOR4& b = vertices[(i + 1) % count];
        const D3DXVECTOR3 toA(a.x - H.x, a.y - H.y, a.z - H.z);
        const D3DXVECTOR3 toB(b.x - H.x, b.y - H.y, b.z - H.z);
        // The vertices must run clockwise as seen from the side N points to, so N is opposite to
        // Cross(v1 - v0, v2 - v0). A point on an edge gives 0 and counts as inside.
        if (Dot(Cross(toB, toA), N) < 0) return 0;
    }
    return 1;
}

bool IsNearZero(const D3DXVECTOR3& v)
{
    // Each component is tested by itself, so the vector's length may slightly exceed kEpsilon.
    return std::fabs(v.x) < kEpsilon && std::fabs(v.y) < kEpsilon && std::fabs(v.z) < kEpsilon;
}

// a and b must be unit vectors and angle in radians from 0 to pi, where a larger angle means a
// smaller cosine. For pi / 3 the dot product has to reach 0.5.
bool IsWithinAngle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float angle) { return std::cos(angle) <= Dot(a, b); }

}  // namespace geometry
