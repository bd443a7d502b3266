// A recording double of the battles' cues: every cue handed over, in order.
// A test registers it where the application registers its battle cues.
#pragma once

#include <vector>

#include "game/battle/battlenotices.h"

class CRecordingBattleCues final : public IBattleCues {
public:
    std::vector<SBattleCue> cues;
    void Cue(const SBattleCue& cue) override { cues.push_back(cue); }
};
