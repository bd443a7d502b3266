// The statistical ocean: its wind, tile size, choppiness and wave time from
// the scene's wind; its creation by the factory with the pass and buffers,
// the frame's one upload and draws on the recording device, what it draws
// looking up and down, and the rebuild after a device loss.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ocean_fixture.h"
#include "world/sea/lodstatocean.h"

namespace {

// A scene wind the test can change between updates. The ocean asks for it through the environment
// pointer, so writing the field is enough for the next Update to see the new value.
class WindEnvironment : public CRyOceanEnvironment {
public:
    void GetWind(D3DXVECTOR4& out) const override { out = wind; }
    D3DXVECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
};

float Length(const D3DXVECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class LodOceanWindTest : public ::testing::Test {
protected:
    // The environment is declared before the ocean, so it is built first and destroyed last, and
    // the pointer given here stays valid for the ocean's whole life.
    LodOceanWindTest() { ocean_.SetEnvironment(&env_); }
    WindEnvironment env_;
    CDXLODStatisticalOcean ocean_;
};

// The expected values all follow from the kept speed v: the tile is 6000 v / 300 and the
// choppiness sqrt(0.002 v). For calm air v = 500, which gives 10000 and 1. The raise for light
// winds meets the real wind at 1000, since 0.0005 x 1000^2 + 500 = 1000, so the two stronger cases
// keep their speed unchanged.
TEST_F(LodOceanWindTest, TheFirstUpdateTakesTheWindAndSetsTheTileByIt)
{
    struct SCase {
        D3DXVECTOR4 wind;
        D3DXVECTOR4 current;  // the wind the ocean keeps
        float tileSize;
        float choppiness;
    } cases[] = {
        // Calm: 500 along +z; f = 500 / 300.
        {{0, 0, 0, 0}, {0, 0, 500, 0}, 10000.0f, 1.0f},
        // A light wind is raised: 0.0005 x 400^2 + 500 = 580.
        {{0, 0, -400, 0}, {0, 0, -580, 0}, 6000.0f * 580.0f / 300.0f, std::sqrt(0.002f * 580.0f)},
        {{1000, 0, 0, 0}, {1000, 0, 0, 0}, 20000.0f, std::sqrt(2.0f)},
        {{0, 0, 12000, 0}, {0, 0, 12000, 0}, 240000.0f, std::sqrt(24.0f)},
    };
    for (const SCase& c : cases) {
        // A new ocean for each case, because only the first update takes the wind whole. A reused
        // one would creep from the previous case's speed by the limited step.
        WindEnvironment env;
        env.wind = c.wind;
        CDXLODStatisticalOcean ocean;
        ocean.SetEnvironment(&env);
        ocean.Update(0.5f);
        SCOPED_TRACE(::testing::Message() << c.wind.x << "," << c.wind.z);
        EXPECT_NEAR(ocean.GetCurrentWind().x, c.current.x, 1e-2f);
        EXPECT_NEAR(ocean.GetCurrentWind().z, c.current.z, 1e-2f);
        EXPECT_NEAR(ocean.GetTileSize(), c.tileSize, c.tileSize * 1e-5f);
        EXPECT_NEAR(ocean.GetChoppiness(), c.choppiness, 1e-5f);
        const float f = c.tileSize / 6000.0f;
        // For calm air this is (1200 x 1.667 / 10000^2)^2 = 4e-10. The tolerance has to be
        // relative, as a fixed one such as 1e-5 would accept zero too.
        EXPECT_NEAR(ocean.GetAmplitude(), std::pow(1200.0f * f / (c.tileSize * c.tileSize), 2.0f),
                    1e-4f * ocean.GetAmplitude());
    }
}

TEST_F(LodOceanWindTest, TheSpeedChangesAtMostFivePercentUpAndTwoDownASecond)
{
    env_.wind = D3DXVECTOR4(1000, 0, 0, 0);
    // The first update sets the speed to 1000 at once; the steps below start from there, and each
    // builds on the speed the previous one left.
    ocean_.Update(0.1f);
    struct SStep {
        float wind;
        float dt;
        float speed;
    } steps[] = {
        {5000.0f, 1.0f, 1050.0f},           // + 5 % of 1000
        {5000.0f, 2.0f, 1050.0f * 1.05f},   // the step is at most one second
        {1100.0f, 0.5f, 1100.0f},           // within the step: reached
        {2000.0f, 0.5f, 1100.0f * 1.025f},  // half a second: 2.5 %
        {100.0f, 1.0f, 1127.5f * 0.98f},    // 100 is raised to 505, far below: - 2 %
    };
    for (const SStep& s : steps) {
        env_.wind = D3DXVECTOR4(s.wind, 0, 0, 0);
        ocean_.Update(s.dt);
        EXPECT_NEAR(Length(ocean_.GetCurrentWind()), s.speed, 1e-2f) << s.wind << " " << s.dt;
    }
}

TEST_F(LodOceanWindTest, TheDirectionTurnsATenthOfTheWayASecond)
{
    env_.wind = D3DXVECTOR4(2000, 0, 0, 0);
    ocean_.Update(0.1f);
    env_.wind = D3DXVECTOR4(0, 0, 2000, 0);
    ocean_.Update(1.0f);
    const D3DXVECTOR4& w = ocean_.GetCurrentWind();
    EXPECT_NEAR(std::atan2(w.z, w.x), 0.1f * 1.5707963f, 1e-3f);
    EXPECT_NEAR(Length(w), 2000.0f, 1e-2f);
}

// The wave time is multiplied by the root of new size over old, after the step's dt was added. In
// deep water a wave's frequency goes with one over the root of its length, so this scaling keeps
// the phases when the tile and its waves stretch together. GetTime is the plain sum of the steps
// and is not rescaled.
TEST_F(LodOceanWindTest, ANewTileSizeRescalesTheWaveTime)
{
    env_.wind = D3DXVECTOR4(1000, 0, 0, 0);
    // The first update changes the size from the constructor's 6000 too.
    ocean_.Update(2.0f);
    const float first = 2.0f * std::sqrt(20000.0f / 6000.0f);
    EXPECT_NEAR(ocean_.GetWaveTime(), first, 1e-5f);
    EXPECT_FLOAT_EQ(ocean_.GetTileSize(), 20000.0f);
    // The speed rises to 1050: U' = 21000.
    env_.wind = D3DXVECTOR4(1500, 0, 0, 0);
    ocean_.Update(1.0f);
    EXPECT_FLOAT_EQ(ocean_.GetTileSize(), 21000.0f);
    EXPECT_NEAR(ocean_.GetWaveTime(), (first + 1.0f) * std::sqrt(21000.0f / 20000.0f), 1e-5f);
    EXPECT_FLOAT_EQ(ocean_.GetTime(), 3.0f);
    // An unchanged wind keeps the size and the time runs on.
    env_.wind = ocean_.GetCurrentWind();
    ocean_.Update(1.0f);
    EXPECT_NEAR(ocean_.GetWaveTime(), (first + 1.0f) * std::sqrt(21000.0f / 20000.0f) + 1.0f, 1e-5f);
}

// Row pairs are walked alternately left to right and right to left, joined by one extra index. In
// the 3 by 4 case 5 ends the first pair, is repeated, and starts the second. A pair thus takes 2 x
// 3 + 1 = 7 indices, an odd number, so the strip's winding flips just as the direction does and
// the triangles keep facing the same way. The last pair needs no join, hence 3 x 7 - 1 = 20.
TEST(LodOceanFarGrid, TheStripRunsRowPairsBothWays)
{
    const std::vector<WORD> strip = CDXLODStatisticalOcean::FarGridIndices(32, 32);
    EXPECT_EQ(strip.size(), static_cast<std::size_t>((32 - 1) * (2 * 32 + 1) - 1));
    const std::vector<WORD> small = CDXLODStatisticalOcean::FarGridIndices(3, 4);
    const std::vector<WORD> want = {0, 3, 1, 4, 2, 5, 5, 5, 8, 4, 7, 3, 6, 6, 6, 9, 7, 10, 8, 11};
    EXPECT_EQ(small, want);
}

// ---------------------------------------------------------------------------
// On the recording device

class LodOceanDeviceTest : public oceantest::OceanFixture {
protected:
    void SetUp() override
    {
        OceanFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the device is used here.
        if (HasFatalFailure()) return;
        environment_.oceanType = 2;
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 200000.0f);
        device_.SetCamera(&camera_);
    }
    void TearDown() override
    {
        // The ocean is destroyed with the device, so this comes before the base fixture is torn
        // down.
        DestroyOcean(ocean_, &device_);
        OceanFixture::TearDown();
    }
    CDXLODStatisticalOcean* Make()
    {
        // The base pointer is kept even if the cast gives null, so TearDown still destroys an
        // ocean of another type.
        ocean_ = CreateOcean(&device_, &environment_);
        return dynamic_cast<CDXLODStatisticalOcean*>(ocean_);
    }
    // The up vector must not be parallel to the view direction. Tests that look straight up or
    // down pass +z in place of the default +y.
    void Look(const D3DXVECTOR4& eye, const D3DXVECTOR4& target, const D3DXVECTOR4& up = {0, 1, 0, 0})
    {
        camera_.SetEyeTargetUp(eye, target, up);
        device_.SetCamera(&camera_);
        device_.UpdateCamera();
    }
    COcean* ocean_ = nullptr;
    CCamera camera_;
};

TEST_F(LodOceanDeviceTest, TheFactoryMakesItForTypeTwoWithItsPassAndBuffers)
{
    Apply(1, 1, 0, 1, 2);
    CDXLODStatisticalOcean* ocean = Make();
    ASSERT_NE(ocean, nullptr);
    ASSERT_EQ(ocean->GetPasses().size(), 1u);
    const SOceanPass& pass = ocean->GetPasses().front();
    EXPECT_TRUE(pass.vertexShader && pass.pixelShader && pass.apply && pass.restore);
    EXPECT_EQ(pass.oceanTextureStage, 2);
    EXPECT_TRUE(ocean->GetPatchVertices() && ocean->GetPatchIndices() && ocean->GetFarVertices() &&
                ocean->GetFarIndices());
    // Created: the surface is there and its height answers.
    EXPECT_GT(ocean->GetWaterLevel(), 0.0f);
    EXPECT_LE(std::fabs(ocean->GetHeight(D3DXVECTOR4(1234.0f, 0.0f, -987.0f, 1.0f))), ocean->GetWaterLevel());

    // A lost device takes the buffers and the pass; the reset brings them back.
    d3d9sim::LoseDevice(Device(), 1);
    ASSERT_EQ(device_.RestoreLostDevice(), 1);
    // Still exactly one: a restore that added its pass to the old list would leave two.
    EXPECT_EQ(ocean->GetPasses().size(), 1u);
    EXPECT_TRUE(ocean->GetPatchVertices() && ocean->GetPatchIndices() && ocean->GetFarVertices() &&
                ocean->GetFarIndices());
}

TEST_F(LodOceanDeviceTest, AFrameUploadsTheSurfaceOnceAndDrawsPatchesAndTheFarGrid)
{
    Apply(1, 1, 0, 1, 2);
    CDXLODStatisticalOcean* ocean = Make();
    ASSERT_NE(ocean, nullptr);
    ocean->Update(0.016f);
    const float pitch = 10.0f * D3DX_PI / 180.0f;
    Look(D3DXVECTOR4(30000.0f, 1000.0f, -70000.0f, 1.0f),
         D3DXVECTOR4(30000.0f, 1000.0f - 1000.0f * std::sin(pitch), -70000.0f - 1000.0f * std::cos(pitch), 1.0f));
    auto* recorder = d3d9sim::GetRecorder(Device());
    // Drops what was recorded while the ocean was made, so the counts below belong to this one
    // Draw.
    recorder->Clear();
    Device()->BeginScene();
    ocean->Draw(&device_);
    Device()->EndScene();
    const d3d9sim::Frame& frame = recorder->Current();
    EXPECT_EQ(frame.stats.discardLocks, 1u);
    EXPECT_EQ(frame.stats.drawCalls, frame.draws.size());
    const auto& stats = ocean->GetDrawStats();
    for (int level = 0; level < 3; ++level) EXPECT_GT(stats.patches[level], 0) << level;
    EXPECT_TRUE(stats.farGrid);
    int patchDraws = 0, farDraws = 0;
    for (const d3d9sim::DrawRecord& d : frame.draws) {
        ASSERT_EQ(d.type, D3DPT_TRIANGLESTRIP);
        ASSERT_FALSE(d.streams.empty());
        // The vertex stride tells the two meshes apart: 24 bytes for a patch, 12 for the far grid.
        if (d.streams[0].stride == 24u) {
            ++patchDraws;
        } else if (d.streams[0].stride == 12u) {
            ++farDraws;
            // The 32 by 32 strip has 31 x 65 - 1 = 2014 indices, and a strip draws two triangles
            // fewer than it has indices: 2012.
            EXPECT_EQ(d.primitiveCount, 31u * 65u - 3u);
        }
    }
    EXPECT_EQ(patchDraws, stats.patches[0] + stats.patches[1] + stats.patches[2]);
    EXPECT_EQ(farDraws, 1);
    // The patch levels change at 120 U / (N s), twice and four times that.
    const float D1 = 120.0f * ocean->GetTileSize() / (64.0f * camera_.GetProjectionScale());
    EXPECT_NEAR(ocean->GetLevelDistance(0), D1, D1 * 1e-5f);
    EXPECT_NEAR(ocean->GetLevelDistance(1), 2 * D1, D1 * 1e-5f);
    EXPECT_NEAR(ocean->GetLevelDistance(2), 4 * D1, D1 * 1e-5f);
    // The camera's height follows the surface through the anchor: a point
    // answers the same before and after the anchor moved a whole tile on.
    const D3DXVECTOR4 probe(31234.0f, 0.0f, -71234.0f, 1.0f);
    // No Update runs between the two readings, so the waves stand still and a difference could
    // come only from the moved camera.
    const float before = ocean->GetHeight(probe);
    Look(D3DXVECTOR4(30000.0f + 2.0f * ocean->GetTileSize(), 1000.0f, -70000.0f, 1.0f),
         D3DXVECTOR4(30000.0f + 2.0f * ocean->GetTileSize(), 0.0f, -71000.0f, 1.0f));
    ocean->Draw(&device_);
    EXPECT_NEAR(ocean->GetHeight(probe), before, 1e-2f);
}

TEST_F(LodOceanDeviceTest, LookingUpDrawsNothingAndLookingDownTheWholeWindow)
{
    Apply(1, 1, 0, 1, 2);
    CDXLODStatisticalOcean* ocean = Make();
    ASSERT_NE(ocean, nullptr);
    ocean->Update(0.016f);
    auto* recorder = d3d9sim::GetRecorder(Device());
    Look(D3DXVECTOR4(0, 1000, 0, 1), D3DXVECTOR4(0, 2000, 0, 1), D3DXVECTOR4(0, 0, 1, 0));
    recorder->Clear();
    Device()->BeginScene();
    ocean->Draw(&device_);
    Device()->EndScene();
    EXPECT_EQ(ocean->GetDrawStats().patches[0] + ocean->GetDrawStats().patches[1] + ocean->GetDrawStats().patches[2],
              0);
    EXPECT_FALSE(ocean->GetDrawStats().farGrid);
    EXPECT_TRUE(recorder->Current().draws.empty());

    // The recorder is not cleared again: the first frame left it without draws, so those found now
    // come from looking down.
    Look(D3DXVECTOR4(0, 1000, 0, 1), D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(0, 0, 1, 0));
    Device()->BeginScene();
    ocean->Draw(&device_);
    Device()->EndScene();
    EXPECT_FALSE(recorder->Current().draws.empty());
    const auto& stats = ocean->GetDrawStats();
    const float s = camera_.GetProjectionScale();
    const float H = static_cast<float>(device_.GetBackBufferDesc().Height);
    // In these units the window is s high, so the band from -s/2 to s/2 covers it from edge to
    // edge.
    EXPECT_FLOAT_EQ(stats.bandLow, -s / 2);
    EXPECT_FLOAT_EQ(stats.bandHigh, s / 2);
    EXPECT_GT(stats.patches[0], 0);
    EXPECT_TRUE(stats.farGrid);
    // The far grid's range is twice the window's, widened at both ends by s / H, the height of one
    // pixel. For H = 500 it would run from -1.002 s to 1.002 s.
    EXPECT_FLOAT_EQ(stats.farLow, -s * (1 + 1 / H));
    EXPECT_FLOAT_EQ(stats.farHigh, s * (1 + 1 / H));
}

}  // namespace
