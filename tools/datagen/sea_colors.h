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
    // The sky's packed colour set: 0 light D, 16 colour A, 24 colour B,
    // 32 colour C, 40 ambient E, 44 light H, 60 colour G, 68 colour F.
    std::array<std::uint8_t, 76> atmosphere{};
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

// A packed sky colour (three colour bytes, strength percentage, distance)
// and a packed sky light (three colour bytes, intensity percentage, g, glow
// and cosine weight), written at out.
void PutSkyColour(std::uint8_t* out, std::array<std::uint8_t, 3> rgb, std::uint8_t strength, float distance);
void PutSkyLight(std::uint8_t* out, std::array<std::uint8_t, 3> rgb, std::uint8_t intensity, float g, float glow,
                 float cosineWeight);
// The sample's sky colour set of set number s: a day sky whose base red is
// 60 + 20 s.
std::array<std::uint8_t, 76> SampleSkyColourSet(std::uint32_t s);

// Seed inputs of the colour-set fuzz target below folder/seacolors.
std::vector<std::pair<std::string, Bytes>> SeaColorSeeds();

}  // namespace datagen
