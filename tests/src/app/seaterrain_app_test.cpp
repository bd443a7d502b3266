// The sea's terrain in the running client: entered on the generated sea
// field, the terrain loads the nine tiles around the camera's tile, scrolls
// its window one column per tile crossed as the test game server's ship
// notices place the own ship (also across the world's east-west
// wrap), answers the scene's ground height, draws its cells, and the surf
// runs along the coast near the camera.
#include <algorithm>

#include "../../platform/d3d9/gl_fixture.h"
#include "app_fixture.h"
#include "data/gamecore.h"
#include "scenes/seascene.h"
#include "settings/options.h"
#include "terrain_world.h"
#include "world/characters/rycharacter.h"
#include "world/terrain/lodterrain.h"

namespace {

// One sea cell, one terrain tile: 16 cells of 1600 file units.
constexpr float kTile = 2560000.0f;

class SeaTerrainTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        for (auto option : {CGameOptions::OCEAN_SUN, CGameOptions::OCEAN_WAVE})
            GetGameOptions().SetSeaOption(option, 0);
        AppTest::TearDown();
    }
    CRyCharacter* EnterSailing()
    {
        CGameCore& core = app->GetGameCore();
        own = dynamic_cast<CRyCharacter*>(core.GetMyCharacter());
        own->SetId(77);
        core.AddCharacter(77);
        own->AddStateFlags(0x3F);
        own->m_values.byShipLook[0] = 1;
        own->m_values.byShipLook[1] = 1;
        own->m_values.byShipLook[2] = 0;
        app->GetMap().SetCurrentField(100);
        app->GetGameCore().SetCurrentAreaKind(0);
        sea = dynamic_cast<CSeaScene*>(EnterField(12));
        if (sea) core.RebuildShipModel(own);
        return own;
    }
    // The test game server's ship notice 101/28 places the own ship, stopped
    // and heading north, at (x, z) world units (ten to a server unit, three
    // bytes each); then the frames run.
    void SailTo(float x, float z, int frames = 1)
    {
        const auto sx = static_cast<std::uint32_t>(x / 10.0f), sz = static_cast<std::uint32_t>(z / 10.0f);
        const testserver::Bytes notice = {
            0x65,     0x1C,           0x00,          0x00,     0x00, 0x4D, BYTE(sx >> 16), BYTE(sx >> 8),
            BYTE(sx), BYTE(sz >> 16), BYTE(sz >> 8), BYTE(sz), 0x00, 0x03, 0xE8,           0x00};
        ASSERT_TRUE(PushNotice(notice, [&] { return own->m_vPosition[0] == x && own->m_vPosition[2] == z; }));
        for (int k = 0; k < frames; ++k) Frame();
    }
    // The window's maps, row by row.
    std::vector<const CRyLODMap*> Window() const
    {
        std::vector<const CRyLODMap*> out;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) out.push_back(sea->GetTerrain()->GetWindowMap(column, row));
        return out;
    }

    CRyCharacter* own = nullptr;
    CSeaScene* sea = nullptr;
};

TEST_F(SeaTerrainTest, TheWindowFollowsTheShipAcrossTileBordersAndTheWrap)
{
    EnterSailing();
    ASSERT_NE(sea, nullptr);
    CRyLODTerrain* terrain = sea->GetTerrain();
    ASSERT_NE(terrain, nullptr);
    // The field's origin cell (62, 2) is the terrain's origin tile.
    EXPECT_EQ(terrain->GetOriginX(), 62);
    EXPECT_EQ(terrain->GetOriginZ(), 2);
    SailTo(5000.0f, 5000.0f);
    // Rows 1 to 3 of columns 61 to 63 are all land: nine loads.
    EXPECT_EQ(terrain->GetTileLoadCount(), 9u);
    std::vector<const CRyLODMap*> before = Window();
    for (const CRyLODMap* map : before) ASSERT_NE(map, nullptr);
    // The tile of offset (i, k) has its corner at (i, k) tiles.
    EXPECT_FLOAT_EQ(terrain->GetWindowMap(0, 0)->originX, -kTile);
    EXPECT_FLOAT_EQ(terrain->GetWindowMap(2, 2)->originZ, kTile);

    // One tile east: the west column goes, six maps move one column west,
    // three load.
    SailTo(kTile + 5000.0f, 5000.0f);
    EXPECT_EQ(terrain->GetTileLoadCount(), 12u);
    EXPECT_EQ(terrain->GetCentreX(), 1);
    std::vector<const CRyLODMap*> after = Window();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(after[row * 3 + column], before[row * 3 + column + 1]) << row << " " << column;
    // Across the wrap: world column 64 is column 0 of the index.
    SailTo(2.0f * kTile + 5000.0f, 5000.0f);
    EXPECT_EQ(terrain->GetTileLoadCount(), 15u);
    EXPECT_EQ(terrain->WorldTileX(2), 1);
    for (const CRyLODMap* map : Window()) EXPECT_NE(map, nullptr);
    // Back and forth again: three per crossing.
    SailTo(kTile + 5000.0f, 5000.0f);
    EXPECT_EQ(terrain->GetTileLoadCount(), 18u);
    // Each frame the terrain's cells are drawn from its render buffers.
    EXPECT_FALSE(terrain->GetBaseBuffer().GetBatches().empty());
}

