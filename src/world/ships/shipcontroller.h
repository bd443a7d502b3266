// The controller of every ship model: each frame it plays the ship's motion,
// places the ship at its character's position and heading, floats it on the
// water (heave, pitch and roll from the water heights under bow, stern and
// both sides, and the sinking level), measures its velocity, creaks the
// player's own hull, and then moves the sails and flags.
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/models/motioncontroller.h"

class CRyCharacter;
class CRyShipModel;

// The scene a ship floats in: it answers the height of the sea at a point.
class IShipScene {
public:
    virtual float GetWaterHeight(float x, float z) = 0;

protected:
    ~IShipScene() = default;
};

// The floating state a ship model keeps. The first five vectors hold pitch
// in their first component and roll in their third.
struct SShipFloatState {
    static constexpr float kAngleLimit = 0.5f;
    static constexpr float kLongestStep = 0.2f;

    // Roll lever, keel depth, pitch lever.
    D3DXVECTOR4 levers{1.0f, 1.0f, 1.0f, 0.0f};
    // Pitch inertia, 1, roll inertia.
    D3DXVECTOR4 inertias{1.0f, 1.0f, 1.0f, 0.0f};
    D3DXVECTOR4 dampings{2.0f, 2.0f, 2.0f, 0.0f};
    D3DXVECTOR4 rates{0.0f, 0.0f, 0.0f, 0.0f};
    // Radians, within -0.5 to 0.5.
    D3DXVECTOR4 angles{0.0f, 0.0f, 0.0f, 0.0f};
    float heaveDamping = 5.0f;
    float heaveVelocity = 0.0f;
    float gravity = 980.0f;
    // 0 afloat, up to 2 sunk.
    float sinkLevel = 0.0f;
    // The bow's height above the water last frame.
    float bowClearance = 0.0f;
    float creakTimer = 0.0f;
    // During a frame the world matrix before it; between frames the change
    // of the world matrix per second.
    D3DXMATRIX velocity{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    // Rates, angles and heave velocity to 0.
    void ClearMotion();
    // The levers and inertias of a hull's box: half its width for the
    // levers, its depth below 0 for the keel, the squared half width for the
    // inertias. A value below 1 keeps 1 (a hull wholly above its origin or
    // without width would divide by zero).
    void SetHullBox(const D3DXVECTOR4& minimum, const D3DXVECTOR4& maximum);
    // The velocity: the translation row of the velocity matrix.
    D3DXVECTOR4 GetVelocity() const { return {velocity._41, velocity._42, velocity._43, 0.0f}; }
};

class CRyShipModelController : public CMotionModelController {
public:
    // The own ship creaks every 3 s once it runs faster than these.
    static constexpr float kCreakPeriod = 3.0f;
    static constexpr float kCreakSlow = 500.0f, kCreakFast = 2000.0f, kCreakFastest = 4000.0f;
    enum { SOUND_CREAK_SLOW = 262, SOUND_CREAK_FAST = 264, SOUND_CREAK_FASTEST = 266 };
    // Placements farther apart than this (squared) are a jump.
    static constexpr float kJumpSquared = 1e8f;
    // The owner's state key that doubles the motion's speed.
    static constexpr WORD kFastMotionKey = 102;
    // Bit 6 of the owner's trouble flags: the ship lists, half sunk.
    static constexpr DWORD kTroubleListing = 0x40;

    // Clears the ship's angular state and heave velocity.
    void Attach(CModelObject* model) override;
    // Lets go of the owner, and the owner of its ship.
    void Detach(CModelObject* model) override;
    void Update(CModelObject* model, float elapsed) override;

    void SetScene(IShipScene* scene) { m_pScene = scene; }
    IShipScene* GetScene() const { return m_pScene; }
    void SetOwner(CRyCharacter* owner) { m_pOwner = owner; }
    CRyCharacter* GetOwner() const { return m_pOwner; }

private:
    void Float(CRyShipModel& ship, CRyCharacter& owner, float elapsed);

    IShipScene* m_pScene = nullptr;
    CRyCharacter* m_pOwner = nullptr;
};
