// The sea sky: the scattering dome and its colour sets, the sun and the
// moon, the sky manager's calendar and weather, and the star field, on the
// recording device with the generated sky files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/resourcepack.h"
#include "sky_fixture.h"
#include "world/sea/skymanager.h"
#include "world/sea/starfield.h"
#include "world/sea/sunmoon.h"

namespace {

using skytest::SkyFixture;

constexpr float kDegree = 0.017453292f;

SSkyDomeDesc Description(int rings, int segments)
{
    SSkyDomeDesc desc{};
    desc.light[1] = -1.0f;
    const float half = 0.5f, distance = 0.1f;
    desc.D[0] = desc.D[1] = desc.D[2] = 255;
    desc.D[3] = 100;
    for (int i = 0; i < 3; ++i) std::memcpy(desc.D + 4 + 4 * i, &half, 4);
    for (BYTE* c : {desc.A, desc.B, desc.C}) {
        c[0] = c[1] = c[2] = 128;
        c[3] = 100;
        std::memcpy(c + 4, &distance, 4);
    }
    desc.E[3] = 255;
    desc.rings = rings;
    desc.segments = segments;
    desc.flags = 0;
    return desc;
}

// A set whose every term is known: light white at full intensity without
// glow, base (0.2, 0.4, 0.6) without the light's share, no extinction, no
// ambient; the haze as given.
SSkyColourSetEx PlainSet(float hazeStrength)
{
    SSkyColourSetEx s{};
    s.set.A = {0.2f, 0.4f, 0.6f, 1.0f, 0.5f, 0.0f};
    s.set.B = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f};
    s.set.C = {0.9f, 0.1f, 0.3f, 1.0f, 0.5f, hazeStrength};
    s.set.D = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    s.F = s.set.B;
    s.G = s.set.A;
    s.H = s.set.D;
    return s;
}

}  // namespace

// ---- The dome ------------------------------------------------------------------------

TEST(SkyDomeTest, DescriptionsOutsideTheMeshLimitsAreRefused)
{
    struct Case {
        int rings, segments;
        int accepted;
    };
    // 256 x 256 + 1 vertices do not fit 16-bit indices; 255 x 257 + 1 do.
    const Case cases[] = {{1, 24, 0}, {10, 2, 0}, {0, 0, 0}, {256, 256, 0}, {255, 257, 1}, {2, 3, 1}};
    for (const Case& c : cases) {
        CScatteringSkyDome dome;
        EXPECT_EQ(dome.InitFromDescription(Description(c.rings, c.segments)), c.accepted)
            << c.rings << "x" << c.segments;
    }
    CScatteringSkyDome dome;
    ASSERT_EQ(dome.InitFromDescription(Description(10, 24)), 1);
    EXPECT_EQ(dome.GetVertexCount(), 241u);
    EXPECT_EQ(dome.GetFanTriangles(), 24u);
    EXPECT_EQ(dome.GetStripTriangles(), 440u);
    // A light record with g = 1 makes the description invalid.
    SSkyDomeDesc bad = Description(10, 24);
    const float one = 1.0f;
    std::memcpy(bad.D + 4, &one, 4);
    EXPECT_EQ(dome.InitFromDescription(bad), 0);
}

