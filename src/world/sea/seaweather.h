// The own character's weather as the sea's managers read it each frame: the
// weather condition, the wind, the cloud type of each of the 3 x 3 world
// cells around the player (row after row, the player's cell in the middle)
// and the player's position. The sea scene fills it from the own character.
#pragma once

#include "engine3d/core/position3d.h"
#include "win32/windef.h"

struct SSeaWeather {
    int condition = 0;
    float windX = 0.0f;
    float windZ = 1.0f;
    BYTE windForce = 0;
    int cloudTypes[9] = {};
    CPosition3D position{0.0f, 0.0f, 0.0f, 1.0f};
};
