#include "app/battleoutlets.h"

#include "app/ryonlineapp.h"
#include "hud/hudmanagers.h"
#include "world/characters/rycharacter.h"
#include "world/battle/battlelog.h"
#include "world/battle/beffect.h"
#include "app/mainframe.h"
#include "game/commands/commandcontroller.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/seascene.h"

namespace {

CRyCharacter* FindCharacter(CRyOnlineApp& app, LONG id)
{
    return dynamic_cast<CRyCharacter*>(app.GetGameCore().FindCharacter(int(id)));
}

}  // namespace

SAppBattles::SAppBattles(CRyOnlineApp& app, CGameCore* core)
    : fireOutlet(core), seaHooks(app, mines, fire), sea(&seaHooks), fire(sea, fireOutlet), landHooks(core, landActions),
      land(&landHooks), outlets(core, mines, app.GetParty()), landActions(core, land, landStage, outlets),
      landDelays(core, &land, &landActions), seaHandler(core, sea, outlets),
      landHandler(core, land, landDelays, outlets, landActions),
      pokerHandlers(app.GetCardPokerState(), {[&app](int sound, bool ex) {
                        if (ex)
                            app.GetCommandHost().PlaySoundEffectEx(sound, 0, 0);
                        else
                            app.GetCommandHost().PlaySoundEffect(sound);
                    }})
{}

namespace {

// The battle effects' scene: the sea scene that started them.
IBattleScene* BattleScene() { return GetBEffectScheduler().GetScene(); }

}  // namespace

// ---- The sea battle's steps ---------------------------------------------------------

namespace {
constexpr DWORD kBattlePanelMask = 16;
}  // namespace

void CAppSeaBattleHooks::SetBattlePanel(BOOL open)
{
    if (open)
        GetOperationManager().OpenParts(kBattlePanelMask);
    else
        GetOperationManager().ClosePart(kBattlePanelMask);
}

void CAppSeaBattleHooks::ResetCommandController()
{
    if (CCommandController* controller = GetCommandController()) controller->Reset();
}

void CAppSeaBattleHooks::OnStartInScene()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (auto* sea = dynamic_cast<CSeaScene*>(frame->GetMainScene())) sea->RestartBattleArea();
    m_app.GetMap().PlayAreaBgm(TRUE, FALSE);
}

void CAppSeaBattleHooks::OnClearInScene()
{
    if (GetMainFrame()) m_app.GetMap().PlayAreaBgm(FALSE, FALSE);
}

void CAppSeaBattleHooks::LoadMineModel() { m_mines.LoadModel(m_app.GetBattles().mineModelValue); }

void CAppSeaBattleHooks::DeleteMines()
{
    m_mines.DeleteAll();
    m_mines.RemoveModel();
}

void CAppSeaBattleHooks::SetLogEnabled(BOOL enabled) { GetBattleLog().SetEnabled(enabled); }

void CAppSeaBattleHooks::ClearRangeOverlay() { m_fire.ClearRangeOverlay(); }

void CAppSeaBattleHooks::OnFrame(float dt)
{
    GetOperationManager().OpenMissingParts(kBattlePanelMask);
    m_mines.Update(BattleScene(), dt);
    m_fire.UpdateRangeOverlay();
}

BOOL CAppSeaBattleHooks::CharacterExists(LONG id) { return FindCharacter(m_app, id) != nullptr; }

// ---- The land battle's stage ------------------------------------------------------

namespace {

// The land scene's camera while the current scene is a land scene.
CLandSceneCamera* LandCamera()
{
    CMainFrame* frame = GetMainFrame();
    auto* scene = frame ? dynamic_cast<CLandScene*>(frame->GetMainScene()) : nullptr;
    return scene ? dynamic_cast<CLandSceneCamera*>(scene->GetCamera()) : nullptr;
}

}  // namespace

BOOL CAppLandBattleStage::PlayCameraShot(int kind, LONG second, LONG first, float seconds)
{
    CLandSceneCamera* camera = LandCamera();
    if (!camera) return FALSE;
    camera->FocusOnPair(kind, int(second), int(first), seconds);
    return TRUE;
}
void CAppLandBattleStage::SetCameraNormalMode()
{
    if (CLandSceneCamera* camera = LandCamera()) camera->ResetView();
}
void CAppLandBattleStage::SetCameraPoint(const float point[4])
{
    if (CLandSceneCamera* camera = LandCamera())
        camera->SetFixedPoint(D3DXVECTOR4(point[0], point[1], point[2], point[3]));
}
void CAppLandBattleStage::ClearCameraShot()
{
    if (CLandSceneCamera* camera = LandCamera()) camera->ClearHold();
}
void CAppLandBattleStage::SetCameraShotValue(BOOL value)
{
    if (CLandSceneCamera* camera = LandCamera()) camera->SetHoldActive(value);
}
BOOL CAppLandBattleStage::IsCameraShotRunning()
{
    const CLandSceneCamera* camera = LandCamera();
    return camera && camera->IsHoldOn();
}
void CAppLandBattleStage::StartCameraShot(int mode, float seconds)
{
    if (CLandSceneCamera* camera = LandCamera()) camera->SetHoldTime(seconds, mode);
}
