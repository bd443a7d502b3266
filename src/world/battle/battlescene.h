// What the battle effects and the mines ask of the sea scene they run in:
// its camera's watched target and hit reaction, its effect manager, its
// 3D sound and the water height. The sea scene implements it and hands
// itself to the scheduler when it starts.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class CEffectObject;

class IBattleScene {
public:
    virtual LONG GetWatchedTarget() = 0;
    virtual void SetWatchedTarget(LONG id) = 0;
    virtual int GetCameraReaction() = 0;
    virtual void SetCameraReaction(int state, float strength) = 0;
    virtual void PostBattleEffect(int effect, const D3DXMATRIX& transform) = 0;
    virtual void PlayBattleSound3D(int sound, const D3DXVECTOR4& point) = 0;
    // A running effect of the scene for an owner (a mine's marker).
    virtual CEffectObject* CreateBattleEffect(int effect, const void* owner) = 0;
    // The water height at a place; FALSE without an ocean.
    virtual BOOL GetBattleWaterHeight(float x, float z, float* height) = 0;

protected:
    ~IBattleScene() = default;
};
