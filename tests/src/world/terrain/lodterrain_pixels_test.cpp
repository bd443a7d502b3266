// The terrain by pixel on the OpenGL backend (EGL, llvmpipe): the generated
// island drawn with cells at three levels shows no pixel of the clear colour
// inside its silhouette (no cracks between levels). RYO_PIXEL_DIR keeps the
// frames as PNG files. With full shadows each tile's coarse height mesh
// rises to the tile file's heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "terrain_pixel_fixture.h"

namespace {

using terraintest::kCell;
using terraintest::kClear;

class TerrainPixelTest : public terraintest::TerrainPixelFixture {};

TEST_F(TerrainPixelTest, TheIslandHasNoGapsBetweenItsLevels)
{
    CRyLODTerrain& terrain = Make();
    terrain.SetFarDistance(1000000.0f);
    // Above the centre tile's island, looking down on it from the west.
    LookFrom(D3DXVECTOR4(5.0f * kCell, 250000.0f, 8.0f * kCell, 1.0f),
             D3DXVECTOR4(9.0f * kCell, 0.0f, 8.0f * kCell, 1.0f));
    terrain.Update(0, 0, &device_);
    terrain.Update(0, 0, &device_);
    std::set<int> levels;
    for (const CRyLODMap* map : terrain.GetMaps())
        for (DWORD k = 0; k < map->cellCount; ++k)
            if (map->cells[k].IsVisible()) levels.insert(map->cells[k].GetLevel());
    EXPECT_GE(levels.size(), 3u);
    const d3d9test::Pixels p =
        Frame("terrain_island_levels", [&] { terrain.RenderLayered(&device_, nullptr, nullptr); });
    // The view's lower half lies on the centre tile's island and its
    // shores: every pixel is terrain.
    int clear = 0, drawn = 0;
    for (UINT y = p.height / 2; y < p.height; ++y)
        for (UINT x = 0; x < p.width; ++x) (p.at(x, y) == kClear ? clear : drawn) += 1;
    EXPECT_EQ(clear, 0);
    EXPECT_GT(drawn, 0);
}

TEST_F(TerrainPixelTest, TheHeightMeshRisesToTheTilesHeights)
{
    CRyLODTerrain& terrain = Make();
    terrain.Update(0, 0, &device_);
    // The generated options keep full shadows off; turning them on reads
    // the heights again and makes the meshes.
    CRyLODMap* centre = terrain.GetWindowMap(1, 1);
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->HasHeightMesh());
    terrain.SetWaterModes(&device_, false, true);
    ASSERT_TRUE(centre->HasHeightMesh());

    // The tile seen from the south along +z, without perspective: x across
    // the picture, height up it.
    constexpr float kTop = 60000.0f, kBottom = -60000.0f;
    const float cells = static_cast<float>(datagen::kTerrainTileCells);
    const float left = centre->originX - 0.5f * kCell, right = centre->originX + (cells + 0.5f) * kCell;
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoOffCenterLH(&projection, left, right, kBottom, kTop, centre->originZ - 1000.0f,
                               centre->originZ + cells * kCell + 1000.0f);
    const d3d9test::Pixels p = Frame("terrain_height_mesh", [&] {
        device_.SetWorldMatrix(identity, 0);
        device_.SetViewMatrix(identity);
        device_.SetProjectionMatrix(projection);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetTextureFactor(0xFF00FF00u);
        device_.SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
        device_.SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
        centre->DrawHeightMesh(&device_);
    });
    // Along each grid column the mesh's outline is its highest corner (file
    // units, scaled up for the world's tiles).
    const int mapId = terrain.GetWorldIndex().GetMapId(terrain.WorldTileX(1), terrain.GetOriginZ());
    ASSERT_GE(mapId, 0);
    const datagen::TerrainTileSpec spec = datagen::SampleTerrainTile(static_cast<std::uint32_t>(mapId));
    const std::uint32_t across = datagen::kTerrainTileCells + 1;
    std::set<int> tops;
    for (std::uint32_t i = 1; i + 1 < across; ++i) {
        float highest = -1e30f;
        for (std::uint32_t j = 0; j < across; ++j)
            highest = std::max(highest, spec.heights[j * across + i] * datagen::kTerrainWorldHeightScale * 100.0f);
        const float x = centre->originX + static_cast<float>(i) * kCell;
        const UINT column = static_cast<UINT>((x - left) / (right - left) * static_cast<float>(p.width));
        const float expected = (kTop - highest) / (kTop - kBottom) * static_cast<float>(p.height);
        UINT drawn = 0;
        while (drawn < p.height && p.at(column, drawn) == kClear) ++drawn;
        ASSERT_LT(drawn, p.height) << "column " << i;
        EXPECT_NEAR(static_cast<float>(drawn), expected, 3.0f) << "column " << i;
        EXPECT_EQ(p.at(column, drawn), 0xFF00FF00u) << "column " << i;
        tops.insert(static_cast<int>(drawn));
    }
    // The island rises and falls across the tile.
    EXPECT_GT(tops.size(), 3u);
}

}  // namespace
