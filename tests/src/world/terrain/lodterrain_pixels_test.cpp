// The terrain by pixel on the OpenGL backend (EGL, llvmpipe): the generated
// island drawn with cells at three levels shows no pixel of the clear colour
// inside its silhouette (no cracks between levels). RYO_PIXEL_DIR keeps the
// frames as PNG files. A landmark shows where it stands while near, and
// beyond the far distance it has sunk below the horizon. With full shadows each tile's coarse height mesh
// rises to the tile file's heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine3d/core/light.h"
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

TEST_F(TerrainPixelTest, ALandmarkShowsNearAndSinksBelowTheHorizonBeyondTheFarDistance)
{
    // The east slot's tile (map 0, its corner one tile east of the origin)
    // holds the generated world's landmarks; the first is a 2 x 2 quad
    // facing -z, textured red, standing upright at tile position (1000, 20,
    // 2000) file units. The camera stands ten units in front of it, looking
    // at its middle along +z, from the first frame on.
    const D3DXVECTOR3 at(terraintest::kTile + 100000.0f, 2000.0f, 200000.0f);
    camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 1.0f, 2000000.0f);
    LookFrom(D3DXVECTOR4(at.x, at.y, at.z - 10.0f, 1.0f), D3DXVECTOR4(at.x, at.y, at.z, 1.0f));
    CRyLODTerrain& terrain = Make();
    // The landmark's material is ambient only: the landmark light's white
    // ambient shows its texture as it is.
    const CParallelLight light(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    auto frame = [&](const char* name) {
        terrain.Update(0, 0, &device_);
        return Frame(name, [&] {
            device_.EnableLight(0, TRUE);
            terrain.RenderLayered(&device_, nullptr, &light);
        });
    };
    auto isRed = [](std::uint32_t argb) {
        return ((argb >> 16) & 0xFF) > 0xC0 && ((argb >> 8) & 0xFF) < 0x40 && (argb & 0xFF) < 0x40;
    };
    // Red where the quad stands: a square around the picture's middle.
    auto redAround = [&isRed](const d3d9test::Pixels& p, int radius) {
        int red = 0;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) red += isRed(p.at(p.width / 2 + dx, p.height / 2 + dy)) ? 1 : 0;
        return red;
    };

    // Far 100: it stands within the near distance (60) and does not sink.
    terrain.SetFarDistance(100.0f);
    const d3d9test::Pixels near = frame("terrain_landmark_near");
    const CRyLODMap* east = terrain.GetWindowMap(2, 1);
    ASSERT_NE(east, nullptr);
    ASSERT_EQ(east->GetLandmarks().GetCount(), 2u);
    EXPECT_FLOAT_EQ(east->GetLandmarks().GetObject(0).GetWorldMatrix()._42, at.y);
    EXPECT_EQ(redAround(near, 20), 41 * 41);
    // Far 5: ten units is beyond it; the quad has gone 100000 down, out of
    // the view, and nothing of it shows.
    terrain.SetFarDistance(5.0f);
    const d3d9test::Pixels far = frame("terrain_landmark_far");
    EXPECT_FLOAT_EQ(east->GetLandmarks().GetObject(0).GetWorldMatrix()._42, at.y - 100000.0f);
    int red = 0;
    for (std::uint32_t argb : far.argb) red += isRed(argb) ? 1 : 0;
    EXPECT_EQ(red, 0);
}

}  // namespace
