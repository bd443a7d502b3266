// The character model's controller over the generator's figure: motions and
// their tables, the phase kept across a change, expressions and blinking,
// the overlay, the head turning toward a look target, and footsteps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chara_fixture.h"
#include "win32/crt_rand.h"
#include "world/characters/charatables.h"

namespace {

using charatest::CharaFixture;
using charatest::TestOwner;

constexpr float kDegree = 3.14159265f / 180.0f;

class ControllerTest : public CharaFixture {
protected:
    void SetUp() override
    {
        CharaFixture::SetUp();
        if (HasFatalFailure()) return;
        Dress(model_);
        files_.Deliver();
        model_.Update(0.0f);
    }
    void TearDown() override
    {
        model_.SetOwner(nullptr);
        model_.~CRyCharacterModel();
        new (&model_) CRyCharacterModel;
        CharaFixture::TearDown();
    }
    CRyCharacterModelController& Controller() { return model_.GetModelController(); }
    static float Angle(const D3DXQUATERNION& q) { return 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))); }
    D3DXVECTOR4 Head()
    {
        const SModelFrame* head = model_.GetFrame(9);
        return D3DXVECTOR4(head->world._41, head->world._42, head->world._43, 1.0f);
    }

    CRyCharacterModel model_;
};

TEST(CharacterMotionTablesTest, LookupsOutsideTheTablesAnswerNone)
{
    const struct {
        int body, motion, variant, number;
    } motions[] = {
        {0, 0, 0, 0x100}, {1, 1, 0, 0x101}, {100, 0, 0, -1}, {0, -1, 0, -1},
        {0, 119, 0, -1},  {0, 0, 6, -1},    {210, 0, 0, -1}, {250, 0, 0, -1},
    };
    for (const auto& c : motions) EXPECT_EQ(GetBodyMotionNumber(c.body, c.motion, c.variant), c.number) << c.body;
    // The expression table has rows for body rows 0 to 20 only.
    EXPECT_EQ(GetExpressionMotionNumber(0, 0), 0);
    EXPECT_EQ(GetExpressionMotionNumber(110, 0), 20);
    EXPECT_EQ(GetExpressionMotionNumber(200, 0), -1);
    EXPECT_EQ(GetExpressionMotionNumber(0, -1), -1);
    EXPECT_EQ(GetExpressionMotionNumber(0, 8), -1);
    EXPECT_EQ(GetMotionChainEntry(0).hold, 1);
    EXPECT_EQ(GetMotionChainEntry(0).expression, 1);
    EXPECT_EQ(GetMotionChainEntry(3).next, 4);
    EXPECT_EQ(GetMotionChainEntry(200).next, -1);
}

TEST_F(ControllerTest, MotionsPhaseAndTheSameIdTwice)
{
    Controller().PlayMotion(&model_, 1, FALSE, FALSE);
    model_.Update(0.5f);
    EXPECT_FLOAT_EQ(Controller().GetCurrent().time, 0.5f);
    // The same id: nothing restarts.
    Controller().PlayMotion(&model_, 1, TRUE, FALSE);
    EXPECT_FLOAT_EQ(Controller().GetCurrent().time, 0.5f);
    EXPECT_EQ(Controller().GetBlendSource().motion, nullptr);
    // Keep phase: 0.5 s into the 40-frame walk is 0.75 s into the 60-frame
    // stand; with blend the walk fades out over 0.3 s.
    Controller().PlayMotion(&model_, 0, TRUE, TRUE);
    EXPECT_EQ(Controller().GetMotionId(), 0);
    EXPECT_FLOAT_EQ(Controller().GetCurrent().time, 0.75f);
    EXPECT_NE(Controller().GetBlendSource().motion, nullptr);
    EXPECT_FLOAT_EQ(Controller().GetBlendTime(), 0.3f);
    // A motion the body lacks plays its next one (3 leads to 4), which
    // becomes current; one without a next motion plays none.
    Controller().PlayMotion(&model_, 3, FALSE, FALSE);
    EXPECT_EQ(Controller().GetMotionId(), 4);
    EXPECT_NE(Controller().GetCurrent().motion, nullptr);
    Controller().PlayMotion(&model_, 7, FALSE, FALSE);
    EXPECT_EQ(Controller().GetMotionId(), 7);
    EXPECT_EQ(Controller().GetCurrent().motion, nullptr);
}

TEST_F(ControllerTest, NoMotionBlinks)
{
    crt_srand(1);
    Controller().PlayMotion(&model_, 1, FALSE, FALSE);
    Controller().PlayMotion(&model_, -1, FALSE, FALSE);
    EXPECT_EQ(Controller().GetCurrent().motion, nullptr);
    EXPECT_EQ(Controller().GetExpressionIndex(), 1);
    ASSERT_NE(Controller().GetExpressionMotion().motion, nullptr);
    // Row 1 moves between frames 0 and 3 now and then (every 5 s or so).
    int closed = 0, opened = 0, last = Controller().GetExpressionFrame();
    for (int i = 0; i < 60 * 30; ++i) {
        model_.Update(1.0f / 60.0f);
        const int frame = Controller().GetExpressionFrame();
        if (frame != last) (frame == 3 ? closed : opened)++;
        last = frame;
        EXPECT_TRUE(frame == 0 || frame == 3) << frame;
    }
    EXPECT_GE(closed, 2);
    EXPECT_LE(closed, 30);
    EXPECT_GE(opened, closed - 1);
}

