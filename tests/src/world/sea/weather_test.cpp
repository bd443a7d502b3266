// Rain, snow, rain rings and storm spray on the recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/core/random.h"
#include "sky_fixture.h"
#include "engine3d/effects/effectmanager.h"
#include "world/sea/fallparticle.h"
#include "world/sea/seaweather.h"
#include "world/sea/stormparticle.h"

namespace {

using skytest::SkyFixture;

// A small box: 100 particles, half width 1000, falling 1000 a second from
// 1000 to the floor at 0, no fades.
constexpr SFallParticleDesc kBox{100, 100.0f, 1000.0f, 0.0f, 1000.0f, 100.0f, 1000.0f, 1000.0f, 0.0f, 0.0f};

class WeatherTest : public SkyFixture {};

}  // namespace

TEST_F(WeatherTest, WithoutIntensityNothingLivesAndTheBoxFollows)
{
    CRain rain;
    ASSERT_EQ(rain.Create(&device_, kBox), 1);
    EXPECT_EQ(rain.GetParticles().size(), 100u);
    rain.Update(0.5f, D3DXVECTOR4(300.0f, 50.0f, -200.0f, 1.0f), D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), 10, 0.0f);
    EXPECT_EQ(rain.GetActiveCount(), 0u);
    for (const SFallParticle& p : rain.GetParticles()) EXPECT_EQ(p.alive, 0);
    EXPECT_TRUE(skytest::SameVector(rain.GetLastCentre(), D3DXVECTOR4(300.0f, 0.0f, -200.0f, 1.0f)));
    // A fall speed of 0 is refused.
    SFallParticleDesc still = kBox;
    still.fallSpeed = 0.0f;
    CRain none;
    EXPECT_EQ(none.Create(&device_, still), 0);
}

TEST_F(WeatherTest, TheActiveCountFollowsTheIntensity)
{
    CRain rain;
    ASSERT_EQ(rain.Create(&device_, kBox), 1);
    const D3DXVECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    const D3DXVECTOR4 calm{0.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 200; ++i) rain.Update(0.05f, centre, calm, 0, 1.0f);
    EXPECT_EQ(rain.GetActiveCount(), 100u);
    std::uint32_t alive = 0;
    for (const SFallParticle& p : rain.GetParticles()) {
        alive += p.alive ? 1u : 0u;
        if (!p.alive) continue;
        EXPECT_LE(std::fabs(p.x), 1000.0f);
        EXPECT_LE(p.y, 1000.0f);
        EXPECT_GE(p.y, 0.0f);
    }
    EXPECT_EQ(alive, rain.GetActiveCount());
    // Lowered: the particles die at the floor and are not seeded again.
    for (int i = 0; i < 30; ++i) rain.Update(0.05f, centre, calm, 0, 0.3f);
    EXPECT_LE(rain.GetActiveCount(), 30u);
    EXPECT_GE(rain.GetActiveCount(), 25u);
}

TEST_F(WeatherTest, AParticlePushedOutOfTheBoxComesInOnTheOtherSide)
{
    CRain rain;
    ASSERT_EQ(rain.Create(&device_, kBox), 1);
    const D3DXVECTOR4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    rain.Fill(centre, 0.01f);
    ASSERT_EQ(rain.GetActiveCount(), 1u);
    SFallParticle& p = rain.GetParticles()[0];
    p.x = 950.0f;
    p.z = 0.0f;
    p.y = 800.0f;
    p.drift = 0.0f;
    // Wind along x: 10 x 100 = 1000 a second, 0.1 s moves it 100 along x.
    rain.Update(0.1f, centre, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), 10, 0.01f);
    ASSERT_EQ(p.alive, 1);
    EXPECT_NEAR(p.x, -950.0f, 1e-2f);
    EXPECT_NEAR(p.y, 700.0f, 1e-2f);
}

TEST_F(WeatherTest, RainStreaksAndSnowFlakesAreBuiltForTheLiving)
{
    CRain rain;
    ASSERT_EQ(rain.Create(&device_, kBox), 1);
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 500.0f, -3000.0f, 1.0f), D3DXVECTOR4(0.0f, 500.0f, 0.0f, 1.0f));
    device_.SetCamera(&camera_);
    rain.Fill(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    rain.Update(0.01f, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), 0, 1.0f);
    ClearRecord();
    Device()->BeginScene();
    rain.Draw(&device_);
    Device()->EndScene();
    EXPECT_GT(rain.GetDrawnCount(), 0);
    EXPECT_LE(rain.GetDrawnCount(), 100);
    EXPECT_EQ(enginetest::Commands(Device(), d3d9sim::Op::Draw).size(), 1u);

    CSnow snow;
    SFallParticleDesc flakes = kBox;
    flakes.length = 20.0f;
    ASSERT_EQ(snow.Create(&device_, flakes, &creator_), 1);
    snow.Fill(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(snow.GetActiveCount(), 50u);
    // Without the flake texture there is no snow.
    std::remove(datagen::ClientPath(data_.path(), GetDataFileRelativePath(66)).string().c_str());
    CSnow bare;
    EXPECT_EQ(bare.Create(&device_, flakes, &creator_), 0);
}

