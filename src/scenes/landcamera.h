// The camera of the land fields and buildings: it follows the own character
// at 450 to 1500 units with a pitch of -85 to 40 degrees, turns behind the
// character on request, keeps its view clear of the ground and the ground
// models, and runs the scripted moves of land battles and events.
#pragma once

#include "scenes/landcameraplace.h"
#include "scenes/scenecamera.h"

class CRyCharacter;

// What the camera asks of its scene beyond the ground: the eye height of
// the scene's model of the own character.
class ILandCameraScene : public ILandCameraGround {
public:
    virtual bool GetMyModelEyeHeight(float* height) = 0;
    // The back buffer's width over its height.
    virtual float GetBackBufferAspect() = 0;

protected:
    ~ILandCameraScene() = default;
};

class CLandSceneCamera : public CSceneCamera {
public:
    static constexpr float kMinDistance = 450.0f;
    static constexpr float kMaxDistance = 1500.0f;
    static constexpr float kMinPitch = -1.4835299f;  // -85 degrees
    static constexpr float kMaxPitch = 0.69813174f;  // 40 degrees
    static constexpr float kStartPitch = -0.34906587f;
    enum ETransition { FREE = 0, MOVING = 1, HOLDING = 2, RETURNING = 3 };

    CLandSceneCamera(CMainScene* scene, ILandCameraScene* host);

    float GetMinDistance() const override { return kMinDistance; }
    float GetMaxDistance() const override { return kMaxDistance; }
    // Zooms when Ctrl is not held; with Ctrl the wheel is not the camera's.
    int OnMouseWheel(UINT flags, int delta, int x, int y) override;
    // Keeps the pitch within -85 and 40 degrees, stops turning, skips the
    // next auto-follow when flag is 0 and ends a focus view.
    void SetAngles(const D3DXVECTOR4& angles, BOOL flag) override;
    void InitView() override;
    int ResetView() override;
    void Update(float elapsed) override;
    void StartTransition(float pitch, float distance, DWORD duration) override;
    void StartTransitionTo(const D3DXVECTOR4& endEye, const D3DXVECTOR4& lookPoint, DWORD duration) override;
    void EndTransition(DWORD duration) override;
    BOOL IsInTransition() const override { return m_nTransition == MOVING || m_nTransition == RETURNING; }

    // The land battle's views: two characters (kind 4) or one, for seconds.
    void FocusOnPair(int kind, int firstId, int secondId, float seconds);
    void SetFixedPoint(const D3DXVECTOR4& point) { m_fixedPoint = point; }
    void SetHoldTime(float seconds, int mode);
    void ClearHold();
    void SetHoldActive(BOOL active) { m_bHoldActive = active; }
    BOOL IsHoldOn() const { return m_bHoldOn; }

    int GetTransitionState() const { return m_nTransition; }
    float GetTurnSpeed() const { return m_fTurnSpeed; }
    BOOL IsKeepFollow() const { return m_bKeepFollow; }
    float GetFocusTimeLeft() const { return m_fFocusLeft; }
    const D3DXVECTOR4& GetFocusEye() const { return m_focusEye; }
    const D3DXVECTOR4& GetFocusTarget() const { return m_focusTarget; }

private:
    CRyCharacter* OwnCharacter() const;
    // The own character with its land controller, or null.
    CRyCharacter* ControlledCharacter() const;
    D3DXVECTOR4 LookAtPoint(CRyCharacter& own);
    float RaiseByEyeHeight(CRyCharacter& own);
    // The eye at the effective distance behind the target for the angles.
    D3DXVECTOR4 EyeFor(const D3DXVECTOR4& target, float pitch, float yaw, float roll, float distance) const;
    void Place(const D3DXVECTOR4& eye, const D3DXVECTOR4& target);
    void BeginMove(DWORD duration);
    void SaveToRecord() const;

    ILandCameraScene* m_pHost;
    float m_fTurnSpeed = -1.0f;
    D3DXVECTOR4 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    BOOL m_bKeepFollow = FALSE;
    int m_nTransition = FREE;
    DWORD m_dwTransitionStart = 0;
    DWORD m_dwTransitionLength = 0;
    D3DXVECTOR4 m_startEye{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_startDir{0.0f, 0.0f, -1.0f, 0.0f};
    D3DXVECTOR4 m_endEye{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_endDir{0.0f, 0.0f, -1.0f, 0.0f};
    int m_nFocusKind = 0;
    float m_fFocusLeft = 0.0f;
    float m_fFocusTime = 0.0f;
    float m_fFocusHeight = 0.0f;
    D3DXVECTOR4 m_focusEye{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_focusTarget{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_focusDir{0.0f, 0.0f, -1.0f, 0.0f};
    float m_fHoldLeft = 0.0f;
    float m_fHoldLength = 0.0f;
    D3DXVECTOR4 m_fixedPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int m_nHoldMode = 0;
    BOOL m_bHoldOn = FALSE;
    BOOL m_bHoldActive = FALSE;
};
