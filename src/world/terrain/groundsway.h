// The wind of a ground and the sway controllers of its objects: plants,
// laundry, tents and hanging flags swing on a damped spring pushed by a
// swirl and by gusts that come and go by themselves; moored ships rock. One
// sway state per ground; each swaying object owns its controller.
#pragma once

#include <memory>

#include "win32/windef.h"

class CRyGroundObject;

struct SGroundWind {
    float baseX = 0.0f;
    float baseZ = 0.0f;
    float strength = 25.0f;
    float gustX = 0.0f;
    float gustZ = 0.0f;
    float swirlA = 0.0f;
    float swirlB = 0.0f;
};

// The sway of a ground: seconds since the ground was made, the last step,
// the wind and the plants' scale (0 without the data file's wind).
struct SGroundSwayState {
    float time = 0.0f;
    float elapsed = 0.0f;
    SGroundWind wind;
    float scale = 0.0f;
};

// The gusts (while the slow noise passes 0.8) and the swirl at time t.
void UpdateWind(SGroundWind& wind, float t);

class IRyGroundObjectController {
public:
    virtual ~IRyGroundObjectController() = default;
    // Every frame while "sway" is on.
    virtual void Update(CRyGroundObject*, float) = 0;
    // From the object's visibility test while "sway" is on, with the
    // camera's distance.
    virtual void Animate(CRyGroundObject*, float) = 0;
};

// The controller of a sway type: 0 plant, 1 to 3 ship of that type, 4
// laundry, 5 tent, 6 and 7 hanging flag; null for the others.
std::unique_ptr<IRyGroundObjectController> CreateGroundController(int type, CRyGroundObject& object);
