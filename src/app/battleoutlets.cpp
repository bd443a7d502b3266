#include "app/battleoutlets.h"

#include "engine3d/core/geometry.h"
#include "app/ryonlineapp.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/shootrange.h"
#include "win32/timeapi.h"
#include "world/characters/rycharacter.h"
#include "world/battle/battlelog.h"
#include "world/battle/beffect.h"
#include "world/ships/shipmodel.h"
#include "app/mainframe.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"
#include "net/protocol/notify_seabattle.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/seascene.h"
#include "settings/sound/soundsystem.h"
#include "world/battle/landbattledeath.h"
#include "world/battle/battlelog.h"

namespace {
constexpr int kHudFleetPanel = 0;
constexpr int kHudBattlePanel = 4;
constexpr int kHudLandPanel = 5;
constexpr DWORD kBattleLineColour = 0xFFFFFFFFu;
}  // namespace

void CAppBattleOutlets::AddBattleLine(DWORD, const CString& text, BOOL systemCopy)
{
    if (systemCopy)
        GetBattleLog().AddLogAndChat(text, kBattleLineColour);
    else
        GetBattleLog().AddLog(text, kBattleLineColour);
}

void CAppBattleOutlets::Cue(const SBattleCue& cue)
{
    switch (cue.kind) {
    case EBattleCue::BattlePanel: m_app.GetCommandHost().SendHudPartCommand(kHudBattlePanel, int(cue.a), 0); return;
    case EBattleCue::LandPanel: m_app.GetCommandHost().SendHudPartCommand(kHudLandPanel, int(cue.a), 0); return;
    // The sea-battle panel's mode, the fleet panel's rebuild and the battle
    // panels opened (anew) or closed by mask.
    case EBattleCue::FleetPanelMode: m_app.GetCommandHost().SendHudPartCommand(kHudBattlePanel, 0, int(cue.a)); return;
    case EBattleCue::FleetRefresh: m_app.GetCommandHost().SendHudPartCommand(kHudFleetPanel, 0, 0); return;
    case EBattleCue::HudPartMask: {
        COperationManager& hud = GetOperationManager();
        hud.ClosePart(DWORD(cue.a));
        if (cue.b) hud.OpenParts(DWORD(cue.a));
        return;
    }
    // A party member in the battle takes the gauge (current, maximum) and
    // the first and third battle values as its two values.
    case EBattleCue::PartyValues:
        if (CRyPartyMember* member = m_app.GetParty().FindMember(DWORD(cue.id))) {
            member->m_wValue[0] = WORD(cue.c);
            member->m_wValue[1] = WORD(cue.d);
            member->m_wValue[2] = WORD(cue.a);
            member->m_wValue[3] = WORD(cue.b);
        }
        return;
    case EBattleCue::ButtonsRebuild:
        if (CCommandController* controller = GetCommandController()) controller->Refresh();
        break;
    default: break;
    }
    if (m_pCues) m_pCues->Cue(cue);
}

int CAppBattleOutlets::ComputeDirectionNumber(const float heading[4], const float relative[4])
{
    return geometry::GetClockDirection(D3DXVECTOR3(heading[0], heading[1], heading[2]),
                                       D3DXVECTOR3(relative[0], relative[1], relative[2]));
}

DWORD CAppBattleOutlets::Now() { return timeGetTime(); }

namespace {

CRyCharacter* FindCharacter(CRyOnlineApp& app, LONG id)
{
    return dynamic_cast<CRyCharacter*>(app.GetGameCore().FindCharacter(int(id)));
}

CRyShipModel* FindShip(CRyOnlineApp& app, LONG id)
{
    CRyCharacter* character = FindCharacter(app, id);
    return character ? dynamic_cast<CRyShipModel*>(character->GetShipModel()) : nullptr;
}

// The hit a notice gives a ship: kind as its side, effect 89, five light
// hits.
constexpr int kNoticeHitEffect = 89;
constexpr int kNoticeHitCount = 5;

}  // namespace

void CAppBattleOutlets::PlayShipEffect(LONG id, int effect)
{
    if (CRyShipModel* ship = FindShip(m_app, id)) ship->PlayShotEffect(effect);
}

void CAppBattleOutlets::PlayShipSound(LONG id, int sound)
{
    if (CRyShipModel* ship = FindShip(m_app, id)) ship->PlaySoundAtShip(sound);
}

