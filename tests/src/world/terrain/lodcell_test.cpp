// Terrain cells: the shared vertex pool, activation and sharing of corners,
// the stitch mask, edge morph factors, the horizon drop, refinement with its
// synthesis rules and coarsening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "lodcell_fixture.h"
#include "world/terrain/lodcell.h"

namespace {

SLODTerrainValues WorldValues()
{
    SLODTerrainValues values;
    values.worldExtentX = values.worldExtentZ = 2560000.0f;
    return values;
}

float Flat(int, int) { return 0.0f; }

TEST(LODVertexPool, HoldsAtMostTheSlotsAnIndexGridCanName)
{
    CLODVertexPool pool;
    EXPECT_FALSE(pool.Create(0));
    ASSERT_TRUE(pool.Create(100000));
    EXPECT_EQ(pool.GetCapacity(), 65536u);
    DWORD last = 0, highest = 0;
    for (DWORD k = 0; k < 65536; ++k) {
        last = pool.Allocate(last);
        ASSERT_NE(last, CLODVertexPool::NO_SLOT);
        highest = std::max(highest, last);
    }
    EXPECT_EQ(highest, 65535u);
    EXPECT_EQ(pool.Allocate(0), CLODVertexPool::NO_SLOT);
    EXPECT_EQ(pool.GetUsed(), 65536u);
}

TEST(LODVertexPool, AReleasedSlotIsFreeAndStaysWhereTranslateLeavesIt)
{
    CLODVertexPool pool;
    ASSERT_TRUE(pool.Create(8));
    const DWORD a = pool.Allocate(0), b = pool.Allocate(a);
    pool[a].x = 10.0f, pool[a].y = 5.0f;
    pool[b].x = 20.0f, pool[b].y = 5.0f;
    pool.Release(a);
    EXPECT_LE(pool[a].y, -1000000.0f);
    EXPECT_EQ(pool.GetUsed(), 1u);
    pool.Translate(100.0f, 7.0f);
    EXPECT_FLOAT_EQ(pool[a].x, 10.0f);
    EXPECT_FLOAT_EQ(pool[b].x, 120.0f);
    EXPECT_FLOAT_EQ(pool[b].z, 7.0f);
    // The released slot is the first one handed out again.
    EXPECT_EQ(pool.Allocate(0), a);
}

// Slots handed out and given back in a long mixed run, with the search
// starting at 0, at the last slot or anywhere: each one handed out is the
// first free slot at or after the start, as a plain list of slots says.
TEST(LODVertexPool, EachSlotHandedOutIsTheFirstFreeOneFromTheStart)
{
    constexpr DWORD kSlots = 96;
    CLODVertexPool pool;
    ASSERT_TRUE(pool.Create(kSlots));
    std::vector<bool> used(kSlots, false);
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    DWORD last = 0;
    for (int step = 0; step < 4000; ++step) {
        if (next(3) != 0) {
            const DWORD start = next(4) == 0 ? next(kSlots + 4) : (next(2) ? 0 : last);
            DWORD expected = CLODVertexPool::NO_SLOT;
            for (DWORD k = start; k < kSlots; ++k)
                if (!used[k]) {
                    expected = k;
                    break;
                }
            const DWORD got = pool.Allocate(start);
            ASSERT_EQ(got, expected) << "step " << step << " from " << start;
            if (got != CLODVertexPool::NO_SLOT) used[got] = true, last = got;
        } else {
            const DWORD slot = next(kSlots);
            pool.Release(slot);
            used[slot] = false;
        }
        ASSERT_EQ(pool.GetUsed(), static_cast<DWORD>(std::count(used.begin(), used.end(), true)));
    }
}

// A pool reset after a field was refined on it is the pool Create made:
// every slot free with the released height, the same slots handed out in
// the same order and passes counted from the start again.
TEST(LODVertexPool, AResetPoolIsTheCreatedOne)
{
    CellField field(3, 3, 1000.0f, [](int c, int r) { return static_cast<float>((c * 7 + r * 13) % 5) * 300.0f; });
    field.ActivateAll();
    SLODTerrainValues values = WorldValues();
    field.RefineAll(values);
    field.RefineAll(values);
    CLODVertexPool& used = field.pool_;
    ASSERT_GT(used.GetUsed(), 16u);
    const DWORD pass = used.NextPass();
    for (DWORD slot = 0; slot < 64; ++slot) used.FirstInPass(slot, pass);
    const DWORD revision = used.GetRevision();

    used.Reset();
    CLODVertexPool fresh;
    ASSERT_TRUE(fresh.Create(4096));
    EXPECT_GT(used.GetRevision(), revision);
    EXPECT_EQ(used.GetCapacity(), fresh.GetCapacity());
    EXPECT_EQ(used.GetUsed(), 0u);
    for (DWORD slot = 0; slot < fresh.GetCapacity(); ++slot) {
        ASSERT_TRUE(used.IsFree(slot)) << slot;
        const SLODVertex& a = used[slot];
        const SLODVertex& b = fresh[slot];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
                    a.red == b.red && a.green == b.green && a.blue == b.blue && a.displayHeight == b.displayHeight)
            << slot;
    }
    EXPECT_EQ(used.NextPass(), fresh.NextPass());
    for (DWORD slot = 0; slot < 64; ++slot) EXPECT_TRUE(used.FirstInPass(slot, 1)) << slot;
    DWORD a = 0, b = 0;
    for (int k = 0; k < 40; ++k) {
        a = used.Allocate(a);
        b = fresh.Allocate(b);
        ASSERT_EQ(a, b);
    }
}

