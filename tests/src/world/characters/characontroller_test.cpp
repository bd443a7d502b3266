// The own character's controllers: keyboard walking relative to the camera,
// the move queue and position reports on the manual clock, auto-run, ground
// clicks, approach walks, seats, and the sea's rudder and upload queue.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "user/backend.h"
#include "chara_server.h"
#include "charafakes.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "settings/keystate.h"
#include "numbered_messages.h"
#include "scripted_navmesh.h"
#include "test_support.h"
#include "user/winuser.h"
#include "world/characters/characontroller.h"

using charatest::FakeLandModel;
using charatest::FakeWorld;
using charatest::MakeReady;

namespace {

// A flat scene: the camera looks along +z from behind the origin; the pick
// ray of a cursor point (x, y) runs straight down onto the ground point
// (x, 0, y).
class FakeScene : public ICharaControlScene {
public:
    std::vector<SPick> picks;
    std::vector<float> zooms;
    std::vector<std::vector<float>> rotations;

    BOOL GetPickRay(int x, int y, float a[4], float b[4]) override
    {
        a[0] = float(x), a[1] = 1000.0f, a[2] = float(y), a[3] = 1.0f;
        b[0] = float(x), b[1] = -1000.0f, b[2] = float(y), b[3] = 1.0f;
        return TRUE;
    }
    int HitTest(int, int, SPick* out, int maxPicks) override
    {
        int n = 0;
        for (const SPick& p : picks)
            if (n < maxPicks) out[n++] = p;
        return n;
    }
    BOOL IntersectGround(const float a[4], const float b[4], float hit[4], int* kind) override
    {
        if ((a[1] > 0.0f) == (b[1] > 0.0f)) return FALSE;
        const float t = a[1] / (a[1] - b[1]);
        for (int i = 0; i < 3; ++i) hit[i] = a[i] + (b[i] - a[i]) * t;
        hit[3] = 1.0f;
        *kind = 0;
        return TRUE;
    }
    BOOL GetGroundHeight(float, float, float* height) override
    {
        *height = 0.0f;
        return TRUE;
    }
    BOOL GetCamera(float eye[4], float target[4], float* nearDistance) override
    {
        eye[0] = 0, eye[1] = 300, eye[2] = -400, eye[3] = 1;
        target[0] = 0, target[1] = 0, target[2] = 0, target[3] = 1;
        *nearDistance = 10.0f;
        return TRUE;
    }
    void ZoomCamera(float distance) override { zooms.push_back(distance); }
    void RotateCamera(const float angles[4], BOOL) override { rotations.push_back({angles[0], angles[1]}); }
};

class RecordingOverlay : public ICharaControlOverlay {
public:
    std::vector<std::vector<float>> markers, arcs, indicators;
    int hidden = 0;
    std::vector<int> sailCommands;
    RecordingOverlay() { share.SetOverlay(this); }
    CCharaControlShare share;  // the controllers' share of this test, with this overlay
    void ShowMoveTarget(const float p[4]) override { markers.push_back({p[0], p[2]}); }
    void ShowTurnArc(const float d[4], float radius, BOOL side) override
    {
        arcs.push_back({d[0], d[2], radius, side ? 1.0f : 0.0f});
    }
    void ShowHeadingIndicator(const float d[4], float radius) override { indicators.push_back({d[0], d[2], radius}); }
    void HideTurnIndicator() override { ++hidden; }
    void SailPanelCommand(int command) override { sailCommands.push_back(command); }
};

// Holds keys down for the key state tracker while it lives: reported down,
// then seen by one frame step, so they read as pressed for that frame.
struct HeldKeys {
    std::vector<int> keys;
    explicit HeldKeys(std::vector<int> vks) : keys(std::move(vks))
    {
        for (int vk : keys) GetKeyStates().OnKeyStateDown(UINT(vk));
        GetKeyStates().UpdateKeyStates();
    }
    ~HeldKeys()
    {
        for (int vk : keys) GetKeyStates().OnKeyStateUp(UINT(vk));
    }
};

struct ControllerFixture : ::testing::Test {
    testsupport::FakeClock clock{100000};
    CDataContext data;
    // The own character's requests go to the test game server.
    charatest::CharaServer server;
    FakeWorld world{&server.sock};
    FakeScene scene;
    RecordingOverlay overlay;
    CKeyStates keys;
    FakeLandModel model;
    CRyCharacter own{7};

