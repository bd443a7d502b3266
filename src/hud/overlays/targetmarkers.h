// The markers of the 3D scene: the spinning model where the own character
// was ordered to walk (kind 5), the own ship's heading indicator (kind 6):
// an arrow along the shown heading, a spinning marker and four compass
// markers around the ship, which can animate a turn from one heading to
// another, and the scope over the command controller's target (kind 7). All
// are model objects drawn in the first lit pass.
#pragma once

#include <array>
#include <memory>

#include "d3d9/d3dx9.h"
#include "engine3d/models/motioncontroller.h"
#include "hud/overlays/accessory.h"

// The heading indicator's commands: show a heading, and animate a turn
// from one heading to another (sense 1 turns the other way round).
struct STurnTargetShow {
    float direction[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    DWORD value = 0;
};
struct STurnTargetTurn {
    float from[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float to[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    DWORD value = 0;
    int sense = 0;
};

// A marker model of the application's resources (model data, texture set
// and, when not 0, a looping motion); null when one of them is missing.
std::unique_ptr<CMotionModelObject> LoadMarkerModel(DWORD model, DWORD textures, DWORD motion);

class CMoveTarget : public CAccessory {
public:
    static constexpr DWORD kModel = 0x4000009, kTextures = 0x400001D, kMotion = 0x400003D;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice*) override {}
    void DrawSolid(C3DDevice* device) override;
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

    // Seconds of life left (0: hidden), the marked point and the model.
    float GetTime() const { return m_fTime; }
    const D3DXVECTOR4& GetPoint() const { return m_vPoint; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    const CMotionModelObject* GetModel() const { return m_pModel.get(); }

private:
    float m_fTime = 0.0f;
    D3DXVECTOR4 m_vPoint{0.0f, 0.0f, 0.0f, 1.0f};
    IAccessoryScene* m_pScene = nullptr;
    D3DXMATRIX m_world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::unique_ptr<CMotionModelObject> m_pModel;
};

class CTurnTarget : public CAccessory {
public:
    static constexpr int kModels = 6;
    static constexpr DWORD kModelBase = 0x4000001, kTextureBase = 0x4000015;
    // The sound of a heading shown while the indicator was hidden.
    static constexpr int kShowSound = 3339;
    // The own character's state flag under which only the arrow and the
    // spinning marker show.
    static constexpr DWORD kTwoModelsFlag = 0x400;

    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice*) override {}
    void DrawSolid(C3DDevice* device) override;
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

    void Show(const float direction[4], DWORD value);
    void Turn(const float from[4], const float to[4], DWORD value, int sense);
    void Finish();
    // One step of a turn (3 degrees, whatever the frame time); true when
    // the shown heading reached the goal.
    bool TurnStep();
    // The models drawn now: first index and count (count 0: none).
    void GetDrawnModels(int* first, int* count) const;

    float GetTime() const { return m_fTime; }
    float GetTurnTimer() const { return m_fTurnTimer; }
    const D3DXVECTOR4& GetShown() const { return m_vShown; }
    const D3DXMATRIX& GetWorld(int i) const { return m_world[size_t(i)]; }
    float GetSpin() const { return m_fSpin; }

private:
    IAccessoryScene* m_pScene = nullptr;
    std::array<std::unique_ptr<CMotionModelObject>, kModels> m_models;
    std::array<D3DXMATRIX, kModels> m_world{};
    float m_fSpin = 0.0f;
    D3DXVECTOR4 m_vShown{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR4 m_vGoal{0.0f, 0.0f, 1.0f, 0.0f};
    DWORD m_dwValue = 0;
    float m_fTime = -1.0f;
    float m_fTurnTimer = -1.0f;
    int m_nSense = 0;
};

// The scope over the command controller's target: a character that may be
// targeted outside the battles and card games, or a field object.
class CScopeTarget : public CAccessory {
public:
    static constexpr DWORD kSeaModel = 0x400000B, kSeaTextures = 0x400001F, kSeaMotion = 0x400003F;
    static constexpr DWORD kModel = 0x400000A, kTextures = 0x400001E, kMotion = 0x400003E;

    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice*) override {}
    void DrawSolid(C3DDevice* device) override;
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice*) override {}
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

    int GetShown() const { return m_nShown; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    const CMotionModelObject* GetModel() const { return m_pModel.get(); }

private:
    IAccessoryScene* m_pScene = nullptr;
    std::unique_ptr<CMotionModelObject> m_pModel;
    D3DXMATRIX m_world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int m_nShown = 0;
};

class CCoreCharacter;
class CCoreFieldObject;
// Where the scope marks a character (its plate anchor) and a field object:
// its point raised by its height (the second size), the whole height for
// the upright kinds 0 and 2, 0.6 of it for the others.
D3DXVECTOR4 GetScopePoint(const CCoreCharacter& character);
D3DXVECTOR4 GetObjectAnchorPoint(const CCoreFieldObject& object);

// The entry points: the move marker at a world point; the heading shown,
// a turn animated and the indicator let go.
void ShowMoveTarget(const float point[4]);
void ShowTurnTarget(const float direction[4], DWORD value);
void TurnTurnTarget(const float from[4], const float to[4], DWORD value, int sense);
void EndTurnTarget();
