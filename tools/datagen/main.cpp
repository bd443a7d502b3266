// ryo_datagen <program folder>: writes a minimal data tree beside the client.
// ryo_datagen --seeds <folder>: writes the fuzz targets' seed inputs.
// ryo_datagen --world-map-seeds <folder>: the same for the world-map targets.
// ryo_datagen --texture-seeds <folder>: the same for the texture containers.
// ryo_datagen --model-seeds <folder>: the same for the model data reader.
#include <cstdio>
#include <string>

#include "datagen.h"
#include "models.h"
#include "textures.h"
#include "world_map.h"

namespace {

// The seed writers by their option.
struct SeedOption {
    const char* flag;
    bool (*write)(const std::filesystem::path& folder, std::string& error);
};
const SeedOption kSeedOptions[] = {
    {"--seeds", datagen::WriteSeedCorpora},
    {"--world-map-seeds", datagen::WriteWorldMapSeeds},
    {"--texture-seeds", datagen::WriteTextureSeeds},
    {"--model-seeds", datagen::WriteModelSeeds},
};

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    for (const SeedOption& option : kSeedOptions) {
        if (argc != 3 || std::string(argv[1]) != option.flag) continue;
        if (!option.write(argv[2], error)) {
            std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder> | --seeds <folder> | --world-map-seeds <folder> | "
                     "--texture-seeds <folder> | --model-seeds <folder>\n", argv[0]);
        return 2;
    }
    if (!datagen::WriteDataTree(argv[1], error)) {
        std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("data tree written to %s\n", argv[1]);
    return 0;
}
