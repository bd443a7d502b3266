// The terrain object on the generated world: its window of tiles (loads,
// scrolls, wraps east to west, stays empty beyond the index), its distance
// bands, its queries and its passes through the recording render buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "d3d9/d3d9_sim.h"
#include "terrain_fixture.h"

namespace {

using terraintest::kCell;
using terraintest::kTile;

class LODTerrainTest : public terraintest::TerrainFixture {
protected:
    std::vector<const CRyLODMap*> Window() const
    {
        std::vector<const CRyLODMap*> out;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) out.push_back(terrain_->GetWindowMap(column, row));
        return out;
    }
    // What the blended pass draws, as the device read it: the output
    // vertices its triangles read, draw after draw.
    std::vector<BYTE> Drawn(CRyLODTerrain& terrain)
    {
        ClearRecord();
        Device()->BeginScene();
        terrain.Render(&device_);
        Device()->EndScene();
        std::vector<BYTE> out;
        for (const d3d9sim::DrawRecord& d : d3d9sim::GetRecorder(Device())->Current().draws) {
            if (d.kind != d3d9sim::DrawRecord::kIndexed || d.fvf != LOD_OUTPUT_FVF || d.streams.empty()) continue;
            for (UINT i = 0; i < d.indexCount; ++i) {
                WORD index = 0;
                std::memcpy(&index, d.indices.bytes() + 2 * std::size_t{i}, 2);
                const BYTE* at = d.streams[0].bytes() + std::size_t{index - d.minIndex} * sizeof(SLODOutputVertex);
                out.insert(out.end(), at, at + sizeof(SLODOutputVertex));
            }
        }
        return out;
    }
    // What the cells of the cover lists write now, cell by cell, in the order
    // the pass draws them (the base by grid texture over the maps and their
    // texture entries, then each map's layers from the last texture entry),
    // read the same way.
    static std::vector<BYTE> Written(CRyLODTerrain& terrain)
    {
        const CLODVertexPool* pool = &terrain.GetPool();
        std::vector<SLODOutputVertex> vertices(CLODTerrainBase::BUFFER_VERTICES);
        std::vector<WORD> indices(3 * CLODTerrainBase::BUFFER_TRIANGLES);
        std::vector<BYTE> out;
        auto read = [&](DWORD indexCount) {
            for (DWORD k = 0; k < indexCount; ++k) {
                const auto* at = reinterpret_cast<const BYTE*>(&vertices[indices[k]]);
                out.insert(out.end(), at, at + sizeof(SLODOutputVertex));
            }
        };
        const auto vertexRoom = static_cast<DWORD>(vertices.size());
        const auto indexRoom = static_cast<DWORD>(indices.size());
        for (const SLODGridTex& grid : terrain.GetGridTextures()) {
            DWORD vertexCount = 0, indexCount = 0;
            for (const CRyLODMap* map : terrain.GetMaps())
                for (const SLODTextureEntry& entry : map->GetRenderer().GetEntries())
                    if (entry.textureNumber == static_cast<DWORD>(grid.id))
                        map->GetRenderer().EmitBaseCells(entry.recordNumber, pool, vertices.data(), vertexCount,
                                                         indices.data(), indexCount);
            EXPECT_LE(vertexCount, vertexRoom);
            EXPECT_LE(indexCount, indexRoom);
            read(indexCount);
        }
        for (const CRyLODMap* map : terrain.GetMaps()) {
            const auto& entries = map->GetRenderer().GetEntries();
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                DWORD vertexCount = 0, indexCount = 0;
                map->GetRenderer().EmitLayerCovers(it->recordNumber, pool, vertices.data(), vertexCount, indices.data(),
                                                   indexCount);
                read(indexCount);
            }
        }
        return out;
    }
};

