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

// Each test queues commands in the delay manager, steps it with Update and looks at the calls that
// reach the recorder, or at the member table for the down flag. Update adds the frame time to an
// entry whose character is present and runs it once the sum has passed its delay, after which the
// entry leaves the queue. A command may queue another while it runs, as a camera shot does with
// its return. Queue and recorder both keep their contents between steps, so the loops clear both
// for each case.
constexpr LONG kDelayOwn = 0x01000001;
constexpr LONG kDelayFoe = 0x01000002;
constexpr LONG kDelayMate = 0x01000003;

// The manager is given the addresses of the other three members, so it must be declared after
// them.
class LandBattleDelayTest : public testing::Test {
protected:
    CGameCore core;
    CLandBattleMembers members;
    RecordingOutlets out;
    CLandBattleDelayCmdManager delays{&core, &members, &out};

    void SetUp() override
    {
        core.GetMyCharacter()->SetId(int(kDelayOwn));
        core.GetMyCharacter()->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        Ready(kDelayFoe);
        Ready(kDelayMate);
    }
    void Ready(LONG id) { core.FindOrCreateCharacter(int(id))->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED); }
    // The frame (1-based) in which the first recorded call came, stepping
    // dt at a time; 0 when none came within the frames.
    int FrameOfFirstCall(float dt, int frames)
    {
        // The recorder must be empty on entry, since a call left from before would be taken for
        // one in frame 1. The loop ends with the first call, so later frames are not run.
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
    // Apart from 0.016 the steps are binary fractions, so their sums are exact and the border can
    // be tested without rounding: four steps of 0.25 make exactly 1.0, which does not yet count as
    // past.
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
        delays.AddPlate(kDelayFoe, c.delay);
        EXPECT_EQ(FrameOfFirstCall(c.dt, 40), c.frame) << c.delay << " by " << c.dt;
        // An entry that ran has left the queue. The one with the negative delay is still there
        // after all 40 frames, until Clear drops it.
        EXPECT_EQ(delays.GetCount(), c.frame ? 0 : 1);
    }
}

TEST_F(LandBattleDelayTest, EntriesDueInOneFrameRunInTheOrderAdded)
{
    // The delays fall from 0.5 to 0.3 in the order of adding, and one step of 0.6 passes all
    // three. Sorting by due time would give life, damage, heal; the queue keeps heal, damage,
    // life.
    delays.AddHealPop(kDelayMate, 0.5f, 7);
    delays.AddDamagePop(kDelayFoe, 0.4f, 3);
    delays.AddPlate(kDelayOwn, 2.0f);
    delays.AddLifeUpdate(kDelayFoe, 0.3f, 10, 20);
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
    // The time does not build up while the character is missing. The delay is counted in full only
    // once the character is there, and here the next step of 0.5 already exceeds 0.1.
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
    delays.AddLifeUpdate(kDelayFoe, 1.0f, 1, 2);
    delays.AddPlate(kDelayFoe, 1.0f);
    delays.AddLifeUpdate(kDelayMate, 1.0f, 3, 4);
    delays.AddLifeUpdate(kDelayFoe, 2.0f, 5, 6);
    // Both the character and the kind must match: the foe's two life updates go, while its plate
    // and the mate's life update stay and keep their order.
    delays.RemoveKind(kDelayFoe, CLandBattleDelayCmdManager::LIFE_UPDATE);
    ASSERT_EQ(delays.GetCount(), 2);
    EXPECT_EQ(delays.GetAt(0).nKind, CLandBattleDelayCmdManager::PLATE);
    EXPECT_EQ(delays.GetAt(1).nId, kDelayMate);
    delays.AddDownFlag(kDelayMate, 1.0f, 5);
    EXPECT_EQ(delays.GetAt(2).nFirst, 1);  // stored as 0 or 1
    // Drops the mate's entries of both kinds, the life update and the down flag, and leaves the
    // foe's plate.
    delays.RemoveAllFor(kDelayMate);
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).nId, kDelayFoe);
}

