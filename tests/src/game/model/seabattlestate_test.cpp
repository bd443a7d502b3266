// The sea battle state: what Start and Clear do beyond the records and in
// which order, the sides' leaders, the battle music, and the fire lock that
// runs down by whole milliseconds and goes with its target.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/model/battlestate.h"

namespace {

// Writes every call of the hooks and the stage as a word, in order.
class RecordingHooks : public ISeaBattleHooks, public ISeaBattleStage {
public:
    std::vector<std::string> steps;
    std::set<LONG> existing;

    void SetBattlePanel(BOOL open) override { steps.push_back(open ? "panel open" : "panel closed"); }
    void ResetCommandController() override { steps.push_back("controller reset"); }
    void OnStartInScene() override { steps.push_back("scene start, music 1"); }
    void OnClearInScene() override { steps.push_back("scene clear, area music"); }
    void LoadMineModel() override { steps.push_back("mine model"); }
    void DeleteMines() override { steps.push_back("mines deleted"); }
    void SetLogEnabled(BOOL enabled) override { steps.push_back(enabled ? "log on" : "log off"); }
    void ClearRangeOverlay() override { steps.push_back("range overlay cleared"); }
    void OnFrame(float) override { steps.push_back("frame"); }
    BOOL CharacterExists(LONG id) override { return existing.count(id) != 0; }
};

constexpr LONG kOwn = 0x01000001;
constexpr LONG kFoe = 0x01000002;

TEST(SeaBattleState, StartAndClearTakeTheirStepsInOrder)
{
    RecordingHooks hooks;
    CSeaBattleState sea(&hooks, &hooks);
    sea.Start(77, 5);
    EXPECT_TRUE(sea.IsActive());
    EXPECT_EQ(sea.GetOwnSide(), 2);
    const std::vector<std::string> started = {
        "panel closed",         "controller reset", "panel open", "controller reset",
        "scene start, music 1", "mine model",       "log on"};
    EXPECT_EQ(hooks.steps, started);

    hooks.steps.clear();
    sea.AddToOwnSide(kOwn);
    sea.LockFire(kFoe);
    sea.Clear();
    EXPECT_FALSE(sea.IsActive());
    EXPECT_FALSE(sea.IsParticipantId(kOwn));
    EXPECT_FALSE(sea.IsFireLocked());
    const std::vector<std::string> cleared = {"mines deleted",           "panel closed",          "controller reset",
                                              "scene clear, area music", "range overlay cleared", "log off"};
    EXPECT_EQ(hooks.steps, cleared);
}

TEST(SeaBattleState, ASecondStartKeepsTheMinesButNotTheSides)
{
    RecordingHooks hooks;
    CSeaBattleState sea(&hooks, &hooks);
    sea.Start(77, 5);
    sea.AddToOwnSide(kOwn);
    sea.AddToOpposingSide(kFoe);
    sea.SetLeader(kFoe);
    hooks.steps.clear();
    sea.Start(78, 5);
    EXPECT_EQ(sea.GetBattleId(), 78);
    EXPECT_FALSE(sea.IsParticipantId(kOwn));
    EXPECT_FALSE(sea.IsParticipantId(kFoe));
    EXPECT_EQ(sea.GetOpposingLeaderId(), 0);
    for (const std::string& step : hooks.steps) EXPECT_NE(step, "mines deleted");
}

TEST(SeaBattleState, LeadersAreOnlyTakenFromTheSides)
{
    CSeaBattleState sea;
    sea.Start(1, 1);
    sea.AddToOwnSide(kOwn);
    sea.AddToOpposingSide(kFoe);
    sea.SetLeader(0x01000009);
    EXPECT_EQ(sea.GetOwnSideLeaderId(), 0);
    EXPECT_EQ(sea.GetOpposingLeaderId(), 0);
    sea.SetLeader(kFoe);
    sea.SetLeader(kOwn);
    EXPECT_TRUE(sea.IsOwnSideLeader(kOwn));
    EXPECT_TRUE(sea.IsOpposingLeader(kFoe));
    // Removing finds the own side first; an id in neither side is refused.
    EXPECT_TRUE(sea.RemoveParticipant(kFoe));
    EXPECT_FALSE(sea.RemoveParticipant(kFoe));
}

TEST(SeaBattleState, TheBattleMusicFollowsTheOwnSideAndTheKind)
{
    struct Case {
        LONG kind;
        LONG side;
        int track;
    };
    const Case cases[] = {{1, 0, 23}, {1, 1, 24}, {5, 2, 24}, {2, 0, 24}, {2, 1, 23}};
    for (const Case& c : cases) {
        CSeaBattleState sea;
        sea.SetKind(c.kind);
        sea.SetOwnSide(c.side);
        EXPECT_EQ(sea.GetBattleBgm(), c.track) << c.kind << " " << c.side;
    }
}

TEST(SeaBattleState, TheFireLockRunsDownByWholeMillisecondsAndGoesWithItsTarget)
{
    RecordingHooks hooks;
    hooks.existing = {kFoe};
    CSeaBattleState sea(&hooks, &hooks);
    sea.Start(1, 1);
    sea.AddToOpposingSide(kFoe);
    sea.LockFire(kFoe);
    ASSERT_TRUE(sea.IsFireLocked());
    EXPECT_EQ(sea.GetFireLockTime(), 6000u);
    // 0.4 ms is no whole millisecond.
    sea.Update(0.0004f);
    EXPECT_EQ(sea.GetFireLockTime(), 6000u);
    sea.Update(0.25f);
    EXPECT_EQ(sea.GetFireLockTime(), 5750u);
    EXPECT_TRUE(sea.IsFireLocked());

    // The target leaves the opposing side: the lock goes in the next frame
    // with time left.
    sea.RemoveFromOpposingSide(kFoe);
    sea.Update(0.0f);
    EXPECT_FALSE(sea.IsFireLocked());
    EXPECT_EQ(sea.GetFireLockTime(), 0u);

    // A vanished target likewise.
    sea.AddToOpposingSide(kFoe);
    sea.LockFire(kFoe);
    hooks.existing.clear();
    sea.Update(0.0f);
    EXPECT_FALSE(sea.IsFireLocked());

    // The answer's 1000 ms without a target do not lock; they run out.
    sea.SetFireLock(1000);
    EXPECT_FALSE(sea.IsFireLocked());
    sea.Update(2.0f);
    EXPECT_EQ(sea.GetFireLockTime(), 0u);
}

}  // namespace
