// The land battle's delayed commands: when an entry runs by the summed
// frame times, in which order, what a missing character does to it, what
// the removals drop, and what each kind does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/gamecore.h"
#include "game/battle/landbattledelay.h"
#include "game/model/landbattlemembers.h"
#include "recording_outlets.h"

namespace landdelaytest {

constexpr LONG kOwn = 0x01000001;
constexpr LONG kFoe = 0x01000002;
constexpr LONG kMate = 0x01000003;

class LandBattleDelayTest : public testing::Test {
protected:
    CGameCore core;
    CLandBattleMembers members;
    RecordingOutlets out;
    CLandBattleDelayCmdManager delays{&core, &members, &out};

    void SetUp() override
    {
        core.GetMyCharacter()->SetId(int(kOwn));
        core.GetMyCharacter()->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        Ready(kFoe);
        Ready(kMate);
    }
    void Ready(LONG id) { core.FindOrCreateCharacter(int(id))->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED); }
    // The frame (1-based) in which the first recorded call came, stepping
    // dt at a time; 0 when none came within the frames.
    int FrameOfFirstCall(float dt, int frames)
    {
        for (int frame = 1; frame <= frames; ++frame) {
            delays.Update(dt);
            if (!out.landCalls.empty()) return frame;
        }
        return 0;
    }
};

TEST_F(LandBattleDelayTest, AnEntryRunsInTheFrameItsDelayFallsIn)
{
    struct Case {
        float delay;
        float dt;
        int frame;  // 0: never
    };
    const Case cases[] = {
        {0.0f, 0.016f, 1},   // the first update after it was added
        {1.0f, 0.25f, 5},    // the sums 0.25 .. 1.0 do not pass it, 1.25 does
        {1.0f, 0.5f, 3},     // 1.0 itself is not past
        {1.5f, 0.125f, 13},  // the sums pass 1.5 first in frame 13 (1.625)
        {-0.5f, 0.25f, 0},   // a negative delay never runs
        {0.25f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        out.landCalls.clear();
        delays.Clear();
        delays.AddPlate(kFoe, c.delay);
        EXPECT_EQ(FrameOfFirstCall(c.dt, 40), c.frame) << c.delay << " by " << c.dt;
        EXPECT_EQ(delays.GetCount(), c.frame ? 0 : 1);
    }
}

TEST_F(LandBattleDelayTest, EntriesDueInOneFrameRunInTheOrderAdded)
{
    delays.AddHealPop(kMate, 0.5f, 7);
    delays.AddDamagePop(kFoe, 0.4f, 3);
    delays.AddPlate(kOwn, 2.0f);
    delays.AddLifeUpdate(kFoe, 0.3f, 10, 20);
    delays.Update(0.6f);
    ASSERT_EQ(out.landCalls.size(), 3u);
    EXPECT_EQ(out.landCalls[0].op, "heal");
    EXPECT_EQ(out.landCalls[1].op, "damage");
    EXPECT_EQ(out.landCalls[2].op, "life");
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).nKind, CLandBattleDelayCmdManager::PLATE);
    EXPECT_FLOAT_EQ(delays.GetAt(0).fElapsed, 0.6f);
}

TEST_F(LandBattleDelayTest, AnEntryWaitsUnchangedForItsCharacter)
{
    constexpr LONG kLate = 0x01000009;
    delays.AddPlate(kLate, 0.1f);
    delays.Update(0.5f);  // due, but the character is not there
    delays.Update(0.5f);
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).fElapsed, 0.0f);
    EXPECT_TRUE(out.landCalls.empty());
    Ready(kLate);
    delays.Update(0.5f);
    ASSERT_EQ(out.landCalls.size(), 1u);
    EXPECT_EQ(out.landCalls[0].id, kLate);
    EXPECT_EQ(delays.GetCount(), 0);
}

TEST_F(LandBattleDelayTest, RemovalsDropOnlyTheirEntries)
{
    delays.AddLifeUpdate(kFoe, 1.0f, 1, 2);
    delays.AddPlate(kFoe, 1.0f);
    delays.AddLifeUpdate(kMate, 1.0f, 3, 4);
    delays.AddLifeUpdate(kFoe, 2.0f, 5, 6);
    delays.RemoveKind(kFoe, CLandBattleDelayCmdManager::LIFE_UPDATE);
    ASSERT_EQ(delays.GetCount(), 2);
    EXPECT_EQ(delays.GetAt(0).nKind, CLandBattleDelayCmdManager::PLATE);
    EXPECT_EQ(delays.GetAt(1).nId, kMate);
    delays.AddDownFlag(kMate, 1.0f, 5);
    EXPECT_EQ(delays.GetAt(2).nFirst, 1);  // stored as 0 or 1
    delays.RemoveAllFor(kMate);
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).nId, kFoe);
}

