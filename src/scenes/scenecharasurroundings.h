// What the scene around a character answers it: the running event's two
// hide flags (the own character, the other players) and the field objects'
// triggers. A trigger is a complete field object of a shape kind that is
// never picked (bit 1 set: 2, a cylinder, or 3, a rectangle): the own
// character walks into it rather than clicking it. When the own
// character's step crosses one, it stops and the command controller talks
// to that object at once. The application registers it beside the
// characters' world.
#pragma once

#include "world/characters/charaworld.h"

class CCoreFieldObject;
struct SPickRay;

class CSceneCharaSurroundings final : public ICharaSurroundings {
public:
    BOOL EventHidesOwn() override;
    BOOL EventHidesOthers() override;
    BOOL TestFieldObjectTriggers(const float from[4], const float to[4]) override;
};

// The trigger test of one field object: present, complete, of a trigger
// shape kind, and the segment meets its shape.
BOOL FieldObjectTriggerHit(const CCoreFieldObject& object, const SPickRay& segment);
