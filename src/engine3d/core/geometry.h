// Geometry tests shared by ground collision, character controllers, scenes
// and battle code: segment against triangle, parallelogram, box and
// rectangle, 2D segment crossing, horizontal distance and direction, and the
// clock direction of a target. Single precision throughout; y is up and
// "horizontal" means the x and z components. None of them keeps state.
#pragma once

#include "d3d9/d3dx9.h"
#include "net/protocol/worldconv.h"

namespace geometry {

// The tolerance of every test below.
inline constexpr float kEpsilon = 1e-6f;

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
D3DXVECTOR4 Subtract(const D3DXVECTOR4& a, const D3DXVECTOR4& b);
D3DXVECTOR3 Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
D3DXVECTOR3 Scale(const D3DXVECTOR3& v, float s);

// Segment O-P against triangle A, B, C. +1 when the segment meets the face
// the normal (B - A) x (C - A) points from, -1 when it meets the other face,
// 0 without a hit. On a hit: the point (w = 1), the unnormalised normal
// (w = 0) and the weights b1, b2 with point = A + b1 (B - A) + b2 (C - A).
// Any out pointer may be null.
int IntersectSegmentTriangleEx(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                               const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal, float* b1, float* b2);
int IntersectSegmentTriangle(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                             const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal);
int SegmentCrossesTriangle(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                           const D3DXVECTOR3& C);
// The parallelogram with corners A, B, C and B + C - A; 1 on a hit, else 0.
int IntersectSegmentParallelogram(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A,
                                  const D3DXVECTOR3& B, const D3DXVECTOR3& C, D3DXVECTOR4* point, D3DXVECTOR4* normal);
int SegmentCrossesParallelogram(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                                const D3DXVECTOR3& C);
// Triangle T0, T1, T2 against the parallelogram Q0, Q1, Q3 (Q2 = Q1 + Q3 - Q0).
int TriangleTouchesParallelogram(const D3DXVECTOR3& T0, const D3DXVECTOR3& T1, const D3DXVECTOR3& T2,
                                 const D3DXVECTOR3& Q0, const D3DXVECTOR3& Q1, const D3DXVECTOR3& Q3);
int ParallelogramsTouch(const D3DXVECTOR3& P0, const D3DXVECTOR3& P1, const D3DXVECTOR3& P3, const D3DXVECTOR3& Q0,
                        const D3DXVECTOR3& Q1, const D3DXVECTOR3& Q3);
// Segment O-P against the box [minimum, maximum] (bounds included).
int SegmentTouchesBox(const D3DXVECTOR3& O, const D3DXVECTOR3& P, const D3DXVECTOR3& minimum,
                      const D3DXVECTOR3& maximum);
// The segment start + t * direction, t in [0, 1], against a rectangle.
int SegmentTouchesRect(const D3DXVECTOR2& start, const D3DXVECTOR2& direction, const D3DXVECTOR2& minimum,
                       const D3DXVECTOR2& maximum);
// Segments P0 + t d0 and P1 + t d1, t in [0, 1]: 1 or -1 (the sign of the
// turn from d0 to d1, negative first) with the crossing point, 0 when they
// do not cross or are parallel.
int IntersectSegments2D(const D3DXVECTOR2& P0, const D3DXVECTOR2& d0, const D3DXVECTOR2& P1, const D3DXVECTOR2& d1,
                        D3DXVECTOR2* point);
float TriangleArea(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C);
// The horizontal distances and directions (GetDistanceSquaredXZ,
// GetDistanceXZ, GetDirectionXZ, GetClockDirection) live with the world
// conversions (net/protocol/worldconv.h), where the game layers below reach
// them too.
// Whether the ray through origin along direction meets the convex polygon
// (count vertices, plane normal N) from its front side.
int PointInConvexPolygon(const D3DXVECTOR4* vertices, int count, const D3DXVECTOR3& N, const D3DXVECTOR3& origin,
                         const D3DXVECTOR3& direction);
bool IsNearZero(const D3DXVECTOR3& v);
// a and b unit vectors: whether the angle between them is at most angle.
bool IsWithinAngle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float angle);

}  // namespace geometry
