// What the land, building and harbour scenes make of a field's ground and
// environment file: the ground with the scenes' texture options, and the
// land field's fogs, lights, shadow renderer, far clouds and flat ocean.
#pragma once

#include <memory>

#include "engine3d/core/light.h"
#include "world/field/fieldenvfile.h"
#include "world/environment/shadow.h"
#include "world/environment/sky.h"
#include "world/sea/ocean.h"
#include "world/terrain/floorcollision.h"

class C3DDevice;

// The ground of a ground set, created with the option flags (1 mip-maps
// on, 2 compressed textures off, 4 a texture budget of 32 or less) and the
// 3D texture size of the game options; null when it cannot be created.
std::unique_ptr<CFloorCollisionWithInfo> CreateFieldGround(C3DDevice* device, int groundSet);

// The environment of a land field.
class CLandFieldEnvironment {
public:
    static constexpr float kSkyFarDistance = 50000.0f;

    // Takes what was read: the fogs, the three lights of the light section,
    // the shadow renderer from its two records, the far clouds from the sky
    // blocks (their failure fails), and from the water block the fourth
    // light's colours (its direction the clouds' sun, else straight down)
    // and, when the field has sea, the water colours and the fade distance
    // into the ocean environment and the flat ocean.
    bool Apply(const SFieldEnvironment& env, C3DDevice* device, CRyOceanEnvironment* ocean);
    // The flat ocean anew.
    bool CreateOcean(C3DDevice* device, IOceanEnvironment* ocean);
    void Release(C3DDevice* device);

    SEnvFog fogA;
    SEnvFog fogB;
    CParallelLight lights[4];
    float fadeDistance = CRyOceanEnvironment::kDefaultFadeDistance;
    std::unique_ptr<CShadow> shadow;
    std::unique_ptr<CFarClouds> clouds;
    COceanPtr ocean;
};

// The environment of a harbour.
class CHarbourEnvironment {
public:
    // Takes the object and water fogs, the three lights, the harbour sky
    // made from the sky blocks with the far distance (its failure fails),
    // and from the water block the ocean light (along the sky's sun, else
    // straight down), the water colours and the fade distance.
    bool Apply(const SFieldEnvironment& env, C3DDevice* device, float farDistance, CRyOceanEnvironment* ocean);
    void Release(C3DDevice* device);

    SEnvFog objectFog;
    SEnvFog waterFog;
    CParallelLight lights[3];
    CParallelLight oceanLight;
    float fadeDistance = CRyOceanEnvironment::kDefaultFadeDistance;
    std::unique_ptr<CHarbourSky> sky;
};
