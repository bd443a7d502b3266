/*
 * Builds the ground, sky, lights and water of a field from data already read. Both Apply methods
 * copy the plain values first, then make the sky, and only then the light that follows the sun.
 * The land field also owns a shadow renderer and an ocean, which is the one part that may be
 * lacking without Apply failing.
 */
#include "scenes/fieldworld.h"

#include <cstring>
#include <string>

#include "settings/options.h"

std::unique_ptr<CRyGround> CreateFieldGround(C3DDevice* device, int groundSet)
{
    const CGameOptions& options = GetGameOptions();
    DWORD flags = 0;
    if (options.GetMipmap()) flags |= TEXTURE_SECTION_MIPMAPS;
    if (options.GetNoCompression() == 0) flags |= TEXTURE_SECTION_DXT3;
    if (options.GetVideoMemory() <= 32) flags |= TEXTURE_SECTION_PREFER16;
    std::string path;
    if (!device || !GetGroundResourcePath(groundSet, path)) return nullptr;
    auto ground = std::make_unique<CRyGround>();
    if (!ground->LoadResourceFile(device, groundSet, flags, static_cast<DWORD>(options.Get3DTextureSize()), path))
        return nullptr;
    return ground;
}

std::unique_ptr<CFieldSky> CreateFieldSky(C3DDevice* device, const SEnvSkyBlocks& blocks)
{
    SSkyDomeDesc dome{};
    SCloudRecord clouds{};
    SFarCloudRecord far{};
    // The blocks are copied as bytes, so a size that no longer matches has to stop the build;
    // otherwise the copies would overrun a block or fill a record from the wrong bytes.
    static_assert(sizeof(dome) == sizeof(blocks.blockA) && sizeof(clouds) == sizeof(blocks.blockB) &&
                  sizeof(far) == sizeof(blocks.extra));
    std::memcpy(&dome, blocks.blockA, sizeof(dome));
    std::memcpy(&clouds, blocks.blockB, sizeof(clouds));
    std::memcpy(&far, blocks.extra, sizeof(far));
    auto sky = std::make_unique<CFieldSky>();
    if (!sky->Create(device, dome, CFieldSky::kSceneRadius, clouds, far)) return nullptr;
    return sky;
}

bool CLandFieldEnvironment::Apply(const SFieldEnvironment& env, C3DDevice* device, CRyOceanEnvironment* environment)
{
    fogA = env.fogA;
    fogB = env.fogB;
    for (int i = 0; i < 3; ++i) lights[i] = env.lights.lights[i].ToLight();
    shadow = std::make_unique<CShadow>(device, env.lights.shadowA, env.lights.shadowB, FALSE);
    sky = CreateFieldSky(device, env.sky);
    // On this failure the fogs, the first three lights and the shadow already belong to the new
    // field, while the fourth light, the fade distance and the ocean are as before.
    if (!sky) return false;
    const D3DXVECTOR4 sun = sky->GetSunDirection();
    const float* c = env.water.lightColour;
    const float* c2 = env.water.lightColour2;
    lights[3] = CParallelLight(sun, {c[0], c[1], c[2], c[3]}, {c2[0], c2[1], c2[2], c2[3]});
    if (env.water.HasSea()) {
        if (environment) environment->SetWaterColors(env.water.water1, env.water.water2);
        fadeDistance = env.water.fadeDistance;
        // A field goes on without its ocean when none can be made.
        CreateOcean(device, environment);
    }
    return true;
}

bool CLandFieldEnvironment::CreateOcean(C3DDevice* device, IOceanEnvironment* environment)
{
    // Taking the ocean out of its pointer lets it be destroyed with this device, and before its
    // successor is made, so the two never exist together. When creation fails, ocean is left null.
    DestroyOcean(ocean.release(), device);
    ocean.reset(::CreateFlatOcean(device, environment, kSkyFarDistance));
    return ocean != nullptr;
}

void CLandFieldEnvironment::Release(C3DDevice* device)
{
    DestroyOcean(ocean.release(), device);
    sky.reset();
    shadow.reset();
}

bool CHarbourEnvironment::Apply(const SFieldEnvironment& env, C3DDevice* device, CRyOceanEnvironment* environment)
{
    objectFog = env.fogA;
    waterFog = env.fogB;
    for (int i = 0; i < 3; ++i) lights[i] = env.lights.lights[i].ToLight();
    sky = CreateFieldSky(device, env.sky);
    // The sun's direction is read from the finished sky, so the ocean light cannot be set before
    // this check.
    if (!sky) return false;
    const D3DXVECTOR4 sun = sky->GetSunDirection();
    const float* c = env.water.lightColour;
    const float* c2 = env.water.lightColour2;
    oceanLight = CParallelLight(sun, {c[0], c[1], c[2], c[3]}, {c2[0], c2[1], c2[2], c2[3]});
    if (environment) environment->SetWaterColors(env.water.water1, env.water.water2);
    fadeDistance = env.water.fadeDistance;
    return true;
}

void CHarbourEnvironment::Release(C3DDevice*) { sky.reset(); }
