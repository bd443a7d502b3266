// A character's surroundings while the scenes do not answer them yet: no
// ground object offers a seat, a running event hides no one, the sound
// listener stays as it is and no field object's trigger is entered. The
// loading switch turns the resource manager's loads synchronous (off) and
// back (on). The application registers it beside the characters'
// world; the scenes' own answers replace it there, in the one line that
// registers it.
#pragma once

#include "engine3d/resources/resources.h"
#include "world/characters/charaworld.h"

class CNullCharaSurroundings final : public ICharaSurroundings {
public:
    explicit CNullCharaSurroundings(CResourceManager* resources = nullptr) : m_pResources(resources) {}
    BOOL FindSeat(const float[4], SCharaSeat*) override { return FALSE; }
    BOOL EventHidesOwn() override { return FALSE; }
    BOOL EventHidesOthers() override { return FALSE; }
    void SetAsyncLoading(BOOL on) override
    {
        if (m_pResources) m_pResources->SetSynchronous(on ? FALSE : TRUE);
    }
    void MoveSoundListener(const float[4]) override {}
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }

private:
    CResourceManager* m_pResources;
};