TEST(LODCell, NeighboursActivatedInTurnShareTheirEdgeCorners)
{
    CellField field(2, 1, 1000.0f, Flat);
    CLODCell& west = field.at(0, 0);
    CLODCell& east = field.at(1, 0);
    west.Activate(field.pool_, field.vertices_.data());
    EXPECT_EQ(field.pool_.GetUsed(), 4u);
    east.Activate(field.pool_, field.vertices_.data());
    EXPECT_EQ(field.pool_.GetUsed(), 6u);
    const auto& w = west.GetIndexGrid();
    const auto& e = east.GetIndexGrid();
    EXPECT_EQ(e[0], w[1]);  // top-left of the east cell = top-right of the west one
    EXPECT_EQ(e[2], w[3]);
    EXPECT_FLOAT_EQ(field.pool_[e[1]].x, 2000.0f);

    // The east cell goes while its x- neighbour stays: the shared corners stay.
    east.Deactivate(field.pool_);
    EXPECT_FALSE(east.IsActive());
    EXPECT_EQ(field.pool_.GetUsed(), 4u);
    EXPECT_FALSE(field.pool_.IsFree(w[1]));
    EXPECT_FALSE(field.pool_.IsFree(w[3]));
    west.Deactivate(field.pool_);
    EXPECT_EQ(field.pool_.GetUsed(), 0u);
}

TEST(LODCell, ActivationWithoutRoomLeavesTheCellInactive)
{
    CellField field(1, 1, 1000.0f, Flat, 0, 1, 3);
    field.at(0, 0).Activate(field.pool_, field.vertices_.data());
    EXPECT_FALSE(field.at(0, 0).IsActive());
    EXPECT_EQ(field.pool_.GetUsed(), 0u);
}

// A 3 x 3 field at level 1 with the named neighbours of the centre and the
// centre at level 2.
struct MaskCase {
    std::vector<std::pair<int, int>> finer;  // neighbours refined to level 2 before the centre
    BYTE mask;
};

