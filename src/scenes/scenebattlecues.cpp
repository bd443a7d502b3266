#include "scenes/scenebattlecues.h"

#include "hud/hudmanagers.h"
#include "hud/overlays/accessorymanager.h"
#include "scenes/magicmanager.h"
#include "settings/sound/soundsystem.h"

namespace {
constexpr int kHudFleetPanel = 0;
constexpr int kHudBattlePanel = 4;
constexpr int kHudLandPanel = 5;
}  // namespace

void CSceneBattleCues::Cue(const SBattleCue& cue)
{
    switch (cue.kind) {
    case EBattleCue::BattlePanel:
        GetOperationManager().SendPartCommand(kHudBattlePanel, unsigned(int(cue.a)), 0);
        return;
    case EBattleCue::LandPanel: GetOperationManager().SendPartCommand(kHudLandPanel, unsigned(int(cue.a)), 0); return;
    // The sea-battle panel's mode, the fleet panel's rebuild and the battle
    // panels opened (anew) or closed by mask.
    case EBattleCue::FleetPanelMode: GetOperationManager().SendPartCommand(kHudBattlePanel, 0, int(cue.a)); return;
    case EBattleCue::FleetRefresh: GetOperationManager().SendPartCommand(kHudFleetPanel, 0, 0); return;
    case EBattleCue::HudPartMask: {
        COperationManager& hud = GetOperationManager();
        hud.ClosePart(DWORD(cue.a));
        if (cue.b) hud.OpenParts(DWORD(cue.a));
        return;
    }
    case EBattleCue::Magic:
        // The effect on the character with its three values: the hit count
        // and the two amounts its numbers show.
        GetMagicManager().AddWithValues(DWORD(cue.id), EEffectID(cue.a), DWORD(cue.b), DWORD(cue.c), DWORD(cue.d));
        return;
    case EBattleCue::PopImage:
        // A count goes with the combo label; without one the image pops.
        if (cue.b > 0)
            ShowPopPlateImage(DWORD(cue.id), int(cue.b), cue.f);
        else
            ShowPopPlate(DWORD(cue.id), int(cue.a), cue.f);
        return;
    case EBattleCue::PopNumber: ShowPopPlateEx(DWORD(cue.id), int(cue.a), D3DCOLOR(cue.b), cue.f); return;
    case EBattleCue::Sound: PlaySoundEffect(int(cue.a), 0); return;
    case EBattleCue::SoundEx: PlaySoundEffectEx(int(cue.a), 0, 0); return;
    default: return;
    }
}
