// Generator writer for the item data table (data file 49, a plain file): a
// 32-bit entry count, then per entry a 32-bit key and two 16-bit values,
// all little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "datagen.h"

namespace datagen {

struct ItemDataEntry {
    std::uint32_t key;
    std::uint16_t value1, value2;
};

// The file; countOverride replaces the written count.
Bytes MakeItemDataFile(const std::vector<ItemDataEntry>& entries,
                       std::optional<std::uint32_t> countOverride = std::nullopt);
// The entries the minimal tree holds (a key given twice: the later wins).
std::vector<ItemDataEntry> SampleItemData();
// Seeds of the item data loader below folder/idata.
bool WriteItemDataSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
