// The application's game services on the real program path: the main
// frame's exit command, the character mode key and the card poker state
// reach the game socket, and the test game server on loopback sees what the
// running client sends.
#include <unistd.h>

#include "app_fixture.h"
#include "app/framegameservices.h"
#include "game/model/commandcontroller.h"
#include "settings/shortcuttable.h"
#include "scenes/basescene.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "scenes/disconnectnotice.h"
#include "testserver.h"

namespace {

class FrameGameServicesTest : public AppTest {
protected:
    void SetUp() override
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        // The middleware with room for the client's and the server's
        // contexts; the client's start-up finds it running.
        ASSERT_EQ(tern_initialize(nullptr), 0);
        AppTest::SetUp();
        Start();
        frame = GetMainFrame();
        GetDisconnectNotice().Clear();
    }
    void TearDown() override
    {
        server.Stop();
        AppTest::TearDown();
        GetDisconnectNotice().Clear();
        tern_set_log_sink(nullptr, nullptr);
    }

    // Runs the network tick every 200 ms of the clock until done.
    template <class F>
    bool TickUntil(F done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            clock.Advance(200);
            app->StepNetwork();
            usleep(1000);
        }
        return done();
    }
    void Connect(std::string_view script = {})
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        ASSERT_TRUE(server.Start());
        app->SetNetworkInterval(200, clock.Now());
        ASSERT_EQ(app->GetSocket()->Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(TickUntil([&] { return app->GetConnectionState() == 3 && server.HasClient(); }));
    }
    // The category and subtype of every message the server received.
    std::vector<std::pair<int, int>> Received() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : server.Messages()) out.emplace_back(m[0], m.size() > 1 ? m[1] : -1);
        return out;
    }
    bool ReceivedMessage(int category, int subtype) const
    {
        for (const auto& m : Received())
            if (m.first == category && m.second == subtype) return true;
        return false;
    }

    CMainFrame* frame = nullptr;
    testserver::CTestGameServer server;
};

TEST_F(FrameGameServicesTest, TheApplicationRegistersItsOwnServices)
{
    EXPECT_NE(dynamic_cast<CAppFrameGameServices*>(app->GetFrameGameServices()), nullptr);
    EXPECT_EQ(&GetFrameGameServices(), app->GetFrameGameServices());
    EXPECT_EQ(app->GetGameSocket()->GetCardPokerState(), &app->GetCardPokerState());
}

TEST_F(FrameGameServicesTest, ExitInTheGameSendsThePlayReportThenTheExitRequestAndWaitsForTheServer)
{
    Connect("on 10 :");
    app->SetGamePhase(0, 1);
    app->SetCharacterInGame(1);
    ASSERT_EQ(app->GetGamePhaseState(), CMMORPGBaseApp::GAME_PHASE_IN_GAME);
    app->GetDataContext().GetClientFlags().SetFlags(0x12345678);
    const HWND hwnd = frame->m_hWnd;

    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 98); }));
    // The whole option record (10/81, flags first after the serial), then
    // the exit request.
    std::vector<std::pair<int, int>> quit;
    for (const auto& m : Received())
        if (m.first == 10) quit.push_back(m);
    EXPECT_EQ(quit, (std::vector<std::pair<int, int>>{{10, 81}, {10, 98}}));
    for (const auto& m : server.Messages()) {
        if (m[0] != 10 || m[1] != 81) continue;
        ASSERT_GE(m.size(), 8u);
        EXPECT_EQ((std::vector<int>{m[4], m[5], m[6], m[7]}), (std::vector<int>{0x12, 0x34, 0x56, 0x78}));
    }
    // The frame waits for the server to end the connection.
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(GetDisconnectNotice().IsPending());

    // The server closes the connection: in the game the client takes the
    // end as a lost connection (notice kind 2), which the scene shows before
    // the client leaves its game.
    ASSERT_TRUE(server.DropClient());
    ASSERT_TRUE(TickUntil([&] { return GetDisconnectNotice().IsPending(); }));
    EXPECT_EQ(GetDisconnectNotice().GetKind(), 2);
}

