/*
 * Checks the emitters that give a field its ambient sounds at random intervals, and the cache that
 * keeps object notices by id. The emitter tests choose a field, build the list from the map, run
 * the countdowns down with Update and then look at what was queued on a sound system opened
 * without a window. The field must be set before the list is built. Delays come from the C
 * run-time generator, so a test that expects particular ones seeds it first. The cache tests use
 * no fixture.
 */
#include "scenes/lifesound.h"

#include <gtest/gtest.h>

#include "scenes/objcache.h"
#include "world/field/rymap.h"
#include "settings/options.h"
#include "win32/crt_rand.h"
#include "../world/field/world_fixture.h"
#include "queued_sounds.h"

// Joins a generated world tree, a loaded map and a sound system whose queue the tests can read.
class LifeSoundTest : public WorldTreeTest {
protected:
    void SetUp() override
    {
        WorldTreeTest::SetUp();
        if (HasFatalFailure()) return;
        // On the state-only output: the emitters' sounds wait in its ring.
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        ASSERT_TRUE(map.Load());
        crt_srand(1);
    }
    // The parameter hides the member of the same name, hence this->sound. Sounds without a
    // position are left out, and the queue is not emptied, so counts add up until
    // TakeQueuedSoundIds is called.
    int CountEffects(int sound) const
    {
        int n = 0;
        for (const SQueuedSound& q : QueuedSounds(this->sound)) n += q.positioned && q.id == sound;
        return n;
    }

    CSoundSystem sound;  // the test's own, current while it runs
    CRyMap map;
    CRyLifeSoundList list;
    const CPosition3D near{100, 0, 100, 1};
};

TEST_F(LifeSoundTest, KindTwoSoundsOnlyInFieldsOfKindThreeOrFive)
{
    struct Row {
        int field;
        int sound1281;
    };
    for (const Row& r : {Row{200, 0}, Row{300, 1}}) {
        // Empties the queue, so that sounds from the row before are not counted in this one.
        TakeQueuedSoundIds(sound);
        ASSERT_TRUE(map.SetCurrentField(r.field));
        list.Build(map);
        // Fifteen seconds in steps of one, just over the longest delay of 14.8 s, so an emitter
        // within hearing sounds at least once. It may sound again, which is why the count is
        // checked as a minimum.
        for (int i = 0; i < 15; ++i) list.Update(1.0f, near, map);
        if (r.sound1281 == 0) {
            EXPECT_EQ(CountEffects(1281), 0);
        } else {
            EXPECT_GE(CountEffects(1281), r.sound1281) << r.field;
        }
    }
    // Field 200's kind-0 emitter sounds anywhere, at its own position.
    ASSERT_TRUE(map.SetCurrentField(200));
    list.Build(map);
    TakeQueuedSoundIds(sound);
    for (int i = 0; i < 15; ++i) list.Update(1.0f, near, map);
    ASSERT_GE(CountEffects(515), 1);
    SQueuedSound expected{515, 0, 0};
    expected.positioned = true;
    EXPECT_EQ(QueuedSounds(sound).back(), expected);
}

TEST_F(LifeSoundTest, FrameTimeIsLimitedToOneSecondAndFarEmittersHold)
{
    ASSERT_TRUE(map.SetCurrentField(300));  // kind 2 near, kind 1 at 60000, kind 7
    list.Build(map);
    ASSERT_EQ(list.GetCount(), 3);
    float before[3];
    POSITION pos = list.GetHeadPosition();
    for (float& b : before) b = list.GetNext(pos).GetCountdown();
    // Three seconds are passed in, but the near emitter loses just one.
    list.Update(3.0f, near, map);
    pos = list.GetHeadPosition();
    EXPECT_FLOAT_EQ(list.GetNext(pos).GetCountdown(), before[0] - 1.0f);
    EXPECT_EQ(list.GetNext(pos).GetCountdown(), before[1]);  // 59900 units away
    EXPECT_EQ(list.GetNext(pos).GetCountdown(), before[2]);  // kind 7 never sounds
}

TEST_F(LifeSoundTest, HearingEndsAtFiftyThousandUnits)
{
    for (auto [x, counts] : {std::pair{49999.0f, true}, {50000.0f, false}}) {
        CRyChildLifeSound emitter(0, {x, 0, 0, 1});
        const float start = emitter.GetCountdown();
        // Half a second is less than the shortest delay of 5 s, so the countdown cannot run out
        // and be drawn anew, which would spoil the comparison. The limit itself is out of hearing:
        // 49999 counts down, 50000 does not.
        emitter.Update(0.5f, {0, 0, 0, 1}, map);
        EXPECT_EQ(emitter.GetCountdown() < start, counts) << x;
    }
}

