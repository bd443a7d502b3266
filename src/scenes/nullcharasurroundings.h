// A character's surroundings while the scenes do not answer them yet
// (seats excepted): the action areas are the loaded field ground's, a
// running event hides no one and no field object's trigger is entered. The loading switch turns the resource
// manager's loads synchronous (off) and back (on). The application
// registers it beside the characters' world; the scenes' own answers
// replace it there, in the one line that registers it.
#pragma once

#include "engine3d/resources/resources.h"
#include "world/characters/charaworld.h"
#include "world/terrain/ground.h"

class CNullCharaSurroundings final : public ICharaSurroundings {
public:
    explicit CNullCharaSurroundings(CResourceManager* resources = nullptr) : m_pResources(resources) {}
    BOOL FindActionArea(float x, float z, SGroundActionArea* area) override
    {
        const CGroundRegistration* registration = CGroundRegistration::Find();
        const CRyGround* ground = registration ? registration->GetGround() : nullptr;
        return ground && ground->FindActionArea(x, z, area) ? TRUE : FALSE;
    }
    BOOL EventHidesOwn() override { return FALSE; }
    BOOL EventHidesOthers() override { return FALSE; }
    void SetAsyncLoading(BOOL on) override
    {
        if (m_pResources) m_pResources->SetSynchronous(on ? FALSE : TRUE);
    }
    BOOL TestFieldObjectTriggers(const float[4], const float[4]) override { return FALSE; }

private:
    CResourceManager* m_pResources;
};
