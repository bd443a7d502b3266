// Generator writers for the clouds and the lens flare: the cloud piece pack
// (data file 64, one entry with a 2 x 2 atlas), the cloud plane texture
// (65, one texture file), the far cloud pack (68, one entry with a 4 x 1
// atlas) and the flare texture set (id 0x02010000, seven images, image 0 the
// sun disc). Also the fuzz seeds of the cloud readers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

inline constexpr std::uint32_t kFlareTextureSet = 0x02010000;

// A "CDPT" entry: header (magic, data offset 24, data size, columns, rows,
// 0) and the texture file.
Bytes CloudEntry(const Bytes& texture, std::uint32_t columns, std::uint32_t rows);
// The cloud piece atlas: 64 x 64, each quarter a soft blob whose colour is
// the normal facing the viewer (128, 128, 255).
Bytes CloudPieceTexture();
Bytes CloudPieceFile();
// A 64 x 64 tiling layer of soft cloud alpha, white.
Bytes CloudPlaneTexture();
// Four cloud banks of 32 (u, top to bottom) x 32 (v, along the arc) each.
Bytes FarCloudTexture();
Bytes FarCloudFile();
Bytes FlareTextureSet();

// Seeds of the cloud fuzz target: one byte selecting the reader (0 pieces
// pack, 1 far cloud pack, 2 a cloud plane and segments, 3 cloud records)
// and the input.
std::vector<std::pair<std::string, Bytes>> CloudSeeds();
bool WriteCloudSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
