/*
 * Simulates chains of rod segments that hang from a moving anchor and skins a mesh to them. A
 * segment's matrix is in anchor space: row 0 is its axis, row 3 its start. Its velocity belongs to
 * its far end, where the next segment begins. SetUp derives masses, joints and tips from the
 * layout; Step handles resets and pinned tips, then Integrate samples the anchor once and runs the
 * sub-steps. Tensions, length correction and velocity correction share one tridiagonal solver and
 * its rows, so a chain must use its solution before the next solve. SkinMesh reads the finished
 * matrices.
 */
#include "engine3d/cloth/ponytailsim.h"

#include <algorithm>
#include <cmath>

#include "engine3d/cloth/clothvec.h"
#include "engine3d/core/math3d.h"

using namespace clothvec;

namespace {

// Lengths below this count as having no direction: the aiming methods then leave the segment as it
// was, and a keep-out spring gives no force.
constexpr float kTiny = 0.000001f;
constexpr float kPi = 3.14159265f;

V4 Origin(const D3DXMATRIX& m) { return V4(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]); }

// Writes x, y and z only, so the matrix keeps its own w whatever the fourth component of the sum
// passed in.
void SetOrigin(D3DXMATRIX* m, const V4& o)
{
    m->m[3][0] = o.x;
    m->m[3][1] = o.y;
    m->m[3][2] = o.z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

bool CPonytailSimulation::SetUp(const BYTE* image, DWORD size, const CBoneConnector* connector,
                                const SClothSimParam* params)
{
    // The old simulation goes before the new data is checked, so a failed call leaves an empty
    // object, not the previous one.
    Destroy();
    SPonytailLayout layout;
    if (!image || !connector || !ReadPonytailLayout(image, size, &layout)) return false;
    const bool oldHead = layout.defHead && CompareClothVersion(layout.defHead->version, "0100") == 0;
    if (!params) params = layout.params;
    if (!params || !CheckClothParams(*params, false, oldHead)) return false;
    // Frame indices are checked here, while the layout is still local; the stepping and skinning
    // code uses them without a further check.
    const DWORD frames = connector->GetFrameCount();
    if (layout.anchor >= frames) return false;
    for (const SClothSkinGroup& g : layout.skin)
        if (g.frame >= frames) return false;
    for (DWORD c = 0; c < layout.chainCount; ++c)
        if (layout.chains[c].frameA >= frames || layout.chains[c].frameB >= frames) return false;
    m_layout = std::move(layout);
    const SPonytailLayout& l = m_layout;
    const DWORD segments = static_cast<DWORD>(l.segments.size());
    // 1.-4. Parameters.
    SetUpHead(image, connector, *params);
    m_dwAnchorFrame = l.anchor;
    m_head.active = 1;
    m_fDrag = params->normalDrag * 30.0f;
    m_fSliding = params->sliding;
    // An old head spreads the count over two fields, with keepRelative as the high byte: subSteps
    // 4 and keepRelative 1 give 4 | 256 = 260. The field is then no flag, which is why the next
    // line excludes old heads. The assignment has to follow SetUpHead, which fills the same head.
    m_head.subSteps = oldHead ? static_cast<WORD>(params->subSteps | (params->keepRelative << 8)) : params->subSteps;
    const bool keepRelative = !oldHead && params->keepRelative && segments >= 2;
    // Without a definition head, or with one below 0120, the warm-up is switched off, so a reset
    // ends at the rest pose with no steps run after it.
    if (!l.defHead || CompareClothVersion(l.defHead->version, "0120") < 0) {
        m_head.warmUp = 0.0f;
        m_head.warmUpStep = m_head.timeStep;
    }
    // 5. Colliders.
    if (!SetUpColliders(l.colliders, l.colliderCount)) {
        // Head and layout are already filled at this point; Destroy empties them so that the
        // failed object does not pass for one that is set up.
        Destroy();
        return false;
    }
    // 6., 7. Segment sizes, masses and inertias.
    m_segments.resize(segments);
    // Half the mean size serves as a lower bound, so that one very thin segment does not get a
    // tiny mass beside heavy neighbours. Widths 2 and 20 enter the mean as 5 and 20, which gives
    // 12.5 and a bound of 6.25: the first becomes 6.25, the second stays 20.
    float meanWidth = 0.0f, meanHeight = 0.0f;
    for (DWORD i = 0; i < segments; ++i) {
        const float* s = l.segments[i].sizes;
        meanWidth += std::max(s[1], 5.0f);
        meanHeight += std::max(s[2], 5.0f);
    }
    if (segments) {
        meanWidth /= static_cast<float>(segments);
        meanHeight /= static_cast<float>(segments);
    }
    for (DWORD i = 0; i < segments; ++i) {
        SSegment& seg = m_segments[i];
        const float* s = l.segments[i].sizes;
        seg.rest = s[0];
        seg.halfWidth = std::max(s[1], meanWidth / 2.0f);
        seg.halfHeight = std::max(s[2], meanHeight / 2.0f);
        seg.fourth = s[3];
        // Volume of an elliptical cylinder at density 1, with the half sizes as its semi-axes. The
        // inertia below is that of the same body about its long axis, mass / 4 x (a x a + b x b),
        // and serves the twist only.
        seg.mass = kPi * seg.rest * seg.halfWidth * seg.halfHeight;
        seg.inertia = kPi / 4.0f * seg.rest * seg.halfWidth * seg.halfHeight *
                      (seg.halfHeight * seg.halfHeight + seg.halfWidth * seg.halfWidth);
        seg.velocity = V4(0, 0, 0, 0);
        seg.twist = 0.0f;
        seg.length = seg.rest;
    }
    // 8. Joints.
    for (DWORD i = 0; i < segments; ++i) {
        SSegment& seg = m_segments[i];
        // A joint is tuned to the lighter of the two segments it connects, so the heavier one's
        // stiffness does not throw the lighter one about. The first segment has no predecessor and
        // uses its own values.
        const float m = i ? std::min(seg.mass, m_segments[i - 1].mass) : seg.mass;
        const float inertia = i ? std::min(seg.inertia, m_segments[i - 1].inertia) : seg.inertia;
        seg.stiffness[0] = inertia * params->stiffnessB * 98.0f;
        seg.stiffness[1] = m * params->stiffnessA * 98.0f;
        seg.stiffness[2] = m * params->stiffnessDiag * 98.0f;
        seg.stiffness[3] = 0.0f;
        // Critical damping, 2 x sqrt(k x m), written as the root of 4 x m x k. The max keeps a
        // negative stiffness from reaching the root. Index 0 is twist about the axis, 1 and 2 are
        // bending about rows 1 and 2, and 3 is unused padding for the four-component loop.
        seg.damping[0] = std::sqrt(std::max(0.0f, 4.0f * inertia * seg.stiffness[0]));
        seg.damping[1] = std::sqrt(std::max(0.0f, 4.0f * m * seg.stiffness[1]));
        seg.damping[2] = std::sqrt(std::max(0.0f, 4.0f * m * seg.stiffness[2]));
        seg.damping[3] = 0.0f;
    }
    // 9. Matrices.
    m_matrices.resize(segments);
    // The stored inverse belongs to the matrix beside it: drag, joint torques and contacts rely on
    // the pair matching, so code that changes a matrix has to refresh the inverse or call one of
    // the aiming methods.
    for (DWORD i = 0; i < segments; ++i) {
        m_matrices[i] = *l.segments[i].rest;
        InvertAffineMatrix(&m_segments[i].inverse, m_matrices[i]);
    }
    // Keeps each joint's rest bend. The product is inverse(rest of i + 1) x rest of i, so in
    // SubStep a chain in its rest shape yields the identity and no joint torque. Without these
    // matrices a joint is at ease only when both segments have the same orientation.
    if (keepRelative) {
        m_relative.resize(segments - 1);
        for (DWORD i = 0; i + 1 < segments; ++i) {
            D3DXMATRIX inverse;
            InvertAffineMatrix(&inverse, m_matrices[i + 1]);
            D3DXMatrixMultiply(&m_relative[i], &inverse, &m_matrices[i]);
        }
    }
    // 10. Keep-out springs around the root.
    if (params->drag > 0.0f && (params->flags & 0xF) && segments) {
        const D3DXMATRIX& R = *l.segments[0].rest;
        const float L = m_segments[0].rest, mass = m_segments[0].mass;
        // Stiffness scales with the root segment's mass over its length; the damping is half of
        // sqrt(k x mass), a quarter of the critical value.
        const float k = mass / L * params->drag * 4900.0f;
        const float c = std::sqrt(k * mass * 0.25f);
        const V4 o = Origin(R), r1 = Xyz(Row(R, 1)), r2 = Xyz(Row(R, 2));
        // Four points beside the root, one segment length from its start. The root's end at rest
        // lies at distance L x sqrt(2) from each of them, which is the spring's rest length below,
        // so a spring begins to push as soon as the end tilts toward its point. Bits 0 to 3 select
        // +row 1, -row 1, -row 2 and +row 2.
        const V4 points[4] = {o + r1 * L, o - r1 * L, o - r2 * L, o + r2 * L};
        m_keepOuts.reserve(4);
        for (int bit = 0; bit < 4; ++bit)
            if (params->flags & (1 << bit)) {
                V4 p = points[bit];
                p.w = o.w;
                m_keepOuts.push_back({p, 0, k, c, L * 1.4142135f});
            }
    }
    // 11. Chain tips.
    m_tips.resize(l.chainCount);
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD last = chain.first + chain.count - 1;
        D3DXMATRIX tip = *l.segments[last].rest;
        // The tip is given relative to frame A but later follows frame B. Going through A's rest
        // matrix and B's inverse rest matrix expresses the same place in B's space; with equal
        // frames the two would cancel.
        if (chain.frameA != chain.frameB) {
            D3DXMATRIX withA, inverseB;
            connector->MultiplyByRest(chain.frameA, &withA, tip);
            connector->GetInverseRestMatrix(chain.frameB, &inverseB);
            D3DXMatrixMultiply(&tip, &withA, &inverseB);
        }
        // Moves the matrix from the start of the last segment to its end, so that its origin is
        // the point a pinned chain has to reach.
        SetOrigin(&tip, Origin(tip) + Xyz(Row(tip, 0)) * m_segments[last].rest);
        m_tips[c] = tip;
    }
    // 12. Scratch and the chain rows.
    DWORD longest = 0;
    for (DWORD c = 0; c < l.chainCount; ++c) longest = std::max(longest, l.chains[c].count);
    // Sized for the longest chain, so that the solver can serve the chains one after another
    // without allocating during a step.
    for (auto& row : m_rows) row.assign(longest, 0.0f);
    m_chainTips.assign(l.chainCount, V4(0, 0, 0, 1));
    const std::size_t S = segments, C = l.chainCount, V = l.vertexCount;
    const std::size_t bytes =
        16 * ((56 * S + 19) / 16 + (64 * C + 19) / 16 + (16 * C + 19) / 16) + std::max<std::size_t>(9232, 32 * V + 16);
    // The flag is set directly after the registration and tested by Destroy, so AddUser and
    // RemoveUser stay paired even when SetUp fails earlier or Destroy runs twice.
    CClothScratchStack::AddUser(bytes);
    m_bScratchUser = true;
    return true;
}

