// The battles in the running client, connected to the test game server: a
// pushed sea battle start makes the game core's host and the frame's sea
// battle shortcuts see the battle, the controller's state carries the
// battle bit, a refused fire request clears the battle's target, a pushed
// leave of the own character ends it, a poker command sent records itself in
// the application's card table (which the characters and the command host
// both answer from), and the game core's reset clears the battle records and
// the table.
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "game_server_fixture.h"
#include "recording_battle_cues.h"
#include "win32/timeapi.h"
#include "world/characters/charaworld.h"

namespace {

using testsupport::Hex;

constexpr int kOwn = 0x01000001;

class BattleRoadTest : public GameServerAppTest {};

TEST_F(BattleRoadTest, SeaBattleStartAndEndReachTheHostsAndTheReset)
{
    Connect();
    CGameCore& core = app->GetGameCore();
    core.GetMyCharacter()->SetId(kOwn);
    CAppGameCoreHost& host = app->GetGameCoreHost();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(host.IsSeaBattleActive());
    EXPECT_EQ(frame->RunShortcutAction(41), 0);

    // Battle 77: the own character on side 1, a foe on side 2, radii 50 and
    // 100 server units.
    ASSERT_TRUE(
        server.Push({Hex("6A 01 00 00 00 4D 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 01 01 00 00 "
                         "02 00 02 01 00 00 01 10 01 00 00 02 20")}));
    ASSERT_TRUE(TickUntil([&] { return host.IsSeaBattleActive() == TRUE; }));
    EXPECT_TRUE(host.IsSeaBattleParticipant(0x01000002));
    EXPECT_FALSE(host.IsSeaBattleParticipant(0x01000009));
    EXPECT_GT(host.GetSeaBattleRange(), 0.0f);
    EXPECT_TRUE(GetCommandController()->GetStateFlags() & 2);
    EXPECT_TRUE(app->GetSeaBattle().IsInSecondSide(0x01000002));
    // The cannon keys are the battle's: without a command target nothing
    // is fired.
    EXPECT_EQ(frame->RunShortcutAction(43), 1);
    EXPECT_FALSE(app->GetSeaBattle().IsFireLocked());

    // A refused fire request clears the fire lock.
    app->GetSeaBattle().LockFire(0x01000002);
    ASSERT_TRUE(server.Push({Hex("0D 05 00 07 FF FE")}));
    ASSERT_TRUE(TickUntil([&] { return app->GetSeaBattle().GetFireLockTarget() == 0; }));

    // The own character leaves battle 77.
    ASSERT_TRUE(server.Push({Hex("6A 04 01 00 00 01 00 00 00 4D")}));
    ASSERT_TRUE(TickUntil([&] { return host.IsSeaBattleActive() == FALSE; }));
    EXPECT_EQ(frame->RunShortcutAction(41), 0);

    // Again, with a land battle and a card table: the reset ends them all.
    ASSERT_TRUE(
        server.Push({Hex("6A 01 00 00 00 4E 00 00 10 00 00 10 00 00 00 32 00 00 00 64 01 00 00 01 01 00 00 "
                         "02 00 02 01 00 00 01 10 01 00 00 02 20")}));
    ASSERT_TRUE(TickUntil([&] { return host.IsSeaBattleActive() == TRUE; }));
    app->GetLandBattle().Start(5);
    app->GetCardPokerState().OpenTable(1, 2, 3, 4, 5);
    // The characters ask the same card table the command controller's host
    // does.
    EXPECT_TRUE(GetCharaWorld()->IsCardGameRunning());
    EXPECT_TRUE(app->GetCommandHost().IsCardGameRunning());
    EXPECT_GT(app->GetSocket()->SendCardPokerCommand(3), 0);
    EXPECT_EQ(app->GetCardPokerState().pendingSubtype, 3);
    EXPECT_TRUE(app->GetCardPokerState().IsRequestPending());
    EXPECT_TRUE(app->GetFrameGameServices()->BlocksHudShortcuts());
    ASSERT_TRUE(core.Reset());
    EXPECT_FALSE(host.IsSeaBattleActive());
    EXPECT_FALSE(app->GetLandBattle().IsActive());
    EXPECT_FALSE(app->GetCardPokerState().IsOpen());
    EXPECT_FALSE(app->GetCardPokerState().IsRequestPending());
    EXPECT_FALSE(GetCharaWorld()->IsCardGameRunning());
}

}  // namespace
