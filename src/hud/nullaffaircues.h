// The affairs' cues while the characters' plates and effects and the ships'
// sounds do not show them yet: the sound effects play through the sound
// system and the HUD part commands go to the part manager (the fleet
// panel's pop with its record); every other cue is dropped. The
// application registers it on the affair queue; the HUD's own cues replace
// it there, in the one line that registers it.
#pragma once

#include "game/affairs/silentaffaircues.h"
#include "hud/hudmanagers.h"
#include "hud/parts/fleetpanel.h"
#include "settings/sound/soundsystem.h"

class CNullAffairCues final : public CSilentAffairCues {
public:
    void PlaySoundEffect(int sound, int level) override { ::PlaySoundEffect(sound, level); }
    void SendHudPartCommand(int part, int command, LONG a, LONG b) override
    {
        COperationManager* hud = COperationManager::Find();
        if (!hud) return;
        if (part == PARTS_FLEET && command == 3) {
            const CFleetPanel::SPopRecord pop{DWORD(a), b};
            hud->SendPartCommand(part, unsigned(command), reinterpret_cast<LONG_PTR>(&pop));
            return;
        }
        hud->SendPartCommand(part, unsigned(command), a);
    }
};
