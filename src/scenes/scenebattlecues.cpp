/*
 * Turns each battle cue into a call on the HUD, the magic manager, the pop plates or the sound
 * system. The cue is a variant, and std::visit picks the handler by the type it holds, not by a
 * kind number. The handlers keep no state, so each cue is complete in itself.
 */
#include "scenes/scenebattlecues.h"

#include "common/overloaded.h"
#include "hud/hudmanagers.h"
#include "hud/overlays/accessorymanager.h"
#include "scenes/magicmanager.h"
#include "settings/sound/soundsystem.h"

namespace {
// Part numbers for SendPartCommand. The battle panel's number serves two cues: its commands, and
// the mode, which goes out as command 0 with the mode as the value.
constexpr int kHudFleetPanel = 0;
constexpr int kHudBattlePanel = 4;
constexpr int kHudLandPanel = 5;
}  // namespace

void CSceneBattleCues::Cue(const SBattleCue& cue)
{
    using namespace battlecue;
    std::visit(
        SOverloaded{
            [](const SBattlePanel& panel) {
                GetOperationManager().SendPartCommand(kHudBattlePanel, unsigned(panel.command), 0);
            },
            [](const SLandPanel& panel) {
                GetOperationManager().SendPartCommand(kHudLandPanel, unsigned(panel.command), 0);
            },
            // The sea-battle panel's mode, the fleet panel's rebuild and
            // the battle panels opened (anew) or closed by mask.
            [](const SFleetPanelMode& mode) { GetOperationManager().SendPartCommand(kHudBattlePanel, 0, mode.mode); },
            [](const SFleetRefresh&) { GetOperationManager().SendPartCommand(kHudFleetPanel, 0, 0); },
            [](const SHudPartMask& parts) {
                COperationManager& hud = GetOperationManager();
                // Closing comes first in both cases, so a part already shown is closed and then
                // opened again when open is set.
                hud.ClosePart(parts.mask);
                if (parts.open) hud.OpenParts(parts.mask);
            },
            [](const SMagic& magic) {
                GetMagicManager().AddWithValues(DWORD(magic.id), EEffectID(magic.effect), magic.hits, magic.value1,
                                                magic.value2);
            },
            // A count goes with the combo label; without one the image
            // pops.
            [](const SPopImage& pop) {
                // With a count of 5 the image number is not used; with 0 or less the image is
                // passed and the count is not.
                if (pop.count > 0)
                    ShowPopPlateImage(DWORD(pop.id), pop.count, pop.seconds);
                else
                    ShowPopPlate(DWORD(pop.id), pop.image, pop.seconds);
            },
            [](const SPopNumber& pop) {
                ShowPopPlateEx(DWORD(pop.id), int(pop.number), D3DCOLOR(pop.colour), pop.seconds);
            },
            [](const SSound& sound) { PlaySoundEffect(sound.sound, 0); },
            [](const SSoundEx& sound) { PlaySoundEffectEx(sound.sound, 0, 0); },
            // The world's outlets take the rest.
            [](const auto&) {},
        },
        cue);
}
