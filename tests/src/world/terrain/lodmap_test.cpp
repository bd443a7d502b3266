// One terrain tile on its own (a small tile of known heights), its render
// lists and render buffer counts, and the landmarks: sinking with distance,
// the grouped draw list, box heights and segment hits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/datafile.h"
#include "terrain_fixture.h"
#include "world/terrain/lodmap.h"

namespace {

// A 2 x 2 tile of cell size 10 file units (1000 world units) with the given
// corner heights (file units, row-major 3 x 3), the given cell splits and
// cells.
struct SmallTile {
    explicit SmallTile(const std::vector<float>& heights, std::vector<bool> exists = {true, true, true, true},
                       std::uint8_t split = 1, CResourcePackSet* landmarkTextures = nullptr,
                       CModelPackSet* landmarkModels = nullptr)
        : map(landmarkTextures ? landmarkTextures : &textures, landmarkModels ? landmarkModels : &models)
    {
        SLODWorldHeader header;
        header.cellsX = header.cellsZ = 2;
        header.cellSizeX = header.cellSizeZ = 10.0f;
        loader.SetHeader(header, &models);
        datagen::TerrainTileSpec spec;
        spec.cells = 2;
        spec.textures = {{1, 0, 0, 1}};
        spec.heights = heights;
        for (bool e : exists) {
            datagen::TerrainCellSpec cell;
            cell.texture = 1;
            cell.split = split;
            cell.exists = e;
            spec.cellRecords.push_back(cell);
        }
        const datagen::Bytes bytes = datagen::MakeTerrainTile(spec);
        CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_TRUE(loader.LoadTile(nullptr, map, &file, 0, 0));
        map.BuildQuadtree();
    }
    CResourcePackSet textures;
    CModelPackSet models;
    CLODTileLoader loader;
    CRyLODMap map;
};

// Corner heights of a tilted plane: h = 1 + x + 2 z (file units, x and z in
// cells): world height 100 (1 + x / 1000 + 2 z / 1000).
std::vector<float> Plane()
{
    std::vector<float> h;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c) h.push_back(1.0f + static_cast<float>(c) + 2.0f * static_cast<float>(r));
    return h;
}

TEST(LODMap, HeightsOnEdgesAndDiagonals)
{
    // A ridge: every corner 0 but the centre corner (1, 1) at 10.
    std::vector<float> ridge(9, 0.0f);
    ridge[4] = 10.0f;
    struct Case {
        const char* name;
        std::uint8_t split;  // 2: diagonal top-left to bottom-right
        float x, z, height;
    };
    const Case cases[] = {
        // The far edges are answered from the last column and row (the
        // corner (2, 2) lies in cell (1, 1)); a plane gives its own height.
        {"far corner", 1, 2000.0f, 2000.0f, 0.0f},
        // On cell (0, 0)'s top-right to bottom-left diagonal (fx + fz = 1)
        // the far triangle answers with its edge between two low corners;
        // past it the ridge corner rises.
        {"on the diagonal", 1, 500.0f, 500.0f, 0.0f},
        {"far triangle", 1, 600.0f, 600.0f, 200.0f},
        {"near triangle", 1, 250.0f, 250.0f, 0.0f},
        // The other diagonal: the centre of cell (0, 0) lies on it.
        {"other diagonal", 2, 500.0f, 500.0f, 500.0f},
        {"other diagonal near", 2, 750.0f, 250.0f, 250.0f},
    };
    for (const Case& c : cases) {
        SmallTile tile(ridge, {true, true, true, true}, c.split);
        float h = -1.0f;
        ASSERT_TRUE(tile.map.GetHeight(c.x, c.z, h, nullptr)) << c.name;
        EXPECT_NEAR(h, c.height, 1e-2f) << c.name;
    }
    SmallTile plane(Plane());
    float h = 0.0f;
    ASSERT_TRUE(plane.map.GetHeight(2000.0f, 1000.0f, h, nullptr));
    EXPECT_NEAR(h, 100.0f * (1.0f + 2.0f + 2.0f), 1e-2f);
    ASSERT_TRUE(plane.map.GetHeight(1000.0f, 2000.0f, h, nullptr));
    EXPECT_NEAR(h, 100.0f * (1.0f + 1.0f + 4.0f), 1e-2f);
}

