// The sea scene's camera: a third-person camera that orbits the player's
// ship at a distance, pitch and yaw, keeps above the sea and the coast,
// turns itself behind the ship on request, remembers its view from one sea
// scene to the next (and in the client record), and runs two short timed
// moves that ship effects start: looking past the player's ship at another
// ship, and orbiting a ship.
#pragma once

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/pathspline.h"
#include "scenes/scenecamera.h"
#include "win32/windef.h"

// What the camera needs to know of a character's ship.
struct SSeaCameraSubject {
    D3DXVECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // The facing (x, z), y 0.
    D3DXVECTOR4 heading{0.0f, 0.0f, 1.0f, 0.0f};
    // A ship model whose data has loaded, and its bounding box.
    bool modelLoaded = false;
    D3DXVECTOR4 boxMin{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 boxMax{0.0f, 0.0f, 0.0f, 1.0f};
};

// What the camera asks of its scene (the sea scene answers).
class ISeaCameraHost {
public:
    // The ship of a character (id 0: the own character); false when it is
    // not there.
    virtual bool GetCameraSubject(DWORD characterId, SSeaCameraSubject& out) const = 0;
    // Where the command controller's target (else its second target) is;
    // false without one.
    virtual bool GetCameraAimPoint(D3DXVECTOR4& out) const = 0;
    // The previous field was an open-sea field.
    virtual bool CameFromOpenSea() const = 0;
    // The higher of the sea surface and the coast at (x, z).
    virtual float GetCameraGroundHeight(float x, float z) = 0;
    // The sea surface alone.
    virtual float GetSeaSurfaceHeight(float x, float z) = 0;
    // The segment meets the coast.
    virtual bool IntersectCameraSegment(const D3DXVECTOR4& from, const D3DXVECTOR4& to) = 0;
    // The camera's far plane changed.
    virtual void ApplyFarDistance() = 0;

protected:
    ~ISeaCameraHost() = default;
};

// The view every sea camera starts from and leaves behind.
struct SSeaCameraView {
    float distance = 14000.0f;
    float pitch = -0.13962634f;
    float yaw = 0.0f;
    float roll = 0.0f;
    float spare = 0.0f;
};

// The holder of that view: the application owns one, a test its own.
class CSeaCameraShare : public CCurrentContext<CSeaCameraShare> {
public:
    SSeaCameraView view;
};

class CSeaSceneCamera : public CSceneCamera {
public:
    static constexpr float kMinPitch = -1.553343f;
    static constexpr float kMaxPitch = 0.2617994f;
    static constexpr float kMaxDistance = 40000.0f;
    static constexpr float kMinDistance = 6000.0f;
    static constexpr float kNear = 1000.0f;
    static constexpr float kClearance = 500.0f;
    static constexpr float kOrbitSeconds = 2.5f;
    // How far above the player's position the camera looks while the ship
    // model is not loaded.
    static constexpr float kDefaultFocusHeight = 1000.0f;
    enum { MOVE_NONE = 0, MOVE_LOOK_AT = 1, MOVE_ORBIT = 2 };

    CSeaSceneCamera(CMainScene* scene, ISeaCameraHost* host);

    void InitView() override;
    void Update(float elapsed) override;
    int OnMouseWheel(UINT flags, int delta, int x, int y) override;
    int ResetView() override;
    float GetMinDistance() const override;
    float GetMaxDistance() const override { return kMaxDistance; }
    BOOL HasCharacter() const override;
    void SetAngles(const D3DXVECTOR4& angles, BOOL keepFollow) override;

    void StartLookAt(DWORD characterId, DWORD durationMs);
    void StartOrbit(DWORD characterId, DWORD durationMs, float parameter);
    bool IsTimedMoveRunning() const { return m_nMoveKind != MOVE_NONE && m_dwMoveTarget != 0 && m_fMoveTime > 0.0f; }

    // The field of view and far plane of options "seafov" and "seafar".
    static float FieldOfViewFor(int option);
    static float FarDistanceFor(int option);
    // The view shared by all sea cameras.
    static SSeaCameraView& SharedView();

    // The character the camera watches in a sea battle (the target of the
    // own shot) and its reaction to hits on it: state 0 none, 1 running,
    // 2 held; the strength of the running one.
    LONG GetWatchedTarget() const { return m_nWatchedTarget; }
    void SetWatchedTarget(LONG id) { m_nWatchedTarget = id; }
    int GetReactionState() const { return m_nReaction; }
    float GetReactionStrength() const { return m_fReactionStrength; }
    void SetReaction(int state, float strength)
    {
        m_nReaction = state;
        m_fReactionStrength = strength;
    }

    bool IsFollowing() const { return m_bFollowing; }
    float GetPreferredPitch() const { return m_fPreferredPitch; }
    float GetAutoTurnRate() const { return m_fAutoTurnRate; }
    int GetMoveKind() const { return m_nMoveKind; }
    float GetMoveTimeLeft() const { return m_fMoveTime; }
    const CPathSpline& GetEyePath() const { return m_eyePath; }
    const CPathSpline& GetLookPath() const { return m_lookPath; }

private:
    void ApplyProjection();
    D3DXVECTOR4 EyeFor(const D3DXVECTOR4& focus, float pitch) const;
    // The direction the auto-turn aims at (the player's heading without a
    // target).
    float AimYaw(const SSeaCameraSubject& own) const;
    // Lifts the pitch while the lower edge of the near plane would dip under
    // the sea or the coast; true when it acted.
    bool CorrectForObstacles(const D3DXVECTOR4& focus);
    // Both ends of the near plane's lower edge and their midpoint.
    void NearEdge(D3DXVECTOR4& left, D3DXVECTOR4& right, D3DXVECTOR4& middle) const;
    bool IsEyeFree(const D3DXVECTOR4& eye, const D3DXVECTOR4& focus);
    bool StepTimedMove();
    void CancelTimedMove();

    ISeaCameraHost* m_pHost;
    CPathSpline m_eyePath;
    CPathSpline m_lookPath;
    bool m_bFollowing = false;
    bool m_bShipSeen = false;
    DWORD m_dwMoveTarget = 0;
    LONG m_nWatchedTarget = 0;
    int m_nReaction = 0;
    float m_fReactionStrength = 0.0f;
    float m_fMoveTime = 0.0f;
    int m_nMoveKind = MOVE_NONE;
    float m_fAutoTurnRate = 0.0f;
    float m_fPreferredPitch = 0.0f;
};
