// The sea sky by pixel on the OpenGL backend (EGL, llvmpipe): the dome's
// zenith and horizon colours, the sun's quad on its projected point and a
// rain streak fading from its head to its tail. RYO_PIXEL_DIR keeps the
// frames as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "engine3d/core/camera.h"
#include "sky_fixture.h"
#include "world/sea/fallparticle.h"
#include "world/sea/scatteringsky.h"
#include "world/sea/starfield.h"
#include "world/sea/sunmoon.h"

namespace {

int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

SSkyDomeDesc Description()
{
    SSkyDomeDesc desc{};
    desc.light[1] = -1.0f;
    const float zero = 0.0f, distance = 0.5f;
    // Light: white, full intensity, g 0, no glow, no cosine weight.
    desc.D[0] = desc.D[1] = desc.D[2] = 255;
    desc.D[3] = 100;
    for (int i = 0; i < 3; ++i) std::memcpy(desc.D + 4 + 4 * i, &zero, 4);
    // Base (51, 102, 153) with half the light's share; extinction white
    // (no tint); haze without strength.
    const BYTE base[4] = {51, 102, 153, 50};
    const BYTE white[4] = {255, 255, 255, 0};
    std::memcpy(desc.A, base, 4);
    std::memcpy(desc.B, white, 4);
    std::memcpy(desc.C, white, 4);
    for (BYTE* c : {desc.A, desc.B, desc.C}) std::memcpy(c + 4, &distance, 4);
    desc.rings = 10;
    desc.segments = 24;
    desc.flags = 0;
    return desc;
}

class SkyPixelTest : public skytest::SkyFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        SkyFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    }
    void Look(const D3DXVECTOR4& target, const D3DXVECTOR4& up)
    {
        camera_.SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), target, up);
        device_.SetCamera(&camera_);
        device_.SetFullViewport();
        device_.UpdateCamera();
    }
    template <typename Draw>
    d3d9test::Pixels Frame(const char* name, Draw draw)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        Device()->BeginScene();
        device_.SetDefaultRenderStates();
        draw();
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
    void ExpectDomeColours(int mode);
    static void ExpectColour(std::uint32_t c, float r, float g, float b, const char* what)
    {
        EXPECT_NEAR(Red(c), r * 255.0f, 2.0f) << what;
        EXPECT_NEAR(Green(c), g * 255.0f, 2.0f) << what;
        EXPECT_NEAR(Blue(c), b * 255.0f, 2.0f) << what;
    }
};

}  // namespace

// The same colours whether the CPU colours the vertices every frame or the
// dome's vertex shader does.
TEST_F(SkyPixelTest, TheDomeShowsItsZenithAndHorizonColours)
{
    for (int mode : {CScatteringSkyDome::MODE_PER_FRAME, CScatteringSkyDome::MODE_SHADER}) {
        SCOPED_TRACE(mode == CScatteringSkyDome::MODE_SHADER ? "shader" : "per frame");
        ExpectDomeColours(mode);
    }
}

