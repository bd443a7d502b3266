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
    std::uint32_t wall, roof;   // 0xFFRRGGBB
    char letter;                // its mark on the town map
};
const std::vector<PortTownBuilding>& PortTownBuildings();

// Where the town's trees stand, world (x, z).
const std::vector<std::array<float, 2>>& PortTownTrees();

// The z of the water's edge (the quay's face, the town's north edge) and the pier's box
// (min x, min z, max x, max z).
inline constexpr float kPortTownQuayEdge = 5000.0f;
inline constexpr std::array<float, 4> kPortTownPier = {1250.0f, 5000.0f, 1550.0f, 6600.0f};

// Where the facilities' keepers stand, world (x, z): the Trader, the Banker
// and the Shipbuilder by the shop's door, the Innkeeper, the Magistrate and
// the Harbour clerk by the harbour office's (the test world puts them there).
const std::vector<std::array<float, 2>>& PortTownKeeperPosts();

// The town's map picture (image 4 of the town-map file, 180 x 140): the
// town's record turns it (the world's z runs right to left, its x top to
// bottom), its origin and its world units a pixel below. World (x, z)
// lands on pixel (180 - (z - origin z) / units, (x - origin x) / units).
inline constexpr int kPortTownMapImage = 4;
inline constexpr std::int32_t kPortTownMapOriginX = -300;
inline constexpr std::int32_t kPortTownMapOriginZ = -400;
inline constexpr std::int32_t kPortTownMapUnitsPerPixel = 40;
inline constexpr int kPortTownMapWidth = 180, kPortTownMapHeight = 140;
// The map pixel world (x, z) falls on.
std::array<int, 2> PortTownMapPoint(float x, float z);
// The colour (0xAARRGGBB) of pixel (x, y): the sea, the quay and the pier,
// the streets, each building's roof with its letter, the trees, and a
// keeper's mark (kPortTownMapKeeper, ringed in dark) at each keeper's post.
std::uint32_t PortTownMapPixel(int x, int y);
inline constexpr std::uint32_t kPortTownMapKeeper = 0xFFFFE040u;

// Appends the town's textures, one vertex and one index buffer and the
// objects: the quay, the pier, the five buildings, the trees, the props and
// the land round the town.
// Returns the number of objects added.
std::size_t AddPortTown(GroundResourceDef& ground);

}  // namespace datagen
