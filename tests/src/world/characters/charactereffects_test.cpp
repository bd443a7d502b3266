// The character model's effects over an effect manager with generated effect
// data: shot effects and their sound triggers, state effects with their
// sounds and their end, and the timed events of actions and poses.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "chara_fixture.h"
#include "generated_effects_host.h"
#include "effect_data.h"
#include "engine3d/particles/effectdata.h"
#include "world/characters/charaworld.h"

namespace {

using charatest::CharaFixture;
using charatest::TestOwner;

// Effect rows 123 (the static table's: two sounds at 0 ms) and 260 (the
// first land battle state) on the generated effect data.
class EffectRows : public charatest::GeneratedEffectsHost {
public:
    BOOL GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns]) override
    {
        const std::array<SHORT, 11> data = {117, 2, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        const std::array<SHORT, 11> none = {-1, 0, 0, 0, 0, -1, 0, -1, 0, -1, 0};
        const auto& r = index == 123 || index == 260 ? data : none;
        for (int i = 0; i < kEffectTableColumns; ++i) row[i] = r[static_cast<size_t>(i)];
        return index < static_cast<DWORD>(kEffectTableRows);
    }
};

class CharacterEffectsTest : public CharaFixture {
protected:
    void SetUp() override
    {
        CharaFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(effects_.Init(&device_), 1);
        host_.effects = &effects_;
        model_ = std::make_unique<CRyCharacterModel>();
        Dress(*model_);
        files_.Deliver();
        model_->SetOwner(&owner_);
        model_->Update(0.0f);
    }
    void TearDown() override
    {
        model_.reset();
        effects_.Uninit();
        CharaFixture::TearDown();
    }
    CRyCharaEffects& Effects() { return model_->GetEffects(); }

    EffectRows rows_;
    CEffectManager effects_{&rows_};
    TestOwner owner_;
    CCharaWorldRegistration world_;  // numbers the state effects
    std::unique_ptr<CRyCharacterModel> model_;
};

TEST_F(CharacterEffectsTest, ShotEffectsPlayTheirSoundsAndRestart)
{
    model_->StartShotEffect(123);
    ASSERT_EQ(Effects().GetShotEffects().size(), 1u);
    CEffectObject* first = Effects().GetShotEffects().at(123)->object;
    ASSERT_NE(first, nullptr);
    // The triggers at 0 ms sound in the first update only.
    Effects().UpdateShotEffects(0.1f);
    ASSERT_EQ(host_.sounds.size(), 2u);
    EXPECT_EQ(host_.sounds[0].sound, 823);
    EXPECT_EQ(host_.sounds[1].sound, 824);
    Effects().UpdateShotEffects(0.1f);
    EXPECT_EQ(host_.sounds.size(), 2u);
    // Starting it again restarts it: a new entry from time 0.
    model_->StartShotEffect(123);
    ASSERT_EQ(Effects().GetShotEffects().size(), 1u);
    EXPECT_EQ(Effects().GetShotEffects().at(123)->elapsed, 0.0f);
    Effects().UpdateShotEffects(0.1f);
    EXPECT_EQ(host_.sounds.size(), 4u);
    Effects().StopShotEffect(123);
    EXPECT_TRUE(Effects().GetShotEffects().empty());
    // A hidden model starts none; an id without effect data finishes.
    model_->SetShown(FALSE);
    model_->StartShotEffect(123);
    EXPECT_TRUE(Effects().GetShotEffects().empty());
    model_->SetShown(TRUE);
    model_->StartShotEffect(5);
    Effects().UpdateShotEffects(0.1f);
    EXPECT_TRUE(Effects().GetShotEffects().empty());
}

