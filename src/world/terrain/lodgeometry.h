// The small geometry of the terrain's segment tests (also used by the
// landmark hit tests): vectors of three floats, segments, axis boxes,
// triangles and planes.
#pragma once

#include <cmath>

#include "d3d9/d3dx9.h"

struct SLODLine {
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 end{0.0f, 0.0f, 0.0f};
};

struct SLODBox {
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f, minZ = 0.0f, maxZ = 0.0f;
};

struct SLODTriangle {
    D3DXVECTOR3 a, b, c;
};

struct SLODPlane {
    D3DXVECTOR3 normal;  // unit length
    D3DXVECTOR3 point;
};

struct SLODPointHit {
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
};

D3DXVECTOR3 AddVector3(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
inline D3DXVECTOR3 SubtractVector3(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3DXVECTOR3 ScaleVector3(const D3DXVECTOR3& v, float s);
inline float GetDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = SubtractVector3(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
// v / |v|; a zero vector stays as it is.
void Normalize(D3DXVECTOR3& v);
// The unit normal of (B - A) x (C - A).
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
// Where the segment crosses the plane; false when both ends lie strictly on
// one side or both lie in the plane.
bool SegmentPlaneCross(const SLODPlane& plane, const SLODLine& segment, D3DXVECTOR3& point);
// Where the segment crosses the triangle (edges count as inside).
bool SegmentHitsTriangle(const SLODTriangle& triangle, const SLODLine& segment, SLODPointHit& hit);
bool PointInBox(const SLODBox& box, const D3DXVECTOR3& point);
// Whether the segment touches the box.
bool SegmentMeetsBox(const SLODBox& box, const SLODLine& segment);
// The nearest face crossing of the segment, with the face's outward normal.
bool SegmentBoxHit(const SLODBox& box, const SLODLine& segment, SLODPointHit& hit);
