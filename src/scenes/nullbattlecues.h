// The battles' cues while the battle drawing, the HUD's battle panels, the
// land camera and the battle sounds do not take them yet: each cue is
// dropped. The application registers it on its battle outlets; the scenes'
// own battle cues replace it there, in the one line that registers it.
#pragma once

#include "game/battle/battlenotices.h"

class CNullBattleCues final : public IBattleCues {
public:
    void Cue(const SBattleCue&) override {}
};
