// The command controller over a socket connected to the test game server,
// a game core with the characters and objects in sight, and a host that
// records what the controller asks of the screen.
#include "command_fixture.h"

namespace {

using namespace commandtest;
using testsupport::Bytes;
using testsupport::ToHex;

TEST_F(CommandControllerTest, TalkToSendsAndWaitsForItsAnswer)
{
    ConnectToServer();
    ASSERT_EQ(controller.TalkTo(kSailor, TRUE), 1);
    const int serial = controller.GetRequestSerial();
    EXPECT_TRUE(controller.IsWaiting());
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));
    EXPECT_EQ(controller.GetTimer().GetLimit(), 10000u);
    EXPECT_TRUE(host.Called("sound 1536"));
    ASSERT_TRUE(ServerGets(1));
    const Bytes expected = {10, 62, BYTE(serial >> 8), BYTE(serial), 1, 0, 0, 2};
    EXPECT_EQ(ToHex(server.Messages().back()), ToHex(expected));

    // While waiting a second talk is refused.
    EXPECT_EQ(controller.TalkTo(kMerchant, TRUE), 0);
    // The list arrives; an answer of another serial keeps the wait but the
    // refresh flag still rebuilds the matching list.
    const SCommandListNotice list = List(0, kSailor, {5, 7});
    controller.SetRequestList(&list);
    EXPECT_EQ(Buttons(), (std::vector<int>{5, 7, 126}));
    const int refreshes = controller.GetRefreshCount();
    controller.OnReply(serial + 1, TRUE);
    EXPECT_TRUE(controller.IsWaiting());
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
    controller.OnReply(serial + 1, FALSE);
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
    controller.OnReply(serial, FALSE);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_EQ(controller.GetRequestSerial(), -1);

    // The character whose list is shown is refused; another one replaces it.
    EXPECT_EQ(controller.TalkTo(kSailor, FALSE), 0);
    EXPECT_EQ(controller.TalkTo(kMerchant, FALSE), 1);
    EXPECT_TRUE(controller.GetRequestList().IsEmpty());
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kMerchant}));
}

TEST_F(CommandControllerTest, TheWaitEndsWhenTheTruncatedMillisecondsReachTheLimit)
{
    ConnectToServer();
    ASSERT_EQ(controller.TalkTo(kSailor, FALSE), 1);
    // 16.9 ms a frame counts 16: the counter starts at 1, so 625 frames make
    // 10001 and end the wait, 624 (9985) do not.
    for (int i = 0; i < 624; ++i) controller.OnFrame(0.0169f);
    EXPECT_TRUE(controller.IsWaiting());
    controller.OnFrame(0.0169f);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_FALSE(controller.GetTimer().IsRunning());
    // The target stays.
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));

    host.calls.clear();
    ASSERT_EQ(controller.TalkToObject(kDoor), 1);
    // Outside a town or building field the object's approach is the talk sound.
    EXPECT_TRUE(host.Called("sound 1536"));
    EXPECT_EQ(controller.GetTimer().GetLimit(), 50000u);
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{1, kDoor}));
    // Binary fractions count exactly: 49750 ms still wait, 50000 end it.
    controller.OnFrame(49.5f);
    controller.OnFrame(0.25f);
    EXPECT_TRUE(controller.IsWaiting());
    controller.OnFrame(0.25f);
    EXPECT_FALSE(controller.IsWaiting());
    ASSERT_TRUE(ServerGets(2));
    EXPECT_EQ(server.Messages().back()[1], 91);
}

TEST_F(CommandControllerTest, ARefusedSendLeavesItIdle)
{
    // Not connected: the socket refuses.
    EXPECT_EQ(controller.TalkTo(kSailor, TRUE), 0);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_FALSE(controller.BeginWaiting(sock.SendUICommand(46, 0, kSailor)));
    EXPECT_FALSE(controller.IsWaiting());
}

