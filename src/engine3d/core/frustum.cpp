/*
 * Decides what the current camera may see, using a clip matrix that reduces each side plane to
 * comparing x or y with w. Build fills the fields that the tests read, so it has to run again
 * whenever the camera or the viewport's shape changes. Boxes become a centre and three half-axes
 * in clip space and go to the shared clip-box tests, while spheres and rectangles transform their
 * centre and widen the limits by their scaled size. The box tests try one plane at a time, so a
 * box just outside an edge where two planes meet can still count as visible.
 */
#include "engine3d/core/frustum.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"

namespace {

D3DXVECTOR4 Row(const D3DXMATRIX& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }

// A side plane: x (axis 0) or y (axis 1) against +w (sign 1: left and
// bottom, inside where coordinate + w >= 0) or -w (sign -1: right and top,
// inside where w - coordinate >= 0).
struct SSidePlane {
    int axis;
    float sign;
    // Linear in v, so a corner's measure is the centre's plus or minus that of each half-axis;
    // PickCorner depends on this. A point exactly on the plane measures 0 and counts as inside.
    float Measure(const D3DXVECTOR4& v) const { return sign * (axis == 0 ? v.x : v.y) + v.w; }
    bool IsOutside(const D3DXVECTOR4& v) const { return Measure(v) < 0.0f; }
};

constexpr SSidePlane kLeft{0, 1.0f}, kRight{0, -1.0f}, kBottom{1, 1.0f}, kTop{1, -1.0f};

// The corner of the box most inside the plane (mostInside) or least inside:
// each half-axis added or subtracted by the sign of its measure.
D3DXVECTOR4 PickCorner(const D3DXMATRIX& box, const SSidePlane& plane, bool mostInside)
{
    D3DXVECTOR4 corner = Row(box, 3);
    // Each half-axis can be chosen by itself. With a centre measuring -2 and half-axes measuring
    // 0.5, -1 and 0, the most inside corner measures -2 + 0.5 + 1 = -0.5, so the whole box is
    // outside; the least inside one measures -3.5.
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR4 axis = Row(box, i);
        const bool add = (plane.Measure(axis) > 0.0f) == mostInside;
        if (add)
            AddVector4(&corner, corner, axis);
        else
            SubtractVector4(&corner, corner, axis);
    }
    return corner;
}

// The w extent of the box's half-axes.
float ExtentW(const D3DXMATRIX& box)
{
    // The box's w runs from the centre's w minus this sum to the centre's w plus it.
    return std::fabs(box.m[0][3]) + std::fabs(box.m[1][3]) + std::fabs(box.m[2][3]);
}

// Of a pair of opposite planes, the one the centre lies outside of, if any.
const SSidePlane* PlaneOutside(const D3DXVECTOR4& centre, const SSidePlane& low, const SSidePlane& high)
{
    // With a negative w both planes can exclude the centre, and the low one wins. Testing one
    // plane of the pair can only keep a box, never drop one wrongly.
    if (low.IsOutside(centre)) return &low;
    if (high.IsOutside(centre)) return &high;
    return nullptr;
}

// Whether the whole box lies outside the plane.
bool IsWhollyOutside(const D3DXMATRIX& box, const SSidePlane& plane)
{
    return plane.IsOutside(PickCorner(box, plane, true));
}

}  // namespace

CViewFrustum::CViewFrustum()
    : m_scaleX(1.0f), m_scaleY(1.0f), m_inverseFar(1.0f), m_nearLimit(0.0f), m_horizontalCos(1.0f),
      m_horizontalSin(0.0f), m_verticalCos(1.0f), m_verticalSin(0.0f)
{
    // Until Build runs, a world point keeps its w of 1, so the side planes lie at x and y = -1 and
    // 1.
    D3DXMatrixIdentity(&m_clip);
}

void CViewFrustum::Build(const CCamera& camera, float aspectRatio)
{
    const float h = camera.GetProjectionScale();
    const float a = camera.GetAspect();
    const float n = camera.GetNear();
    const float f = camera.GetFar();
    // The height of the view at the far distance. With h = 1 and f = 1000, m_scaleY is 0.002: a
    // point 500 away on the top edge has y = 250, which becomes 0.5, equal to its w of 500 / 1000.
    const float d = h * f;
    m_scaleX = 2.0f / (d * a * aspectRatio);
    m_scaleY = 2.0f / d;
    m_inverseFar = 1.0f / f;
    m_nearLimit = n / f;
    D3DXMATRIX projection;
    std::fill(&projection.m[0][0], &projection.m[0][0] + 16, 0.0f);
    projection.m[0][0] = m_scaleX;
    projection.m[1][1] = m_scaleY;
    // Camera z is negative in front of the eye, hence the minus in the w column. The z column
    // gives +w at the near distance and -w at the far one, but the tests here never read it. Near
    // and far must differ, or these divisions fail.
    projection.m[2][2] = (n + f) / (f * (f - n));
    projection.m[2][3] = -1.0f / f;
    projection.m[3][2] = 2.0f * n / (f - n);
    D3DXMatrixMultiply(&m_clip, &camera.GetView(), &projection);
    // g is the tangent of half the vertical field of view, from which the cosine and sine of that
    // half-angle follow: g = 0.75 gives 0.8 and 0.6.
    const float g = h / 2.0f;
    m_horizontalCos = 1.0f / std::sqrt((g * a) * (g * a) + 1.0f);
    m_horizontalSin = std::sqrt(1.0f - m_horizontalCos * m_horizontalCos);
    m_verticalCos = 1.0f / std::sqrt(g * g + 1.0f);
    m_verticalSin = std::sqrt(1.0f - m_verticalCos * m_verticalCos);
}

