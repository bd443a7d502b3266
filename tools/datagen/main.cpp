// ryo_datagen <program folder>: writes a minimal data tree beside the client.
// ryo_datagen --seeds <folder>: writes the fuzz targets' seed inputs.
// ryo_datagen --world-map-seeds <folder>: the same for the world-map targets.
// ryo_datagen --texture-seeds <folder>: the same for the texture containers.
// ryo_datagen --effect-seeds <folder>: the same for the effect data target.
#include <cstdio>
#include <string>

#include "datagen.h"
#include "effect_data.h"
#include "textures.h"
#include "world_map.h"

int main(int argc, char** argv)
{
    std::string error;
    if (argc == 3 && std::string(argv[1]) == "--seeds") {
        if (!datagen::WriteSeedCorpora(argv[2], error)) {
            std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--world-map-seeds") {
        if (!datagen::WriteWorldMapSeeds(argv[2], error)) {
            std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--texture-seeds") {
        if (!datagen::WriteTextureSeeds(argv[2], error)) {
            std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--effect-seeds") {
        if (!datagen::WriteEffectSeeds(argv[2], error)) {
            std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s <program folder> | --seeds <folder> | --world-map-seeds <folder> | "
                     "--texture-seeds <folder> | --effect-seeds <folder>\n",
                     argv[0]);
        return 2;
    }
    if (!datagen::WriteDataTree(argv[1], error)) {
        std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("data tree written to %s\n", argv[1]);
    return 0;
}
