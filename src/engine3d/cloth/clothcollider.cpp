#include "engine3d/cloth/clothcollider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine3d/cloth/clothvec.h"
#include "engine3d/core/math3d.h"

using namespace clothvec;

namespace {

constexpr float kTiny = 0.000001f;

// The crossing parameter t in [0, 1] where a + t (b - a) enters the unit
// circle or sphere (two or three components); false without a crossing.
bool EnterUnit(const V4& a, const V4& b, bool yzOnly, float* t)
{
    V4 p = a, d = b - a;
    if (yzOnly) p.x = d.x = 0.0f;
    const float qa = Dot(d, d), qb = 2.0f * Dot(p, d), qc = Dot(p, p) - 1.0f;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (qa < kTiny * kTiny || disc < 0.0f) return false;
    const float root = (-qb - std::sqrt(disc)) / (2.0f * qa);
    *t = std::clamp(root, 0.0f, 1.0f);
    return true;
}

}  // namespace

D3DXVECTOR4 TransformPoint(const D3DXVECTOR4& p, const D3DXMATRIX& m)
{
    return V4(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
              p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
              p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], p.w);
}

D3DXVECTOR4 TransformVector(const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    return V4(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], v.w);
}

void SColliderBlock::Set(const D3DXMATRIX& m)
{
    placement = m;
    InvertAffineMatrix(&inversePlacement, m);
    NormalizeMatrixRows(&unit, m);
    InvertOrthonormalMatrix(&inverseUnit, unit);
}

void ReduceRotation(D3DXMATRIX* m, int n)
{
    if (n <= 1) return;
    const float trace = m->m[0][0] + m->m[1][1] + m->m[2][2];
    float c = 1.0f, s = 0.0f;
    bool identity = false;
    if (n == 2) {
        const float h = (trace + 1.0f) / 4.0f;
        if (h < 0.0f) {
            c = 0.0f;
            s = 1.0f;
        } else if (h >= 1.0f) {
            identity = true;
        } else {
            c = std::sqrt(h);
            s = std::sqrt(1.0f - h);
        }
    } else {
        const float h = (trace - 1.0f) / 2.0f;
        float angle = 0.0f;
        if (h < -1.0f) {
            angle = D3DX_PI / static_cast<float>(n);
        } else if (h >= 1.0f) {
            identity = true;
        } else {
            angle = std::acos(h) / static_cast<float>(n);
        }
        c = std::cos(angle);
        s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    }
    V4 axis(m->m[1][2] - m->m[2][1], m->m[2][0] - m->m[0][2], m->m[0][1] - m->m[1][0], 0.0f);
    if (std::fabs(axis.x) < kTiny && std::fabs(axis.y) < kTiny && std::fabs(axis.z) < kTiny) identity = true;
    if (identity) {
        SetRotationIdentity(m);
        return;
    }
    MatrixFromAxisCosSin(m, Unit(axis), c, s);
}

// ---------------------------------------------------------------------------
// Placement and motion

CClothCollider::CClothCollider(const SColliderDef* def, const CBoneConnector* connector)
    : m_pDef(def), m_pConnector(connector)
{
    SetMatrixIdentity(&m_placement);
    SetMatrixIdentity(&m_motion);
    m_blocks[0].Set(m_placement);
    m_blocks[1].Set(m_placement);
}

DWORD CClothCollider::GetShape() const
{
    const DWORD shape = m_pDef->shape;
    return shape == COLLIDER_ELLIPSOID || shape == COLLIDER_CYLINDER || shape == COLLIDER_HALF_SPACE ? shape
                                                                                                     : COLLIDER_NONE;
}

void CClothCollider::Place(const D3DXMATRIX& inverseAnchorRest)
{
    D3DXMATRIX boneToAnchor;
    m_pConnector->RestTimes(m_pDef->bone, &boneToAnchor, inverseAnchorRest);
    D3DXMatrixMultiply(&m_placement, &m_pDef->local, &boneToAnchor);
    m_blocks[0].Set(m_placement);
    m_blocks[1].Set(m_placement);
}

void CClothCollider::PlaceCurrent(const D3DXMATRIX& inverseAnchor)
{
    D3DXMATRIX boneToAnchor;
    m_pConnector->BoneTimes(m_pDef->bone, &boneToAnchor, inverseAnchor);
    D3DXMatrixMultiply(&m_placement, &m_pDef->local, &boneToAnchor);
    m_blocks[0].Set(m_placement);
    m_blocks[1].Set(m_placement);
}

