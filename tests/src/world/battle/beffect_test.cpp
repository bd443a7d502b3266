// The battle effect scheduler and its shot and crash arithmetic: primitives
// run strictly after their time in list order; a shell keeps its speed up
// to the capped elevation and flies faster and longer beyond; two hulls
// touch when their ellipses meet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/battle/battlescene.h"
#include "world/battle/beffect.h"

namespace {

class RecordingScene : public IBattleScene {
public:
    LONG watched = 0;
    int reaction = 0;
    float strength = 0.0f;
    std::vector<int> effects;
    LONG GetWatchedTarget() override { return watched; }
    void SetWatchedTarget(LONG id) override { watched = id; }
    int GetCameraReaction() override { return reaction; }
    void SetCameraReaction(int state, float value) override
    {
        reaction = state;
        strength = value;
    }
    void PostBattleEffect(int effect, const D3DXMATRIX&) override { effects.push_back(effect); }
    void PlayBattleSound3D(int, const D3DXVECTOR4&) override {}
    CEffectObject* CreateBattleEffect(int, const void*) override { return nullptr; }
    BOOL GetBattleWaterHeight(float, float, float*) override { return FALSE; }
};

// A primitive that writes its name when it runs and finishes after a given
// number of runs.
class Step : public CBEffectPrim {
public:
    Step(std::vector<std::string>& log, std::string name, int runs) : m_log(log), m_name(std::move(name)), m_runs(runs)
    {}
    int Execute(IBattleScene&) override
    {
        m_log.push_back(m_name);
        return --m_runs <= 0 ? 1 : 0;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_runs;
};

TEST(BEffectScheduler, PrimitivesRunStrictlyAfterTheirTimeInListOrder)
{
    RecordingScene scene;
    CBEffectScheduler scheduler;
    std::vector<std::string> log;
    auto add = [&](const char* name, int runs, float delay) {
        std::unique_ptr<CBEffectPrim> p = std::make_unique<Step>(log, name, runs);
        return scheduler.Add(p, delay);
    };
    // Refused without a started scene; the caller keeps the primitive.
    std::unique_ptr<CBEffectPrim> kept = std::make_unique<Step>(log, "kept", 1);
    EXPECT_FALSE(scheduler.Add(kept, 0.0f));
    EXPECT_NE(kept, nullptr);

    scheduler.Start(&scene);
    ASSERT_TRUE(add("late", 1, 0.5f));
    ASSERT_TRUE(add("twice", 2, 0.0f));
    ASSERT_TRUE(add("soon", 1, 0.25f));
    scheduler.Update(0.25f);  // clock 0.25: "soon" is due at 0.25, not yet run
    EXPECT_EQ(log, (std::vector<std::string>{"twice"}));
    scheduler.Update(0.25f);  // clock 0.5
    EXPECT_EQ(log, (std::vector<std::string>{"twice", "twice", "soon"}));
    scheduler.Update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"twice", "twice", "soon", "late"}));
    EXPECT_EQ(scheduler.GetCount(), 0u);

    // Stopping for another scene changes nothing; for its own scene every
    // queued primitive goes.
    ASSERT_TRUE(add("dropped", 1, 5.0f));
    RecordingScene other;
    scheduler.Stop(&other);
    EXPECT_EQ(scheduler.GetCount(), 1u);
    scheduler.Stop(&scene);
    EXPECT_EQ(scheduler.GetCount(), 0u);
    EXPECT_EQ(scheduler.GetScene(), nullptr);
}

TEST(BEffectShoot, TheShotCountIsHalfTheShotValueAtMostSixteen)
{
    const struct {
        BYTE value;
        int count;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {30, 15}, {31, 16}, {255, 16}};
    for (const auto& c : cases) EXPECT_EQ(CBEffectShoot::ShotCount(c.value), c.count) << int(c.value);
}

