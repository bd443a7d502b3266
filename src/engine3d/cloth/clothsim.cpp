/*
 * Simulates a cloth of particles in the local space of an anchor bone, so the character's motion
 * reaches it as inertial forces and as the movement of skinned fixed vertices. Set-up turns the
 * file's layout into springs, bends and chains of vertices in two directions. Each step moves the
 * anchor, aims the fixed vertices at their skinned targets and runs sub-steps: contacts, forces,
 * chain tensions, integration, then a stretch check that either projects the chains or corrects
 * velocities. Edge directions and lengths in the vertex records link these stages, so they are
 * refreshed whenever positions change within a sub-step. The first step after set-up, or a jump of
 * the anchor, goes through a reset that starts again from the rest shape.
 */
#include "engine3d/cloth/clothsim.h"

#include <algorithm>
#include <cmath>

#include "engine3d/cloth/clothvec.h"
#include "engine3d/core/math3d.h"

using namespace clothvec;

namespace {

// Lengths at or below this count as zero, so that no direction or stiffness is got by dividing by
// them.
constexpr float kTiny = 0.000001f;

// The thread system of a chain: rows a (below), b (diagonal), c (above), d
// (right-hand side, the solution after the solve). Forward elimination and
// back substitution; a row with a zero pivot contributes nothing.
void SolveTridiagonal(float* a, float* b, float* c, float* d, int k)
{
    if (k <= 0) return;
    if (std::fabs(b[0]) < 1e-20f) {
        d[0] = 0.0f;
        c[0] = 0.0f;
    } else {
        c[0] /= b[0];
        d[0] /= b[0];
    }
    for (int i = 1; i < k; ++i) {
        const float pivot = b[i] - a[i] * c[i - 1];
        if (std::fabs(pivot) < 1e-20f) {
            c[i] = 0.0f;
            d[i] = 0.0f;
            continue;
        }
        const float t = 1.0f / pivot;
        c[i] *= t;
        d[i] = (d[i] - d[i - 1] * a[i]) * t;
    }
    for (int i = k - 2; i >= 0; --i) d[i] -= c[i] * d[i + 1];
}

// The largest chain a cloth can have: every mesh vertex.
struct SChainRows {
    std::vector<float> a, b, c, d;
    void Resize(std::size_t n)
    {
        a.resize(n);
        b.resize(n);
        c.resize(n);
        d.resize(n);
    }
};

// One set of rows serves all cloths. SetUp grows it to the longest chain, and its contents mean
// something only within one solve, so two cloths must not solve at the same time.
SChainRows& Rows()
{
    static SChainRows rows;
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared base

void CClothSimBase::Update(float dt)
{
    if (!(dt > 0.000001f)) {
        Step();
        return;
    }
    const float savedStep = m_head.timeStep;
    const WORD savedSubSteps = m_head.subSteps;
    const float wanted = static_cast<float>(savedSubSteps) * dt / savedStep + 0.5f;
    WORD n = 65535;
    if (wanted < 65535.0f) n = static_cast<WORD>(wanted);
    // Written as a negated comparison so that a NaN, which fails the test above and leaves n at
    // 65535, ends up as one sub-step.
    if (!(wanted >= 0.0f)) n = 1;
    if (n == 0) n = 1;
    m_head.timeStep = dt;
    m_head.subSteps = n;
    Step();
    m_head.timeStep = savedStep;
    m_head.subSteps = savedSubSteps;
}

// The matrix and its inverse must change together: colliders, skinned targets and the inertial
// terms all assume they describe the same pose.
void CClothSimBase::FetchAnchor()
{
    m_head.connector->GetBoneMatrix(m_dwAnchorFrame, &m_anchor);
    InvertAffineMatrix(&m_inverseAnchor, m_anchor);
}

void CClothSimBase::ClearAnchorVelocities()
{
    m_anchorVelocity = V4(0, 0, 0, 0);
    m_anchorOmega = V4(0, 0, 0, 0);
}

// Follows the anchor without moving the cloth, for steps in which nothing is simulated. The
// velocities are plain differences over the time step, so the next simulated step measures its
// acceleration from the recent motion and not from a stale pose.
void CClothSimBase::TrackAnchor()
{
    const D3DXMATRIX oldInverse = m_inverseAnchor;
    const V4 oldOrigin = Row(m_anchor, 3);
    FetchAnchor();
    const float inverseStep = m_head.timeStep > 0.0f ? 1.0f / m_head.timeStep : 0.0f;
    m_anchorVelocity = Xyz(Row(m_anchor, 3) - oldOrigin) * (m_head.motionScale * inverseStep);
    D3DXMATRIX relative;
    // With row vectors this product takes a world point into the old anchor's space and out
    // through the new one, so the rotation vector is in world axes.
    D3DXMatrixMultiply(&relative, &oldInverse, &m_anchor);
    V4 theta;
    MatrixToRotationVector(&theta, relative);
    m_anchorOmega = Xyz(theta) * inverseStep;
}

// Finds the constant linear and angular acceleration that carry the anchor from its old pose to
// its new one in n sub-steps, and returns them with gravity, wind and velocities in anchor space.
// False means the motion was too large to simulate; the anchor matrices are already the new ones
// by then, but the velocities are not updated.
bool CClothSimBase::AdvanceAnchor(float dt, int n, SAnchorStep* out)
{
    const float h = dt / static_cast<float>(n);
    const D3DXMATRIX oldInverse = m_inverseAnchor;
    const V4 oldOrigin = Row(m_anchor, 3);
    const V4 oldVelocity = m_anchorVelocity, oldOmega = m_anchorOmega;
    m_head.connector->GetBoneMatrix(m_dwAnchorFrame, &m_anchor);
    const V4 delta = Xyz(Row(m_anchor, 3) - oldOrigin) * m_head.motionScale;
    InvertAffineMatrix(&m_inverseAnchor, m_anchor);
    if (Length2(delta) > kAnchorJumpLimit2) return false;
    // When velocity is advanced before position, n sub-steps cover v * dt + a * h * h * n * (n +
    // 1) / 2, and this factor solves that for a. For n = 1 it is 1 / (h * h); for n = 4 it is 1 /
    // (10 * h * h).
    const float scale = 2.0f / (h * h * static_cast<float>(n) * static_cast<float>(n + 1));
    V4 accel = (delta - oldVelocity * dt) * scale;
    D3DXMATRIX relative;
    D3DXMatrixMultiply(&relative, &oldInverse, &m_anchor);
    V4 theta;
    MatrixToRotationVector(&theta, relative);
    V4 alpha = (Xyz(theta) - oldOmega * dt) * scale;
    accel.w = alpha.w = 0.0f;
    const float a2 = Length2(accel), alpha2 = Length2(alpha);
    if (a2 > kAnchorResetLinear2 || alpha2 > kAnchorResetAngular2) return false;
    if (a2 > kAnchorRigidLinear2 || alpha2 > kAnchorRigidAngular2) {
        // Carried rigidly this frame: no inertial forces.
        const float share = static_cast<float>(n + 1) * h / 2.0f;
        m_anchorVelocity = oldVelocity + accel * share;
        m_anchorOmega = oldOmega + alpha * share;
        accel = alpha = V4(0, 0, 0, 0);
    } else {
        m_anchorVelocity = oldVelocity + accel * dt;
        m_anchorOmega = oldOmega + alpha * dt;
    }
    out->accel = Xyz(TransformVector(accel, m_inverseAnchor));
    out->alpha = Xyz(TransformVector(alpha, m_inverseAnchor));
    // In the accelerating space of the anchor its acceleration acts as an opposite gravity, and
    // the wind is felt relative to the anchor's own velocity.
    out->gravity = Xyz(TransformVector(m_gravity - accel, m_inverseAnchor));
    out->wind = Xyz(TransformVector(m_wind - m_anchorVelocity, m_inverseAnchor));
    out->velocity = Xyz(TransformVector(m_anchorVelocity, m_inverseAnchor));
    out->omega = Xyz(TransformVector(m_anchorOmega, m_inverseAnchor));
    return true;
}

// Fills the state shared by the simulations and leaves a reset pending, so the first active step
// starts from the rest pose. It must run before SetUpColliders, which uses the connector stored
// here. Both pointers are kept, not owned.
void CClothSimBase::SetUpHead(const BYTE* header, const CBoneConnector* connector, const SClothSimParam& params)
{
    m_head.header = header;
    m_head.connector = connector;
    m_head.reserved[0] = m_head.reserved[1] = 0;
    m_head.timeStep = 1.0f / params.rate;
    m_head.warmUp = params.warmUp;
    m_head.warmUpStep = params.warmUpStep;
    m_head.resetPending = 1;
    m_head.evaluatePatches = 1;
    m_head.active = 1;
    m_head.collisions = params.collisions;
    m_head.integrator = 2;
    m_head.stretch = params.stretch;
    m_head.motionScale = 1.0f;
    m_gravity = V4(0.0f, -980.0f * params.gravity, 0.0f, 0.0f);
    m_wind = V4(0, 0, 0, 0);
    ClearAnchorVelocities();
    SetMatrixIdentity(&m_anchor);
    SetMatrixIdentity(&m_inverseAnchor);
}

// The definitions are kept by pointer and must outlive the colliders. One bad bone index refuses
// the whole set, whatever its key. Only definitions with key -1 are attached now; the others wait
// for AddColliders with their key.
bool CClothSimBase::SetUpColliders(const SColliderDef* defs, DWORD count)
{
    m_pOwnDefs = defs;
    m_dwOwnDefs = count;
    for (DWORD i = 0; i < count; ++i)
        if (defs[i].bone >= m_head.connector->GetFrameCount()) return false;
    m_colliders.reserve(count ? count : 16);
    AddColliders(m_head.connector, -1);
    return true;
}

void CClothSimBase::ReleaseColliders()
{
    m_colliders.clear();
    m_colliders.shrink_to_fit();
    m_pOwnDefs = nullptr;
    m_dwOwnDefs = 0;
}

void CClothSimBase::PlaceCollidersCurrent()
{
    for (auto& collider : m_colliders) collider->PlaceCurrent(m_inverseAnchor);
}

// Places the colliders relative to the anchor's rest matrix, where the method above uses its
// current one.
void CClothSimBase::PlaceCollidersAtRest()
{
    D3DXMATRIX inverseRest;
    m_head.connector->GetInverseRestMatrix(m_dwAnchorFrame, &inverseRest);
    for (auto& collider : m_colliders) collider->Place(inverseRest);
}

// Counts how many warm-up steps reach the warm-up time: 1.0 with steps of 0.4 gives sums of 0.4,
// 0.8 and 1.2, so 3. A NaN, zero or negative setting gives none.
int CClothSimBase::WarmUpSteps() const
{
    if (!(m_head.warmUp > 0.0f) || !(m_head.warmUpStep > 0.0f)) return 0;
    int steps = 0;
    for (float sum = 0.0f; sum < m_head.warmUp && steps < kMaxWarmUpSteps; ++steps) {
        const float next = sum + m_head.warmUpStep;
        // The step is too small to change the float sum, so the loop could only run on to the cap;
        // return the cap at once.
        if (next == sum) return kMaxWarmUpSteps;
        sum = next;
    }
    return steps;
}

void CClothSimBase::AddColliders(const CBoneConnector* connector, int key)
{
    for (DWORD i = 0; i < m_dwOwnDefs; ++i)
        if (m_pOwnDefs[i].key == key) AddCollider(&m_pOwnDefs[i], connector);
}

// Walks backwards, so that an erase shifts only entries already visited.
void CClothSimBase::RemoveColliders(int key)
{
    for (std::size_t i = m_colliders.size(); i-- > 0;)
        if (m_colliders[i]->GetDefinition()->key == key) m_colliders.erase(m_colliders.begin() + i);
}

// Attaches one collider and returns it, still owned by the list. Null comes back for a missing
// argument, for a definition already attached (compared by address) and for a bone outside the
// skeleton.
CClothCollider* CClothSimBase::AddCollider(const SColliderDef* def, const CBoneConnector* connector)
{
    if (!def || !connector) return nullptr;
    for (const auto& collider : m_colliders)
        if (collider->GetDefinition() == def) return nullptr;
    if (def->bone >= connector->GetFrameCount()) return nullptr;
    if (m_colliders.capacity() == 0) m_colliders.reserve(16);
    m_colliders.push_back(std::make_unique<CClothCollider>(def, connector));
    CClothCollider* collider = m_colliders.back().get();
    // A collider that joins a running cloth gets a starting place here. While a reset is pending
    // this is left out, since PlaceAtRest places the whole list.
    if (!m_head.resetPending && m_head.connector) {
        D3DXMATRIX inverseRest;
        m_head.connector->GetInverseRestMatrix(m_dwAnchorFrame, &inverseRest);
        collider->Place(inverseRest);
    }
    return collider;
}

void CClothSimBase::AddCollidersFrom(const CClothCollisionData* collision, const CBoneConnector* connector, int key)
{
    if (!collision) return;
    DWORD count = 0;
    const SColliderDef* defs = collision->GetDefinitions(&count);
    for (DWORD i = 0; defs && i < count; ++i)
        if (defs[i].key == key) AddCollider(&defs[i], connector);
}

void CClothSimBase::RemoveCollider(const SColliderDef* def)
{
    for (std::size_t i = m_colliders.size(); i-- > 0;)
        if (m_colliders[i]->GetDefinition() == def) m_colliders.erase(m_colliders.begin() + i);
}

void CClothSimBase::EnableColliders(int key, BOOL flag)
{
    for (auto& collider : m_colliders)
        if (collider->GetDefinition()->key == key) collider->SetEnabled(flag != 0);
}

bool CClothSimBase::AnyColliderEnabled() const
{
    if (!m_head.collisions) return false;
    for (const auto& collider : m_colliders)
        if (collider->IsEnabled()) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Cloth set-up

bool CClothSimulation::IsFixed(DWORD i) const
{
    const SClothLayout& l = m_layout;
    return i < l.fixedCount || (i >= l.vertexCount && i < l.vertexCount + l.fixedExtraCount);
}

// The fixed table holds the fixed mesh vertices followed by the fixed extras, and the rest table
// starts at the first free vertex. With 10 fixed of 100 vertices, particle 102 reads fixed[12] and
// particle 12 reads rest[2]. Other indices are taken for free vertices, so a patch point must not
// be passed.
D3DXVECTOR4 CClothSimulation::RestPosition(DWORD i) const
{
    const SClothLayout& l = m_layout;
    if (i < l.fixedCount) return l.fixed[i].position;
    if (i >= l.vertexCount && i < l.vertexCount + l.fixedExtraCount)
        return l.fixed[l.fixedCount + (i - l.vertexCount)].position;
    return l.rest[i - l.fixedCount];
}

// Builds the cloth from a file image. The old cloth is destroyed first, so a failure leaves the
// object empty. The layout, the parameters and the frame indices of anchor and skin are checked
// before any of it is stored. The image and the connector are kept by pointer and must stay alive
// until Destroy.
bool CClothSimulation::SetUp(const BYTE* image, DWORD size, const CBoneConnector* connector,
                             const SClothSimParam* params)
{
    Destroy();
    SClothLayout layout;
    if (!image || !connector || !ReadClothLayout(image, size, &layout)) return false;
    if (!params) params = layout.params;
    // A file without its own parameter block needs the caller's.
    if (!params || !CheckClothParams(*params, true, true)) return false;
    const DWORD frames = connector->GetFrameCount();
    if (layout.anchor >= frames) return false;
    for (const SClothSkinGroup& g : layout.skin)
        if (g.frame >= frames) return false;
    m_layout = std::move(layout);
    const SClothLayout& l = m_layout;
    const DWORD n = l.vertexCount, particles = n + l.extraCount;
    // 1. Parameters.
    SetUpHead(image, connector, *params);
    m_dwAnchorFrame = l.anchor;
    m_head.subSteps = static_cast<WORD>(params->subSteps | (params->keepRelative << 8));
    // The normal part holds just the excess over the general drag, because Integrate applies both
    // along the normal. For 0.5 and 0.1 that is 12 + 3 = 15, which is 0.5 * 30.
    m_fNormalDrag = (params->normalDrag - params->drag) * 30.0f;
    m_fDrag = params->drag * 30.0f;
    m_fSliding = params->sliding;
    // 2., 3. Particles and colliders.
    m_positions.assign(particles, V4(0, 0, 0, 1));
    m_normals.assign(particles, V4(0, 0, 0, 0));
    // Velocities and targets cover mesh vertices alone; the extra particles are recomputed from
    // skinning and patches and never integrated.
    m_velocities.assign(n, V4(0, 0, 0, 0));
    m_targets.assign(n, V4(0, 0, 0, 1));
    if (!SetUpColliders(l.colliders, l.colliderCount)) {
        Destroy();
        return false;
    }
    m_springs.reserve(256);
    m_bends.reserve(32);
    // 5. Springs and bends.
    const float s1 = params->stiffnessB * 4900.0f, s2 = params->stiffnessA * 4900.0f,
                s3 = params->stiffnessDiag * 4900.0f;
    for (DWORD j = 0; j < n; ++j) {
        const SClothNeighbour& r = l.neighbours[j];
        // Springs join the two neighbours on either side of a vertex, so they resist folding
        // across it. A fixed vertex can use bends instead, which hold the first free neighbour to
        // the surface given by the fixed vertex's normal.
        if (j < l.fixedCount && params->flags) {
            if (params->stiffnessA > 0.0f)
                AddBend(static_cast<int>(j), r.nextA >= 0 ? r.nextA : r.prevA, r.prevB, r.nextB, s2);
            // The neighbour in one direction is bent about the pair in the other direction; at a
            // border the opposite neighbour stands in for a missing one.
            if (params->stiffnessB > 0.0f)
                AddBend(static_cast<int>(j), r.prevB >= 0 ? r.prevB : r.nextB, r.prevA, r.nextA, s1);
        } else {
            if (params->stiffnessB > 0.0f) AddSpring(r.prevB, r.nextB, s1);
            if (params->stiffnessA > 0.0f) AddSpring(r.prevA, r.nextA, s2);
        }
        if (params->stiffnessDiag > 0.0f) {
            AddSpring(r.prevA, r.nextB, s3);
            AddSpring(r.nextA, r.nextB, s3);
        }
    }
    // 8. Per-vertex records.
    m_records.resize(n);
    for (DWORD j = 0; j < n; ++j) {
        SVertexRecord& rec = m_records[j];
        rec.dirA = rec.dirB = V4(0, 0, 0, 0);
        // The rest lengths stay in place for a missing neighbour, since UpdateEdges skips that
        // edge.
        rec.lenB = l.neighbours[j].restB;
        rec.lenA = l.neighbours[j].restA;
        rec.index = j;
        rec.neighbour = &l.neighbours[j];
    }
    // 9. Chains (the check at load made every walk end).
    std::size_t longest = 0;
    // Chains along the first direction come first in the list, then those along the second; later
    // loops rely on this split at chainA. Flag 1 marks a fixed first vertex and flag 2 a fixed
    // last one.
    for (DWORD c = 0; c < l.chainA + l.chainB; ++c) {
        SChain chain;
        chain.alongA = c < l.chainA;
        for (int v = static_cast<int>(l.chainStarts[c]); v >= 0;
             v = chain.alongA ? l.neighbours[v].nextA : l.neighbours[v].nextB)
            chain.vertices.push_back(static_cast<DWORD>(v));
        if (IsFixed(chain.vertices.front())) chain.flags |= 1;
        if (IsFixed(chain.vertices.back())) chain.flags |= 2;
        longest = std::max(longest, chain.vertices.size());
        m_chains.push_back(std::move(chain));
    }
    if (Rows().a.size() < longest) Rows().Resize(longest);
    // 10. Scratch.
    CClothScratchStack::AddUser(static_cast<std::size_t>(n) * 16 + (5 * static_cast<std::size_t>(n) / 4) * 16 + 9264);
    m_bScratchUser = true;
    return true;
}

// A negative index means no neighbour, and a pair of fixed particles could not respond, so both
// are skipped. Forces are added straight to accelerations, as for unit masses, and sqrt(2k) is
// then the critical damping of two free particles. A strength of 4900 over a rest length of 10
// gives k = 490 and damping of about 31.3.
void CClothSimulation::AddSpring(int a, int b, float strength)
{
    if (a < 0 || b < 0) return;
    if (IsFixed(static_cast<DWORD>(a)) && IsFixed(static_cast<DWORD>(b))) return;
    const float rest = Length(RestPosition(static_cast<DWORD>(a)) - RestPosition(static_cast<DWORD>(b)));
    if (!(rest > kTiny)) return;
    const float k = strength / rest;
    m_springs.push_back({static_cast<DWORD>(a), static_cast<DWORD>(b), k, std::sqrt(2.0f * k), rest});
}

// Holds the free neighbour a of the fixed vertex b, with w1 and w2 spanning the cross direction. A
// missing side is replaced by b itself, but at least one must exist. b must be a fixed mesh
// vertex, as its normal is read. With b held still, sqrt(4k) is the critical damping of a alone.
void CClothSimulation::AddBend(int b, int a, int w1, int w2, float strength)
{
    if (a < 0 || IsFixed(static_cast<DWORD>(a))) return;
    if (w1 < 0 && w2 < 0) return;
    if (w1 < 0) w1 = b;
    if (w2 < 0) w2 = b;
    const V4 e = Xyz(RestPosition(static_cast<DWORD>(a)) - RestPosition(static_cast<DWORD>(b)));
    const V4 t = Xyz(RestPosition(static_cast<DWORD>(w2)) - RestPosition(static_cast<DWORD>(w1)));
    const float length = Length(e);
    if (!(length > kTiny)) return;
    const float k = strength / length;
    // Orders the pair so that Cross(t, normal) points from b towards a at rest. Integrate takes
    // that vector as the unbent direction, and the wrong order would drive a to the other side of
    // b.
    if (Dot(Cross(e, t), m_layout.fixed[b].normal) < 0.0f) std::swap(w1, w2);
    m_bends.push_back({static_cast<DWORD>(b), static_cast<DWORD>(a), static_cast<DWORD>(w1), static_cast<DWORD>(w2), k,
                       std::sqrt(4.0f * k)});
}

// Gives up the scratch user at most once per set-up, guarded by the flag, so repeated calls keep
// the shared count balanced.
void CClothSimulation::Destroy()
{
    if (m_bScratchUser) CClothScratchStack::RemoveUser();
    m_bScratchUser = false;
    ReleaseColliders();
    m_records.clear();
    m_chains.clear();
    m_springs.clear();
    m_bends.clear();
    m_positions.clear();
    m_normals.clear();
    m_velocities.clear();
    m_targets.clear();
    m_head = SClothSimHead{};
    m_layout = SClothLayout{};
}

// ---------------------------------------------------------------------------
// Skinning, patches, normals, edges

void CClothSimulation::SkinFixed(D3DXVECTOR4* meshTargets, D3DXVECTOR4* meshNormals)
{
    const SClothLayout& l = m_layout;
    const DWORD f = l.fixedCount, fx = l.fixedExtraCount, n = l.vertexCount;
    auto position = [&](DWORD e) -> V4& { return e < f ? meshTargets[e] : m_positions[n + (e - f)]; };
    auto normal = [&](DWORD e) -> V4& { return e < f ? meshNormals[e] : m_normals[n + (e - f)]; };
    if (l.skin.empty()) {
        for (DWORD e = 0; e < f + fx; ++e) {
            position(e) = l.fixed[e].position;
            normal(e) = l.fixed[e].normal;
        }
        return;
    }
    // Cleared first because a vertex may gather weighted shares from several groups.
    for (DWORD e = 0; e < f + fx; ++e) {
        position(e) = V4(0, 0, 0, 0);
        normal(e) = V4(0, 0, 0, 0);
    }
    D3DXMATRIX inverseAnchor, boneToAnchor, m;
    // Asked from the connector and not taken from m_inverseAnchor, which still holds the previous
    // step's pose when StepBody calls this.
    m_head.connector->GetInverseBoneMatrix(m_dwAnchorFrame, &inverseAnchor);
    for (const SClothSkinGroup& g : l.skin) {
        m_head.connector->BoneTimes(g.frame, &boneToAnchor, inverseAnchor);
        // Row vector order: bind matrix, then bone, then the inverse of the anchor, ending in
        // anchor space.
        D3DXMatrixMultiply(&m, g.bind, &boneToAnchor);
        for (DWORD i = 0; i < g.count; ++i) {
            const DWORD e = g.entries[i].vertex;
            const float w = g.entries[i].weight;
            V4 rest = l.fixed[e].position;
            rest.w = 1.0f;
            position(e) += Xyz(TransformPoint(rest, m)) * w;
            normal(e) += Xyz(TransformVector(l.fixed[e].normal, m)) * w;
        }
    }
    for (DWORD e = 0; e < f + fx; ++e) {
        // Positions are not divided by the sum of weights, so the weights of a vertex need to add
        // up to 1; normals are rescaled anyway.
        position(e).w = 1.0f;
        normal(e) = Unit(normal(e));
    }
}

// Computes the extra points that ride on the cloth, each a weighted sum of 16 control particles
// pushed out along their normals by an offset. It reads finished positions and normals, so it runs
// after the last sub-step. Nothing in the simulation feeds back from these points, so warm-up can
// switch it off.
void CClothSimulation::EvaluatePatches()
{
    const SClothLayout& l = m_layout;
    if (!m_head.evaluatePatches || l.extraCount <= l.fixedExtraCount) return;
    const DWORD size = kClothPatchSize[l.patchForm];
    for (DWORD p = 0; p < l.extraCount - l.fixedExtraCount; ++p) {
        const BYTE* record = l.patches + static_cast<std::size_t>(size) * p;
        const auto* index = reinterpret_cast<const DWORD*>(record);
        float weight[16], du[16], dv[16], offset;
        // Form 0 stores all 16 weights and both sets of derivatives. The other form stores four
        // factors per direction and multiplies them out: weight[6], with i = 2 and j = 1, is U[2]
        // * V[1].
        if (l.patchForm == 0) {
            const auto* f = reinterpret_cast<const float*>(record);
            for (int i = 0; i < 16; ++i) {
                weight[i] = f[16 + i];
                du[i] = f[32 + i];
                dv[i] = f[48 + i];
            }
            offset = f[67];
        } else {
            const auto* f = reinterpret_cast<const float*>(record);
            const float *U = f + 16, *V = f + 20, *dU = f + 24, *dV = f + 28;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    weight[4 * j + i] = U[i] * V[j];
                    du[4 * j + i] = dU[i] * V[j];
                    dv[4 * j + i] = U[i] * dV[j];
                }
            offset = f[35];
        }
        V4 position(0, 0, 0, 0), tu(0, 0, 0, 0), tv(0, 0, 0, 0);
        for (int i = 0; i < 16; ++i) {
            const V4& cp = m_positions[index[i]];
            position += Xyz(cp + m_normals[index[i]] * offset) * weight[i];
            tu += Xyz(cp) * du[i];
            tv += Xyz(cp) * dv[i];
        }
        const DWORD particle = l.vertexCount + l.fixedExtraCount + p;
        position.w = 1.0f;
        m_positions[particle] = position;
        m_normals[particle] = Unit(Cross(tv, tu));
    }
}

// The normal is the cross product of the differences between the neighbours in the two directions.
// At a border the vertex itself replaces the missing neighbour, giving a one-sided difference. A
// vertex with no neighbour in one direction, or with a degenerate result, keeps its previous
// normal.
void CClothSimulation::ComputeFreeNormals()
{
    const SClothLayout& l = m_layout;
    for (DWORD i = l.fixedCount; i < l.vertexCount; ++i) {
        const SClothNeighbour& r = l.neighbours[i];
        if ((r.prevA < 0 && r.nextA < 0) || (r.prevB < 0 && r.nextB < 0)) continue;
        const V4& pa0 = m_positions[r.prevA >= 0 ? r.prevA : i];
        const V4& pa1 = m_positions[r.nextA >= 0 ? r.nextA : i];
        const V4& pb0 = m_positions[r.prevB >= 0 ? r.prevB : i];
        const V4& pb1 = m_positions[r.nextB >= 0 ? r.nextB : i];
        const V4 normal = Unit(Cross(pa1 - pa0, pb1 - pb0));
        if (Length2(normal) > 0.0f) m_normals[i] = normal;
    }
}

// Refreshes the direction and length of each edge and returns the first vertex with a collapsed or
// overstretched one, or -1. With a rest length of 10 and a stretch of 1.1, a length of 12 fails.
// The loop runs on after a failure because the solvers need the whole set of records.
int CClothSimulation::UpdateEdges()
{
    int failed = -1;
    const float stretch = m_head.stretch;
    for (SVertexRecord& rec : m_records) {
        const SClothNeighbour& r = *rec.neighbour;
        const V4& p = m_positions[rec.index];
        auto edge = [&](int next, float rest, V4* dir, float* len) {
            if (next < 0) return;
            const V4 d = m_positions[next] - p;
            const float l = Length(d);
            *len = l;
            *dir = l > 0.0f ? V4(d.x / l, d.y / l, d.z / l, d.w) : V4(0, 0, 0, d.w);
            if ((l < kTiny || l > rest * stretch) && failed < 0) failed = static_cast<int>(rec.index);
        };
        edge(r.nextB, r.restB, &rec.dirB, &rec.lenB);
        edge(r.nextA, r.restA, &rec.dirA, &rec.lenA);
    }
    return failed;
}

// ---------------------------------------------------------------------------
// Thread tensions and corrections

void CClothSimulation::SolveTension(const SChain& chain, float h)
{
    const int k = static_cast<int>(chain.vertices.size()) - 1;  // edges
    if (k <= 0) return;
    SChainRows& rows = Rows();
    const float invH = 1.0f / h;
    for (int i = 0; i < k; ++i) {
        const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
        const SVertexRecord& rec = m_records[s];
        const V4& dir = chain.alongA ? rec.dirA : rec.dirB;
        const float len = chain.alongA ? rec.lenA : rec.lenB;
        const float rest = chain.alongA ? rec.neighbour->restA : rec.neighbour->restB;
        const V4 du = m_velocities[e] - m_velocities[s];
        const V4 da = m_pAccel[e] - m_pAccel[s];
        const float along = Dot(dir, du);
        const float rest2 = rest > kTiny ? rest : kTiny;
        // The acceleration to cancel: the stretch and stretching speed to remove within h, the
        // turning term (speed across the edge squared over its length), and the forces so far. An
        // edge of 10.1 with rest length 10 and h = 0.01 contributes 0.1 / 0.0001 = 1000 by its
        // stretch alone.
        rows.d[i] = ((len - rest) * invH + along) * invH + (Length2(du) - along * along) / rest2 + Dot(dir, da);
        const bool atFixed = (i == 0 && (chain.flags & 1)) || (i == k - 1 && (chain.flags & 2));
        // A tension speeds up both ends of a free edge, so it counts twice; next to a fixed end
        // only one side can give.
        rows.b[i] = atFixed ? 1.0f : 2.0f;
        const V4& nextDir = i + 1 < k ? (chain.alongA ? m_records[e].dirA : m_records[e].dirB) : dir;
        // The next edge pulls on the shared vertex; its effect along this edge is the cosine
        // between them, -1 in the row for a straight chain and 0 at a right angle.
        const float off = i + 1 < k ? -Dot(dir, nextDir) : 0.0f;
        rows.c[i] = off;
        if (i + 1 < k) rows.a[i + 1] = off;
    }
    rows.a[0] = 0.0f;
    SolveTridiagonal(rows.a.data(), rows.b.data(), rows.c.data(), rows.d.data(), k);
    for (int i = 0; i < k; ++i) {
        const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
        const V4& dir = chain.alongA ? m_records[s].dirA : m_records[s].dirB;
        m_pAccel[s] += dir * rows.d[i];
        m_pAccel[e] -= dir * rows.d[i];
    }
}

// Removes the part of the velocities that would change edge lengths, then damps what is left edge
// by edge. Directions must come from the positions just integrated. Fixed vertices are never
// altered: their velocity is what carries them to their targets.
void CClothSimulation::CorrectVelocities(const SChain& chain, float h)
{
    const int k = static_cast<int>(chain.vertices.size()) - 1;
    if (k <= 0) return;
    auto dirOf = [&](DWORD v) -> const V4& { return chain.alongA ? m_records[v].dirA : m_records[v].dirB; };
    auto restOf = [&](DWORD v) { return chain.alongA ? m_records[v].neighbour->restA : m_records[v].neighbour->restB; };
    // 1. The stretching part of the velocities.
    if (k == 1) {
        const DWORD s = chain.vertices[0], e = chain.vertices[1];
        const V4& dir = dirOf(s);
        const float r = Dot(dir, m_velocities[e] - m_velocities[s]);
        const bool fs = IsFixed(s), fe = IsFixed(e);
        if (!fs && !fe) {
            m_velocities[s] += dir * (r / 2.0f);
            m_velocities[e] -= dir * (r / 2.0f);
        } else if (!fs) {
            m_velocities[s] += dir * r;
        } else if (!fe) {
            m_velocities[e] -= dir * r;
        }
    } else {
        // The same matrix as for the tensions, but the right-hand side is the stretching speed, so
        // the solution is a velocity change.
        SChainRows& rows = Rows();
        for (int i = 0; i < k; ++i) {
            const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
            const V4& dir = dirOf(s);
            rows.d[i] = Dot(dir, m_velocities[e] - m_velocities[s]);
            const bool atFixed = (i == 0 && (chain.flags & 1)) || (i == k - 1 && (chain.flags & 2));
            rows.b[i] = atFixed ? 1.0f : 2.0f;
            const float off = i + 1 < k ? -Dot(dir, dirOf(e)) : 0.0f;
            rows.c[i] = off;
            if (i + 1 < k) rows.a[i + 1] = off;
        }
        rows.a[0] = 0.0f;
        SolveTridiagonal(rows.a.data(), rows.b.data(), rows.c.data(), rows.d.data(), k);
        for (int i = 0; i < k; ++i) {
            const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
            const V4& dir = dirOf(s);
            if (!IsFixed(s)) m_velocities[s] += dir * rows.d[i];
            if (!IsFixed(e)) m_velocities[e] -= dir * rows.d[i];
        }
    }
    // 2. Damping of each edge's relative velocity.
    for (int i = 0; i < k; ++i) {
        const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
        const float rest = restOf(s);
        if (!(rest > kTiny)) continue;
        const V4 dv = m_velocities[e] - m_velocities[s];
        // The square of the relative movement in one sub-step measured in rest lengths. Half a
        // rest length gives 0.25, so two free ends keep 1 / 1.5, about 0.67, of their relative
        // velocity, and one free end 1 / 1.125, about 0.89. For two free ends the mean velocity is
        // kept.
        const float sq = Length2(dv) * h * h / (rest * rest);
        const bool fs = IsFixed(s), fe = IsFixed(e);
        if (!fs && !fe) {
            const V4 mean = (m_velocities[s] + m_velocities[e]) * 0.5f;
            const V4 damped = dv * (1.0f / (1.0f + 2.0f * sq));
            m_velocities[s] = mean - damped * 0.5f;
            m_velocities[e] = mean + damped * 0.5f;
        } else if (fs && !fe) {
            m_velocities[e] = m_velocities[s] + dv * (1.0f / (1.0f + sq / 2.0f));
        } else if (!fs && fe) {
            m_velocities[s] = m_velocities[e] - dv * (1.0f / (1.0f + sq / 2.0f));
        }
    }
}

// Puts end at the target and rebuilds its velocity from that of start. Relative velocity along the
// new edge is dropped, since the edge has just been given its length, and the part across it is
// kept, reduced more the faster it is.
void CClothSimulation::MoveKeepingVelocity(DWORD start, DWORD end, const D3DXVECTOR4& target, float rest, float h)
{
    const V4 dir = Unit(target - m_positions[start]);
    V4 moved = target;
    moved.w = m_positions[end].w;
    m_positions[end] = moved;
    const V4 du = m_velocities[end] - m_velocities[start];
    const V4 across = du - dir * Dot(du, dir);
    const float scale = rest / (Length2(across) * h * h / 2.0f + rest);
    m_velocities[end] = m_velocities[start] + across * scale;
}

// Walks from the first vertex and sets each free vertex at rest length from the one before it,
// keeping the direction. Each vertex is measured from a predecessor already in its final place, so
// the walk cannot be reordered.
void CClothSimulation::ProjectAlong(const SChain& chain, float h)
{
    const std::size_t k = chain.vertices.size();
    for (std::size_t i = 0; i + 1 < k; ++i) {
        if (i + 2 == k && (chain.flags & 2)) break;
        const DWORD s = chain.vertices[i], e = chain.vertices[i + 1];
        if (IsFixed(e)) continue;
        const float rest = chain.alongA ? m_records[s].neighbour->restA : m_records[s].neighbour->restB;
        const V4 dir = Unit(m_positions[e] - m_positions[s]);
        MoveKeepingVelocity(s, e, m_positions[s] + dir * rest, rest, h);
    }
}

// Places a chain beside one that is already final, keeping both the distance to the vertex before
// and the distance to the neighbouring chain. With crossBefore the finished chain lies on the
// prevB side, otherwise on the nextB side.
void CClothSimulation::PlaceByNeighbours(const SChain& chain, bool crossBefore, float h)
{
    const std::size_t k = chain.vertices.size();
    // The cross neighbour (on the chain placed before) and the rest
    // distance to it.
    auto cross = [&](DWORD v, float* rest) {
        const SClothNeighbour& r = m_layout.neighbours[v];
        if (crossBefore) {
            if (r.prevB < 0) return -1;
            *rest = m_layout.neighbours[r.prevB].restB;
            return r.prevB;
        }
        *rest = r.restB;
        return r.nextB;
    };
    const DWORD first = chain.vertices[0];
    float firstRest = 0.0f;
    const int firstCross = cross(first, &firstRest);
    // The first vertex has no predecessor, so only its cross neighbour constrains it.
    if (!IsFixed(first) && firstCross >= 0) {
        const V4 dir = Unit(m_positions[first] - m_positions[firstCross]);
        MoveKeepingVelocity(static_cast<DWORD>(firstCross), first, m_positions[firstCross] + dir * firstRest, firstRest,
                            h);
    }
    for (std::size_t i = 1; i < k; ++i) {
        const DWORD pred = chain.vertices[i - 1], v = chain.vertices[i];
        if (IsFixed(v)) continue;
        const float rest1 = m_layout.neighbours[pred].restA;
        float rest2 = 0.0f;
        const int c = cross(v, &rest2);
        const V4 base = m_positions[pred];
        if (c < 0) {
            MoveKeepingVelocity(pred, v, base + Unit(m_positions[v] - base) * rest1, rest1, h);
            continue;
        }
        // The point at rest1 from pred and rest2 from c nearest to v (the
        // foot point on their axis when the two do not meet).
        const V4 axis = Xyz(m_positions[c] - base);
        const float dist = Length(axis);
        if (dist < kTiny) {
            MoveKeepingVelocity(pred, v, base + Unit(m_positions[v] - base) * rest1, rest1, h);
            continue;
        }
        const V4 u = axis * (1.0f / dist);
        // Two spheres meet in a circle around the axis; a is the distance of its centre from pred.
        // For rest lengths 5 and 5 and centres 6 apart, a = 36 / 12 = 3 and the radius is sqrt(25
        // - 9) = 4. For centres 12 apart, a = 6 and r2 is negative, so the centre itself becomes
        // the target.
        const float a = (rest1 * rest1 - rest2 * rest2 + dist * dist) / (2.0f * dist);
        const V4 centre = base + u * a;
        V4 target = centre;
        const float r2 = rest1 * rest1 - a * a;
        if (r2 > 0.0f) {
            V4 off = Xyz(m_positions[v] - centre);
            // Takes the axis part out of the offset, leaving the direction in the circle's plane
            // that points to v.
            off -= u * Dot(off, u);
            // v lies on the axis, where every point of the circle is equally near. Any
            // perpendicular will do, built from an axis that is not close to parallel with u.
            if (Length2(off) < kTiny * kTiny)
                off = Unit(Cross(u, std::fabs(u.x) < 0.9f ? V4(1, 0, 0, 0) : V4(0, 1, 0, 0)));
            target = centre + Unit(off) * std::sqrt(r2);
        }
        MoveKeepingVelocity(pred, v, target, rest1, h);
    }
}

// Restores all lengths after an overstretch, starting at the middle chain and working outwards so
// that each chain leans on a finished one. With 5 chains, 2 is projected alone, then 3 and 4
// follow from their prevB side, then 1 and 0 from their nextB side.
void CClothSimulation::ProjectChains(float h)
{
    const DWORD count = m_layout.chainA;
    if (count == 0) return;
    const DWORD middle = count / 2;
    ProjectAlong(m_chains[middle], h);
    for (DWORD c = middle + 1; c < count; ++c) PlaceByNeighbours(m_chains[c], true, h);
    for (DWORD c = middle; c-- > 0;) PlaceByNeighbours(m_chains[c], false, h);
}

// ---------------------------------------------------------------------------
// Stepping

void CClothSimulation::PushOutFree()
{
    if (!m_head.collisions) return;
    for (auto& collider : m_colliders) {
        if (!collider->IsEnabled()) continue;
        for (DWORD i = m_layout.fixedCount; i < m_layout.vertexCount; ++i)
            collider->PushOutAlong(&m_positions[i], m_normals[i]);
    }
}

// The order matters: normals are needed for the push-out, and the anchor must be fetched before
// the colliders are placed through its inverse. The edges come last because the first SolveTension
// reads them before any sub-step has refreshed them.
void CClothSimulation::PlaceAtRest()
{
    const SClothLayout& l = m_layout;
    SkinFixed(m_positions.data(), m_normals.data());
    for (DWORD i = l.fixedCount; i < l.vertexCount; ++i) m_positions[i] = RestPosition(i);
    ComputeFreeNormals();
    std::fill(m_velocities.begin(), m_velocities.end(), V4(0, 0, 0, 0));
    ClearAnchorVelocities();
    FetchAnchor();
    PlaceCollidersCurrent();
    PushOutFree();
    EvaluatePatches();
    UpdateEdges();
}

// Restarts from the rest shape, lets the cloth settle over the warm-up steps, then clears the
// velocities and runs one ordinary step. The flag stops Integrate from calling Reset again if the
// anchor still moves too far in here.
void CClothSimulation::Reset()
{
    m_bResetting = true;
    const int warmUp = WarmUpSteps();
    PlaceAtRest();
    if (warmUp > 0) {
        // Patch points would be overwritten at each warm-up step; the ordinary step below computes
        // them once.
        const WORD saved = m_head.evaluatePatches;
        m_head.evaluatePatches = 0;
        for (int i = 0; i < warmUp; ++i) StepBody(m_head.warmUpStep, 1, true);
        PushOutFree();
        m_head.evaluatePatches = saved;
    }
    ClearAnchorVelocities();
    FetchAnchor();
    std::fill(m_velocities.begin(), m_velocities.end(), V4(0, 0, 0, 0));
    StepBody(m_head.timeStep, std::max<int>(1, m_head.subSteps), false);
    m_head.resetPending = 0;
    m_bResetting = false;
}

void CClothSimulation::SetActive(BOOL flag)
{
    if (!IsSetUp()) return;
    // Colliders are not updated while the cloth is inactive, so their last place is stale when it
    // wakes. A pending reset would place them itself.
    if (!m_head.active && !m_head.resetPending && flag) PlaceCollidersAtRest();
    m_head.active = flag ? 1 : 0;
}

// Picks what a step does. A skeleton that is not ready, or integrator 0, only tracks the anchor;
// an inactive cloth does nothing at all. A pending reset replaces the step, as it already contains
// one. Integrator 1 takes a single Euler step, other values take the sub-steps.
void CClothSimulation::Step()
{
    if (!IsSetUp()) return;
    if (!m_head.connector->IsReady()) {
        TrackAnchor();
        return;
    }
    if (!m_head.active) return;
    if (m_head.resetPending) {
        Reset();
        return;
    }
    if (m_head.integrator == 0) {
        TrackAnchor();
        return;
    }
    if (m_head.integrator == 1)
        StepBody(m_head.timeStep, 1, true);
    else
        StepBody(m_head.timeStep, std::max<int>(1, m_head.subSteps), false);
}

// Gives each fixed vertex the constant velocity that brings it to its target at the end of the
// step. A distance of 3 over 0.1 s is 30 per second, so two sub-steps of 0.05 s move it 1.5 each
// and the chains see a smooth pull.
void CClothSimulation::StepBody(float dt, int n, bool euler)
{
    // Targets of the fixed mesh vertices, carried there by their velocity.
    const DWORD f = m_layout.fixedCount;
    SkinFixed(m_targets.data(), m_normals.data());
    for (DWORD i = 0; i < f; ++i) m_velocities[i] = Xyz(m_targets[i] - m_positions[i]) * (1.0f / dt);
    Integrate(dt, n, euler);
}

// Advances the cloth by dt in n sub-steps. The accelerations and contacts live on the scratch
// stack for the length of this call; the chain solver reaches the former through m_pAccel, which
// is null outside it.
void CClothSimulation::Integrate(float dt, int n, bool euler)
{
    const SClothLayout& l = m_layout;
    const DWORD f = l.fixedCount, nv = l.vertexCount;
    const float h = dt / static_cast<float>(n);
    m_nLastSubSteps = n;
    // 1.-3. The anchor's motion in its local space.
    SAnchorStep anchor;
    // The anchor jumped. Reset has run a whole step by the time it returns, so the rest of this
    // one is dropped.
    if (!AdvanceAnchor(dt, n, &anchor)) {
        if (!m_bResetting) Reset();
        return;
    }
    // 4. Colliders and scratch.
    const std::size_t accelBytes = sizeof(V4) * nv, contactBytes = sizeof(SClothContact) * nv;
    // Room for both blocks is made before the first push, as the buffer cannot grow once something
    // is pushed.
    if (!CClothScratchStack::Reserve(CClothScratchStack::PushSize(accelBytes) +
                                     CClothScratchStack::PushSize(contactBytes)))
        return;
    for (auto& collider : m_colliders)
        if (collider->IsEnabled()) {
            collider->BeginStep();
            collider->PrepareSubSteps(n, dt, m_inverseAnchor);
        }
    m_pAccel = static_cast<V4*>(CClothScratchStack::Push(accelBytes));
    m_pContacts = static_cast<SClothContact*>(CClothScratchStack::Push(contactBytes));
    if (!m_pAccel || !m_pContacts) {
        // Undoes just the pushes that succeeded, so the shared stack goes back to where it was.
        if (m_pContacts) CClothScratchStack::Pop();
        if (m_pAccel) CClothScratchStack::Pop();
        m_pAccel = nullptr;
        m_pContacts = nullptr;
        return;
    }
    std::fill(m_pContacts, m_pContacts + nv, SClothContact{V4(0, 0, 0, 0), 0});
    V4 omega = anchor.omega, wind = anchor.wind;
    const bool contacts = AnyColliderEnabled();
    for (int step = 0; step < n; ++step) {
        // 1. Contacts.
        if (contacts) {
            for (DWORD i = f; i < nv; ++i) m_pContacts[i].flag = 0;
            for (auto& collider : m_colliders) {
                if (!collider->IsEnabled()) continue;
                collider->AdvanceSubStep();
                for (DWORD i = f; i < nv; ++i) {
                    // The contact test works on the movement planned for this sub-step and may
                    // change it; on a hit the result is turned back into a velocity.
                    V4 d = m_velocities[i] * h;
                    if (collider->ParticleContact(m_positions[i], &d, &m_pContacts[i], m_fSliding)) {
                        m_pContacts[i].flag = 1;
                        m_velocities[i] = d * (1.0f / h);
                    }
                }
            }
        }
        // 2. Inertia, gravity and drag.
        std::fill(m_pAccel, m_pAccel + nv, V4(0, 0, 0, 0));
        for (DWORD i = f; i < nv; ++i) {
            const V4 p = Xyz(m_positions[i]), u = Xyz(m_velocities[i]);
            // The forces felt in a turning frame: gravity less the anchor's acceleration, then the
            // terms for angular acceleration, centrifugal force and Coriolis force.
            V4 acc = anchor.gravity - Cross(anchor.alpha, p) - Cross(omega, Cross(omega, p)) - Cross(omega, u) * 2.0f;
            // Velocity relative to the air, including the speed due to the anchor's rotation at
            // this point.
            const V4 r = u + Cross(omega, p) - wind;
            const V4& m = m_normals[i];
            acc -= Xyz(m) * (m_fNormalDrag * Dot(r, m));
            acc -= r * m_fDrag;
            m_pAccel[i] = acc;
        }
        // 3. Springs.
        for (const SSpring& s : m_springs) {
            const V4 d = m_positions[s.a] - m_positions[s.b];
            const float len = Length(d);
            if (!(len > kTiny)) continue;
            const V4 e = d * (1.0f / len);
            // Positive when the spring is too short, pushing a away from b; the second term damps
            // the speed along the spring.
            const float force = (s.rest - len) * s.k - Dot(m_velocities[s.a] - m_velocities[s.b], e) * s.c;
            m_pAccel[s.a] += e * force;
            m_pAccel[s.b] -= e * force;
        }
        // 4. Bends.
        for (const SBend& b : m_bends) {
            const V4 e = Xyz(m_positions[b.a] - m_positions[b.b]);
            const V4 eu = Xyz(m_velocities[b.a] - m_velocities[b.b]);
            const V4 t = Xyz(m_positions[b.w2] - m_positions[b.w1]);
            const V4& m = m_normals[b.b];
            // s is the unbent direction of the edge, in the surface and pointing to a's side. q is
            // perpendicular to the edge, on the side that turns it back to s.
            V4 s = Cross(t, m);
            V4 q = Dot(e, m) >= 0.0f ? Cross(t, e) : Cross(e, t);
            V4 force;
            auto small = [](const V4& v) {
                return std::fabs(v.x) < kTiny && std::fabs(v.y) < kTiny && std::fabs(v.z) < kTiny;
            };
            // With no usable direction, such as an edge parallel to t, only the damping is
            // applied.
            if (small(q) || small(s)) {
                force = eu * -b.c;
            } else {
                s = Unit(s);
                q = Unit(q);
                // The strength is the edge length less its share along s: 0 when unbent, and for a
                // length of 10 bent by 60 degrees 10 - 5 = 5, times k.
                force = q * ((Length(e) - Dot(s, e)) * b.k) - eu * b.c;
            }
            m_pAccel[b.b] -= force;
            m_pAccel[b.a] += force;
        }
        // 5. Contact response.
        if (contacts)
            for (DWORD i = f; i < nv; ++i) {
                if (!m_pContacts[i].flag) continue;
                const V4& cn = m_pContacts[i].normal;
                // On contact the acceleration along the contact normal is removed, and the part
                // along the surface is scaled by the sliding factor.
                m_pAccel[i] = (m_pAccel[i] - cn * Dot(m_pAccel[i], cn)) * m_fSliding;
            }
        // 6. Thread tensions: second direction, then first.
        for (DWORD c = l.chainA; c < l.chainA + l.chainB; ++c) SolveTension(m_chains[c], h);
        for (DWORD c = 0; c < l.chainA; ++c) SolveTension(m_chains[c], h);
        // 7. Integration.
        if (euler) {
            for (DWORD i = f; i < nv; ++i) m_velocities[i] += Xyz(m_pAccel[i]) * h;
            // Starts at 0, unlike the velocity loop: fixed vertices travel by their target
            // velocity but take no acceleration.
            for (DWORD i = 0; i < nv; ++i) m_positions[i] += Xyz(m_velocities[i]) * h;
        } else {
            // Half the velocity change before the move and half after it, so a constant
            // acceleration moves a particle by u * h + a * h * h / 2.
            for (DWORD i = f; i < nv; ++i) m_velocities[i] += Xyz(m_pAccel[i]) * (h / 2.0f);
            for (DWORD i = 0; i < nv; ++i) m_positions[i] += Xyz(m_velocities[i]) * h;
            for (DWORD i = f; i < nv; ++i) m_velocities[i] += Xyz(m_pAccel[i]) * (h / 2.0f);
        }
        // 8. Stretch check: projection, or the velocity correction.
        if (UpdateEdges() >= 0) {
            ProjectChains(h);
            UpdateEdges();
        } else {
            for (DWORD c = 0; c < l.chainA; ++c) CorrectVelocities(m_chains[c], h);
            for (DWORD c = l.chainA; c < l.chainA + l.chainB; ++c) CorrectVelocities(m_chains[c], h);
        }
        // 9. Normals and the anchor's velocities for the next sub-step.
        ComputeFreeNormals();
        omega += anchor.alpha * h;
        // The local wind is relative to the anchor's velocity, so it falls as the anchor gains
        // speed.
        wind -= anchor.accel * h;
    }
    // 6. Patches, scratch, colliders, fixed velocities.
    EvaluatePatches();
    // One pop for each push above, contacts first; the pointers are cleared because the memory may
    // now be reused by another simulation.
    CClothScratchStack::Pop();
    CClothScratchStack::Pop();
    m_pAccel = nullptr;
    m_pContacts = nullptr;
    for (std::size_t i = m_colliders.size(); i-- > 0;)
        if (m_colliders[i]->IsEnabled()) m_colliders[i]->EndStep();
    // These velocities were meant for this step's targets; StepBody sets new ones next time.
    for (DWORD i = 0; i < f; ++i) m_velocities[i] = V4(0, 0, 0, 0);
}
