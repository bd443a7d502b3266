// The land camera over a scripted world with the own character and its land
// controller, on a flat ground at height 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../world/characters/charafakes.h"
#include "data/clientflags.h"
#include "scenes/landcamera.h"
#include "test_support.h"
#include "user/winuser.h"

namespace {

using charatest::FakeWorld;

// Stands in for the scene with as little as the camera needs: ground at y = 0, no models in the
// way and no eye height from a model, which makes the camera use its own 150.
class FlatHost : public ILandCameraScene {
public:
    bool HitGround(const D3DXVECTOR4& a, const D3DXVECTOR4& b, D3DXVECTOR4* hit) override
    {
        // No hit when both ends are on the same side of the ground; an end at exactly 0 counts
        // with those below. Past this line the heights differ, so the division below cannot be by
        // zero.
        if ((a.y > 0) == (b.y > 0) || a.y == b.y) return false;
        // The fraction of the way from a to b at which the height reaches 0: from y 150 down to y
        // -50 it is 150 / 200 = 0.75.
        const float t = a.y / (a.y - b.y);
        *hit = {a.x + (b.x - a.x) * t, 0.0f, a.z + (b.z - a.z) * t, 1.0f};
        return true;
    }
    float GroundHeight(float, float) override { return 0.0f; }
    bool ModelsTouch(const D3DXVECTOR4&, const D3DXVECTOR4&, const D3DXVECTOR4&) override { return false; }
    bool GetMyModelEyeHeight(float*) override { return false; }
    float GetBackBufferAspect() override { return 4.0f / 3.0f; }
};

// Does nothing when called. What the tests need is that the character has a land controller at
// all, since Update leaves the camera alone without one.
class Control : public ICharaLandControl {
public:
    BOOL IsKeyboardMode() override { return FALSE; }
    void UploadMove(const float[4], const float[4], float) override {}
    void ReportWalk() override {}
    void StopAndReport() override {}
    void SetRequestedPoseVia(int) override {}
    void SetRequestedActionVia(int) override {}
    void ClearMovementBits() override {}
};

// The record holds the floats' raw bits in two DWORD slots, distance in 0 and pitch in 1. An
// assignment would convert the value instead: 800.0f has to be stored as 0x44480000, not as 800.
void SaveRecord(float distance, float pitch)
{
    DWORD bits;
    std::memcpy(&bits, &distance, 4);
    GetClientFlags().SetExtraValue(0, bits);
    std::memcpy(&bits, &pitch, 4);
    GetClientFlags().SetExtraValue(1, bits);
}

// The reverse of SaveRecord: the bits are copied back unchanged, which lets the tests compare for
// exact equality.
float RecordFloat(int word)
{
    const DWORD bits = GetClientFlags().GetExtraValue(word);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

class LandCameraTest : public ::testing::Test {
protected:
    // Puts the own character, id 7, at (1000, 0, 2000) facing +x. The expected eyes, targets and
    // yaws in the tests below are worked out from this placement.
    void SetUp() override
    {
        own.SetOwnCharacter(TRUE);
        charatest::MakeReady(own, CRyCharacter::HasBit(2));
        const float p[4] = {1000, 0, 2000, 1}, f[4] = {1, 0, 0, 0};
        own.SetPlacement(p, f);
        world.Show(own);
        world.SetOwnId(7);
        world.core.SetCurrentAreaKind(1);
        own.SetLandControl(&control);
    }
    // control is declared after own and so is destroyed before it; detaching it here keeps the
    // character from pointing at a dead object.
    void TearDown() override { own.SetLandControl(nullptr); }

    testsupport::FakeClock clock;
    FakeWorld world;
    CRyCharacter own{7};
    Control control;
    FlatHost host;
    CLandSceneCamera camera{nullptr, &host};
};

// One notch of the wheel is 120, and a negative turn moves the camera away. The loops turn further
// than the range needs, so the distance must stop exactly at its limits.
TEST_F(LandCameraTest, TheWheelZoomsBetween450And1500AndNotWithCtrl)
{
    for (int i = 0; i < 40; ++i) camera.OnMouseWheel(0, -120, 0, 0);
    EXPECT_EQ(camera.GetDistance(), 1500.0f);
    for (int i = 0; i < 60; ++i) camera.OnMouseWheel(0, 120, 0, 0);
    EXPECT_EQ(camera.GetDistance(), 450.0f);
    EXPECT_EQ(camera.OnMouseWheel(MK_CONTROL, -120, 0, 0), 0);
    EXPECT_EQ(camera.GetDistance(), 450.0f);
}

TEST_F(LandCameraTest, InitViewTakesTheSavedDistanceAndPitchWithinTheirRanges)
{
    // 450 and 1500 themselves are accepted. Anything outside them, NaN included, gives 1000.
    struct Case {
        float saved, distance;
    } cases[] = {{2000, 1000}, {300, 1000}, {450, 450}, {1500, 1500}, {std::nanf(""), 1000}};
    for (const Case& c : cases) {
        SaveRecord(c.saved, -0.5f);
        camera.InitView();
        EXPECT_EQ(camera.GetDistance(), c.distance) << c.saved;
        // The pitch is judged apart from the distance: a refused distance does not cost the saved
        // pitch.
        EXPECT_EQ(camera.GetAngles().x, -0.5f);
    }
    SaveRecord(1000, 1.2f);
    camera.InitView();
    EXPECT_FLOAT_EQ(camera.GetAngles().x, CLandSceneCamera::kStartPitch);
    // Facing +x: the camera stands behind, on the -x side (yaw -pi/2), and
    // the next update does not follow.
    EXPECT_NEAR(camera.GetAngles().y, -1.5707964f, 1e-6f);
    EXPECT_TRUE(camera.IsKeepFollow());
}

TEST_F(LandCameraTest, UpdateStandsBehindTheCharacterAndSavesTheRecord)
{
    SaveRecord(800, -0.3f);
    camera.InitView();
    camera.Update(0.016f);
    // The target is the character at eye height 150 (no model reports one).
    EXPECT_FLOAT_EQ(camera.GetTarget().x, 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetTarget().y, 150.0f);
    EXPECT_FLOAT_EQ(camera.GetTarget().z, 2000.0f);
    const D3DXVECTOR4 eye = camera.GetEye();
    // With a yaw of -pi/2 the whole horizontal part lies along -x. For 800 at pitch -0.3 that is
    // 764.3 back and 236.4 up, so the eye stands near (235.7, 386.4, 2000).
    EXPECT_NEAR(eye.x, 1000.0f - 800.0f * std::cos(0.3f), 0.05f);
    EXPECT_NEAR(eye.y, 150.0f + 800.0f * std::sin(0.3f), 0.05f);
    EXPECT_NEAR(eye.z, 2000.0f, 0.05f);
    EXPECT_EQ(RecordFloat(0), 800.0f);
    EXPECT_EQ(RecordFloat(1), -0.3f);
    EXPECT_FALSE(camera.IsKeepFollow());

    // Without the land controller the camera stays.
    own.SetLandControl(nullptr);
    // The new yaw would shift the eye if Update placed it again, so an unchanged x shows that the
    // update was skipped.
    camera.SetAngles(D3DXVECTOR4(-0.3f, 1.0f, 0, 0), TRUE);
    camera.Update(0.016f);
    EXPECT_EQ(camera.GetEye().x, eye.x);
}

TEST_F(LandCameraTest, ResetViewTurnsBehindTheCharacter)
{
    camera.SetAngles(D3DXVECTOR4(-0.3f, 0.0f, 0, 0), TRUE);
    camera.Update(0.016f);
    ASSERT_EQ(camera.ResetView(), 1);
    // From yaw 0 to -pi/2: |difference| x 1.1666667 + 1.0471976 rad/s.
    EXPECT_NEAR(camera.GetTurnSpeed(), 1.5707964f * 1.1666667f + 1.0471976f, 1e-5f);
    // The speed is about 2.88 rad/s, so a tenth of a second covers some 0.29 of the 1.57 rad:
    // under way, but not there.
    camera.Update(0.1f);
    EXPECT_LT(camera.GetAngles().y, 0.0f);
    EXPECT_GT(camera.GetAngles().y, -1.5707964f);
    for (int i = 0; i < 20; ++i) camera.Update(0.1f);
    EXPECT_NEAR(camera.GetAngles().y, -1.5707964f, 1e-5f);
    // -1 means that no turn is running.
    EXPECT_EQ(camera.GetTurnSpeed(), -1.0f);
}

TEST_F(LandCameraTest, TransitionsMoveAndReturn)
{
    // Ending a transition when none runs leaves the camera FREE.
    camera.EndTransition(500);
    EXPECT_EQ(camera.GetTransitionState(), CLandSceneCamera::FREE);

    camera.SetAngles(D3DXVECTOR4(-0.3f, 0.0f, 0, 0), TRUE);
    camera.Update(0.016f);
    camera.StartTransitionTo(D3DXVECTOR4(1000, 600, 3000, 1), D3DXVECTOR4(1000, 100, 2000, 1), 1000);
    EXPECT_TRUE(camera.IsInTransition());
    // The clock, in milliseconds, and the frame time, in seconds, are always advanced by the same
    // amount. Here 500 of 1000 ms have passed, so the move goes on; the next step makes it 1100
    // and the camera holds.
    clock.Advance(500);
    camera.Update(0.5f);
    EXPECT_EQ(camera.GetTransitionState(), CLandSceneCamera::MOVING);
    clock.Advance(600);
    camera.Update(0.6f);
    EXPECT_EQ(camera.GetTransitionState(), CLandSceneCamera::HOLDING);
    EXPECT_FALSE(camera.IsInTransition());
    EXPECT_FLOAT_EQ(camera.GetEye().z, 3000.0f);
    camera.EndTransition(200);
    EXPECT_EQ(camera.GetTransitionState(), CLandSceneCamera::RETURNING);
    clock.Advance(250);
    camera.Update(0.25f);
    EXPECT_EQ(camera.GetTransitionState(), CLandSceneCamera::FREE);
    // Out-of-range values of a pitch move fall back to the defaults.
    camera.StartTransition(2.0f, 5000.0f, 100);
    clock.Advance(150);
    camera.Update(0.15f);
    // Measured from the character's eye point (1000, 150, 2000). The asked 5000 is beyond the
    // range, so the distance is 1000.
    EXPECT_NEAR(std::sqrt(std::pow(camera.GetEye().x - 1000.0f, 2.0f) + std::pow(camera.GetEye().y - 150.0f, 2.0f) +
                          std::pow(camera.GetEye().z - 2000.0f, 2.0f)),
                1000.0f, 0.5f);
}

TEST_F(LandCameraTest, ASingleCharacterFocusLooksFromInFrontOfIt)
{
    // Id 99 is not in the world, so the second point is made up from the first character's
    // position and facing.
    camera.FocusOnPair(1, 7, 99, 2.0f);
    EXPECT_EQ(camera.GetFocusTimeLeft(), 2.0f);
    // B 300 ahead (+x), far height 150: the eye 300 from A, beyond B.
    const D3DXVECTOR4 eye = camera.GetFocusEye();
    EXPECT_NEAR(std::sqrt(std::pow(eye.x - 1000.0f, 2.0f) + std::pow(eye.y, 2.0f) + std::pow(eye.z - 2000.0f, 2.0f)),
                300.0f, 0.01f);
    EXPECT_GT(eye.x, 1000.0f);
    EXPECT_GT(eye.y, 0.0f);
    // A character not in the world: nothing.
    camera.SetAngles(camera.GetAngles(), TRUE);
    // Here the missing character comes first, and the focus does not start even though 7 exists.
    // Above, a missing second one was allowed.
    camera.FocusOnPair(1, 55, 7, 2.0f);
    EXPECT_EQ(camera.GetFocusTimeLeft(), 0.0f);
}

}  // namespace