void SkyPixelTest::ExpectDomeColours(int mode)
{
    CScatteringSkyDome sky;
    ASSERT_EQ(sky.Init(&device_, Description(), 1000.0f, mode), 1);
    sky.Refresh();
    // Zenith: base + light x 2^(-1 / 0.5) x 0.5 = base + 0.125; horizon:
    // base + 0.5, red and green, blue held at 1.
    const float r = 51.0f / 255.0f, g = 102.0f / 255.0f, b = 153.0f / 255.0f;
    Look(D3DXVECTOR4(0.0f, 100.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
    d3d9test::Pixels up = Frame("sky_dome_zenith", [&] { sky.Draw(&device_, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)); });
    ExpectColour(up.at(up.width / 2, up.height / 2), r + 0.125f, g + 0.125f, b + 0.125f, "zenith");
    Look(D3DXVECTOR4(0.0f, 0.0f, 100.0f, 1.0f), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    d3d9test::Pixels ahead =
        Frame("sky_dome_horizon", [&] { sky.Draw(&device_, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f)); });
    // Just above the horizon row (the dome ends at the horizon).
    ExpectColour(ahead.at(ahead.width / 2, ahead.height / 2 - 2), r + 0.5f, g + 0.5f, 1.0f, "horizon");
    // Below the horizon nothing is drawn.
    EXPECT_EQ(ahead.at(ahead.width / 2, ahead.height - 4) & 0xFFFFFFu, 0u);
}

TEST_F(SkyPixelTest, TheSunQuadIsCentredOnItsProjectedPoint)
{
    CSun sun;
    ASSERT_EQ(sun.Create(&device_, &creator_, 940.0f, 30.0f, 0), 1);
    Look(D3DXVECTOR4(0.0f, 0.0f, 100.0f, 1.0f), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    const D3DXVECTOR4 direction{0.2f, 0.1f, 1.0f, 0.0f};
    sun.UpdatePosition(&device_, direction);
    ASSERT_TRUE(sun.IsVisible());
    d3d9test::Pixels p = Frame("sky_sun", [&] { sun.Draw(&device_); });
    // The centre of the lit pixels.
    double sx = 0, sy = 0, n = 0;
    for (UINT y = 0; y < p.height; ++y)
        for (UINT x = 0; x < p.width; ++x)
            if (Red(p.at(x, y)) > 128) {
                sx += x + 0.5;
                sy += y + 0.5;
                n += 1;
            }
    ASSERT_GT(n, 10.0);
    // The point at depth 940 along the direction, projected by hand: the
    // camera looks along +z (world x grows to the left of the screen) with
    // the fixture's field of view and the viewport's aspect.
    const float length = std::sqrt(0.2f * 0.2f + 0.1f * 0.1f + 1.0f);
    const D3DXVECTOR4 u{0.2f / length, 0.1f / length, 1.0f / length, 0.0f};
    const float depth = 940.0f;
    const float px = u.x * depth / u.z, py = u.y * depth / u.z;
    const float half = camera_.GetProjectionScale() * 0.5f * depth;
    const D3DVIEWPORT9& v = device_.GetViewport();
    const float aspect = static_cast<float>(v.Width) / static_cast<float>(v.Height);
    const float ex = (0.5f - px / (half * aspect) * 0.5f) * static_cast<float>(v.Width);
    const float ey = (0.5f - py / half * 0.5f) * static_cast<float>(v.Height);
    EXPECT_NEAR(sx / n, ex, 1.0);
    EXPECT_NEAR(sy / n, ey, 1.0);
}

TEST_F(SkyPixelTest, ARainStreakFadesFromItsHeadToItsTail)
{
    // One particle 300 ahead, a streak of 100 up from it (falling straight
    // down, no wind); no fades.
    const SFallParticleDesc desc{1, 100.0f, 1000.0f, 0.0f, 1000.0f, 0.0f, 1000.0f, 1000.0f, -1000.0f, -1000.0f};
    CRain rain;
    ASSERT_EQ(rain.Create(&device_, desc), 1);
    rain.Fill(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    rain.Update(0.0f, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f);
    SFallParticle& p = rain.GetParticles()[0];
    p.x = 0.0f;
    p.y = -50.0f;
    p.z = 300.0f;
    // White on black with the streak's alpha: the head 32 / 255, the tail 0.
    Look(D3DXVECTOR4(0.0f, 0.0f, 100.0f, 1.0f), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    d3d9test::Pixels frame = Frame("sky_rain_streak", [&] { rain.Draw(&device_); });
    ASSERT_EQ(rain.GetDrawnCount(), 1);
    // The brightest pixel of each row along the streak.
    std::vector<int> rows;
    for (UINT y = 0; y < frame.height; ++y) {
        int best = 0;
        for (UINT x = frame.width / 2 - 3; x <= frame.width / 2 + 3; ++x) best = std::max(best, Red(frame.at(x, y)));
        if (best > 0) rows.push_back(best);
    }
    ASSERT_GT(rows.size(), 20u);
    // Top of the streak (its tail) dark, bottom (its head) near 32.
    EXPECT_LE(rows.front(), 3);
    EXPECT_NEAR(rows.back(), 32, 3);
    EXPECT_LT(rows[rows.size() / 4], rows[3 * rows.size() / 4]);
}

// With and without the sky's vertex shader.
TEST_F(SkyPixelTest, StarsShowAsPointSpritesAtNightAndNotByDay)
{
    Look(D3DXVECTOR4(0.0f, 30.0f, 100.0f, 1.0f), D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    auto lit = [](const d3d9test::Pixels& p) {
        int n = 0;
        for (std::uint32_t c : p.argb) n += Red(c) > 60 ? 1 : 0;
        return n;
    };
    d3d9test::Pixels nights[2];
    for (BOOL shader : {FALSE, TRUE}) {
        SCOPED_TRACE(shader ? "shader" : "fixed function");
        options_.SetSkyVertexShader(shader);
        CStar stars;
        ASSERT_EQ(stars.Create(&device_, &creator_), 1);
        ASSERT_EQ(stars.GetSpriteMode(), 1);
        EXPECT_EQ(stars.HasShader(), shader);
        stars.Update(0.6f, 4.5f, 0.0f, 0.1f);
        const d3d9test::Pixels night =
            Frame(shader ? "sky_stars_night_shader" : "sky_stars_night", [&] { stars.Draw(&device_, 1.0f); });
        const d3d9test::Pixels day = Frame("sky_stars_day", [&] { stars.Draw(&device_, 0.0f); });
        // Some tens of the 300 stars lie in the view; each lights a pixel or
        // a few, none a large patch.
        nights[shader ? 1 : 0] = night;
        EXPECT_GT(lit(night), 10);
        EXPECT_LT(lit(night), 2000);
        EXPECT_EQ(lit(day), 0);
        stars.Release(&device_);
    }
    options_.SetSkyVertexShader(FALSE);
    // Both ways turn the same sky into the view: the stars stand where they
    // stand without the shader.
    ASSERT_EQ(nights[0].argb.size(), nights[1].argb.size());
    int both = 0;
    for (size_t i = 0; i < nights[0].argb.size(); ++i)
        both += Red(nights[0].argb[i]) > 60 && Red(nights[1].argb[i]) > 60 ? 1 : 0;
    EXPECT_GT(both, lit(nights[0]) * 3 / 4);
}