TEST(SkyDomeTest, DaylightAndMoonlightFollowTheAltitudes)
{
    // The direction points from the source into the scene: y > 0 is below.
    EXPECT_FLOAT_EQ(CScatteringSkyDome::DaylightFactor(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f)), 1.0f);
    EXPECT_FLOAT_EQ(CScatteringSkyDome::DaylightFactor(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f)), 1.0f);
    EXPECT_NEAR(
        CScatteringSkyDome::DaylightFactor(D3DXVECTOR4(std::cos(20 * kDegree), std::sin(20 * kDegree), 0.0f, 0.0f)),
        0.0f, 1e-6f);
    // 10 degrees below: ((sin 10 - sin 20) / sin 20)^2.
    const float s10 = std::sin(10 * kDegree), s20 = std::sin(20 * kDegree);
    EXPECT_NEAR(CScatteringSkyDome::DaylightFactor(D3DXVECTOR4(std::cos(10 * kDegree), s10, 0.0f, 0.0f)),
                (s10 - s20) * (s10 - s20) / (s20 * s20), 1e-6f);

    CScatteringContinuousSky sky;
    // Sun 25 degrees below, moon 30 degrees high (directions into the scene).
    sky.SetLightDirections(D3DXVECTOR4(std::cos(25 * kDegree), std::sin(25 * kDegree), 0.0f, 0.0f),
                           D3DXVECTOR4(0.0f, -0.5f, std::sqrt(0.75f), 0.0f));
    EXPECT_FLOAT_EQ(sky.GetDaylight(), 0.0f);
    EXPECT_NEAR(sky.GetMoonlight(), 0.5f, 0.02f);
    // By day the moon lights nothing.
    sky.SetLightDirections(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sky.GetMoonlight(), 0.0f);
}

TEST(SkyDomeTest, PackedSetsSurviveTheRoundTripAndInvalidSetsAreIgnored)
{
    BYTE packed[PACKED_COLOUR_SET_SIZE];
    for (DWORD i = 0; i < PACKED_COLOUR_SET_SIZE; ++i) packed[i] = static_cast<BYTE>(37 * i + 11);
    // Floats that are no NaN: distances, g, glow and weights.
    const float values[] = {0.6f, 0.5f, 0.3f};
    for (DWORD at : {4u, 48u}) std::memcpy(packed + at, values, 12);
    for (DWORD at : {20u, 28u, 36u, 64u, 72u}) std::memcpy(packed + at, &values[1], 4);
    SSkyColourSetEx set{};
    UnpackColourSet(set, packed);
    EXPECT_FLOAT_EQ(set.set.A.alpha, 1.0f);
    EXPECT_NEAR(set.set.D.red, packed[0] / 255.0f, 1e-6f);
    EXPECT_NEAR(set.set.D.intensity, packed[3] * 0.01f, 1e-6f);
    EXPECT_NEAR(set.F.strength, packed[71] * 0.01f, 1e-6f);
    BYTE again[PACKED_COLOUR_SET_SIZE];
    PackColourSet(set, again);
    for (DWORD i = 0; i < PACKED_COLOUR_SET_SIZE; ++i)
        EXPECT_LE(std::abs(int(again[i]) - int(packed[i])), 1) << "byte " << i;

    CScatteringContinuousSky sky;
    const D3DXVECTOR4 before = sky.GetConstants()[2];
    SSkyColourSetEx invalid = set;
    invalid.G.distance = 0.0f;
    sky.SetColourSet(invalid);
    sky.UpdateConstants();
    EXPECT_TRUE(skytest::SameVector(sky.GetConstants()[2], before));
    sky.SetColourSet(set);
    sky.SetLightDirections(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f));
    sky.UpdateConstants();
    // Full daylight: the base colour is A.
    EXPECT_NEAR(sky.GetConstants()[2].x, set.set.A.red, 1e-6f);
}