void CClothCollider::BeginStep() { m_pCurrent->Set(m_placement); }

void CClothCollider::PrepareSubSteps(int n, float dt, const D3DXMATRIX& inverseAnchor)
{
    m_wRemaining = static_cast<WORD>(std::clamp(n, 0, 0xFFFF));
    m_fSubStep = n > 0 ? dt / static_cast<float>(n) : dt;
    m_pCurrent->Set(m_placement);
    const D3DXMATRIX old = m_placement;
    D3DXMATRIX boneToAnchor, placement;
    m_pConnector->BoneTimes(m_pDef->bone, &boneToAnchor, inverseAnchor);
    D3DXMatrixMultiply(&placement, &m_pDef->local, &boneToAnchor);
    // The motion over the step, cut to one sub-step.
    D3DXMatrixMultiply(&m_motion, &m_pCurrent->inversePlacement, &placement);
    ReduceRotation(&m_motion, n);
    const float share = n > 0 ? 1.0f / static_cast<float>(n) : 1.0f;
    for (int j = 0; j < 3; ++j) m_motion.m[3][j] = (placement.m[3][j] - old.m[3][j]) * share;
    m_motion.m[3][3] = 1.0f;
    m_placement = placement;
}

void CClothCollider::AdvanceSubStep()
{
    std::swap(m_pCurrent, m_pPrevious);
    if (m_wRemaining < 2) {
        m_pCurrent->Set(m_placement);
    } else {
        const D3DXMATRIX& p = m_pPrevious->placement;
        D3DXMATRIX next;
        for (int r = 0; r < 3; ++r) {
            for (int j = 0; j < 3; ++j)
                next.m[r][j] =
                    p.m[r][0] * m_motion.m[0][j] + p.m[r][1] * m_motion.m[1][j] + p.m[r][2] * m_motion.m[2][j];
            next.m[r][3] = 0.0f;
        }
        for (int j = 0; j < 3; ++j) next.m[3][j] = p.m[3][j] + m_motion.m[3][j];
        next.m[3][3] = 1.0f;
        m_pCurrent->Set(next);
    }
    if (m_wRemaining > 0) --m_wRemaining;
}

// ---------------------------------------------------------------------------
// Push-outs

bool CClothCollider::PushOut(D3DXVECTOR4* point) const
{
    const DWORD shape = GetShape();
    V4 a = TransformPoint(*point, m_pCurrent->inversePlacement);
    const V4 b = TransformPoint(*point, m_pPrevious->inversePlacement);
    V4 moved;
    if (shape == COLLIDER_HALF_SPACE) {
        if (a.z >= 0.0f) return false;
        if (b.z < 0.0f) {
            moved = a;
            moved.z = 0.0f;
        } else {
            const float t = b.z / (b.z - a.z);
            moved = b + (a - b) * t;
        }
    } else if (shape == COLLIDER_ELLIPSOID || shape == COLLIDER_CYLINDER) {
        const bool cylinder = shape == COLLIDER_CYLINDER;
        if (cylinder && !(a.x > -1.0f && a.x < 1.0f)) return false;
        V4 pa = a, ba = b - a;
        if (cylinder) pa.x = ba.x = 0.0f;
        const float g = Dot(ba, ba);
        if (Length2(b - a) <= kTiny) return false;
        const float d = Dot(pa, pa), e = Dot(ba, pa), h = g * (1.0f - d) + e * e;
        if (!(g / 4.0f < h || d < 1.0f) || g <= 0.0f) return false;
        const float t = (std::sqrt(std::max(h, 0.0f)) - e) / g;
        if (!(t < 1.0f)) return false;
        moved = a + (b - a) * t;
        if (cylinder && (moved.x < -1.0f || moved.x > 1.0f)) {
            const float end = moved.x < -1.0f ? -1.0f : 1.0f;
            const float dx = b.x - a.x;
            if (std::fabs(dx) > kTiny) moved = a + (b - a) * ((end - a.x) / dx);
        }
    } else {
        return false;
    }
    moved.w = point->w;
    *point = TransformPoint(moved, m_pCurrent->placement);
    return true;
}

