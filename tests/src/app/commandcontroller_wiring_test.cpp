// The command controller in the running client: the main scenes attach and
// tick it, the other scenes take it off, the frame's game services and the
// game core's reset reach it, and its requests leave through the
// application's socket.
#include <unistd.h>

#include "app_fixture.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_tcp.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "test_support.h"
#include "testserver.h"
#include "ui/windowmanager.h"

namespace {

constexpr DWORD kSailor = 0x01000002;

class CommandWiringTest : public AppTest {
protected:
    CCommandController& Controller() { return *GetCommandController(); }
    // A field scene is entered; another scene is switched to.
    void SwitchTo(int scene)
    {
        if (scene >= 11 && scene <= 14) {
            ASSERT_NE(EnterField(scene), nullptr);
            return;
        }
        GetMainFrame()->RequestScene(scene, 0);
        Frame();
    }
    // The land scene with a character in sight.
    void OnLand()
    {
        Start();
        SwitchTo(11);
        app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    }
};

TEST_F(CommandWiringTest, MainScenesAttachAndOtherScenesDetach)
{
    Start();
    CAppGameCoreHost& host = app->GetGameCoreHost();
    EXPECT_EQ(Controller().GetScene(), nullptr);
    SwitchTo(11);
    ASSERT_NE(GetMainFrame()->GetMainScene(), nullptr);
    EXPECT_EQ(Controller().GetScene(), GetMainFrame()->GetMainScene());
    EXPECT_TRUE(host.IsCommandSceneCurrent());
    // A main scene follows another: the new one holds it (the sea scene on
    // an open-sea field of the generated world).
    app->GetMap().SetCurrentField(100);
    SwitchTo(12);
    EXPECT_EQ(Controller().GetScene(), GetMainFrame()->GetMainScene());
    SwitchTo(17);
    EXPECT_EQ(Controller().GetScene(), nullptr);
    EXPECT_FALSE(host.IsCommandSceneCurrent());
}

TEST_F(CommandWiringTest, AMainSceneTicksTheWait)
{
    OnLand();
    ASSERT_TRUE(Controller().BeginWaiting(5));
    // The frame's elapsed time reaches the controller's timer.
    for (int i = 0; i < 40 && Controller().IsWaiting(); ++i) Frame(500);
    EXPECT_FALSE(Controller().IsWaiting());
}

TEST_F(CommandWiringTest, TheTargetIsNamedByItsBaseInformation)
{
    OnLand();
    CCoreCharacter* sailor = app->GetGameCore().FindCharacter(int(kSailor));
    ASSERT_NE(sailor, nullptr);
    sailor->MarkDetailRequested(1);
    // Reply 10/41 for the sailor: the name "Mary" (form flag 1, kind 3).
    const testsupport::Bytes reply =
        testsupport::Hex("0A 29 00 01 00 01 01 00 00 02 00 00 00 05 04 4D 61 72 79 42 07 03");
    ASSERT_EQ(app->GetGameSocket()->OnGameMessage(reply.data(), int(reply.size())), 0);
    Controller().SetTarget({SCommandTarget::KIND_CHARACTER, kSailor});

    // The frame's whisper shortcut and the chat's "%t" both take it.
    CString name;
    ASSERT_TRUE(app->GetFrameGameServices()->GetCommandTargetName(name));
    EXPECT_EQ(name, CString(u"Mary"));
    EXPECT_EQ(app->GetChatCommandHost().GetTargetName(), CString(u"Mary"));
    // A field object as target names no character.
    Controller().SetTarget({SCommandTarget::KIND_OBJECT, 5});
    EXPECT_FALSE(app->GetFrameGameServices()->GetCommandTargetName(name));
    EXPECT_TRUE(name.IsEmpty());
    // Nor does a character gone from sight.
    Controller().SetTarget({SCommandTarget::KIND_CHARACTER, kSailor});
    app->GetGameCore().ClearCharacters();
    EXPECT_FALSE(app->GetFrameGameServices()->GetCommandTargetName(name));
}

TEST_F(CommandWiringTest, FrameServicesAndCoreResetReachTheController)
{
    OnLand();
    IFrameGameServices* services = app->GetFrameGameServices();
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(Controller().BeginCommand({0, kSailor}, 8, 1, 2), 1);
    CString name;
    EXPECT_TRUE(services->GetCommandTargetName(name));
    EXPECT_TRUE(name.IsEmpty());
    // The frame's end of the command windows.
    EXPECT_EQ(GetMainFrame()->EndCommandWindows(), 1);
    EXPECT_FALSE(Controller().IsCommandActive());
    EXPECT_FALSE(services->GetCommandTargetName(name));

    // The game core's reset resets the controller.
    Controller().SetTarget({0, kSailor});
    ASSERT_TRUE(Controller().BeginWaiting(9));
    ASSERT_EQ(Controller().BeginCommand({0, kSailor}, 8, 1, 2), 1);
    app->GetGameCore().Reset();
    EXPECT_FALSE(Controller().IsWaiting());
    EXPECT_FALSE(Controller().IsCommandActive());
    EXPECT_FALSE(Controller().GetTarget().IsSet());
    EXPECT_EQ(Controller().GetScene(), GetMainFrame()->GetMainScene());
}

TEST_F(CommandWiringTest, TalkToLeavesThroughTheApplicationSocket)
{
    // The middleware with room for the server's context as well as the
    // client's, before the client starts it with room for its own only.
    if (!tern_is_initialized()) {
        ASSERT_EQ(tern_initialize(nullptr), 0);
    }
    Start();
    testserver::CTestGameServer server;
    ASSERT_TRUE(server.Start());
    CRySocket& sock = *app->GetGameSocket();
    ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
    const auto pollUntil = [&](auto done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    };
    ASSERT_TRUE(pollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
    SwitchTo(11);
    app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    const int serial = Controller().GetRequestSerial();
    ASSERT_TRUE(pollUntil([&] {
        sock.Flush();
        return !server.Messages().empty() && server.Messages().back()[0] == 10;
    }));
    const testserver::Bytes expected = {10, 62, BYTE(serial >> 8), BYTE(serial), 1, 0, 0, 2};
    EXPECT_EQ(server.Messages().back(), expected);
    // The character-mode request of the frame's services leaves the same way.
    app->GetFrameGameServices()->SendCharaMode(1);
    ASSERT_TRUE(pollUntil([&] {
        sock.Flush();
        return server.Messages().back()[0] == 10 && server.Messages().back()[1] == 11;
    }));
    sock.Close();
    server.Stop();
}

TEST_F(CommandWiringTest, TheQuestionIsABoxThatAnswersTheController)
{
    OnLand();
    std::vector<BOOL> answers;
    Controller().AskYesNo(CString(u"Duel?"), 0, 0, kSailor, 0, [&](BOOL yes) {
        answers.push_back(yes);
        return 1;
    });
    CCommandYesNoWindow& box = app->GetCommandHost().GetYesNoWindow();
    ASSERT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.GetId(), 30000);
    EXPECT_EQ(box.GetTarget(), kSailor);
    // Not modal: the controller's question leaves the game going.
    EXPECT_EQ(CDxWindowManager::GetInstance().GetModalWindow(), nullptr);
    CDxWindowManager::GetInstance().OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(answers, (std::vector<BOOL>{TRUE}));
    Controller().AskYesNo(CString(u"Duel?"), 0, 0, kSailor, 0, [&](BOOL yes) {
        answers.push_back(yes);
        return 1;
    });
    CDxWindowManager::GetInstance().OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ(answers, (std::vector<BOOL>{TRUE, FALSE}));
}

TEST_F(CommandWiringTest, AnOwnMenuIsAPopupMenuWhoseChoiceReachesTheController)
{
    OnLand();
    CMenuItemExList items(2);
    items[0].strText = CString(u"Party");
    items[0].nCommandId = 9;
    items[1].strText = CString(u"Leave");
    items[1].nCommandId = 13;
    ASSERT_EQ(Controller().ShowMenu(1, items), 1);
    CPopupMenu& menu = app->GetCommandHost().GetCommandMenuWindow();
    ASSERT_TRUE(menu.IsWindowVisible());
    EXPECT_EQ(menu.GetItemCount(), 2);
    EXPECT_EQ(menu.GetId(), 11000);
    // Esc closes it: the controller's record closes with it.
    CDxWindowManager::GetInstance().OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_FALSE(Controller().GetCommandMenu().IsShown());
}

}  // namespace