D3DXMATRIX CViewFrustum::MakeClipBox(const D3DXMATRIX& M, const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const
{
    // The centre takes its w from maximum, so maximum.w has to be 1 for the translation of M to
    // apply in full; minimum.w is not read.
    const D3DXVECTOR4 centre((minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2, (minimum.z + maximum.z) / 2,
                             maximum.w);
    const D3DXVECTOR4 extent((maximum.x - minimum.x) / 2, (maximum.y - minimum.y) / 2, (maximum.z - minimum.z) / 2,
                             0.0f);
    D3DXMATRIX box;
    ScaleMatrixRows(&box, M, extent);
    D3DXVECTOR4 c;
    D3DXVec4Transform(&c, &centre, &M);
    box.m[3][0] = c.x;
    box.m[3][1] = c.y;
    box.m[3][2] = c.z;
    box.m[3][3] = c.w;
    return box;
}

int CViewFrustum::IsBoxVisible(const D3DXMATRIX& M, const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const
{
    D3DXMATRIX box = MakeClipBox(M, minimum, maximum);
    // Vectors are rows here, so multiplying on the right by the clip matrix carries all three
    // half-axes and the centre over at once.
    D3DXMatrixMultiply(&box, &box, &m_clip);
    return IsClipBoxVisible(box);
}

int CViewFrustum::IsWorldBoxVisible(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum) const
{
    return IsClipBoxVisible(MakeClipBox(m_clip, minimum, maximum));
}

int CViewFrustum::ClassifyWorldBox(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum, int* partial) const
{
    return ClassifyClipBox(MakeClipBox(m_clip, minimum, maximum), partial);
}

int CViewFrustum::IsClipBoxVisible(const D3DXMATRIX& box) const
{
    const D3DXVECTOR4 centre = Row(box, 3);
    const float ew = ExtentW(box);
    // With near 10 and far 1000 the limits are 0.01 and 1. A box centred at w = 1.05 with extent
    // 0.1 reaches back to 0.95 and is kept.
    if (centre.w + ew < m_nearLimit || centre.w - ew > 1.0f) return 0;
    // A plane that the centre lies inside of cannot have the whole box
    // outside it, so only the planes the centre lies outside of are tested.
    if (const SSidePlane* plane = PlaneOutside(centre, kLeft, kRight); plane && IsWhollyOutside(box, *plane)) return 0;
    if (const SSidePlane* plane = PlaneOutside(centre, kBottom, kTop); plane && IsWhollyOutside(box, *plane)) return 0;
    return 1;
}

int CViewFrustum::ClassifyClipBox(const D3DXMATRIX& box, int* partial) const
{
    const D3DXVECTOR4 centre = Row(box, 3);
    const float ew = ExtentW(box);
    // This return leaves partial unwritten, so callers may read it only after a nonzero result.
    if (centre.w + ew < m_nearLimit || centre.w - ew > 1.0f) return 0;
    *partial = 0;
    if (const SSidePlane* plane = PlaneOutside(centre, kLeft, kRight)) {
        // A box that crosses this plane may still lie wholly outside the other pair, so the search
        // goes on instead of returning at once.
        if (IsWhollyOutside(box, *plane)) return 0;
        *partial = 1;
    }
    if (const SSidePlane* plane = PlaneOutside(centre, kBottom, kTop)) {
        if (IsWhollyOutside(box, *plane)) return 0;
        *partial = 1;
        return 1;
    }
    if (*partial) return 1;
    // The centre is inside all four side planes.
    if (centre.w - ew < m_nearLimit || centre.w + ew > 1.0f) {
        *partial = 1;
        return 1;
    }
    // A centre inside all four planes does not settle the matter: the corner least inside each
    // plane must be inside too before the box counts as wholly inside.
    for (const SSidePlane& plane : {kLeft, kRight, kBottom, kTop}) {
        if (plane.IsOutside(PickCorner(box, plane, false))) {
            *partial = 1;
            return 1;
        }
    }
    return 1;
}

int CViewFrustum::IsSphereVisible(const D3DXVECTOR4& centre, float radius) const
{
    D3DXVECTOR4 q;
    D3DXVec4Transform(&q, &centre, &m_clip);
    const float rx = radius * m_scaleX, ry = radius * m_scaleY, rw = radius * m_inverseFar;
    if (q.w + rw < m_nearLimit || q.w > 1.0f + rw) return 0;
    // The point of the sphere reaching furthest towards a side plane lies along the plane's
    // normal, which leans by the half-angle. Its offset therefore splits into a cosine part across
    // the view and a sine part along w.
    const float ex = q.w + rx * m_horizontalCos + rw * m_horizontalSin;
    if (q.x < -ex || q.x > ex) return 0;
    const float ey = q.w + ry * m_verticalCos + rw * m_verticalSin;
    if (q.y < -ey || q.y > ey) return 0;
    return 1;
}

int CViewFrustum::IsRectVisible(const D3DXVECTOR4& centre, float width, float height) const
{
    D3DXVECTOR4 q;
    D3DXVec4Transform(&q, &centre, &m_clip);
    if (q.w < m_nearLimit || q.w > 1.0f) return 0;
    // The rectangle faces the screen, so all of it shares the centre's w and only its scaled
    // half-width and half-height widen the limits.
    const float dx = q.w + width * m_scaleX / 2.0f;
    if (q.x < -dx || q.x > dx) return 0;
    const float dy = q.w + height * m_scaleY / 2.0f;
    if (q.y < -dy || q.y > dy) return 0;
    return 1;
}
