// The application's handlers of the small server categories and the affair
// queue in the running client: log-in answers, generic replies, the end of
// the game connection, the GM chat lines and the reset before a login.
#include <unistd.h>

#include "chat_test_util.h"

#include "app_fixture.h"
#include "community/chatservices.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_login.h"
#include "net/protocol/notify_seabattle.h"
#include "net/tern/tern_tcp.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "testserver.h"

namespace {

// The handlers are driven in two ways here. Notify hands a ready-made notice straight to
// OnSocketNotify, with no network in between, while Connect and PollUntil join the application's
// real socket to a test server. That server keeps the messages it gets, so a test can also check
// what the client sent.
class ServerNotifyTest : public AppTest {
protected:
    void SwitchTo(int scene)
    {
        GetMainFrame()->RequestScene(scene, 0);
        Frame();
    }
    // The notice carries only the object's address, so the caller's object has to live through the
    // call. In these tests event 4 stands for an accepted answer and event 5 for a refused one.
    template <class Notice>
    void Notify(int event, int category, int subtype, int value, Notice* object)
    {
        app->OnSocketNotify(SGameNotice{event, category, subtype, value, object});
    }
    std::vector<CString> SystemLines() const { return GetSystemMessageDisplay().GetLines(); }

    void SetUp() override
    {
        AppTest::SetUp();
        // The middleware with room for the server's context as well as the
        // client's, before the client starts it with room for its own only.
        if (!tern_is_initialized()) {
            ASSERT_EQ(tern_initialize(nullptr), 0);
        }
    }
    // The application's socket connected to the test game server.
    void Connect()
    {
        ASSERT_TRUE(server.Start());
        ASSERT_EQ(Socket().Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        // A zero return from Connect does not yet mean that both ends are up, so the wait covers
        // the socket's own notification and the server's side. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(PollUntil([&] { return Socket().IsConnectedNotified() && server.HasClient(); }));
    }
    template <class F>
    bool PollUntil(F done)
    {
        // At most 3000 rounds with a sleep of 1 ms each, so a condition that never comes true
        // fails after some three seconds instead of hanging the test.
        for (int i = 0; i < 3000 && !done(); ++i) {
            Socket().Flush();
            Socket().Poll(1);
            usleep(1000);
        }
        return done();
    }
    CRySocket& Socket() { return *app->GetGameSocket(); }
    int CountSent(int category)
    {
        int n = 0;
        // The first byte of a message is its category. The check for an empty message has to come
        // first, as there would be no byte to read.
        for (const auto& m : server.Messages()) n += !m.empty() && m[0] == category;
        return n;
    }
    void TearDown() override
    {
        // The socket belongs to the application, so it is closed before the base class tears down.
        // The check on app covers a test that ended before it had one.
        if (app) Socket().Close();
        server.Stop();
        AppTest::TearDown();
    }

    testserver::CTestGameServer server;
};

TEST_F(ServerNotifyTest, LoginAnswersSetThePhaseAndKeepTheLoginValues)
{
    Start();
    CLoginNotifyObj login;
    // Wider than the WORD it ends up in: only the low 16 bits, 0x5678, are kept.
    login.m_nValue = 0x12345678;
    Notify(4, 1, 0, 1, &login);
    EXPECT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_LOGGED_IN);
    EXPECT_EQ(app->GetLoginValues().wLoginValue, 0x5678);
    Notify(5, 1, 0, -7, &login);
    EXPECT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_REFUSED);
    EXPECT_EQ(app->GetGamePhaseValue(), -7);

    // The mode text alone decides the account flag: FF gives 0x20000000 and JP gives 0x40000000.
    // The value 0x10002 is cut to its low word, 0x0002. A refusal still stores flags, accounts and
    // texts, but leaves the login value at 0.
    struct Case {
        const char16_t* mode;
        int event;
        DWORD flags;
        int phase;
        WORD loginValue;
    } cases[] = {{u"FF", 4, 0x20000000, 2, 0x0002}, {u"JP", 4, 0x40000000, 2, 0x0002}, {u"FF", 5, 0x20000000, 4, 0}};
    for (const Case& c : cases) {
        // Without the reset, a value left by the case before could pass for one that this answer
        // set.
        app->ResetConnectionRecords();
        CLoginNMNotifyObj nm;
        nm.m_nValueA = 77;
        nm.m_strText1 = u"ab";
        nm.m_strText2 = u"account";
        nm.m_strText3 = c.mode;
        nm.m_nValueB = 0x10002;
        Notify(c.event, 4, 0, c.event == 5 ? -3 : 1, &nm);
        const SLoginValues& values = app->GetLoginValues();
        EXPECT_EQ(values.dwAccountFlags, c.flags);
        EXPECT_EQ(values.nAccount[0], 77);
        EXPECT_EQ(values.nAccount[1], 77);
        EXPECT_EQ(std::string(values.strText[0].GetString()), "ab");
        EXPECT_EQ(std::string(values.strText[1].GetString()), "account");
        EXPECT_EQ(values.wLoginValue, c.loginValue);
        EXPECT_EQ(app->GetGamePhaseState(), c.phase);
    }
}

