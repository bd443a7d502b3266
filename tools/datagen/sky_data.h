// Generator writers for the sea sky's data: the sun and moon textures (data
// file 63, a "PRES" pack of five textures), the star pack (data file 67: an
// "SVD " star list and the star texture), the snow flake (66) and rain ring
// (69) textures, and the storm spray's texture set (row 22 of the effect
// table). Also the fuzz seeds of the pack and star readers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

inline constexpr std::uint32_t kStormSprayTextureSet = 4;
inline constexpr std::uint32_t kSampleStarCount = 300;

// A "PRES" pack of the entries: magic, total size, count, ascending offsets.
Bytes MakeResourcePack(const std::vector<Bytes>& entries);
// The same with a total size and offsets as given (for damaged seeds).
Bytes MakeResourcePackRaw(std::uint32_t total, const std::vector<std::uint32_t>& offsets, const Bytes& data);

// The five sun and moon textures: 0 sun (white disc, 32 x 32), 1 second sun
// (yellow disc), 2 moon disc (grey disc), 3 phase normals (all facing the
// viewer), 4 halo (soft white ring).
std::vector<Bytes> SunMoonTextures();
Bytes SunMoonFile();

// The star list: "SVD ", 0, count, then count records of unit positions
// spread over the sphere, point size 1 + (i % 3) and white ARGB colours.
Bytes StarList(std::uint32_t count);
Bytes StarFile();
Bytes SnowFlakeTexture();
Bytes RainRingTexture();
Bytes StormSprayTextureSet();

// Seeds of the sky-pack fuzz target: the files above and damaged copies.
std::vector<std::pair<std::string, Bytes>> SkyPackSeeds();
bool WriteSkyPackSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
