// The simple wave ocean's waves without a device: the wave table, the
// profile, the wind's turning and relaxing, the re-phasing around the
// camera's target, heights and normals by hand, the texture scroll, and a
// property run over random winds, steps and places.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"
#include "win32/crt_rand.h"
#include "world/sea/oceanenv.h"
#include "world/sea/simplewaveocean.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// An environment with a wind and, when asked, a camera.
class WindEnvironment : public CRyOceanEnvironment {
public:
    void GetWind(D3DXVECTOR4& out) const override { out = wind; }
    CCamera* GetCamera() const override { return camera; }
    D3DXVECTOR4 wind{0.0f, 0.0f, 0.0f, 0.0f};
    CCamera* camera = nullptr;
};

class SimpleWaveTest : public ::testing::Test {
protected:
    SimpleWaveTest() { ocean_.SetEnvironment(&env_); }
    // The amplitude of a wave of wave number k for wind U, by the formula.
    static float Amplitude(float k, float wind, float factor)
    {
        return (1.0f - std::exp(-2.0f * k * wind * wind / 980.0f)) * factor * 1000.0f;
    }
    // Height by hand: every wave's phase from its k, omega and offset, its
    // place in the table and the two entries around it.
    float HandHeight(const D3DXVECTOR4& x)
    {
        float h = 0.0f;
        for (int i = 0; i < CDXSimpleWaveOcean::kWaves; ++i) {
            const D3DXVECTOR4& k = ocean_.GetWaveVector(i);
            const double theta = static_cast<double>(ocean_.GetAngularSpeed(i)) * ocean_.GetTime() +
                                 ocean_.GetPhaseOffset(i) - (static_cast<double>(k.x) * x.x + k.z * x.z);
            double p = std::fmod(theta * 32.0 / kTwoPi, 32.0);
            if (p < 0.0) p += 32.0;
            const int n = static_cast<int>(std::floor(p));
            const auto f = static_cast<float>(p - n);
            const float a = i < 4 ? ocean_.GetProfile(n).x : ocean_.GetProfile(n).z;
            const float b = i < 4 ? ocean_.GetProfile(n + 1).x : ocean_.GetProfile(n + 1).z;
            h += ocean_.GetAmplitude(i) * ((1.0f - f) * a + f * b);
        }
        return h;
    }

    WindEnvironment env_;
    CDXSimpleWaveOcean ocean_;
};

TEST_F(SimpleWaveTest, AWindBelowFourHundredMakesTheWavesOfFourHundred)
{
    const float factors[5] = {0.08f, 0.13f, 0.14f, 0.5f, 0.5f};
    const float lengths[5] = {1.0f, 0.6f, 0.5f, 0.15f, 0.15f};  // of the base directions
    for (float wind : {0.0f, 120.0f, 399.0f, 400.0f, 900.0f}) {
        SCOPED_TRACE(wind);
        ocean_.SetWind(wind, 0.0f);
        const float used = std::max(wind, 400.0f);
        float sum = 0.0f;
        for (int i = 0; i < 5; ++i) {
            const float k = lengths[i] / 1000.0f;
            EXPECT_NEAR(ocean_.GetWaveNumber(i), k, 1e-7f);
            EXPECT_NEAR(ocean_.GetAngularSpeed(i), std::sqrt(k * 980.0f), 1e-5f);
            EXPECT_NEAR(ocean_.GetAmplitude(i), Amplitude(k, used, factors[i]), 1e-3f);
            sum += ocean_.GetAmplitude(i);
        }
        // The water level is the highest crest, not the sea level.
        ocean_.SetSeaLevel(-50.0f);
        EXPECT_FLOAT_EQ(ocean_.GetWaterLevel(), sum);
    }
}

