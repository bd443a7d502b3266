// The battles' cues while the battle drawing, the HUD's battle panels, the
// land camera and the battle sounds do not take them yet: the pops go to
// the overlays' entry points and every other cue is dropped. The
// application registers it on its battle outlets; the scenes' own battle
// cues replace it there, in the one line that registers it.
#pragma once

#include "game/battle/battlenotices.h"
#include "hud/overlays/accessorymanager.h"

class CNullBattleCues final : public IBattleCues {
public:
    void Cue(const SBattleCue& cue) override
    {
        if (cue.kind == EBattleCue::PopImage) {
            // A count goes with the combo label; without one the image pops.
            if (cue.b > 0)
                ShowPopPlateImage(DWORD(cue.id), int(cue.b), cue.f);
            else
                ShowPopPlate(DWORD(cue.id), int(cue.a), cue.f);
        } else if (cue.kind == EBattleCue::PopNumber) {
            ShowPopPlateEx(DWORD(cue.id), int(cue.a), D3DCOLOR(cue.b), cue.f);
        }
    }
};
