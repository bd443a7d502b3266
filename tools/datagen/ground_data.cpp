/*
 * Turns plain definitions of a ground into the byte sections of a field environment file, and
 * supplies sample grounds for a town, a harbour and a building. AppendGroundData drives the work:
 * it stores a section's offset and counts in fixed header slots and appends the bytes, so the
 * header has to exist before the call. The trees in the sections come from one builder, BuildTree;
 * the section makers differ in what a leaf's number means and in how wide a node is in the file.
 */
#include "ground_data.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace datagen {

namespace {

constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

void AppendF(Bytes& out, float v)
{
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Overwrites four bytes that exist already and leaves the size alone, so offsets taken from
// file.size() are not disturbed. Nothing is range checked: at + 4 must not pass the end of out.
void PutU32(Bytes& out, std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

struct Box {
    std::array<float, 3> min{}, max{};
};

// Starting from the first point keeps the origin out of the box; points must therefore hold at
// least one entry.
Box Around(const std::vector<std::array<float, 3>>& points)
{
    Box b;
    b.min = b.max = points.front();
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) {
            b.min[std::size_t(k)] = std::min(b.min[std::size_t(k)], p[std::size_t(k)]);
            b.max[std::size_t(k)] = std::max(b.max[std::size_t(k)], p[std::size_t(k)]);
        }
    return b;
}

Box Merge(const Box& a, const Box& b)
{
    Box m;
    for (std::size_t k = 0; k < 3; ++k) {
        m.min[k] = std::min(a.min[k], b.min[k]);
        m.max[k] = std::max(a.max[k], b.max[k]);
    }
    return m;
}

// A node of a built tree: its box and (first, second); second 0 a leaf.
struct TreeNode {
    Box box;
    // In an inner node these are the indices of the two children. Node 0 is the root and no node's
    // child, which leaves second == 0 free to mark a leaf, where first is the caller's id.
    std::uint32_t first = 0, second = 0;
};

// The tree over the item boxes by halving the items in order; node 0 the
// root, children after their parent.
std::vector<TreeNode> BuildTree(const std::vector<Box>& items, const std::vector<std::uint32_t>& itemIds)
{
    // n items give 2n - 1 nodes, no items give none. For items 0, 1, 2: node 0 has children 1 and
    // 2, node 1 is the leaf of item 0, node 2 has children 3 and 4, the leaves of items 1 and 2.
    std::vector<TreeNode> nodes;
    std::function<std::pair<std::uint32_t, Box>(std::size_t, std::size_t)> build = [&](std::size_t lo, std::size_t hi) {
        // The slot is taken before the children are built, which puts the parent ahead of them. It
        // is filled later through its index, because the recursion grows nodes and may move its
        // storage.
        const auto index = static_cast<std::uint32_t>(nodes.size());
        nodes.emplace_back();
        if (hi - lo == 1) {
            nodes[index] = {items[lo], itemIds[lo], 0};
            return std::make_pair(index, items[lo]);
        }
        // The half rounds down, so an odd range gives its spare item to the second child: 3 items
        // split into 1 and 2.
        const std::size_t mid = lo + (hi - lo) / 2;
        const auto [a, boxA] = build(lo, mid);
        const auto [b, boxB] = build(mid, hi);
        nodes[index] = {Merge(boxA, boxB), a, b};
        return std::make_pair(index, nodes[index].box);
    };
    // An empty range would never reach hi - lo == 1: the second half would be the same empty range
    // again, without end.
    if (!items.empty()) build(0, items.size());
    return nodes;
}

// Nav boxes: (min1, min2, max1, max2, a, b), 2D in (first, second).
void AppendNavTree(Bytes& out, const std::vector<TreeNode>& nodes)
{
    for (const TreeNode& n : nodes) {
        AppendF(out, n.box.min[0]);
        AppendF(out, n.box.min[1]);
        AppendF(out, n.box.max[0]);
        AppendF(out, n.box.max[1]);
        // Ids and node indices are cut to 16 bits, so both have to stay below 65536. A node takes
        // 20 bytes.
        AppendU16(out, static_cast<std::uint16_t>(n.first));
        AppendU16(out, static_cast<std::uint16_t>(n.second));
    }
}

}  // namespace

// Nothing in the section stores an offset, so a block is found by adding up the sizes before it,
// and the order of counts and blocks must stay as it is. The courtyard has 18 vertices, 11 edges
// with 21 nodes, 7 triangles with 13 nodes and 7 portals: 1106 bytes with the 12 of the counts.
Bytes MakeNavigationSection(const NavMeshDef& mesh)
{
    Bytes out;
    const auto point = [&](std::size_t v) {
        return std::array<float, 3>{mesh.vertices[v][0], mesh.vertices[v][1], 0.0f};
    };
    std::vector<Box> edgeBoxes, triangleBoxes;
    std::vector<std::uint32_t> edgeIds, triangleIds;
    for (std::size_t i = 0; i < mesh.edges.size(); ++i) {
        edgeBoxes.push_back(Around({point(std::size_t(mesh.edges[i][0])), point(std::size_t(mesh.edges[i][1]))}));
        edgeIds.push_back(std::uint32_t(i));
    }
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const auto& t = mesh.triangles[i];
        triangleBoxes.push_back(Around({point(t.vertex[0]), point(t.vertex[1]), point(t.vertex[2])}));
        triangleIds.push_back(std::uint32_t(i));
    }
    const auto edgeTree = BuildTree(edgeBoxes, edgeIds);
    const auto triangleTree = BuildTree(triangleBoxes, triangleIds);
    for (std::size_t count : {mesh.vertices.size(), mesh.edges.size(), edgeTree.size(), mesh.triangles.size(),
                              triangleTree.size(), mesh.portals.size()})
        AppendU16(out, static_cast<std::uint16_t>(count));
    for (const auto& v : mesh.vertices) {
        AppendF(out, v[0]);
        AppendF(out, v[1]);
    }
    for (const auto& e : mesh.edges) {
        AppendU32(out, std::uint32_t(e[0]));
        AppendU32(out, std::uint32_t(e[1]));
    }
    AppendNavTree(out, edgeTree);
    for (const auto& t : mesh.triangles) {
        for (auto v : t.vertex) AppendU16(out, v);
        // The cast keeps the bits of -1, so a side without a portal goes out as 0xFFFF.
        for (auto p : t.portal) AppendU16(out, std::uint16_t(p));
    }
    AppendNavTree(out, triangleTree);
    for (const auto& p : mesh.portals) {
        AppendU16(out, p.vertex);
        for (auto l : p.link) AppendU16(out, std::uint16_t(l));
        AppendU16(out, p.triangleA);
        AppendU16(out, std::uint16_t(p.triangleB));
    }
    return out;
}