TEST_F(ServerNotifyTest, GenericRepliesEndTheWaitAndPostTheirMessage)
{
    Start();
    ASSERT_NE(EnterField(11), nullptr);
    CCommandController& controller = *GetCommandController();
    // A line appears only for subtype 1 with -2505. The same result under subtype 4 stays silent,
    // -2509 has no message of its own, and 1 is success.
    struct Case {
        int subtype;
        SHORT result;
        bool line;
    } cases[] = {{1, -2505, true}, {2, -2509, false}, {3, 1, false}, {4, -2505, false}};
    for (const Case& c : cases) {
        GetSystemMessageDisplay().Clear();
        // The reply below carries the same serial, 40, as the wait that it has to end.
        ASSERT_TRUE(controller.BeginWaiting(40));
        SSeaBattleReply reply;
        reply.m_nSerial = 40;
        reply.m_nResult = c.result;
        Notify(c.result == 1 ? 4 : 5, 13, c.subtype, c.result, &reply);
        EXPECT_FALSE(controller.IsWaiting()) << c.subtype;
        Frame();
        if (c.line) {
            ASSERT_EQ(SystemLines().size(), 1u) << c.subtype;
            EXPECT_EQ(SystemLines()[0], CString(u"That cannot be done now."));
        } else {
            EXPECT_TRUE(SystemLines().empty()) << c.subtype;
        }
    }
    // A return of 0 means that there is no message for the result, which is why the -2509 case
    // above shows no line.
    EXPECT_EQ(CAppServerHandlers::GenericReplyMessage(-2512), 3441u);
    EXPECT_EQ(CAppServerHandlers::GenericReplyMessage(-2509), 0u);
}

