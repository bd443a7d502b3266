// Trail particles: the sample ring, its preparation checks, the colour
// message, culling, and what the three trail classes draw (recorded, and
// real pixels from the OpenGL backend).
#include <cmath>
#include <cstring>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../device/device_fixture.h"
#include "effect_pixels.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/particles/effectsprite.h"
#include "engine3d/resources/textureset.h"
#include "particle_fixture.h"

namespace {

// Record layout of the trail classes: ring indices at 44 and 46, head at
// 48; classes 4 and 5 keep the colour at 64, the fade start at 68 and 32-byte
// samples from 112 (x, y, z, width, time, fade, colour); class 6 its matrix
// at 48, colour at 112 and 48-byte samples from 176 (edge A, edge B, time,
// fade, colour).
struct SSample {
    float x, y, z, w;
    float time, fade;
    BYTE alpha;
};

WORD Word(const BYTE* r, DWORD at) { return *reinterpret_cast<const WORD*>(r + at); }
float& Float(BYTE* r, DWORD at) { return *reinterpret_cast<float*>(r + at); }

void PutHead(BYTE* r, float x, float y, float z)
{
    Float(r, 48) = x;
    Float(r, 52) = y;
    Float(r, 56) = z;
    Float(r, 60) = 1.0f;
}

// The live samples of a class 4 or 5 ring of n slots, newest first.
std::vector<SSample> Samples(BYTE* r, DWORD n)
{
    std::vector<SSample> out;
    for (DWORD i = Word(r, 44);; i = (i + 1) % n) {
        BYTE* s = r + 112 + 32 * i;
        out.push_back({Float(s, 0), Float(s, 4), Float(s, 8), Float(s, 12), Float(s, 16), Float(s, 20), s[27]});
        if (i == Word(r, 46) || out.size() > n) break;
    }
    return out;
}

datagen::SampleGroup LineTrail(std::uint16_t history, float interval, float fadeRate)
{
    datagen::SampleGroup g{5,
                           0,
                           datagen::SampleTemplate(5, 0xFFFFFFFF, 0.5f, 100.0f),
                           {},
                           datagen::InitProgram({{0, 4}, {1, 0}, {10, 4}})};
    g.history = history;
    g.interval = interval;
    g.fadeRate = fadeRate;
    return g;
}

class ParticleTrailTest : public ParticleGroupFixture {
protected:
    // The trail's update after the head moved to (x, y, z).
    void MoveHead(BYTE* r, float x, float y, float z, float seconds)
    {
        PutHead(r, x, y, z);
        Group().UpdateParticle(r, seconds);
    }
};

TEST_F(ParticleTrailTest, ANewTrailTakesSamplesOnTheStraightLineToTheHead)
{
    ASSERT_EQ(Load(LineTrail(4, 0.1f, 0.0f)), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    std::vector<SSample> s = Samples(r, 4);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].w, 0.5f);  // the record's width
    EXPECT_EQ(s[0].fade, 1.0f);
    // 0.11 s later the head is at x 1.1: the newest sample was taken 0.01 s
    // ago on the line at 10 units a second, at x 1.0.
    MoveHead(r, 1.1f, 0, 0, 0.11f);
    s = Samples(r, 4);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(s[0].time, 0.01f, 1e-6f);
    EXPECT_NEAR(s[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(s[1].time, 0.11f, 1e-6f);
    // A frame of 0.3 s at the same speed adds three samples 0.1 s apart.
    MoveHead(r, 4.1f, 0, 0, 0.3f);
    s = Samples(r, 4);
    ASSERT_EQ(s.size(), 4u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s[k].x, 4.0f - static_cast<float>(k), 1e-4f) << k;
        EXPECT_NEAR(s[k].time, 0.01f + 0.1f * static_cast<float>(k), 1e-5f) << k;
    }
}

TEST_F(ParticleTrailTest, ABandsSamplesFollowBothItsEdges)
{
    datagen::SampleGroup g = datagen::SampleTrail(6, 0xFFFFFFFF, 0.5f);
    g.motion = false;
    g.interval = 0.1f;
    ASSERT_EQ(Load(g), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    // An upright particle at the origin: edge A at T, edge B 0.5 up its y
    // axis.
    D3DXMATRIX upright;
    D3DXMatrixIdentity(&upright);
    std::memcpy(r + 48, &upright, 64);
    StartTrail(r, 6);
    EXPECT_EQ(Float(r, 176 + 20), 0.5f);
    // 0.11 s later T is at x 1.1: both edges' new samples lie 0.1 back.
    Float(r, 96) = 1.1f;
    Group().UpdateParticle(r, 0.11f);
    EXPECT_EQ(Word(r, 44), 7);
    EXPECT_EQ(Word(r, 46), 0);
    BYTE* s = r + 176 + 48 * 7;
    const float expected[8] = {1.0f, 0, 0, 1, 1.0f, 0.5f, 0, 1};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(Float(s, 4 * k), expected[k], 1e-5f) << k;
    EXPECT_NEAR(Float(s, 32), 0.01f, 1e-6f);
}

TEST_F(ParticleTrailTest, SamplesOfALongFrameLieOnTheCubicFromTheNewestSampleToTheHead)
{
    ASSERT_EQ(Load(LineTrail(8, 0.25f, 0.0f)), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    // Two samples: the newest at the origin (slot 0), an older one at x -1
    // (slot 1), 1 s apart; the head moves at (1, 0, 0) a second.
    *reinterpret_cast<WORD*>(r + 44) = 0;
    *reinterpret_cast<WORD*>(r + 46) = 1;
    for (DWORD k = 0; k < 2; ++k) {
        BYTE* s = r + 112 + 32 * k;
        Float(s, 0) = -static_cast<float>(k);
        Float(s, 4) = Float(s, 8) = 0.0f;
        Float(s, 16) = static_cast<float>(k);
    }
    Float(r, 96) = 1.0f;
    Float(r, 100) = Float(r, 104) = 0.0f;
    // One second later the head is at (1, 1): e = 1, o = (0, -1, 0),
    // c3 = o x 10/11, c2 = -o x 21/11; four samples at s = 0.25 .. 1.
    MoveHead(r, 1, 1, 0, 1.0f);
    const std::vector<SSample> s = Samples(r, 8);
    ASSERT_EQ(s.size(), 6u);
    const float y[4] = {1.0f, 7.59375f / 11.0f, 4.0f / 11.0f, 1.15625f / 11.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[k].x, 1.0f - 0.25f * static_cast<float>(k), 1e-5f) << k;
        EXPECT_NEAR(s[k].y, y[k], 1e-5f) << k;
        EXPECT_NEAR(s[k].time, 0.25f * static_cast<float>(k), 1e-5f) << k;
    }
    // The slope at the head becomes the estimate: (1, 12/11, 0).
    EXPECT_NEAR(Float(r, 96), 1.0f, 1e-5f);
    EXPECT_NEAR(Float(r, 100), 12.0f / 11.0f, 1e-5f);
    // The oldest, 2 s old, is pulled to 1.75 s: three quarters of the way
    // from the origin to x -1.
    EXPECT_NEAR(s[5].x, -0.75f, 1e-5f);
    EXPECT_NEAR(s[5].time, 1.75f, 1e-6f);
}

TEST_F(ParticleTrailTest, AFullRingLosesItsOldestSampleAndClampsTheNextOne)
{
    ASSERT_EQ(Load(LineTrail(2, 0.1f, 0.0f)), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    // x 1.5 after 0.15 s: a sample at x 1.0 (0.05 s old); the first one,
    // 0.15 s old, is held at 0.1 s: halfway to it.
    MoveHead(r, 1.5f, 0, 0, 0.15f);
    std::vector<SSample> s = Samples(r, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(s[1].x, 0.5f, 1e-5f);
    EXPECT_NEAR(s[1].time, 0.1f, 1e-6f);
    // At x 2.5 0.1 s later the new sample (x 2.0) takes the oldest slot;
    // the one at x 1.0 becomes the oldest and is pulled to 0.1 s: x 1.5.
    MoveHead(r, 2.5f, 0, 0, 0.1f);
    s = Samples(r, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].x, 2.0f, 1e-4f);
    EXPECT_NEAR(s[0].time, 0.05f, 1e-5f);
    EXPECT_NEAR(s[1].x, 1.5f, 1e-4f);
    EXPECT_NEAR(s[1].time, 0.1f, 1e-6f);
}

TEST_F(ParticleTrailTest, ASamplesAlphaFollowsItsFade)
{
    // fade / (1 + dt x k) over one second, then (fade x 255 + 0.5) truncated.
    const struct {
        float rate, fade;
        BYTE alpha;
    } cases[] = {{1.0f, 0.5f, 128}, {3.0f, 0.25f, 64}, {0.0f, 1.0f, 255}};
    for (const auto& c : cases) {
        ASSERT_EQ(Load(LineTrail(4, 2.0f, c.rate)), 1);
        BYTE* r = Spawn();
        ASSERT_NE(r, nullptr);
        MoveHead(r, 0, 0, 0, 1.0f);
        const std::vector<SSample> s = Samples(r, 4);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].fade, c.fade) << c.rate;
        EXPECT_EQ(s[0].alpha, c.alpha) << c.rate;
        EXPECT_EQ(s[0].time, 1.0f);
    }
}

TEST_F(ParticleTrailTest, PreparationRefusesRingsAndIntervalsThatCannotWork)
{
    const struct {
        int cls;
        std::uint16_t history;
        float interval;
        bool selector, second;
        int loaded;
    } cases[] = {
        {4, 8, 0.05f, true, true, 1},    {4, 1, 0.05f, true, true, 0},   {4, 8, 0.0f, true, true, 0},
        {4, 8, -0.5f, true, true, 0},    {4, 8, 0.05f, true, false, 0},  {6, 8, 0.05f, false, true, 0},
        {6, 8, 0.05f, true, true, 1},    {6, 9, 0.05f, true, true, 0},   {5, 15, 0.05f, false, false, 1},
        {5, 16, 0.05f, false, false, 0}, {5, 0, 0.05f, false, false, 0},
    };
    for (const auto& c : cases) {
        datagen::SampleGroup g = datagen::SampleTrail(c.cls, 0xFFFFFFFF, 0.5f);
        g.history = c.history;
        g.interval = c.interval;
        if (!c.selector) g.selector.clear();
        if (!c.second) g.secondSelector.clear();
        EXPECT_EQ(Load(g), c.loaded) << c.cls << " " << c.history << " " << c.interval;
    }
}

TEST_F(ParticleTrailTest, ALiveColourMessageRescalesTheTrailsOwnColour)
{
    datagen::SampleGroup g = datagen::SampleTrail(4, 0xFF808080, 0.5f);
    g.tmpl = datagen::SampleTemplate(4, 0xFF808080, 0.5f, 100.0f);
    ASSERT_EQ(Load(g), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    const std::vector<BYTE> item(r + 32, r + 36);
    SEffectParam red = SEffectParam::Int(9, 64);
    program_.Route(0x00009506, &red);
    // Red is byte 66: 128 x 64 / 128; green, blue and alpha stay, and so do
    // the render item's bytes 32 to 35.
    EXPECT_EQ(r[66], 64);
    EXPECT_EQ(r[65], 128);
    EXPECT_EQ(r[67], 255);
    EXPECT_EQ(std::vector<BYTE>(r + 32, r + 36), item);
}

// A sink that keeps what it is handed.
class KeepingSink : public IEffectDrawSink {
public:
    void AddDrawItem(SEffectRenderItem* item, float depth, DWORD) override
    {
        items.push_back(item);
        depths.push_back(depth);
    }
    std::vector<SEffectRenderItem*> items;
    std::vector<float> depths;
};

TEST_F(ParticleTrailTest, TrailsAreHiddenOnlyWhenHeadAndOldestSampleLieBeyondOneSide)
{
    CEffectCamera camera;
    camera.eye = D3DXVECTOR4(0, 0, 10, 1);
    camera.target = D3DXVECTOR4(0, 0, 0, 1);
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    const struct {
        float head, oldest;
        bool visible;
    } cases[] = {{0, 0, true}, {0, 1000, true}, {1000, 0, true}, {1000, 2000, false}, {-1000, -2000, false}};
    for (bool killHidden : {false, true}) {
        for (const auto& c : cases) {
            datagen::SampleGroup g = LineTrail(4, 0.1f, 0.0f);
            g.flags = killHidden ? 8 : 0;
            ASSERT_EQ(Load(g), 1);
            BYTE* r = Spawn();
            ASSERT_NE(r, nullptr);
            PutHead(r, c.head, 0, 0);
            Float(r, 112) = c.oldest;
            KeepingSink sink;
            Group().Submit(&sink, camera);
            EXPECT_EQ(sink.items.size(), c.visible ? 1u : 0u) << c.head << " " << c.oldest;
            EXPECT_EQ(Group().CountLive(), c.visible || !killHidden ? 1u : 0u) << c.head << " " << c.oldest;
        }
    }
}

// The draws of trails on the recording device.
class TrailDrawTest : public ParticleProgramFixture<enginetest::DeviceFixture> {
protected:
    void SetUp() override
    {
        ParticleProgramFixture::SetUp();
        if (this->HasFatalFailure()) return;
        camera_.eye = D3DXVECTOR4(0, 0, 10, 1);
        camera_.target = D3DXVECTOR4(0, 0, 0, 1);
        camera_.aspect =
            static_cast<float>(device_.GetViewport().Width) / static_cast<float>(device_.GetViewport().Height);
        UpdateCameraProjection(camera_);
        UpdateCameraView(camera_, D3DXVECTOR4(0, 1, 0, 0));
    }
    void TearDown() override
    {
        renderer_.Shutdown();
        ParticleProgramFixture::TearDown();
    }
    // Every trail of the program submitted and drawn.
    void DrawAll()
    {
        KeepingSink sink;
        program_.Submit(&sink, &camera_);
        for (SEffectRenderItem* item : sink.items) renderer_.Draw(item);
    }
    std::vector<d3d9sim::DrawRecord> Draws() { return d3d9sim::GetRecorder(Device())->Current().draws; }
    static std::vector<SEffectVertex> Vertices(const d3d9sim::DrawRecord& d)
    {
        const auto* v = reinterpret_cast<const SEffectVertex*>(d.streams[0].bytes());
        return std::vector<SEffectVertex>(v, v + d.vertexCount);
    }

    CEffectCamera camera_;
    CEffectSpriteRenderer renderer_;
};

TEST_F(TrailDrawTest, ATrailOfOneSampleDrawsItsHeadCapASegmentOrATwoTriangleBand)
{
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr), 1);
    ASSERT_EQ(device_.BeginFrame(), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    Device()->BeginScene();
    const struct {
        int cls;
        D3DPRIMITIVETYPE type[2];
        UINT primitives[2];
        size_t draws;
    } cases[] = {
        {4, {D3DPT_TRIANGLESTRIP}, {2}, 1},  // the head cap alone
        {5, {D3DPT_LINESTRIP}, {1}, 1},
        {6, {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLESTRIP}, {2, 2}, 2},  // cap, then band
    };
    for (const auto& c : cases) {
        datagen::SampleGroup g = datagen::SampleTrail(c.cls, 0xFFFFFFFF, 0.5f);
        g.motion = false;
        ASSERT_EQ(Load(g), 1);
        ASSERT_NE(Spawn(), nullptr);
        const size_t before = Draws().size();
        DrawAll();
        const std::vector<d3d9sim::DrawRecord> draws = Draws();
        ASSERT_EQ(draws.size() - before, c.draws) << c.cls;
        for (size_t k = 0; k < c.draws; ++k) {
            EXPECT_EQ(draws[before + k].type, c.type[k]) << c.cls;
            EXPECT_EQ(draws[before + k].primitiveCount, c.primitives[k]) << c.cls;
        }
    }
}

TEST_F(TrailDrawTest, ARibbonWithoutAUsableSideFacesTheCamerasRightAxis)
{
    ASSERT_EQ(renderer_.Init(&device_, nullptr, nullptr), 1);
    ASSERT_EQ(device_.BeginFrame(), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    Device()->BeginScene();
    datagen::SampleGroup g = datagen::SampleTrail(4, 0xFFFFFFFF, 0.5f);
    g.motion = false;
    g.headCap = 0;
    ASSERT_EQ(Load(g), 1);
    BYTE* r = Spawn();
    ASSERT_NE(r, nullptr);
    // The head moves along the view axis: every chord is parallel to it.
    PutHead(r, 0, 0, 0.2f);
    Group().UpdateParticle(r, 0.2f);
    ASSERT_GE(Samples(r, 8).size(), 2u);
    DrawAll();
    const std::vector<d3d9sim::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<SEffectVertex> v = Vertices(draws[0]);
    ASSERT_EQ(v.size(), 2 * Samples(r, 8).size() + 2);
    // Head: width 0.5 to the right and left, u from the second selector.
    EXPECT_NEAR(v[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(v[1].x, -0.5f, 1e-5f);
    EXPECT_NEAR(v[0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].z, 0.2f, 1e-5f);
    for (size_t k = 2; k < v.size(); ++k) EXPECT_NEAR(std::fabs(v[k].x), 0.5f, 1e-5f) << k;
}

// Trails drawn by the OpenGL backend.
class TrailPixelsTest : public TrailDrawTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
};

TEST_F(TrailPixelsTest, RibbonsBandsAndLinesFollowTheirParticlesOnScreen)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    CTextureSet* sets[1] = {enginetest::OneTexelSet(Device(), 0xFFFFFFFF)};
    ASSERT_EQ(renderer_.Init(&device_, sets, sets + 1), 1);
    // Three groups of one trail each: a red ribbon at y 2, a white line at
    // y -2 and a green band at y 0, each moving right 2 units a second for
    // 1.5 s from x -2, drawn with a white texel.
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    const std::uint32_t colours[3] = {0xFFFF0000, 0xFFFFFFFF, 0xFF00FF00};
    for (int cls = 4; cls <= 6; ++cls) {
        datagen::SampleGroup g = datagen::SampleTrail(cls, colours[cls - 4], 0.6f);
        g.motion = false;
        g.headCap = 0;
        g.fadeRate = 0.0f;
        g.tmpl = datagen::SampleTemplate(cls, colours[cls - 4], 0.6f, 100.0f);
        lists[2].push_back(datagen::AddGroup(w, g));
        datagen::AddEmitter(w, lists, lists[2].back(), 0.0f);
    }
    datagen::EffectPart part;
    part.elements = {datagen::EffectElement{0, 0, 1, 1, w.Finish(lists)}};
    ASSERT_EQ(program_.LoadImage(part.elements[0].program.data(), static_cast<DWORD>(part.elements[0].program.size())),
              1);
    const float ys[3] = {2.0f, -2.0f, 0.0f};  // classes 4, 5, 6
    BYTE* records[3];
    for (DWORD k = 0; k < 3; ++k) {
        D3DXMATRIX P;
        D3DXMatrixIdentity(&P);
        records[k] = program_.GetGroup(k)->Spawn(program_.GetSpawner(k), P, D3DXVECTOR4(-2, ys[k], 0, 1), nullptr, 0);
        ASSERT_NE(records[k], nullptr);
    }
    for (int step = 1; step <= 15; ++step)
        for (DWORD k = 0; k < 3; ++k) {
            const float x = -2.0f + 0.2f * static_cast<float>(step);
            // Class 6 keeps its position in row 3 of its matrix.
            Float(records[k], k == 2 ? 96 : 48) = x;
            program_.GetGroup(k)->UpdateParticle(records[k], 0.1f);
        }
    ASSERT_EQ(enginetest::BeginCameraFrame(device_, camera_), 1);
    ASSERT_EQ(renderer_.BeginFrame(camera_), 1);
    Device()->BeginScene();
    DrawAll();
    Device()->EndScene();
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "particle_trails");
    device_.Present();
    renderer_.Shutdown();
    sets[0]->OnDestroyDevice(&device_);
    sets[0]->Release();
    auto screen = [&](float x, float y) { return enginetest::ColourSeenAt(frame, camera_, x, y); };
    // The ring holds 0.35 s of history at 2 units a second: the trails run
    // from x 0.3 to the head at x 1. The ribbon spans 0.6 each side of its
    // path.
    EXPECT_EQ(screen(0.6f, 2.0f), 0xFF0000u);
    EXPECT_EQ(screen(0.6f, 2.4f), 0xFF0000u);
    EXPECT_EQ(screen(0.6f, 1.6f), 0xFF0000u);
    EXPECT_EQ(screen(0.6f, 2.8f), 0u);
    EXPECT_EQ(screen(0.0f, 2.0f), 0u);
    EXPECT_EQ(screen(1.3f, 2.0f), 0u);
    // The band reaches from the path up its particle's y axis by 0.6 (the
    // spawner turns it by 0.3 about z).
    EXPECT_EQ(screen(0.6f, 0.3f), 0x00FF00u);
    EXPECT_EQ(screen(0.6f, -0.3f), 0u);
    EXPECT_EQ(screen(0.6f, 0.9f), 0u);
    EXPECT_EQ(screen(0.0f, 0.3f), 0u);
    // The line is lit along its path and nowhere off it.
    int lit = 0;
    for (int k = 0; k < 10; ++k) lit += screen(0.4f + 0.05f * static_cast<float>(k), -2.0f) == 0xFFFFFFu;
    EXPECT_GE(lit, 5);
    EXPECT_EQ(screen(0.6f, -2.5f), 0u);
    EXPECT_EQ(screen(0.0f, -2.0f), 0u);
    EXPECT_EQ(frame.at(2, 2) & 0x00FFFFFFu, 0u);
}

}  // namespace