TEST(LODMap, AnEmptyGridHasAnEmptyQuadtreeThatNothingHits)
{
    SmallTile tile(Plane(), {false, false, false, false});
    for (DWORD z = 0; z < 5; ++z)
        for (DWORD x = 0; x < 5; ++x) EXPECT_EQ(tile.map.GetQuadByte(x, z), 0) << x << " " << z;
    SLODHit hit;
    EXPECT_FALSE(tile.map.HitTest(hit, nullptr, {{500.0f, 1e5f, 500.0f}, {500.0f, -1e5f, 500.0f}}));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e9f};
    tile.map.Cull(identity, SLODTerrainValues{});
    for (DWORD z = 0; z < 5; ++z)
        for (DWORD x = 0; x < 5; ++x) EXPECT_EQ(tile.map.GetQuadByte(x, z), 0) << x << " " << z;

    // With cells the quadtree marks them and a vertical segment hits the
    // plane at its height.
    SmallTile full(Plane());
    EXPECT_NE(full.map.GetQuadByte(2, 2), 0);
    ASSERT_TRUE(full.map.HitTest(hit, nullptr, {{1500.0f, 1e5f, 500.0f}, {1500.0f, -1e5f, 500.0f}}));
    EXPECT_EQ(hit.kind, static_cast<DWORD>(SLODHit::KIND_TERRAIN));
    EXPECT_NEAR(hit.point.y, 100.0f * (1.0f + 1.5f + 1.0f), 1e-1f);
    // A frustum that holds everything marks every cell visible.
    full.map.Cull(identity, SLODTerrainValues{});
    for (DWORD k = 0; k < full.map.cellCount; ++k) EXPECT_TRUE(full.map.cells[k].IsVisible()) << k;
    // One that holds nothing (everything behind: w < 0) hides them all.
    const float behind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1};
    full.map.Cull(behind, SLODTerrainValues{});
    for (DWORD k = 0; k < full.map.cellCount; ++k) EXPECT_FALSE(full.map.cells[k].IsVisible()) << k;
}

class HeightMeshTest : public enginetest::DeviceFixture {};

TEST_F(HeightMeshTest, OneStripRunsBackAndForthOverEveryCornerOfTheGrid)
{
    // A missing cell does not thin the mesh: it covers the whole grid.
    SmallTile tile(Plane(), {true, false, true, true});
    ASSERT_EQ(tile.map.heightGrid.size(), 9u);
    ASSERT_TRUE(tile.map.CreateHeightMesh(&device_));
    ASSERT_TRUE(tile.map.HasHeightMesh());
    auto drawOnce = [&] {
        ClearRecord();
        Device()->BeginScene();
        tile.map.DrawHeightMesh(&device_);
        std::vector<d3d9sim::DrawRecord> out = d3d9sim::GetRecorder(Device())->Current().draws;
        Device()->EndScene();
        return out;
    };
    const std::vector<d3d9sim::DrawRecord> draws = drawOnce();
    ASSERT_EQ(draws.size(), 1u);
    const d3d9sim::DrawRecord& d = draws[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.fvf, static_cast<DWORD>(D3DFVF_XYZ));
    // Two rows of 2 x 2 + 1 indices after the first, two of them turns.
    EXPECT_EQ(d.primitiveCount, 9u);
    // Row 0 west to east, row 1 back from east to west.
    const std::vector<WORD> strip = {0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6};
    ASSERT_NE(d.indices.bytes(), nullptr);
    ASSERT_GE(d.indices.size, strip.size() * sizeof(WORD));
    std::vector<WORD> got(strip.size());
    std::memcpy(got.data(), d.indices.bytes(), got.size() * sizeof(WORD));
    EXPECT_EQ(got, strip);
    // Corner (i, j) at (1000 i, the plane's height, 1000 j).
    ASSERT_EQ(d.streams.size(), 1u);
    EXPECT_EQ(d.streams[0].stride, 12u);
    ASSERT_GE(d.streams[0].size, 9u * 12u);
    std::vector<float> xyz(27);
    std::memcpy(xyz.data(), d.streams[0].bytes(), xyz.size() * sizeof(float));
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i) {
            const float* p = xyz.data() + 3 * (j * 3 + i);
            EXPECT_FLOAT_EQ(p[0], 1000.0f * static_cast<float>(i)) << i << " " << j;
            EXPECT_FLOAT_EQ(p[1], 100.0f * (1.0f + static_cast<float>(i) + 2.0f * static_cast<float>(j))) << i << j;
            EXPECT_FLOAT_EQ(p[2], 1000.0f * static_cast<float>(j)) << i << " " << j;
        }

    // A lost device takes the buffers (nothing draws), the reset makes them
    // again from the kept heights.
    tile.map.OnLostDevice(&device_);
    EXPECT_FALSE(tile.map.HasHeightMesh());
    EXPECT_TRUE(drawOnce().empty());
    EXPECT_EQ(tile.map.OnResetDevice(&device_), 1);
    EXPECT_TRUE(tile.map.HasHeightMesh());
    // Without records the heights and the mesh go, and a mesh without
    // heights is nothing to make.
    EXPECT_TRUE(tile.map.SetHeightGrid(&device_, nullptr));
    EXPECT_TRUE(tile.map.heightGrid.empty());
    EXPECT_FALSE(tile.map.HasHeightMesh());
    EXPECT_TRUE(tile.map.CreateHeightMesh(&device_));
    EXPECT_FALSE(tile.map.HasHeightMesh());
}

