// A character's surroundings while the scenes do not answer them yet: a
// running event hides no one and no field object's trigger is entered. The
// application registers it beside the characters' world; the scenes' own
// answers replace it there, in the one line that registers it.
#pragma once

#include "world/characters/charaworld.h"

class CNullCharaSurroundings final : public ICharaSurroundings {
public:
    BOOL EventHidesOwn() override { return FALSE; }
    BOOL EventHidesOthers() override { return FALSE; }
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }
};
