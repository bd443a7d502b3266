// The generated town's streets: a stone quay along the water's edge with a
// wooden pier, the harbour office, the shop, the shipyard, the bank and the
// tavern (each with a door and a sign naming it), trees that sway and the
// props of a harbour (crates, barrels, bollards). Everything is added after
// the sample objects of the town's resources, so their order stays as the
// tests of the ground know it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ground_resources.h"

namespace datagen {

// One building of the town: its name (as on its sign), its floor box
// (min x, min z, max x, max z), its wall height and the door's centre on
// the wall that faces the street (the side of the smaller z when faceSouth).
struct PortTownBuilding {
    const char* name;
    std::array<float, 4> floor;
    float height;
    bool faceSouth;
    std::array<float, 2> door;  // world (x, z) before the door
};
const std::vector<PortTownBuilding>& PortTownBuildings();

// Where the town's trees stand, world (x, z).
const std::vector<std::array<float, 2>>& PortTownTrees();

// The z of the water's edge (the quay's face, the town's north edge) and the pier's box
// (min x, min z, max x, max z).
inline constexpr float kPortTownQuayEdge = 5000.0f;
inline constexpr std::array<float, 4> kPortTownPier = {1250.0f, 5000.0f, 1550.0f, 6600.0f};

// Appends the town's textures, one vertex and one index buffer and the
// objects: the quay, the pier, the five buildings, the trees and the props.
// Returns the number of objects added.
std::size_t AddPortTown(GroundResourceDef& ground);

}  // namespace datagen