bool CClothCollider::PushOutAlong(D3DXVECTOR4* point, const D3DXVECTOR4& direction) const
{
    const DWORD shape = GetShape();
    V4 a = TransformPoint(*point, m_pCurrent->inversePlacement);
    V4 v = Xyz(TransformVector(direction, m_pCurrent->inversePlacement));
    if (shape == COLLIDER_HALF_SPACE) {
        if (a.z >= 0.0f) return false;
        if (v.z < -0.7071f) {
            v = -v;
        } else if (v.z < 0.7071f) {
            const float xy = v.x * v.x + v.y * v.y;
            if (xy < kTiny * kTiny) return false;
            if (v.z < 0.0f) a += v * (v.z * a.z / xy);
            const float k = std::sqrt(0.50000966f / xy);
            v = V4(v.x * k, v.y * k, 0.7071f, 0.0f);
        }
        a += v * (-(a.z / v.z));
    } else if (shape == COLLIDER_ELLIPSOID || shape == COLLIDER_CYLINDER) {
        const bool cylinder = shape == COLLIDER_CYLINDER;
        if (cylinder && !(a.x > -1.0f && a.x < 1.0f)) return false;
        V4 pa = a, pv = v;
        if (cylinder) pa.x = pv.x = 0.0f;
        const float d = Dot(pa, pa), l = Dot(pv, pv);
        if (l <= kTiny) return false;
        const float m = Dot(pa, pv), o = l * (1.0f - d) + m * m;
        if (!(l / 16.0f < o || d < 1.0f)) return false;
        const float t = (std::sqrt(std::max(o, 0.0f)) - m) / l;
        if (!(t > 0.0f)) return false;
        V4 moved = a + v * t;
        if (cylinder && (moved.x < -1.0f || moved.x > 1.0f) && std::fabs(v.x) > kTiny) {
            const float end = moved.x < -1.0f ? -1.0f : 1.0f;
            moved = a + v * ((end - a.x) / v.x);
        }
        a = moved;
    } else {
        return false;
    }
    a.w = point->w;
    *point = TransformPoint(a, m_pCurrent->placement);
    return true;
}

// ---------------------------------------------------------------------------
// Contacts

bool CClothCollider::ParticleContact(const D3DXVECTOR4& p, D3DXVECTOR4* d, SClothContact* contact, float sliding) const
{
    const DWORD shape = GetShape();
    if (shape == COLLIDER_NONE) return false;
    const V4 q = TransformPoint(p + *d, m_pCurrent->inversePlacement);
    const V4 from = TransformPoint(p, m_pPrevious->inversePlacement);
    const float qyz = q.y * q.y + q.z * q.z;
    if (shape == COLLIDER_ELLIPSOID && Length2(q) > 1.0f) return false;
    if (shape == COLLIDER_CYLINDER && (std::fabs(q.x) >= 1.0f || qyz >= 1.0f)) return false;
    if (shape == COLLIDER_HALF_SPACE && q.z >= 0.0f) return false;
    // The contact point: where the path enters the shape, else q projected
    // onto the surface.
    const bool shortPath = Length2(q - from) < kTiny * kTiny;
    V4 c = q;
    bool crossed = false;
    float t = 0.0f;
    if (!shortPath) {
        if (shape == COLLIDER_ELLIPSOID && Length2(from) > 1.0f) {
            crossed = EnterUnit(from, q, false, &t);
        } else if (shape == COLLIDER_CYLINDER && from.y * from.y + from.z * from.z >= 1.0f) {
            crossed = EnterUnit(from, q, true, &t);
        } else if (shape == COLLIDER_HALF_SPACE && from.z >= 0.0f) {
            t = from.z / (from.z - q.z);
            crossed = true;
        }
    }
    if (crossed) {
        c = from + (q - from) * t;
    } else if (shape == COLLIDER_ELLIPSOID) {
        const float l = Length(q);
        if (l > 0.0f) c = V4(q.x / l, q.y / l, q.z / l, q.w);
    } else if (shape == COLLIDER_CYLINDER) {
        const float l = std::sqrt(qyz);
        if (l > 0.0f) c = V4(q.x, q.y / l, q.z / l, q.w);
    } else {
        c.z = 0.0f;
    }
    V4 n;
    if (shape == COLLIDER_ELLIPSOID)
        n = Unit(c);
    else if (shape == COLLIDER_CYLINDER)
        n = Unit(V4(0.0f, c.y, c.z, 0.0f));
    else
        n = V4(0.0f, 0.0f, 1.0f, 0.0f);
    n = Unit(TransformVector(n, m_pCurrent->placement));
    contact->normal = n;
    c.w = p.w;
    const V4 k = TransformPoint(c, m_pCurrent->placement) - p;
    const V4 rest = (*d - k) * sliding;
    const V4 tangential = rest - n * Dot(rest, n);
    *d = k + tangential;
    return true;
}

