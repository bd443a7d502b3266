// The move marker and the heading indicator on the overlay fixture, their
// models loaded from the generator's tree through a host's resource
// manager: what a walk order and a turn show, how long, and how they spin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "data/fieldobjectlist.h"
#include "draw2d/uitables.h"
#include "game/commands/commandcontroller.h"
#include "game/model/battlestate.h"
#include "hud/overlays/targetmarkers.h"
#include "overlays_fixture.h"
#include "tree_resources.h"

namespace {

constexpr float kPi = 3.14159265f;

using hudtest::TreeFiles;
using MarkerHost = hudtest::TreeResourceHost;

class MarkerTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        models_.SetDevice(&device_);
        models_.SetUsage(D3DUSAGE_WRITEONLY);
        textures_.SetDevice(&device_);
        NewResources();
    }
    // An empty resource cache over the tree.
    void NewResources()
    {
        host_.SetResources(std::make_unique<CResourceManager>());
        ASSERT_EQ(host_.resources->Init(&files_, 7), 1);
        host_.resources->RegisterCreator(0, &textures_);
        host_.resources->RegisterCreator(1, &models_);
        host_.resources->RegisterCreator(2, &motions_);
    }
    void TearDown() override
    {
        manager_.Detach(&scene_);
        host_.SetResources(nullptr);
        OverlayTest::TearDown();
    }
    CMoveTarget* Move() const { return dynamic_cast<CMoveTarget*>(manager_.GetAccessory(ACCESSORY_MOVE_TARGET)); }
    CTurnTarget* Turn() const { return dynamic_cast<CTurnTarget*>(manager_.GetAccessory(ACCESSORY_TURN_TARGET)); }
    // The own character ordered to walk to the point, and the marker shown
    // there.
    void Order(float x, float z)
    {
        const float point[4] = {x, 0.0f, z, 1.0f};
        std::copy(point, point + 4, own_->m_vMoveTarget);
        ShowMoveTarget(point);
    }
    // The marker's heading in degrees, 0 to 360, from its rotation.
    float MarkerDegrees() const
    {
        const D3DXMATRIX& m = Move()->GetWorld();
        float a = std::atan2(-m._13, m._11) * 180.0f / kPi;
        return a < 0.0f ? a + 360.0f : a;
    }
    void Updates(int n, float dt)
    {
        for (int i = 0; i < n; ++i) manager_.Update(dt);
    }

    MarkerHost host_;
    TreeFiles files_;
    CModelDataCreator models_;
    CTextureCreator textures_;
    CMotionDataCreator motions_;
};

constexpr DWORD kMarkers = (1u << ACCESSORY_MOVE_TARGET) | (1u << ACCESSORY_TURN_TARGET);