void CAppBattleOutlets::AddShipHitEffect(LONG id, int kind)
{
    if (CRyShipModel* ship = FindShip(m_app, id))
        ship->AddHitEffect(kind, kNoticeHitEffect, kNoShipEffect, kNoShipEffect, kNoticeHitCount, 0, 0, 0);
}

void CAppBattleOutlets::StartStateEffect(LONG id, int effect)
{
    if (CRyCharacter* character = FindCharacter(m_app, id)) character->StartShotEffect(effect);
}

SAppBattles::SAppBattles(CRyOnlineApp& app, CGameCore* core)
    : fireOutlet(app), seaHooks(app, mines, fire), sea(&seaHooks), fire(sea, fireOutlet), landHooks(app),
      land(&landHooks), outlets(app), landStage(app, outlets), landActions(core, land, landStage),
      landDelays(core, &land, &landActions), seaHandler(core, sea, outlets),
      landHandler(core, land, landDelays, outlets, landActions),
      pokerHandlers(app.GetCardPokerState(), {[&app](int sound, bool ex) {
                        if (ex)
                            app.GetCommandHost().PlaySoundEffectEx(sound, 0, 0);
                        else
                            app.GetCommandHost().PlaySoundEffect(sound);
                    }})
{}

// ---- Battle effects and mines ------------------------------------------------------

namespace {

// The battle effects' scene: the sea scene that started them.
IBattleScene* BattleScene() { return GetBEffectScheduler().GetScene(); }

void Schedule(std::unique_ptr<CBEffectPrim> primitive, float delay) { GetBEffectScheduler().Add(primitive, delay); }

}  // namespace

// The attack record: A shoots at B with C shells, D and E of them hit
// (first and second kind), the rest miss; F's high half is the shell and
// hit row, its low half the shell step; G's bits 0-3 the firing sector,
// 4-7 the muzzle value, 8-11 the hit direction, 12 the alternate shell
// column, 13 the low arc and 14 the first-hit variant.
void CAppBattleOutlets::Broadside(const CBFAttackDataNotifyObj& attack)
{
    auto shot = std::make_unique<CBEffectShoot>();
    float flight = 1.0f;
    if (shot->Init(attack.GetA(), attack.GetB(), attack.GetC(), attack.GetGBits0to3(), BYTE(attack.GetFHigh()),
                   int(attack.GetFLow()), int(attack.GetGBits4to7()), attack.GetGBit12(), attack.GetGBit13())) {
        flight = shot->GetFlightTime();
        Schedule(std::move(shot), 0.0f);
    }
    auto impact = std::make_unique<CBEffectImpact>();
    if (impact->Init(attack.GetB(), BYTE(attack.GetRemaining()), attack.GetD(), attack.GetE(),
                     int(attack.GetGBits8to11()), attack.GetGBit14(), BYTE(attack.GetFHigh())))
        Schedule(std::move(impact), flight);
}

void CAppBattleOutlets::Ram(LONG first, LONG second)
{
    auto crash = std::make_unique<CBEffectCrash>();
    if (crash->Init(first, second)) Schedule(std::move(crash), 0.0f);
}

// The mine record: the placing character (m_nID), the mine's id (m_nValue),
// its size value (m_nByteValue), the flag byte's high nibble (it lies on
// the water already) and low nibble (its state), and its position.
void CAppBattleOutlets::PlaceMine(const CBFMineNotifyObj& notice, BOOL settle)
{
    CMine& mine = m_app.GetBattles().mines.AddOrUpdateMine(notice.m_nValue, notice.m_nByteValue, notice.m_bHighFlag);
    mine.SetState(notice.m_bLowFlag ? 1 : 0);
    mine.SetOwner(notice.m_nID);
    const float position[4] = {notice.m_vPosition.x, notice.m_vPosition.y, notice.m_vPosition.z, notice.m_vPosition.w};
    mine.SetPosition(position);
    if (settle) mine.SettleOnWater();
}

BOOL CAppBattleOutlets::ArmMine(LONG id)
{
    CMine* mine = m_app.GetBattles().mines.FindMine(id);
    if (!mine || mine->IsDropping() || mine->GetState() == 1) return FALSE;
    mine->SetState(1);
    return TRUE;
}

void CAppBattleOutlets::RemoveMine(LONG id) { m_app.GetBattles().mines.RemoveMine(id); }

