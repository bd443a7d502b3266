/*
 * Checks how the cloud manager lays a three by three block of cloud cells around the weather's
 * position and keeps it up to date. A typical test builds a record with WeatherAt, places the
 * block with PlaceWithGrid, then calls Update with a changed record and compares cells, wind and
 * weights with values worked out by hand. Placement has to come first: an Update before it leaves
 * the centre cell without a type. The fixture creates a new manager for every test, on the device
 * its base class holds.
 */
#include "world/sea/seaclouds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cloud_fixture.h"
#include "test_support.h"
#include "win32/crt_rand.h"

namespace {

constexpr float kCell = 2560000.0f;

// The position lies 1000 units inside the cell, so float rounding at large coordinates cannot tip
// it over an edge. The nine block positions get the same type; a test that needs another centre
// overwrites cloudTypes[4].
SSeaWeather WeatherAt(int cellX, int cellZ, int types)
{
    SSeaWeather w;
    w.position = {cellX * kCell + 1000.0f, 0.0f, cellZ * kCell + 1000.0f, 1.0f};
    for (int& t : w.cloudTypes) t = types;
    w.windX = 1.0f;
    w.windZ = 0.0f;
    w.windForce = 20;
    return w;
}

}  // namespace

// Where a cell's pieces are centred (first z, second x).
D3DXVECTOR2 CentreOf(const CCloudCell& cell) { return {cell.GetArea().centreFirst, cell.GetArea().centreSecond}; }

class CloudManagerTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check
        // Create would run on a device that may not exist.
        if (HasFatalFailure()) return;
        // A fixed seed makes the draws from this generator the same in every run.
        crt_srand(7);
        ASSERT_TRUE(clouds.Create(&device_, 800000.0f, 2));
    }
    void TearDown() override
    {
        // Release takes the device, so it has to run before the base class tears its own state
        // down.
        clouds.Release(&device_);
        CloudFixture::TearDown();
    }
    CCloudManager clouds;
    CCamera camera;
    const D3DXVECTOR4 down{0.0f, -1.0f, 0.0f, 0.0f};
};

TEST_F(CloudManagerTest, CreatesRenderersAndReadsTheCloudFiles)
{
    EXPECT_FALSE(clouds.IsReady());
    ASSERT_NE(clouds.GetPieceRenderer(), nullptr);
    // The nine cells' 64 pieces in one buffer, the 2 x 2 atlas of file 64.
    EXPECT_EQ(clouds.GetPieceRenderer()->GetOperators().size(), 9u);
    EXPECT_EQ(clouds.GetPieceRenderer()->GetCapacity(), 9u * 64u * 2u);
    EXPECT_EQ(clouds.GetPieceRenderer()->GetTexture().CellCount(), 4u);
    EXPECT_TRUE(clouds.GetPieceRenderer()->HasBuffer());
    ASSERT_NE(clouds.GetPlaneRenderer(), nullptr);
    EXPECT_FLOAT_EQ(CloudRendererShare(), 0.1f);
    // Nothing moves before the first placement.
    clouds.Update(nullptr, &camera, 1.0f, 0.0f, down, nullptr);
    EXPECT_EQ(clouds.GetCellAt(4).GetType(), -1);
}

// Placement sets the weights at once, without the easing that Update applies. In this table cover
// and clear are opposites, while dry drops to 0 only for types 4 and 5: type 2 is overcast but
// still dry.
TEST_F(CloudManagerTest, PlacementSetsTheBlockAndTheWeightsByTheCentreType)
{
    struct Case {
        int type;
        float overcast, clear, dry;
    };
    // Each case in a cell of its own: a cell placed again keeps its type.
    int x = 20;
    for (const Case& c : {Case{0, 0, 1, 1}, Case{1, 0, 1, 1}, Case{2, 1, 0, 1}, Case{4, 1, 0, 0}, Case{5, 1, 0, 0}}) {
        x += 5;
        SSeaWeather w = WeatherAt(x, 3, 0);
        // Entry 4 is the middle of the block. The other eight stay at type 0, so the weights can
        // follow the centre alone.
        w.cloudTypes[4] = c.type;
        clouds.PlaceWithGrid(nullptr, &w);
        ASSERT_TRUE(clouds.IsReady());
        EXPECT_EQ(clouds.GetCurrentCell(), (SSeaCell{x, 3}));
        EXPECT_EQ(clouds.GetCellAt(4).GetType(), c.type);
        EXPECT_FLOAT_EQ(clouds.GetCoverWeight(), c.overcast) << c.type;
        EXPECT_FLOAT_EQ(clouds.GetClearWeight(), c.clear) << c.type;
        EXPECT_FLOAT_EQ(clouds.GetDryWeight(), c.dry) << c.type;
    }
    // Position i is column i % 3 and row i / 3 of the block. The loop above ends with x = 45, so
    // position 0 is cell (44, 2) and position 8 is cell (46, 4). After a full placement every
    // position is served by the slot of the same number.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(clouds.GetSlot(i), i);
        EXPECT_EQ(clouds.GetCellAt(i).GetCell(), (SSeaCell{x + i % 3 - 1, 3 + i / 3 - 1}));
        EXPECT_EQ(clouds.GetCellAt(i).IsCentre(), i == 4);
    }
    // The centre cell's pieces lie around its middle.
    const CCloudCell& centre = clouds.GetCellAt(4);
    EXPECT_FLOAT_EQ(centre.GetArea().centreSecond, x * kCell + kCell / 2);
    EXPECT_FLOAT_EQ(centre.GetArea().centreFirst, 3 * kCell + kCell / 2);
    EXPECT_FLOAT_EQ(centre.GetFade(), 1.0f);
    EXPECT_FLOAT_EQ(clouds.GetCellAt(0).GetFade(), 0.1f);
}

