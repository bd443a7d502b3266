// Colliders of the cloth and ponytail simulations: ellipsoids, capped
// cylinders and half-spaces fixed to bones, placed in the simulation's anchor
// space, moved smoothly across the sub-steps of a frame, and the contact tests
// of particles and ponytail segments against them.
//
// A definition's local matrix (prepared at load) maps the unit shape onto the
// body: the unit sphere, the unit cylinder -1 < x < 1 with y^2 + z^2 < 1, or
// the half-space z < 0.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/cloth/clothdata.h"
#include "engine3d/cloth/clothscratch.h"
#include "win32/windef.h"

// A particle's contact record.
struct SClothContact {
    D3DXVECTOR4 normal;
    DWORD flag;
};
static_assert(sizeof(SClothContact) == 20);

// A placement with its unit frame and their inverses.
struct SColliderBlock {
    D3DXMATRIX unit;
    D3DXMATRIX inverseUnit;
    D3DXMATRIX placement;
    D3DXMATRIX inversePlacement;
    void Set(const D3DXMATRIX& m);
};

class CClothCollider {
public:
    CClothCollider(const SColliderDef* def, const CBoneConnector* connector);

    const SColliderDef* GetDefinition() const { return m_pDef; }
    const CBoneConnector* GetConnector() const { return m_pConnector; }
    bool IsEnabled() const { return m_wEnabled != 0; }
    void SetEnabled(bool on) { m_wEnabled = on ? 1 : 0; }
    const D3DXMATRIX& GetPlacement() const { return m_placement; }
    // The shape that takes part in tests (0, 1, 3), or COLLIDER_NONE.
    DWORD GetShape() const;

    // Rest placement: local x (bone's rest x inverse anchor rest).
    void Place(const D3DXMATRIX& inverseAnchorRest);
    // Current placement: local x (bone's matrix x inverse anchor); both
    // blocks take it.
    void PlaceCurrent(const D3DXMATRIX& inverseAnchor);

    // A step: the blocks take the placement, the motion to the new
    // placement is cut into n sub-steps, each sub-step advances, the step
    // ends on the new placement.
    void BeginStep();
    void PrepareSubSteps(int n, float dt, const D3DXMATRIX& inverseAnchor);
    void AdvanceSubStep();
    void EndStep() {}
    const SColliderBlock& GetCurrent() const { return *m_pCurrent; }
    const SColliderBlock& GetPrevious() const { return *m_pPrevious; }
    const D3DXMATRIX& GetMotion() const { return m_motion; }

    // Point push-out along the path from the previous to the current
    // placement; true when the point moved.
    bool PushOut(D3DXVECTOR4* point) const;
    // Point push-out along a direction; true when the point moved.
    bool PushOutAlong(D3DXVECTOR4* point, const D3DXVECTOR4& direction) const;
    // Particle contact: p with displacement *d (rewritten); on contact the
    // normal is written to the record and true returned.
    bool ParticleContact(const D3DXVECTOR4& p, D3DXVECTOR4* d, SClothContact* contact, float sliding) const;
    // Ponytail segment against ellipsoids and half-spaces: rewrites the
    // axis (row 0 of *segment) and the end velocity.
    bool SegmentContact(const D3DXVECTOR4& origin, D3DXMATRIX* segment, float length, D3DXVECTOR4* velocity,
                        D3DXVECTOR4* normal, float sliding, float inverseStep) const;
    // Ponytail segment box against ellipsoids: rewrites the segment matrix
    // and the angular velocity.
    bool SegmentBoxContact(D3DXMATRIX* segment, float length, float halfWidth, float halfHeight,
                           const D3DXVECTOR4& startVelocity, D3DXVECTOR4* omega, D3DXVECTOR4* normal, float sliding,
                           float inverseStep) const;

private:
    D3DXMATRIX m_placement;
    const SColliderDef* m_pDef;
    const CBoneConnector* m_pConnector;
    SColliderBlock m_blocks[2];
    SColliderBlock* m_pCurrent = &m_blocks[0];
    SColliderBlock* m_pPrevious = &m_blocks[1];
    D3DXMATRIX m_motion;
    WORD m_wRemaining = 0;
    WORD m_wEnabled = 1;
    float m_fSubStep = 0.0f;
};

// The rotation of the upper 3 x 3 of m cut to one n-th of its angle about the
// same axis (rows 0 to 2 rewritten; row 3 kept). n of 0 or 1 keeps it.
void ReduceRotation(D3DXMATRIX* m, int n);

// A point through a matrix (w = 1 in the product, the point's w kept) and a
// direction through its upper 3 x 3 (w kept).
D3DXVECTOR4 TransformPoint(const D3DXVECTOR4& p, const D3DXMATRIX& m);
D3DXVECTOR4 TransformVector(const D3DXVECTOR4& v, const D3DXMATRIX& m);
