// Generator writers for the world map: the fields (data file 3, localized),
// seagull paths and life sounds (25), town map elements (27), sea-area blocks
// (17), passability records (18), shoal models (53) and shoal masks (54).
// The Make functions return the unpacked content (files 3, 25 and 27) or
// the whole file (17, 18, 53 and 54), so tests can build damaged variants.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

struct MapField {
    std::u16string name;
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::uint32_t keptA = 0;
    std::int32_t townId = 0;
    std::string texts[3];
    std::int32_t groundSet = 0;
    std::uint32_t keptC = 0;
    std::uint32_t townMapImage = 0;
    std::int32_t townMapRotated = 0, townMapOriginX = 0, townMapOriginZ = 0, townMapUnitsPerPixel = 0;
    std::uint32_t music = 0, volume = 0, bankIndex = 0, bankGroup = 0, bankGroupIndex = 0, mapArea = 0, keptB = 0;
};
Bytes MakeFieldContent(const std::vector<MapField>& fields, std::optional<std::uint32_t> countOverride = std::nullopt);

struct Point3 {
    float x, y, z;
};
struct FieldPaths {
    std::int32_t fieldId;
    std::vector<std::vector<Point3>> paths;
};
struct LifeSoundEntry {
    float x, y, z;
    std::int32_t kind;
};
struct FieldSounds {
    std::int32_t fieldId;
    std::vector<LifeSoundEntry> sounds;
};
// Both sections, each ended by a field id of 0.
Bytes MakePathsAndSoundsContent(const std::vector<FieldPaths>& paths, const std::vector<FieldSounds>& sounds);

struct TownMapElementIn {
    std::int32_t func, x, y, r;
};
struct TownMapEntry {
    std::int32_t townId;
    std::vector<TownMapElementIn> elements;
};
Bytes MakeTownMapContent(const std::vector<TownMapEntry>& towns,
                         std::optional<std::int32_t> countOverride = std::nullopt);

// An open-sea field's place in the world and its cells' flags (row after
// row; a negative value marks a cell without passability record).
struct SeaArea {
    std::int32_t fieldId;
    std::int32_t originCellX, originCellZ;
    std::int32_t width, height;
    std::vector<std::int32_t> cellFlags;
};
Bytes MakeSeaAreaBlock(const SeaArea& area);
Bytes MakeSeaAreaFile(const std::vector<SeaArea>& areas);

// One passability record: mode and the first 64 x 64 bit map.
struct PassRecord {
    std::int32_t mode = 2;
    std::array<std::uint8_t, 512> bits{};
    void Block(int column, int row)
    {
        bits[static_cast<std::size_t>(row) * 8 + static_cast<std::size_t>(column / 8)] |=
            std::uint8_t(1u << (column % 8));
    }
};
// rows x 64 records; records[z * 64 + x] (missing ones are open water).
Bytes MakePassabilityFile(int rows, const std::vector<PassRecord>& records);

// W x H tiles (entry z x W + x); an empty tile takes no bytes.
Bytes MakeShoalModelFile(std::int32_t width, std::int32_t height, const std::vector<Bytes>& tiles);
// W x H masks of tw x th bytes; a missing mask gets table entry 0.
Bytes MakeShoalMapFile(std::int32_t width, std::int32_t height, std::uint32_t tw, std::uint32_t th,
                       const std::vector<std::optional<Bytes>>& masks);

// ---- The sample world the minimal tree holds --------------------------------

// Two open-sea fields (100: cells 62, 63 and 0 of rows 2 and 3, across the
// east-west wrap; 101: cells 1 and 2 of the same rows, its cell (1, 1) without
// record), a town (200, kind 1), its interior (201, kind 2) and harbour (202,
// kind 6), and a land field (300, kind 3).
std::vector<MapField> SampleFields();
std::int32_t SampleTownId();
std::vector<FieldPaths> SamplePaths();
std::vector<FieldSounds> SampleSounds();
std::vector<TownMapEntry> SampleTownMaps();
std::vector<SeaArea> SampleSeaAreas();
// Rows of the sample passability file.
inline constexpr int kSamplePassRows = 4;
std::vector<PassRecord> SamplePassRecords();
// 64 x 4 tiles; model tiles in row 2 at columns 62, 63, 0, 1 and row 3 at 63.
inline constexpr int kSampleShoalRows = 4;
std::vector<Bytes> SampleShoalTiles();
// 64 x 4 masks of 8 x 8 texels where the models have tiles.
inline constexpr std::uint32_t kSampleMaskSide = 8;
std::vector<std::optional<Bytes>> SampleShoalMasks();

// Seed inputs of the world-map fuzz targets below folder.
bool WriteWorldMapSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