BOOL CAppBattleOutlets::TakeMine(LONG id, LONG* size)
{
    CSeaBattleMines& mines = m_app.GetBattles().mines;
    const CMine* mine = mines.FindMine(id);
    if (!mine) return FALSE;
    *size = mine->GetSizeValue();
    mines.RemoveMine(id);
    return TRUE;
}

void CAppBattleOutlets::PlayMineExplosion(const float position[4], LONG size)
{
    ::PlayMineExplosion(BattleScene(), position, size);
}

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

// ---- The own cannon fire ------------------------------------------------------------

int CAppCannonFireOutlet::SendCannonFire(LONG target, const BYTE* slots, int count)
{
    CRySocket* socket = m_app.GetGameSocket();
    return socket ? socket->SendSeaBattleFire(DWORD(target), slots, count) : -1;
}

void CAppCannonFireOutlet::MarkFireTarget(LONG target) { HighlightNamePlate(DWORD(target)); }

void CAppCannonFireOutlet::AddFireNotice(int sector, LONG target)
{
    const CCoreCharacter* own = m_app.GetGameCore().GetMyCharacter();
    const CCoreCharacter* aimed = m_app.GetGameCore().FindCharacter(int(target));
    if (!aimed || !aimed->IsActive() || !own || !own->IsActive()) return;
    CParamString name(*aimed);
    GetBattleLog().AddLog(FormatGameMessage(CCannonFire::kFireNoticeBase + DWORD(sector), &name), 0xFFFFFFFFu);
}

void CAppCannonFireOutlet::PlayRefusalSound() { m_app.GetCommandHost().PlaySoundEffect(CCannonFire::kRefusalSound); }

void CAppCannonFireOutlet::SetRangeOverlay(const CRangeParamList& list)
{
    m_overlay = list;
    ShowShootRange(m_overlay);
}

void CAppCannonFireOutlet::ClearRangeOverlay()
{
    m_overlay.clear();
    HideShootRange();
}

// ---- The land battle ----------------------------------------------------------------

namespace {
constexpr DWORD kLandPanelMask = 32;
}  // namespace

void CAppLandBattleHooks::StopMusic(DWORD fadeMs) { GetSoundSystem().StopBgm(fadeMs); }
void CAppLandBattleHooks::CloseLandPanel() { GetOperationManager().ClosePart(kLandPanelMask); }
void CAppLandBattleHooks::OpenLandPanel() { GetOperationManager().OpenParts(kLandPanelMask); }
void CAppLandBattleHooks::OpenMissingLandPanel() { GetOperationManager().OpenMissingParts(kLandPanelMask); }
void CAppLandBattleHooks::SendPanelCommand(int command, int value)
{
    m_app.GetCommandHost().SendHudPartCommand(kHudLandPanel, command, value);
}
void CAppLandBattleHooks::ResetCommandController()
{
    if (CCommandController* controller = GetCommandController()) controller->Reset();
}
void CAppLandBattleHooks::CloseDeathWindow() { GetLandBattleWindowHolder().Close(); }
void CAppLandBattleHooks::SendSelectTarget(LONG id)
{
    if (CRySocket* socket = m_app.GetGameSocket()) socket->SendLandBattleSelectTarget(DWORD(id));
}
LONG CAppLandBattleHooks::GetOwnCharacterId()
{
    const CCoreCharacter* own = m_app.GetGameCore().GetMyCharacter();
    return own ? LONG(own->GetId()) : 0;
}
BOOL CAppLandBattleHooks::IsMemberDrawable(LONG id) { return m_app.GetBattles().landActions.IsCharacterDrawable(id); }
void CAppLandBattleHooks::ClearLandCameraShot() { m_app.GetBattles().landActions.ClearLandCameraShot(); }

void CAppLandBattleStage::PopPlate(LONG id, LONG plate, float seconds)
{
    m_outlets.Cue({EBattleCue::PopImage, id, plate, 0, 0, 0, seconds});
}
void CAppLandBattleStage::PopNumber(LONG id, LONG number, DWORD colour, float seconds)
{
    m_outlets.Cue({EBattleCue::PopNumber, id, number, LONG(colour), 0, 0, seconds});
}
void CAppLandBattleStage::LandPanelCommand(int command, int value)
{
    m_app.GetCommandHost().SendHudPartCommand(kHudLandPanel, command, value);
}
void CAppLandBattleStage::PlaySoundEffect(int sound) { m_app.GetCommandHost().PlaySoundEffect(sound); }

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