TEST_F(FrameGameServicesTest, TheQuitShortcutAnsweredYesSendsTheExitRequestInTheGame)
{
    Connect("on 10 :");
    frame->RequestScene(11, 0);
    Frame();
    app->SetGamePhase(0, 1);
    app->SetCharacterInGame(1);
    ASSERT_EQ(app->GetGamePhaseState(), CMMORPGBaseApp::GAME_PHASE_IN_GAME);
    CCommandController& controller = *GetCommandController();
    ASSERT_EQ(controller.GetScene(), frame->GetMainScene());
    // The main scene's own-menu row is built.
    ASSERT_NE(controller.GetMenuButtons().FindCommand(6), nullptr);
    const HWND hwnd = frame->m_hWnd;

    // The key of the quit command (shortcut action 40, command 37).
    GetShortcutKeyTable().SetAction(FALSE, 'Q', 0, SHORTCUT_COMMAND_LAST);
    MSG key = {hwnd, WM_KEYDOWN, 'Q', 1, 0, {0, 0}};
    EXPECT_TRUE(frame->PreTranslateMessage(&key));
    ASSERT_TRUE(controller.IsYesNoOpen());
    EXPECT_TRUE(controller.IsCommandActive());
    // A second shortcut while the question is open does nothing.
    frame->RunShortcutAction(SHORTCUT_COMMAND_LAST);
    EXPECT_EQ(controller.GetYesNoQuestion().nYesCode, 0);

    // "Yes" posts the exit command; in the game it sends the play report and
    // the exit request and waits for the server instead of closing.
    EXPECT_EQ(controller.OnYesNoAnswer(TRUE), 1);
    EXPECT_FALSE(ReceivedMessage(10, 98));
    Pump();
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 98); }));
    EXPECT_TRUE(ReceivedMessage(10, 81));
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(FrameGameServicesTest, TalkingToACharacterShowsItsCommandsAndAButtonSendsTheCommand)
{
    // The talk answer: the command list (19 and 44) for the sailor, then the
    // talk request's own answer.
    Connect("on 10/62 : 6D 01 00 01 00 00 02 02 00 13 00 00 2C 00 ; 0A 3E {serial} 00 01 01 00 00 02\n"
            "on 17 :");
    frame->RequestScene(11, 0);
    Frame();
    constexpr DWORD kSailor = 0x01000002;
    app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    CCommandController& controller = *GetCommandController();
    ASSERT_EQ(controller.TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 62) && !controller.IsWaiting(); }));
    std::vector<int> ids;
    for (int i = 0; i < controller.GetRequestButtons().GetCount(); ++i)
        ids.push_back(controller.GetRequestButtons().GetAt(i)->GetCommandId());
    EXPECT_EQ(ids, (std::vector<int>{19, 44, 126}));
    EXPECT_EQ(controller.GetSecondaryTarget(), (SCommandTarget{0, kSailor}));

    // A click on the button of 44 through the main frame sends it for the
    // sailor and waits again.
    const RECT r = controller.GetButtonRect(44);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    frame->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(controller.IsWaiting());
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(17, 1); }));
    for (const auto& m : server.Messages()) {
        if (m[0] != 17) continue;
        ASSERT_EQ(m.size(), 11u);
        EXPECT_EQ((std::vector<int>{m[2], m[3], m[6], m[7], m[8], m[9], m[10]}),
                  (std::vector<int>{0, 44, 0, 1, 0, 0, 2}));
    }
}

TEST_F(FrameGameServicesTest, ExitAfterTheGameLoginSendsTheLogout)
{
    Connect();
    app->SetGamePhase(0, 1);
    ASSERT_EQ(app->GetGamePhaseState(), CMMORPGBaseApp::GAME_PHASE_LOGGED_IN);
    const HWND hwnd = frame->m_hWnd;
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    ASSERT_TRUE(TickUntil([&] { return !server.Messages().empty() && server.Messages().back()[0] == 2; }));
    EXPECT_FALSE(ReceivedMessage(10, 98));
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(FrameGameServicesTest, ExitWithNothingSentClosesTheFrameAtOnce)
{
    // In the game but with no connection: the socket refuses the requests.
    struct Case {
        const char* name;
        bool inGame;
    } cases[] = {{"in the game, no connection", true}, {"outside the connection phases", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!GetMainFrame()) Start();
        frame = GetMainFrame();
        app->ResetGamePhase();
        if (c.inGame) {
            app->SetGamePhase(0, 1);
            app->SetCharacterInGame(1);
        }
        const HWND hwnd = frame->m_hWnd;
        frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(GetMainFrame(), nullptr);
        Shutdown();
    }
}

TEST_F(FrameGameServicesTest, CharaModeKeySendsModeThreeToTheServer)
{
    Connect("on 10 :");
    app->SetGamePhase(0, 1);
    app->SetCharacterInGame(1);
    ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CLandScene), 0, 1));
    ASSERT_NE(frame->GetChatWindow(), nullptr);
    frame->GetChatWindow()->Show(TRUE);
    frame->RunShortcutAction(SHORTCUT_CHARA_MODE);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 11); }));
    for (const auto& m : server.Messages()) {
        if (m[0] == 10 && m[1] == 11) {
            EXPECT_EQ(m.back(), 3);
        }
    }
}

TEST_F(FrameGameServicesTest, PostureCommandsSendTheEmotionTablesMode)
{
    Connect("on 10 :");
    CRySocket& socket = *app->GetGameSocket();
    // The generated postures: stand 0, sit 3, kneel 11; emotion 4 is no
    // posture and sends nothing.
    EXPECT_EQ(socket.ExecuteChatCommand(u"/stand"), 1);
    EXPECT_EQ(socket.ExecuteChatCommand(u"/sit"), 1);
    EXPECT_EQ(socket.ExecuteChatCommand(u"/kneel"), 1);
    std::vector<int> modes;
    ASSERT_TRUE(TickUntil([&] {
        modes.clear();
        for (const auto& m : server.Messages())
            if (m[0] == 10 && m[1] == 11) modes.push_back(m.back());
        return modes.size() == 3;
    }));
    EXPECT_EQ(modes, (std::vector<int>{0, 3, 11}));
}

TEST_F(FrameGameServicesTest, PokerCommandsRecordTheirWaitInTheRunningClient)
{
    Connect("on 22 :");
    const CCardPokerState& poker = app->GetCardPokerState();
    EXPECT_FALSE(poker.IsWaiting());
    CRySocket& socket = *app->GetGameSocket();
    // Joining a table waits for nothing.
    ASSERT_NE(socket.SendCardPokerJoin(7), 0);
    EXPECT_FALSE(poker.IsWaiting());
    ASSERT_NE(socket.SendCardPokerCommand(3), 0);
    ASSERT_NE(socket.SendCardPokerBet(100), 0);
    EXPECT_TRUE(poker.IsWaiting());
    EXPECT_EQ(poker.GetAwaitedCommand(), 7);
    EXPECT_EQ(poker.GetCommandCount(), 2);
    EXPECT_FLOAT_EQ(poker.GetWaitValue(), 10.0f);
}

}  // namespace
