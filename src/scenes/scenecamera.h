// The base of the field scenes' cameras: a camera that orbits a target at a
// distance and with angles (pitch, yaw, roll and a fourth value the derived
// cameras pass along), zooms within limits and answers the scene's input.
// Each field scene makes one in its Create and makes it the device's
// current camera; the land, building, sea and port cameras derive from it
// and place themselves in Update every frame.
//
// What the scenes call: Update each frame; InitView when the field becomes
// ready; ResetView on the Home key and on a right click without a drag;
// OnMouseWheel on the wheel; Rotate while the right button drags.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "win32/windef.h"

class CMainScene;

class CSceneCamera : public CCamera {
public:
    static constexpr float kFieldOfView = 0.6981317f;  // 40 degrees
    static constexpr float kNear = 50.0f;
    static constexpr float kFar = 100000.0f;
    static constexpr float kStartDistance = 1000.0f;
    // One wheel notch changes the distance by this share of it.
    static constexpr float kZoomPerNotch = 0.04f;

    // Distance 1000, angles 0, the engine camera's default eye, target and
    // up; a 40-degree view of aspect 1 from 50 to 100000.
    explicit CSceneCamera(CMainScene* scene);
    ~CSceneCamera() override = default;

    // distance += change, then limited to [GetMinDistance, GetMaxDistance]
    // (the maximum checked first).
    void Zoom(float change) override;

    // The start view of the field; nothing here.
    virtual void InitView() {}
    virtual void SetDistance(float distance) { m_fDistance = distance; }
    // Adds the deltas to the angles, wraps each into (-pi, pi] and hands
    // them to SetAngles with the keep-follow flag.
    virtual void Rotate(const D3DXVECTOR4& delta, BOOL keepFollow);
    // Places the camera for the frame.
    virtual void Update(float elapsed) = 0;
    // With Ctrl held (MK_CONTROL) the distance changes by 4 % a notch,
    // towards the target for a forward turn; 1 when handled.
    virtual int OnMouseWheel(UINT flags, int delta, int x, int y);
    // 1 when the view was reset; the base has nothing to reset.
    virtual int ResetView() { return 0; }
    virtual float GetMinDistance() const { return kStartDistance; }
    virtual float GetMaxDistance() const { return kStartDistance; }
    // Scripted moves of the derived cameras; nothing here.
    virtual void StartTransitionTo(const D3DXVECTOR4& endEye, const D3DXVECTOR4& lookPoint, DWORD duration);
    virtual void StartTransition(float pitch, float distance, DWORD duration);
    virtual void EndTransition(DWORD duration);
    virtual BOOL IsInTransition() const { return FALSE; }
    // An event's move of the camera, or its return, runs.
    BOOL IsEventCameraMoving() const { return IsInTransition(); }
    // The event's moves: to an eye looking at a target, a swing around the
    // own character at a pitch and distance, and back to the normal view.
    void MoveEventCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, DWORD ms)
    {
        StartTransitionTo(D3DXVECTOR4(eyeX, eyeY, eyeZ, 1.0f), D3DXVECTOR4(targetX, targetY, targetZ, 1.0f), ms);
    }
    void OrbitEventCamera(float pitch, float distance, DWORD ms) { StartTransition(pitch, distance, ms); }
    void RestoreEventCamera(DWORD ms) { EndTransition(ms); }
    // Whether the game core holds the player's own character.
    virtual BOOL HasCharacter() const;
    virtual void SetAngles(const D3DXVECTOR4& angles, BOOL keepFollow);

    CMainScene* GetScene() const { return m_pScene; }
    float GetDistance() const { return m_fDistance; }
    const D3DXVECTOR4& GetAngles() const { return m_angles; }
    void SetAspect(float aspect) { m_aspect = aspect; }

protected:
    CMainScene* m_pScene;
    float m_fDistance = kStartDistance;
    D3DXVECTOR4 m_angles{0.0f, 0.0f, 0.0f, 0.0f};
};

// An angle wrapped into (-pi, pi]: above pi it loses 2 pi, at or below -pi
// it gains 2 pi (once: the scenes turn by less than a full turn a step).
float WrapSceneAngle(float angle);