TEST(LODRenderLists, CellCountsAndBufferLimits)
{
    struct Case {
        BYTE level;
        DWORD vertices, indices;
    };
    for (const Case& c : {Case{0, 4, 6}, Case{1, 9, 24}, Case{2, 25, 96}, Case{3, 81, 384}}) {
        EXPECT_EQ(CLODMapRenderer::CellVertexCount(c.level), c.vertices) << int(c.level);
        EXPECT_EQ(CLODMapRenderer::CellIndexCount(c.level), c.indices) << int(c.level);
    }
    // A buffer without device buffers reserves nothing, and nothing is
    // never reserved.
    CLODRenderBuffer buffer;
    SLODOutputVertex* v = nullptr;
    WORD* i = nullptr;
    EXPECT_FALSE(buffer.Reserve(&v, &i, 0, 0));
    EXPECT_FALSE(buffer.Reserve(&v, &i, 4, 6));
}

class LandmarkTest : public terraintest::TerrainFixture {
protected:
    void SetUp() override
    {
        TerrainFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string path;
        ASSERT_TRUE(GetDataFilePath(60, path));
        ASSERT_TRUE(models_.Open(&device_, path));
        ASSERT_TRUE(GetDataFilePath(61, path));
        ASSERT_TRUE(textures_.Open(&creator_, path));
    }
    static D3DXMATRIX At(float x, float y, float z)
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._41 = x;
        m._42 = y;
        m._43 = z;
        return m;
    }
    CModelPackSet models_;
    CResourcePackSet textures_;
};

TEST_F(LandmarkTest, FarLandmarksSinkAndOneModelStaysTogetherInTheList)
{
    SLODLandmarkFade fade;
    fade.nearDistance = 600000.0f;
    fade.farDistance = 1000000.0f;
    struct Case {
        float d, sink;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{600000.0f, 0.0f}, Case{800000.0f, -6250.0f},
                          Case{1000000.0f, -100000.0f}, Case{5000000.0f, -100000.0f}})
        EXPECT_FLOAT_EQ(fade.SinkAt(c.d), c.sink) << c.d;

    CLODLandmarkSet set(&textures_, &models_);
    // Models 0, 1, 0, 1, 0 with textures 1, 0, 0, 1, 1.
    for (DWORD k = 0; k < 5; ++k) set.AddObject(k % 2, (k * 3 + 1) % 2, At(float(k) * 1000.0f, 0.0f, 0.0f));
    CLODLandmarkRenderer renderer;
    renderer.AddLandmarks(set);
    std::vector<const CModelData*> order;
    for (const SLODLandmarkObject* o : renderer.GetList()) order.push_back(o->GetModelData());
    ASSERT_EQ(order.size(), 5u);
    ASSERT_NE(order[0], nullptr);
    // Each model's objects form one run.
    int runs = 1;
    for (std::size_t k = 1; k < order.size(); ++k) runs += order[k] != order[k - 1] ? 1 : 0;
    EXPECT_EQ(runs, 2);

    // The fade moves a landmark down by its sink, and back when it comes
    // near again.
    renderer.SetFade(fade);
    SLODLandmarkObject& first = set.GetObject(0);
    renderer.UpdateObjects(D3DXVECTOR3(0.0f, 0.0f, 2000000.0f), nullptr);
    EXPECT_FLOAT_EQ(first.GetWorldMatrix()._42, -100000.0f);
    EXPECT_FLOAT_EQ(first.sink, -100000.0f);
    renderer.UpdateObjects(D3DXVECTOR3(0.0f, 0.0f, 100.0f), nullptr);
    EXPECT_FLOAT_EQ(first.GetWorldMatrix()._42, 0.0f);
}