TEST_F(ControllerTest, TheOverlayFadesAndEnds)
{
    TestOwner owner;
    model_.SetOwner(&owner);
    Controller().PlayMotion(&model_, 0, FALSE, FALSE);
    Controller().PlayOverlayMotion(&model_, 1, TRUE);
    EXPECT_FLOAT_EQ(Controller().GetOverlayFade(), 0.3f);
    EXPECT_NEAR(Controller().GetOverlayLength(), 40.0f / 60.0f, 1e-5f);
    Controller().PlayOverlayMotion(&model_, 1, FALSE);
    EXPECT_FLOAT_EQ(Controller().GetOverlayFade(), 0.3f);
    for (int i = 0; i < 60 && owner.overlayEnded.empty(); ++i) model_.Update(1.0f / 30.0f);
    ASSERT_EQ(owner.overlayEnded.size(), 1u);
    EXPECT_EQ(owner.overlayEnded[0], 1);
    EXPECT_EQ(Controller().GetOverlayId(), -1);
    EXPECT_EQ(Controller().GetOverlayTrack().motion, nullptr);
}

// An overlay the body has no motion for (7) ends at the next update, as an
// overlay that played does: the action it stands for must not stay busy.
TEST_F(ControllerTest, AnOverlayWithoutMotionEndsAtTheNextUpdate)
{
    TestOwner owner;
    model_.SetOwner(&owner);
    Controller().PlayMotion(&model_, 0, FALSE, FALSE);
    Controller().PlayOverlayMotion(&model_, 7, TRUE);
    EXPECT_EQ(Controller().GetOverlayId(), 7);
    EXPECT_EQ(Controller().GetOverlayTrack().motion, nullptr);
    model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.overlayEnded, std::vector<int>{7});
    EXPECT_EQ(Controller().GetOverlayId(), -1);
    model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.overlayEnded.size(), 1u);
}

// A body motion the body has no motion for ends at the next update when it
// does not hold (7), as one that played ends at its last frame; one that
// holds never ends. Without the end a land
// battle's attack left the own character busy for good, and it could no
// longer be moved or pick anyone.
TEST_F(ControllerTest, AMissingMotionEndsAtTheNextUpdateUnlessItHolds)
{
    TestOwner owner;
    model_.SetOwner(&owner);
    Controller().PlayMotion(&model_, 7, FALSE, FALSE);
    EXPECT_EQ(Controller().GetCurrent().motion, nullptr);
    EXPECT_TRUE(owner.ended.empty());
    model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.ended, std::vector<int>{7});
    model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.ended.size(), 1u);
    // Played again after another: it ends again; a motion that played is
    // not cut short.
    Controller().PlayMotion(&model_, 1, FALSE, FALSE);
    Controller().PlayMotion(&model_, 7, FALSE, FALSE);
    model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.ended, (std::vector<int>{7, 7}));
    Controller().PlayMotion(&model_, 0, FALSE, FALSE);
    ASSERT_NE(Controller().GetCurrent().motion, nullptr);
    for (int i = 0; i < 10; ++i) model_.Update(1.0f / 30.0f);
    EXPECT_EQ(owner.ended.size(), 2u);
    // Motions the body lacks: one that does not hold (10) ends, holding
    // ones (46, 84) stay.
    const struct {
        int motion;
        bool ends;
    } cases[] = {{10, true}, {46, false}, {84, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motion);
        Controller().PlayMotion(&model_, -1, FALSE, FALSE);
        owner.ended.clear();
        Controller().PlayMotion(&model_, c.motion, FALSE, FALSE);
        ASSERT_EQ(Controller().GetCurrent().motion, nullptr);
        for (int i = 0; i < 3; ++i) model_.Update(1.0f / 30.0f);
        EXPECT_EQ(owner.ended, c.ends ? std::vector<int>{c.motion} : std::vector<int>{});
    }
}