bool CClothCollider::SegmentContact(const D3DXVECTOR4& origin, D3DXMATRIX* segment, float length, D3DXVECTOR4* velocity,
                                    D3DXVECTOR4* normal, float sliding, float inverseStep) const
{
    const DWORD shape = GetShape();
    const V4 axis = Row(*segment, 0);
    V4 endLocal;  // the corrected end in the space of the test
    V4 n;         // the contact normal there
    V4 newAxis;
    V4 surface;  // the surface velocity at the end
    if (shape == COLLIDER_HALF_SPACE) {
        const V4 O = TransformPoint(origin, m_pCurrent->inverseUnit);
        const V4 A = TransformVector(Xyz(axis), m_pCurrent->inverseUnit);
        if (!(O.z + length * A.z < 0.0f)) return false;
        const float r = std::clamp(O.z / length, -1.0f, 1.0f);
        const float xy = A.x * A.x + A.y * A.y;
        V4 turned;
        if (xy < kTiny * kTiny) {
            turned = V4(std::sqrt(1.0f - r * r), 0.0f, -r, 0.0f);
        } else {
            const float m = std::sqrt((1.0f - r * r) / xy);
            turned = V4(m * A.x, m * A.y, -r, 0.0f);
        }
        endLocal = O + turned * length;
        endLocal.w = 1.0f;
        *normal = Xyz(Row(m_pCurrent->unit, 2));
        surface =
            (TransformPoint(endLocal, m_pCurrent->unit) - TransformPoint(endLocal, m_pPrevious->unit)) * inverseStep;
        newAxis = Xyz(TransformVector(turned, m_pCurrent->unit));
    } else if (shape == COLLIDER_ELLIPSOID) {
        V4 O = TransformPoint(origin, m_pCurrent->inversePlacement);
        O.w = 0.0f;
        const V4 D = Xyz(TransformVector(axis, m_pCurrent->inversePlacement));
        const float t = Dot(D, D);
        const float sigma = -Dot(O, D);
        if (sigma < 0.0f || t < kTiny * kTiny) return false;
        V4 endPoint;
        if (t * length < sigma) {
            const V4 E = O + D * length;
            if (Length2(E) >= 1.0f) return false;
            const float F = Dot(O, O);
            if (F < kTiny * kTiny) return false;
            const float alpha = ((1.0f - length * length * t) / F + 1.0f) / 2.0f;
            const V4 across = E - O * (Dot(O, E) / F);
            const float across2 = Dot(across, across);
            if (across2 < kTiny * kTiny) return false;
            endPoint = O * alpha + across * std::sqrt(std::max(0.0f, 1.0f - F * alpha * alpha) / across2);
            n = Xyz(endPoint);
        } else {
            const V4 C = O + D * (sigma / t);
            const float C2 = Dot(C, C);
            if (C2 >= 1.0f) return false;
            const float G = std::sqrt(C2);
            if (G < kTiny) return false;
            n = C * (1.0f / G);
            n.w = 0.0f;
            const float K = std::max(0.0f, sigma * sigma - t * (1.0f - G * G));
            const float sinPhi = std::sqrt(t) * (sigma - G * std::sqrt(K)) / (sigma * sigma + t * G * G);
            const float cosPhi = std::sqrt(std::max(0.0f, 1.0f - sinPhi * sinPhi));
            endPoint = O + D * (length * cosPhi) + n * (length * std::sqrt(t) * sinPhi);
        }
        endPoint.w = 1.0f;
        *normal = TransformVector(n, m_pCurrent->unit);
        normal->w = 0.0f;
        const V4 ec = TransformPoint(endPoint, m_pCurrent->placement);
        const V4 ep = TransformPoint(endPoint, m_pPrevious->placement);
        surface = (ec - ep) * inverseStep;
        newAxis = Unit(ep - origin);
    } else {
        return false;
    }
    // The end keeps the surface's motion and the sliding share of the rest,
    // without its part along the normal.
    const V4 relative = *velocity - surface;
    const V4 slide = relative - *normal * Dot(relative, *normal);
    velocity->x = surface.x + sliding * slide.x;
    velocity->y = surface.y + sliding * slide.y;
    velocity->z = surface.z + sliding * slide.z;
    velocity->w = surface.w;
    newAxis.w = 0.0f;
    SetRow(segment, 0, newAxis);
    return true;
}