void CPonytailSimulation::Destroy()
{
    if (m_bScratchUser) CClothScratchStack::RemoveUser();
    m_bScratchUser = false;
    ReleaseColliders();
    m_segments.clear();
    m_matrices.clear();
    m_relative.clear();
    m_tips.clear();
    m_keepOuts.clear();
    m_chainTips.clear();
    for (auto& row : m_rows) row.clear();
    // A fresh head has a null header, which makes IsSetUp false and turns Step and SetActive into
    // no-ops.
    m_head = SClothSimHead{};
    m_layout = SPonytailLayout{};
}

// ---------------------------------------------------------------------------
// Helpers

D3DXVECTOR4 CPonytailSimulation::GetEndPoint(DWORD i) const
{
    // Uses the current length, not the rest length, so during a sub-step the result includes any
    // stretch. The w comes from the origin.
    const D3DXMATRIX& m = m_matrices[i];
    V4 e = Origin(m) + Xyz(Row(m, 0)) * m_segments[i].length;
    return e;
}

D3DXMATRIX CPonytailSimulation::TipTarget(DWORD chain) const
{
    // The tip goes through the present matrix of frame B into the space of the bones and through
    // the inverse anchor into anchor space. The result is only as recent as the last anchor fetch.
    D3DXMATRIX withBone, target;
    m_head.connector->MultiplyByBone(m_layout.chains[chain].frameB, &withBone, m_tips[chain]);
    D3DXMatrixMultiply(&target, &withBone, &m_inverseAnchor);
    return target;
}