NavMeshDef CourtyardNavMesh(float scale, float first0, float second0)
{
    NavMeshDef m;
    // The tables below name these entries by position, so inserting one shifts their numbers. A
    // portal middle halves a side shared by two triangles: 13 at (50, 50) lies between 2 and 6.
    const std::vector<std::array<float, 2>> raw = {
        {0, 0},     {0, 0},                                                    // reserved
        {0, 0},     {100, 0},   {200, 0},   {200, 100}, {100, 100}, {0, 100},  // 2 to 7
        {0, 200},   {100, 200},                                                // 8, 9
        {500, 500}, {600, 500}, {500, 600},                                    // island 10 to 12
        {50, 50},   {100, 50},  {150, 50},  {50, 100},  {50, 150}};            // portal middles 13 to 17
    for (const auto& v : raw) m.vertices.push_back({first0 + v[0] * scale, second0 + v[1] * scale});
    // Walls run with the walkable side on their right.
    m.edges = {{2, 7}, {7, 8}, {8, 9}, {9, 6}, {6, 5}, {5, 4}, {4, 3}, {3, 2}, {10, 12}, {12, 11}, {11, 10}};
    // portal[k] belongs to the side from vertex[k] to the next vertex, -1 where there is none. In
    // triangle 0 the side 2 to 3 is a wall, 3 to 6 has portal 3 and 6 to 2 has portal 2.
    m.triangles = {{{2, 3, 6}, {-1, 3, 2}},     {{2, 6, 7}, {2, 5, -1}}, {{3, 4, 5}, {-1, -1, 4}},
                   {{3, 5, 6}, {4, -1, 3}},     {{7, 6, 9}, {5, -1, 6}}, {{7, 9, 8}, {6, -1, -1}},
                   {{10, 11, 12}, {-1, -1, -1}}};
    // The first two links are the other portals of triangleA, the last two those of triangleB.
    // Portal 2 joins triangles 0 and 1: link 3 leads on through triangle 0, link 5 through
    // triangle 1. Changes to a triangle's portals have to be mirrored here.
    m.portals = {{0, {-1, -1, -1, -1}, 0, -1}, {1, {-1, -1, -1, -1}, 0, -1}, {13, {3, -1, 5, -1}, 0, 1},
                 {14, {2, -1, 4, -1}, 0, 3},   {15, {3, -1, -1, -1}, 3, 2},  {16, {2, -1, 6, -1}, 1, 4},
                 {17, {5, -1, -1, -1}, 4, 5}};
    return m;
}