// What each reset clears, from the same busy state.
TEST_F(CommandControllerTest, WhatEachResetClears)
{
    ConnectToServer();
    struct Expect {
        bool waiting, target, secondary, requestList, extraList, windows, command;
    };
    struct Case {
        const char* name;
        bool commandActive;
        std::function<void()> run;
        Expect after;
    } cases[] = {
        {"ClearPending", false, [&] { controller.ClearPending(); }, {false, false, false, true, true, true, false}},
        {"ClearRequest(0)",
         false,
         [&] { controller.ClearRequest(FALSE); },
         {false, true, true, false, true, true, false}},
        // The extra list stays: its row is rebuilt and its target becomes
        // the controller's.
        {"ClearRequest(0) in a command",
         true,
         [&] { controller.ClearRequest(FALSE); },
         {false, true, true, false, true, false, false}},
        {"ClearRequest(1)",
         false,
         [&] { controller.ClearRequest(TRUE); },
         {false, true, false, false, true, true, false}},
        {"CloseCommandWindows",
         true,
         [&] { controller.CloseCommandWindows(); },
         {true, false, true, true, true, false, true}},
        {"EndCommand", true, [&] { controller.EndCommand(); }, {true, true, true, true, true, false, false}},
        {"Reset", true, [&] { controller.Reset(); }, {false, false, false, false, false, false, false}},
        {"Detach", true, [&] { controller.Detach(scene); }, {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.Attach(scene);
        WindowLog log;
        if (c.commandActive) {
            ASSERT_EQ(controller.BeginCommand({0, kSailor}, 8, 1, 2), 1);
            controller.RegisterWindow(std::make_unique<TestWindow>(100, log));
        }
        controller.SetTarget({0, kSailor});
        const SCommandListNotice list = List(0, kSailor, {5});
        const SCommandListNotice extra = List(0, kMerchant, {9});
        controller.SetRequestList(&list);
        controller.SetExtraRequestList(&extra);
        controller.SetSecondaryTarget(kMerchant);
        controller.BeginWaiting(7);
        if (!c.commandActive) controller.RegisterWindow(std::make_unique<TestWindow>(100, log));
        c.run();
        EXPECT_EQ(bool(controller.GetWaitingFlag()), c.after.waiting);
        EXPECT_EQ(controller.GetTarget().IsSet(), c.after.target);
        if (c.after.target && c.after.extraList && !c.after.requestList) {
            EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kMerchant}));
        }
        EXPECT_EQ(controller.GetSecondaryTarget().IsSet(), c.after.secondary);
        EXPECT_EQ(!controller.GetRequestList().IsEmpty(), c.after.requestList);
        EXPECT_EQ(!controller.GetExtraRequestList().IsEmpty(), c.after.extraList);
        EXPECT_EQ(bool(controller.HasOpenWindows()), c.after.windows);
        EXPECT_EQ(log.freed, c.after.windows ? 0 : 1);
        EXPECT_EQ(bool(controller.IsCommandActive()), c.after.command);
        controller.Detach(scene);
    }
    EXPECT_EQ(controller.GetScene(), nullptr);
}

TEST_F(CommandControllerTest, CommandsOpenOnlyForTargetsWithinReach)
{
    host.classes[kMerchant] = 2;  // near, not within reach
    EXPECT_EQ(controller.BeginCommand({0, kMerchant}, 8, 1, 2), 0);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(controller.BeginCommand({0, 0x7777}, 8, 1, 2), 0);  // not in sight
    EXPECT_EQ(controller.BeginCommand({2, kSailor}, 8, 1, 2), 0);

    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 8, 40, 3707), 1);
    EXPECT_EQ(controller.GetCommandCode(), 8);
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"title off", "frame on", "hud 1/5=0", "fleet 0", "title 40,3707"}));

    // A second window under the same id destroys and frees the first.
    WindowLog first, second;
    controller.RegisterWindow(std::make_unique<TestWindow>(5, first));
    controller.RegisterWindow(std::make_unique<TestWindow>(5, second));
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(first.freed, 1);
    ASSERT_NE(controller.FindWindow(5), nullptr);
    host.calls.clear();
    EXPECT_EQ(controller.CancelCommand(), 1);
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(second.freed, 1);
    EXPECT_EQ(controller.FindWindow(5), nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"title off", "frame off", "hud 1/5=1", "fleet 1", "deactivate"}));

    // The own character needs no reach.
    ASSERT_EQ(controller.BeginOwnCommand(-1, 5), 1);
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kOwn}));
    EXPECT_EQ(controller.GetCommandCode(), 0);
}

