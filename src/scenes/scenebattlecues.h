// The battles' cues that the scenes show and play: the magic scripts on the
// characters (the magic manager the main scene binds), the popping numbers
// and images over the characters, the battle's sounds, and the HUD's
// battle, land battle and fleet panels. The application registers it on
// the world's battle outlets, which take the command buttons and the party
// members' values themselves.
#pragma once

#include "game/battle/battlenotices.h"

class CSceneBattleCues final : public IBattleCues {
public:
    void Cue(const SBattleCue& cue) override;
};