TEST_F(LODTerrainTest, TheWindowLoadsScrollsAndWraps)
{
    CRyLODTerrain& terrain = Make();
    EXPECT_EQ(Loaded(), 0);
    // Around world tile (62, 2) every slot has land.
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetTileLoadCount(), 9u);
    EXPECT_EQ(Loaded(), 9);
    EXPECT_EQ(terrain.GetMaps().size(), 9u);
    const std::vector<const CRyLODMap*> first = Window();
    // The same centre again changes nothing.
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetTileLoadCount(), 9u);

    // One tile east: six maps kept, one column west, three loaded.
    terrain.Update(1, 0, &device_);
    EXPECT_EQ(terrain.GetTileLoadCount(), 12u);
    const std::vector<const CRyLODMap*> east = Window();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(east[row * 3 + 0], first[row * 3 + 1]);
        EXPECT_EQ(east[row * 3 + 1], first[row * 3 + 2]);
        const std::set<const CRyLODMap*> old(first.begin(), first.end());
        EXPECT_EQ(old.count(east[row * 3 + 2]), 0u);
        // The new column's tiles lie two tiles east of the origin.
        ASSERT_NE(east[row * 3 + 2], nullptr);
        EXPECT_FLOAT_EQ(east[row * 3 + 2]->originX, 2.0f * kTile);
    }
    // The east column now lies past the index's edge: world column 0.
    EXPECT_EQ(terrain.WorldTileX(2), 0);

    // Two tiles at once: a full reload, around world column 1 (column 2 of
    // the index has no land).
    terrain.Update(3, 0, &device_);
    EXPECT_EQ(terrain.GetTileLoadCount(), 18u);
    EXPECT_EQ(Loaded(), 6);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(terrain.GetWindowMap(2, row), nullptr) << row;
}

TEST_F(LODTerrainTest, EmptySlotsBeyondTheRowsAndAtMissingTilesAndFarCentres)
{
    // Origin (0, 0): row -1 lies beyond the index, (1, 0) has no tile.
    CRyLODTerrain& terrain = Make(3, 0, 0);
    terrain.Update(0, 0, &device_);
    for (int column = 0; column < 3; ++column) EXPECT_EQ(terrain.GetWindowMap(column, 0), nullptr) << column;
    EXPECT_EQ(terrain.GetWindowMap(2, 1), nullptr);
    // The west neighbour wraps to column 63; the centre (0, 0) has land.
    EXPECT_EQ(terrain.WorldTileX(0), 63);
    const CRyLODMap* centre = terrain.GetWindowMap(1, 1);
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(terrain.GetWindowMap(0, 1), nullptr);
    // Its east border cells have no neighbour (the slot is empty); its west
    // ones link into the west tile.
    const DWORD n = centre->cellsX;
    bool anyWest = false;
    for (DWORD row = 0; row < n; ++row) {
        if (const CLODCell* cell = centre->GetCell(n - 1, row)) {
            EXPECT_EQ(cell->GetNeighbour(CLODCell::XP), nullptr) << row;
            EXPECT_EQ(cell->GetNeighbour(CLODCell::XP_ZM), nullptr) << row;
        }
        if (const CLODCell* cell = centre->GetCell(0, row)) anyWest |= cell->GetNeighbour(CLODCell::XM) != nullptr;
    }
    EXPECT_TRUE(anyWest);

    // A centre three widths east still finds the tiles around world column
    // 0: columns 63, 0 and 1 of rows 0 to 2, all land but (1, 0).
    terrain.Update(3 * 64, 1, &device_);
    EXPECT_EQ(terrain.WorldTileX(1), 0);
    EXPECT_EQ(Loaded(), 8);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(terrain.GetWindowMap(column, row) != nullptr, column != 2 || row != 0) << column << " " << row;
}

TEST_F(LODTerrainTest, DistanceBandsFollowTheFarDistanceAndTheLevelCount)
{
    CRyLODTerrain& terrain = Make();
    struct Case {
        float far;
        float tileSize, levelZero, activation, dropStart;
    };
    const Case cases[] = {{1000000.0f, 250000.0f, 1000000.0f, 1000000.0f, 600000.0f},
                          {2000000.0f, 320000.0f, 1280000.0f, 2000000.0f, 1200000.0f}};
    for (const Case& c : cases) {
        terrain.SetFarDistance(c.far);
        EXPECT_FLOAT_EQ(terrain.GetLevelZeroTileSize(), c.tileSize) << c.far;
        EXPECT_FLOAT_EQ(terrain.GetValues().levelZeroDistance, c.levelZero) << c.far;
        EXPECT_FLOAT_EQ(terrain.GetValues().activationDistance, c.activation) << c.far;
        EXPECT_FLOAT_EQ(terrain.GetValues().dropStart, c.dropStart) << c.far;
        EXPECT_FLOAT_EQ(terrain.GetValues().dropEnd, c.far) << c.far;
        EXPECT_TRUE(terrain.IsFullPassPending());
    }
    // After the far change the next level update sweeps four times, then
    // once a frame.
    terrain.SetFarDistance(1000000.0f);
    LookFrom(D3DXVECTOR4(9.0f * kCell, 40000.0f, 8.0f * kCell, 1.0f),
             D3DXVECTOR4(9.0f * kCell, 0.0f, 9.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetLastSweepCount(), 4u);
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetLastSweepCount(), 1u);
    // Near the island's top the cells are at the highest level.
    const CRyLODMap* centre = terrain.GetWindowMap(1, 1);
    ASSERT_NE(centre, nullptr);
    int highest = 0;
    for (DWORD k = 0; k < centre->cellCount; ++k) highest = std::max<int>(highest, centre->cells[k].GetLevel());
    EXPECT_EQ(highest, 3);
}

