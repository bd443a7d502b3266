/*
 * Builds the application's battle records, wires them to each other, and carries battle events
 * into the scene on screen. The sea stage restarts the battle area of a sea scene and switches the
 * map's music when a battle starts or ends. The land stage looks up the land scene's camera afresh
 * on every call and keeps no pointer, so a scene change between two calls cannot leave it with a
 * stale one; outside a land scene its calls do nothing or answer FALSE.
 */
#include "app/battleoutlets.h"

#include "game/commands/commandhost.h"
#include "app/mainframe.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/seascene.h"
#include "world/field/rymap.h"

// Members are constructed in the order the struct declares them, not in the order written here. So
// seaHooks receives fire, and landHooks receives landActions, before those are constructed: the
// hooks' constructors may bind them but must not call them.
SAppBattles::SAppBattles(CGameCore* core, CRyMap& map, CRyParty& party, CCardPokerState& poker, ICommandHost& sounds)
    : fireOutlet(core), seaHooks(core, mines, fire), seaStage(map), sea(&seaHooks, &seaStage), fire(sea, fireOutlet),
      landHooks(core, landActions), land(&landHooks), outlets(core, party), landActions(core, land, landStage, outlets),
      landDelays(core, &land, &landActions), seaHandler(core, sea, outlets, mines),
      landHandler(core, land, landDelays, outlets, landActions),
      pokerHandlers(poker, {[&sounds](int sound, bool ex) {
                        // The command host is captured by reference, so it must outlive
                        // pokerHandlers.
                        if (ex)
                            sounds.PlaySoundEffectEx(sound, 0, 0);
                        else
                            sounds.PlaySoundEffect(sound);
                    }})
{}

// ---- The sea battle's stage ---------------------------------------------------------

void CAppSeaBattleStage::OnStartInScene()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    // In a scene of another type the cast gives null and the restart is skipped, but the music
    // below still changes.
    if (auto* sea = dynamic_cast<CSeaScene*>(frame->GetMainScene())) sea->RestartBattleArea();
    m_map.PlayAreaBgm(TRUE, FALSE);
}

void CAppSeaBattleStage::OnClearInScene()
{
    if (GetMainFrame()) m_map.PlayAreaBgm(FALSE, FALSE);
}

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
