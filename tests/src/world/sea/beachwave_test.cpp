// The surf: waves cut from coast segments, their fading quads, the random
// numbers they draw, the quad limit, and the cells near the camera on the
// generated terrain world.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "../terrain/terrain_fixture.h"
#include "heap_watch.h"
#include "win32/crt_rand.h"
#include "world/sea/beachwave.h"

namespace {

using terraintest::kCell;

SLODSegment Level(float length) { return SLODSegment{{0.0f, 5.0f, 0.0f}, {length, 5.0f, 0.0f}}; }

float Width(const SBeachWave& w) { return std::sqrt(w.widthX * w.widthX + w.widthZ * w.widthZ); }

TEST(BeachWaves, CoastSegmentsAreCutIntoWaves)
{
    struct Case {
        float length;
        std::size_t waves;
        float width;
    };
    // Up to 2400 one wave twice as wide as the segment; below 6000 one
    // wave; from 6000 pieces of about 2400, each 3600 wide.
    const Case cases[] = {{1000.0f, 1, 2000.0f}, {2400.0f, 1, 3600.0f}, {5000.0f, 1, 3600.0f},
                          {5999.0f, 1, 3600.0f}, {6000.0f, 3, 3600.0f}, {12000.0f, 5, 3600.0f}};
    for (const Case& c : cases) {
        crt_srand(7);
        CBeachCell cell;
        cell.SpawnFromSegments({Level(c.length)}, false);
        ASSERT_EQ(cell.GetWaves().size(), c.waves) << c.length;
        for (const SBeachWave& w : cell.GetWaves()) {
            EXPECT_NEAR(Width(w), c.width, 0.05f) << c.length;
            // Across the coast, 1200 deep.
            EXPECT_NEAR(std::sqrt(w.runX * w.runX + w.runZ * w.runZ), 1200.0f, 0.01f);
            EXPECT_NEAR(w.runX * w.widthX + w.runZ * w.widthZ, 0.0f, 0.5f);
            EXPECT_EQ(w.age, 0.0f);
        }
    }
    // A segment without horizontal length makes no wave (and no division
    // by zero).
    CBeachCell cell;
    cell.SpawnFromSegments({SLODSegment{{3.0f, 0.0f, 4.0f}, {3.0f, 9.0f, 4.0f}}}, true);
    EXPECT_TRUE(cell.GetWaves().empty());
}

TEST(BeachWaves, OnlyInitialWavesDrawAFourthRandomNumber)
{
    crt_srand(99);
    int sequence[5];
    for (int& r : sequence) r = crt_rand();
    for (bool initial : {false, true}) {
        crt_srand(99);
        SBeachWave wave;
        ASSERT_TRUE(wave.SetFromSegment(Level(1000.0f), initial));
        EXPECT_EQ(crt_rand(), sequence[initial ? 4 : 3]) << initial;
        EXPECT_EQ(wave.flip, sequence[2] % 2);
        EXPECT_FLOAT_EQ(wave.age, initial ? static_cast<float>(sequence[3]) / 32767.0f : 0.0f);
    }
}

TEST(BeachWaves, QuadsFadeInAndOutAlongTheirLife)
{
    struct Case {
        float age;
        bool quad;
        DWORD front, back;
    };
    // Front alpha 1 - (2t - 1)^2 before half-life, 1 - (2t - 1)^4 after;
    // the back shows after half-life, fullest at 0.75.
    const Case cases[] = {{0.0f, false, 0, 0},
                          {0.25f, true, 191, 0},
                          {0.5f, true, 255, 0},
                          {0.75f, true, 239, 255},
                          {0.9f, true, 150, 163}};
    for (const Case& c : cases) {
        SBeachWave wave;
        wave.widthX = 3600.0f;
        wave.runZ = 1200.0f;
        wave.age = c.age;
        SBeachWaveVertex v[6];
        ASSERT_EQ(wave.WriteQuad(v), c.quad) << c.age;
        if (!c.quad) continue;
        EXPECT_EQ(v[0].colour >> 24, c.front) << c.age;
        EXPECT_EQ(v[1].colour >> 24, c.back) << c.age;
        EXPECT_EQ(v[0].colour & 0xFFFFFF, 0xFFFFFFu);
        // Front corners F0, F1, back corners B0, B1 on the water.
        EXPECT_EQ(v[2].x - v[0].x, 3600.0f);
        EXPECT_FLOAT_EQ(v[1].z - v[0].z, 1200.0f);
        for (const SBeachWaveVertex& p : v) EXPECT_EQ(p.y, 0.0f);
        // The front line moves from a run away back past the origin.
        EXPECT_NEAR(v[0].z, 1200.0f * (0.6f * std::cos(3.7699115f * c.age) + 0.4f), 0.01f);
    }
}

TEST(BeachWaves, NoMoreQuadsThanTheCapacity)
{
    crt_srand(3);
    CLODCell visible;
    visible.SetVisible(true);
    CBeachCell cell(nullptr, &visible);
    // 1100 pieces of 2400, initial ages.
    cell.SpawnFromSegments({Level(2400.0f * 1100.0f)}, true);
    ASSERT_EQ(cell.GetWaves().size(), 1100u);
    std::vector<SBeachWaveVertex> out(std::size_t{CBeachWave::CAPACITY} * 6);
    DWORD quads = 0;
    EXPECT_FALSE(cell.WriteVertices(out.data(), quads, CBeachWave::CAPACITY));
    EXPECT_EQ(quads, CBeachWave::CAPACITY);
    // A hidden cell writes nothing and keeps going.
    CLODCell hidden;
    CBeachCell quiet(nullptr, &hidden);
    quiet.SpawnFromSegments({Level(6000.0f)}, true);
    quads = 0;
    EXPECT_TRUE(quiet.WriteVertices(out.data(), quads, CBeachWave::CAPACITY));
    EXPECT_EQ(quads, 0u);
}

class BeachWaveWorldTest : public terraintest::TerrainFixture {
protected:
    // The terrain seen from the west coast of the centre tile's island
    // (map 4, topping near cell (9, 8); its coast lies about six cells
    // out), with the surf made on the device.
    CRyLODTerrain& AtTheCoast()
    {
        CRyLODTerrain& terrain = Make();
        LookFrom(coast_, D3DXVECTOR4(coast_.x + 100000.0f, 0.0f, coast_.z, 1.0f));
        terrain.Update(0, 0, &device_);
        device_.AddDeviceMemory(&waves_);
        EXPECT_TRUE(waves_.Create(&device_));
        return terrain;
    }