TEST(LODCell, StitchMaskNamesTheCoarserEdgeNeighbours)
{
    const MaskCase cases[] = {
        {{}, 15},
        {{{0, 1}, {2, 1}, {1, 2}}, CLODCell::MASK_ZM},
        {{{1, 0}, {1, 2}}, CLODCell::MASK_XM | CLODCell::MASK_XP},
        {{{1, 0}, {0, 1}, {2, 1}, {1, 2}}, 0},
    };
    const SLODTerrainValues values = WorldValues();
    for (const MaskCase& mc : cases) {
        CellField field(3, 3, 1000.0f, Flat);
        field.ActivateAll();
        ASSERT_TRUE(field.RefineAll(values));
        for (auto [c, r] : mc.finer) ASSERT_TRUE(field.at(c, r).Refine(field.pool_, values));
        CLODCell& centre = field.at(1, 1);
        ASSERT_TRUE(centre.Refine(field.pool_, values));
        ASSERT_EQ(centre.GetLevel(), 2);
        centre.UpdateStitchMask();
        EXPECT_EQ(centre.GetStitchMask(), mc.mask) << mc.finer.size();
    }
}

TEST(LODCell, EdgeMorphFactorFollowsTheFinerSide)
{
    const SLODTerrainValues values = WorldValues();
    CellField field(2, 1, 1000.0f, Flat);
    field.ActivateAll();
    CLODCell& a = field.at(0, 0);
    CLODCell& b = field.at(1, 0);
    a.SetMorphFactor(0.3f);
    b.SetMorphFactor(0.6f);
    EXPECT_FLOAT_EQ(a.GetEdgeMorphFactor(nullptr), 0.3f);
    EXPECT_FLOAT_EQ(a.GetEdgeMorphFactor(&b), 0.3f);  // equal levels: the smaller
    EXPECT_FLOAT_EQ(b.GetEdgeMorphFactor(&a), 0.3f);
    ASSERT_TRUE(b.Refine(field.pool_, values));
    EXPECT_FLOAT_EQ(a.GetEdgeMorphFactor(&b), 1.0f);  // finer neighbour
    EXPECT_FLOAT_EQ(b.GetEdgeMorphFactor(&a), 0.6f);  // coarser neighbour: its own
}

TEST(LODCell, HorizonDropGrowsWithTheFourthPowerOfTheDistance)
{
    SLODTerrainValues values;
    values.dropStart = 1000.0f;
    values.dropEnd = 3000.0f;
    values.dropDepth = 160.0f;
    const struct {
        float distance, drop;
    } cases[] = {{500.0f, 0.0f}, {1000.0f, 0.0f}, {2000.0f, 10.0f}, {3000.0f, 160.0f}, {9000.0f, 160.0f}};
    for (const auto& tc : cases) {
        CellField field(1, 1, 100.0f, [](int, int) { return 40.0f; });
        CLODCell& cell = field.at(0, 0);
        cell.Activate(field.pool_, field.vertices_.data());
        // The camera straight above the top-left corner.
        cell.ApplyHorizonDrop(field.pool_, D3DXVECTOR3(0.0f, 40.0f + tc.distance, 0.0f), values);
        const SLODVertex& v = field.pool_[cell.GetIndexGrid()[0]];
        EXPECT_NEAR(v.displayHeight, 40.0f - tc.drop, 1e-3f) << tc.distance;
        EXPECT_FLOAT_EQ(v.y, 40.0f);
    }
}

TEST(LODCell, ACellCannotRefinePastACoarserEdgeNeighbour)
{
    const SLODTerrainValues values = WorldValues();
    CellField field(1, 2, 1000.0f, Flat);
    field.ActivateAll();
    CLODCell& north = field.at(0, 0);
    CLODCell& south = field.at(0, 1);
    ASSERT_TRUE(south.Refine(field.pool_, values));
    const DWORD used = field.pool_.GetUsed();
    EXPECT_FALSE(south.Refine(field.pool_, values));  // its z- neighbour is one level lower
    EXPECT_EQ(south.GetLevel(), 1);
    EXPECT_EQ(field.pool_.GetUsed(), used);
    ASSERT_TRUE(north.Refine(field.pool_, values));
    EXPECT_TRUE(south.Refine(field.pool_, values));
    EXPECT_EQ(south.GetLevel(), 2);
}