TEST_F(LandmarkTest, BoxHeightsAndSegmentHits)
{
    // The generated landmark models are boxes from -1 to 1.
    CLODLandmarkSet set(&textures_, &models_);
    set.AddObject(0, 0, At(0.0f, 0.0f, 0.0f));
    set.AddObject(0, 0, At(0.0f, 10.0f, 0.0f));
    float height = 0.0f;
    ASSERT_TRUE(set.GetHeight(0.5f, 0.5f, height));
    EXPECT_FLOAT_EQ(height, 11.0f);
    EXPECT_FALSE(set.GetHeight(5.0f, 0.0f, height));
    SLODHit hit;
    // Ending exactly on the upper box's top face is not a hit; a little
    // further is.
    EXPECT_FALSE(set.HitTest({{0.0f, 20.0f, 0.0f}, {0.0f, 11.0f, 0.0f}}, hit));
    ASSERT_TRUE(set.HitTest({{0.0f, 20.0f, 0.0f}, {0.0f, 10.5f, 0.0f}}, hit));
    EXPECT_FLOAT_EQ(hit.point.y, 11.0f);
    EXPECT_EQ(hit.kind, static_cast<DWORD>(SLODHit::KIND_LANDMARK));

    // Equal distances of terrain and landmark: the landmark answers. A flat
    // tile at height 100 (1 file unit) and a landmark box whose top is
    // there too.
    SmallTile tile(std::vector<float>(9, 1.0f), {true, true, true, true}, 1, &textures_, &models_);
    tile.map.GetLandmarks().AddObject(0, 0, At(500.0f, 99.0f, 500.0f));
    const SLODLine down{{500.0f, 200.0f, 500.0f}, {500.0f, 0.0f, 500.0f}};
    SLODHit terrainHit;
    ASSERT_TRUE(tile.map.CLODMap::HitTest(terrainHit, nullptr, down));
    EXPECT_FLOAT_EQ(terrainHit.point.y, 100.0f);
    ASSERT_TRUE(tile.map.HitTest(hit, nullptr, down));
    EXPECT_EQ(hit.kind, static_cast<DWORD>(SLODHit::KIND_LANDMARK));
    // A landmark one unit lower loses to the terrain.
    tile.map.GetLandmarks().Clear();
    tile.map.GetLandmarks().AddObject(0, 0, At(500.0f, 98.0f, 500.0f));
    ASSERT_TRUE(tile.map.HitTest(hit, nullptr, down));
    EXPECT_EQ(hit.kind, static_cast<DWORD>(SLODHit::KIND_TERRAIN));
}

TEST(LODLandmarkChunk, ACountBeyondTheChunkFailsTheLoad)
{
    CResourcePackSet textures;
    CModelPackSet models;
    struct Case {
        std::uint32_t count;
        std::size_t records;
        bool ok;
    };
    for (const Case& c : {Case{0, 0, true}, Case{2, 2, true}, Case{3, 2, false}, Case{0x40000000u, 1, false}}) {
        datagen::Bytes chunk(8, 0);
        datagen::AppendU32(chunk, c.count);
        for (std::size_t k = 0; k < c.records * 8; ++k) datagen::AppendU32(chunk, k == 0 ? 77u : 0u);
        CMemoryBlockFile file(chunk.data(), static_cast<DWORD>(chunk.size()));
        CLODLandmarkSet set(&textures, &models);
        EXPECT_EQ(set.Load(file, 0.0f, 0.0f), c.ok) << c.count;
        // Model 77 is out of range: the object has no model, and is placed.
        if (c.ok) {
            EXPECT_EQ(set.GetCount(), c.count);
            if (c.count) {
                EXPECT_EQ(set.GetObject(0).GetModelData(), nullptr);
            }
        }
    }
    // Without packs a tile's landmarks do not load.
    datagen::Bytes empty(12, 0);
    CMemoryBlockFile file(empty.data(), static_cast<DWORD>(empty.size()));
    CLODLandmarkSet none(nullptr, nullptr);
    EXPECT_FALSE(none.Load(file, 0.0f, 0.0f));
}

}  // namespace