TEST_F(SkyFixture, HazeAndFogColoursAndTheOnceMode)
{
    CScatteringContinuousSky sky;
    ASSERT_EQ(sky.Init(&device_, Description(10, 24), 1000.0f, CScatteringSkyDome::MODE_PER_FRAME), 1);
    sky.SetColourSet(PlainSet(0.0f));
    sky.SetLightDirections(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f));
    sky.UpdateConstants();
    // Haze strength 0: the colour is the base colour, whatever the factor.
    D3DXVECTOR4 colour;
    sky.SkyColour(colour, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_NEAR(colour.x, 0.2f, 1e-5f);
    EXPECT_NEAR(colour.y, 0.4f, 1e-5f);
    EXPECT_NEAR(colour.z, 0.6f, 1e-5f);
    // Half haze: half-way to the haze colour.
    sky.SkyColour(colour, 0.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_NEAR(colour.x, 0.55f, 1e-5f);
    EXPECT_NEAR(colour.y, 0.25f, 1e-5f);
    // A haze record of strength 1 or more: the fog is the haze colour.
    sky.SetColourSet(PlainSet(1.5f));
    sky.UpdateConstants();
    sky.GetFogColour(colour, &camera_);
    EXPECT_TRUE(skytest::SameVector(colour, D3DXVECTOR4(0.9f, 0.1f, 0.3f, 1.0f)));

    // Computed once: directions are refused.
    CScatteringSkyDome once;
    ASSERT_EQ(once.Init(&device_, Description(10, 24), 1000.0f, 7), 1);
    EXPECT_EQ(once.GetMode(), CScatteringSkyDome::MODE_ONCE);
    EXPECT_EQ(once.SetSunDirection(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f)), 0);
    EXPECT_TRUE(skytest::SameVector(once.GetLightDirection(), D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f)));
    // Without buffers the fog is white; a radius of 0 fails.
    CScatteringSkyDome bare;
    bare.GetFogColour(colour, &camera_);
    EXPECT_TRUE(skytest::SameVector(colour, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(bare.Init(&device_, Description(10, 24), 0.0f, 1), 0);
}

TEST_F(SkyFixture, TheShaderModeNeedsItsShader)
{
    // Mode 0 loads vertex shader 501 from the resource module.
    CScatteringSkyDome dome;
    const int made = dome.Init(&device_, Description(10, 24), 1000.0f, CScatteringSkyDome::MODE_SHADER);
    const void* bytes = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FindShaderResource(CScatteringSkyDome::kShaderId, &bytes, &size));
    EXPECT_EQ(made, 1);
}

// ---- Sun and moon ----------------------------------------------------------------------

TEST_F(SkyFixture, TheResourcePackLocatesItsEntries)
{
    // Two entries: [20, 30) and the last from 30 to the total (40) or to the
    // end of the file (48).
    datagen::Bytes bytes = datagen::MakeResourcePackRaw(40, {20, 30}, datagen::Bytes(28, 7));
    CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
    CResourcePack pack;
    ASSERT_TRUE(pack.Read(file));
    DWORD offset = 0, size = 0;
    ASSERT_TRUE(pack.LocateEntry(1, offset, size, CResourcePack::END_OF_TOTAL));
    EXPECT_EQ(offset, 30u);
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(pack.LocateEntry(1, offset, size));
    EXPECT_EQ(size, 18u);
    EXPECT_FALSE(pack.LocateEntry(2, offset, size));
    // Broken tables fail the read: past the end, descending, into the
    // table, a count larger than the file.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> offsets;
        std::uint32_t count;
    };
    const Case cases[] = {{"past", {20, 49}, 2},
                          {"descending", {30, 20}, 2},
                          {"in table", {12, 30}, 2},
                          {"count", {20, 30}, 0x40000000u}};
    for (const Case& c : cases) {
        datagen::Bytes broken = datagen::MakeResourcePackRaw(40, c.offsets, datagen::Bytes(28, 7));
        std::memcpy(broken.data() + 8, &c.count, 4);
        CMemoryBlockFile f(broken.data(), static_cast<DWORD>(broken.size()));
        EXPECT_FALSE(pack.Read(f)) << c.name;
        EXPECT_EQ(pack.GetEntryCount(), 0u) << c.name;
    }
    // A total before the last entry's start: that entry cannot be read to it.
    datagen::Bytes shortTotal = datagen::MakeResourcePackRaw(25, {20, 30}, datagen::Bytes(28, 7));
    CMemoryBlockFile f(shortTotal.data(), static_cast<DWORD>(shortTotal.size()));
    ASSERT_TRUE(pack.Read(f));
    EXPECT_FALSE(pack.LocateEntry(1, offset, size, CResourcePack::END_OF_TOTAL));

    // The sun and moon file: index 5 (the count) is refused.
    C3DResource* texture = nullptr;
    EXPECT_TRUE(LoadPackedTexture(&creator_, 4, &texture));
    ASSERT_NE(texture, nullptr);
    texture->Release();
    EXPECT_FALSE(LoadPackedTexture(&creator_, 5, &texture));
    EXPECT_EQ(texture, nullptr);
}