    void SetUp() override
    {
        ASSERT_TRUE(server.Connect());
        own.SetOwnCharacter(TRUE);
        MakeReady(own, CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
        world.SetOwnId(7);
        world.Show(own);
        const float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
        own.SetPlacement(p, f);
    }
    CCharaControllerLand& Land()
    {
        auto* land = static_cast<CCharaControllerLand*>(own.CreateController(CCharaController::KIND_LAND));
        land->SetScene(&scene);
        return *land;
    }
    std::vector<int> SentKinds()
    {
        std::vector<int> kinds;
        for (const auto& s : server.Moves()) kinds.push_back(s.kind);
        return kinds;
    }
};

TEST(CharaControllerTable, DirectionIndexesFollowTheSixteenEntryTable)
{
    // Bits: forward 1, left 2, right 4, back 8.
    const int expected[16] = {8, 0, 1, 2, 3, 4, 1, 2, 5, 0, 6, 1, 7, 0, 0, 0};
    for (int bits = 0; bits < 16; ++bits) EXPECT_EQ(CCharaControllerLand::DirectionIndex(bits), expected[bits]) << bits;
}

TEST_F(ControllerFixture, KeyboardWalkingTurnsTheCameraViewByTheKeys)
{
    GetClientFlags().SetFlags(0x4000);
    struct Case {
        std::vector<int> vks;
        float x, z;  // expected walk direction (camera looks along +z; left is -x)
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{VK_UP, VK_LEFT, VK_RIGHT}, -h, h},  // 45 degrees left
        {{VK_UP, VK_DOWN}, 0.0f, 1.0f},       // straight ahead
        {{VK_LEFT, VK_RIGHT}, -1.0f, 0.0f},   // 90 degrees left
        {{VK_DOWN, VK_RIGHT}, h, -h},         // back and right: -135 degrees
    };
    for (const Case& c : cases) {
        CCharaControllerLand& land = Land();
        server.Clear();
        HeldKeys held(c.vks);
        land.OnFrame(0.016f, TRUE, TRUE);
        ASSERT_TRUE(own.IsMoving());
        EXPECT_NEAR(own.m_vGoalFacing[0], c.x, 1e-4f);
        EXPECT_NEAR(own.m_vGoalFacing[2], c.z, 1e-4f);
        // The target lies 3200 ahead and the move went out at once.
        EXPECT_NEAR(own.m_vMoveTarget[0], 3200.0f * c.x, 0.1f);
        EXPECT_NEAR(own.m_vMoveTarget[2], 3200.0f * c.z, 0.1f);
        ASSERT_EQ(SentKinds(), std::vector<int>{1});
        EXPECT_FLOAT_EQ(server.Moves()[0].speed, 400.0f);
        own.DeleteController();
        own.StopMove();
        clock.Advance(1000);
    }
}

TEST_F(ControllerFixture, LeftAndRightTurnTheCameraWithoutTheSideWalkFlag)
{
    CCharaControllerLand& land = Land();
    HeldKeys held({VK_LEFT});
    land.OnFrame(0.5f, TRUE, TRUE);
    EXPECT_FALSE(own.IsMoving());
    EXPECT_TRUE(server.Moves().empty());
    ASSERT_EQ(scene.rotations.size(), 1u);
    EXPECT_NEAR(scene.rotations[0][1], 30.0f * 0.017453292f, 1e-6f);
    EXPECT_EQ(scene.rotations[0][0], 0.0f);
}

TEST_F(ControllerFixture, HoldingAKeyOverASecondRunsAndReleasingStopsAndReports)
{
    CCharaControllerLand& land = Land();
    {
        HeldKeys held({VK_UP});
        for (int i = 0; i < 10; ++i) land.OnFrame(0.1f, TRUE, TRUE);
        EXPECT_FLOAT_EQ(own.m_fTargetSpeed, 400.0f);
        land.OnFrame(0.1f, TRUE, TRUE);
        EXPECT_FLOAT_EQ(own.m_fTargetSpeed, 560.0f);
    }
    land.OnFrame(0.1f, TRUE, TRUE);
    EXPECT_FALSE(own.IsMoving());
    EXPECT_EQ(SentKinds().back(), 2);
    EXPECT_EQ(land.m_fWalkTimer, -1.0f);
}

TEST_F(ControllerFixture, ClicksWithin500MsQueueTheSecondMoveAndReportsComeOnceASecond)
{
    CCharaControllerLand& land = Land();
    land.OnLButtonDown(0, 100, 500, scene);
    ASSERT_EQ(SentKinds(), std::vector<int>{1});
    EXPECT_FLOAT_EQ(server.Moves()[0].v[2], 500.0f);
    EXPECT_EQ(overlay.markers.size(), 1u);
    clock.Advance(200);
    land.OnLButtonDown(0, 300, 800, scene);
    EXPECT_EQ(server.Moves().size(), 1u);
    clock.Advance(299);
    land.OnFrame(0.016f, FALSE, TRUE);
    EXPECT_EQ(server.Moves().size(), 1u);
    clock.Advance(1);
    land.OnFrame(0.016f, FALSE, TRUE);
    ASSERT_EQ(SentKinds(), (std::vector<int>{1, 1}));
    EXPECT_FLOAT_EQ(server.Moves()[1].v[0], 300.0f);
    EXPECT_FLOAT_EQ(server.Moves()[1].v[2], 800.0f);

    // Walking: reports at most once a second.
    server.Clear();
    for (int i = 0; i < 30; ++i) {
        own.UpdateMovement(0.1f);
        clock.Advance(100);
    }
    int reports = 0;
    for (int k : SentKinds()) reports += k == 31;
    EXPECT_GE(reports, 2);
    EXPECT_LE(reports, 3);
}

TEST_F(ControllerFixture, CtrlClickWalksEvenOnACharacterAndAClickOnTheSpotDoesNot)
{
    CCharaControllerLand& land = Land();
    CRyCharacter other{0x2000001};
    MakeReady(other);
    world.Show(other);
    scene.picks = {{0, other.GetId()}};
    land.OnLButtonDown(MK_CONTROL, 40, 600, scene);
    ASSERT_EQ(SentKinds(), std::vector<int>{1});
    EXPECT_FLOAT_EQ(server.Moves()[0].v[2], 600.0f);
    // A ground point under the character itself is no target.
    scene.picks.clear();
    clock.Advance(1000);
    own.StopMove();
    server.Clear();
    land.OnLButtonDown(0, 0, 0, scene);
    EXPECT_TRUE(server.Moves().empty());
}

TEST_F(ControllerFixture, AClickBeyondTheMeshWalksToTheLastVisiblePointBeforeTheBoundary)
{
    CCharaControllerLand& land = Land();
    // The mesh ends at z = 1000.
    testsupport::ScriptedNavMesh mesh({{-100000.0f, -100000.0f, 100000.0f, 1000.0f}});
    float target[4], direction[4];
    ASSERT_TRUE(land.ClickToGround(0, 1500, target, direction));
    EXPECT_NEAR(target[2], 999.0f, 1e-3f);
    EXPECT_NEAR(direction[2], 999.0f, 1e-3f);
    EXPECT_EQ(direction[1], 0.0f);
}

TEST_F(ControllerFixture, AutoRunThatNeitherMovesNorTurnsStopsAfterASecond)
{
    CCharaControllerLand& land = Land();
    land.OnMButtonDown(0, 0, 0, scene);
    EXPECT_EQ(land.m_nAutoRun, 3);
    ASSERT_EQ(SentKinds(), std::vector<int>{1});
    // Nothing moves the character: after more than 1000 ms it stops.
    land.OnFrame(0.016f, FALSE, TRUE);
    clock.Advance(1000);
    land.OnFrame(0.016f, FALSE, TRUE);
    EXPECT_EQ(land.m_nAutoRun & 1, 1);
    clock.Advance(1);
    land.OnFrame(0.016f, FALSE, TRUE);
    EXPECT_EQ(land.m_nAutoRun, 0);
    EXPECT_EQ(SentKinds().back(), 2);
}

TEST_F(ControllerFixture, ACharacterInApproachRangeIsWalkedToBetweenTheInnerAndOuterDistances)
{
    // Field class 1: the player's ranges of characters, interaction 200 and
    // approach 1000.
    data.GetClientFlags().SetRangeValue(4, 20);
    data.GetClientFlags().SetRangeValue(6, 100);
    CCharaControllerLand& land = Land();
    CRyCharacter other{0x2000001};
    MakeReady(other);
    const float p[4] = {0, 0, 700, 1}, f[4] = {0, 0, -1, 0};
    other.SetPlacement(p, f);
    EXPECT_EQ(land.GetCharacterRange(other), 2);
    const POINT click{0, 700};
    land.ActOnCharacter(other, &click, FALSE);
    ASSERT_TRUE(own.IsMoving());
    const float d = 700.0f - own.m_vMoveTarget[2];
    EXPECT_GE(d, 0.4f * 200.0f);
    EXPECT_LE(d, 200.0f);
    EXPECT_NEAR(own.m_vGoalFacing[2], 1.0f, 1e-5f);
    // Far: walked toward without a click position does nothing.
    other.m_vPosition[2] = 2500.0f;
    EXPECT_EQ(land.GetCharacterRange(other), 3);
    CCharaControllerPort port(own);
    EXPECT_EQ(port.GetCharacterRange(other), 0);
}

TEST_F(ControllerFixture, SeatsAndPosesGoThroughTheController)
{
    own.AttachLandModel(&model);
    model.hasByte9 = TRUE;
    model.byte9 = 1;  // the body forbids seats
    static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({2301});
    data.SetGameMessageMap(0, messages);
    CCharaControllerLand& land = Land();
    own.RequestPose(3);
    // Game message 2301 as a system line of the chat.
    ASSERT_EQ(world.outlets.calls.size(), 1u);
    EXPECT_EQ(world.outlets.calls[0].rfind("line 10/63 2301:", 0), 0u) << world.outlets.calls[0];
    EXPECT_EQ(own.m_nRequestedPose, 0);
    // A pose request while walking stops and reports first.
    land.OnLButtonDown(0, 0, 900, scene);
    ASSERT_TRUE(own.IsMoving());
    server.Clear();
    own.RequestPose(2);
    EXPECT_FALSE(own.IsMoving());
    EXPECT_EQ(SentKinds(), std::vector<int>{2});
    EXPECT_EQ(own.m_nRequestedPose, 2);
    own.DetachLandModel();
}

TEST_F(ControllerFixture, SeaRudderQueuesTheHeadingOnReleaseAfterAPendingSteerPoint)
{
    auto& sea = *static_cast<CCharaControllerSea*>(own.CreateController(CCharaController::KIND_SEA));
    sea.SetScene(&scene);
    // A steer point goes out at once (the first upload is never held back).
    const float point[4] = {0, 0, 5000, 1};
    sea.QueueSteer(point);
    ASSERT_EQ(SentKinds(), std::vector<int>{21});
    {
        HeldKeys held({VK_LEFT});
        for (int i = 0; i < 3; ++i) sea.OnFrame(0.016f, TRUE, TRUE);
    }
    EXPECT_TRUE(sea.m_bRudder);
    ASSERT_EQ(overlay.indicators.size(), 3u);
    EXPECT_EQ(overlay.indicators[2][2], 2500.0f);
    clock.Advance(100);
    sea.OnFrame(0.016f, TRUE, TRUE);
    EXPECT_FALSE(sea.m_bRudder);
    EXPECT_EQ(overlay.hidden, 1);
    EXPECT_EQ(server.Moves().size(), 1u);
    clock.Advance(400);
    sea.OnFrame(0.016f, TRUE, TRUE);
    EXPECT_EQ(server.Moves().size(), 1u);
    clock.Advance(1);
    sea.OnFrame(0.016f, TRUE, TRUE);
    ASSERT_EQ(SentKinds(), (std::vector<int>{21, 22}));
    // Three frames of 4 degrees to the left: the heading that went out, and
    // the server's 2-degree step of it.
    const float a = 3.0f * 0.06981317f;
    EXPECT_NEAR(sea.m_dir.m_v[0], -std::sin(a), 1e-5f);
    EXPECT_NEAR(sea.m_dir.m_v[2], std::cos(a), 1e-5f);
    const float step = 2.0f * 0.017453292f;
    const float* heard = server.Moves()[1].v;
    EXPECT_NEAR(std::atan2(-heard[0], heard[2]), a, step);
}

TEST_F(ControllerFixture, SteerAndHeadingPendingTogetherGoOldestFirst)
{
    auto& sea = *static_cast<CCharaControllerSea*>(own.CreateController(CCharaController::KIND_SEA));
    const float first[4] = {0, 0, 1, 0};
    sea.QueueDirection(first);
    ASSERT_EQ(SentKinds(), std::vector<int>{22});
    clock.Advance(100);
    const float dir[4] = {1, 0, 0, 0}, point[4] = {300, 0, 0, 1};
    sea.QueueDirection(dir);
    clock.Advance(10);
    sea.QueueSteer(point);
    clock.Advance(391);
    sea.FlushUploads();
    EXPECT_EQ(SentKinds(), (std::vector<int>{22, 22}));
    clock.Advance(500);
    sea.FlushUploads();
    EXPECT_EQ(SentKinds(), (std::vector<int>{22, 22}));
    clock.Advance(1);
    sea.FlushUploads();
    EXPECT_EQ(SentKinds(), (std::vector<int>{22, 22, 21}));
}

TEST_F(ControllerFixture, SailPanelKeysAtSea)
{
    auto& sea = *static_cast<CCharaControllerSea*>(own.CreateController(CCharaController::KIND_SEA));
    sea.SetScene(&scene);
    for (int vk : {VK_INSERT, VK_DELETE}) {
        {
            HeldKeys held({vk});
            sea.OnFrame(0.016f, TRUE, TRUE);
        }
        sea.OnFrame(0.016f, TRUE, TRUE);
    }
    EXPECT_EQ(overlay.sailCommands, (std::vector<int>{2, 3}));
    world.chatActive = TRUE;
    {
        HeldKeys held({VK_INSERT});
        sea.OnFrame(0.016f, TRUE, TRUE);
    }
    EXPECT_EQ(overlay.sailCommands, (std::vector<int>{2, 3}));
}

}  // namespace