TEST_F(MarkerTest, AMissingModelTextureOrMotionLeavesTheKindOutAndItsCommandsUnanswered)
{
    struct Case {
        DWORD missing;
        bool move, turn;
    };
    const Case cases[] = {
        {0, true, true},
        {CMoveTarget::kModel, false, true},
        {CMoveTarget::kTextures, false, true},
        {CMoveTarget::kMotion, false, true},
        {CTurnTarget::kModelBase + 5, true, false},
        {CTurnTarget::kTextureBase + 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        NewResources();
        files_.missing.clear();
        if (c.missing) files_.missing[c.missing] = true;
        Attach(kMarkers);
        EXPECT_EQ(Move() != nullptr, c.move);
        EXPECT_EQ(Turn() != nullptr, c.turn);
        const float point[4] = {1, 2, 3, 1};
        EXPECT_EQ(manager_.SendCommand(ACCESSORY_MOVE_TARGET, 0, const_cast<float*>(point)), c.move ? 1 : 0);
        EXPECT_EQ(manager_.SendCommand(ACCESSORY_TURN_TARGET, 2, nullptr), c.turn ? 1 : 0);
        manager_.Detach(&scene_);
    }
}

TEST_F(MarkerTest, ANewerOrderFarAwayOrTheArrivalHidesTheMoveMarker)
{
    Attach(kMarkers);
    ASSERT_NE(Move(), nullptr);
    // The own character stands far from the orders below.
    own_->m_vPosition[0] = -5000.0f;
    struct Case {
        const char* what;
        float nextX;       // where the next order goes (the marker stays at 1000)
        float standX;      // where the own character stands then
        int framesBefore;  // frames of 1/30 s before the check
        bool shown;
    };
    const Case cases[] = {
        {"an order 5 units on keeps it", 1005.0f, -5000.0f, 1, true},
        {"an order 20 units on hides it", 1020.0f, -5000.0f, 1, false},
        {"arrived at once: still shown", 1000.0f, 1000.0f, 1, true},
        {"arrived in its last 0.84: hidden", 1000.0f, 1000.0f, 20, false},
        {"49 units off in its last 0.84: hidden", 1000.0f, 1049.0f, 20, false},
        {"51 units off in its last 0.84: shown", 1000.0f, 1051.0f, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Order(1000.0f, 0.0f);
        EXPECT_FLOAT_EQ(Move()->GetTime(), 1.0f);
        own_->m_vMoveTarget[0] = c.nextX;
        own_->m_vPosition[0] = c.standX;
        Updates(c.framesBefore, 1.0f / 30.0f);
        EXPECT_EQ(Move()->GetTime() > 0.0f, c.shown);
        EXPECT_FLOAT_EQ(Move()->GetPoint().x, 1000.0f);
        own_->m_vPosition[0] = -5000.0f;
    }
}

TEST_F(MarkerTest, TheMoveMarkerSpinsOnceASecondAtItsPointAndGoesAfterAboutThreeSeconds)
{
    Attach(kMarkers);
    ASSERT_NE(Move(), nullptr);
    Order(300.0f, -200.0f);
    Updates(1, 0.01f);
    const float start = MarkerDegrees();
    const D3DXMATRIX& world = Move()->GetWorld();
    EXPECT_FLOAT_EQ(world._41, 300.0f);
    EXPECT_FLOAT_EQ(world._43, -200.0f);
    // Half a second on it faces about the other way; a second on, about the
    // same way again (a turn is 1 / (0.33 x 3) seconds).
    Updates(25, 0.02f);
    EXPECT_NEAR(std::fabs(MarkerDegrees() - start), 180.0f, 6.0f);
    Updates(25, 0.02f);
    const float turned = std::fmod(MarkerDegrees() - start + 360.0f, 360.0f);
    EXPECT_TRUE(turned < 6.0f || turned > 354.0f) << turned;
    // Three seconds of life in all: shown at 2.95 s, gone at 3.05 s.
    Updates(97, 0.02f);
    EXPECT_GT(Move()->GetTime(), 0.0f);
    Updates(5, 0.02f);
    EXPECT_EQ(Move()->GetTime(), 0.0f);
}

TEST_F(MarkerTest, ATurnStepsThreeDegreesAFrameTowardsItsGoalThenShowsOneSecondMore)
{
    Attach(kMarkers);
    ASSERT_NE(Turn(), nullptr);
    const float north[4] = {0, 0, 1, 0}, east[4] = {1, 0, 0, 0}, south[4] = {0, 0, -1, 0}, west[4] = {-1, 0, 0, 0};
    // Half a turn: the goal is in line at once.
    TurnTurnTarget(north, south, 2500, 0);
    EXPECT_FLOAT_EQ(Turn()->GetTurnTimer(), 3.0f);
    Updates(1, 0.5f);
    EXPECT_FLOAT_EQ(Turn()->GetTurnTimer(), -1.0f);
    EXPECT_FLOAT_EQ(Turn()->GetShown().z, -1.0f);

    // A quarter turn to the east: 29 steps (whatever the frame time), the
    // 30th reaches it; the time stands still while turning.
    for (int sense : {0, 1}) {
        SCOPED_TRACE(sense);
        TurnTurnTarget(north, sense == 0 ? east : west, 2500, sense);
        Updates(1, 0.3f);
        // Sense 0 turns from north towards east, sense 1 from north the other
        // way round (towards west first).
        EXPECT_GT(sense == 0 ? Turn()->GetShown().x : -Turn()->GetShown().x, 0.0f);
        Updates(28, 0.3f);
        EXPECT_GT(Turn()->GetTurnTimer(), 0.0f);
        EXPECT_FLOAT_EQ(Turn()->GetTime(), 1.0f);
        Updates(1, 0.3f);
        EXPECT_FLOAT_EQ(Turn()->GetTurnTimer(), -1.0f);
    }
    EXPECT_NEAR(Turn()->GetShown().x, -1.0f, 1e-6f);
    TurnTurnTarget(north, east, 2500, 0);
    Updates(30, 0.01f);
    ASSERT_FLOAT_EQ(Turn()->GetShown().x, 1.0f);
    Updates(9, 0.1f);
    EXPECT_GT(Turn()->GetTime(), 0.0f);
    Updates(2, 0.1f);
    EXPECT_LE(Turn()->GetTime(), 0.0f);
}

TEST_F(MarkerTest, TheIndicatorDrawsSixModelsTwoUnderFlag400AndDropsTheArrowInItsLastHalfSecond)
{
    Attach(kMarkers);
    ASSERT_NE(Turn(), nullptr);
    const float east[4] = {3, 0, 0, 0};
    struct Case {
        bool flag, finished;
        int first, count;
    };
    const Case cases[] = {
        {false, false, 0, 6},
        {true, false, 0, 2},
        {false, true, 1, 5},
        {true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << c.finished);
        own_->SetStateFlags(c.flag ? CTurnTarget::kTwoModelsFlag : 0, c.flag ? 0 : CTurnTarget::kTwoModelsFlag);
        ShowTurnTarget(east, 2500);
        // Shown along the heading, normalised.
        EXPECT_FLOAT_EQ(Turn()->GetShown().x, 1.0f);
        if (c.finished) {
            EndTurnTarget();
            Updates(1, 0.1f);
        }
        int first = -1, count = -1;
        Turn()->GetDrawnModels(&first, &count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(count, c.count);
    }
    // Let go and aged out: nothing is drawn.
    Updates(10, 0.1f);
    int first = -1, count = -1;
    Turn()->GetDrawnModels(&first, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(MarkerTest, TheSpinningMarkerTurnsAQuarterTurnASecondByTheTurnsSenseWithinAHalfTurn)
{
    Attach(kMarkers);
    ASSERT_NE(Turn(), nullptr);
    const float north[4] = {0, 0, 1, 0}, west[4] = {-1, 0, 0, 0};
    ShowTurnTarget(north, 0);
    Updates(5, 0.1f);
    EXPECT_NEAR(Turn()->GetSpin(), kPi / 4.0f, 1e-5f);
    // Sense 1 spins the other way; 2.9 s of it (the turn keeps the
    // indicator shown) is -1.45 pi, kept within a half turn as 0.55 pi.
    TurnTurnTarget(north, west, 0, 1);
    EXPECT_EQ(Turn()->GetSpin(), 0.0f);
    Updates(29, 0.1f);
    EXPECT_GT(Turn()->GetTurnTimer(), 0.0f);
    EXPECT_NEAR(Turn()->GetSpin(), 0.55f * kPi, 1e-4f);
}

}  // namespace

namespace {

// The scope over the command controller's target: a character or a field
// object.
class ScopeTest : public MarkerTest {
protected:
    static constexpr int kOther = 300;
    void SetUp() override
    {
        MarkerTest::SetUp();
        if (HasFatalFailure()) return;
        other_ = Add(kOther, 200.0f, -300.0f);
        ASSERT_NE(other_, nullptr);
        controller_ = std::make_unique<CCommandController>(nullptr, world_.get());
        controller_->Attach(SceneKey());
    }
    void TearDown() override
    {
        manager_.Detach(&scene_);
        if (controller_) controller_->Detach(SceneKey());
        controller_.reset();
        MarkerTest::TearDown();
    }
    CMainScene* SceneKey() { return reinterpret_cast<CMainScene*>(&scene_); }
    CScopeTarget* Scope() const { return dynamic_cast<CScopeTarget*>(manager_.GetAccessory(ACCESSORY_SCOPE_TARGET)); }

    CRyCharacter* other_ = nullptr;
    std::unique_ptr<CCommandController> controller_;
};

TEST_F(ScopeTest, TheScopeMarksATargetCharacterOutsideBalloonsAndBattlesAtItsPlateAnchor)
{
    Attach(1u << ACCESSORY_SCOPE_TARGET | 1u << ACCESSORY_PLATE_BALLOON);
    ASSERT_NE(Scope(), nullptr);
    const D3DXVECTOR4 anchor = GetCharacterHeadAnchor(*other_);
    struct Case {
        const char* name;
        std::function<void(CSeaBattleState&, CLandBattleMembers&)> set;
        int shown;
    } cases[] = {
        {"no target", [this](auto&, auto&) { controller_->SetTarget({}); }, 0},
        {"the character", [](auto&, auto&) {}, 1},
        {"with a balloon", [](auto&, auto&) { ShowBalloon(DWORD(kOther), 0, u"ahoy"); }, 0},
        {"in a sea battle", [](CSeaBattleState& sea, auto&) { sea.Start(1, 1); }, 0},
        {"in a land battle", [](auto&, CLandBattleMembers& land) { land.Start(1); }, 0},
    };
    for (const Case& c : cases) {
        CSeaBattleState sea;
        CLandBattleMembers land;
        controller_->SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(kOther)});
        manager_.Detach(&scene_);
        Attach(1u << ACCESSORY_SCOPE_TARGET | 1u << ACCESSORY_PLATE_BALLOON);
        c.set(sea, land);
        Updates(1, 0.016f);
        EXPECT_EQ(Scope()->GetShown(), c.shown) << c.name;
        if (!c.shown) continue;
        const D3DXMATRIX& m = Scope()->GetWorld();
        EXPECT_FLOAT_EQ(m._41, anchor.x) << c.name;
        EXPECT_FLOAT_EQ(m._42, anchor.y) << c.name;
        EXPECT_FLOAT_EQ(m._43, anchor.z) << c.name;
        // On land no scale.
        EXPECT_FLOAT_EQ(m._11, 1.0f) << c.name;
    }
}

TEST_F(ScopeTest, AFieldObjectIsMarkedOverItsAnchorAndTheSceneKindPicksTheModel)
{
    CCoreFieldObject* object = world_->FindOrCreateFieldObject(40);
    ASSERT_NE(object, nullptr);
    object->m_vPosition[0] = 100.0f;
    object->m_vPosition[1] = 10.0f;
    object->m_vPosition[2] = 50.0f;
    object->m_fZ2 = 80.0f;
    object->m_vDirection[2] = 1.0f;
    controller_->SetTarget({SCommandTarget::KIND_OBJECT, 40});
    // Upright kinds stand on the whole height, the others on 0.6 of it and
    // tilt 30 units forward; kinds with bit 1 are not marked.
    struct Case {
        short kind;
        int shown;
        float y, z;
    } cases[] = {{0, 1, 90.0f, 50.0f}, {1, 1, 58.0f, 80.0f}, {2, 0, 0.0f, 0.0f}, {3, 0, 0.0f, 0.0f}};
    Attach(1u << ACCESSORY_SCOPE_TARGET);
    ASSERT_NE(Scope(), nullptr);
    for (const Case& c : cases) {
        object->m_nKindValue = c.kind;
        Updates(1, 0.016f);
        EXPECT_EQ(Scope()->GetShown(), c.shown) << c.kind;
        if (!c.shown) continue;
        EXPECT_NEAR(Scope()->GetWorld()._41, 100.0f, 1e-3f) << c.kind;
        EXPECT_NEAR(Scope()->GetWorld()._42, c.y, 1e-3f) << c.kind;
        EXPECT_NEAR(Scope()->GetWorld()._43, c.z, 1e-3f) << c.kind;
    }
    // A missing model of the scene's kind leaves the scope out.
    manager_.Detach(&scene_);
    files_.missing[CScopeTarget::kSeaModel] = true;
    NewResources();
    scene_.seaScene = TRUE;
    Attach(1u << ACCESSORY_SCOPE_TARGET);
    EXPECT_EQ(Scope(), nullptr);
    manager_.Detach(&scene_);
    scene_.seaScene = FALSE;
    Attach(1u << ACCESSORY_SCOPE_TARGET);
    EXPECT_NE(Scope(), nullptr);
}

}  // namespace
