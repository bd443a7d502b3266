/*
 * Checks how the weather condition and a wet or dry cell set the target intensities of rain and
 * snow, and how Update eases towards them over time. Each Update continues from the intensity the
 * one before it left, so the expected numbers depend on the order and length of the steps.
 */
#include "scenes/fallparticles.h"

#include <gtest/gtest.h>

TEST(FallParticleManagerTest, TargetsFollowTheWeatherCondition)
{
    struct Case {
        int condition;
        bool wet;
        float rain, snow;
    };
    const Case cases[] = {{2, true, 0.2f, 0}, {2, false, 0, 0}, {3, true, 0, 0.4f}, {4, true, 1, 0},
                          {4, false, 0, 0},   {5, true, 0, 1},  {5, false, 0, 0},   {1, true, 0, 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows that both targets are written, also when they are zero.
        float rain = -1, snow = -1;
        CFallParticleManager::GetTargets(c.condition, c.wet, rain, snow);
        EXPECT_FLOAT_EQ(rain, c.rain) << c.condition << c.wet;
        EXPECT_FLOAT_EQ(snow, c.snow) << c.condition << c.wet;
    }
}

// The rate is chosen by the intensity at the start of a step: 0.09 + 0.5 * 0.04 = 0.11 stays slow
// although it passes a tenth, and the next step gives 0.11 + 0.1 * 0.4 = 0.15.
TEST(FallParticleManagerTest, RainRisesSlowlyUntilItPassesATenth)
{
    // The easing alone: no rain or snow objects are made.
    CFallParticleManager fall;
    SSeaWeather w;
    w.condition = 4;
    fall.SetIntensities(0.05f, 0.0f);
    fall.Update(1.0f, true, &w);
    EXPECT_NEAR(fall.GetRainIntensity(), 0.09f, 1e-6);
    fall.Update(0.5f, true, &w);
    EXPECT_NEAR(fall.GetRainIntensity(), 0.11f, 1e-6);
    fall.Update(0.1f, true, &w);
    EXPECT_NEAR(fall.GetRainIntensity(), 0.15f, 1e-6);
    EXPECT_NEAR(fall.GetSplashStrength(), 1.0f - 0.85f * 0.85f, 1e-6);
    // Never past the target.
    fall.Update(10.0f, true, &w);
    EXPECT_FLOAT_EQ(fall.GetRainIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(fall.GetSplashStrength(), 1.0f);
    // Down by 0.2 per second above a tenth, then by 0.04.
    w.condition = 0;
    // The whole step runs at the fast rate it started with: 1.0 - 4.75 * 0.2 = 0.05.
    fall.Update(4.75f, true, &w);
    EXPECT_NEAR(fall.GetRainIntensity(), 0.05f, 1e-5);
}

TEST(FallParticleManagerTest, ADryCellKeepsStormRainAtZero)
{
    CFallParticleManager fall;
    SSeaWeather w;
    w.condition = 4;
    for (int i = 0; i < 10; ++i) fall.Update(1.0f, false, &w);
    EXPECT_FLOAT_EQ(fall.GetRainIntensity(), 0.0f);
    EXPECT_FLOAT_EQ(fall.GetSplashStrength(), 0.0f);
}

// Five seconds add 0.02, which is 0.004 per second; from 0.04 on, one second adds 0.4.
TEST(FallParticleManagerTest, SnowStartsSlowAndFieldEntryJumpsToTheTargets)
{
    CFallParticleManager fall;
    SSeaWeather w;
    w.condition = 5;
    fall.Update(5.0f, true, &w);
    EXPECT_NEAR(fall.GetSnowIntensity(), 0.02f, 1e-6);
    fall.Update(5.0f, true, &w);
    EXPECT_NEAR(fall.GetSnowIntensity(), 0.04f, 1e-6);
    fall.Update(1.0f, true, &w);
    EXPECT_NEAR(fall.GetSnowIntensity(), 0.44f, 1e-6);

    w.condition = 2;
    w.position = {100.0f, 50.0f, -300.0f, 1.0f};
    fall.PlaceAtFieldEntry(&w);
    EXPECT_FLOAT_EQ(fall.GetRainIntensity(), 0.2f);
    EXPECT_FLOAT_EQ(fall.GetSnowIntensity(), 0.0f);
}
