// Level-of-detail sweeps over generated tiles along random camera paths:
// neighbours never differ by more than one level, finished morphs leave
// every vertex at its target, and unloading gives back every pool slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "terrain_world.h"
#include "win32/crt_rand.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

namespace {

// Two generated tiles, one above the other (tile offsets (0, 0) and (0, 1)),
// linked along their shared edge as the map links neighbouring tiles.
class TwoTiles {
public:
    TwoTiles()
    {
        SLODWorldHeader header;
        header.cellsX = header.cellsZ = datagen::kTerrainTileCells;
        header.cellSizeX = header.cellSizeZ = datagen::kTerrainCellSize;
        loader_.SetHeader(header, &models_);
        for (int k = 0; k < 2; ++k) {
            const datagen::Bytes tile = datagen::MakeTerrainTile(datagen::SampleTerrainTile(k == 0 ? 0 : 2));
            CMemoryBlockFile file(tile.data(), static_cast<DWORD>(tile.size()));
            EXPECT_TRUE(loader_.LoadTile(nullptr, maps_[k], &file, 0, k));
        }
        const DWORD n = datagen::kTerrainTileCells;
        for (DWORD c = 0; c < n; ++c) {
            CLODCell* north = maps_[0].GetCell(c, n - 1);
            CLODCell* south = maps_[1].GetCell(c, 0);
            if (north) {
                north->SetNeighbour(CLODCell::ZP, south);
                north->SetNeighbour(CLODCell::XM_ZP, c > 0 ? maps_[1].GetCell(c - 1, 0) : nullptr);
                north->SetNeighbour(CLODCell::XP_ZP, maps_[1].GetCell(c + 1, 0));
            }
            if (south) {
                south->SetNeighbour(CLODCell::ZM, north);
                south->SetNeighbour(CLODCell::XM_ZM, c > 0 ? maps_[0].GetCell(c - 1, n - 1) : nullptr);
                south->SetNeighbour(CLODCell::XP_ZM, maps_[0].GetCell(c + 1, n - 1));
            }
        }
        values_.worldExtentX = values_.worldExtentZ = LOD_WORLD_EXTENT;
        values_.levelZeroDistance = 120000.0f;
        values_.activationDistance = 250000.0f;
        values_.dropStart = 150000.0f;
        values_.dropEnd = 250000.0f;
        pool_.Create(100000);
    }

    template <typename F>
    void ForEachCell(F f)
    {
        for (CLODTileGeometry& map : maps_)
            for (DWORD k = 0; k < map.cellCount; ++k) f(map, map.cells[k]);
    }

    // One sweep of the level selection, as the map runs it per frame: by
    // the distance to its centre a cell is activated or deactivated, then
    // gains or loses at most one level; its morph factor follows the
    // distance inside the band of its level (or is forced).
    void Sweep(const D3DXVECTOR3& camera, float forcedMorph = -1.0f)
    {
        ForEachCell([&](CLODTileGeometry& map, CLODCell& cell) {
            const D3DXVECTOR3 d = cell.GetCentre() - camera;
            const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            int wanted = 0;
            for (int level = 1; level <= 3; ++level)
                if (distance < values_.levelZeroDistance / static_cast<float>(1 << (level - 1))) wanted = level;
            if (distance >= values_.activationDistance) {
                if (cell.IsActive() && cell.GetLevel() == 0) cell.Deactivate(pool_);
                wanted = -1;
            } else if (!cell.IsActive()) {
                cell.Activate(pool_, map.vertices.data());
            }
            if (cell.IsActive()) {
                if (wanted > cell.GetLevel())
                    cell.Refine(pool_, values_);
                else if (wanted < cell.GetLevel() && cell.CanCoarsen())
                    cell.Coarsen(pool_);
            }
            float morph = forcedMorph;
            if (morph < 0.0f) {
                const float band =
                    values_.levelZeroDistance / static_cast<float>(1 << std::max(0, cell.GetLevel() - 1));
                morph = std::clamp(2.0f - 2.0f * distance / band, 0.0f, 1.0f);
            }
            cell.SetMorphFactor(morph);
        });
        ForEachCell([&](CLODTileGeometry&, CLODCell& cell) {
            if (!cell.IsActive()) return;
            cell.ApplyMorph(pool_);
            cell.UpdateStitchMask();
            cell.ApplyHorizonDrop(pool_, camera, values_);
        });
    }

