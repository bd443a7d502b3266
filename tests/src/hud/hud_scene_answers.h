// What a test's scene answers the HUD parts when it has no world map, no
// camera, no device and no town map: a base for the tests' scenes, which
// override what their parts need.
#pragma once

#include "hud/parts/operationparts.h"

namespace hudtest {

template <class Scene>
class CSceneWithoutViews : public Scene {
public:
    BOOL GetHudWorldCells(int, POINT*) override { return FALSE; }
    POINT GetHudOwnMapPosition() override { return POINT{0, 0}; }
    CCamera* GetHudCamera() override { return nullptr; }
    float GetHudCameraYaw() override { return 0.0f; }
    C3DDevice* GetHudDevice() override { return nullptr; }
    BOOL GetHudTownMap(SHudTownMap& map) override
    {
        map = SHudTownMap{};
        return FALSE;
    }
};

}  // namespace hudtest