    const D3DXVECTOR4 coast_{3.0f * kCell, 20000.0f, 8.0f * kCell, 1.0f};
    const D3DXVECTOR3 atCoast{coast_.x, coast_.y, coast_.z};
    CBeachWave waves_;
};

TEST_F(BeachWaveWorldTest, CellsNearTheCameraCarryWavesUntilTheyLeaveTheRadius)
{
    CRyLODTerrain& terrain = AtTheCoast();
    ASSERT_FALSE(HasFailure());
    CBeachWave& waves = waves_;
    waves.AdvanceTime(0.1f);
    waves.UpdateAt(atCoast, &terrain, 0.0f, true);
    ASSERT_FALSE(waves.GetCells().empty());
    EXPECT_GT(waves.GetQuadCount(), 0u);
    EXPECT_EQ(waves.GetAccumulatedTime(), 0.0f);
    std::size_t born = 0;
    for (const CBeachCell& c : waves.GetCells()) born += c.GetWaves().size();
    EXPECT_GT(born, 0u);
    // Foam off: nothing drawn, the time kept for later.
    waves.AdvanceTime(0.5f);
    waves.UpdateAt(atCoast, &terrain, 0.0f, false);
    EXPECT_EQ(waves.GetQuadCount(), 0u);
    EXPECT_EQ(waves.GetAccumulatedTime(), 0.5f);
    // Two seconds on every cell starts a set born at age 0.
    waves.AdvanceTime(1.6f);
    waves.UpdateAt(atCoast, &terrain, 0.0f, true);
    bool fresh = false;
    for (const CBeachCell& c : waves.GetCells())
        for (const SBeachWave& w : c.GetWaves()) fresh |= w.age == 0.0f;
    EXPECT_TRUE(fresh);
    // Far from every loaded tile no cell is within the radius: the cells go
    // with their waves.
    const D3DXVECTOR3 away(30.0f * terraintest::kTile, 20000.0f, 30.0f * terraintest::kTile);
    waves.UpdateAt(away, &terrain, 0.0f, true);
    EXPECT_TRUE(waves.GetCells().empty());
    EXPECT_EQ(waves.GetQuadCount(), 0u);
    // Back again: a new initial set, timers at 0.
    waves.UpdateAt(atCoast, &terrain, 0.0f, true);
    ASSERT_FALSE(waves.GetCells().empty());
    for (const CBeachCell& c : waves.GetCells()) EXPECT_EQ(c.GetTimer(), 0.0f);
    // A device loss takes the buffer, the reset brings it back empty.
    waves.OnLostDevice(&device_);
    EXPECT_FALSE(waves.HasVertexBuffer());
    EXPECT_EQ(waves.OnResetDevice(&device_), 1);
    EXPECT_EQ(waves.GetQuadCount(), 0u);
}

TEST_F(BeachWaveWorldTest, NewSetsOfASteadyCoastAskNothingFromTheHeap)
{
    if (!testheap::HeapWatch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    CRyLODTerrain& terrain = AtTheCoast();
    ASSERT_FALSE(HasFailure());
    CBeachWave& waves = waves_;
    // A set every two seconds, each living five: after the first sets the
    // cells hold as many waves as they will.
    const auto spawnRound = [&] {
        for (int i = 0; i < 3; ++i) {
            waves.AdvanceTime(0.7f);
            waves.UpdateAt(atCoast, &terrain, 0.0f, true);
        }
    };
    for (int i = 0; i < 12; ++i) spawnRound();
    long long asked = 0;
    std::size_t fresh = 0;
    {
        const testheap::HeapWatch watch;
        for (int i = 0; i < 5; ++i) {
            spawnRound();
            for (const CBeachCell& c : waves.GetCells())
                for (const SBeachWave& w : c.GetWaves()) fresh += w.age < 0.2f * 1.5f ? 1 : 0;
        }
        asked = watch.Allocations();
    }
    // Waves born in the watched rounds (no older ones are that young).
    EXPECT_GT(fresh, 0u);
    EXPECT_EQ(asked, 0);
    EXPECT_GT(waves.GetQuadCount(), 0u);
}

}  // namespace
