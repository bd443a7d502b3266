// The ids of a main scene's hits at a client point, front hit first, read
// where the pick result's header does not meet the world map's (their town
// map records share a name).
#pragma once

#include <string>
#include <vector>

#include "win32/windef.h"

class CMainScene;

struct SHitProbe {
    int result = 0;
    int frontObjectId = 0;
    int frontCharacterId = 0;
    std::vector<int> objectIds;
    // Every hit in order as "c<character id>/<range class>" or
    // "o<object id>/<range class>".
    std::vector<std::string> hits;
};
SHitProbe ProbeHits(CMainScene& scene, POINT at);