// GetSlot(i) tells which cell object serves position i. A move by one cell renumbers the slots and
// places three cells anew; a longer move resets the numbering.
TEST_F(CloudManagerTest, AOneCellMoveReusesSixCellsAndATwoCellMoveRebuildsAll)
{
    SSeaWeather w = WeatherAt(5, 3, 4);
    clouds.PlaceWithGrid(nullptr, &w);
    D3DXVECTOR2 centres[9];
    for (int i = 0; i < 9; ++i) centres[i] = CentreOf(clouds.GetCellAt(i));

    // One cell east: the old columns 1 and 2 become columns 0 and 1.
    w.position.x += kCell;
    // No time passes in this call, so the cell change alone is at work.
    clouds.Update(nullptr, &camera, 0.0f, 0.0f, down, &w);
    EXPECT_EQ(clouds.GetCurrentCell(), (SSeaCell{6, 3}));
    int kept = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(clouds.GetCellAt(i).GetCell(), (SSeaCell{6 + i % 3 - 1, 3 + i / 3 - 1}));
        const int slot = clouds.GetSlot(i);
        const D3DXVECTOR2 c = CentreOf(clouds.GetCellAt(i));
        // The comparison is exact on purpose: a reused object keeps its centre bit for bit, while
        // one placed anew has moved to another column.
        if (c.x == centres[slot].x && c.y == centres[slot].y) ++kept;
    }
    EXPECT_EQ(kept, 6);
    // The old centre object now serves position 3, no longer centre: half
    // its pieces.
    EXPECT_EQ(clouds.GetSlot(3), 4);
    EXPECT_EQ(clouds.GetCellAt(3).GetPieceCount(), CCloudCell::MAX_PIECES / 2);
    EXPECT_EQ(clouds.GetCellAt(4).GetPieceCount(), CCloudCell::MAX_PIECES);

    // The old rows 2 to 4 and the new rows 4 to 6 share row 4, yet even that row is rebuilt.
    w.position.z += 2 * kCell;
    clouds.Update(nullptr, &camera, 0.0f, 0.0f, down, &w);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(clouds.GetSlot(i), i);
        // Every cell placed anew around its new middle.
        EXPECT_FLOAT_EQ(clouds.GetCellAt(i).GetArea().centreFirst, (3 + 2 + i / 3 - 1) * kCell + kCell / 2) << i;
    }
}

