// The application's game services on the real program path: the main
// frame's exit command, the character mode key and the card poker state
// reach the game socket, and the test game server on loopback sees what the
// running client sends.
#include <unistd.h>

#include "game_server_fixture.h"
#include "app/framegameservices.h"
#include "community/chatservices.h"
#include "game/commands/commandcontroller.h"
#include "key_test_util.h"
#include "settings/keystate.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "numbered_messages.h"
#include "scenes/warningqueue.h"

namespace {

class FrameGameServicesTest : public GameServerAppTest {};

TEST_F(FrameGameServicesTest, TheApplicationRegistersItsOwnServices)
{
    EXPECT_NE(dynamic_cast<CAppFrameGameServices*>(app->GetFrameGameServices()), nullptr);
    EXPECT_EQ(&GetFrameGameServices(), app->GetFrameGameServices());
    EXPECT_EQ(app->GetGameSocket()->GetCardPokerState(), &app->GetCardPokerState());
}

// The company chat key opens the company channel only when the game core's
// own character belongs to a company; the player's name is the character
// chosen for the game.
TEST_F(FrameGameServicesTest, CompanyKeyAndPlayerNameComeFromTheGameCore)
{
    CGameCore& core = app->GetGameCore();
    core.m_strCharacterName = CString(u"Sailor");
    EXPECT_TRUE(GetFrameGameServices().GetPlayerName() == CString(u"Sailor"));
    CChatWindow* chat = frame->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    chat->SetChatMode(0, CString());
    frame->RunShortcutAction(SHORTCUT_CHAT_COMPANY);
    EXPECT_EQ(chat->GetChatMode(), 0);
    core.GetMyCharacter()->SetCompanyValue(12);
    frame->RunShortcutAction(SHORTCUT_CHAT_COMPANY);
    EXPECT_EQ(chat->GetChatMode(), 5);
}

// Whether the bytes hold the text, as UTF-8 or as UTF-16 (little-endian).
bool Holds(const testserver::Bytes& bytes, std::u16string_view text)
{
    std::string utf8, utf16;
    for (char16_t c : text) {
        utf8.push_back(static_cast<char>(c));
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    const std::string all(bytes.begin(), bytes.end());
    return all.find(utf8) != std::string::npos || all.find(utf16) != std::string::npos;
}

// The word list loaded at start-up masks the player's texts on their way
// out: a chat line, a whisper, a room line, a mail and a status comment
// reach the server with the listed word written over.
TEST_F(FrameGameServicesTest, TextsGoToTheServerWithTheListedWordsMasked)
{
    Connect();
    CRySocket& socket = *app->GetGameSocket();
    EXPECT_EQ(socket.ExecuteChatCommand(u"/say a BADWORD here"), 1);
    EXPECT_GT(socket.SendTell(u"Mia", u"BADWORD again"), 0);
    EXPECT_GT(socket.SendRoomChat(9, u"room BADWORD"), 0);
    const DWORD to[] = {7};
    EXPECT_GT(socket.SendMail(to, 1, u"Re: BADWORD", u"body BADWORD"), 0);
    EXPECT_GT(socket.SendStatusSetting(1, 2, u"BADWORD!"), 0);
    // Names are not masked.
    EXPECT_GT(socket.SendIgnoreAdd(u"BADWORD"), 0);
    const std::vector<std::pair<int, int>> sent = {{11, 1}, {11, 7}, {11, 22}, {15, 1}, {19, 22}, {19, 13}};
    // The texts among what the client sent (the network tick adds its own).
    std::vector<testserver::Bytes> texts;
    ASSERT_TRUE(TickUntil([&] {
        texts.clear();
        for (const auto& m : server.Messages())
            if (m.size() > 1 && (m[0] == 11 || m[0] == 15 || m[0] == 19)) texts.push_back(m);
        return texts.size() >= sent.size();
    }));
    ASSERT_EQ(texts.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const testserver::Bytes& m = texts[i];
        ASSERT_EQ(std::make_pair(int(m[0]), int(m[1])), sent[i]) << i;
        EXPECT_EQ(Holds(m, u"BADWORD"), sent[i] == std::make_pair(19, 13)) << i;
    }
    EXPECT_TRUE(Holds(texts[0], u"a XXXXXXX here"));
    EXPECT_TRUE(Holds(texts[1], u"XXXXXXX again"));
    EXPECT_TRUE(Holds(texts[2], u"room XXXXXXX"));
    EXPECT_TRUE(Holds(texts[3], u"Re: XXXXXXX"));
    EXPECT_TRUE(Holds(texts[3], u"body XXXXXXX"));
    EXPECT_TRUE(Holds(texts[4], u"XXXXXXX!"));
}

TEST_F(FrameGameServicesTest, ExitInTheGameSendsThePlayReportThenTheExitRequestAndWaitsForTheServer)
{
    Connect("on 10 :");
    app->SetGamePhase(0, 1);
    app->SetCharacterInGame(1);
    ASSERT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_IN_GAME);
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
    EXPECT_FALSE(GetWarningQueue().HasFatalWarning());

    // The server closes the connection: in the game the client takes the
    // end as a lost connection (code 2 and the socket's value), which the
    // scene shows before the client leaves its game.
    static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({1141});
    app->GetDataContext().SetGameMessageMap(0, messages);
    ASSERT_TRUE(server.DropClient());
    ASSERT_TRUE(TickUntil([&] { return GetWarningQueue().HasFatalWarning(); }));
    CWarningMessageElement fatal;
    ASSERT_TRUE(GetWarningQueue().TakeFatalWarning(fatal));
    EXPECT_EQ(fatal.m_nKind, CWarningMessageElement::FATAL_QUESTION);
    EXPECT_EQ(std::u16string(fatal.m_strText.GetString()).rfind(u"1141:2/", 0), 0u);
}

TEST_F(FrameGameServicesTest, TheQuitShortcutAnsweredYesSendsTheExitRequestInTheGame)
{
    Connect("on 10 :");
    ASSERT_NE(EnterField(11), nullptr);
    app->SetGamePhase(0, 1);
    app->SetCharacterInGame(1);
    ASSERT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_IN_GAME);
    CCommandController& controller = *GetCommandController();
    ASSERT_EQ(controller.GetScene(), frame->GetMainScene());
    // The main scene's own-menu row is built.
    ASSERT_NE(controller.GetMenuButtons().FindCommand(6), nullptr);
    const HWND hwnd = frame->m_hWnd;