TEST_F(CharacterEffectsTest, StatesHoldTheirEffectsAndSoundsAndEnd)
{
    host_.freeSlots = 2;
    // Pose 6: state 8, its sound only, at the right hand (frame 19).
    owner_.pose = 6;
    model_->UpdateEffects(0.1f);
    ASSERT_EQ(Effects().GetStates().size(), 1u);
    const CCharaStateEffectPackage& hand = *Effects().GetStates().at(8);
    EXPECT_EQ(hand.object, nullptr);
    ASSERT_EQ(host_.slots.size(), 1u);
    EXPECT_EQ(host_.slots[0]->sound, 521);
    const SModelFrame* frame19 = model_->GetFrame(19);
    EXPECT_FLOAT_EQ(host_.slots[0]->position.x, frame19->world._41);
    EXPECT_FLOAT_EQ(host_.slots[0]->position.y, frame19->world._42);
    // The model hidden: the state ends at once (no effect runs: removed).
    model_->SetShown(FALSE);
    model_->UpdateEffects(0.1f);
    EXPECT_TRUE(Effects().GetStates().empty());
    EXPECT_FALSE(host_.slots[0]->playing);
    EXPECT_EQ(host_.released, 1);

    // A land battle state with its effect: when it ends, the package stays
    // while its effect runs, its sound falling by 10000 a second, for at
    // most five seconds.
    owner_.pose = 0;
    owner_.battleState = 1;
    model_->SetShown(TRUE);
    model_->UpdateEffects(0.1f);
    ASSERT_EQ(Effects().GetStates().size(), 1u);
    const CCharaStateEffectPackage& battle = *Effects().GetStates().at(0);
    ASSERT_NE(battle.object, nullptr);
    ASSERT_EQ(host_.slots.size(), 2u);
    EXPECT_EQ(host_.slots[1]->sound, 1300);
    owner_.battleState = 0;
    model_->UpdateEffects(0.1f);
    ASSERT_EQ(Effects().GetStates().size(), 1u);
    EXPECT_TRUE(battle.ending);
    EXPECT_EQ(host_.slots[1]->level, -1000);
    int updates = 0;
    while (!Effects().GetStates().empty() && updates < 100) {
        model_->UpdateEffects(0.1f);
        ++updates;
    }
    EXPECT_TRUE(Effects().GetStates().empty());
    EXPECT_LE(updates, 50);
    EXPECT_EQ(host_.slots[1]->levels.back() <= -1000, true);
}

TEST_F(CharacterEffectsTest, EventsFireWithinTheFrameAfterTheirTime)
{
    owner_.offset = 0.25f;
    owner_.actionReady = TRUE;
    CMotionEventArray& action = Effects().GetEvents(0);
    action.assign({{1, 500, 900, 9}, {1, 625, 901, 9}, {3, 600, 123, 0}, {2, 550, 902, 2}});
    // Main track at 0.25 s, a frame of 0.125 s: (0.5, 0.625].
    Effects().FireEvents(0.125f, 0.25f);
    ASSERT_EQ(host_.sounds.size(), 1u);
    EXPECT_EQ(host_.sounds[0].sound, 901);
    // At frame 9's rest place (the head, 167 above the feet).
    EXPECT_FLOAT_EQ(host_.sounds[0].at.y, 167.0f);
    EXPECT_EQ(Effects().GetShotEffects().count(123), 1u);
    // Kind 2 needs a right-hand item; the pose's events while no action is
    // ready.
    owner_.actionReady = FALSE;
    Effects().GetEvents(1).assign({{1, 100, 903, 0}});
    Effects().FireEvents(0.2f, -0.2f);
    ASSERT_EQ(host_.sounds.size(), 2u);
    EXPECT_EQ(host_.sounds[1].sound, 903);
    // A pose's row gives its events of kinds 1 to 3 (pose 10: two sounds at
    // the right-hand item).
    model_->SetPoseMotionEvents(10);
    ASSERT_EQ(Effects().GetEvents(1).size(), 2u);
    EXPECT_EQ(Effects().GetEvents(1)[1].ms, 3500);
    model_->SetPoseMotionEvents(0);
    EXPECT_TRUE(Effects().GetEvents(1).empty());
    // Action code -1 empties the action's events.
    model_->SetBodyMotionEvents(-1);
    EXPECT_TRUE(Effects().GetEvents(0).empty());
}

}  // namespace
