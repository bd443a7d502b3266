// The land battle's members and targets: the sides' room, announcing, the
// values and their rates, what a start, an end and a reset do beyond the
// record and in which order, and the selection of an opponent.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/model/landbattlemembers.h"

namespace landmemberstest {

constexpr LONG kOwn = 0x01000001;

// Writes every hook call as a word, in order.
class RecordingHooks : public ILandBattleHooks {
public:
    // Hooks whose order matters write words here. Target requests and member look-ups have lists
    // of their own, so a test can clear or compare one kind without the others.
    std::vector<std::string> steps;
    std::vector<LONG> requests;
    std::vector<LONG> lookUps;

    void StopMusic(DWORD fadeMs) override { steps.push_back("music stop " + std::to_string(fadeMs)); }
    void CloseLandPanel() override { steps.push_back("panel closed"); }
    void OpenLandPanel() override { steps.push_back("panel open"); }
    void OpenMissingLandPanel() override { steps.push_back("panel kept"); }
    void SendPanelCommand(int command, int value) override
    {
        steps.push_back("panel command " + std::to_string(command) + " " + std::to_string(value));
    }
    void ResetCommandController() override { steps.push_back("controller reset"); }
    void CloseDeathWindow() override { steps.push_back("death window closed"); }
    void SendSelectTarget(LONG id) override { requests.push_back(id); }
    LONG GetOwnCharacterId() override { return kOwn; }
    // Reset asks this for each used slot, so the recorded ids show its walk through the members.
    // The answer is TRUE for any id.
    BOOL IsMemberDrawable(LONG id) override
    {
        lookUps.push_back(id);
        return TRUE;
    }
    void ClearLandCameraShot() override { steps.push_back("camera shot cleared"); }
};

class LandBattleMembersTest : public testing::Test {
protected:
    // Declared before members, which is given its address: it is built first and destroyed last.
    RecordingHooks hooks;
    CLandBattleMembers members{&hooks};