TEST_F(SimpleWaveTest, TheWavesTurnWithTheWindAndTheLastTwoRunAgainstEachOther)
{
    // Wind toward +x: wave 0 runs along x; waves 3 and 4 are one number,
    // opposite ways.
    ocean_.SetWind(0.0f, 0.0f);
    ocean_.SetWind(500.0f, 0.0f);
    EXPECT_NEAR(ocean_.GetWaveVector(0).x, 0.001f, 1e-7f);
    EXPECT_NEAR(ocean_.GetWaveVector(0).z, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(ocean_.GetWaveNumber(3), ocean_.GetWaveNumber(4));
    EXPECT_NEAR(ocean_.GetWaveVector(3).x, -ocean_.GetWaveVector(4).x, 1e-9f);
    EXPECT_NEAR(ocean_.GetWaveVector(3).z, -ocean_.GetWaveVector(4).z, 1e-9f);
    EXPECT_EQ(ocean_.GetWaveVector(2).y, 0.0f);
    // A wind too weak to have a direction keeps the old one.
    ocean_.SetWind(0.0f, 0.0000001f);
    EXPECT_NEAR(ocean_.GetWaveVector(0).x, 0.001f, 1e-7f);
    // The tile size scales the wave numbers.
    ocean_.SetTileSize(500.0f);
    EXPECT_NEAR(ocean_.GetWaveNumber(0), 0.002f, 1e-7f);
}

TEST_F(SimpleWaveTest, TheProfileSolvesTheTrochoidToWithinAStep)
{
    for (float b : CDXSimpleWaveOcean::kSteepness)
        for (int i = 0; i < 32; ++i) {
            const float x = static_cast<float>(i) * static_cast<float>(kTwoPi) / 32.0f;
            int steps = 0;
            const float u = CDXSimpleWaveOcean::SolveProfile(x, b, &steps);
            EXPECT_LE(std::fabs(x - u + b * std::sin(u)), 1.0f / 256.0f + 2e-4f) << b << " " << i;
            EXPECT_LT(steps, 20);
        }
    // Entry 0 is the crest, entry 16 the trough; entry 32 repeats entry 0.
    EXPECT_NEAR(ocean_.GetProfile(0).x, 1.0f, 1e-3f);
    EXPECT_NEAR(ocean_.GetProfile(16).z, -1.0f, 1e-3f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ((&ocean_.GetProfile(32).x)[c], (&ocean_.GetProfile(0).x)[c]);
    // The steep profile's slope near the crest outgrows the gentle one's.
    EXPECT_GT(ocean_.GetProfile(1).w, ocean_.GetProfile(1).y);
}

TEST_F(SimpleWaveTest, APhaseJustBelowZeroReadsTheLastEntryAndTheCopyOfTheFirst)
{
    int entry = -1;
    float fraction = -1.0f;
    CDXSimpleWaveOcean::TablePosition(-1e-6, entry, fraction);
    EXPECT_EQ(entry, 31);
    EXPECT_GT(fraction, 0.99f);
    CDXSimpleWaveOcean::TablePosition(kTwoPi * 3.0 + 0.5 * kTwoPi / 32.0, entry, fraction);
    EXPECT_EQ(entry, 0);
    EXPECT_NEAR(fraction, 0.5f, 1e-4f);
    // On the ocean: a point where wave 0's phase is just below 0 and the
    // others are silenced reads between entry 31 and entry 32.
    ocean_.SetWind(0.0f, 500.0f);
    const float k = ocean_.GetWaveVector(0).z;
    const D3DXVECTOR4 at(0.0f, 0.0f, 0.01f / k, 1.0f);  // theta = -0.01
    const double p = 32.0 - 0.01 * 32.0 / kTwoPi;
    const auto f = static_cast<float>(p - 31.0);
    const float expected0 =
        ocean_.GetAmplitude(0) * ((1.0f - f) * ocean_.GetProfile(31).x + f * ocean_.GetProfile(32).x);
    float others = 0.0f;
    for (int i = 1; i < 5; ++i) {
        int n = 0;
        float g = 0.0f;
        CDXSimpleWaveOcean::TablePosition(ocean_.GetPhase(i, at), n, g);
        const D3DXVECTOR4 &a = ocean_.GetProfile(n), &b = ocean_.GetProfile(n + 1);
        others += ocean_.GetAmplitude(i) * ((1.0f - g) * (i < 4 ? a.x : a.z) + g * (i < 4 ? b.x : b.z));
    }
    EXPECT_NEAR(ocean_.GetHeight(at), expected0 + others, 1e-2f);
}

TEST_F(SimpleWaveTest, TheFirstUpdateTakesTheWindAndLaterOnesTurnAndRelaxAtMostASecond)
{
    env_.wind = D3DXVECTOR4(600.0f, 0.0f, 0.0f, 0.0f);
    ocean_.Update(0.5f);
    EXPECT_NEAR(ocean_.GetWindDirection().x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ocean_.GetWindSpeed(), 600.0f);
    // Turn to +z: a 2 s step moves as a 1 s step, a tenth of the way.
    struct Case {
        float step;
        float expectedTurn;  // fraction of the right angle
    } cases[] = {{2.0f, 0.1f}, {1.0f, 0.1f}, {0.5f, 0.05f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        CDXSimpleWaveOcean ocean;
        ocean.SetEnvironment(&env_);
        env_.wind = D3DXVECTOR4(600.0f, 0.0f, 0.0f, 0.0f);
        ocean.Update(0.1f);
        env_.wind = D3DXVECTOR4(0.0f, 0.0f, 1000.0f, 0.0f);
        ocean.Update(c.step);
        const D3DXVECTOR4& d = ocean.GetWindDirection();
        const float angle = std::atan2(d.z, d.x);
        EXPECT_NEAR(angle, c.expectedTurn * static_cast<float>(kTwoPi) / 4.0f, 2e-3f);
        EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, 1e-5f);
        const float dt = std::min(c.step, 1.0f);
        EXPECT_NEAR(ocean.GetWindSpeed(), 600.0f + dt * (1000.0f - 600.0f) * 0.1f, 1e-3f);
    }
    // A wind of nothing turns nothing; the speed still relaxes toward 0.
    CDXSimpleWaveOcean calm;
    calm.SetEnvironment(&env_);
    env_.wind = D3DXVECTOR4(0.0f, 0.0f, -700.0f, 0.0f);
    calm.Update(0.1f);
    env_.wind = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    calm.Update(1.0f);
    EXPECT_NEAR(calm.GetWindDirection().z, -1.0f, 1e-6f);
    EXPECT_NEAR(calm.GetWindSpeed(), 630.0f, 1e-3f);
}

TEST_F(SimpleWaveTest, AWindChangeKeepsTheWaterStillAtTheCamerasTarget)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(12000.0f, 800.0f, -3000.0f, 1.0f), D3DXVECTOR4(12500.0f, 0.0f, -2100.0f, 1.0f));
    env_.camera = &camera;
    env_.wind = D3DXVECTOR4(900.0f, 0.0f, 0.0f, 0.0f);
    ocean_.Update(0.25f);
    const D3DXVECTOR4& target = camera.GetTarget();
    const D3DXVECTOR4 aside(target.x + 30000.0f, 0.0f, target.z - 20000.0f, 1.0f);
    double before[5], beforeAside[5];
    for (int i = 0; i < 5; ++i) {
        before[i] = ocean_.GetPhase(i, target);
        beforeAside[i] = ocean_.GetPhase(i, aside);
    }
    // A sharp turn of the wind over one second: at the target every phase
    // moves only by omega t; elsewhere the turned waves move the water.
    env_.wind = D3DXVECTOR4(0.0f, 0.0f, -900.0f, 0.0f);
    ocean_.Update(1.0f);
    EXPECT_GT(std::fabs(ocean_.GetWindDirection().z), 0.1f);
    for (int i = 0; i < 5; ++i) {
        const double moved = ocean_.GetPhase(i, target) - before[i] - ocean_.GetAngularSpeed(i) * 1.0;
        EXPECT_NEAR(std::remainder(moved, kTwoPi), 0.0, 2e-3) << i;
    }
    const double movedAside = ocean_.GetPhase(0, aside) - beforeAside[0] - ocean_.GetAngularSpeed(0) * 1.0;
    EXPECT_GT(std::fabs(std::remainder(movedAside, kTwoPi)), 0.1);
}

