// A character's surroundings while the scenes do not answer them yet: no
// ground object offers a seat, a running event hides no one, the loading
// switch and the sound listener stay as they are and no field object's
// trigger is entered. The application registers it beside the characters'
// world; the scenes' own answers replace it there, in the one line that
// registers it.
#pragma once

#include "world/characters/charaworld.h"

class CNullCharaSurroundings final : public ICharaSurroundings {
public:
    BOOL FindSeat(const float[4], SCharaSeat*) override { return FALSE; }
    BOOL EventHidesOwn() override { return FALSE; }
    BOOL EventHidesOthers() override { return FALSE; }
    void SetAsyncLoading(BOOL) override {}
    void MoveSoundListener(const float[4]) override {}
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }
};