TEST_F(CloudManagerTest, AWindChangeBlendsOverTwentyFiveSeconds)
{
    // Type 4: every piece of the centre cell shown. The piece nearest the
    // world's origin keeps the finest float steps.
    SSeaWeather w = WeatherAt(0, 0, 4);
    clouds.PlaceWithGrid(nullptr, &w);
    std::size_t k = 0;
    const auto& pieces = clouds.GetCellAt(4).GetPieces();
    // The larger of the two absolute coordinates decides the float step. Below 200000 a step is at
    // most 1/64, about 0.016, which fits the tolerance of 0.03 used at the end.
    auto reach = [](const SCloudPiece& p) { return std::max(std::fabs(p.first), std::fabs(p.second)); };
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (reach(pieces[i]) < reach(pieces[k])) k = i;
    ASSERT_LT(reach(pieces[k]), 200000.0f);
    // This has to be a copy: the piece itself drifts during the updates below.
    const SCloudPiece start = pieces[k];
    ASSERT_NE(start.state, SCloudPiece::HIDDEN);
    w.windX = 0.0f;
    w.windZ = 1.0f;
    w.windForce = 60;
    clouds.Update(nullptr, &camera, 12.5f, 0.0f, down, &w);
    // 12.5 of 25 seconds is half the blend. The direction half-way between (1, 0) and (0, 1) keeps
    // unit length, so both parts are the root of 0.5, and the force is 20 + (60 - 20) x 0.5 = 40.
    EXPECT_FLOAT_EQ(clouds.GetWindProgress(), 0.5f);
    EXPECT_NEAR(clouds.GetWindX(), std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(clouds.GetWindZ(), std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(clouds.GetWindForce(), 40);
    clouds.Update(nullptr, &camera, 12.5f, 0.0f, down, &w);
    EXPECT_FLOAT_EQ(clouds.GetWindX(), 0.0f);
    EXPECT_FLOAT_EQ(clouds.GetWindZ(), 1.0f);
    EXPECT_EQ(clouds.GetWindForce(), 60);
    // A piece of the centre cell drifted along the blended wind, faster
    // the denser it is: 12.5 s at force 40 toward (0.707, 0.707), then
    // 12.5 s at force 60 along +z.
    const float d1 = 12.5f * 40 * 0.0007843137f, d2 = 12.5f * 60 * 0.0007843137f;
    const float speed = 0.6f + 0.4f * start.density;
    const SCloudPiece& now = clouds.GetCellAt(4).GetPieces()[k];
    // The second coordinate runs along x and gains from the first step only, because the wind then
    // points along +z. The first coordinate runs along z and gains from both steps.
    EXPECT_NEAR(now.second - start.second, d1 * std::sqrt(0.5f) * speed, 0.03);
    EXPECT_NEAR(now.first - start.first, (d1 * std::sqrt(0.5f) + d2) * speed, 0.03);
}

TEST_F(CloudManagerTest, WeightsEaseByTheCentreTypeAndFilterTheLight)
{
    SSeaWeather w = WeatherAt(5, 3, 0);
    clouds.PlaceWithGrid(nullptr, &w);
    // The position stays in the same cell, so the block is not placed again and the weights ease
    // instead of jumping. They move by 0.2 a second: after two seconds clear has gone from 1 to
    // 0.6 and cover from 0 to 0.4.
    w.cloudTypes[4] = 4;
    clouds.Update(nullptr, &camera, 2.0f, 0.6f, down, &w);
    EXPECT_FLOAT_EQ(clouds.GetClearWeight(), 0.6f);
    EXPECT_FLOAT_EQ(clouds.GetCoverWeight(), 0.4f);
    EXPECT_FLOAT_EQ(clouds.GetDryWeight(), 0.6f);
    // Below half cover the overcast weight holds.
    clouds.Update(nullptr, &camera, 1.0f, 0.3f, down, &w);
    EXPECT_FLOAT_EQ(clouds.GetCoverWeight(), 0.4f);
    EXPECT_FLOAT_EQ(clouds.GetClearWeight(), 0.4f);

    // grey 0.2; colour = (0.2 + (c - 0.2) x 0.4) x (0.3 x 0.4 + 0.7).
    const D3DXVECTOR4 f = clouds.FilterLight({1.0f, 0.5f, 0.2f, 0.75f});
    // Red gives (0.2 + 0.32) x 0.82 = 0.4264. Blue equals the grey, so only the second factor
    // changes it, and alpha passes through.
    EXPECT_FLOAT_EQ(f.x, (0.2f + 0.8f * 0.4f) * 0.82f);
    EXPECT_FLOAT_EQ(f.y, (0.2f + 0.3f * 0.4f) * 0.82f);
    EXPECT_FLOAT_EQ(f.z, 0.2f * 0.82f);
    EXPECT_FLOAT_EQ(f.w, 0.75f);
}

TEST_F(CloudManagerTest, TheCloudBaseIsADomeOverTheCamera)
{
    SSeaWeather w = WeatherAt(5, 3, 2);
    clouds.PlaceWithGrid(nullptr, &w);
    const SCloudTypeInfo info = GetCloudTypeInfo(2);
    const float a = info.heightParameter, b = info.base;
    EXPECT_FLOAT_EQ(clouds.GetCloudBaseHeight(0, 0), 0.108f * a + b);
    // 300000 and 400000 make a distance of 500000. The height depends on the squared distance from
    // the camera and is greatest straight above it.
    const float r2 = 300000.0f * 300000.0f + 400000.0f * 400000.0f;
    EXPECT_FLOAT_EQ(clouds.GetCloudBaseHeight(300000, 400000),
                    0.108f * a + b - r2 * (b / (0.108f * a) + 1.0f) * (0.1f / (0.9f * a)));
    EXPECT_LT(clouds.GetCloudBaseHeight(300000, 400000), clouds.GetCloudBaseHeight(0, 0));
}