TEST_F(CommandControllerTest, TargetsOutOfReachAreDroppedEachFrame)
{
    controller.SetTarget({0, kSailor});
    const SCommandListNotice list = List(0, kSailor, {5});
    controller.SetRequestList(&list);
    controller.OnFrame(0.016f);
    EXPECT_FALSE(controller.GetRequestList().IsEmpty());
    // Near but not within reach: the list goes, the target stays.
    host.classes[kSailor] = 2;
    controller.OnFrame(0.016f);
    EXPECT_TRUE(controller.GetRequestList().IsEmpty());
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));
    // Gone: the target goes too.
    host.classes[kSailor] = 3;
    controller.OnFrame(0.016f);
    EXPECT_FALSE(controller.GetTarget().IsSet());
}

TEST_F(CommandControllerTest, CommandListsFollowTheTarget)
{
    controller.SetTarget({0, kSailor});
    const SCommandListNotice other = List(0, kMerchant, {5});
    controller.SetRequestList(&other);
    EXPECT_TRUE(controller.GetRequestList().IsEmpty());
    // Hidden entries stay out; an empty list of a visitor-kind character
    // offers 133.
    SCommandListNotice list = List(0, kSailor, {5, 6});
    list.entries[1].nHidden = 1;
    controller.SetRequestList(&list);
    EXPECT_EQ(Buttons(), (std::vector<int>{5, 126}));
    core.FindCharacter(int(kSailor))->SetKindByte(7);
    const SCommandListNotice empty = List(0, kSailor, {});
    controller.SetRequestList(&empty);
    EXPECT_EQ(Buttons(), (std::vector<int>{133, 126}));
    // A sub list: no extra entries, and clearing it cancels it at the server.
    ConnectToServer();
    const SCommandListNotice sub = List(0, kSailor, {11, 12});
    controller.SetSubRequestList(&sub);
    EXPECT_EQ(Buttons(), (std::vector<int>{11, 12}));
    EXPECT_EQ(controller.GetStateFlags() & 1u, 1u);
    controller.ClearRequest(FALSE);
    ASSERT_TRUE(ServerGets(1));
    EXPECT_EQ(server.Messages().back()[0], 10);
    EXPECT_EQ(server.Messages().back()[1], 103);
}

// A facility request sent through the controller carries its serial to the
// server, whose answer echoes it back and ends the wait.
TEST_F(CommandControllerTest, TheServerAnswersWithTheSerialOfTheRequest)
{
    ConnectToServer("on 17/1 : 11 01 {serial} 00 01\n");
    controller.SetTarget({0, kSailor});
    ASSERT_TRUE(controller.BeginWaiting(sock.SendUICommand(46, 0, kSailor)));
    const int serial = controller.GetRequestSerial();
    ASSERT_TRUE(ServerGets(1));
    const Bytes& request = server.Messages().back();
    ASSERT_EQ(request.size(), 11u);
    EXPECT_EQ(request[4] * 256 + request[5], serial);
    ASSERT_TRUE(PollUntil([&] { return !server.Sent().empty(); }));
    std::vector<Bytes> answers;
    ASSERT_TRUE(testserver::UnpackRecord(server.Sent().back().data(), int(server.Sent().back().size()), answers));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 6u);
    controller.OnReply(answers[0][2] * 256 + answers[0][3], FALSE);
    EXPECT_FALSE(controller.IsWaiting());
}

}  // namespace
