// The battles' cues that the scenes show and play: the magic scripts on the
// characters (the magic manager the main scene binds), the popping numbers
// and images over the characters, and the battle's sounds. The application
// registers it on its battle outlets, which take the HUD's cues themselves.
#pragma once

#include "game/battle/battlenotices.h"

class CSceneBattleCues final : public IBattleCues {
public:
    void Cue(const SBattleCue& cue) override;
};
