// Generator writer for the game core's landmark map (data file 26, a packed
// data file): a count, then (a, kind, number, x, z) records.
#pragma once

#include <cstdint>
#include <vector>

#include "datagen.h"

namespace datagen {

struct Landmark {
    std::int32_t a, kind, number, x, z;
};

// The unpacked content; countOverride replaces the written count.
Bytes MakeLandmarkContent(const std::vector<Landmark>& points,
                          std::optional<std::uint32_t> countOverride = std::nullopt);
// The landmarks the minimal tree holds.
std::vector<Landmark> SampleLandmarks();

}  // namespace datagen
