#include "engine3d/core/random.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineRandom, UnseededGeneratorDrawsTheSeed4357Sequence)
{
    engine::CMersenneTwister fresh;
    EXPECT_EQ(fresh.Next(), 0xAAE64AC3u);
    EXPECT_EQ(fresh.Next(), 0x5E7C47DAu);

    // Seeding with 4357 by hand gives the same run; another seed another one.
    engine::CMersenneTwister seeded;
    seeded.Seed(engine::CMersenneTwister::DEFAULT_SEED);
    EXPECT_EQ(seeded.Next(), 0xAAE64AC3u);
    engine::CMersenneTwister other;
    other.Seed(1);
    EXPECT_NE(other.Next(), 0xAAE64AC3u);

    // The state is regenerated after 624 draws and goes on deterministically.
    engine::CMersenneTwister a, b;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.Next(), b.Next());
}

TEST(EngineRandom, ProcessGeneratorFollowsItsSeed)
{
    engine::SeedRandom(4357);
    EXPECT_EQ(engine::RandomUInt32(), 0xAAE64AC3u);
    EXPECT_EQ(engine::RandomUInt32(), 0x5E7C47DAu);
}

TEST(EngineRandom, UnitFloatStaysBelowOne)
{
    // 0xFFFFFFFF times 2^-32 in single precision rounds up to 1.0.
    EXPECT_EQ(static_cast<float>(0xFFFFFFFFu) * (1.0f / 4294967296.0f), 1.0f);
    EXPECT_LT(engine::UnitFloatFromDraw(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(engine::UnitFloatFromDraw(0), 0.0f);
    EXPECT_FLOAT_EQ(engine::UnitFloatFromDraw(0x80000000u), 0.5f);
    engine::SeedRandom(4357);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float f = engine::RandomUnitFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        sum += f;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
}

}  // namespace
