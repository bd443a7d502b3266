// The effect player while the client plays no sound effects yet: every
// request is dropped. The application registers it on its sound system; the player
// that plays them replaces it there, in the one line that registers it.
#pragma once

#include "settings/sound/soundplayer.h"

class CNullSoundPlayer final : public ISoundPlayer {
public:
    void SelectSeaBanks(BOOL) override {}
    void SelectFieldBanks(int, int, BOOL) override {}
    void SelectTownBanks(int, BOOL) override {}
    void PlayEffectAt(int, int, float, float, float, int) override {}
    void PlayEffect(int, int) override {}
    void PlayEffectEx(int, int, int) override {}
    void UnloadEffectBanksExcept(int, int) override {}
};