    // The largest level step between active edge neighbours.
    int LargestStep()
    {
        int largest = 0;
        ForEachCell([&](CLODTileGeometry&, CLODCell& cell) {
            for (int k : {CLODCell::ZM, CLODCell::ZP, CLODCell::XM, CLODCell::XP}) {
                const CLODCell* n = cell.GetNeighbour(k);
                if (n && (cell.IsActive() || n->IsActive()))
                    largest = std::max(largest, std::abs(int(cell.GetLevel()) - int(n->GetLevel())));
            }
        });
        return largest;
    }

    int HighestLevel()
    {
        int highest = 0;
        ForEachCell([&](CLODTileGeometry&, CLODCell& cell) { highest = std::max<int>(highest, cell.GetLevel()); });
        return highest;
    }

    CModelPackSet models_;
    CLODTileLoader loader_;
    CLODTileGeometry maps_[2];
    CLODVertexPool pool_;
    SLODTerrainValues values_;
};

TEST(LODSweeps, RandomCameraPathsKeepNeighboursWithinOneLevel)
{
    const float tile = datagen::kTerrainTileCells * datagen::kTerrainCellSize * 100.0f;
    for (unsigned seed : {1u, 7u, 1234u}) {
        crt_srand(seed);
        TwoTiles tiles;
        D3DXVECTOR3 camera(tile * 0.5f, 8000.0f, tile * 0.8f);
        int highest = 0;
        for (int step = 0; step < 120; ++step) {
            // A random walk over both tiles, sometimes jumping.
            const float dx = static_cast<float>(crt_rand() % 2001 - 1000) * 40.0f;
            const float dz = static_cast<float>(crt_rand() % 2001 - 1000) * 40.0f;
            camera.x = std::clamp(camera.x + dx, -tile * 0.2f, tile * 1.2f);
            camera.z = std::clamp(camera.z + dz, -tile * 0.2f, tile * 2.2f);
            if (crt_rand() % 20 == 0) camera.x = static_cast<float>(crt_rand() % 1000) * tile / 1000.0f;
            tiles.Sweep(camera);
            ASSERT_LE(tiles.LargestStep(), 1) << seed << " step " << step;
            highest = std::max(highest, tiles.HighestLevel());
        }
        EXPECT_EQ(highest, 3) << seed;

        // The camera stops: after enough sweeps every level is reached and,
        // with the morphs at their end, every vertex sits at its target.
        for (int k = 0; k < 8; ++k) tiles.Sweep(camera);
        tiles.Sweep(camera, 1.0f);
        int records = 0;
        tiles.ForEachCell([&](CLODTileGeometry&, CLODCell& cell) {
            if (!cell.IsActive()) return;
            auto check = [&](const LODMorphArray& morphs) {
                for (const SLODMorph& m : morphs) {
                    const SLODVertex& v = tiles.pool_[m.slot];
                    EXPECT_FLOAT_EQ(v.x, m.target[0]);
                    EXPECT_FLOAT_EQ(v.y, m.target[1]);
                    EXPECT_FLOAT_EQ(v.z, m.target[2]);
                    ++records;
                }
            };
            check(cell.GetInteriorMorphs());
            for (int side = 0; side < CLODCell::SIDE_COUNT; ++side)
                if (const LODMorphArray* e = cell.GetEdgeMorphs(side)) check(*e);
        });
        EXPECT_GT(records, 0);

        // Unloading: everything back to level 0, then inactive.
        const D3DXVECTOR3 far(tile * 20.0f, 0.0f, tile * 20.0f);
        for (int k = 0; k < 12; ++k) tiles.Sweep(far);
        EXPECT_EQ(tiles.HighestLevel(), 0);
        tiles.ForEachCell([&](CLODTileGeometry&, CLODCell& cell) { EXPECT_FALSE(cell.IsActive()); });
        EXPECT_EQ(tiles.pool_.GetUsed(), 0u) << seed;
        for (DWORD slot = 0; slot < tiles.pool_.GetCapacity(); ++slot) ASSERT_TRUE(tiles.pool_.IsFree(slot)) << slot;
    }
}

}  // namespace
