// The cloth simulation: a mass-spring sheet whose fixed vertices follow the
// character's skeleton and whose free vertices swing under gravity, the
// character's motion, wind and drag, keep their threads from stretching and
// slide over colliders. It runs in the local space of its anchor frame; the
// drawn mesh takes its positions and normals straight from the particle
// arrays.
//
// CClothSimBase holds what the cloth and the ponytail share: the simulation
// head, the anchor and its motion limits, the collider list and the stepping
// with a frame time.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/cloth/clothcollider.h"
#include "engine3d/cloth/clothdata.h"
#include "engine3d/cloth/clothscratch.h"
#include "win32/windef.h"

// The head both simulations begin with.
struct SClothSimHead {
    const BYTE* header = nullptr;  // the loaded file
    const CBoneConnector* connector = nullptr;
    WORD reserved[2] = {0, 0};
    WORD userValue = 0;
    WORD subSteps = 1;
    float timeStep = 0.0f;
    float warmUp = 0.0f;
    float warmUpStep = 0.0f;
    DWORD resetPending = 0;
    WORD evaluatePatches = 1;  // the ponytail's active flag
    WORD active = 1;           // the ponytail sets it and does not read it
    WORD collisions = 0;
    WORD integrator = 2;
    float stretch = 0.0f;
    float motionScale = 1.0f;
};

// The anchor limits on squared sizes: a jump (units), reset and rigid-carry
// accelerations (linear, angular).
inline constexpr float kAnchorJumpLimit2 = 10000.0f;
inline constexpr float kAnchorResetLinear2 = 36000.0f * 36000.0f;
inline constexpr float kAnchorResetAngular2 = 7994380.0f;
inline constexpr float kAnchorRigidLinear2 = 15680.0f * 15680.0f;
inline constexpr float kAnchorRigidAngular2 = 773777.0f;
// At most this many warm-up steps run after a reset.
inline constexpr int kMaxWarmUpSteps = 10000;

class CClothSimBase {
public:
    CClothSimBase() = default;
    virtual ~CClothSimBase() = default;
    CClothSimBase(const CClothSimBase&) = delete;
    CClothSimBase& operator=(const CClothSimBase&) = delete;

    SClothSimHead& GetHead() { return m_head; }
    const SClothSimHead& GetHead() const { return m_head; }
    bool IsSetUp() const { return m_head.header != nullptr; }

    // One step with the current time step and sub-step count.
    virtual void Step() = 0;
    virtual void SetActive(BOOL flag) = 0;
    void RequestReset() { m_head.resetPending = 1; }
    void SetMotionScale(float scale) { m_head.motionScale = scale; }
    // One step with a frame time: above 0.000001 the time step becomes dt
    // and the sub-step count n x dt / time step + 0.5 (at least 1) for this
    // step only; else the simulation's own.
    void Update(float dt);

    // The collider list.
    const std::vector<std::unique_ptr<CClothCollider>>& GetColliderList() const { return m_colliders; }
    // An instance of each definition of the own file with the key.
    void AddColliders(const CBoneConnector* connector, int key);
    void RemoveColliders(int key);
    // One instance of a definition (none twice); null when its bone is not
    // in the skeleton.
    CClothCollider* AddCollider(const SColliderDef* def, const CBoneConnector* connector);
    void AddCollidersFrom(const CClothCollisionData* collision, const CBoneConnector* connector, int key);
    void RemoveCollider(const SColliderDef* def);
    void ClearColliders() { m_colliders.clear(); }
    void EnableColliders(int key, BOOL flag);
    bool AnyColliderEnabled() const;

    const D3DXMATRIX& GetAnchorMatrix() const { return m_anchor; }
    const D3DXMATRIX& GetInverseAnchor() const { return m_inverseAnchor; }
    const D3DXVECTOR4& GetAnchorVelocity() const { return m_anchorVelocity; }
    const D3DXVECTOR4& GetAnchorAngularVelocity() const { return m_anchorOmega; }
    void SetWind(const D3DXVECTOR4& wind) { m_wind = D3DXVECTOR4(wind.x, wind.y, wind.z, 0.0f); }
    const D3DXVECTOR4& GetGravity() const { return m_gravity; }
    DWORD GetAnchorFrame() const { return m_dwAnchorFrame; }
    // The anchor from the connector's bone matrix, and its inverse.
    void RefreshAnchor() { FetchAnchor(); }

protected:
    // The anchor's motion over one step, in the anchor's local space.
    struct SAnchorStep {
        D3DXVECTOR4 gravity;   // g'
        D3DXVECTOR4 wind;      // w' (relative wind)
        D3DXVECTOR4 velocity;  // v'
        D3DXVECTOR4 omega;     // omega'
        D3DXVECTOR4 accel;     // a'
        D3DXVECTOR4 alpha;     // alpha'
    };
    // Fetches the anchor; false (nothing changed beyond the anchor) when the
    // anchor jumped or accelerated past the reset limits.
    bool AdvanceAnchor(float dt, int n, SAnchorStep* out);
    // Anchor tracking only: velocities from the change over the time step.
    void TrackAnchor();
    void FetchAnchor();
    void ClearAnchorVelocities();
    // Common set-up: the head from the parameter block, the collider list
    // and the frame checks. False when a frame index is not in the skeleton.
    void SetUpHead(const BYTE* header, const CBoneConnector* connector, const SClothSimParam& params);
    bool SetUpColliders(const SColliderDef* defs, DWORD count);
    void ReleaseColliders();
    // Placements for the current anchor, or for the anchor's rest pose.
    void PlaceCollidersCurrent();
    void PlaceCollidersAtRest();
    // The warm-up steps after a reset: 0 without a warm-up, a duration
    // above 0 with a step of 0 or less included.
    int WarmUpSteps() const;

