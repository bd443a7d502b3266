// Generator entries of the land battle: the eight texture sets of rows 245
// to 252 of the effect table (texture sets 5 to 12), which the land scene
// holds for the HUD's land battle panel.
#include <cstdint>
#include <string>

#include "datagen.h"
#include "textures.h"

namespace datagen {

namespace {

constexpr std::uint32_t kFirstLandBattleTextureSet = 5;
constexpr int kLandBattleTextureSets = 8;

Bytes LandBattleTextureSet()
{
    XftxImage image = SampleArgbImage(16, 16, 1);
    image.name = "landbattle";
    return MakeXftx({image});
}

const TreeEntryRegistration kLandBattleTextures[kLandBattleTextureSets] = {
    {0x2010000 | (kFirstLandBattleTextureSet + 0), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 1), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 2), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 3), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 4), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 5), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 6), LandBattleTextureSet},
    {0x2010000 | (kFirstLandBattleTextureSet + 7), LandBattleTextureSet},
};

}  // namespace

}  // namespace datagen