    // The key of the quit command (shortcut action 40, command 37).
    // Ctrl+L.
    keytest::HoldKey(app.get(), frame, VK_CONTROL, true);
    MSG key = {hwnd, WM_KEYDOWN, 'L', 1, 0, {0, 0}};
    EXPECT_TRUE(frame->PreTranslateMessage(&key));
    keytest::HoldKey(app.get(), frame, VK_CONTROL, false);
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
    Connect(
        "on 10/62 : 6D 01 00 01 00 00 02 02 00 13 00 00 2C 00 ; 0A 3E {serial} 00 01 01 00 00 02\n"
        "on 17 :");
    ASSERT_NE(EnterField(11), nullptr);
    constexpr DWORD kSailor = 0x01000002;
    app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    CCommandController& controller = *GetCommandController();
    ASSERT_EQ(controller.TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(TickUntil([&] { return ReceivedMessage(10, 62) && !controller.IsWaiting(); }));
    std::vector<int> ids;
    for (int i = 0; i < controller.GetRequestButtons().GetCount(); ++i)
        ids.push_back(controller.GetRequestButtons().GetAt(i)->GetCommandId());
    // Sorted by group, then id: 19 and 126 have records in the generated
    // command table (category 0, group 1), 44 none (group 0).
    EXPECT_EQ(ids, (std::vector<int>{44, 19, 126}));
    EXPECT_EQ(controller.GetSecondaryTarget(), (SCommandTarget{0, kSailor}));

    // A click on the button of 44 through the main frame is swallowed by the
    // scene while the player cannot act (the own character has no model to
    // be idle in yet); the button itself sends 44 for the sailor and waits
    // again.
    const RECT r = controller.GetButtonRect(44);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    frame->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(controller.IsWaiting());
    controller.OnCommandButton(44);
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
    ASSERT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_LOGGED_IN);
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
    frame->GetChatWindow()->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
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
    EXPECT_FALSE(poker.IsRequestPending());
    CRySocket& socket = *app->GetGameSocket();
    // Joining a table waits for nothing.
    ASSERT_NE(socket.SendCardPokerJoin(7), 0);
    EXPECT_FALSE(poker.IsRequestPending());
    ASSERT_NE(socket.SendCardPokerCommand(3), 0);
    ASSERT_NE(socket.SendCardPokerBet(100), 0);
    EXPECT_TRUE(poker.IsRequestPending());
    EXPECT_EQ(poker.pendingSubtype, 7);
    EXPECT_EQ(poker.pendingCount, 2);
    EXPECT_FLOAT_EQ(poker.pendingTimer, 10.0f);
}

}  // namespace