TEST(LODCell, InactiveNeighbourOrFullPoolStopsRefinement)
{
    const SLODTerrainValues values = WorldValues();
    CellField field(2, 1, 1000.0f, Flat, 0, 1, 6);
    field.at(0, 0).Activate(field.pool_, field.vertices_.data());
    EXPECT_TRUE(field.at(0, 0).IsActive());
    field.at(1, 0).Activate(field.pool_, field.vertices_.data());
    // 6 slots, all in use: no room for the 5 new vertices of level 1.
    EXPECT_FALSE(field.at(0, 0).Refine(field.pool_, values));
    field.at(1, 0).Deactivate(field.pool_);
    EXPECT_FALSE(field.at(0, 0).Refine(field.pool_, values));  // the x+ neighbour is inactive
}

TEST(LODCell, RefiningWithoutSynthesisPutsTheCentreOnTheDiagonal)
{
    const SLODTerrainValues values = WorldValues();
    for (BYTE orientation : {BYTE{0}, BYTE{1}}) {
        // Heights differ at every corner, so the two diagonals have
        // different midpoints.
        CellField field(
            1, 1, 1000.0f, [](int c, int r) { return 100.0f * c + 300.0f * r + (c * r) * 50.0f; }, 0, orientation);
        CLODCell& cell = field.at(0, 0);
        cell.Activate(field.pool_, field.vertices_.data());
        ASSERT_TRUE(cell.Refine(field.pool_, values));
        EXPECT_EQ(field.pool_.GetUsed(), 9u);
        const WORD centre = cell.GetIndexGrid()[4];
        // Orientation 0 splits top-left to bottom-right (0 and 450), 1
        // top-right to bottom-left (100 and 300).
        const float expected = orientation == 0 ? 225.0f : 200.0f;
        for (float f : {0.0f, 0.5f, 1.0f}) {
            cell.SetMorphFactor(f);
            cell.ApplyMorph(field.pool_);
            EXPECT_FLOAT_EQ(field.pool_[centre].y, expected) << int(orientation) << " " << f;
            EXPECT_FLOAT_EQ(field.pool_[centre].x, 500.0f);
            EXPECT_FLOAT_EQ(field.pool_[centre].z, 500.0f);
        }
    }
}

// A new vertex aims at the unit sum of the normals of the two coarse
// triangles beside the edge it halves (for a square's centre, the square's
// two triangles), whatever the grid becomes once refined.
TEST(LODCell, NewVerticesAimAtTheNormalsOfTheCoarseTrianglesBesideThem)
{
    const SLODTerrainValues values = WorldValues();
    const float k = 1.0f / std::sqrt(3.0f), h = 1.0f / std::sqrt(2.0f);
    auto unit = [](float x, float y, float z) {
        const float l = std::sqrt(x * x + y * y + z * z);
        return std::vector<float>{x / l, y / l, z / l};
    };
    // One cell of side 1000 with only its bottom-right corner raised by 1000.
    // Orientation 1: the flat triangle (0, 1, 0) and the tilted one through
    // (1000, 0, 0), (0, 0, 1000), (1000, 1000, 1000), whose normal is
    // (-1, 1, -1) / sqrt 3. Orientation 0: the triangles through the raised
    // corner and the top-right or the bottom-left one, (0, 1, -1) / sqrt 2
    // and (-1, 1, 0) / sqrt 2.
    const struct {
        BYTE orientation;
        std::vector<float> expected;
    } centres[] = {{1, unit(-k, 1.0f + k, -k)}, {0, unit(-h, 2.0f * h, -h)}};
    for (const auto& tc : centres) {
        CellField field(
            1, 1, 1000.0f, [](int c, int r) { return c == 1 && r == 1 ? 1000.0f : 0.0f; }, 0, tc.orientation);
        CLODCell& cell = field.at(0, 0);
        cell.Activate(field.pool_, field.vertices_.data());
        ASSERT_TRUE(cell.Refine(field.pool_, values));
        ASSERT_EQ(cell.GetInteriorMorphs().size(), 1u);
        const SLODMorph& m = cell.GetInteriorMorphs()[0];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.targetNormal[i], tc.expected[static_cast<std::size_t>(i)], 1e-5f)
                << int(tc.orientation) << " " << i;
    }

    // Two cells side by side, the right one's top-right corner raised by
    // 1000. The left cell refines first; the right one then gives the shared
    // midpoint its target: its own triangle beside that edge has the normal
    // (-1, 1, 0) / sqrt 2, the left cell's flat one (0, 1, 0), so the
    // direction leans 22.5 degrees towards x-.
    CellField pair(2, 1, 1000.0f, [](int c, int r) { return c == 2 && r == 0 ? 1000.0f : 0.0f; });
    pair.ActivateAll();
    ASSERT_TRUE(pair.at(0, 0).Refine(pair.pool_, values));
    ASSERT_TRUE(pair.at(1, 0).Refine(pair.pool_, values));
    const LODMorphArray* edge = pair.at(1, 0).GetEdgeMorphs(CLODCell::SIDE_XM);
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->size(), 1u);
    const float lean = 22.5f * 3.14159265f / 180.0f;
    EXPECT_NEAR((*edge)[0].targetNormal[0], -std::sin(lean), 1e-5f);
    EXPECT_NEAR((*edge)[0].targetNormal[1], std::cos(lean), 1e-5f);
    EXPECT_NEAR((*edge)[0].targetNormal[2], 0.0f, 1e-5f);
}