TEST_F(LandBattleDelayTest, EachKindDoesWhatItSays)
{
    members.Start(3);
    members.AddMember(kFoe, FALSE, FALSE);
    members.SetMemberState(kFoe, CLandBattleMembers::STATE_DEAD);
    struct Case {
        const char* name;
        void (*add)(CLandBattleDelayCmdManager&);
        std::vector<std::string> calls;
        LONG id;
        LONG a;
        LONG b;
    };
    const Case cases[] = {
        {"damage", [](CLandBattleDelayCmdManager& d) { d.AddDamagePop(kFoe, 0, 12); }, {"damage"}, kFoe, 12, 0},
        {"no damage", [](CLandBattleDelayCmdManager& d) { d.AddDamagePop(kFoe, 0, 0); }, {}, 0, 0, 0},
        {"heal", [](CLandBattleDelayCmdManager& d) { d.AddHealPop(kMate, 0, 5); }, {"heal"}, kMate, 5, 0},
        {"no heal", [](CLandBattleDelayCmdManager& d) { d.AddHealPop(kMate, 0, -5); }, {}, 0, 0, 0},
        {"life", [](CLandBattleDelayCmdManager& d) { d.AddLifeUpdate(kFoe, 0, 40, 90); }, {"life"}, kFoe, 40, 90},
        {"plate", [](CLandBattleDelayCmdManager& d) { d.AddPlate(kMate, 0); }, {"plate"}, kMate, 131238, 0},
        {"own death", [](CLandBattleDelayCmdManager& d) { d.AddDeathWindow(kOwn, 0); }, {"death window"}, 0, 0, 0},
        {"other death", [](CLandBattleDelayCmdManager& d) { d.AddDeathWindow(kFoe, 0); }, {}, 0, 0, 0},
        {"look up", [](CLandBattleDelayCmdManager& d) { d.AddLookUp(kOwn, 0); }, {}, 0, 0, 0},
        {"effect",
         [](CLandBattleDelayCmdManager& d) { d.AddStateEffect(kFoe, 0, 199); },
         {"state effect"},
         kFoe,
         199,
         0},
        {"down flag", [](CLandBattleDelayCmdManager& d) { d.AddDownFlag(kFoe, 0, 1); }, {}, 0, 0, 0},
        {"camera",
         [](CLandBattleDelayCmdManager& d) { d.AddActionCamera(kOwn, 0, kFoe, 8000); },
         {"shot 4"},
         kFoe,
         kOwn,
         0},
        {"return", [](CLandBattleDelayCmdManager& d) { d.AddCameraReturn(0); }, {"camera normal"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        out.landCalls.clear();
        delays.Clear();
        c.add(delays);
        delays.Update(0.1f);
        std::vector<std::string> ops;
        for (const auto& call : out.landCalls) ops.push_back(call.op);
        EXPECT_EQ(ops, c.calls) << c.name;
        if (!c.calls.empty() && !out.landCalls.empty()) {
            EXPECT_EQ(out.landCalls[0].id, c.id) << c.name;
            EXPECT_EQ(out.landCalls[0].a, c.a) << c.name;
            EXPECT_EQ(out.landCalls[0].b, c.b) << c.name;
        }
    }
    EXPECT_EQ(members.GetDownFlag(kFoe), 1);  // set by the down flag case
}

TEST_F(LandBattleDelayTest, DownFlagAndTheCameraReturnAfterAShot)
{
    members.Start(3);
    members.AddMember(kFoe, FALSE, FALSE);
    members.SetMemberState(kFoe, CLandBattleMembers::STATE_DEAD);
    delays.AddDownFlag(kFoe, 0, 1);
    delays.Update(0.1f);
    EXPECT_EQ(members.GetDownFlag(kFoe), 1);

    // A pending return goes; the shot queues its own for its length.
    delays.AddCameraReturn(5.0f);
    delays.AddActionCamera(kOwn, 0.0f, kFoe, 8000);
    delays.Update(0.1f);
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).nKind, CLandBattleDelayCmdManager::CAMERA_RETURN);
    EXPECT_EQ(delays.GetAt(0).nId, kOwn);
    EXPECT_FLOAT_EQ(delays.GetAt(0).fDelay, 8.0f);
    EXPECT_FLOAT_EQ(out.LandOf("shot 4").at(0).f, 8.0f);

    // A shot that does not play queues nothing.
    delays.Clear();
    out.shotsPlay = FALSE;
    delays.AddActionCamera(kOwn, 0.0f, kFoe, 8000);
    delays.Update(0.1f);
    EXPECT_EQ(delays.GetCount(), 0);
}

}  // namespace landdelaytest
