// Generator writers of the HUD's map files: the compass-map block file (data
// file 32: a count, (offset, size) pairs, bare zlib blocks of 48 x 48
// pixels) and the town-map image file (data file 33: the same index over
// packed images of 180 x 140 pixels). Every pixel has a known colour, so
// tests compare what they read and draw with CompassPixel and TownMapPixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// One stored block: its bytes, or an entry only (offset and size as given).
struct MapBlockEntry {
    Bytes stored;
    std::optional<std::uint32_t> offset = std::nullopt, size = std::nullopt;
};
// A count (countOverride replaces it), the index and the blocks.
Bytes MakeMapBlockFile(const std::vector<MapBlockEntry>& blocks,
                       std::optional<std::uint32_t> countOverride = std::nullopt);

// The colour (0xAARRGGBB) of pixel (px, py) of the compass block of world
// cell (x, y).
std::uint32_t CompassPixel(int x, int y, int px, int py);
// The 9216 bytes of a block of the generated file, and its zlib stream.
Bytes CompassBlockPixels(int x, int y);
Bytes CompassBlockStream(int x, int y);
// Whether the generated file leaves the cell out (an entry of size 0).
bool IsCompassCellAbsent(int x, int y);
// The generated compass-map file: 64 x 32 blocks.
Bytes MakeCompassMapFile();

// The colour of pixel (x, y) of town-map image k: image 4 is the town's map
// (PortTownMapPixel), the others bands of their own hue.
std::uint32_t TownMapPixel(int k, int x, int y);
Bytes TownMapImagePixels(int k);
// The generated town-map file: four entries, images 2 and 4 packed, 1 and 3
// absent.
Bytes MakeTownMapFile();

bool WriteMapFileSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
