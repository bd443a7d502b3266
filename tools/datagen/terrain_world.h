// Generator writer for the sea world's terrain: the world map index (data
// file 57), the tile pack set (58), the ground texture set (59) and the
// landmark model and texture sets (60, 61), each an "LPRB" index with its
// numbered "PRES" packs. Also the seeds of the terrain fuzz targets.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

// The sample world: kTerrainWorldWidth x kTerrainWorldHeight tiles of
// kTerrainTileCells x kTerrainTileCells cells of kTerrainWorldCellSize file
// units, so that a tile is one cell of the sea's world grid (25600 grid
// units) and the world wraps with the sea. Tests that load single tiles use
// the smaller kTerrainCellSize.
inline constexpr std::uint32_t kTerrainWorldWidth = 64;
inline constexpr std::uint32_t kTerrainWorldHeight = 4;
inline constexpr std::uint32_t kTerrainTileCells = 16;
inline constexpr float kTerrainCellSize = 256.0f;
inline constexpr float kTerrainWorldCellSize = 1600.0f;
// The world's tiles are higher than the sample tile by this factor.
inline constexpr float kTerrainWorldHeightScale = 10.0f;
// Beach wave pictures (data file 62): two in the vertical halves.
inline constexpr std::uint16_t kBeachWaveTextureSize = 32;
inline constexpr std::uint32_t kTerrainTileCount = 5;
inline constexpr std::uint32_t kTerrainTextureEntries = 9;
inline constexpr std::uint32_t kTerrainGridTextures = 4;
inline constexpr std::uint32_t kTerrainLandmarkModels = 2;

// The map ids of the world grid, row-major (x + z x width), -1 for no tile:
// on row 0 land at the west and east edges only; rows 1 to 3 land in
// columns 60 to 63, 0 and 1 (around the generated sea field 100 at world
// cell (62, 2) and across the east-west wrap), map id (x + z) mod 5.
std::vector<std::int32_t> TerrainWorldIds();
Bytes TerrainWorldIndex(std::uint32_t width, std::uint32_t height, std::uint32_t cellsX, std::uint32_t cellsZ,
                        float cellSize, const std::vector<std::int32_t>& ids);
Bytes TerrainWorldIndex();

// One cell record of the sample tiles: texture number (0: none), split code,
// synthesis flags; all zero for a missing cell.
struct TerrainCellSpec {
    std::uint8_t texture = 0;
    std::uint8_t split = 1;
    std::uint8_t flags = 0;
    bool exists = true;
};
struct TerrainLayeredSpec {
    std::uint16_t column, row;
    std::uint8_t count;
};
struct TerrainTileSpec {
    std::uint32_t cells = kTerrainTileCells;
    // (texture number, grid texture id, case, repeat) per texture entry.
    std::vector<std::array<std::uint32_t, 4>> textures;
    std::vector<float> heights;                // (cells + 1)^2 file units, row-major
    std::vector<TerrainCellSpec> cellRecords;  // cells^2
    std::vector<TerrainLayeredSpec> layered;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> layers;  // (texture number, corner mask)
    std::uint32_t landmarks = 0;
};
// The sample tile of map id: an island whose coast crosses height 0, missing
// cells, both split codes, every texture case and every synthesis flag,
// layered cells (one record naming a missing cell).
// cells: cells per tile side (the world's tiles have kTerrainTileCells).
TerrainTileSpec SampleTerrainTile(std::uint32_t mapId, std::uint32_t cells = kTerrainTileCells);
Bytes MakeTerrainTile(const TerrainTileSpec& spec);

// An "LPRB" index: header size, pack count and (model sets) the values.
Bytes MakePackIndex(std::uint32_t packCount, const std::vector<std::uint32_t>* values);

// The beach wave texture: opaque white, its two halves the two pictures.
Bytes BeachWaveTexture();

// The terrain files below programFolder.
bool WriteTerrainWorld(const std::filesystem::path& programFolder, std::string& error);

// Seeds of the terrain fuzz targets: folder/lodworldindex, folder/lodtile and
// folder/lodpackset, each the generated files and damaged copies.
std::vector<std::pair<std::string, Bytes>> TerrainWorldIndexSeeds();
// The tile seeds are of tiles of kTerrainSeedTileCells x kTerrainSeedTileCells
// cells: the sample tile's kinds of cells, a quarter as many of them.
inline constexpr std::uint32_t kTerrainSeedTileCells = 8;
TerrainTileSpec SeedTerrainTile();
std::vector<std::pair<std::string, Bytes>> TerrainTileSeeds();
// A pack-set seed: u32 index length, the index, then one pack.
std::vector<std::pair<std::string, Bytes>> TerrainPackSetSeeds();
bool WriteTerrainSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