// Its tests that read back what the client drew.
using SeaTerrainPixelTest = DrawingPixels<SeaTerrainTest>;

TEST_F(SeaTerrainPixelTest, OverTheIslandTheGroundIsTheTerrainAndSurfRunsAlongTheCoast)
{
    GetGameOptions().SetSeaOption(CGameOptions::OCEAN_WAVE, 1);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    EnterSailing();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(sea->GetBeachWaves(), nullptr);
    EXPECT_TRUE(sea->GetBeachWaves()->HasTexture());
    CRyLODTerrain* terrain = sea->GetTerrain();
    SailTo(5000.0f, 5000.0f, 2);
    // The centre tile is map 4 ((62 + 2) mod 5): its island's top lies
    // near cell (9, 8), its coast about six cells out.
    const CRyLODMap* centre = terrain->GetWindowMap(1, 1);
    ASSERT_NE(centre, nullptr);
    const float cell = terrain->GetTileLoader().GetCellSizeX();
    const float topX = 9.0f * cell, topZ = 8.0f * cell;
    float land = 0.0f;
    ASSERT_TRUE(terrain->GetHeight(topX, topZ, land));
    EXPECT_GT(land, 0.0f);
    EXPECT_FLOAT_EQ(sea->GetGroundHeight(topX, topZ), std::max(land, sea->GetSeaSurfaceHeight(topX, topZ)));
    // Out on the rim the water lies above the land.
    float rim = 0.0f;
    ASSERT_TRUE(terrain->GetHeight(1.5f * cell, 1.5f * cell, rim));
    EXPECT_LT(rim, 0.0f);
    EXPECT_FLOAT_EQ(sea->GetGroundHeight(1.5f * cell, 1.5f * cell), sea->GetSeaSurfaceHeight(1.5f * cell, 1.5f * cell));

    // At the coast the surf draws.
    SailTo(topX - 6.0f * cell, topZ, 3);
    EXPECT_FALSE(sea->GetBeachWaves()->GetCells().empty());
    EXPECT_GT(sea->GetBeachWaves()->GetQuadCount(), 0u);
    const d3d9test::Pixels pixels = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(pixels, "seaterrain_coast");
    // Far out at sea, two tiles south, no cell is near: no surf.
    SailTo(topX, topZ + 2.0f * kTile, 2);
    EXPECT_EQ(sea->GetBeachWaves()->GetQuadCount(), 0u);
}

TEST_F(SeaTerrainTest, WithFullShadowsTheTerrainIsDrawnIntoTheShadowScene)
{
    auto terrainDraws = [this]() {
        const auto& frames = d3d9sim::GetRecorder(app->GetDevice().GetDevice())->Completed();
        int n = 0;
        if (!frames.empty())
            for (const auto& d : frames.back().draws) n += d.fvf == LOD_OUTPUT_FVF ? 1 : 0;
        return n;
    };
    EnterSailing();
    ASSERT_NE(sea, nullptr);
    auto* recorder = d3d9sim::GetRecorder(app->GetDevice().GetDevice());
    recorder->SetCommandsEnabled(true);
    SailTo(5000.0f, 5000.0f, 2);
    const int plain = terrainDraws();
    EXPECT_GT(plain, 0);
    // Without full shadows the tiles keep no coarse height mesh.
    EXPECT_FALSE(sea->GetTerrain()->GetWindowMap(1, 1)->HasHeightMesh());
    for (auto option : {CGameOptions::OCEAN_SUN}) GetGameOptions().SetSeaOption(option, 4);
    GetGameOptions().ApplyOceanOptions(app->GetDevice());
    ASSERT_TRUE(sea->CreateOcean(&app->GetDevice()));
    SailTo(5000.0f, 5000.0f, 2);
    // The shadow scene fills the base buffer, the main pass draws its
    // batches again; every tile has made its height mesh.
    EXPECT_GT(terrainDraws(), plain);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(sea->GetTerrain()->GetWindowMap(column, row)->HasHeightMesh()) << column << " " << row;
}

}  // namespace
