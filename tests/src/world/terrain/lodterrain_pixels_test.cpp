// The terrain by pixel on the OpenGL backend (EGL, llvmpipe): the generated
// island drawn with cells at three levels shows no pixel of the clear colour
// inside its silhouette (no cracks between levels). RYO_PIXEL_DIR keeps the
// frames as PNG files.
#include <gtest/gtest.h>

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

}  // namespace
