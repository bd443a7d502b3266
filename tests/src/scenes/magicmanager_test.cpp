// The magic manager: effect identifiers of spells and hits, the timed
// scripts and what their events reach (state effects, numbers over the
// character, the main scene's camera director), and the scene binding.
#include "scenes/magicmanager.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "../game/affairs/affair_test_util.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"

namespace {

using affairtest::AffairFixture;

TEST(MagicEffectIds, SpellAndHitTypesMapToTheirRows)
{
    const struct {
        int type, value;
        EEffectID hit;
    } hits[] = {{300, 0, 116}, {300, 5, 117}, {300, 11, 118}, {300, 12, 118}, {301, 0, 119}, {304, 0, 122},
                {400, 0, 165}, {412, 0, 177}, {413, 7, 273},  {414, 0, 178},  {415, 0, 179}, {299, 0, 273}};
    for (const auto& h : hits) EXPECT_EQ(HitTypeToEffectID(h.type, h.value), h.hit) << h.type << " " << h.value;
    for (int type = 400; type <= 415; ++type) EXPECT_EQ(MagicTypeToEffectID(type), 123 + type - 400);
    EXPECT_EQ(MagicTypeToEffectID(399), kNoEffect);
    EXPECT_EQ(MagicTypeToEffectID(416), kNoEffect);
    // Every script starts with its own state effect.
    for (EEffectID id : {116, 122, 123, 138, 165, 179}) {
        const SMagicEvent* events = CMagicEventMap::Instance().Lookup(id);
        ASSERT_NE(events, nullptr) << id;
        EXPECT_EQ(events->records[0].type, MAGIC_STATE_EFFECT);
        EXPECT_EQ(events->records[0].parameter, static_cast<DWORD>(id));
    }
    EXPECT_EQ(CMagicEventMap::Instance().Lookup(139), nullptr);
}

class MagicTest : public AffairFixture {
protected:
    // Numbers with their colour words.
    class Outlets : public affairtest::RecordingOutlets {
    public:
        void ShowPopNumber(DWORD chara, int value, DWORD colour, float) override
        {
            char text[64];
            std::snprintf(text, sizeof(text), "number %lu %d %08lX", static_cast<unsigned long>(chara), value,
                          static_cast<unsigned long>(colour));
            calls.push_back(text);
        }
    };
    MagicTest()
    {
        stack.SetOutlets(&numbers);
        stack.SetCues(&numbers);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(numbers.calls);
        return calls;
    }
    Outlets numbers;
    // The test's own magic manager: every test starts with no magic running.
    CMagicManager ownMagic;
};

TEST_F(MagicTest, ScriptFiresEachEventInTheStepThatReachesItAndEndsWithTheLast)
{
    CMagicManager& magic = GetMagicManager();
    // Row 116: state effect and camera hold at 0, ship hit at 1.0, numbers
    // at 2.0.
    CMagicObject* script = magic.AddWithValues(kOther, 116, 3, 40, 7);
    ASSERT_NE(script, nullptr);
    magic.Update(0.5f);  // 1: [0, 0.5)
    EXPECT_EQ(script->GetFiredCount(), 2);
    EXPECT_EQ(Take(), (affairtest::Calls{"effect 200 116"}));
    magic.Update(0.5f);  // 2: [0.5, 1.0): the event at 1.0 waits
    EXPECT_EQ(script->GetFiredCount(), 2);
    magic.Update(0.5f);  // 3: [1.0, 1.5)
    EXPECT_EQ(script->GetFiredCount(), 3);
    magic.Update(0.5f);  // 4
    EXPECT_EQ(magic.GetCount(), 1);
    magic.Update(0.5f);  // 5: [2.0, 2.5): the numbers, and the script ends
    EXPECT_EQ(magic.GetCount(), 0);
    EXPECT_EQ(Take(), (affairtest::Calls{"pop 200 3", "number 200 -40 FFFF8080", "number 200 -7 FFAAFF80"}));
}

TEST_F(MagicTest, TargetsMustBeKnownActiveCharactersAndEffectOnlyShowsNoNumbers)
{
    CMagicManager& magic = GetMagicManager();
    EXPECT_EQ(magic.AddEffectOnly(999, 116), nullptr);
    EXPECT_EQ(magic.AddEffectOnly(kOther, 139), nullptr);
    StartHitEffect(kOther, 300, 5);  // not a filtered hit type
    EXPECT_EQ(magic.GetCount(), 0);
    StartHitEffect(kOther, 400, 0);
    ASSERT_EQ(magic.GetCount(), 1);
    for (int i = 0; i < 5; ++i) magic.Update(0.5f);
    EXPECT_EQ(Take(), (affairtest::Calls{"effect 200 165"}));
    // A spell on the own character carries values; on others it is effect
    // only; an inactive character gets nothing.
    StartMagicEffect(kOwn, 400);
    StartMagicEffect(kOther, 401);
    EXPECT_EQ(magic.GetCount(), 2);
    other->ClearStateFlags(CHARA_STATE_ACTIVE);
    StartMagicEffect(kOther, 402);
    StartHitEffectOfKind(kOther, 300, 0);
    EXPECT_EQ(magic.GetCount(), 2);
}

TEST_F(MagicTest, CameraEventsReachTheBoundMainSceneUnderClientFlag128)
{
    CMagicManager& magic = GetMagicManager();
    CMainScene scene;
    magic.SetScene(&scene);
    context.GetClientFlags().Set(0x80, FALSE);
    magic.AddEffectOnly(kOther, 131);  // camera 3.3 s, strength 0.7
    magic.Update(0.1f);
    EXPECT_EQ(scene.GetCameraDirector().magicSeconds, 0.0f);
    context.GetClientFlags().Set(0x80, TRUE);
    magic.AddEffectOnly(kOther, 131);
    magic.AddEffectOnly(kOther, 117);  // hold 2 s
    magic.Update(0.1f);
    EXPECT_FLOAT_EQ(scene.GetCameraDirector().magicSeconds, 3.3f);
    EXPECT_FLOAT_EQ(scene.GetCameraDirector().magicStrength, 0.7f);
    EXPECT_TRUE(scene.GetCameraDirector().hold);
    EXPECT_FLOAT_EQ(scene.GetCameraDirector().holdTime, 2.0f);
    EXPECT_EQ(scene.GetCameraDirector().target, kOther);
    // Clearing for another scene changes nothing; for the bound one it
    // deletes the scripts and unbinds.
    CMainScene another;
    const int left = magic.GetCount();
    ASSERT_GT(left, 0);
    magic.ClearForScene(&another);
    EXPECT_EQ(magic.GetCount(), left);
    EXPECT_EQ(magic.GetScene(), &scene);
    magic.ClearForScene(&scene);
    EXPECT_EQ(magic.GetCount(), 0);
    EXPECT_EQ(magic.GetScene(), nullptr);
}

}  // namespace
