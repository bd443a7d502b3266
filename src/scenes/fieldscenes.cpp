#include "scenes/fieldscenes.h"

#include "engine3d/device.h"
#include "scenes/magicmanager.h"
#include "scenes/scenecamera.h"

IMPLEMENT_DYNCREATE(CSeaScene, CMainScene)

namespace {

// The field cameras of the land, sea, building and port scenes are not
// built yet: this one keeps the view the camera base set up.
class CLeastFieldCamera : public CSceneCamera {
public:
    using CSceneCamera::CSceneCamera;
    void Update(float) override {}
};

}  // namespace

int CSeaScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    SetCamera(new CLeastFieldCamera(this));
    const int result = CMainScene::Create(device, frame, parameter);
    if (!result) return 0;
    GetEffectManager(0).SetCopyCapacity(COPY_EFFECT_SLOTS, 0);
    m_flash.Create(device);
    m_flash.SetColor(D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f));
    return result;
}

int CSeaScene::CreateWorld()
{
    if (!CMainScene::CreateWorld()) return 0;
    SetRenderer(std::make_unique<CMainRenderer>(this));
    return 1;
}

int CSeaScene::Update(float elapsed)
{
    const int result = CMainScene::Update(elapsed);
    GetMagicManager().Update(elapsed);
    m_flash.Step(elapsed);
    return result;
}

int CSeaScene::Render3D(C3DDevice* device)
{
    CMainScene::Render3D(device);
    if (BeginDeviceScene(device)) {
        m_flash.Render(device, 1);
        device->GetDevice()->EndScene();
    }
    return 1;
}

void CSeaScene::OnScreenSizeChange(int width, int height)
{
    CMainScene::OnScreenSizeChange(width, height);
    m_flash.SetRect(0, 0, width, height);
}