TEST(BEffectShoot, ANearShellKeepsItsSpeedAndAFarOneItsCappedElevation)
{
    // Physics: at speed v and elevation e under a fall of 2000 units/s² a
    // shell reaches v² sin(2e) / 2000.
    const float from[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        float distance;
        BOOL lowArc;
        float speed;      // expected
        float elevation;  // degrees, expected
    };
    const float nearSine = 10000.0f * 2000.0f / (15000.0f * 15000.0f);
    const float nearElevation = std::asin(nearSine) * 0.5f * 180.0f / 3.14159265f;
    const Case cases[] = {
        {10000.0f, FALSE, 15000.0f, nearElevation},
        {10000.0f, TRUE, 15000.0f, nearElevation},
        // Beyond the cap: v² = D × 2000 / sin(2e).
        {100000.0f, FALSE, std::sqrt(100000.0f * 2000.0f / 0.5f), 15.0f},
        {100000.0f, TRUE, std::sqrt(100000.0f * 2000.0f / std::sin(20.0f * 3.14159265f / 180.0f)), 10.0f},
    };
    for (const Case& c : cases) {
        const float to[4] = {c.distance * 0.6f, 0.0f, c.distance * 0.8f, 1.0f};
        const D3DXVECTOR4 v = CBEffectShoot::LaunchVelocity(from, to, c.lowArc);
        const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_NEAR(std::sqrt(horizontal * horizontal + v.y * v.y), c.speed, c.speed * 1e-4f) << c.distance;
        EXPECT_NEAR(std::atan2(v.y, horizontal) * 180.0f / 3.14159265f, c.elevation, 0.01f) << c.distance;
        // Along the way to the aim point.
        EXPECT_NEAR(v.x / v.z, 0.75f, 1e-4f);
    }
    // The farther shell flies longer (flight time = vertical speed / 1000).
    const float nearTo[4] = {10000.0f, 0.0f, 0.0f, 1.0f};
    const float farTo[4] = {100000.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_GT(CBEffectShoot::LaunchVelocity(from, farTo, FALSE).y,
              CBEffectShoot::LaunchVelocity(from, nearTo, FALSE).y);
}

TEST(BEffectShoot, AnAimPointStraightAboveGivesNoVelocity)
{
    const float from[4] = {500.0f, 0.0f, 500.0f, 1.0f};
    const float above[4] = {500.0f, 3000.0f, 500.0f, 1.0f};
    const D3DXVECTOR4 v = CBEffectShoot::LaunchVelocity(from, above, FALSE);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
}

TEST(BEffectCrash, TheHullsTouchWhenTheirEllipsesMeet)
{
    // Two ships heading +z side by side, bow 1000 and beam 400 each (half
    // beam 200): their sides meet at a centre distance of 400.
    const float heading[2] = {0.0f, 1.0f};
    struct Case {
        float apart;
        bool touching;
    };
    const Case cases[] = {{1000.0f, false}, {500.0f, false}, {398.0f, true}, {300.0f, true}};
    float lastGap = 1e9f;
    for (const Case& c : cases) {
        const float a[2] = {-c.apart * 0.5f, 0.0f};
        const float b[2] = {c.apart * 0.5f, 0.0f};
        CBEffectCrash::SContact contact;
        ASSERT_TRUE(CBEffectCrash::FindContact(a, heading, 1000.0f, 400.0f, b, heading, 1000.0f, 400.0f, &contact));
        EXPECT_EQ(contact.gap <= 1.01f, c.touching) << c.apart << " gap " << contact.gap;
        EXPECT_LT(contact.gap, lastGap) << c.apart;
        lastGap = contact.gap;
        // The contact lies midway, its normal across the ships (along x,
        // the second of the (z, x) pair).
        EXPECT_NEAR(contact.point[1], 0.0f, 1.0f) << c.apart;
        EXPECT_NEAR(std::fabs(contact.normal[1]), 1.0f, 1e-3f) << c.apart;
    }
}

TEST(BEffectCrash, AHullWithoutASizeHasNoContact)
{
    const float heading[2] = {0.0f, 1.0f};
    const float a[2] = {0.0f, 0.0f};
    const float b[2] = {100.0f, 0.0f};
    CBEffectCrash::SContact contact;
    EXPECT_FALSE(CBEffectCrash::FindContact(a, heading, 0.0f, 0.0f, b, heading, 1000.0f, 400.0f, &contact));
}

}  // namespace