bool CPonytailSimulation::IsLastOfChain(DWORD i) const
{
    // A segment that belongs to no chain counts as last only at the end of the array, so a caller
    // that gets false can read matrix i + 1.
    for (DWORD c = 0; c < m_layout.chainCount; ++c) {
        const SPonytailChain& chain = m_layout.chains[c];
        if (i >= chain.first && i < chain.first + chain.count) return i == chain.first + chain.count - 1;
    }
    return i + 1 >= m_segments.size();
}

void CPonytailSimulation::RebuildToward(DWORD i, const D3DXVECTOR4& point, float twistTangent)
{
    D3DXMATRIX& m = m_matrices[i];
    // Aims row 0 at the point with the start held fixed, and takes the old row 1 as the hint for
    // the roll, so that the segment turns as little as possible about its axis. The distance
    // becomes the current length, stretch included. A point on top of the start changes nothing.
    const V4 o = Origin(m);
    const V4 d = Xyz(point - o);
    const float length = Length(d);
    if (length < kTiny) return;
    const V4 e = d * (1.0f / length);
    V4 r2 = Unit(Cross(e, Xyz(Row(m, 1))));
    // The argument is the tangent of the twist angle, so no trigonometry is needed: a tangent of 1
    // gives c = 0.7071 and the same sine, 45 degrees. However large the twist rate, the turn stays
    // below a quarter turn.
    if (twistTangent != 0.0f) {
        const float c = 1.0f / std::sqrt(1.0f + twistTangent * twistTangent);
        RotateVectorAxisAngle(&r2, e, r2, c, twistTangent * c);
        r2.w = 0.0f;
    }
    const V4 r1 = Cross(r2, e);
    SetRow(&m, 0, e);
    SetRow(&m, 1, r1);
    SetRow(&m, 2, r2);
    m_segments[i].length = length;
    InvertAffineMatrix(&m_segments[i].inverse, m);
}

void CPonytailSimulation::ReaimAt(DWORD i, const D3DXVECTOR4& point)
{
    // Like RebuildToward but without twist, and with the old row 2 as the roll hint in place of
    // row 1.
    D3DXMATRIX& m = m_matrices[i];
    const V4 d = Xyz(point - Origin(m));
    const float length = Length(d);
    if (length < kTiny) return;
    const V4 e = d * (1.0f / length);
    const V4 r1 = Unit(Cross(Xyz(Row(m, 2)), e));
    const V4 r2 = Cross(e, r1);
    SetRow(&m, 0, e);
    SetRow(&m, 1, r1);
    SetRow(&m, 2, r2);
    m_segments[i].length = length;
    InvertAffineMatrix(&m_segments[i].inverse, m);
}

// The left sides of a chain's rows (segments first .. first + count - 1).
void CPonytailSimulation::LeftSides(DWORD first, DWORD count, bool pinned)
{
    // Row i states how the pull along each rod changes the length of rod i. It is multiplied by
    // the masses at both ends, which avoids divisions, so the right-hand sides must carry the same
    // factors. Neighbouring rods couple through the cosine between their axes. The start of the
    // chain cannot move, so row 0 needs no mass and has a diagonal of 1.
    float *a = m_rows[0].data(), *b = m_rows[1].data(), *c = m_rows[2].data();
    const int k = static_cast<int>(count);
    auto e = [&](int i) { return Xyz(Row(m_matrices[first + i], 0)); };
    auto m = [&](int i) { return m_segments[first + i].mass; };
    a[0] = 0.0f;
    b[0] = 1.0f;
    c[0] = k > 1 ? -Dot(e(0), e(1)) : 0.0f;
    for (int i = 1; i < k; ++i) {
        const float cosine = Dot(e(i - 1), e(i));
        if (i < k - 1) {
            a[i] = -cosine * m(i);
            b[i] = m(i - 1) + m(i);
            c[i] = -Dot(e(i), e(i + 1)) * m(i - 1);
        } else if (pinned) {
            // A pinned end does not yield, so only the mass before it would appear, and it
            // cancels: the diagonal is 1 and the right-hand side carries that one mass only.
            a[i] = -cosine;
            b[i] = 1.0f;
            c[i] = 0.0f;
        } else {
            a[i] = -cosine * m(i);
            b[i] = m(i - 1) + m(i);
            c[i] = 0.0f;
        }
    }
}

// Solves the rows with the right-hand sides in m_rows[3]; the solution is
// left there.
void CPonytailSimulation::SolveChain(DWORD first, DWORD count, bool pinned)
{
    // Forward elimination, then back substitution. The left sides are rebuilt on each call because
    // the axes change between the solves of a sub-step. Example: two collinear rods of mass 1,
    // each end pulled outward by 1, have right-hand sides 1 and 0. The pivot is 2 - 1 = 1, row 1
    // gives 1 and row 0 gives 1 + 1 = 2: the upper rod carries both loads.
    LeftSides(first, count, pinned);
    float *a = m_rows[0].data(), *b = m_rows[1].data(), *c = m_rows[2].data(), *d = m_rows[3].data();
    const int k = static_cast<int>(count);
    for (int i = 1; i < k; ++i) {
        const float pivot = b[i] - a[i] * c[i - 1];
        // A pinned chain of two exactly collinear segments gets here, as its pivot is 1 - (-1) x
        // (-1) = 0. The unknown is set to zero, which leaves that rod uncorrected in place of
        // dividing by nothing.
        if (std::fabs(pivot) < 1e-20f) {
            c[i] = d[i] = 0.0f;
            continue;
        }
        const float t = 1.0f / pivot;
        c[i] *= t;
        d[i] = (d[i] - d[i - 1] * a[i]) * t;
    }
    for (int i = k - 2; i >= 0; --i) d[i] -= c[i] * d[i + 1];
}

void CPonytailSimulation::ApplyKeepOutSpring(const SKeepOut& spring, SRecord* records) const
{
    const DWORD s = spring.segment;
    // The sprung point is the segment's end. It is read from the next segment's start where there
    // is one, else worked out with the rest length.
    const V4 reference = IsLastOfChain(s) ? Origin(m_matrices[s]) + Xyz(Row(m_matrices[s], 0)) * m_segments[s].rest
                                          : Origin(m_matrices[s + 1]);
    const V4 d = Xyz(reference - spring.point);
    const float length = Length(d);
    // The spring only pushes: at or beyond its rest length it gives no force and no damping, so it
    // never pulls the hair toward the point.
    if (length >= spring.rest || length < kTiny) return;
    const V4 u = d * (1.0f / length);
    const float f = (spring.rest - length) * spring.k - Dot(u, m_segments[s].velocity) * spring.c;
    records[s].force += u * f;
}