    SClothSimHead m_head;
    DWORD m_dwAnchorFrame = 0;
    const SColliderDef* m_pOwnDefs = nullptr;
    DWORD m_dwOwnDefs = 0;
    D3DXMATRIX m_anchor{};
    D3DXMATRIX m_inverseAnchor{};
    D3DXVECTOR4 m_anchorVelocity{0, 0, 0, 0};
    D3DXVECTOR4 m_anchorOmega{0, 0, 0, 0};
    D3DXVECTOR4 m_gravity{0, 0, 0, 0};
    D3DXVECTOR4 m_wind{0, 0, 0, 0};
    std::vector<std::unique_ptr<CClothCollider>> m_colliders;
    bool m_bScratchUser = false;
    bool m_bResetting = false;
};

// One piece of cloth.
class CClothSimulation : public CClothSimBase {
public:
    struct SSpring {
        DWORD a, b;
        float k, c, rest;
    };
    struct SBend {
        DWORD b, a, w1, w2;
        float k, c;
    };
    struct SVertexRecord {
        D3DXVECTOR4 dirB, dirA;
        float lenB, lenA;
        DWORD index;
        const SClothNeighbour* neighbour;
    };
    struct SChain {
        std::vector<DWORD> vertices;
        DWORD flags = 0;  // bit 0 first vertex fixed, bit 1 last vertex fixed
        bool alongA = true;
    };

    ~CClothSimulation() override { Destroy(); }

    // Builds the simulation for a loaded cloth file with its skeleton and a
    // parameter block (null: the file's own). False, with nothing built,
    // when there is no parameter block or a frame index is not in the
    // skeleton.
    bool SetUp(const BYTE* image, DWORD size, const CBoneConnector* connector, const SClothSimParam* params);
    void Destroy();
    void Step() override;
    void SetActive(BOOL flag) override;
    void Reset();
    void PlaceAtRest();

    const SClothLayout& GetLayout() const { return m_layout; }
    DWORD GetParticleCount() const { return static_cast<DWORD>(m_positions.size()); }
    const D3DXVECTOR4* GetPositions() const { return m_positions.data(); }
    const D3DXVECTOR4* GetNormals() const { return m_normals.data(); }
    const D3DXVECTOR4* GetVelocities() const { return m_velocities.data(); }
    D3DXVECTOR4* MutablePositions() { return m_positions.data(); }
    D3DXVECTOR4* MutableVelocities() { return m_velocities.data(); }
    const std::vector<SSpring>& GetSprings() const { return m_springs; }
    const std::vector<SBend>& GetBends() const { return m_bends; }
    const std::vector<SChain>& GetChains() const { return m_chains; }
    const std::vector<SVertexRecord>& GetVertexRecords() const { return m_records; }
    bool IsFixed(DWORD particle) const;
    D3DXVECTOR4 RestPosition(DWORD particle) const;
    // The fixed particles' skinned targets (positions and normals) for the
    // current bone matrices.
    void SkinFixed(D3DXVECTOR4* meshTargets, D3DXVECTOR4* meshNormals);
    // The edge directions and lengths of every vertex; the index of the first
    // vertex that breaks the stretch limits, or -1.
    int UpdateEdges();
    // A tension solve of a chain and its addition to the accelerations, and
    // the velocity correction of a chain.
    void SolveTension(const SChain& chain, float h);
    void CorrectVelocities(const SChain& chain, float h);
    void ProjectChains(float h);
    void ComputeFreeNormals();
    void EvaluatePatches();
    // The integration of one step: dt in n sub-steps, Euler for kind 1.
    void Integrate(float dt, int n, bool euler);
    float GetNormalDrag() const { return m_fNormalDrag; }
    float GetDrag() const { return m_fDrag; }
    float GetSliding() const { return m_fSliding; }
    int GetLastStepSubSteps() const { return m_nLastSubSteps; }

private:
    void AddSpring(int a, int b, float strength);
    void AddBend(int b, int a, int w1, int w2, float strength);
    void ProjectAlong(const SChain& chain, float h);
    void PlaceByNeighbours(const SChain& chain, bool crossBefore, float h);
    void MoveKeepingVelocity(DWORD start, DWORD end, const D3DXVECTOR4& target, float rest, float h);
    void PushOutFree();
    void StepBody(float dt, int n, bool euler);

    SClothLayout m_layout;
    std::vector<D3DXVECTOR4> m_positions, m_normals, m_velocities;
    float m_fNormalDrag = 0.0f, m_fDrag = 0.0f, m_fSliding = 0.0f;
    D3DXVECTOR4* m_pAccel = nullptr;       // per-step scratch
    SClothContact* m_pContacts = nullptr;  // per-step scratch
    std::vector<SVertexRecord> m_records;
    std::vector<SChain> m_chains;  // first direction, then second
    std::vector<SSpring> m_springs;
    std::vector<SBend> m_bends;
    std::vector<D3DXVECTOR4> m_targets;
    int m_nLastSubSteps = 0;
};