    // A battle with the own character and the given opponents (0: an
    // empty slot kept empty).
    void StartWith(const std::vector<LONG>& opponents)
    {
        members.Start(7);
        members.AddMember(kOwn, TRUE, FALSE);
        for (LONG id : opponents)
            if (id) members.AddMember(id, FALSE, FALSE);
        // Drops the words Start has written, so a test compares only its own steps. The look-ups
        // are not cleared, so the reset test also shows that Start and AddMember make none.
        hooks.steps.clear();
    }
};

TEST_F(LandBattleMembersTest, StartAndEndTakeTheirStepsInOrder)
{
    members.Start(42);
    EXPECT_TRUE(members.IsActive());
    EXPECT_EQ(members.GetBattleId(), 42);
    EXPECT_EQ(members.GetParticipation(), 1);
    // The whole list is compared, so a missing, extra or swapped call fails. A panel left from
    // before is closed ahead of opening the new one, and the controller is reset last, as it is in
    // End.
    const std::vector<std::string> started = {"music stop 1500", "panel closed", "panel open", "controller reset"};
    EXPECT_EQ(hooks.steps, started);

    members.Update(0.016f);
    // Only the last step is looked at. It must be the call for a missing panel, not OpenLandPanel,
    // which belongs to the start.
    EXPECT_EQ(hooks.steps.back(), "panel kept");

    hooks.steps.clear();
    members.End();
    EXPECT_FALSE(members.IsActive());
    EXPECT_EQ(members.GetParticipation(), 0);
    const std::vector<std::string> ended = {"death window closed", "panel closed", "controller reset"};
    EXPECT_EQ(hooks.steps, ended);
}

// Both sides share one row of eight slots: allies in 0 to 4, opponents from 5. The third opponent,
// 13, is therefore at 5 + 2 = 7. A full side refuses a member and leaves no trace of it.
TEST_F(LandBattleMembersTest, TheSidesHaveRoomForFiveAndThree)
{
    members.Start(1);
    for (LONG id = 1; id <= 5; ++id) EXPECT_TRUE(members.AddMember(id, TRUE, FALSE)) << id;
    EXPECT_FALSE(members.AddMember(6, TRUE, FALSE));  // a sixth ally
    EXPECT_FALSE(members.Contains(6));
    for (LONG id = 11; id <= 13; ++id) EXPECT_TRUE(members.AddMember(id, FALSE, FALSE)) << id;
    EXPECT_FALSE(members.AddMember(14, FALSE, FALSE));
    EXPECT_EQ(members.GetSlotId(4), 5);
    EXPECT_EQ(members.GetSlotId(5), 11);
    EXPECT_EQ(members.GetSlotId(7), 13);
    // An index past the last slot answers 0, the same as an empty slot.
    EXPECT_EQ(members.GetSlotId(8), 0);
    EXPECT_EQ(members.CountLivingOpponents(), 3);
    members.SetMemberState(12, CLandBattleMembers::STATE_DEAD);
    // Death alone takes 12 out of the count, without a ResetMember call: 3 - 1 = 2.
    EXPECT_EQ(members.CountLivingOpponents(), 2);
}

TEST_F(LandBattleMembersTest, AMemberReportedBeforeItsAnnouncementAnswersOnceThenNot)
{
    members.Start(1);
    EXPECT_TRUE(members.AddMember(20, FALSE, TRUE));  // a slot, kept unannounced
    // The id already has its slot, so TRUE means that this is its first announcement, not that a
    // slot was taken. The repeat below answers FALSE.
    EXPECT_TRUE(members.AddMember(20, FALSE, FALSE));
    EXPECT_FALSE(members.AddMember(20, FALSE, FALSE));
    EXPECT_EQ(members.GetSlotId(5), 20);
    EXPECT_EQ(members.GetSlotId(6), 0);  // one slot only
}

TEST_F(LandBattleMembersTest, ValuesRatesLifeAndAction)
{
    StartWith({20});
    struct Case {
        LONG flags;
        LONG rate;
    };
    // 0x4000 gives 200, 0x8000 gives 50 and neither gives 100. With both bits set, 0xC000, the
    // result is 200, so 0x4000 takes precedence.
    for (const Case c : {Case{0x4000, 200}, Case{0x8000, 50}, Case{0, 100}, Case{0xC000, 200}}) {
        members.SetFirstValue(20, 9, c.flags);
        members.SetSecondValue(20, 4, c.flags);
        EXPECT_EQ(members.GetFirstRate(20), c.rate) << c.flags;
        EXPECT_EQ(members.GetSecondRate(20), c.rate) << c.flags;
    }
    EXPECT_EQ(members.GetFirstValue(20), 9);
    EXPECT_EQ(members.GetSecondValue(20), 4);
    EXPECT_EQ(members.GetFirstValue(99), -1);

    // The third argument, 450, is above the second and is cut to it, so both lives read 300.
    members.SetMemberLife(20, 300, 450);
    EXPECT_EQ(members.GetCurrentLife(20), 300);
    EXPECT_EQ(members.GetMaximumLife(20), 300);
    EXPECT_EQ(members.GetCurrentLife(99), -1);
    // Both start at 1 so that the zeros below must have been written by the call. For an unknown
    // id this getter gives 0, while GetCurrentLife gives -1.
    LONG maximum = 1;
    LONG current = 1;
    members.GetMemberLife(99, &maximum, &current);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(current, 0);

    members.SetMemberAction(20, 5);
    EXPECT_EQ(members.GetMemberAction(20), 5);
    // The flag is stored although it reads 0 while the member lives. After the death below the
    // same 1 is read without setting it again.
    members.SetDownFlag(20, 1);
    EXPECT_EQ(members.GetDownFlag(20), 0);  // read only from a dead member
    members.SetMemberState(20, CLandBattleMembers::STATE_DEAD);
    EXPECT_EQ(members.GetMemberAction(20), 0);
    EXPECT_EQ(members.GetDownFlag(20), 1);
    members.SetMemberAction(20, 6);
    EXPECT_EQ(members.GetMemberAction(20), 0);  // a dead member's action reads 0

    // FALSE means the opponents, as in AddMember. Member 20 gets the result state even though it
    // was dead, and the own character's state stays 0.
    members.SetSideState4(FALSE);
    EXPECT_EQ(members.GetMemberState(20), CLandBattleMembers::STATE_RESULT);
    EXPECT_EQ(members.GetMemberState(kOwn), 0);
    ASSERT_NE(members.GetOwnSlot(), nullptr);
    EXPECT_EQ(members.GetOwnSlot()->nId, kOwn);
}

TEST_F(LandBattleMembersTest, ResetLooksTheMembersUpAndKeepsTheRespawnPoint)
{
    StartWith({20, 0, 30});
    const float position[4] = {100, 5, 200, 1};
    const float direction[4] = {0, 0, -1, 0};
    members.SetRespawn(position, direction, 1);
    members.SetOwnGauge(3);
    members.Reset();
    // Own side first, each used slot once.
    EXPECT_EQ(hooks.lookUps, (std::vector<LONG>{kOwn, 20, 30}));
    EXPECT_FALSE(members.IsActive());
    EXPECT_EQ(members.GetSlotId(0), 0);
    EXPECT_EQ(members.GetOwnGauge(), 0);
    EXPECT_EQ(members.GetRespawnFlag(), 0);
    // Reset puts the flag back to 0 but leaves both vectors, so coordinates other than zero do not
    // show that a respawn point was set in the current battle.
    EXPECT_EQ(members.GetRespawnPosition()[2], 200.0f);
    EXPECT_EQ(members.GetRespawnDirection()[2], -1.0f);
}

TEST_F(LandBattleMembersTest, CyclingWalksTheOpponentSlots)
{
    StartWith({20, 0, 30});
    CLandBattleTargets targets(members);
    targets.SelectTarget(30);
    // Selecting 30 has recorded a request and steps of its own; they are cleared so that the
    // checks below see only the cycling.
    hooks.requests.clear();
    hooks.steps.clear();

    EXPECT_TRUE(targets.CycleTarget(TRUE));  // slot 2 selected: forward wraps to slot 0
    EXPECT_EQ(targets.GetSelectedTarget(), 20);
    EXPECT_EQ(hooks.requests, (std::vector<LONG>{20}));
    EXPECT_EQ(hooks.steps, (std::vector<std::string>{"panel command 0 0"}));

    EXPECT_TRUE(targets.CycleTarget(FALSE));  // 2, 1, 0: nothing after slot 0, the first of the walk
    EXPECT_EQ(targets.GetSelectedTarget(), 30);

    // With 20 gone the walk comes back to 30. That counts as no change: the answer is FALSE and 30
    // is not requested a second time.
    members.ResetMember(20);
    hooks.requests.clear();
    EXPECT_FALSE(targets.CycleTarget(TRUE));  // only the selection itself
    EXPECT_EQ(targets.GetSelectedTarget(), 30);
    EXPECT_TRUE(hooks.requests.empty());
}

TEST_F(LandBattleMembersTest, SelectingAMemberWhoIsNoOpponentSendsNothing)
{
    StartWith({20});
    CLandBattleTargets targets(members);
    targets.SelectTarget(20);
    hooks.requests.clear();
    // The own character is a member but no opponent. The selection falls to 0 instead of staying
    // at 20.
    targets.SelectTarget(kOwn);
    EXPECT_TRUE(hooks.requests.empty());
    EXPECT_EQ(targets.GetSelectedTarget(), 0);
    // This check has to follow GetSelectedTarget, since it is that call which clears the stored
    // id.
    EXPECT_EQ(members.GetStoredTarget(), 0);  // cleared on reading
    // With nothing selected, a forward step takes the first opponent it finds, here 20.
    EXPECT_TRUE(targets.CycleTarget(TRUE));
    EXPECT_EQ(hooks.requests, (std::vector<LONG>{20}));
    // An opponent that leaves takes the selection with it.
    members.ResetMember(20);
    EXPECT_EQ(targets.GetSelectedTarget(), 0);
}

}  // namespace landmemberstest