// ---------------------------------------------------------------------------
// Resting, skinning, activity

void CPonytailSimulation::PlaceAtRest()
{
    const SPonytailLayout& l = m_layout;
    for (DWORD i = 0; i < m_segments.size(); ++i) {
        m_matrices[i] = *l.segments[i].rest;
        SSegment& seg = m_segments[i];
        seg.velocity = V4(0, 0, 0, 0);
        seg.twist = 0.0f;
        seg.length = seg.rest;
        InvertAffineMatrix(&seg.inverse, m_matrices[i]);
    }
    FetchAnchor();
    PlaceCollidersCurrent();
    if (m_head.collisions) {
        // Goes from root to tip. The start of a segment is pushed out along that segment's row 1,
        // then the segment before it is aimed at the new place, which keeps the chain joined. The
        // root's own start is not moved. Lengths may differ from rest afterwards; the sub-steps
        // correct them.
        for (DWORD c = 0; c < l.chainCount; ++c) {
            const SPonytailChain& chain = l.chains[c];
            for (DWORD i = chain.first + 1; i < chain.first + chain.count; ++i) {
                V4 o = Origin(m_matrices[i]);
                for (auto& collider : m_colliders)
                    if (collider->IsEnabled()) collider->PushOutAlong(&o, Xyz(Row(m_matrices[i], 1)));
                SetOrigin(&m_matrices[i], o);
                InvertAffineMatrix(&m_segments[i].inverse, m_matrices[i]);
                ReaimAt(i - 1, o);
            }
            if (!chain.pinned) {
                const DWORD last = chain.first + chain.count - 1;
                V4 tip = GetEndPoint(last);
                for (auto& collider : m_colliders)
                    if (collider->IsEnabled()) collider->PushOutAlong(&tip, Xyz(Row(m_matrices[last], 1)));
                ReaimAt(last, tip);
            }
        }
    }
    // Velocities are cleared and the anchor fetched again so that the placement itself does not
    // count as motion in the next step.
    ClearAnchorVelocities();
    FetchAnchor();
    // Has to follow the last fetch, since TipTarget uses the inverse anchor. Pinned chains skipped
    // the tip push-out above because the bone decides where their end lies.
    for (DWORD c = 0; c < l.chainCount; ++c) {
        if (!l.chains[c].pinned) continue;
        ReaimAt(l.chains[c].first + l.chains[c].count - 1, Origin(TipTarget(c)));
    }
}

void CPonytailSimulation::Reset()
{
    // Integrate calls Reset when the anchor moves past its limits. The flag stops that call during
    // the warm-up, which would otherwise recurse.
    m_bResetting = true;
    PlaceAtRest();
    m_head.resetPending = 0;
    const int warmUp = WarmUpSteps();
    for (int i = 0; i < warmUp; ++i) Integrate(m_head.warmUpStep);
    m_bResetting = false;
}

void CPonytailSimulation::SetActive(BOOL flag)
{
    if (!IsSetUp()) return;
    // After a pause the anchor may be far from where it was; starting again from its present place
    // with zero velocity avoids a jolt. With a reset pending this is left out, because Reset does
    // the same.
    if (!IsActive() && !m_head.resetPending && flag) {
        ClearAnchorVelocities();
        FetchAnchor();
    }
    m_head.evaluatePatches = flag ? 1 : 0;
}

void CPonytailSimulation::SkinMesh(SClothSkinnedVertex* out) const
{
    const SPonytailLayout& l = m_layout;
    // The contributions below are summed, so the output, which needs room for vertexCount entries,
    // has to start at zero.
    for (DWORD v = 0; v < l.vertexCount; ++v) out[v] = SClothSkinnedVertex{V4(0, 0, 0, 0), V4(0, 0, 0, 0)};
    auto add = [&](const D3DXMATRIX& M, const SClothSkinEntry* entries, DWORD count) {
        for (DWORD i = 0; i < count; ++i) {
            const SClothVertex& rest = l.vertices[entries[i].vertex];
            const float w = entries[i].weight;
            SClothSkinnedVertex& o = out[entries[i].vertex];
            V4 p = rest.position;
            o.position += V4(p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + p.w * M.m[3][0],
                             p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + p.w * M.m[3][1],
                             p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + p.w * M.m[3][2],
                             p.x * M.m[0][3] + p.y * M.m[1][3] + p.z * M.m[2][3] + p.w * M.m[3][3]) *
                          w;
            // Normals pass through the same four rows as positions, so they stay free of the
            // translation only while their w is 0. The weighted sum is not normalised here.
            const V4& n = rest.normal;
            o.normal += V4(n.x * M.m[0][0] + n.y * M.m[1][0] + n.z * M.m[2][0] + n.w * M.m[3][0],
                           n.x * M.m[0][1] + n.y * M.m[1][1] + n.z * M.m[2][1] + n.w * M.m[3][1],
                           n.x * M.m[0][2] + n.y * M.m[1][2] + n.z * M.m[2][2] + n.w * M.m[3][2],
                           n.x * M.m[0][3] + n.y * M.m[1][3] + n.z * M.m[2][3] + n.w * M.m[3][3]) *
                        w;
        }
    };
    D3DXMATRIX M;
    for (DWORD i = 0; i < m_segments.size(); ++i) {
        D3DXMatrixMultiply(&M, l.segments[i].bind, &m_matrices[i]);
        add(M, l.segments[i].entries, l.segments[i].count);
    }
    D3DXMATRIX boneToAnchor;
    for (const SClothSkinGroup& g : l.skin) {
        // Vertices tied to bones go through the bone and the inverse anchor, so that they land in
        // the same space as those of the simulated segments and the two can blend in one vertex.
        m_head.connector->BoneTimes(g.frame, &boneToAnchor, m_inverseAnchor);
        D3DXMatrixMultiply(&M, g.bind, &boneToAnchor);
        add(M, g.entries, g.count);
    }
}

// ---------------------------------------------------------------------------
// Stepping

