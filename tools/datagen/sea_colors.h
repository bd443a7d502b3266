// Generator writer for the sea's colour sets (data file 56, "PSCD"): a cell
// table over the world cells and the colour-set records.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

struct SeaColorSet {
    std::array<std::array<std::uint8_t, 4>, 3> water{};
    std::array<float, 19> atmosphere{};
    std::array<std::array<std::uint8_t, 4>, 12> lights{};
};

// The whole file: header (magic, W, H, N, record size), W x H set indexes
// (cell x + W x z), then the records. recordSize is written as given.
Bytes MakeSeaColorFile(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& cells,
                       const std::vector<SeaColorSet>& sets, std::uint32_t recordSize = 152);

// The sample: 64 x 4 world cells, three sets. The cells of the sample sea
// (world row 2 and 3): columns 62 set 0, 63 and 0 set 1, 1 and 2 set 2;
// every other cell set 0.
inline constexpr std::uint32_t kSampleColorRows = 4;
std::vector<SeaColorSet> SampleSeaColorSets();
std::vector<std::uint32_t> SampleSeaColorCells();
Bytes SampleSeaColorFile();

// Seed inputs of the colour-set fuzz target below folder/seacolors.
std::vector<std::pair<std::string, Bytes>> SeaColorSeeds();

}  // namespace datagen