TEST_F(ServerNotifyTest, LogoutOfThePlayerEndsTheConnection)
{
    Start();
    // The leave requests stay unanswered here: the answer closes the connection.
    ASSERT_TRUE(server.LoadScript("on 2 :\n"));
    Connect();
    CGameCore& core = app->GetGameCore();
    // Phases 3 and 2 send one leave request and end in phase 2, while phase 4 sends none and stays
    // as it is. On scene 11 the scene gets request flag 8 and the screen fades out; on scene 1,
    // scene 17 is requested instead.
    struct Case {
        int phase;
        int scene;
        int leaves;  // leave requests sent
        int phaseAfter;
        bool flag;  // request flag 8 and the fade, else scene 17
    } cases[] = {{3, 11, 1, 2, true}, {2, 11, 1, 2, true}, {4, 11, 0, 4, true}, {2, 1, 1, 2, false}};
    // A running total, because CountSent counts all messages the server has kept: 1, 2, 2 and 3
    // after the four cases.
    int leaves = 0;
    for (const Case& c : cases) {
        // Going through scene 1 makes scene 11 be entered anew, so that flag 8 from the case
        // before cannot satisfy this one.
        SwitchTo(1);
        SwitchTo(c.scene);
        if (c.flag) {
            ASSERT_EQ(GetMainFrame()->GetMainScene()->GetEventFlags(), 0u);
        }
        core.FindOrCreateCharacter(0x01000005);
        app->GetLoginValues().wLoginValue = 5;
        if (c.phase == 3) {
            app->SetGamePhase(0, 0);
            app->SetCharacterInGame(1);
        } else if (c.phase == 2) {
            app->SetGamePhase(0, 0);
        } else {
            app->SetGamePhase(1, -1);
        }
        CScreenFade fade;  // a fresh fade for this case
        CLogoutNotifyObj logout;
        // Id 0 means the player's own logout. The character and the login value are then cleared,
        // which an id such as 0x01000005 further down does not do.
        logout.m_dwCharaID = 0;
        Notify(4, 101, 99, 1, &logout);
        EXPECT_EQ(core.FindCharacter(0x01000005), nullptr) << c.phase;
        EXPECT_EQ(app->GetLoginValues().wLoginValue, 0) << c.phase;
        EXPECT_EQ(app->GetGamePhaseState(), c.phaseAfter) << c.phase;
        leaves += c.leaves;
        EXPECT_TRUE(PollUntil([&] { return CountSent(2) == leaves; })) << c.phase;
        if (c.flag) {
            ASSERT_NE(GetMainFrame()->GetMainScene(), nullptr);
            EXPECT_EQ(GetMainFrame()->GetMainScene()->GetEventFlags() & 8u, 8u);
            EXPECT_EQ(GetScreenFade().GetDirection(), int(CScreenFade::DIRECTION_OUT));
        } else {
            EXPECT_EQ(GetMainFrame()->GetPendingSceneId(), 17);
        }
    }
    // Another character's logout clears nothing and sends nothing.
    SwitchTo(11);
    core.FindOrCreateCharacter(0x01000005);
    app->SetGamePhase(0, 0);
    CLogoutNotifyObj logout;
    logout.m_dwCharaID = 0x01000005;
    Notify(4, 101, 99, 1, &logout);
    EXPECT_NE(core.FindCharacter(0x01000005), nullptr);
    // PollUntil would return at once here, since the count already matches. A fixed 50 rounds give
    // an unwanted leave request time to reach the server before the count is checked.
    for (int i = 0; i < 50; ++i) {
        Socket().Flush();
        Socket().Poll(1);
        usleep(1000);
    }
    EXPECT_EQ(CountSent(2), leaves);

    // The leave answer closes the game connection, then the same scene step.
    SwitchTo(1);
    SwitchTo(11);
    // The leave answer has no object. The cast is needed because the template cannot deduce its
    // type from a bare nullptr.
    Notify(4, 2, 0, 1, static_cast<CObject*>(nullptr));
    EXPECT_EQ(app->GetGamePhaseState(), CStartupSession::GAME_PHASE_NONE);
    EXPECT_EQ(GetMainFrame()->GetMainScene()->GetEventFlags() & 8u, 8u);
    SwitchTo(1);
    Notify(4, 2, 0, 1, static_cast<CObject*>(nullptr));
    EXPECT_EQ(GetMainFrame()->GetPendingSceneId(), 17);
}

TEST_F(ServerNotifyTest, PushedLogoutOnTheLandSceneSetsRequestFlag8)
{
    Start();
    SwitchTo(11);
    Connect();
    // The same category 101 and subtype 99 as in the direct notices, followed by four zero bytes,
    // but this time received through the socket.
    ASSERT_TRUE(server.Push({{101, 99, 0, 0, 0, 0}}));
    ASSERT_TRUE(PollUntil([&] { return (GetMainFrame()->GetMainScene()->GetEventFlags() & 8u) != 0; }));
}

TEST_F(ServerNotifyTest, GmChatLineAppearsAfterOneFrameAndResetForLoginEmptiesTheQueue)
{
    Start();
    ASSERT_NE(EnterField(11), nullptr);
    GetMainFrame()->AddGmChatLine(1, u"Hello from the GM");
    EXPECT_TRUE(GetChatLineStore().GetLines().empty());
    Frame();
    ASSERT_EQ(GetChatLineStore().GetLines().size(), 1u);
    const CChatLineInfo& line = GetChatLineStore().GetLines()[0];
    EXPECT_EQ(line.m_byKind, 8);
    EXPECT_EQ(line.m_byListMask, 127);
    EXPECT_EQ(chattest::LineText(line), CString(u"Hello from the GM"));

    // Queued lines do not survive the reset before a new login.
    GetMainFrame()->AddGmChatLine(1, u"Lost");
    PostSystemMessage(u"Lost too", 2);
    // The GM line and the system message wait in the same queue, hence two.
    EXPECT_EQ(GetAffairStack().GetCount(), 2);
    app->ResetForLogin();
    EXPECT_EQ(GetAffairStack().GetCount(), 0);
    // One frame is enough to show a queued line, as seen above, so anything that outlived the
    // reset would appear now.
    Frame();
    // The core's reset empties the chat log too; nothing queued before comes.
    EXPECT_TRUE(GetChatLineStore().GetLines().empty());
}

}  // namespace