TEST_F(SimpleWaveTest, HeightAndNormalFollowThePhasesAndTheProfileTable)
{
    env_.wind = D3DXVECTOR4(300.0f, 0.0f, 450.0f, 0.0f);
    ocean_.Update(3.7f);
    ocean_.Update(12.25f);
    const D3DXVECTOR4 points[] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {1234.5f, 7.0f, -987.0f, 1.0f}, {-40960.0f, 0.0f, 81920.0f, 1.0f}};
    for (const D3DXVECTOR4& x : points) {
        SCOPED_TRACE(x.x);
        EXPECT_NEAR(ocean_.GetHeight(x), HandHeight(x), 1e-3f);
        D3DXVECTOR4 normal;
        EXPECT_NEAR(ocean_.GetNormal(x, normal), HandHeight(x), 1e-3f);
        EXPECT_EQ(normal.w, 0.0f);
        EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 1e-5f);
        // The normal stands on the surface: it leans away from the rise.
        const float step = 0.5f;
        const float dx =
            (ocean_.GetHeight({x.x + step, 0, x.z, 1}) - ocean_.GetHeight({x.x - step, 0, x.z, 1})) / (2.0f * step);
        const float dz =
            (ocean_.GetHeight({x.x, 0, x.z + step, 1}) - ocean_.GetHeight({x.x, 0, x.z - step, 1})) / (2.0f * step);
        EXPECT_NEAR(normal.x / normal.y, -dx, 0.02f);
        EXPECT_NEAR(normal.z / normal.y, -dz, 0.02f);
    }
}