// Both lists are written as they come, without a length, so the caller must supply exactly (W +
// 1)(H + 1) heights and W * H flags. For 20 x 20 cells that makes 16 bytes, 441 floats and 400
// flags, 2180 bytes.
Bytes MakeFloorGridSection(const FloorGridDef& grid)
{
    Bytes out;
    AppendU32(out, grid.W);
    AppendU32(out, grid.H);
    AppendF(out, grid.cx);
    AppendF(out, grid.cz);
    for (float h : grid.heights) AppendF(out, h);
    out.insert(out.end(), grid.flags.begin(), grid.flags.end());
    return out;
}

std::vector<BoxTreeNode> BuildBoxTree(const std::vector<std::array<float, 6>>& boxes)
{
    std::vector<Box> items;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        items.push_back({{b[0], b[1], b[2]}, {b[3], b[4], b[5]}});
        ids.push_back(std::uint32_t(i));
    }
    std::vector<BoxTreeNode> out;
    for (const TreeNode& n : BuildTree(items, ids)) out.push_back({n.box.min, n.box.max, n.first, n.second});
    return out;
}

// Writes corners, then the tree, then the optional pairs of kind and corner bits. Four triangles
// with info take 4 * 36 + 7 * 32 + 4 * 2 = 376 bytes.
CollisionSection MakeCollisionSection(const std::vector<CollisionPrimitive>& primitives, bool rectangles, bool withInfo)
{
    CollisionSection s;
    std::vector<Box> boxes;
    std::vector<std::uint32_t> firsts;
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        const auto& c = primitives[i].corners;
        std::vector<std::array<float, 3>> points(c.begin(), c.end());
        // The fourth corner widens the box but is not written. It matters for a tilted rectangle:
        // P0 (0, 0), P1 (1, 1), P2 (-1, 1) give (0, 2), above the other three.
        if (rectangles)
            points.push_back({c[1][0] + c[2][0] - c[0][0], c[1][1] + c[2][1] - c[0][1], c[1][2] + c[2][2] - c[0][2]});
        boxes.push_back(Around(points));
        // A leaf points at the primitive's first vertex, not at its number: primitive 2 gives 6.
        firsts.push_back(std::uint32_t(3 * i));
    }
    const auto tree = BuildTree(boxes, firsts);
    for (const auto& p : primitives)
        for (const auto& v : p.corners)
            for (float f : v) AppendF(s.bytes, f);
    for (const TreeNode& n : tree) {
        for (float f : n.box.min) AppendF(s.bytes, f);
        for (float f : n.box.max) AppendF(s.bytes, f);
        AppendU32(s.bytes, n.first);
        AppendU32(s.bytes, n.second);
    }
    if (withInfo)
        for (const auto& p : primitives) {
            s.bytes.push_back(static_cast<std::uint8_t>(p.kind));
            s.bytes.push_back(p.cornerBits);
        }
    s.vertexCount = std::uint32_t(3 * primitives.size());
    s.nodeCount = std::uint32_t(tree.size());
    return s;
}

ActionAreaSection MakeActionAreaSection(const std::vector<ActionAreaDef>& areas)
{
    ActionAreaSection s;
    std::vector<Box> boxes;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const ActionAreaDef& a = areas[i];
        // The box around the area, reaching 80 past both points.
        const float r = 80.0f;
        // z goes into slot 0 and x into slot 1, the order in which the nodes are written below. A
        // bench along z 2500 from x 1200 to 1800 gets z 2420 to 2580 and x 1120 to 1880.
        boxes.push_back(Around({{std::min(a.p1[2], a.p2[2]) - r, std::min(a.p1[0], a.p2[0]) - r, 0},
                                {std::max(a.p1[2], a.p2[2]) + r, std::max(a.p1[0], a.p2[0]) + r, 0}}));
        ids.push_back(std::uint32_t(i));
    }
    const auto tree = BuildTree(boxes, ids);
    for (const ActionAreaDef& a : areas) {
        AppendU32(s.bytes, a.kind);
        for (float f : a.p1) AppendF(s.bytes, f);
        for (float f : a.p2) AppendF(s.bytes, f);
    }
    for (const TreeNode& n : tree) {
        // min z, min x, max z, max x.
        AppendF(s.bytes, n.box.min[0]);
        AppendF(s.bytes, n.box.min[1]);
        AppendF(s.bytes, n.box.max[0]);
        AppendF(s.bytes, n.box.max[1]);
        AppendU16(s.bytes, static_cast<std::uint16_t>(n.first));
        AppendU16(s.bytes, static_cast<std::uint16_t>(n.second));
    }
    s.count = std::uint32_t(areas.size());
    s.nodeCount = std::uint32_t(tree.size());
    return s;
}

