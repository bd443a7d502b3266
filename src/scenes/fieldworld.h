// What the land, building and harbour scenes make of a field's ground and
// environment file: the ground with the scenes' texture options, and the
// land field's fogs, lights, shadow renderer, field sky and flat ocean.
#pragma once

#include <memory>

#include "engine3d/core/light.h"
#include "world/field/fieldenvfile.h"
#include "world/environment/shadow.h"
#include "world/sea/fieldsky.h"
#include "world/sea/ocean.h"
#include "world/terrain/ground.h"

class C3DDevice;

// The ground of a ground set with its resource file loaded, its textures
// made with the texture flags (1 "mipmap" on, 2 "dxt" 0, 4 a video memory
// of 32 MB or less) and the "3dtexsize" level; null when it cannot be
// loaded.
std::unique_ptr<CRyGround> CreateFieldGround(C3DDevice* device, int groundSet);

// The field sky of a field's sky blocks (dome description, cloud record,
// far cloud record) with radius 50000; null when it cannot be created.
std::unique_ptr<CFieldSky> CreateFieldSky(C3DDevice* device, const SEnvSkyBlocks& blocks);

// The environment of a land field.
class CLandFieldEnvironment {
public:
    static constexpr float kSkyFarDistance = 50000.0f;

    // Takes what was read: the fogs, the three lights of the light section,
    // the shadow renderer from its two records, the field sky from the sky
    // blocks with radius 50000 (its failure fails), and from the water block
    // the fourth light's colours (its direction the sky's sun)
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
    std::unique_ptr<CFieldSky> sky;
    COceanPtr ocean;
};

// The environment of a harbour.
class CHarbourEnvironment {
public:
    // Takes the object and water fogs, the three lights, the field sky made
    // from the sky blocks with radius 50000 (its failure fails), and from
    // the water block the ocean light (along the sky's sun), the water
    // colours and the fade distance.
    bool Apply(const SFieldEnvironment& env, C3DDevice* device, CRyOceanEnvironment* ocean);
    void Release(C3DDevice* device);

    SEnvFog objectFog;
    SEnvFog waterFog;
    CParallelLight lights[3];
    CParallelLight oceanLight;
    float fadeDistance = CRyOceanEnvironment::kDefaultFadeDistance;
    std::unique_ptr<CFieldSky> sky;
};