TEST_F(LODTerrainTest, WithoutLevelsThereIsNoPoolAndEveryCellStaysAtLevelZero)
{
    CRyLODTerrain& terrain = Make(0);
    LookFrom(D3DXVECTOR4(9.0f * kCell, 40000.0f, 8.0f * kCell, 1.0f),
             D3DXVECTOR4(9.0f * kCell, 0.0f, 9.0f * kCell, 1.0f));
    for (int frame = 0; frame < 3; ++frame) terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetPoolVertices(), nullptr);
    for (const CRyLODMap* map : terrain.GetMaps())
        for (DWORD k = 0; k < map->cellCount; ++k) ASSERT_EQ(map->cells[k].GetLevel(), 0);
    // The cells are still drawn, from the tiles' own vertices.
    EXPECT_FALSE(terrain.GetBaseBuffer().GetBatches().empty() && terrain.GetGridTextures().empty());
    float height = 0.0f;
    EXPECT_TRUE(terrain.GetHeight(9.0f * kCell, 8.0f * kCell, height));
    EXPECT_GT(height, 0.0f);
}

TEST_F(LODTerrainTest, PickAsksTheCentreTileFirst)
{
    CRyLODTerrain& terrain = Make();
    terrain.Update(0, 0, &device_);
    // A long segment that crosses the west tile's island near its start and
    // the centre tile's island further on: the centre's hit is the answer.
    const float y = 1000.0f;
    const SLODLine across{{-kTile + 9.0f * kCell, y, 8.0f * kCell}, {9.0f * kCell, y, 8.0f * kCell}};
    SLODHit west;
    ASSERT_TRUE(terrain.GetWindowMap(0, 1)->HitTest(west, terrain.GetPoolVertices(), across));
    SLODHit hit;
    ASSERT_TRUE(terrain.Pick(hit, across));
    EXPECT_GE(hit.point.x, 0.0f);
    EXPECT_LT(west.point.x, 0.0f);
}

TEST_F(LODTerrainTest, UnloadingATileLeavesNoLinkIntoItAndWaterModesRefreshOnlyOnAShadowChange)
{
    CRyLODTerrain& terrain = Make();
    terrain.Update(0, 0, &device_);
    const CRyLODMap* kept = terrain.GetWindowMap(1, 1);
    const CRyLODMap* gone = terrain.GetWindowMap(0, 1);
    ASSERT_NE(gone, nullptr);
    std::set<const CLODCell*> goneCells;
    for (DWORD k = 0; k < gone->cellCount; ++k) goneCells.insert(&gone->cells[k]);
    terrain.Update(1, 0, &device_);
    // The old centre is now the west slot; none of its cells points into
    // the unloaded tile.
    ASSERT_EQ(terrain.GetWindowMap(0, 1), kept);
    for (DWORD k = 0; k < kept->cellCount; ++k)
        for (int n = 0; n < CLODCell::NEIGHBOUR_COUNT; ++n)
            ASSERT_EQ(goneCells.count(kept->cells[k].GetNeighbour(n)), 0u) << k << " " << n;

    // The generated options keep full shadows off: the maps hold no height
    // grid; the same flag again touches nothing, a change reads them.
    CRyLODMap* map = terrain.GetWindowMap(1, 1);
    EXPECT_TRUE(map->heightGrid.empty());
    map->heightGrid.assign(3, 7.0f);
    terrain.SetWaterModes(&device_, true, false);
    EXPECT_EQ(map->heightGrid.size(), 3u);
    EXPECT_TRUE(terrain.GetValues().reflectionMode);
    terrain.SetWaterModes(&device_, false, true);
    EXPECT_EQ(map->heightGrid.size(), std::size_t{map->verticesX} * map->verticesZ);
}

