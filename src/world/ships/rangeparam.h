// One entry of the firing-range overlay: a cannon's sector (0 bow, 1 stern,
// 2 port, 3 starboard), its near and far reach, its ready value (100 and
// above: loaded), the ship's heading and the muzzle point. The cannon fire
// of a sea battle fills a list of them; the shoot-range overlay draws it.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"

struct CRangeParam {
    int sector = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    int ready = 0;
    D3DXVECTOR4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    D3DXVECTOR4 muzzle{0.0f, 0.0f, 0.0f, 1.0f};
};
using CRangeParamList = std::vector<CRangeParam>;
