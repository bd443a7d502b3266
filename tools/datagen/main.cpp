// ryo_datagen <program folder>: writes a minimal data tree beside the client.
// ryo_datagen --seeds <folder>: writes the fuzz targets' seed inputs.
// ryo_datagen --world-map-seeds <folder>: the same for the world-map targets
// (and the sea colour sets).
// ryo_datagen --texture-seeds <folder>: the same for the texture containers.
// ryo_datagen --graphics-seeds <folder>: the same for the 2D image targets.
// ryo_datagen --effect-seeds <folder>: the same for the effect data target.
// ryo_datagen --model-seeds <folder>: the same for the model data reader.
// ryo_datagen --motion-seeds <folder>: the same for the motion data reader.
// ryo_datagen --cloth-seeds <folder>: the same for the cloth data target.
// ryo_datagen --particle-image-seeds <folder>: the same for the particle image
// target.
// ryo_datagen --field-env-seeds <folder>: the same for the field environment target.
// ryo_datagen --ship-model-seeds <folder>: the same for the ship model table target.
// ryo_datagen --ship-effect-position-seeds <folder>: the same for the effect-position target.
// ryo_datagen --chara-making-seeds <folder>: the character making data (its
// sample is what the test game server sends).
// ryo_datagen --assistant-route-seeds <folder>: the assistant route filler.
// ryo_datagen --sky-seeds <folder>: the same for the sky pack target (sun and
// moon textures, star list).
// ryo_datagen --cloud-seeds <folder>: the same for the cloud target (cloud
// packs, plane texture, cloud records).
// ryo_datagen --ground-resource-seeds <folder>: the ground resource file and
// texture section targets.
// ryo_datagen --terrain-seeds <folder>: the terrain targets' seeds in
// folder/lodworldindex, folder/lodtile and folder/lodpackset.
#include <cstdio>
#include <filesystem>
#include <string>

#include "chara_making.h"
#include "cloud_data.h"
#include "cloth_data.h"
#include "datagen.h"
#include "models.h"
#include "ship_models.h"
#include "motions.h"
#include "textures.h"
#include "graphics.h"
#include "effect_data.h"
#include "field_env.h"
#include "ground_resources.h"
#include "world_map.h"
#include "sky_data.h"
#include "terrain_world.h"

namespace {

// Each seed kind writes the inputs of a group of fuzz targets into one folder.
struct SeedWriter {
    const char* option;
    bool (*write)(const std::filesystem::path& folder, std::string& error);
};

const SeedWriter kSeedWriters[] = {
    {"--seeds", datagen::WriteSeedCorpora},
    {"--world-map-seeds", datagen::WriteWorldMapSeeds},
    {"--texture-seeds", datagen::WriteTextureSeeds},
    {"--graphics-seeds", datagen::WriteGraphicsSeeds},
    {"--effect-seeds", datagen::WriteEffectSeeds},
    {"--model-seeds", datagen::WriteModelSeeds},
    {"--motion-seeds", datagen::WriteMotionSeeds},
    {"--cloth-seeds", datagen::WriteClothSeeds},
    {"--particle-image-seeds", datagen::WriteParticleImageSeeds},
    {"--field-env-seeds", datagen::WriteFieldEnvironmentSeeds},
    {"--ship-model-seeds", datagen::WriteShipModelSeeds},
    {"--ship-effect-position-seeds", datagen::WriteShipEffectPositionSeeds},
    {"--chara-making-seeds", datagen::WriteCharaMakingSeeds},
    {"--assistant-route-seeds", datagen::WriteAssistantRouteSeeds},
    {"--sky-seeds", datagen::WriteSkyPackSeeds},
    {"--cloud-seeds", datagen::WriteCloudSeeds},
    {"--terrain-seeds", datagen::WriteTerrainSeeds},
    {"--ground-resource-seeds", datagen::WriteGroundResourceSeeds},
};

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (argc == 3) {
        for (const SeedWriter& writer : kSeedWriters) {
            if (std::string(argv[1]) != writer.option) {
                continue;
            }
            if (!writer.write(argv[2], error)) {
                std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>", argv[0]);
        for (const SeedWriter& writer : kSeedWriters) {
            std::fprintf(stderr, " | %s <folder>", writer.option);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (!datagen::WriteDataTree(argv[1], error)) {
        std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("data tree written to %s\n", argv[1]);
    return 0;
}
