// The accessory manager: creation by mask, one detach per accessory, a
// failed attach, the hidden interface and the light of the lit passes; the
// projection of world points to the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "overlays_fixture.h"

namespace {

using overlaytest::OverlayTest;

// What the probes of one test were asked, by kind.
struct SProbeCalls {
    int attaches[ACCESSORY_COUNT] = {};
    int detaches[ACCESSORY_COUNT] = {};
    int draws[ACCESSORY_COUNT] = {};
    int failingKind = -1;
};
SProbeCalls* g_calls = nullptr;

template <int Kind>
class CKindProbe : public CAccessory {
public:
    static std::unique_ptr<CAccessory> Make() { return std::make_unique<CKindProbe<Kind>>(); }
    int OnCommand(int command, void*) override { return 100 + command; }
    bool Attach(IAccessoryScene*) override
    {
        ++g_calls->attaches[Kind];
        return g_calls->failingKind != Kind;
    }
    void Detach(IAccessoryScene*) override { ++g_calls->detaches[Kind]; }
    void Update(float) override {}
    void Prepare(C3DDevice*) override {}
    void DrawSolid(C3DDevice*) override { ++g_calls->draws[Kind]; }
    void DrawBlended(C3DDevice*) override { ++g_calls->draws[Kind]; }
    void DrawOverEffects(C3DDevice*) override { ++g_calls->draws[Kind]; }
    void DrawScreen(C3DDevice*) override { ++g_calls->draws[Kind]; }
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}
};

class AccessoryManagerTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        g_calls = &calls_;
        SetProbes(std::make_index_sequence<ACCESSORY_COUNT>());
    }
    void TearDown() override
    {
        OverlayTest::TearDown();
        g_calls = nullptr;
    }
    template <size_t... K>
    void SetProbes(std::index_sequence<K...>)
    {
        (manager_.SetFactory(int(K), &CKindProbe<int(K)>::Make), ...);
    }
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (int k = 0; k < ACCESSORY_COUNT; ++k)
            if (manager_.GetAccessory(k)) kinds.push_back(k);
        return kinds;
    }
    void DrawAllPasses()
    {
        manager_.DrawGroundPass1(&device_);
        manager_.DrawGroundPass2(&device_);
        manager_.DrawLastPass(&device_);
        manager_.Render2D(&device_);
    }
    SProbeCalls calls_;
};

TEST_F(AccessoryManagerTest, EachFieldsMaskCreatesItsKindsAndAMissingKindAnswersNothing)
{
    struct Row {
        DWORD mask;
        std::vector<int> kinds;
    };
    const Row rows[] = {
        {191, {0, 1, 2, 3, 4, 5, 7}},
        {1215, {0, 1, 2, 3, 4, 5, 7, 10}},
        {31, {0, 1, 2, 3, 4}},
        {7135, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        Attach(r.mask);
        EXPECT_EQ(Kinds(), r.kinds);
        manager_.Detach(&scene_);
        EXPECT_TRUE(Kinds().empty());
    }
    // The harbour has no move target: its command answers 0; a kind that
    // is there answers its own.
    Attach(31);
    EXPECT_EQ(manager_.SendCommand(ACCESSORY_MOVE_TARGET, 3, nullptr), 0);
    EXPECT_EQ(manager_.SendCommand(ACCESSORY_PLATE_POP, 3, nullptr), 103);
}

TEST_F(AccessoryManagerTest, DetachingTwiceDetachesEachAccessoryOnceAndAnotherSceneDetachesNothing)
{
    Attach(31);
    overlaytest::CTestOverlayScene other;
    manager_.Detach(&other);
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The scene's end and its destruction.
    manager_.Detach(&scene_);
    manager_.Detach(&scene_);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(calls_.detaches[k], 1) << k;
    EXPECT_EQ(manager_.GetScene(), nullptr);
}

TEST_F(AccessoryManagerTest, AFailedAttachRemovesOnlyThatAccessory)
{
    calls_.failingKind = 2;
    Attach(31);
    EXPECT_EQ(Kinds(), (std::vector<int>{0, 1, 3, 4}));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(calls_.attaches[k], 1) << k;
    // The failed one was detached as it went; the others stay attached.
    EXPECT_EQ(calls_.detaches[2], 1);
    EXPECT_EQ(calls_.detaches[0] + calls_.detaches[1] + calls_.detaches[3] + calls_.detaches[4], 0);
    EXPECT_EQ(manager_.SendCommand(2, 0, nullptr), 0);
}

TEST_F(AccessoryManagerTest, WithTheInterfaceHiddenNoDrawRunsAndTheLitPassesKeepTheLightSet)
{
    Attach(31);
    // A light set of the scene's own: light 2 on.
    CParallelLight sun(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 1});
    device_.DisableLights();
    device_.SetLight(2, &sun);
    device_.EnableLight(2, TRUE);
    const SDXLightSet before = device_.GetLightSet();
    for (BOOL hidden : {TRUE, FALSE}) {
        SCOPED_TRACE(hidden);
        scene_.hidden = hidden;
        std::fill(std::begin(calls_.draws), std::end(calls_.draws), 0);
        DrawAllPasses();
        for (int k = 0; k < 5; ++k) EXPECT_EQ(calls_.draws[k], hidden ? 0 : 4) << k;
        const SDXLightSet after = device_.GetLightSet();
        EXPECT_EQ(after.enableMask, before.enableMask);
        EXPECT_EQ(std::memcmp(after.lights, before.lights, sizeof before.lights), 0);
    }
    // The overlay light looks from the eye to the point looked at (-z).
    EXPECT_NEAR(manager_.GetLight().direction.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(manager_.GetLight().colour.r, 0.8f);
    EXPECT_FLOAT_EQ(manager_.GetLight().ambient.g, 0.15f);
}

// ---- Projection -----------------------------------------------------------------

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { camera_.SetProjection(0.7853982f, 1.0f, 10.0f, 10000.0f); }
    // The camera at the origin looking along -z: a point d in front lies at
    // (x, y, -d).
    CCamera camera_;
    static constexpr UINT kW = 800, kH = 600;
};