void CPonytailSimulation::Step()
{
    if (!IsSetUp()) return;
    // While the skeleton is not ready only the anchor is followed, even for an inactive ponytail.
    if (!m_head.connector->IsReady()) {
        TrackAnchor();
        return;
    }
    if (!IsActive()) return;
    if (m_head.resetPending) {
        Reset();
    } else {
        const float inverseStep = 1.0f / m_head.timeStep;
        for (DWORD c = 0; c < m_layout.chainCount; ++c) {
            if (!m_layout.chains[c].pinned) continue;
            const DWORD last = m_layout.chains[c].first + m_layout.chains[c].count - 1;
            // The speed that closes the gap to the target in exactly one time step: a gap of 3 at
            // a step of 0.1 gives 30. The kicks skip the pinned end, so in a chain of several
            // segments it keeps this velocity through the sub-steps.
            m_segments[last].velocity = (Origin(TipTarget(c)) - GetEndPoint(last)) * inverseStep;
        }
    }
    if (m_head.integrator <= 1)
        TrackAnchor();
    else
        Integrate(m_head.timeStep);
}

void CPonytailSimulation::Integrate(float dt)
{
    const SPonytailLayout& l = m_layout;
    const int n = std::max<int>(1, m_head.subSteps);
    const float h = dt / static_cast<float>(n);
    // 1. The anchor's motion.
    SAnchorStep anchor;
    if (!AdvanceAnchor(dt, n, &anchor)) {
        // The anchor moved too far to be integrated, so the chains are placed at rest for its new
        // position and the rest of this step is dropped.
        if (!m_bResetting) Reset();
        return;
    }
    const std::size_t recordBytes = sizeof(SRecord) * m_segments.size();
    const std::size_t targetBytes = sizeof(D3DXMATRIX) * l.chainCount;
    // Room for both blocks is reserved together. The pushes below are undone in reverse order, and
    // the failure path pops only the ones that succeeded.
    if (!CClothScratchStack::Reserve(CClothScratchStack::PushSize(recordBytes) +
                                     CClothScratchStack::PushSize(targetBytes)))
        return;
    // 2. The pinned tips' targets.
    auto* targets = static_cast<D3DXMATRIX*>(CClothScratchStack::Push(targetBytes));
    m_pRecords = static_cast<SRecord*>(CClothScratchStack::Push(recordBytes));
    if (!targets || !m_pRecords) {
        if (m_pRecords) CClothScratchStack::Pop();
        if (targets) CClothScratchStack::Pop();
        m_pRecords = nullptr;
        return;
    }
    // Entries of chains that are not pinned stay unset and must not be read. The targets hold for
    // the whole step; only the sub-steps move the ends toward them.
    for (DWORD c = 0; c < l.chainCount; ++c)
        if (l.chains[c].pinned) targets[c] = TipTarget(c);
    // 3. Records and colliders.
    for (DWORD i = 0; i < m_segments.size(); ++i)
        m_pRecords[i] = SRecord{V4(0, 0, 0, 0), V4(0, 0, 0, 0), 0, 0, 0, 0, 0, 0};
    // Colliders begin after the two pushes above and end, in reverse order, before the matching
    // pops, so their work is nested inside the lifetime of the records.
    for (auto& collider : m_colliders)
        if (collider->IsEnabled()) {
            collider->BeginStep();
            collider->PrepareSubSteps(n, dt, m_inverseAnchor);
        }
    // 4. Sub-steps.
    for (int step = 0; step < n; ++step) SubStep(h, anchor, targets);
    // 5. Colliders end in reverse order; the scratch goes.
    for (std::size_t i = m_colliders.size(); i-- > 0;)
        if (m_colliders[i]->IsEnabled()) m_colliders[i]->EndStep();
    CClothScratchStack::Pop();
    CClothScratchStack::Pop();
    m_pRecords = nullptr;
}

void CPonytailSimulation::AfterContact(DWORD chain, DWORD i)
{
    // The next segment starts at the corrected end and keeps its own end.
    const SPonytailChain& c = m_layout.chains[chain];
    // The far end of segment i + 1 stays where it was, so the change ends there and the rest of
    // the chain needs no repair. The length of segment i + 1 may change; the length correction of
    // the sub-step deals with it. The last segment has no successor and only gets its rows and
    // inverse made consistent again.
    const DWORD last = c.first + c.count - 1;
    if (i >= last) {
        D3DXMATRIX& m = m_matrices[i];
        const V4 e = Xyz(Row(m, 0));
        const V4 r2 = Unit(Cross(e, Xyz(Row(m, 1))));
        SetRow(&m, 2, r2);
        SetRow(&m, 1, Cross(r2, e));
        InvertAffineMatrix(&m_segments[i].inverse, m);
        return;
    }
    const V4 nextEnd = i + 1 < last ? Origin(m_matrices[i + 2]) : m_chainTips[chain];
    SetOrigin(&m_matrices[i + 1], GetEndPoint(i));
    RebuildToward(i + 1, nextEnd, 0.0f);
}

void CPonytailSimulation::Contacts(float h, const D3DXVECTOR4& anchorVelocity, const D3DXVECTOR4& omega)
{
    const SPonytailLayout& l = m_layout;
    const float invH = 1.0f / h;
    const WORD mode = m_head.collisions;
    // A flag left from the sub-step before would still cancel forces in the response. A record
    // holds a single normal, so a later collider's contact replaces that of an earlier one.
    for (DWORD i = 0; i < m_segments.size(); ++i) m_pRecords[i].contact = 0;
    for (DWORD c = 0; c < l.chainCount; ++c) m_chainTips[c] = GetEndPoint(l.chains[c].first + l.chains[c].count - 1);
    for (auto& collider : m_colliders) {
        if (!collider->IsEnabled()) continue;
        collider->AdvanceSubStep();
        for (DWORD c = 0; c < l.chainCount; ++c) {
            const SPonytailChain& chain = l.chains[c];
            const DWORD last = chain.first + chain.count - 1;
            // The last segment of a pinned chain is not tested, because its end has to follow the
            // bone even through a collider.
            const DWORD end = chain.pinned ? last : last + 1;  // segments tested
            for (DWORD i = chain.first; i < end; ++i) {
                SSegment& seg = m_segments[i];
                SRecord& rec = m_pRecords[i];
                // Point mode tests the segment's end only: the collider changes the displacement
                // of this sub-step, which is turned back into a velocity. Matrices are not
                // touched, so no repair of the next segment is needed.
                if (mode == 1) {
                    SClothContact contact{};
                    V4 d = seg.velocity * h;
                    const V4 point = i == last ? m_chainTips[c] : GetEndPoint(i);
                    if (collider->ParticleContact(point, &d, &contact, m_fSliding)) {
                        rec.contact = 1;
                        rec.normal = contact.normal;
                        seg.velocity = d * invH;
                    }
                } else if (mode == 2) {
                    // Segment mode passes the matrix and the velocity for the collider to change,
                    // so the next segment has to be joined to the corrected end afterwards.
                    if (collider->SegmentContact(Origin(m_matrices[i]), &m_matrices[i], seg.length, &seg.velocity,
                                                 &rec.normal, m_fSliding, invH)) {
                        rec.contact = 1;
                        AfterContact(c, i);
                    }
                } else {
                    const V4 start = i == chain.first ? anchorVelocity + Cross(Origin(m_matrices[i]), omega)
                                                      : m_segments[i - 1].velocity;
                    const V4 e = Xyz(Row(m_matrices[i], 0));
                    V4 w = e * seg.twist + Cross(e, seg.velocity - start) * (1.0f / (seg.length * seg.length));
                    if (collider->SegmentBoxContact(&m_matrices[i], seg.rest, seg.halfWidth, seg.halfHeight, start, &w,
                                                    &rec.normal, m_fSliding, invH)) {
                        rec.contact = 1;
                        const V4 turned = Xyz(Row(m_matrices[i], 0));
                        seg.twist = Dot(w, turned);
                        seg.velocity = start + Cross(w, turned) * seg.length;
                        InvertAffineMatrix(&seg.inverse, m_matrices[i]);
                        AfterContact(c, i);
                    }
                }
            }
        }
    }
}