// Section starts are read from the file's current size, so an offset has to be stored before its
// bytes are appended; the other way round it would point past the section. The floor grid has no
// absent case and is written whatever its size.
void AppendGroundData(Bytes& file, const GroundDataDef& ground)
{
    auto here = [&file] { return static_cast<std::uint32_t>(file.size()); };
    auto append = [&file](const Bytes& b) { file.insert(file.end(), b.begin(), b.end()); };
    if (ground.swayScale) {
        PutU32(file, 36, here());
        AppendF(file, *ground.swayScale);
    } else {
        PutU32(file, 36, kAbsent);
    }
    // An empty model needs no branch of its own beyond the offset: the section comes back with
    // zero counts and no bytes. The walls below work the same way.
    const CollisionSection floor = MakeCollisionSection(ground.floorModel, false, true);
    PutU32(file, 40, ground.floorModel.empty() ? kAbsent : here());
    PutU32(file, 44, floor.vertexCount);
    PutU32(file, 48, floor.nodeCount);
    append(floor.bytes);
    PutU32(file, 52, ground.navigation ? here() : kAbsent);
    if (ground.navigation) append(MakeNavigationSection(*ground.navigation));
    const CollisionSection walls = MakeCollisionSection(ground.walls, true, false);
    PutU32(file, 56, ground.walls.empty() ? kAbsent : here());
    PutU32(file, 60, walls.vertexCount);
    PutU32(file, 64, walls.nodeCount);
    append(walls.bytes);
    // Occluders, then their tree over the boxes of their corners.
    PutU32(file, 68, ground.occluders.empty() ? kAbsent : here());
    PutU32(file, 72, std::uint32_t(ground.occluders.size()));
    std::vector<std::array<float, 6>> occluderBoxes;
    for (const auto& q : ground.occluders) {
        append([&q] {
            Bytes b;
            for (float v : q) AppendF(b, v);
            return b;
        }());
        std::array<float, 6> box{q[0], q[1], q[2], q[0], q[1], q[2]};
        // Three corners are enough: with Q1 straight below Q0 and Q2 level with Q0, the fourth
        // takes x and z from Q2 and y from Q1, which the box covers already.
        for (std::size_t c = 1; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k) {
                box[k] = std::min(box[k], q[3 * c + k]);
                box[k + 3] = std::max(box[k + 3], q[3 * c + k]);
            }
        occluderBoxes.push_back(box);
    }
    const auto occluderTree = BuildBoxTree(occluderBoxes);
    PutU32(file, 76, std::uint32_t(occluderTree.size()));
    for (const BoxTreeNode& n : occluderTree) {
        Bytes b;
        for (float v : n.min) AppendF(b, v);
        for (float v : n.max) AppendF(b, v);
        AppendU16(b, static_cast<std::uint16_t>(n.first));
        AppendU16(b, static_cast<std::uint16_t>(n.second));
        append(b);
    }
    const ActionAreaSection areas = MakeActionAreaSection(ground.areas);
    PutU32(file, 80, ground.areas.empty() ? kAbsent : here());
    PutU32(file, 84, areas.count);
    PutU32(file, 88, areas.nodeCount);
    append(areas.bytes);
    PutU32(file, 92, here());
    append(MakeFloorGridSection(ground.grid));
    PutU32(file, 96, ground.gridA ? here() : kAbsent);
    if (ground.gridA) append(*ground.gridA);
    PutU32(file, 100, ground.gridB ? here() : kAbsent);
    if (ground.gridB) append(*ground.gridB);
}

namespace {

// Heights sit on the cell corners, so they have one more row and column than the flags.
FloorGridDef FlatGrid(std::uint32_t W, std::uint32_t H, float cell)
{
    FloorGridDef g;
    g.W = W;
    g.H = H;
    g.cx = g.cz = cell;
    g.heights.assign(std::size_t(W + 1) * (H + 1), 0.0f);
    g.flags.assign(std::size_t(W) * H, 0);
    return g;
}

}  // namespace

