#include "scenes/scenebattlecues.h"

#include "hud/overlays/accessorymanager.h"
#include "scenes/magicmanager.h"
#include "settings/sound/soundsystem.h"

void CSceneBattleCues::Cue(const SBattleCue& cue)
{
    switch (cue.kind) {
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