TEST_F(LODTerrainTest, TheFirstPassFillsTheBuffersAndLaterPassesReplayThem)
{
    CRyLODTerrain& terrain = Make();
    LookFrom(D3DXVECTOR4(2.0f * kCell, 60000.0f, 2.0f * kCell, 1.0f),
             D3DXVECTOR4(9.0f * kCell, 0.0f, 8.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    const std::size_t textures = terrain.GetGridTextures().size();
    ASSERT_GT(textures, 0u);
    // The shadow pass draws first: it fills the base buffer (one lock per
    // grid texture, the first discarding, the later ones appending).
    const DWORD locks = terrain.GetBaseBuffer().GetLockCount();
    ASSERT_TRUE(terrain.RenderShadow(&device_));
    EXPECT_EQ(terrain.GetBaseBuffer().GetLockCount() - locks, textures);
    EXPECT_EQ(terrain.GetBaseBuffer().GetLastLockFlags(), static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    const std::size_t baseBatches = terrain.GetBaseBuffer().GetBatches().size();
    EXPECT_GT(baseBatches, 0u);
    EXPECT_TRUE(terrain.GetLayerBuffer().IsDirty());
    // The main pass replays the base and fills only the layers.
    const DWORD layerLocks = terrain.GetLayerBuffer().GetLockCount();
    terrain.RenderLayered(&device_, nullptr, nullptr);
    EXPECT_EQ(terrain.GetBaseBuffer().GetLockCount() - locks, textures);
    EXPECT_EQ(terrain.GetBaseBuffer().GetBatches().size(), baseBatches);
    EXPECT_GT(terrain.GetLayerBuffer().GetLockCount(), layerLocks);
    EXPECT_FALSE(terrain.GetLayerBuffer().IsDirty());

    // Looking away from all land: every grid texture is still locked once,
    // and no batch is recorded.
    LookFrom(D3DXVECTOR4(0.0f, 60000.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 200000.0f, 100000.0f, 1.0f));
    terrain.Update(0, 0, &device_);
    const DWORD before = terrain.GetBaseBuffer().GetLockCount();
    terrain.RenderBaseOnly(&device_, nullptr, nullptr);
    EXPECT_EQ(terrain.GetBaseBuffer().GetLockCount() - before, terrain.GetGridTextures().size());
    EXPECT_TRUE(terrain.GetBaseBuffer().GetBatches().empty());
}

// Frames from an unchanged camera skip the sweep, the morph, the drop and the
// cull where nothing of theirs changed; what the pool then holds and what
// the buffers draw must be what a full recomputation gives.
TEST_F(LODTerrainTest, TurningInPlaceLeavesThePoolAsAFullPassWouldAndStillFramesDrawTheSame)
{
    CRyLODTerrain& terrain = Make();
    const D3DXVECTOR4 eye(2.0f * kCell, 60000.0f, 2.0f * kCell, 1.0f);
    LookFrom(eye, D3DXVECTOR4(9.0f * kCell, 0.0f, 8.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    terrain.Update(0, 0, &device_);
    std::set<const CLODCell*> seen;
    for (const CRyLODMap* map : terrain.GetMaps())
        for (DWORD k = 0; k < map->cellCount; ++k)
            if (map->cells[k].IsVisible()) seen.insert(&map->cells[k]);

    struct Slot {
        float x, y, z, display;
        bool operator==(const Slot&) const = default;
    };
    auto snapshot = [&terrain] {
        std::vector<Slot> out;
        const CLODVertexPool& pool = terrain.GetPool();
        for (DWORD slot = 0; slot < pool.GetCapacity(); ++slot)
            if (!pool.IsFree(slot)) {
                const SLODVertex& v = pool[slot];
                out.push_back({v.x, v.y, v.z, v.displayHeight});
            }
        return out;
    };
    auto batches = [this, &terrain] {
        std::vector<DWORD> out;
        terrain.RenderLayered(&device_, nullptr, nullptr);
        for (const CLODRenderBuffer* buffer : {&terrain.GetBaseBuffer(), &terrain.GetLayerBuffer()})
            for (const CLODRenderBuffer::SRenderInfo& b : buffer->GetBatches())
                out.insert(out.end(), {b.baseVertex, b.startIndex, b.vertexCount, b.triangleCount});
        return out;
    };
    // The other way round from the same place: the levels stay, the cells
    // that come into view beyond the drop's start sink.
    LookFrom(eye, D3DXVECTOR4(-6.0f * kCell, 0.0f, -6.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    const std::vector<Slot> turned = snapshot();
    const std::vector<DWORD> drawn = batches();
    ASSERT_FALSE(drawn.empty());
    bool sunk = false;
    const CLODVertexPool& pool = terrain.GetPool();
    for (const CRyLODMap* map : terrain.GetMaps())
        for (DWORD k = 0; k < map->cellCount; ++k) {
            const CLODCell& cell = map->cells[k];
            if (!cell.IsVisible() || !cell.IsActive() || seen.count(&cell)) continue;
            for (WORD slot : cell.GetIndexGrid()) sunk = sunk || pool[slot].displayHeight < pool[slot].y;
        }
    EXPECT_TRUE(sunk) << "no newly seen cell lies beyond the drop's start";

    // A still frame draws the same batches.
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(snapshot(), turned);
    EXPECT_EQ(batches(), drawn);

    // The same far distance again asks for a full pass, which does
    // everything anew.
    terrain.SetFarDistance(terrain.GetFarDistance());
    terrain.Update(0, 0, &device_);
    EXPECT_EQ(terrain.GetLastSweepCount(), 4u);
    EXPECT_EQ(snapshot(), turned);
    EXPECT_EQ(batches(), drawn);
}

// A frame whose cells would write what they wrote last frame draws the
// buffers again without locking them; any change under a still camera must
// write them anew, or the frame draws what is no longer there.
TEST_F(LODTerrainTest, AStillFrameDrawsItsBuffersAgainUnwrittenAndAChangedFrameWritesThemAnew)
{
    CRyLODTerrain& terrain = Make();
    const D3DXVECTOR4 eye(2.0f * kCell, 60000.0f, 2.0f * kCell, 1.0f);
    const D3DXVECTOR4 target(9.0f * kCell, 0.0f, 8.0f * kCell, 1.0f);
    LookFrom(eye, target);
    int centreX = 0;
    terrain.Update(centreX, 0, &device_);
    const std::vector<BYTE> first = Drawn(terrain);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(first == Written(terrain));
    const CLODRenderBuffer& base = terrain.GetBaseBuffer();
    const CLODRenderBuffer& layers = terrain.GetLayerBuffer();
    ASSERT_FALSE(layers.GetBatches().empty());
    DWORD baseLocks = base.GetLockCount(), layerLocks = layers.GetLockCount();
    terrain.Update(centreX, 0, &device_);
    EXPECT_TRUE(Drawn(terrain) == first);
    EXPECT_EQ(base.GetLockCount(), baseLocks);
    EXPECT_EQ(layers.GetLockCount(), layerLocks);

    // Each change leaves the camera where it is or moves it by a hair; the
    // frame after it must draw what the cells write then.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool baseWritten, layersWritten, sameAsBefore;
    };
    const std::vector<Case> cases = {
        // Turning in place changes what is seen, not the levels.
        {"the camera turned in place", [&] { LookFrom(eye, D3DXVECTOR4(9.0f * kCell, 0.0f, 2.0f * kCell, 1.0f)); },
         true, true, false},
        {"a nearer far distance", [&] { terrain.SetFarDistance(1200000.0f); }, true, true, false},
        // A drift too small to change levels or what is seen still sinks the
        // far land by other depths.
        {"the camera drifted by 10 along x",
         [&] {
             LookFrom(D3DXVECTOR4(eye.x + 10.0f, eye.y, eye.z, 1.0f),
                      D3DXVECTOR4(9.0f * kCell + 10.0f, 0.0f, 2.0f * kCell, 1.0f));
         },
         true, true, false},
        // Where a drawn layer's alpha still morphs in, the same drift moves
        // the morph and so the alpha written for it.
        {"a drawn layer's alpha morphing, the camera drifted by 10",
         [&] {
             CLODCell* morphing = nullptr;
             for (const CRyLODMap* map : terrain.GetMaps())
                 for (DWORD k = 0; k < map->cellCount && !morphing; ++k) {
                     CLODCell& cell = map->cells[k];
                     if (cell.IsActive() && cell.IsVisible() && cell.GetLevel() >= 1 && cell.GetLayerCount() > 0 &&
                         cell.GetMorphFactor() < 1.0f)
                         morphing = &cell;
                 }
             ASSERT_NE(morphing, nullptr);
             SLODLayer& layer = morphing->GetLayer(0);
             std::fill(layer.alpha.begin(), layer.alpha.end(), BYTE{20});
             layer.alphaChange.assign(layer.alpha.size(), 200.0f);
             LookFrom(D3DXVECTOR4(eye.x + 20.0f, eye.y, eye.z, 1.0f),
                      D3DXVECTOR4(9.0f * kCell + 20.0f, 0.0f, 2.0f * kCell, 1.0f));
         },
         true, true, false},
        {"the camera raised by 50",
         [&] {
             LookFrom(D3DXVECTOR4(eye.x, eye.y + 50.0f, eye.z, 1.0f),
                      D3DXVECTOR4(9.0f * kCell, 0.0f, 2.0f * kCell, 1.0f));
         },
         true, true, false},
        {"the origin a tile east under the camera",
         [&] {
             terrain.SetOrigin(terrain.GetOriginX() + 1, terrain.GetOriginZ());
             centreX = terrain.GetCentreX();
         },
         true, true, false},
        {"the device lost and reset",
         [&] {
             terrain.OnLostDevice(&device_);
             ASSERT_EQ(terrain.OnResetDevice(&device_), 1);
         },
         true, true, true},
        // A frame whose shadow pass alone drew fills the base only; the
        // next still frame keeps the base and fills the layers.
        {"only the shadow pass drawn last frame",
         [&] {
             terrain.SetFarDistance(terrain.GetFarDistance());
             terrain.Update(centreX, 0, &device_);
             Device()->BeginScene();
             terrain.RenderShadow(&device_);
             Device()->EndScene();
         },
         false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames until the levels settle (one sweep a frame after a move).
        for (int frame = 0; frame < 16; ++frame) {
            const DWORD revision = terrain.GetPool().GetRevision();
            terrain.Update(centreX, 0, &device_);
            if (frame > 0 && terrain.GetPool().GetRevision() == revision) break;
        }
        const std::vector<BYTE> settled = Drawn(terrain);
        c.change();
        baseLocks = base.GetLockCount();
        layerLocks = layers.GetLockCount();
        terrain.Update(centreX, 0, &device_);
        const std::vector<BYTE> changed = Drawn(terrain);
        EXPECT_EQ(base.GetLockCount() > baseLocks, c.baseWritten);
        EXPECT_EQ(layers.GetLockCount() > layerLocks, c.layersWritten);
        EXPECT_EQ(changed == settled, c.sameAsBefore);
        EXPECT_FALSE(changed.empty());
        EXPECT_TRUE(changed == Written(terrain)) << "the frame draws what the cells no longer write";
    }
}

}  // namespace

namespace {

class LODRenderBufferTest : public terraintest::TerrainFixture {};

TEST_F(LODRenderBufferTest, TheFirstLockAfterAResetDiscardsAndLaterOnesAppend)
{
    CLODRenderBuffer buffer;
    ASSERT_TRUE(buffer.Create(&device_, 16, 8));
    SLODOutputVertex* v = nullptr;
    WORD* i = nullptr;
    EXPECT_FALSE(buffer.Reserve(&v, &i, 0, 0));
    // More than the room: refused.
    EXPECT_FALSE(buffer.Reserve(&v, &i, 17, 6));
    EXPECT_FALSE(buffer.Reserve(&v, &i, 4, 25));
    ASSERT_TRUE(buffer.Reserve(&v, &i, 4, 6));
    EXPECT_EQ(buffer.GetLastLockFlags(), static_cast<DWORD>(D3DLOCK_DISCARD));
    for (WORD k = 0; k < 6; ++k) i[k] = static_cast<WORD>(k % 4);
    buffer.AppendAndDraw(&device_, 4, 6, nullptr);
    ASSERT_TRUE(buffer.Reserve(&v, &i, 4, 6));
    EXPECT_EQ(buffer.GetLastLockFlags(), static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    buffer.AppendAndDraw(&device_, 4, 6, nullptr);
    // Two batches, the second after the first.
    ASSERT_EQ(buffer.GetBatches().size(), 2u);
    EXPECT_EQ(buffer.GetBatches().back().baseVertex, 4u);
    EXPECT_EQ(buffer.GetBatches().back().startIndex, 6u);
    EXPECT_EQ(buffer.GetBatches().back().triangleCount, 2u);
    // A batch without indices is not recorded.
    ASSERT_TRUE(buffer.Reserve(&v, &i, 4, 0));
    buffer.AppendAndDraw(&device_, 4, 0, nullptr);
    EXPECT_EQ(buffer.GetBatches().size(), 2u);
    // A reset discards again.
    buffer.Reset();
    ASSERT_TRUE(buffer.Reserve(&v, &i, 4, 6));
    EXPECT_EQ(buffer.GetLastLockFlags(), static_cast<DWORD>(D3DLOCK_DISCARD));
    buffer.AppendAndDraw(&device_, 0, 0, nullptr);
}

// A pass binds the buffers for its batches: when something else was bound
// after an earlier pass (a landmark's model, say), every batch of the next
// pass still draws from the buffer's own vertices and indices.
TEST_F(LODRenderBufferTest, EveryBatchOfAPassDrawsFromTheBuffersOwnVerticesAndIndices)
{
    CLODRenderBuffer buffer;
    ASSERT_TRUE(buffer.Create(&device_, 16, 8));
    IDirect3DVertexBuffer9* otherVertices =
        device_.CreateVertexBuffer(16 * sizeof(SLODOutputVertex), D3DUSAGE_WRITEONLY, LOD_OUTPUT_FVF, D3DPOOL_DEFAULT);
    IDirect3DIndexBuffer9* otherIndices =
        device_.CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ASSERT_NE(otherVertices, nullptr);
    ASSERT_NE(otherIndices, nullptr);
    auto pass = [&] {
        buffer.BeginBatches();
        for (int b = 0; b < 2; ++b) {
            SLODOutputVertex* v = nullptr;
            WORD* i = nullptr;
            ASSERT_TRUE(buffer.Reserve(&v, &i, 2, 3));
            for (WORD k = 0; k < 3; ++k) i[k] = static_cast<WORD>(k % 2);
            buffer.AppendAndDraw(&device_, 2, 3, nullptr);
        }
    };
    ClearRecord();
    Device()->BeginScene();
    pass();
    device_.SetStreamSource(0, otherVertices, sizeof(SLODOutputVertex));
    Device()->SetIndices(otherIndices);
    pass();
    Device()->EndScene();
    const std::vector<d3d9sim::DrawRecord>& draws = d3d9sim::GetRecorder(Device())->Current().draws;
    ASSERT_EQ(draws.size(), 4u);
    ASSERT_FALSE(draws[0].streams.empty());
    const std::uint32_t vertices = draws[0].streams[0].buffer, indices = draws[0].indices.buffer;
    for (const d3d9sim::DrawRecord& d : draws) {
        ASSERT_FALSE(d.streams.empty());
        EXPECT_EQ(d.streams[0].buffer, vertices);
        EXPECT_EQ(d.indices.buffer, indices);
        EXPECT_EQ(d.fvf, LOD_OUTPUT_FVF);
    }
    otherVertices->Release();
    otherIndices->Release();
}

TEST_F(LODRenderBufferTest, ADeviceLossReleasesTheTerrainsBuffersAndTheResetRebuildsThem)
{
    CRyLODTerrain& terrain = Make();
    LookFrom(D3DXVECTOR4(2.0f * kCell, 60000.0f, 2.0f * kCell, 1.0f),
             D3DXVECTOR4(9.0f * kCell, 0.0f, 8.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    terrain.OnLostDevice(&device_);
    EXPECT_FALSE(terrain.GetBaseBuffer().HasBuffers());
    EXPECT_FALSE(terrain.GetLayerBuffer().HasBuffers());
    // Nothing is drawn while lost.
    terrain.RenderLayered(&device_, nullptr, nullptr);
    EXPECT_TRUE(terrain.GetBaseBuffer().GetBatches().empty());
    EXPECT_EQ(terrain.OnResetDevice(&device_), 1);
    terrain.Update(0, 0, &device_);
    terrain.RenderLayered(&device_, nullptr, nullptr);
    EXPECT_FALSE(terrain.GetBaseBuffer().GetBatches().empty());
    EXPECT_FALSE(terrain.GetLayerBuffer().GetBatches().empty());
}

}  // namespace
