#include "scenes/basescene.h"

#include "draw2d/drawmanagers.h"
#include "engine3d/device.h"
#include "game/affairstack.h"
#include "ui/blackout.h"
#include "game/model/commandcontroller.h"

IMPLEMENT_DYNCREATE(CBaseScene, CGameScene)
IMPLEMENT_DYNCREATE(CMainScene, CBaseScene)
IMPLEMENT_DYNCREATE(CLandScene, CMainScene)
IMPLEMENT_DYNCREATE(CSeaScene, CMainScene)
IMPLEMENT_DYNCREATE(CBuildingScene, CMainScene)
IMPLEMENT_DYNCREATE(CPortScene, CMainScene)
IMPLEMENT_DYNCREATE(CEndLogoScene, CBaseScene)
IMPLEMENT_DYNCREATE(CEndConnectScene, CBaseScene)
IMPLEMENT_DYNCREATE(CErrorScene, CBaseScene)

BOOL CBaseScene::s_bInterfaceHidden = FALSE;

int CBaseScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_bReady = CGameScene::Create(device, frame, parameter);
    if (device) device->SetCamera(nullptr);
    return m_bReady;
}

int CBaseScene::Destroy()
{
    m_bReady = 0;
    return CGameScene::Destroy();
}

void CBaseScene::Start(int parameter)
{
    CGameScene::Start(parameter);
    CCommandController* controller = GetCommandController();
    controller->Detach(controller->GetScene());
}

int CMainScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (CRyGraphicManager* graphics = GetRyGraphicManager()) graphics->SetSceneSet(2);
    return CBaseScene::Create(device, frame, parameter);
}

int CEndLogoScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (CRyGraphicManager* graphics = GetRyGraphicManager()) graphics->SetSceneSet(3);
    return CBaseScene::Create(device, frame, parameter);
}

int CErrorScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    // A cache that does not open shows no stills.
    OpenStillCaches7To8();
    return CBaseScene::Create(device, frame, parameter);
}

int CErrorScene::Destroy()
{
    CloseStillCaches7To8();
    return CBaseScene::Destroy();
}

void CMainScene::Start(int parameter)
{
    // The main scene attaches the command controller where the other scenes
    // detach it, so it passes over the base scene's start.
    CGameScene::Start(parameter);  // NOLINT(bugprone-parent-virtual-call)
    GetCommandController()->Attach(this);
}

void CMainScene::End()
{
    GetCommandController()->Detach(this);
    GetBlackoutControl().Stop();
    CBaseScene::End();
}

int CMainScene::Update(float elapsed)
{
    const int result = CBaseScene::Update(elapsed);
    GetCommandController()->OnFrame(elapsed);
    GetAffairStack().ProcessAffairs();
    GetBlackoutControl().Update();
    return result;
}

int CMainScene::Render(C3DDevice* device)
{
    const int result = CBaseScene::Render(device);
    GetCommandController()->Draw(IsInterfaceHidden());
    return result;
}

int CMainScene::OnLButtonDown(UINT, int x, int y) { return GetCommandController()->OnButtonDown({x, y}); }

int CMainScene::OnLButtonUp(UINT, int x, int y) { return GetCommandController()->OnButtonUp({x, y}); }

int CMainScene::OnMouseMove(UINT, int, int)
{
    // The hover follows the cursor; the move goes on to the scene.
    GetCommandController()->TickButtons();
    return 0;
}

void CBaseScene::PrepareFrame() { GetCursorManager().SetCursorKind(0); }

int CBaseScene::RenderPhase1(C3DDevice* device)
{
    if (device && device->GetDevice())
        device->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f,
                                   0);
    return 1;
}

int CBaseScene::Render(C3DDevice* device)
{
    RenderPhase2(device);
    if (!s_bInterfaceHidden) RenderPhase3(device);
    return 1;
}