bool CClothCollider::SegmentBoxContact(D3DXMATRIX* segment, float length, float halfWidth, float halfHeight,
                                       const D3DXVECTOR4& startVelocity, D3DXVECTOR4* omega, D3DXVECTOR4* normal,
                                       float sliding, float inverseStep) const
{
    if (GetShape() != COLLIDER_ELLIPSOID) return false;
    D3DXMATRIX U;
    D3DXMatrixMultiply(&U, segment, &m_pCurrent->inversePlacement);
    const V4 A = Xyz(Row(U, 0)) * length;
    const V4 Wv = Xyz(Row(U, 1)) * (halfWidth / 2.0f);
    const V4 Hv = Xyz(Row(U, 2)) * (halfHeight / 2.0f);
    const V4 O = Xyz(Row(U, 3));
    // First plane, spanned by A and Hv.
    V4 n = Unit(Cross(Hv, A));
    float t = Dot(Wv, n), d = Dot(O, n);
    if (std::fabs(d) > t + 1.0f) return false;
    if (d < 0.0f) {
        d = -d;
        n = -n;
    }
    const float a = Dot(A, A), c = Dot(A, Hv);
    const float det1 = a * Dot(Hv, Hv) - c * c;
    if (std::fabs(det1) < kTiny * kTiny) return false;
    float E = (a * Dot(O, Hv) - c * Dot(O, A)) / det1;
    float F = (Dot(Hv, Hv) * Dot(O, A) - c * Dot(O, Hv)) / det1;
    V4 C;
    float e = 0.0f;
    if (E >= -0.5f && E <= 0.5f && F >= -1.0f && F <= 0.0f) {
        e = d - t;
        C = n * e;
    } else {
        // Second plane, spanned by A and Wv.
        V4 n2 = Unit(Cross(A, Wv));
        const float t2 = Dot(Hv, n2);
        float d2 = Dot(O, n2);
        if (std::fabs(d2) > t2 + 1.0f) return false;
        if (d2 < 0.0f) {
            d2 = -d2;
            n2 = -n2;
        }
        const float c2 = Dot(A, Wv);
        const float det2 = a * Dot(Wv, Wv) - c2 * c2;
        if (std::fabs(det2) < kTiny * kTiny) return false;
        float R = (a * Dot(O, Wv) - c2 * Dot(O, A)) / det2;
        if (F >= -1.0f && F <= 0.0f && R >= -0.5f && R <= 0.5f) {
            e = d2 - t2;
            n = n2;
            C = n * e;
        } else {
            // The nearest point of the box.
            F = std::clamp(F, -1.0f, 0.0f);
            R = std::clamp(R, -0.5f, 0.5f);
            E = std::clamp(E, -0.5f, 0.5f);
            const V4 P = O - A * F - Wv * R - Hv * E;
            if (Length2(P) > 1.0f) return false;
            e = Length(P);
            if (e < kTiny) return false;
            n = P * (1.0f / e);
            n.w = 0.0f;
            C = P;
        }
    }
    // Turn the segment about its origin so that the contact point reaches
    // the sphere.
    const V4 lever = C - O;
    if (Length2(lever) < kTiny) return false;
    const V4 target = lever + n * (1.0f - e);
    const V4 k = Cross(lever, target);
    const float denominator = Length(lever) * Length(target);
    if (denominator < kTiny * kTiny) return false;
    const float sinTheta = std::min(1.0f, Length(k) / denominator);
    const float cosTheta = std::sqrt(std::max(0.0f, 1.0f - sinTheta * sinTheta));
    if (Length2(k) > 0.0f) {
        const V4 axis = Unit(k);
        for (int r = 0; r < 3; ++r) {
            V4 row = Row(U, r);
            RotateVectorAxisAngle(&row, axis, row, cosTheta, sinTheta);
            SetRow(&U, r, row);
        }
    }
    D3DXMatrixMultiply(segment, &U, &m_pCurrent->placement);
    *normal = TransformVector(n, m_pCurrent->unit);
    normal->w = 0.0f;
    V4 reach = O + target;
    reach.w = 1.0f;
    const V4 tc = TransformPoint(reach, m_pCurrent->placement);
    const V4 tp = TransformPoint(reach, m_pPrevious->placement);
    const V4 q = (tc - tp) * inverseStep;
    const V4 r = Xyz(tc - Row(*segment, 3));
    const float r2 = Dot(r, r);
    if (r2 < kTiny * kTiny) return false;
    const V4 vc = Cross(*omega, r);
    const V4 relative = Xyz(q - startVelocity);
    const V4 delta = vc - relative;
    const V4 corrected = relative + (delta - *normal * Dot(delta, *normal)) * sliding;
    *omega = Cross(r, corrected) * (1.0f / r2);
    omega->w = 0.0f;
    return true;
}