// Works the delays out separately and compares them exactly. Two remainders of 0 to 49 add up to
// at most 98, so a delay lies between 5 and 5 + 9.8 = 14.8 s.
TEST_F(LifeSoundTest, CountdownsFollowTheRunTimeGenerator)
{
    crt_srand(1);
    std::vector<float> expected;
    for (int i = 0; i < 40; ++i) {
        const int a = crt_rand() % 50;
        const int b = crt_rand() % 50;
        expected.push_back(static_cast<float>(a + b) * 0.1f + 5.0f);
    }
    // Seeded again so that NextCountdown draws the same numbers as the loop above.
    crt_srand(1);
    for (float e : expected) {
        const float c = CRyChildLifeSound::NextCountdown();
        EXPECT_EQ(c, e);
        EXPECT_GE(c, 5.0f);
        EXPECT_LE(c, 14.8f + 1e-5f);
    }
    CRyChildLifeSound silent;
    EXPECT_EQ(silent.GetKind(), 6);
}

// Seeded with 1, the run-time generator gives 41, 18467, 6334, 26500, 19169,
// 15724, 11478, 29358, 26962, 24464: each delay is 5 s plus a tenth of a
// second per unit of the two draws' remainders by 50.
TEST_F(LifeSoundTest, AnEmitterSoundsAfterEachKnownDelay)
{
    // The seed has to come before the emitter, whose constructor takes the first two draws: 41 and
    // 18467 leave 41 and 17, giving 5.8 + 5 = 10.8 s.
    crt_srand(1);
    CRyChildLifeSound emitter(0, {0, 0, 0, 1});
    const float delays[] = {10.8f, 8.4f, 9.3f, 8.6f, 7.6f};
    TakeQueuedSoundIds(sound);
    int sounded = 0;
    for (float delay : delays) {
        // The new delay starts in full after each sound; the 0.05 s by which the last one was
        // overrun is not taken off it.
        ASSERT_FLOAT_EQ(emitter.GetCountdown(), delay);
        EXPECT_GE(delay, 5.0f);
        EXPECT_LE(delay, 14.8f);
        // Silent until the delay has passed, then heard once.
        emitter.Update(delay - 0.05f, near, map);
        EXPECT_EQ(CountEffects(515), sounded) << delay;
        emitter.Update(0.1f, near, map);
        EXPECT_EQ(CountEffects(515), ++sounded) << delay;
    }
}

TEST(ObjCacheTest, AFullCacheDropsItsTenOldestIds)
{
    CRyObjCache cache;
    CFieldObjectNotifyObj notice;
    for (int id = 1; id <= 200; ++id) {
        notice.m_dwObjectID = static_cast<DWORD>(id);
        cache.Add(id, notice);
    }
    ASSERT_EQ(cache.GetCount(), 200);
    notice.m_dwObjectID = 201;
    cache.Add(201, notice);
    // The cache holds 200. One more id first drops the ten oldest and is then added: 200 - 10 + 1
    // = 191.
    EXPECT_EQ(cache.GetCount(), 191);
    for (int id = 1; id <= 10; ++id) EXPECT_FALSE(cache.Has(id)) << id;
    EXPECT_TRUE(cache.Has(11));
    EXPECT_TRUE(cache.Has(201));
    // The key list runs from oldest to newest, with the latest id at its tail.
    EXPECT_EQ(cache.GetKeyList().GetTail(), 201);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_TRUE(cache.GetKeyList().IsEmpty());
}

// A second Add under the same id changes neither the stored notice nor the key list, so an id is
// listed once and keeps its age.
TEST(ObjCacheTest, AddingACachedIdKeepsTheFirstCopy)
{
    CRyObjCache cache;
    CFieldObjectNotifyObj first;
    first.m_dwValue = 1;
    CFieldObjectNotifyObj second;
    second.m_dwValue = 2;
    cache.Add(5, first);
    cache.Add(5, second);
    CFieldObjectNotifyObj out;
    ASSERT_TRUE(cache.Get(5, out));
    EXPECT_EQ(out.m_dwValue, 1u);
    EXPECT_EQ(cache.GetKeyList().GetCount(), 1);
    EXPECT_FALSE(cache.Get(6, out));
}