namespace {

TEST_F(ControllerFixture, AGuardedShipTurnsWithoutTheTurnArcUnlessABattleRuns)
{
    auto& sea = *static_cast<CCharaControllerSea*>(own.CreateController(CCharaController::KIND_SEA));
    // The protection switch is the game core's, on a data context of the
    // test's own.
    CDataContext context;
    CGameCore core;
    context.SetGameCore(&core);
    core.SetCurrentAreaKind(0);
    core.SetProtectionSwitch(1);
    own.m_dwProtection = 1;
    ASSERT_TRUE(own.IsGuarded());
    // A double click on the sea ahead and to the right: the heading goes,
    // the arc does not show.
    sea.OnLButtonDblClk(0, 3000, 0, scene);
    ASSERT_EQ(SentKinds(), std::vector<int>{22});
    EXPECT_TRUE(overlay.arcs.empty());
    world.sea.Start(1, 1);
    clock.Advance(501);
    sea.OnLButtonDblClk(0, 3000, 0, scene);
    EXPECT_EQ(SentKinds(), (std::vector<int>{22, 22}));
    // From +z toward +x the y of facing x direction is positive: the side
    // flag is clear.
    ASSERT_EQ(overlay.arcs.size(), 1u);
    EXPECT_EQ(overlay.arcs[0], (std::vector<float>{1.0f, 0.0f, 2500.0f, 0.0f}));
    // Not guarded without the switch.
    core.SetProtectionSwitch(0);
    EXPECT_FALSE(own.IsGuarded());
    core.SetProtectionSwitch(1);
    context.SetGameCore(nullptr);
    EXPECT_FALSE(own.IsGuarded()) << "no game core, no switch";
}

}  // namespace
