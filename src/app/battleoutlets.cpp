#include "app/battleoutlets.h"

#include "engine3d/core/geometry.h"
#include "app/ryonlineapp.h"
#include "hud/hudmanagers.h"
#include "win32/timeapi.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"
#include "world/ships/shipmodeldata.h"

namespace {
constexpr int kHudFleetPanel = 0;
constexpr int kHudBattlePanel = 4;
constexpr int kHudLandPanel = 5;
constexpr LONG kBattleLineValue = -1;
}  // namespace

void CAppBattleOutlets::AddBattleLine(DWORD, const CString& text, BOOL systemCopy)
{
    if (systemCopy)
        GetBattleObjectList().AddLineAndSystem(text, kBattleLineValue);
    else
        GetBattleObjectList().AddLine(text, kBattleLineValue);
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
    : outlets(app), seaHandler(core, sea, outlets), landHandler(core, land, outlets),
      pokerHandlers(app.GetCardPokerState(), {[core] { return core ? LONG(core->GetMyCharacterId()) : 0; },
                                              [&app](int sound, bool ex) {
                                                  if (ex)
                                                      app.GetCommandHost().PlaySoundEffectEx(sound, 0, 0);
                                                  else
                                                      app.GetCommandHost().PlaySoundEffect(sound);
                                              },
                                              nullptr, nullptr})
{}