TEST_F(SkyFixture, BodiesAtRightAnglesOrBehindTheViewAreHidden)
{
    CSun sun;
    ASSERT_EQ(sun.Create(&device_, &creator_, 940.0f, 50.0f, 0), 1);
    sun.UpdatePosition(&device_, D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(sun.IsVisible());
    // Placed on the plane at the viewing depth, facing the camera.
    EXPECT_NEAR(sun.GetWorld()._43, 940.0f, 1e-3f);
    for (const D3DXVECTOR4& d : {D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), D3DXVECTOR4(0.0f, 0.0f, -1.0f, 0.0f)}) {
        sun.UpdatePosition(&device_, D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
        sun.UpdatePosition(&device_, d);
        EXPECT_FALSE(sun.IsVisible()) << d.x << " " << d.z;
    }
    CSun second;
    EXPECT_EQ(second.Create(&device_, &creator_, 940.0f, 50.0f, 2), 0) << "the sun has kinds 0 and 1";
}

TEST_F(SkyFixture, TheMoonsKindsPhaseTextureAndAirMass)
{
    CMoon moon;
    EXPECT_EQ(moon.Create(&device_, &creator_, 940.0f, 20.0f, 1), 0);
    ASSERT_EQ(moon.Create(&device_, &creator_, 940.0f, 20.0f, 2), 1);
    // At the zenith: air mass 1, the light (0.98, 0.9, 0.75) x alpha.
    EXPECT_NEAR(CMoon::AirMass(1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(CMoon::AirMass(0.0f), 3.4f, 1e-5f);
    moon.SetColour(D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.5f));
    moon.UpdateLight(&device_, D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f),
                     D3DXVECTOR4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_NEAR(moon.GetLight().ambient.r, 0.49f, 1e-5f);
    EXPECT_NEAR(moon.GetLight().ambient.g, 0.45f, 1e-5f);
    EXPECT_NEAR(moon.GetLight().ambient.b, 0.375f, 1e-5f);

    // With the phase option a pack whose phase entry makes no texture fails
    // the moon; without it the moon is made.
    std::vector<datagen::Bytes> textures = datagen::SunMoonTextures();
    textures[MOON_PHASE_TEXTURE].clear();
    WriteData(63, datagen::MakeResourcePack(textures));
    options_.SetMoonPhase(TRUE);
    CMoon phased;
    EXPECT_EQ(phased.Create(&device_, &creator_, 940.0f, 20.0f, 2), 0);
    options_.SetMoonPhase(FALSE);
    EXPECT_EQ(phased.Create(&device_, &creator_, 940.0f, 20.0f, 2), 1);
}

// ---- The sky manager -----------------------------------------------------------------

TEST(SkyManagerTest, TheNightBlendHoldsAtItsTableValues)
{
    struct Case {
        float t, blend;
    };
    const Case cases[] = {{0.0f, 0.5f},  {0.05f, 0.25f}, {0.25f, 0.0f}, {0.5f, 0.5f},
                          {0.75f, 1.0f}, {0.95f, 0.75f}, {1.0f, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(CSkyManager::NightBlend(c.t), c.blend, 1e-5f) << c.t;
}

TEST(SkyManagerTest, WeatherDarkensHoldsAndClears)
{
    CSkyManager sky;
    SSkyCalendar storm;
    storm.weather = 4;
    // Dark within about 4.2 s; level 2 after 84 steps of 0.1 s (the last
    // one capped), then the hold rises: 41 steps of 0.024.
    for (int i = 0; i < 125; ++i) sky.Update(0.1f, 0.0f, &storm);
    EXPECT_NEAR(sky.GetStormLevel(), 2.0f, 1e-5f);
    EXPECT_NEAR(sky.GetStormHold(), 0.984f, 1e-3f);
    sky.ResetWeather();
    EXPECT_FLOAT_EQ(sky.GetStormHold(), 1.0f);
    SSkyCalendar clear = storm;
    clear.weather = 1;
    // The hold runs out first (1 / 0.24 s), then the level falls.
    for (int i = 0; i < 41; ++i) sky.Update(0.1f, 0.0f, &clear);
    EXPECT_FLOAT_EQ(sky.GetStormLevel(), 2.0f);
    sky.Update(0.1f, 0.0f, &clear);
    sky.Update(1.0f, 0.0f, &clear);
    EXPECT_NEAR(sky.GetStormLevel(), 2.0f - 0.24f, 0.03f);
    EXPECT_FLOAT_EQ(sky.GetStormStrength(), 1.0f);
    // Without an own character only the weather moves.
    const D3DXVECTOR4 sun = sky.GetSunPosition();
    const float time = sky.GetTimeOfDay();
    sky.Update(1.0f, 0.5f, nullptr);
    EXPECT_NEAR(sky.GetStormLevel(), 2.0f - 0.48f, 0.03f);
    EXPECT_TRUE(skytest::SameVector(sky.GetSunPosition(), sun));
    EXPECT_EQ(sky.GetTimeOfDay(), time);
}

TEST(SkyManagerTest, TheCalendarTurnsTheSkyWithoutAJump)
{
    CSkyManager a, b;
    SSkyCalendar c;
    c.month = 13.0f;
    c.timeOfDay = 0.25f;
    a.Update(0.0f, 0.6f, &c);
    c.month = 1.0f;
    b.Update(0.0f, 0.6f, &c);
    const D3DXVECTOR4 sa = a.GetSunPosition(), sb = b.GetSunPosition();
    EXPECT_NEAR(sa.x, sb.x, 1e-5f);
    EXPECT_NEAR(sa.y, sb.y, 1e-5f);
    EXPECT_NEAR(sa.z, sb.z, 1e-5f);
    // At a whole month the moon stands near the sun (their paths are tilted
    // apart), half a month on it stands opposite.
    const D3DXVECTOR4 moon = b.GetMoonPosition();
    EXPECT_GT(sb.x * moon.x + sb.y * moon.y + sb.z * moon.z, 0.9f);
    c.month = 1.5f;
    b.Update(0.0f, 0.6f, &c);
    const D3DXVECTOR4 full = b.GetMoonPosition(), sun15 = b.GetSunPosition();
    EXPECT_LT(sun15.x * full.x + sun15.y * full.y + sun15.z * full.z, -0.8f);

    EXPECT_FLOAT_EQ(CEarthRotation::DayAngle(0.5f), 180.0f);
    EXPECT_NEAR(CEarthRotation::DayAngle(0.5001f), -179.964f, 1e-3f);
    CEarthRotation half, past;
    half.SetRotation(0.3f, 4.0f, 0.5f);
    past.SetRotation(0.3f, 4.0f, 0.5001f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(half.m_rows[i][j], past.m_rows[i][j], 1e-3f) << i << j;

    // No sky: a straight-down light, white sun and fog.
    D3DXVECTOR4 light;
    a.GetLightDirection(light);
    EXPECT_TRUE(skytest::SameVector(light, D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f)));
    a.GetSunColour(light);
    EXPECT_TRUE(skytest::SameVector(light, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f)));
}

TEST_F(SkyFixture, TheManagerBuildsItsSkyAndStormsHideSunMoonAndStars)
{
    CSkyManager sky;
    ASSERT_EQ(sky.Create(&device_), 1);
    ASSERT_NE(sky.GetSky(), nullptr);
    EXPECT_FLOAT_EQ(sky.GetSky()->GetRadius(), 90000.0f);
    EXPECT_EQ(sky.GetSky()->GetMode(), CScatteringSkyDome::MODE_PER_FRAME);
    ASSERT_NE(sky.GetSun(), nullptr);
    EXPECT_TRUE(sky.GetSun()->HasTexture());
    EXPECT_FLOAT_EQ(sky.GetSun()->GetHalfSize(), 4500.0f);
    EXPECT_FLOAT_EQ(sky.GetMoon()->GetHalfSize(), 1800.0f);
    ASSERT_NE(sky.GetStars(), nullptr);
    EXPECT_EQ(sky.GetStars()->GetStars().size(), datagen::kSampleStarCount);

    // The darkest hour of a day at 34 degrees north in the fifth month.
    SSkyCalendar night;
    night.month = 4.5f;
    float lowest = 2.0f;
    for (float t = 0.0f; t < 1.0f; t += 0.05f) {
        SSkyCalendar c = night;
        c.timeOfDay = t;
        sky.Update(0.0f, 0.6f, &c);
        if (sky.GetSunPosition().y < lowest) {
            lowest = sky.GetSunPosition().y;
            night.timeOfDay = t;
        }
    }
    ASSERT_LT(lowest, -0.5f);
    sky.Update(0.0f, 0.6f, &night);
    SSkyColourSetEx set = PlainSet(0.2f);
    sky.ApplyColourSet(set);
    sky.UpdateSunAndMoon(&device_, 0.0f);
    EXPECT_GT(sky.GetMoon()->GetColour().w, 0.0f);
    // A clear night: the stars are drawn.
    ASSERT_FLOAT_EQ(sky.GetSky()->GetDaylight(), 0.0f);
    ASSERT_TRUE(sky.GetStars()->HasTexture());
    ASSERT_TRUE(sky.GetStars()->HasBuffer());
    ClearRecord();
    Device()->BeginScene();
    sky.DrawStars(&device_);
    Device()->EndScene();
    EXPECT_EQ(enginetest::Commands(Device(), d3d9sim::Op::Draw).size(), 1u);
    // A far camera change resizes the bodies.
    camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 50000.0f);
    device_.SetCamera(&camera_);
    sky.OnViewDistanceChanged(&device_);
    EXPECT_FLOAT_EQ(sky.GetSky()->GetRadius(), 45000.0f);
    EXPECT_FLOAT_EQ(sky.GetSun()->GetHalfSize(), 2250.0f);

    // A storm: sun and moon transparent, no stars drawn.
    SSkyCalendar storm = night;
    storm.weather = 4;
    for (int i = 0; i < 50; ++i) sky.Update(0.1f, 0.6f, &storm);
    ASSERT_GE(sky.GetStormLevel(), 1.0f);
    sky.ApplyColourSet(set);
    sky.UpdateSunAndMoon(&device_, 0.0f);
    EXPECT_FLOAT_EQ(sky.GetSun()->GetColour().w, 0.0f);
    EXPECT_FLOAT_EQ(sky.GetMoon()->GetColour().w, 0.0f);
    ClearRecord();
    Device()->BeginScene();
    sky.DrawStars(&device_);
    Device()->EndScene();
    EXPECT_TRUE(enginetest::Commands(Device(), d3d9sim::Op::Draw).empty());
    // The storm level (unclamped) becomes the haze strength.
    EXPECT_FLOAT_EQ(sky.GetSky()->GetColourSet().C.strength, sky.GetStormLevel());
    sky.Destroy(&device_);
}

// ---- Stars -------------------------------------------------------------------------------

TEST(StarFieldTest, TheBrightnessTableWrapsAtItsEnd)
{
    D3DXVECTOR4 table[CStar::BRIGHTNESS_REGISTERS];
    CStar::BuildBrightnessTable(table);
    // t[0] = 0.8 (every sine of 0 is 0); register 15 ends with t[48 mod 48].
    EXPECT_FLOAT_EQ(table[0].x, 0.8f);
    EXPECT_FLOAT_EQ(table[15].w, 0.8f);
    EXPECT_FLOAT_EQ(table[0].w, table[1].x);
    // t[12] at a = 90 degrees: 0.8 + 0.18 sum of 0.85^n sin(2^n 90 degrees):
    // only n = 0 would count, so every term is 0.
    EXPECT_NEAR(table[4].x, 0.8f, 1e-5f);
}

TEST(StarFieldTest, BrokenStarPacksAreRefused)
{
    struct Case {
        const char* name;
        datagen::Bytes file;
        bool read;
    };
    datagen::Bytes list = datagen::StarList(4);
    datagen::Bytes badMagic = list;
    badMagic[0] = 'X';
    datagen::Bytes bigCount = list;
    const std::uint32_t count = 5;
    std::memcpy(bigCount.data() + 8, &count, 4);
    const datagen::Bytes texture(16, 1);
    const Case cases[] = {
        {"sample", datagen::MakeResourcePack({list, texture}), true},
        {"three entries", datagen::MakeResourcePack({list, texture, texture}), false},
        {"one entry", datagen::MakeResourcePack({list}), false},
        {"no SVD", datagen::MakeResourcePack({badMagic, texture}), false},
        {"count past the entry", datagen::MakeResourcePack({bigCount, texture}), false},
    };
    for (const Case& c : cases) {
        CMemoryBlockFile file(c.file.data(), static_cast<DWORD>(c.file.size()));
        std::vector<SStarRecord> stars;
        DWORD offset = 0, size = 0;
        EXPECT_EQ(ReadStarPack(file, stars, offset, size), c.read) << c.name;
        EXPECT_EQ(stars.size(), c.read ? 4u : 0u) << c.name;
        if (c.read) {
            EXPECT_EQ(size, 16u);
        }
    }
}

TEST_F(SkyFixture, StarsWithoutPerVertexSizesSitWithinTheFarDistance)
{
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    profile.caps.FVFCaps &= ~static_cast<DWORD>(D3DFVFCAPS_PSIZE);
    DevicePtr plain = MakeDevice(profile);
    ASSERT_NE(plain, nullptr);
    creator_.SetDevice(plain.get());
    plain->SetTextureCreator(&creator_);
    plain->SetCamera(&camera_);
    // Star 0 of size 1 lies at 2 x near / 1 = 20; a star of size 0 at
    // far x 0.9.
    datagen::Bytes list = datagen::StarList(2);
    const float zero = 0.0f;
    std::memcpy(list.data() + 12 + 20 + 12, &zero, 4);
    WriteData(67, datagen::MakeResourcePack({list, datagen::SnowFlakeTexture()}));
    {
        CStar stars;
        ASSERT_EQ(stars.Create(plain.get(), &creator_), 1);
        EXPECT_EQ(stars.GetSpriteMode(), 0);
        EXPECT_FLOAT_EQ(stars.GetPointScale(), 1.0f / (4.0f * 100.0f));
        auto length = [](const SStarRecord& s) { return std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z); };
        EXPECT_NEAR(length(stars.GetStars()[0]), 20.0f, 1e-3f);
        EXPECT_NEAR(length(stars.GetStars()[1]), 90000.0f, 1.0f);
        // Alpha 0 draws nothing.
        stars.Draw(plain.get(), 0.0f);
        EXPECT_TRUE(enginetest::Commands(plain->GetDevice(), d3d9sim::Op::Draw).empty());
        stars.Release(plain.get());
    }
    creator_.SetDevice(&device_);
}
