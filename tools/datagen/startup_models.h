// Generator writer for the start-up model file (data file 24, a plain
// file): a 32-bit record count, then per record a packed appearance of 16
// bytes and two pieces of equipment (32-bit item id, three colour bytes and
// one unused byte), all little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "datagen.h"

namespace datagen {

struct StartupModelRecord {
    std::array<std::uint8_t, 16> appearance;
    std::uint32_t itemA;
    std::array<std::uint8_t, 3> colourA;
    std::uint32_t itemB;
    std::array<std::uint8_t, 3> colourB;
};

// The file; countOverride replaces the written count.
Bytes MakeStartupModelFile(const std::vector<StartupModelRecord>& records,
                           std::optional<std::uint32_t> countOverride = std::nullopt);
// The one record of the generated tree: its items are pieces of equipment
// of the generated item table.
std::vector<StartupModelRecord> SampleStartupModels();
// Seeds of the start-up model reader below folder/startupmodels.
bool WriteStartupModelSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