TEST(LODNoise, IsPeriodicWithTheWorldAndMatchesTheGenerator)
{
    const SLODTerrainValues values = WorldValues();
    const float points[][2] = {{0.0f, 0.0f}, {12800.0f, 300.0f}, {1234567.0f, 89.0f}, {2559999.0f, 2559999.0f}};
    for (const auto& p : points) {
        EXPECT_EQ(LODNoise(p[0], p[1], values), ReferenceNoise(p[0], p[1]));
        EXPECT_EQ(LODNoise(p[0] + 2560000.0f, p[1], values), LODNoise(p[0], p[1], values));
        EXPECT_EQ(LODNoise(p[0], p[1] + 2560000.0f, values), LODNoise(p[0], p[1], values));
    }
    EXPECT_EQ(LODNoise(-25600.0f, 100.0f, values), LODNoise(2560000.0f - 25600.0f, 100.0f, values));
    EXPECT_EQ(LODNoise(-25600.0f, 100.0f, values), ReferenceNoise(2534400.0f, 100.0f));
}

TEST(LODCell, FullAmplitudeRaisesTheCentreByItsShareOfTheParentDistance)
{
    const SLODTerrainValues values = WorldValues();
    // A flat cell whose diagonal is 25600 long, placed where the noise at
    // its centre is the highest (rand = 1).
    const float side = 25600.0f / std::sqrt(2.0f);
    float x0 = 0.0f;
    while (ReferenceNoise(x0 + side * 0.5f, side * 0.5f) != 32767) x0 += 1.0f;
    CellField field(1, 1, side, Flat, 24);
    for (SLODVertex& v : field.vertices_) v.x += x0;
    CLODCell& cell = field.at(0, 0);
    cell.Activate(field.pool_, field.vertices_.data());
    ASSERT_TRUE(cell.Refine(field.pool_, values));
    ASSERT_EQ(cell.GetInteriorMorphs().size(), 1u);
    const SLODMorph& m = cell.GetInteriorMorphs()[0];
    EXPECT_FLOAT_EQ(m.start[1], 0.0f);
    EXPECT_NEAR(m.target[1] - m.start[1], 3840.0f, 0.5f);
    EXPECT_FLOAT_EQ(m.target[0], m.start[0]);
    cell.SetMorphFactor(1.0f);
    cell.ApplyMorph(field.pool_);
    EXPECT_NEAR(field.pool_[m.slot].y, 3840.0f, 0.5f);
    cell.SetMorphFactor(0.25f);
    cell.ApplyMorph(field.pool_);
    EXPECT_NEAR(field.pool_[m.slot].y, 960.0f, 0.5f);
}