// The land battle's actions (the attacks of each strength, the hit, the
// reactions, the win and the counter) play the figure's blow, flinch and
// cheer: each action's motion is there, lasts past the action's last timed
// cue, and carries the frame it is about (the right hand for a blow, the
// head for a flinch, the left hand for the cheer) well away from where it
// rests. Without them a duel's blow was not seen at all.
TEST_F(ControllerTest, TheLandBattleActionsPlayTheFiguresBlowFlinchAndCheer)
{
    constexpr DWORD kHead = 9, kLeftHand = 14, kRightHand = 19;
    const struct {
        int action;
        DWORD frame;
        float reach;
    } cases[] = {
        {0, kRightHand, 60.0f},  {36, kRightHand, 60.0f}, {37, kRightHand, 60.0f}, {1, kRightHand, 60.0f},
        {38, kRightHand, 60.0f}, {39, kRightHand, 60.0f}, {43, kRightHand, 60.0f}, {4, kHead, 15.0f},
        {5, kHead, 15.0f},       {40, kHead, 15.0f},      {41, kHead, 15.0f},      {42, kLeftHand, 80.0f},
    };
    auto at = [this](DWORD frame) {
        const SModelFrame* f = model_.GetFrame(frame);
        return D3DXVECTOR4(f->world._41, f->world._42, f->world._43, 1.0f);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const SCharaActionRow* row = GetCharaActionRow(c.action);
        ASSERT_NE(row, nullptr);
        Controller().PlayMotion(&model_, -1, FALSE, FALSE);
        model_.Update(0.0f);
        const D3DXVECTOR4 rest = at(c.frame);
        Controller().PlayMotion(&model_, row->firstMotion, FALSE, FALSE);
        const CMotionData* data = Controller().GetCurrent().GetMotionData();
        ASSERT_NE(data, nullptr);
        int lastCue = 0;
        for (const SCharaTimedEvent& e : row->events)
            if (e.kind >= 0) lastCue = std::max(lastCue, e.ms);
        EXPECT_GE(data->GetLength(), std::max(0.5f, lastCue / 1000.0f));
        float farthest = 0.0f;
        for (float t = 0.0f; t < data->GetLength(); t += 1.0f / 30.0f) {
            model_.Update(1.0f / 30.0f);
            const D3DXVECTOR4 p = at(c.frame);
            farthest = std::max(farthest, std::hypot(p.x - rest.x, p.y - rest.y, p.z - rest.z));
        }
        EXPECT_GT(farthest, c.reach);
    }
}

TEST_F(ControllerTest, TheHeadTurnsWithinItsLimitsAndSpeed)
{
    TestOwner owner;
    model_.SetOwner(&owner);
    model_.Update(0.0f);
    const D3DXVECTOR4 head = Head();
    owner.hasTarget = true;
    const struct {
        const char* name;
        D3DXVECTOR4 offset;
        float seconds, angle;
    } cases[] = {
        // Straight above: 15 degrees of pitch; straight below: 30.
        {"above", {0.0f, 500.0f, 0.0f, 0.0f}, 1.0f, 15.0f},
        {"below", {0.0f, -500.0f, 0.0f, 0.0f}, 1.0f, 30.0f},
        // Behind (more than 120 degrees): ignored.
        {"behind", {-500.0f, 0.0f, 10.0f, 0.0f}, 1.0f, 0.0f},
        // 40 degrees aside: at most pi rad/s, so 18 degrees after 0.1 s...
        {"aside, a tenth", {500.0f * std::cos(40 * kDegree), 0.0f, 500.0f * std::sin(40 * kDegree), 0.0f}, 0.1f, 18.0f},
        // ...and 90 degrees aside is limited to 45.
        {"side", {0.0f, 0.0f, 500.0f, 0.0f}, 1.0f, 45.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Controller().Reset();
        owner.target = D3DXVECTOR4(head.x + c.offset.x, head.y + c.offset.y, head.z + c.offset.z, 1.0f);
        model_.Update(c.seconds);
        EXPECT_NEAR(Angle(Controller().GetLookRotation()) / kDegree, c.angle, 0.05f);
    }
    // Without a target the head comes back.
    owner.hasTarget = false;
    for (int i = 0; i < 10; ++i) model_.Update(0.1f);
    EXPECT_FLOAT_EQ(Controller().GetLookRotation().w, 1.0f);
}

TEST_F(ControllerTest, FootstepsOfTheOwnCharacterWhenAFootComesDown)
{
    TestOwner owner;
    model_.SetOwner(&owner);
    Controller().PlayMotion(&model_, 1, FALSE, FALSE);
    for (int i = 0; i < 60; ++i) model_.Update(1.0f / 30.0f);
    EXPECT_TRUE(host_.footsteps.empty());
    owner.own = TRUE;
    for (int i = 0; i < 60; ++i) model_.Update(1.0f / 30.0f);
    // Two seconds of a two-thirds-of-a-second cycle in which both feet
    // come down twice together: six steps on ground kind 0 (sound index 0).
    EXPECT_EQ(host_.footsteps.size(), 6u);
    for (int index : host_.footsteps) EXPECT_EQ(index, 0);
    // Standing still lifts no foot (once both are down).
    Controller().PlayMotion(&model_, 0, FALSE, FALSE);
    model_.Update(1.0f / 30.0f);
    host_.footsteps.clear();
    for (int i = 0; i < 60; ++i) model_.Update(1.0f / 30.0f);
    EXPECT_TRUE(host_.footsteps.empty());
    EXPECT_EQ(CRyCharacterModelController::GetFootstepIndex(2, 3), 7);
    EXPECT_EQ(CRyCharacterModelController::GetFootstepIndex(5, 3), 0xFFFF);
}

}  // namespace