TEST_F(SimpleWaveTest, ZeroAmplitudesLeaveAFlatSeaAndAFlatNormal)
{
    ocean_.SetWaveAmplitude(0.0f);
    EXPECT_EQ(ocean_.GetWaterLevel(), 0.0f);
    D3DXVECTOR4 normal;
    EXPECT_EQ(ocean_.GetNormal(D3DXVECTOR4(10.0f, 0.0f, 20.0f, 1.0f), normal), 0.0f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.z, 0.0f);
}

TEST_F(SimpleWaveTest, TheClockWrapsAtThePeriodAndTheScrollStaysInsideOne)
{
    env_.wind = D3DXVECTOR4(-250.0f, 0.0f, 800.0f, 0.0f);
    ocean_.Update(49999.5f);
    EXPECT_FLOAT_EQ(ocean_.GetTime(), 49999.5f);
    ocean_.Update(1.0f);
    EXPECT_NEAR(ocean_.GetTime(), 0.5f, 0.01f);
    for (int n = 0; n < 200; ++n) {
        ocean_.Update(0.37f);
        const D3DXVECTOR4& s = ocean_.GetTextureScroll();
        for (float v : {s.x, s.y, s.z, s.w}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
        }
    }
}

// Random winds, steps (0, ordinary and above a second) and places: heights
// and normals stay finite and the normal of unit length.
TEST_F(SimpleWaveTest, RandomWindsStepsAndPlacesGiveFiniteHeightsAndUnitNormals)
{
    crt_srand(20261213u);
    auto uniform = [](float low, float high) {
        return low + (high - low) * static_cast<float>(crt_rand()) / static_cast<float>(CRT_RAND_MAX);
    };
    CCamera camera;
    for (int run = 0; run < 300; ++run) {
        const int pick = crt_rand() % 4;
        env_.wind = pick == 0 ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)
                              : D3DXVECTOR4(uniform(-3000.0f, 3000.0f), 0.0f, uniform(-3000.0f, 3000.0f), 0.0f);
        if (pick == 1) env_.wind = D3DXVECTOR4(1e-7f, 0.0f, -1e-7f, 0.0f);
        const int kind = crt_rand() % 3;
        const float step = kind == 0 ? 0.0f : kind == 1 ? uniform(0.0f, 0.1f) : uniform(1.0f, 40.0f);
        env_.camera = crt_rand() % 2 ? &camera : nullptr;
        camera.SetEyeAndTarget(D3DXVECTOR4(uniform(-1e6f, 1e6f), 500.0f, uniform(-1e6f, 1e6f), 1.0f),
                               D3DXVECTOR4(uniform(-1e6f, 1e6f), 0.0f, uniform(-1e6f, 1e6f), 1.0f));
        ocean_.Update(step);
        const D3DXVECTOR4 at(uniform(-4e7f, 4e7f), 0.0f, uniform(-4e7f, 4e7f), 1.0f);
        D3DXVECTOR4 normal;
        const float height = ocean_.GetNormal(at, normal);
        ASSERT_TRUE(std::isfinite(height)) << run;
        ASSERT_LE(std::fabs(height), ocean_.GetWaterLevel() + 1e-3f) << run;
        ASSERT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z)) << run;
        ASSERT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 1e-4f) << run;
        ASSERT_GT(normal.y, 0.0f) << run;
        const D3DXVECTOR4& s = ocean_.GetTextureScroll();
        ASSERT_TRUE(s.x >= 0.0f && s.x < 1.0f && s.y >= 0.0f && s.y < 1.0f) << run;
    }
}

}  // namespace
