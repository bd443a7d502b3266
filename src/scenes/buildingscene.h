// The building scene (scene 13): the inside of a building. It works as the
// land scene without sky, fog, ocean or lens flare: it clears the whole
// picture every frame, its three lights come from the environment file, and
// the lamps and fires placed in it light the characters near them.
#pragma once

#include <memory>

#include "scenes/buildinglights.h"
#include "scenes/landscene.h"

class CBuildingScene;

class CBuildingRenderer : public CMainRenderer {
public:
    explicit CBuildingRenderer(CBuildingScene* scene);
    void Prepare() override;
    void Render() override;

private:
    CBuildingScene* m_pBuilding;
    std::vector<C3DObject*> m_lit;
    std::vector<C3DObject*> m_plain;
};

class CBuildingScene : public CGroundScene {
    DECLARE_DYNCREATE(CBuildingScene)
public:
    // The overlay mask the building attaches at world creation.
    enum : DWORD { OVERLAY_MASK = 191 };

    CBuildingScene();
    ~CBuildingScene() override;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    int CreateWorld() override;
    void UpdateWorld(float elapsed) override;
    // The flicker step, then the main scene's.
    int BeginRender(C3DDevice* device) override;
    // Colour, depth and stencil, always.
    int ClearTarget(C3DDevice* device) override;
    void SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float intensity) override;
    void OnFieldReady() override;

    // The building's lights on the device (0 to 2) and off (3 to 7 too).
    void SetLighting(C3DDevice* device, BOOL on);
    BOOL IsLightingOn() const { return m_bLighting; }
    using CGroundScene::GetLight;
    const CParallelLight& GetLight(int index) const { return m_lights[index]; }
    CBuildingLights& GetPointLights() { return m_pointLights; }
    CShadow* GetShadow() const { return m_pShadow.get(); }

private:
    CParallelLight m_lights[3];
    CBuildingLights m_pointLights;
    std::unique_ptr<CShadow> m_pShadow;
    BOOL m_bLighting = FALSE;
};
