// The port scene (scene 14): the player's ship in a harbour, seen from a
// fixed camera, with the harbour's ground objects, sky, calm ocean and the
// ships of the characters present; its lights, fogs, sky and water come
// from the harbour's environment file.
#pragma once

#include <memory>
#include <vector>

#include "scenes/fieldworld.h"
#include "scenes/mainscene.h"

class CPortScene;

class CPortRenderer : public CMainRenderer {
public:
    explicit CPortRenderer(CPortScene* scene);
    void Prepare() override;
    void Render() override;

private:
    CPortScene* m_pPort;
};

class CPortScene : public CMainScene {
    DECLARE_DYNCREATE(CPortScene)
public:
    // The request of the field ready.
    enum { COMPANY_CATEGORY = 20, COMPANY_MEMBER_IDS = 4 };
    // The overlay mask the harbour attaches at world creation.
    enum : DWORD { OVERLAY_MASK = 31 };

    CPortScene();
    ~CPortScene() override;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    void End() override;
    int CreateWorld() override;
    void UpdateWorld(float elapsed) override;
    int Render3D(C3DDevice* device) override;
    int BeginRender(C3DDevice* device) override;
    int IntersectGround(const SPickRay&, D3DXVECTOR4*) override { return 0; }
    float GetGroundHeight(float, float) override { return 0.0f; }
    int PickGround(POINT, D3DXVECTOR4*) override { return 0; }
    void OnFieldReady() override;
    // The harbour's ocean anew.
    int CreateOcean(C3DDevice* device);
    int RecreateOcean(C3DDevice* device) override { return CreateOcean(device); }

    CHarbourEnvironment& GetEnvironment() { return m_env; }
    CRyGround* GetGround() const override { return m_pGround.get(); }
    COcean* GetOcean() const { return m_pOcean.get(); }

private:
    C3DDevice* m_pDevice = nullptr;
    CHarbourEnvironment m_env;
    std::unique_ptr<CRyGround> m_pGround;
    COceanPtr m_pOcean;
};