GroundDataDef SampleTownGround()
{
    GroundDataDef g;
    g.navigation = CourtyardNavMesh(40.0f, 0.0f, 0.0f);
    g.grid = FlatGrid(20, 20, 500.0f);
    // A rise toward the far corner; diagonals alternate.
    for (std::uint32_t j = 0; j <= 20; ++j)
        for (std::uint32_t i = 0; i <= 20; ++i)
            if (i >= 16 && j >= 16) g.grid.heights[j * 21 + i] = 100.0f * float(i + j - 31);
    // Bit 0 is the parity of the cell index, bit 1 marks multiples of 7: cell 0 gets 2, cell 1
    // gets 1 and cell 7 gets 3.
    for (std::size_t c = 0; c < g.grid.flags.size(); ++c)
        g.grid.flags[c] = std::uint8_t((c % 2) | (c % 7 == 0 ? 2 : 0));
    // The bridge: two triangles at height 300 over x 1200..1800, z 1200..1800,
    // kind 5; the first with corner bits 0b101.
    const float y = 300.0f;
    // Wound so that their normals point up.
    g.floorModel = {{{{{1200, y, 1200}, {1200, y, 1800}, {1800, y, 1200}}}, 5, 0b101},
                    {{{{1800, y, 1200}, {1200, y, 1800}, {1800, y, 1800}}}, 5, 255}};
    // The terrace across the street between the road's own character (it
    // comes in at (1000, 2100) looking along +z) and the quay: a step of
    // 150 over x 700 to 1300 and z 2900 to 3150, kind 3.
    const float t = 150.0f;
    g.floorModel.push_back({{{{700, t, 2900}, {700, t, 3150}, {1300, t, 2900}}}, 3, 255});
    g.floorModel.push_back({{{{1300, t, 2900}, {700, t, 3150}, {1300, t, 3150}}}, 3, 255});
    // Upright walls along the courtyard's jutting corner.
    g.walls = {{{{{4000, 0, 4000}, {8000, 0, 4000}, {4000, 400, 4000}}}},
               {{{{4000, 0, 4000}, {4000, 0, 8000}, {4000, 400, 4000}}}}};
    g.areas = {{0, {2500, 0, 1500, 1}, {0, 0, 0, 1}},
               {1, {1200, 0, 2500, 1}, {1800, 0, 2500, 1}},
               {2, {2200, 0, 1100, 1}, {2800, 0, 1100, 1}}};
    // The floor is level everywhere but on the rise, whose vertices are
    // marked as slope.
    std::vector<std::uint8_t> a(std::size_t(21) * 21, 0);
    // The same vertices as the raised heights above, which run from 100 at (16, 16) to 900 at (20,
    // 20); the two ranges have to change together.
    for (std::uint32_t j = 16; j <= 20; ++j)
        for (std::uint32_t i = 16; i <= 20; ++i) a[j * 21 + i] = 1;
    g.gridA = a;
    std::vector<std::uint8_t> b(std::size_t(25) * 25, 0);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(1 + i % 4);
    g.gridB = b;
    g.swayScale = 0.5f;
    // Two walls across x 2000 to 5000, one at z 6000 and one behind it at
    // z 7000, each 1000 high.
    g.occluders = {{2000, 1000, 6000, 2000, 0, 6000, 5000, 1000, 6000},
                   {2000, 1000, 7000, 2000, 0, 7000, 5000, 1000, 7000}};
    return g;
}

GroundDataDef SampleHarbourGround()
{
    GroundDataDef g;
    g.grid = FlatGrid(64, 64, 1000.0f);
    return g;
}

GroundDataDef SampleBuildingGround()
{
    GroundDataDef g;
    g.grid = FlatGrid(10, 10, 100.0f);
    std::vector<std::uint8_t> a(std::size_t(50) * 50, 0), b(std::size_t(50) * 50, 0);
    for (std::size_t row = 0; row < 50; ++row)
        for (std::size_t col = 0; col < 50; ++col) {
            // One grid splits by row and the other by column, so the quarters hold four different
            // pairs, and an index with row and column swapped turns (1, 4) into (0, 3).
            a[row * 50 + col] = row < 25 ? 1 : 0;
            b[row * 50 + col] = col < 25 ? 3 : 4;
        }
    g.gridA = a;
    g.gridB = b;
    g.areas = {{0, {500, 0, 500, 1}, {0, 0, 0, 1}}};
    return g;
}

}  // namespace datagen
