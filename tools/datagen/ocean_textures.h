// The ocean's textures: the animated ocean texture set of data file 55
// (0001\oc0000.bin) and the wave-cap texture set of graphic table row 20.
#pragma once

#include <cstdint>

#include "datagen.h"

namespace datagen {

// Frames of the ocean texture set and the colour of frame f (A8R8G8B8):
// a sea blue whose green rises by 16 a frame; every palette entry of frame f
// holds it.
inline constexpr std::uint8_t kOceanTextureFrames = 4;
inline constexpr std::uint32_t OceanTextureFrameColour(std::uint32_t frame)
{
    return 0xFF204080u + ((frame * 16u) << 8);
}
// One 32 x 32 palette image of one level and kOceanTextureFrames palettes.
Bytes OceanTextureFile();

// The texture set number row 20 names (id 0x02010000 | number) and its
// content: one white 16 x 16 image.
inline constexpr std::uint32_t kCapTextureSet = 3;
Bytes CapTextureSet();

}  // namespace datagen