TEST_F(ProjectionTest, TheScreenCentreProjectsToTheMiddleAndTheOffsetDepthMustStayInRange)
{
    struct Row {
        const char* what;
        D3DXVECTOR4 point;
        float offset;
        bool projects;
    };
    const Row rows[] = {
        {"in front", {0, 0, -500, 1}, 50.0f, true},
        // 30 units in front: the point itself is visible (near plane 10),
        // but 50 units towards the eye it lies behind the eye.
        {"offset behind the eye", {0, 0, -30, 1}, 50.0f, false},
        {"no offset", {0, 0, -30, 1}, 0.0f, true},
        {"beyond the far plane", {0, 0, -20000, 1}, 50.0f, false},
        {"behind", {0, 0, 500, 1}, 50.0f, false},
    };
    for (const Row& r : rows) {
        SScreenProjection p;
        p.Init(&camera_, r.point);
        EXPECT_FLOAT_EQ(p.viewOffset, 50.0f);
        p.viewOffset = r.offset;
        ASSERT_EQ(ProjectToScreen(p, kW, kH), r.projects) << r.what;
        if (!r.projects) continue;
        EXPECT_FLOAT_EQ(p.a.x, kW / 2.0f) << r.what;
        EXPECT_FLOAT_EQ(p.a.y, kH / 2.0f) << r.what;
        EXPECT_EQ(p.b.x, p.a.x);
        EXPECT_EQ(p.b.y, p.a.y);
        // B lies 5 units nearer still: a smaller depth.
        EXPECT_LT(p.b.z, p.a.z) << r.what;
        EXPECT_GE(p.a.z, 0.0f);
        EXPECT_LE(p.a.z, 1.0f);
    }
    // A missing camera projects nothing.
    SScreenProjection none;
    none.Init(nullptr, D3DXVECTOR4(0, 0, -500, 1));
    EXPECT_FALSE(ProjectToScreen(none, kW, kH));
}

TEST_F(ProjectionTest, InViewIsStrictAtTheScreenEdges)
{
    // The left edge: x / w = -1 exactly. With the projection's x scale m,
    // a point at distance 64 m and x = -64 divides to -1 without rounding.
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, camera_, kW, kH);
    const float m = projection._11;
    float depth = -1.0f;
    EXPECT_TRUE(IsInView(&camera_, kW, kH, D3DXVECTOR4(0, 0, -500, 1), &depth));
    EXPECT_GT(depth, 0.0f);
    EXPECT_FALSE(IsInView(&camera_, kW, kH, D3DXVECTOR4(-64.0f, 0, -64.0f * m, 1), &depth));
    EXPECT_TRUE(IsInView(&camera_, kW, kH, D3DXVECTOR4(-63.0f, 0, -64.0f * m, 1), &depth));
    EXPECT_FALSE(IsInView(&camera_, kW, kH, D3DXVECTOR4(0, 0, 500, 1), &depth));
    EXPECT_FALSE(IsInView(nullptr, kW, kH, D3DXVECTOR4(0, 0, -500, 1), &depth));
}

}  // namespace