TEST(LODCell, AnEdgeBetweenNoiseAndSmoothCellsFollowsTheSmoothRule)
{
    const SLODTerrainValues values = WorldValues();
    // Heights along grid column 1 (the shared edge of cells (0, r) and
    // (1, r)): 0, 100, 400, 900, 900; elsewhere 0.
    auto height = [](int c, int r) {
        static const float kColumn[] = {0.0f, 100.0f, 400.0f, 900.0f, 900.0f};
        return c == 1 ? kColumn[r] : 0.0f;
    };
    CellField field(2, 4, 1000.0f, height, 16);
    for (int r = 0; r < 4; ++r) field.at(1, r).SetSynthesisFlags(4);
    field.ActivateAll();
    // The amplitude cell refines first and makes the midpoint; the smooth
    // one refines second and gives it its target.
    ASSERT_TRUE(field.at(0, 1).Refine(field.pool_, values));
    ASSERT_TRUE(field.at(1, 1).Refine(field.pool_, values));
    const LODMorphArray* edge = field.at(1, 1).GetEdgeMorphs(CLODCell::SIDE_XM);
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->size(), 1u);
    // Four-point rule with h0..h3 = 0, 100, 400, 900:
    // (100 + 400) / 2 + 0.1 * ((100 - 0) + (400 - 900)) = 210.
    EXPECT_FLOAT_EQ((*edge)[0].start[1], 250.0f);
    EXPECT_FLOAT_EQ((*edge)[0].target[1], 210.0f);
    EXPECT_EQ(field.at(0, 1).GetEdgeMorphs(CLODCell::SIDE_XP), nullptr);
}

TEST(RandomPalette, PickWalksTheCumulativeThresholds)
{
    CRandomPalette palette;
    const BYTE colours[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int thresholds[] = {30, 80, 100};
    palette.SetEntries(3, 0.5f, colours, thresholds);
    const struct {
        int value;
        DWORD colour;
    } cases[] = {{0, 0xFF030201u},  {29, 0xFF030201u}, {30, 0xFF060504u},  {79, 0xFF060504u},
                 {80, 0xFF090807u}, {99, 0xFF090807u}, {130, 0xFF060504u}, {32767, 0xFF060504u}};
    for (const auto& tc : cases) EXPECT_EQ(palette.Pick(tc.value), tc.colour) << tc.value;
    palette.SetEntries(0, 0.5f, colours, thresholds);
    EXPECT_EQ(palette.GetCount(), 0);
}

TEST(LODCell, CoarseningRebuildsTheRecordsOfTheLevelBelow)
{
    const SLODTerrainValues values = WorldValues();
    CellField field(3, 3, 1000.0f, Flat);
    field.ActivateAll();
    ASSERT_TRUE(field.RefineAll(values));
    CLODCell& centre = field.at(1, 1);
    ASSERT_TRUE(field.at(2, 1).Refine(field.pool_, values));  // x+ neighbour at level 2
    ASSERT_TRUE(centre.Refine(field.pool_, values));
    ASSERT_TRUE(centre.CanCoarsen());
    centre.Coarsen(field.pool_);
    EXPECT_EQ(centre.GetLevel(), 1);
    EXPECT_EQ(centre.GetInteriorMorphs().size(), 1u);
    ASSERT_NE(centre.GetEdgeMorphs(CLODCell::SIDE_XP), nullptr);
    EXPECT_EQ(centre.GetEdgeMorphs(CLODCell::SIDE_XP)->size(), 1u);
    for (int side : {CLODCell::SIDE_XM, CLODCell::SIDE_ZM, CLODCell::SIDE_ZP})
        EXPECT_EQ(centre.GetEdgeMorphs(side), nullptr) << side;
    EXPECT_EQ(centre.GetIndexGrid().size(), 9u);

    // A corner cell from 1 to 0: no records.
    CLODCell& corner = field.at(0, 0);
    ASSERT_TRUE(corner.CanCoarsen());
    corner.Coarsen(field.pool_);
    EXPECT_EQ(corner.GetLevel(), 0);
    EXPECT_TRUE(corner.GetInteriorMorphs().empty());
    for (int side = 0; side < CLODCell::SIDE_COUNT; ++side) EXPECT_EQ(corner.GetEdgeMorphs(side), nullptr);
    // A finer edge neighbour keeps a cell from coarsening.
    EXPECT_FALSE(centre.CanCoarsen());
}

}  // namespace
