// Generator writers for the ground's sections of the field environment
// files: the navigation mesh, the floor grid, the floor model and wall
// collision, the action areas and the two ground info grids. The box trees
// are built by halving the items in the order given (the first half is the
// first child), so a fixture knows which item a query meets first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "datagen.h"

namespace datagen {

// Navigation mesh; points are (world z, world x).
struct NavTriangleDef {
    std::array<std::uint16_t, 3> vertex{};
    std::array<std::int16_t, 3> portal{-1, -1, -1};
};
struct NavPortalDef {
    std::uint16_t vertex = 0;
    std::array<std::int16_t, 4> link{-1, -1, -1, -1};
    std::uint16_t triangleA = 0;
    std::int16_t triangleB = -1;
};
struct NavMeshDef {
    std::vector<std::array<float, 2>> vertices;  // slots 0 and 1 reserved
    std::vector<std::array<std::int32_t, 2>> edges;
    std::vector<NavTriangleDef> triangles;
    std::vector<NavPortalDef> portals;  // records 0 and 1 reserved
};
Bytes MakeNavigationSection(const NavMeshDef& mesh);

// The courtyard: an L of six triangles, the square [0, 200] x [0, 200] in
// (first, second) without its quarter [100, 200] x [100, 200], so that the
// wall corner at (100, 100) juts into the way; and an island triangle
// (500, 500), (600, 500), (500, 600) with no portal to it. Every coordinate
// is scaled by scale and moved by (first0, second0). Triangles 0 to 5 hold
// the L ((0,0),(100,0),(100,100)), ((0,0),(100,100),(0,100)),
// ((100,0),(200,0),(200,100)), ((100,0),(200,100),(100,100)),
// ((0,100),(100,100),(100,200)), ((0,100),(100,200),(0,200)); 6 the island.
NavMeshDef CourtyardNavMesh(float scale = 1.0f, float first0 = 0.0f, float second0 = 0.0f);

// Floor grid: W x H cells of cx x cz, heights row by row in z ((W+1)(H+1)),
// one flag byte per cell.
struct FloorGridDef {
    std::uint32_t W = 0, H = 0;
    float cx = 0.0f, cz = 0.0f;
    std::vector<float> heights;
    std::vector<std::uint8_t> flags;
};
Bytes MakeFloorGridSection(const FloorGridDef& grid);

// Model collision: triangles (floor model and object) or wall rectangles
// (P0, P1, P2 with the fourth corner P1 + P2 - P0), three vertices each;
// the floor model also carries a kind and corner bits per triangle.
struct CollisionPrimitive {
    std::array<std::array<float, 3>, 3> corners{};
    std::int8_t kind = -1;
    std::uint8_t cornerBits = 255;
};
struct CollisionSection {
    Bytes bytes;
    std::uint32_t vertexCount = 0;
    std::uint32_t nodeCount = 0;
};
CollisionSection MakeCollisionSection(const std::vector<CollisionPrimitive>& primitives, bool rectangles,
                                      bool withInfo);

// Action areas: records (kind, P1, P2) then the nodes (boxes z before x).
struct ActionAreaDef {
    std::uint32_t kind = 0;
    std::array<float, 4> p1{0, 0, 0, 1};
    std::array<float, 4> p2{0, 0, 0, 1};
};
struct ActionAreaSection {
    Bytes bytes;
    std::uint32_t count = 0;
    std::uint32_t nodeCount = 0;
};
ActionAreaSection MakeActionAreaSection(const std::vector<ActionAreaDef>& areas);

// A box tree over item boxes (min x, y, z, max x, y, z) built by halving
// the items in order: node 0 the root, children after their parent, a leaf's
// first the item's index and second 0.
struct BoxTreeNode {
    std::array<float, 3> min{}, max{};
    std::uint32_t first = 0, second = 0;
};
std::vector<BoxTreeNode> BuildBoxTree(const std::vector<std::array<float, 6>>& boxes);

// Everything the ground reads of its data file.
struct GroundDataDef {
    std::optional<NavMeshDef> navigation;
    FloorGridDef grid;
    std::vector<CollisionPrimitive> floorModel;
    std::vector<CollisionPrimitive> walls;
    std::vector<ActionAreaDef> areas;
    std::optional<std::vector<std::uint8_t>> gridA, gridB;
    std::optional<float> swayScale;
    // Occluders: Q0, Q1, Q2 (Q1 straight below Q0, Q2 level with Q0).
    std::vector<std::array<float, 9>> occluders;
};
// Appends the sections to a file whose 120-byte header is in place and
// writes their offsets and counts into the header (bytes 36 to 100).
void AppendGroundData(Bytes& file, const GroundDataDef& ground);

// The town's ground (20 x 20 cells of 500, the courtyard scaled by 40 so
// that its corner juts in at (4000, 4000), a bridge at height 300 over x and
// z 1200 to 1800, a terrace of 150 over x 700 to 1300 and z 2900 to 3150, a
// rise of 100 a vertex beyond x and z 8000 whose floor is marked as slope
// (level elsewhere), walls along the corner, a seat at
// (2500, 1500), a bench
// along z 2500 and a railing along z 1100) and the building's (a 1000 x 1000
// floor in 20-unit squares).
GroundDataDef SampleTownGround();
// The harbour's: a flat grid of 64 x 64 cells of 1000 with no mesh.
GroundDataDef SampleHarbourGround();
GroundDataDef SampleBuildingGround();

}  // namespace datagen
