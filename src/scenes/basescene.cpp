#include "scenes/basescene.h"

#include "draw2d/drawmanagers.h"
#include "engine3d/device.h"
#include "game/affairstack.h"
#include "ui/blackout.h"
#include "game/model/commandcontroller.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "world/characters/rycharacter.h"
#include "scenes/magicmanager.h"
#include "settings/options.h"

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

CMainScene::CMainScene()
{
    m_characterModels.SetOwning(TRUE);
    m_fixModels.SetOwning(TRUE);
    m_shipModels.SetOwning(TRUE);
}

CMainScene::~CMainScene() = default;

int CMainScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (CRyGraphicManager* graphics = GetRyGraphicManager()) graphics->SetSceneSet(2);
    if (!m_pRenderer) m_pRenderer = std::make_unique<CMainRenderer>(this);
    m_pRenderer->SetDevice(device);
    // A manager that cannot start (no device) draws nothing.
    for (CEffectManager& effects : m_effects)
        if (effects.Init(device)) effects.SetDrawLimit(GetGameOptions().GetEffectLimit());
    GetMagicManager().SetScene(this);
    return CBaseScene::Create(device, frame, parameter);
}

int CMainScene::Destroy()
{
    GetMagicManager().ClearForScene(this);
    for (CEffectManager& effects : m_effects) effects.Uninit();
    m_pRenderer.reset();
    m_characterModels.DeleteAll();
    m_fixModels.DeleteAll();
    m_shipModels.DeleteAll();
    return CBaseScene::Destroy();
}

int CMainScene::Render3D(C3DDevice* device)
{
    if (m_pRenderer) {
        m_pRenderer->SetDevice(device);
        m_fixModels.ForEach([this](CRyFixModel* model) {
            if (model->IsShown()) m_pRenderer->Add(model);
        });
        m_pRenderer->Prepare();
    }
    // The objects and the effects draw inside a scene of their own; without
    // one the renderer still lets its objects go.
    if (!BeginDeviceScene(device)) {
        if (m_pRenderer) m_pRenderer->Render();
        return 0;
    }
    if (m_pRenderer) m_pRenderer->Render();
    for (CEffectManager& effects : m_effects) effects.Render();
    device->GetDevice()->EndScene();
    return 1;
}

int CSeaScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    const int result = CMainScene::Create(device, frame, parameter);
    GetEffectManager(0).SetCopyCapacity(COPY_EFFECT_SLOTS, 0);
    m_flash.Create(device);
    m_flash.SetColor(D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f));
    return result;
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
    if (CGameCore* core = CDataContext::Current().GetGameCore()) UpdateCharacters(core->GetCharacterList(), elapsed);
    // The fixed models stand at their objects before the effects on them
    // advance.
    m_fixModels.ForEach([elapsed](CRyFixModel* model) { model->Update(elapsed); });
    // No environment light reaches the effects yet: they are lit by the
    // manager's default light.
    for (CEffectManager& effects : m_effects) {
        effects.SetLight(nullptr);
        effects.Update(elapsed);
    }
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

// The command rows first, then the target panel.
int CMainScene::OnLButtonDown(UINT, int x, int y)
{
    CCommandController* controller = GetCommandController();
    if (controller->OnButtonDown({x, y})) return 1;
    return controller->OnClickTargetPanel({x, y});
}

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
