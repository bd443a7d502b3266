// The affairs' cues while the HUD, the characters' plates and effects and
// the ships' sounds do not show them yet: each cue is dropped but the sound
// effects, which the sound system plays. The application registers it on
// the affair queue; the HUD's own cues replace it there, in the one line
// that registers it.
#pragma once

#include "game/affairs/silentaffaircues.h"
#include "settings/sound/soundsystem.h"

class CNullAffairCues final : public CSilentAffairCues {
public:
    void PlaySoundEffect(int sound, int level) override { ::PlaySoundEffect(sound, level); }
};