void CPonytailSimulation::SubStep(float h, SAnchorStep& anchor, const D3DXMATRIX* targets)
{
    const SPonytailLayout& l = m_layout;
    const DWORD segments = static_cast<DWORD>(m_segments.size());
    SRecord* rec = m_pRecords;
    // 1. Contacts.
    const bool contacts = AnyColliderEnabled();
    // Runs before the forces, so that these are worked out from the corrected matrices and
    // velocities.
    if (contacts) Contacts(h, anchor.velocity, anchor.omega);
    // 2. Forces.
    const V4& g = anchor.gravity;
    const V4& w = anchor.omega;
    for (DWORD i = 0; i < segments; ++i) {
        SSegment& seg = m_segments[i];
        const V4 E = Xyz(GetEndPoint(i));
        const V4 v = Xyz(seg.velocity);
        // Anchor space accelerates and turns, so gravity is joined by the inertial terms at the
        // segment's end: angular acceleration, centrifugal and Coriolis. The assignment to the
        // record further down starts the sum afresh for each sub-step.
        V4 F = (g - Cross(anchor.alpha, E) - Cross(w, Cross(w, E)) - Cross(w, v) * 2.0f) * seg.mass;
        const V4 u = v + Cross(w, E) - anchor.wind;
        // Drag depends on the area that faces the air, so the relative velocity is scaled along
        // the segment's own axes. With half sizes 2 and 1 and length 10 the factors are 2 along
        // the axis, 10 along row 1 and 20 along row 2: hair held across the wind is dragged far
        // more than hair in line with it.
        V4 local = TransformVector(u, seg.inverse);
        local.x *= seg.halfWidth * seg.halfHeight;
        local.y *= seg.halfHeight * seg.length;
        local.z *= seg.halfWidth * seg.length;
        local.w = 0.0f;
        F -= Xyz(TransformVector(local, m_matrices[i])) * m_fDrag;
        rec[i].force = F;
        rec[i].torque =
            -(seg.halfWidth * seg.halfWidth + seg.halfHeight * seg.halfHeight) * seg.twist * seg.length * m_fDrag;
    }
    // 3. Joint torques.
    auto joint = [&](DWORD i, const D3DXMATRIX& M, const V4& omegaAnchor, bool pin, V4* Jb) {
        // A damped angular spring: M is the rotation away from the joint's rest, omegaAnchor the
        // relative angular velocity. The part about the axis is returned as a twist torque, the
        // bending part comes back through Jb in anchor space. For a pinned tip M runs the other
        // way, from segment to target, so the damping changes its sign.
        SSegment& seg = m_segments[i];
        V4 r;
        MatrixToRotationVector(&r, M);
        const V4 om = TransformVector(Xyz(omegaAnchor), seg.inverse);
        const float rr[4] = {r.x, r.y, r.z, 0.0f}, oo[4] = {om.x, om.y, om.z, 0.0f};
        float J[4];
        for (int j = 0; j < 4; ++j) J[j] = seg.stiffness[j] * rr[j] + (pin ? -1.0f : 1.0f) * seg.damping[j] * oo[j];
        const float twist = J[0];
        *Jb = Xyz(TransformVector(V4(0.0f, J[1], J[2], 0.0f), m_matrices[i]));
        return twist;
    };
    const D3DXMATRIX& B = *l.segments[0].bind;
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD first = chain.first, last = first + chain.count - 1;
        V4 Jb;
        {
            D3DXMATRIX M;
            D3DXMatrixMultiply(&M, &m_matrices[first], &B);
            const V4 e = Xyz(Row(m_matrices[first], 0));
            const SSegment& seg = m_segments[first];
            const V4 om = e * seg.twist + Cross(e, seg.velocity) * (1.0f / seg.length);
            rec[first].torque -= joint(first, M, om, false, &Jb);
            rec[first].force += Cross(e, Jb) * seg.length;
        }
        for (DWORD i = first + 1; i <= last; ++i) {
            D3DXMATRIX M = m_matrices[i], tmp;
            if (!m_relative.empty()) {
                D3DXMatrixMultiply(&tmp, &M, &m_relative[i - 1]);
                M = tmp;
            }
            D3DXMatrixMultiply(&tmp, &M, &m_segments[i - 1].inverse);
            const V4 e = Xyz(Row(m_matrices[i], 0));
            const SSegment& seg = m_segments[i];
            const SSegment& prev = m_segments[i - 1];
            const V4 om = e * (seg.twist - prev.twist) + Cross(e, seg.velocity - prev.velocity) * (1.0f / seg.length);
            const float twist = joint(i, tmp, om, false, &Jb);
            rec[i].torque -= twist;
            rec[i - 1].torque += twist;
            // Bending acts on the ends as opposed pairs: G on i and i - 1, G2 on i - 1 and i - 2.
            // A joint therefore adds no net force, except at the second segment, where the other
            // half of G2 would fall on the chain's fixed start and is dropped.
            const V4 G = Cross(e, Jb) * seg.length;
            rec[i].force += G;
            rec[i - 1].force -= G;
            const V4 G2 = Cross(Jb, Xyz(Row(m_matrices[i - 1], 0))) * prev.length;
            rec[i - 1].force += G2;
            if (i >= first + 2) rec[i - 2].force -= G2;
        }
        if (chain.pinned) {
            D3DXMATRIX M;
            D3DXMatrixMultiply(&M, &targets[c], &m_segments[last].inverse);
            const V4 e = Xyz(Row(m_matrices[last], 0));
            const SSegment& seg = m_segments[last];
            V4 om;
            if (chain.count == 1)
                om = e * seg.twist + Cross(e, seg.velocity) * (1.0f / seg.length);
            else
                om = e * (seg.twist - m_segments[last - 1].twist) +
                     Cross(e, seg.velocity - m_segments[last - 1].velocity) * (1.0f / seg.length);
            rec[last].torque += joint(last, M, om, true, &Jb);
            // The other half of the pair would act on the pinned end, which takes no forces.
            if (chain.count > 1) rec[last - 1].force += Cross(e, Jb) * seg.length;
        }
    }
    for (const SKeepOut& spring : m_keepOuts) ApplyKeepOutSpring(spring, rec);
    // 4. Contact response.
    auto respond = [&] {
        // Takes away only the part of the force that presses into the collider: normal (0, 1, 0)
        // and force (3, -5, 0) give along = -5 and leave (3, 0, 0). A force leading away stays
        // whole, so the hair can lift off.
        if (!contacts) return;
        for (DWORD i = 0; i < segments; ++i) {
            if (!rec[i].contact) continue;
            const float along = Dot(rec[i].force, rec[i].normal);
            if (along < 0.0f) rec[i].force -= Xyz(rec[i].normal) * along;
        }
    };
    respond();
    // 5. Rod tensions.
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD first = chain.first, k = chain.count;
        auto e = [&](DWORD i) { return Xyz(Row(m_matrices[first + i], 0)); };
        auto seg = [&](DWORD i) -> SSegment& { return m_segments[first + i]; };
        auto F = [&](DWORD i) -> V4& { return rec[first + i].force; };
        const V4 v0 = Xyz(seg(0).velocity);
        const float along0 = Dot(v0, e(0));
        // The tension has to balance the outward force and also supply the centripetal force of
        // the end's motion across the rod: mass 2, speed 3 and length 6 add 2 x 9 / 6 = 3.
        const float row0 = Dot(F(0), e(0)) + seg(0).mass * (Length2(v0) - along0 * along0) / seg(0).rest;
        if (k == 1) {
            F(0) -= e(0) * row0;
            continue;
        }
        float* d = m_rows[3].data();
        d[0] = row0;
        for (DWORD i = 1; i < k; ++i) {
            const V4 dv = Xyz(seg(i).velocity - seg(i - 1).velocity);
            const float along = Dot(dv, e(i));
            const float across = Length2(dv) - along * along;
            if (i == k - 1 && chain.pinned)
                d[i] = seg(i - 1).mass * across / seg(i).rest - Dot(F(i - 1), e(i));
            else
                d[i] = Dot(F(i) * seg(i - 1).mass - F(i - 1) * seg(i).mass, e(i)) +
                       2.0f * seg(i - 1).mass * seg(i).mass * across / seg(i).rest;
        }
        SolveChain(first, k, chain.pinned != 0);
        F(0) -= e(0) * d[0];
        // Each tension pulls the rod's two ends toward each other with equal strength, so the
        // chain's total momentum is changed only by the root rod and a pinned end.
        for (DWORD i = 1; i < k; ++i) {
            F(i - 1) += e(i) * d[i];
            F(i) -= e(i) * d[i];
        }
    }
    // 6. Contact response again.
    respond();
    // 7. First half kick.
    auto kick = [&](bool limitTwist) {
        // Adds half a sub-step of acceleration. Both kicks use the forces computed once at the
        // start of the sub-step. The end of a pinned chain keeps the velocity set by Step, but its
        // twist is still driven by torque.
        for (DWORD c = 0; c < l.chainCount; ++c) {
            const SPonytailChain& chain = l.chains[c];
            const DWORD last = chain.first + chain.count - 1;
            for (DWORD i = chain.first; i <= last; ++i) {
                SSegment& seg = m_segments[i];
                if (!(chain.pinned && i == last)) seg.velocity += Xyz(rec[i].force) * (h / (2.0f * seg.mass));
                seg.twist += rec[i].torque / seg.inertia * (h / 2.0f);
            }
            // A last segment that would turn more than a quarter turn in one sub-step has its
            // twist stopped.
            if (limitTwist && std::fabs(m_segments[last].twist * h) > 1.5707964f) m_segments[last].twist = 0.0f;
        }
    };
    kick(true);
    // 8. Drift.
    m_bOverStretch = false;
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD first = chain.first, last = first + chain.count - 1;
        // Taken before the loop, which moves the last segment's start and with it what GetEndPoint
        // would return.
        const V4 tip = GetEndPoint(last) + Xyz(m_segments[last].velocity) * h;
        for (DWORD i = first; i < last; ++i) {
            // Segment i's velocity moves its end, which is the start of segment i + 1. Its own
            // start was moved in the round before, so the rebuild sees both ends in their new
            // places.
            SetOrigin(&m_matrices[i + 1], Origin(m_matrices[i + 1]) + Xyz(m_segments[i].velocity) * h);
            RebuildToward(i, Origin(m_matrices[i + 1]), h * m_segments[i].twist);
        }
        RebuildToward(last, tip, h * m_segments[last].twist);
    }
    // One segment past its limit sets the flag for all chains; with a stretch of 1.1 a rest length
    // of 10 may reach 11.
    for (const SSegment& seg : m_segments)
        if (seg.length > seg.rest * m_head.stretch) m_bOverStretch = true;
    // 9. Length correction.
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD first = chain.first, k = chain.count, last = first + k - 1;
        if (k == 1) {
            if (!chain.pinned) {
                // A single free segment is simply cut to its rest length. A single pinned one
                // keeps its stretch, because both its ends are given.
                m_segments[first].length = m_segments[first].rest;
                InvertAffineMatrix(&m_segments[first].inverse, m_matrices[first]);
            }
            continue;
        }
        V4 tip = GetEndPoint(last);
        if (chain.pinned || !m_bOverStretch) {
            float* d = m_rows[3].data();
            auto& s = m_segments;
            // The right-hand sides ask for half of the stretch, so a pass takes a segment of rest
            // length 10 from 12 to about 11. The rest is left to later sub-steps, which is gentler
            // than a full correction.
            d[0] = (s[first].length - s[first].rest) * s[first].mass / 2.0f;
            for (DWORD i = 1; i < k; ++i) {
                const SSegment &a = s[first + i - 1], &b = s[first + i];
                d[i] = (i == k - 1 && chain.pinned) ? (b.length - b.rest) * a.mass / 2.0f
                                                    : (b.length - b.rest) * a.mass * b.mass / 2.0f;
            }
            SolveChain(first, k, chain.pinned != 0);
            // The axes stay those of the drift until the rebuild below.
            auto e = [&](DWORD i) { return Xyz(Row(m_matrices[first + i], 0)); };
            auto move = [&](DWORD i, const V4& by) {
                SetOrigin(&m_matrices[first + i], Origin(m_matrices[first + i]) + by);
            };
            move(1, -e(0) * (d[0] / s[first].mass));
            for (DWORD i = 1; i < k; ++i) {
                // The correction of rod i is shared between its ends in inverse proportion to
                // their masses; the start of segment i is the end of segment i - 1.
                move(i, e(i) * (d[i] / s[first + i - 1].mass));
                if (i + 1 < k) move(i + 1, -e(i) * (d[i] / s[first + i].mass));
            }
            if (!chain.pinned) tip -= e(k - 1) * (d[k - 1] / s[last].mass);
            for (DWORD i = first; i < last; ++i) RebuildToward(i, Origin(m_matrices[i + 1]), 0.0f);
            RebuildToward(last, tip, 0.0f);
        } else {
            // Rest-length projection, keeping the directions.
            auto& s = m_segments;
            s[first].length = s[first].rest;
            SetOrigin(&m_matrices[first + 1],
                      Origin(m_matrices[first]) + Xyz(Row(m_matrices[first], 0)) * s[first].rest);
            InvertAffineMatrix(&s[first].inverse, m_matrices[first]);
            for (DWORD i = first + 1; i <= last; ++i) {
                D3DXMATRIX& m = m_matrices[i];
                const V4 toward = i < last ? Origin(m_matrices[i + 1]) : tip;
                // Works outward from the root: each segment starts at the corrected end of the one
                // before and aims at the drifted place of its own end, then takes its rest length.
                // The next start is therefore overwritten only after it has been read. Pinned
                // chains cannot use this, as their tip would leave its target.
                const V4 e = Unit(toward - Origin(m));
                const V4 r2 = Unit(Cross(e, Xyz(Row(m, 1))));
                SetRow(&m, 0, e);
                SetRow(&m, 2, r2);
                SetRow(&m, 1, Cross(r2, e));
                s[i].length = s[i].rest;
                if (i < last) SetOrigin(&m_matrices[i + 1], Origin(m) + e * s[i].rest);
                InvertAffineMatrix(&s[i].inverse, m);
            }
        }
    }
    // 10. Second half kick.
    kick(false);
    // 11. Velocity correction and damping.
    for (DWORD c = 0; c < l.chainCount; ++c) {
        const SPonytailChain& chain = l.chains[c];
        const DWORD first = chain.first, k = chain.count;
        auto e = [&](DWORD i) { return Xyz(Row(m_matrices[first + i], 0)); };
        auto& s = m_segments;
        if (k == 1) {
            V4& v = s[first].velocity;
            // Removes the velocity along the rod, which would change its length, and keeps the
            // swing.
            v -= e(0) * Dot(v, e(0));
            const float sq = Length2(v) * h * h / (s[first].length * s[first].length);
            // sq is the squared share of the length travelled in one sub-step. Half a length gives
            // 0.25 and a factor of 1 / 1.125 = 0.89; more than a whole length stops the segment.
            v = sq <= 1.0f ? v * (1.0f / (1.0f + sq / 2.0f)) : V4(0, 0, 0, 0);
            continue;
        }
        float* d = m_rows[3].data();
        // The same system with velocities on the right: after the solve the two ends of a rod no
        // longer move apart or together along its axis. It uses the axes left by the length
        // correction, so it has to come after it.
        d[0] = Dot(s[first].velocity, e(0)) * s[first].mass;
        for (DWORD i = 1; i < k; ++i) {
            const float along = Dot(s[first + i].velocity - s[first + i - 1].velocity, e(i));
            d[i] = (i == k - 1 && chain.pinned) ? along * s[first + i - 1].mass
                                                : along * s[first + i - 1].mass * s[first + i].mass;
        }
        SolveChain(first, k, chain.pinned != 0);
        s[first].velocity -= e(0) * (d[0] / s[first].mass);
        for (DWORD i = 1; i < k; ++i) {
            s[first + i - 1].velocity += e(i) * (d[i] / s[first + i - 1].mass);
            if (!(chain.pinned && i == k - 1)) s[first + i].velocity -= e(i) * (d[i] / s[first + i].mass);
        }
        // Damping.
        {
            V4& v0 = s[first].velocity;
            const float sq = Length2(v0) * h * h / (s[first].length * s[first].length);
            v0 *= 1.0f / (1.0f + sq / 2.0f);
        }
        for (DWORD i = 1; i < k; ++i) {
            V4 &vp = s[first + i - 1].velocity, &vi = s[first + i].velocity;
            const V4 dv = vi - vp;
            const float sq = Length2(dv) * h * h / (s[first + i].length * s[first + i].length);
            if (i == k - 1 && chain.pinned) {
                // Only the inner end is damped toward the pinned one, whose velocity is given by
                // the bone.
                vp = sq <= 1.0f ? vi - dv * (1.0f / (1.0f + sq / 2.0f)) : V4(0, 0, 0, 0);
            } else if (sq <= 1.0f) {
                // Shrinks the difference between the two ends but keeps their mean: velocities 0
                // and 4 with sq = 0.5 have their difference halved to 2 and become 1 and 3. Pairs
                // run from root to tip, so each starts from what the pair before left.
                const V4 damped = dv * (1.0f / (1.0f + 2.0f * sq));
                const V4 mean = (vp + vi) * 0.5f;
                vi = mean + damped * 0.5f;
                vp = vi - damped;
            } else {
                // A relative motion of more than one length per sub-step is removed altogether by
                // giving the outer end the inner one's velocity.
                vi = vp;
            }
        }
    }
    // 12. The anchor quantities for the next sub-step.
    anchor.wind -= anchor.accel * h;
    anchor.velocity += anchor.accel * h;
    anchor.omega += anchor.alpha * h;
}
