// What plays the sounds the scenes and windows ask the sound system for: the
// bank sets, the background music, the effects and the fades. The sound
// system keeps the switches, volumes, listener and instances and hands each
// request to the player registered on it; with none, nothing is heard.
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
    // Background music number at volume 0..1, cross-faded over fadeMs (0: at
    // once).
    virtual void PlayMusic(int number, float volume, DWORD fadeMs) = 0;
    // The background music fades out over fadeMs (0: stops at once).
    virtual void FadeOutMusic(DWORD fadeMs) = 0;
    // Every sound-effect bank but the two kept (a and b) is unloaded.
    virtual void UnloadEffectBanksExcept(int keepA, int keepB) = 0;
    // A sound effect at a world position.
    virtual void PlayEffectAt(int sound, int parameter, float x, float y, float z, int flags) = 0;
    // An interface sound effect (banks 6 to 14 by the id's high byte).
    virtual void PlayEffect(int sound, int parameter) = 0;
    // An interface sound effect with two further values.
    virtual void PlayEffectEx(int sound, int a, int b) = 0;
    // Music and sound fade to the level (0 to 1) over fadeMs (0: at once).
    virtual void FadeVolume(float level, DWORD fadeMs) = 0;

    virtual ~ISoundPlayer() = default;
};