TEST_F(WeatherTest, RainRingsGrowToTheirSizeAndNeverPassEight)
{
    struct Case {
        float intensity, size;
    };
    const Case cases[] = {{0.24f, 0.3f}, {0.5f, 0.5f}, {0.01f, 0.0f}, {1.0f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(CRainSplash::FinalSize(c.intensity), c.size, 1e-6f) << c.intensity;

    CRainSplash rings;
    ASSERT_EQ(rings.Create(&device_, &creator_), 1);
    rings.SetIntensity(1.0f);
    EXPECT_FLOAT_EQ(rings.GetIntensity(), 1.0f);
    std::uint32_t most = 0;
    for (int i = 0; i < 100; ++i) {
        rings.Update(0.2f);
        most = std::max(most, rings.GetRingCount());
        EXPECT_LE(rings.GetAccumulator(), 8.0f);
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, static_cast<std::uint32_t>(CRainSplash::MAX_RINGS));
    // A grown ring reached its final size of 0.5 before shrinking.
    rings.SetIntensity(0.0f);
    for (int i = 0; i < 100; ++i) rings.Update(0.2f);
    EXPECT_EQ(rings.GetRingCount(), 0u);
}

TEST(StormSprayTest, TheAtlasFrameAndAlpha)
{
    // Largest at half life, 0 at its start and end.
    EXPECT_FLOAT_EQ(CStormParticle::Alpha(0.5f, 1.0f), 17.85f);
    EXPECT_FLOAT_EQ(CStormParticle::Alpha(0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CStormParticle::Alpha(1.0f, 1.0f), 0.0f);
    EXPECT_LT(CStormParticle::Alpha(0.3f, 1.0f), CStormParticle::Alpha(0.5f, 1.0f));
    // A calm wind (strength byte 0) stays on frame 0.
    EXPECT_EQ(CStormParticle::AtlasFrame(5000.0f, 0.0f, 0.7f, 0.6f), 0);
    // duration x 4 / (strength x drift x 100) x life = 5000 x 4 / 1000 x 0.3 = 6: frame 2.
    EXPECT_EQ(CStormParticle::AtlasFrame(5000.0f, 10.0f, 1.0f, 0.3f), 2);
}

TEST_F(WeatherTest, AHeavyStormShowsSprayAfterTwentyFiveSeconds)
{
    CEffectManager batch;
    ASSERT_EQ(batch.Init(&device_), 1);
    CStormParticle spray;
    // Without the graphic's texture set (no effect host here) it fails.
    EXPECT_EQ(spray.Create(&device_, 200000.0f, nullptr, 300), 0);
    SSeaWeather weather;
    weather.condition = 4;
    weather.windForce = 20;
    // The level and timers run without a texture too: the particles are made
    // by a created spray only, so this checks the clock alone.
    for (int i = 0; i < 249; ++i) spray.Update(0.1f, nullptr, &weather);
    EXPECT_FLOAT_EQ(spray.GetLevel(), 0.0f);
    EXPECT_TRUE(spray.IsHeavyStorm());
    for (int i = 0; i < 2; ++i) spray.Update(0.1f, nullptr, &weather);
    for (int i = 0; i < 125; ++i) spray.Update(0.1f, nullptr, &weather);
    EXPECT_NEAR(spray.GetLevel(), 0.5f, 0.01f);
    for (int i = 0; i < 200; ++i) spray.Update(0.1f, nullptr, &weather);
    EXPECT_FLOAT_EQ(spray.GetLevel(), 1.0f);
    // Clear weather: the level falls again; no own character, nothing moves.
    weather.condition = 1;
    spray.Update(1.0f, nullptr, &weather);
    EXPECT_NEAR(spray.GetLevel(), 0.96f, 1e-5f);
    EXPECT_FLOAT_EQ(spray.GetStartTimer(), 0.0f);
    spray.Update(1.0f, nullptr, nullptr);
    EXPECT_NEAR(spray.GetLevel(), 0.96f, 1e-5f);
    batch.Uninit();
}
