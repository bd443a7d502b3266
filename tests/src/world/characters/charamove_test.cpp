// Walking on land and sailing along the course at sea.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "chara_server.h"
#include "charafakes.h"
#include "settings/sound/soundsystem.h"

using charatest::FakeWorld;
using charatest::MakeReady;

namespace {

// Checks how characters change position, heading and speed on land, and how a ship follows its
// course curve at sea. A test gives a goal or curve keys, steps time with UpdateMovement in
// hand-picked seconds and compares the character's fields with values worked out by hand. The land
// tests run on an own character and another one, because the same call can end differently for the
// two. The sea tests use area kind 0 and also read the ship's curve directly. Several steps build
// on the state left by the step before them, so their order matters.
constexpr float kPi = 3.14159265f;

// The angle is measured from +z toward +x: a heading of {1, 0, 0, 0} reads pi / 2, and one along
// -z reads pi or -pi.
float Heading(const CRyCharacter& c) { return std::atan2(c.m_vHeading[0], c.m_vHeading[2]); }

struct WalkFixture : ::testing::Test {
    // The own character's mode requests go to the test game server.
    charatest::CharaServer server;
    // Declared after the server because it is built with the address of the server's socket;
    // members are destroyed in reverse, so the world goes before the socket it was given.
    FakeWorld world{&server.sock};
    CRyCharacter other{0x2000001};
    CRyCharacter own{7};
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no walk is tried without a
        // connection.
        ASSERT_TRUE(server.Connect());
        own.SetOwnCharacter(TRUE);
        // MakeReady adds bits 0 and 1 itself, so this one ends with bits 0 to 2 and the own one
        // with 0, 1, 2 and 4.
        MakeReady(other, CRyCharacter::HasBit(2));
        MakeReady(own, CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
        const float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
        other.SetPlacement(p, f);
        own.SetPlacement(p, f);
    }
};

TEST_F(WalkFixture, GoalAtThePositionStopsOthersAndTurnsTheOwn)
{
    // The goal equals the placement from SetUp, which leaves only the facing to decide whether
    // there is something to do: same matches the present heading, left asks for a quarter turn.
    const float here[4] = {0, 0, 0, 1}, same[4] = {0, 0, 1, 0}, left[4] = {1, 0, 0, 0};
    other.MoveTo(here, same, 400.0f, TRUE);
    EXPECT_FALSE(other.IsMoving());
    EXPECT_EQ(other.m_fSpeed, 0.0f);

    own.MoveTo(here, left, 400.0f, TRUE);
    ASSERT_TRUE(own.IsMoving());
    // At 2 pi per second, 0.1 s turns 0.2 pi of the 0.5 pi wanted.
    own.UpdateMovement(0.1f);
    EXPECT_NEAR(Heading(own), 0.2f * kPi, 1e-4f);
    EXPECT_EQ(own.m_vPosition[0], 0.0f);
    EXPECT_EQ(own.m_vPosition[2], 0.0f);
    // Half a second would allow a turn of pi, but only 0.3 pi is left, so the heading must stop at
    // 0.5 pi and not overshoot.
    own.UpdateMovement(0.5f);
    EXPECT_NEAR(Heading(own), 0.5f * kPi, 1e-5f);
    // The turn reports done in the frame that finds it there.
    EXPECT_TRUE(own.IsMoving());
    own.UpdateMovement(0.1f);
    EXPECT_FALSE(own.IsMoving());
}

TEST_F(WalkFixture, FailedPathSearchTurnsInPlace)
{
    world.pathBlocked = TRUE;
    // The goal is 500 away, yet without a route only the facing is reached. The half turn takes
    // two steps of 0.25 s at 0.5 pi each, and a further one to report it done; the bound of 10
    // keeps a turn that never ends from hanging the test.
    const float goal[4] = {500, 0, 0, 1}, back[4] = {0, 0, -1, 0};
    other.MoveTo(goal, back, 400.0f, TRUE);
    EXPECT_TRUE(other.m_route.empty());
    ASSERT_TRUE(other.IsMoving());
    for (int i = 0; i < 10 && other.IsMoving(); ++i) other.UpdateMovement(0.25f);
    EXPECT_FALSE(other.IsMoving());
    EXPECT_EQ(other.m_vPosition[0], 0.0f);
    // The absolute value is compared because a half turn may end at either pi or -pi.
    EXPECT_NEAR(std::fabs(Heading(other)), kPi, 1e-5f);
}

TEST_F(WalkFixture, SpeedRampsAndTurnsAreLimited)
{
    const float goal[4] = {0, 0, 100000, 1}, ahead[4] = {0, 0, 1, 0};
    // The target is 0.9 x 1000 = 900 while the walk starts at 200. The goal is far enough away
    // that no step below reaches it.
    other.MoveTo(goal, ahead, 1000.0f, TRUE);
    EXPECT_FLOAT_EQ(other.m_fSpeed, 200.0f);
    EXPECT_FLOAT_EQ(other.m_fTargetSpeed, 900.0f);
    // The speed gains 200 in half a second. The position then shows which speed the step used: 400
    // x 0.5 = 200, where the starting speed would give 100.
    other.UpdateMovement(0.5f);
    EXPECT_FLOAT_EQ(other.m_fSpeed, 400.0f);
    EXPECT_NEAR(other.m_vPosition[2], 200.0f, 1e-3f);  // the step uses the ramped speed
    other.UpdateMovement(2.0f);
    EXPECT_FLOAT_EQ(other.m_fSpeed, 900.0f);

    // Turns: at most 2 pi per second, never more than one turn a frame.
    const float right[4] = {1, 0, 0, 0};
    other.m_vHeading[0] = 0, other.m_vHeading[2] = 1;
    EXPECT_FALSE(other.TurnToward(right, 0.1f));
    EXPECT_NEAR(Heading(other), 0.2f * kPi, 1e-5f);
    // Five seconds would allow many full turns, but the heading stops at the target. The call
    // still returns false, as it moved the heading; true comes from the next call, which finds it
    // already there.
    EXPECT_FALSE(other.TurnToward(right, 5.0f));
    EXPECT_NEAR(Heading(other), 0.5f * kPi, 1e-6f);
    EXPECT_TRUE(other.TurnToward(right, 0.1f));
}

TEST_F(WalkFixture, ServerGoalsSetTheOtherCharactersSpeed)
{
    const float facing[4] = {0, 0, 1, 0};
    const float near[4] = {0, 0, 100, 1};
    other.MoveOther(near, facing);
    EXPECT_FLOAT_EQ(other.m_fTargetSpeed, 360.0f);  // 0.9 x 400 beats 1.5 x 100
    EXPECT_EQ(other.m_fMoveTimer, 0.0f);
    other.StopMove();
    // By the distance rule alone this goal would ask for 1.5 x 10000, so the 800 expected below
    // shows the upper limit. No time has been stepped, so the character is still at z 0.
    const float far[4] = {0, 0, 10000, 1};
    other.MoveOther(far, facing);
    EXPECT_FLOAT_EQ(other.m_fTargetSpeed, 800.0f);

    // The expected speed is 10000 / r x s, with r the distance left from q to the goal, then kept
    // between 80 and 1.1 x s. For p = 5000 and s = 100, q is 5100, r is 4900 and the result 204 is
    // cut to 110.
    struct Case {
        float p;
        float s;
        float target;
    };
    // Goal at z 10000, the character at 0: q is p moved s toward the goal.
    const Case cases[] = {
        {0.0f, 10.0f, 80.0f},         // 10000 / 9990 x 10, raised to 80
        {5000.0f, 100.0f, 110.0f},    // 10000 / 4900 x 100, limited to 1.1 s
        {9000.0f, 1000.0f, 110.0f},   // r is 0: unchanged from the case before
        {2000.0f, 1000.0f, 1100.0f},  // 10000 / 7000 x 1000 = 1428, limited
    };
    // The rows run in order on one character and must stay so: the third expects the 110 that the
    // second left behind.
    for (const Case& k : cases) {
        const float p[4] = {0, 0, k.p, 1};
        other.MatchServerSpeed(p, k.s);
        EXPECT_FLOAT_EQ(other.m_fTargetSpeed, k.target) << k.p;
    }
}

TEST_F(WalkFixture, MoveTimerPlacesTheCharacterAtItsGoal)
{
    const float goal[4] = {0, 0, 5000, 1}, facing[4] = {1, 0, 0, 0};
    other.MoveOther(goal, facing);
    other.UpdateMovement(0.1f);
    // At the 800 units a second seen for a far goal, 0.1 s covers 80, so a value under 100 shows a
    // walk and not a jump to the goal.
    EXPECT_LT(other.m_vPosition[2], 100.0f);
    // Set by hand close to its limit, so that one more update ends the walk without stepping
    // through the whole time.
    other.m_fMoveTimer = 7999.0f;
    other.UpdateMovement(1.0f);
    EXPECT_FALSE(other.IsMoving());
    // Compared exactly because the character is put on the goal, not walked there; it also takes
    // the goal's facing at once, and the timer goes back to -1, its value when off.
    EXPECT_EQ(other.m_vPosition[2], 5000.0f);
    EXPECT_EQ(other.m_vHeading[0], 1.0f);
    EXPECT_EQ(other.m_fMoveTimer, -1.0f);
}

TEST_F(WalkFixture, NothingMovesWithoutTheMainSceneOrInPort)
{
    const float goal[4] = {0, 0, 500, 1}, facing[4] = {0, 0, 1, 0};
    // Without the main scene the request itself is refused and not kept for later, so MoveTo must
    // be called again once the scene is back.
    world.mainScene = FALSE;
    other.MoveTo(goal, facing, 400.0f, TRUE);
    EXPECT_FALSE(other.IsMoving());
    world.mainScene = TRUE;
    other.MoveTo(goal, facing, 400.0f, TRUE);
    // Area kind 7 holds the walk back without ending it: after the return to kind 1 the same goal
    // is followed with no new MoveTo.
    world.core.SetCurrentAreaKind(7);
    other.UpdateMovement(1.0f);
    EXPECT_EQ(other.m_vPosition[2], 0.0f);
    world.core.SetCurrentAreaKind(1);
    other.UpdateMovement(1.0f);
    EXPECT_GT(other.m_vPosition[2], 0.0f);
    EXPECT_EQ(other.m_vPosition[1], 5.0f);  // the scene's ground height
}

TEST_F(WalkFixture, TheOwnCharacterCarriesTheSoundOriginAndOthersDoNot)
{
    CSoundSystem sound;
    const float* origin = sound.GetEffects().GetSoundOrigin();
    // The origin pointer is read again after each update, so the earlier values have to be copied
    // to compare against.
    const std::vector<float> before(origin, origin + 3);
    const float at[4] = {120, 30, -450, 1}, facing[4] = {0, 0, 1, 0};
    other.SetPlacement(at, facing);
    other.Update(0.016f);
    EXPECT_EQ(std::vector<float>(origin, origin + 3), before);
    own.SetPlacement(at, facing);
    own.Update(0.016f);
    // The sound side's z axis points the other way.
    EXPECT_EQ(std::vector<float>(origin, origin + 3), (std::vector<float>{120.0f, 30.0f, 450.0f}));
}

TEST_F(WalkFixture, StartingAWalkStandsTheOwnCharacterUp)
{
    // Both requests are pending when the walk starts; MoveTo must reset them to 0 and -1 and send
    // the server one mode request, 0.
    own.SetRequestedPose(11);
    own.SetRequestedAction(4);
    const float goal[4] = {0, 0, 500, 1}, facing[4] = {0, 0, 1, 0};
    own.MoveTo(goal, facing, 400.0f, TRUE);
    EXPECT_EQ(own.m_nRequestedPose, 0);
    EXPECT_EQ(own.m_nRequestedAction, -1);
    EXPECT_EQ(server.Modes(), (std::vector<int>{0}));
}

TEST_F(WalkFixture, KeyboardWalksSlideAlongWallsAndStopWhenBlockedTwice)
{
    charatest::FakeControl control;
    control.keyboard = TRUE;
    own.SetLandControl(&control);
    world.hasWall = TRUE;
    world.wallX = 50.0f;
    // The wall is 5 units ahead in x and the goal lies diagonally behind it. A free step of 40
    // would add 28.28 to both x and z and cross x = 50, so only the z part may remain.
    const float start[4] = {45, 0, 0, 1}, f[4] = {0, 0, 1, 0};
    own.SetPlacement(start, f);
    const float goal[4] = {145, 0, 100, 1};
    own.MoveTo(goal, f, 400.0f, TRUE);
    ASSERT_TRUE(own.IsMoving());
    own.UpdateMovement(0.1f);
    // The 40-unit step toward the wall slides along it.
    EXPECT_EQ(own.m_vPosition[0], 45.0f);
    EXPECT_NEAR(own.m_vPosition[2], 40.0f / std::sqrt(2.0f), 1e-3f);
    // The goal is moved on by the same 28.28 in z as the character.
    EXPECT_NEAR(own.m_vMoveTarget[2], 100.0f + 40.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(control.uploads, 1);
    EXPECT_EQ(control.reports, 1);

    // A corner: blocked along the wall too, the step is dropped.
    world.hasWallZ = TRUE;
    // The next slide of about 28 in z would cross this wall 10 units ahead, while the first wall
    // still blocks x.
    world.wallZ = own.m_vPosition[2] + 10.0f;
    const float z = own.m_vPosition[2];
    own.UpdateMovement(0.1f);
    EXPECT_EQ(own.m_vPosition[0], 45.0f);
    EXPECT_EQ(own.m_vPosition[2], z);
    EXPECT_TRUE(own.IsMoving());

    // The controller takes pose and action requests; an action stands the
    // seated own character up first.
    own.RequestPose(3);
    EXPECT_EQ(control.poses, (std::vector<int>{3}));
    // Written directly, because the recording controller only noted the request and left the
    // character's own field alone.
    own.m_nRequestedPose = 3;
    own.SetActionCode(12);
    EXPECT_EQ(control.actions, (std::vector<int>{12}));
    EXPECT_EQ(own.m_nRequestedPose, 0);
    EXPECT_EQ(server.Modes(), (std::vector<int>{0}));
}

// ---- At sea ------------------------------------------------------------------------

struct SeaFixture : ::testing::Test {
    FakeWorld world;
    CRyCharacter ship{0x2000002};
    void SetUp() override
    {
        world.core.SetCurrentAreaKind(0);
        MakeReady(ship, CRyCharacter::HasBit(3));
        ship.SetSailingState(1);
        ship.SetSailSetting(4);
    }
    // A curve value holds x, the heading angle and z in its x, y and z parts, at time t on the
    // curve's own clock.
    D3DXVECTOR4 At(float t) const { return ship.m_curve.ValueAt(ship.m_curve.FindSegment(t), t); }
    static void ExpectNear(const D3DXVECTOR4& v, float x, float h, float z)
    {
        // Positions allow a larger error than the heading h, which is in radians.
        EXPECT_NEAR(v.x, x, 1e-2f);
        EXPECT_NEAR(v.y, h, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-2f);
    }
};

TEST_F(SeaFixture, HeadingsAreUnwrappedTheShortWay)
{
    const float start[4] = {0, 0, 0, 1};
    ship.SetCurveKey(start, 3.0f);
    const float keys[3][4] = {{100, 0, 0, 1}, {200, 0, 0, 1}, {300, 0, 0, 1}};
    // From 3.0 the step to -3.0 would be -6.0, nearly a full turn, so 2 pi is added and it becomes
    // 3.283. The next key follows it to 3.383, and 3.1 is then near enough to stay as it is.
    const float headings[3] = {-3.0f, -2.9f, 3.1f};
    ship.UpdateSeaCurve(10.0f, keys, headings);
    ExpectNear(At(10.0f), 100, -3.0f + 2 * kPi, 0);
    ExpectNear(At(20.0f), 200, -2.9f + 2 * kPi, 0);
    ExpectNear(At(30.0f), 300, 3.1f, 0);
}

TEST_F(SeaFixture, TheThreeCasesOfTheCurveUpdate)
{
    const float start[4] = {0, 0, 0, 1};
    const float keys[3][4] = {{100, 0, 10, 1}, {200, 0, 20, 1}, {300, 0, 30, 1}};
    const float headings[3] = {0.1f, 0.2f, 0.3f};

    // A fresh curve: the clock 0 is less than half a segment behind: four
    // keys at 0, d, 2d and 3d.
    ship.SetCurveKey(start, 0.0f);
    ship.UpdateSeaCurve(10.0f, keys, headings);
    EXPECT_EQ(ship.m_fCurveClock, 0.0f);
    ExpectNear(At(0.0f), 0, 0, 0);
    ExpectNear(At(10.0f), 100, 0.1f, 10);
    ExpectNear(At(20.0f), 200, 0.2f, 20);
    ExpectNear(At(30.0f), 300, 0.3f, 30);

    // Clock 20 after a segment of 10: (20 - 10) x 0.9 = 9, between half and
    // one and a half segments: P0 at 9, K2 at 20, K3 at 30.
    ship.m_fCurveClock = 20.0f;
    // This point is off the old curve, so finding it at time 9 proves that the first key comes
    // from the ship's placement, with heading 0 from the facing along +z.
    const float placed[4] = {50, 0, 5, 1};
    ship.SetPlacement(placed, std::array<float, 4>{0, 0, 1, 0}.data());
    ship.UpdateSeaCurve(10.0f, keys, headings);
    EXPECT_FLOAT_EQ(ship.m_fCurveClock, 9.0f);
    ExpectNear(At(9.0f), 50, 0, 5);
    ExpectNear(At(20.0f), 200, 0.2f, 20);
    ExpectNear(At(30.0f), 300, 0.3f, 30);

    // Clock 30: c = 18, one and a half segments or more: the keys shifted by
    // c through a provisional curve from the old curve's value at d.
    CPathSpline old;
    {
        const float t[3] = {9, 20, 30};
        const D3DXVECTOR4 v[3] = {At(9.0f), At(20.0f), At(30.0f)};
        old.Build(3, t, v, ship.m_curve.RateAt(0, 9.0f));
    }
    // The value and the rate must be read before the next update, which replaces the curve they
    // come from.
    const D3DXVECTOR4 oldAtD = At(10.0f);
    const D3DXVECTOR4 oldRate = ship.m_curve.RateAt(ship.m_curve.FindSegment(1.0f), 1.0f);
    ship.m_fCurveClock = 30.0f;
    ship.UpdateSeaCurve(10.0f, keys, headings);
    EXPECT_FLOAT_EQ(ship.m_fCurveClock, 18.0f);
    CPathSpline provisional;
    const float pt[4] = {0, 10, 20, 30};
    const D3DXVECTOR4 pv[4] = {oldAtD, D3DXVECTOR4(100, 0.1f, 10, 1), D3DXVECTOR4(200, 0.2f, 20, 1),
                               D3DXVECTOR4(300, 0.3f, 30, 1)};
    ASSERT_TRUE(provisional.Build(4, pt, pv, oldRate));
    ExpectNear(At(18.0f), 50, 0, 5);
    // These are 18 + 10, 18 + 20 and 18 + 30. The last two lie past the provisional curve's final
    // key at 30, so its values there are extrapolated.
    for (float t : {28.0f, 38.0f, 48.0f}) {
        const D3DXVECTOR4 want = provisional.ValueAt(provisional.FindSegment(t), t);
        ExpectNear(At(t), want.x, want.y, want.z);
    }
}

TEST_F(SeaFixture, ASegmentOfNoLengthKeepsTheCurve)
{
    const float start[4] = {0, 0, 0, 1};
    ship.SetCurveKey(start, 0.0f);
    const float keys[3][4] = {{100, 0, 10, 1}, {200, 0, 20, 1}, {300, 0, 30, 1}};
    const float headings[3] = {0, 0, 0};
    ship.UpdateSeaCurve(10.0f, keys, headings);
    const D3DXVECTOR4 before = At(15.0f);
    // Moved off 0 so that an update which wrongly restarted the clock would show.
    ship.m_fCurveClock = 7.0f;
    for (float d : {0.0f, -5.0f}) {
        ship.UpdateSeaCurve(d, keys, headings);
        EXPECT_EQ(ship.m_fCurveClock, 7.0f);
        EXPECT_EQ(ship.m_fLastSegment, 10.0f);
        ExpectNear(At(15.0f), before.x, before.y, before.z);
    }
}

TEST_F(SeaFixture, FacingFollowsTheVelocityAtSpeed)
{
    const float start[4] = {0, 0, 0, 1};
    ship.SetCurveKey(start, kPi / 2);
    // Every key on the line z = x / 20: the curve stays on it.
    const float keys[3][4] = {{2000, 0, 100, 1}, {4000, 0, 200, 1}, {6000, 0, 300, 1}};
    const float headings[3] = {kPi / 2, kPi / 2, kPi / 2};
    ship.UpdateSeaCurve(1.0f, keys, headings);
    // Halfway between the first two keys after the start, where the ship makes roughly 2000 units
    // a second.
    ship.m_fCurveClock = 1.5f;
    ship.UpdateMovement(0.1f);
    const float len = std::sqrt(400.0f + 1.0f);
    // The keys' heading of pi / 2 would give {1, 0}. The expected z part of about 0.05 can come
    // only from the direction of travel, 20 in x for 1 in z.
    EXPECT_NEAR(ship.m_vHeading[0], 20.0f / len, 1e-4f);
    EXPECT_NEAR(ship.m_vHeading[2], 1.0f / len, 1e-4f);
    EXPECT_NEAR(ship.m_vPosition[2] * 20.0f, ship.m_vPosition[0], 1e-1f);
    EXPECT_FLOAT_EQ(ship.m_fCurveClock, 1.6f);
    // Stopped sails (state 3) do not follow the curve.
    ship.SetSailingState(3);
    const float x = ship.m_vPosition[0];
    ship.UpdateMovement(0.1f);
    EXPECT_EQ(ship.m_vPosition[0], x);
}

}  // namespace