TEST_F(LandBattleDelayTest, EachKindDoesWhatItSays)
{
    // The down flag row is read back from the member table, so the foe is entered there and marked
    // dead before the rows run.
    members.Start(3);
    members.AddMember(kDelayFoe, FALSE, FALSE);
    members.SetMemberState(kDelayFoe, CLandBattleMembers::STATE_DEAD);
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures. The ids can be used
        // inside them because they are constants of the namespace.
        void (*add)(CLandBattleDelayCmdManager&);
        std::vector<std::string> calls;
        LONG id;
        LONG a;
        LONG b;
    };
    // A row without calls leaves its id and values at 0, and these are not compared. Damage of 0
    // and healing of -5 show nothing. The camera row turns the two ids round: it is queued for the
    // own character with the foe as the other one, and the shot is asked for with the foe first.
    const Case cases[] = {
        {"damage",
         [](CLandBattleDelayCmdManager& d) { d.AddDamagePop(kDelayFoe, 0, 12); },
         {"damage"},
         kDelayFoe,
         12,
         0},
        {"no damage", [](CLandBattleDelayCmdManager& d) { d.AddDamagePop(kDelayFoe, 0, 0); }, {}, 0, 0, 0},
        {"heal", [](CLandBattleDelayCmdManager& d) { d.AddHealPop(kDelayMate, 0, 5); }, {"heal"}, kDelayMate, 5, 0},
        {"no heal", [](CLandBattleDelayCmdManager& d) { d.AddHealPop(kDelayMate, 0, -5); }, {}, 0, 0, 0},
        {"life",
         [](CLandBattleDelayCmdManager& d) { d.AddLifeUpdate(kDelayFoe, 0, 40, 90); },
         {"life"},
         kDelayFoe,
         40,
         90},
        {"plate", [](CLandBattleDelayCmdManager& d) { d.AddPlate(kDelayMate, 0); }, {"plate"}, kDelayMate, 131238, 0},
        {"own death", [](CLandBattleDelayCmdManager& d) { d.AddDeathWindow(kDelayOwn, 0); }, {"death window"}, 0, 0, 0},
        {"other death", [](CLandBattleDelayCmdManager& d) { d.AddDeathWindow(kDelayFoe, 0); }, {}, 0, 0, 0},
        {"look up", [](CLandBattleDelayCmdManager& d) { d.AddLookUp(kDelayOwn, 0); }, {}, 0, 0, 0},
        {"effect",
         [](CLandBattleDelayCmdManager& d) { d.AddStateEffect(kDelayFoe, 0, 199); },
         {"state effect"},
         kDelayFoe,
         199,
         0},
        {"down flag", [](CLandBattleDelayCmdManager& d) { d.AddDownFlag(kDelayFoe, 0, 1); }, {}, 0, 0, 0},
        {"camera",
         [](CLandBattleDelayCmdManager& d) { d.AddActionCamera(kDelayOwn, 0, kDelayFoe, 8000); },
         {"shot 4"},
         kDelayFoe,
         kDelayOwn,
         0},
        {"return", [](CLandBattleDelayCmdManager& d) { d.AddCameraReturn(0); }, {"camera normal"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        out.landCalls.clear();
        // The camera row leaves a queued return behind, which has to go before the next row is
        // tried.
        delays.Clear();
        c.add(delays);
        // The delays are all 0, so one step of any positive length is enough.
        delays.Update(0.1f);
        std::vector<std::string> ops;
        for (const auto& call : out.landCalls) ops.push_back(call.op);
        EXPECT_EQ(ops, c.calls) << c.name;
        // A failed EXPECT does not stop the loop, so the second check keeps the lines below from
        // reading the first element of an empty list.
        if (!c.calls.empty() && !out.landCalls.empty()) {
            EXPECT_EQ(out.landCalls[0].id, c.id) << c.name;
            EXPECT_EQ(out.landCalls[0].a, c.a) << c.name;
            EXPECT_EQ(out.landCalls[0].b, c.b) << c.name;
        }
    }
    EXPECT_EQ(members.GetDownFlag(kDelayFoe), 1);  // set by the down flag case
}

TEST_F(LandBattleDelayTest, DownFlagAndTheCameraReturnAfterAShot)
{
    members.Start(3);
    members.AddMember(kDelayFoe, FALSE, FALSE);
    members.SetMemberState(kDelayFoe, CLandBattleMembers::STATE_DEAD);
    delays.AddDownFlag(kDelayFoe, 0, 1);
    delays.Update(0.1f);
    EXPECT_EQ(members.GetDownFlag(kDelayFoe), 1);

    // A pending return goes; the shot queues its own for its length.
    delays.AddCameraReturn(5.0f);
    delays.AddActionCamera(kDelayOwn, 0.0f, kDelayFoe, 8000);
    delays.Update(0.1f);
    // One entry and not two: had the old return stayed, the camera would go back after 5 seconds,
    // in the middle of the shot. The 8000 are milliseconds and become 8.0 seconds, both as the
    // length of the shot and as the delay of its return.
    ASSERT_EQ(delays.GetCount(), 1);
    EXPECT_EQ(delays.GetAt(0).nKind, CLandBattleDelayCmdManager::CAMERA_RETURN);
    EXPECT_EQ(delays.GetAt(0).nId, kDelayOwn);
    EXPECT_FLOAT_EQ(delays.GetAt(0).fDelay, 8.0f);
    EXPECT_FLOAT_EQ(out.LandOf("shot 4").at(0).f, 8.0f);

    // A shot that does not play queues nothing.
    delays.Clear();
    // The recorder still notes the shot but answers FALSE, and without a running shot there is
    // nothing to return from.
    out.shotsPlay = FALSE;
    delays.AddActionCamera(kDelayOwn, 0.0f, kDelayFoe, 8000);
    delays.Update(0.1f);
    EXPECT_EQ(delays.GetCount(), 0);
}

}  // namespace landdelaytest
