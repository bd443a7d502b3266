// What is told of every bank-set and effect request the scenes and windows
// hand the sound system, besides the effect front that plays them (the
// sound system's SetPlayer; none by default).
#pragma once

#include "win32/windef.h"

class ISoundPlayer {
public:
    // The sea bank set (the sea battle's when seaBattle is set).
    virtual void SelectSeaBanks(BOOL seaBattle) = 0;
    // The field bank set by group and index within the group.
    virtual void SelectFieldBanks(int group, int index, BOOL second) = 0;
    // The town bank set by index.
    virtual void SelectTownBanks(int index, BOOL second) = 0;
    // Every sound-effect bank but the two kept (a and b) is unloaded.
    virtual void UnloadEffectBanksExcept(int keepA, int keepB) = 0;
    // A sound effect at a world position.
    virtual void PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags) = 0;
    // An interface sound effect (banks 6 to 14 by the id's high byte).
    virtual void PlayEffect(int sound, int parameter) = 0;
    // An interface sound effect with two further values.
    virtual void PlayEffectEx(int sound, int a, int b) = 0;

    virtual ~ISoundPlayer() = default;
};
