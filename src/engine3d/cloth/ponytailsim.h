// The ponytail simulation: chains of rigid segments hanging from the anchor
// bone, with springy joints, gravity, drag, the inertia of the moving
// character, pins that hold a chain's tip to another bone, keep-out springs
// around the root and collisions; and the skinning of its mesh to the
// segments. Each segment is a rod whose end point carries its mass; all
// segment matrices live in the anchor's local space (row 0 the unit axis,
// rows 1 and 2 the cross-section axes, row 3 the origin).
#pragma once

#include <vector>

#include "engine3d/cloth/clothsim.h"

class CPonytailSimulation : public CClothSimBase {
public:
    struct SSegment {
        D3DXMATRIX inverse;  // N_i
        D3DXVECTOR4 velocity;
        float rest, halfWidth, halfHeight, fourth;
        float stiffness[4];
        float damping[4];
        float twist;
        float mass;
        float inertia;
        float length;
    };
    struct SKeepOut {
        D3DXVECTOR4 point;
        DWORD segment;
        float k, c, rest;
    };
    // The per-step record of a segment (scratch).
    struct SRecord {
        D3DXVECTOR4 force;
        D3DXVECTOR4 normal;
        float torque;
        float a, b, c, d;
        DWORD contact;
    };

    ~CPonytailSimulation() override { Destroy(); }

    // Builds the simulation for a loaded ponytail file; false, with nothing
    // built, without a parameter block or with a frame index outside the
    // skeleton.
    bool SetUp(const BYTE* image, DWORD size, const CBoneConnector* connector, const SClothSimParam* params);
    void Destroy();
    void Step() override;
    void SetActive(BOOL flag) override;
    bool IsActive() const { return m_head.evaluatePatches != 0; }
    void Reset();
    void PlaceAtRest();
    void Integrate(float dt);
    // Writes the mesh vertices (position and normal) from the segments and
    // the bone skin groups; out holds the mesh's vertex count.
    void SkinMesh(SClothSkinnedVertex* out) const;

    const SPonytailLayout& GetLayout() const { return m_layout; }
    DWORD GetSegmentCount() const { return static_cast<DWORD>(m_segments.size()); }
    SSegment& GetSegment(DWORD i) { return m_segments[i]; }
    const D3DXMATRIX& GetSegmentMatrix(DWORD i) const { return m_matrices[i]; }
    D3DXMATRIX& MutableSegmentMatrix(DWORD i) { return m_matrices[i]; }
    // E_i = o_i + l_i e_i.
    D3DXVECTOR4 GetEndPoint(DWORD i) const;
    bool HasRelativeMatrices() const { return !m_relative.empty(); }
    const std::vector<SKeepOut>& GetKeepOuts() const { return m_keepOuts; }
    const D3DXMATRIX& GetTipMatrix(DWORD chain) const { return m_tips[chain]; }
    // The pinned chain's tip target for the current bone matrices.
    D3DXMATRIX TipTarget(DWORD chain) const;
    float GetDrag() const { return m_fDrag; }
    WORD GetCollisionsMode() const { return m_head.collisions; }
    bool WasOverStretched() const { return m_bOverStretch; }
    // Adds a keep-out spring's push to the segment's force.
    void ApplyKeepOutSpring(const SKeepOut& spring, SRecord* records) const;

private:
    void RebuildToward(DWORD i, const D3DXVECTOR4& point, float twistTangent);
    void ReaimAt(DWORD i, const D3DXVECTOR4& point);
    bool IsLastOfChain(DWORD i) const;
    void SolveChain(DWORD first, DWORD count, bool pinned);
    void LeftSides(DWORD first, DWORD count, bool pinned);
    void SubStep(float h, SAnchorStep& anchor, const D3DXMATRIX* targets);
    void Contacts(float h, const D3DXVECTOR4& anchorVelocity, const D3DXVECTOR4& omega);
    void AfterContact(DWORD chain, DWORD i);

    SPonytailLayout m_layout;
    std::vector<SSegment> m_segments;
    std::vector<D3DXMATRIX> m_matrices;
    std::vector<D3DXMATRIX> m_relative;
    std::vector<D3DXMATRIX> m_tips;
    std::vector<SKeepOut> m_keepOuts;
    std::vector<float> m_rows[4];
    float m_fDrag = 0.0f;
    float m_fSliding = 0.0f;
    SRecord* m_pRecords = nullptr;
    bool m_bOverStretch = false;
    std::vector<D3DXVECTOR4> m_chainTips;
};
