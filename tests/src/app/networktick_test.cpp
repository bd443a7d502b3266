// The network tick and the routing of server events, on the real
// application object with its game socket, against the test game server on
// loopback where a connection is needed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "app/ryonlineapp.h"
#include "net/protocol/gamenotify.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_login.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "numbered_messages.h"
#include "scenes/warningqueue.h"
#include "test_support.h"
#include "testserver.h"

namespace {

// The application with its protected state in reach of the tests.
class TestApp : public CRyOnlineApp {
public:
    using CMMORPGBaseApp::OnConnectionError;
    DWORD NetworkBase() const { return m_dwNetworkBase; }
    DWORD KeepAliveInterval() const { return m_dwKeepAliveInterval; }
    int ConnectionError() { return GetSession().IsConnectionFailed(); }
    void SetLoginState(int state) { GetSession().SetLoginState(state); }
    void SetConnectionState(int state) { GetSession().SetConnectionState(state); }
    void SetGamePhaseState(int state) { GetSession().SetGamePhaseState(state); }
};

// A notification handler standing in for the game's: records what reached
// it and, for the login answers, sets the game phase as the real one does.
class HandlerStandIn : public IGameNotifyHandler {
public:
    explicit HandlerStandIn(CMMORPGBaseApp& app) : m_app(app) {}
    std::vector<std::string> calls;
    void OnGameNotice(const SGameNotice& notice) override
    {
        std::string call = std::to_string(notice.event) + " " + std::to_string(notice.category) + "/" +
                           std::to_string(notice.subtype) + " " + std::to_string(notice.value);
        auto* object = static_cast<CObject*>(notice.object.GetAddress());
        if (object && object->IsKindOf(RUNTIME_CLASS(CLoginNotifyObj))) {
            call += " login " + std::to_string(static_cast<CLoginNotifyObj*>(object)->GetValue());
            m_app.SetGamePhase(notice.value != 1, notice.value);
        } else if (object && object->IsKindOf(RUNTIME_CLASS(CUIRecvObj))) {
            auto* answer = static_cast<CUIRecvObj*>(object);
            call += " answer s" + std::to_string(answer->GetSerial()) + " v" + std::to_string(answer->GetValue());
        } else if (object && object->IsKindOf(RUNTIME_CLASS(CUINotifyObj))) {
            auto* list = static_cast<CCharaDoActionNotifyObj*>(static_cast<CUINotifyObj*>(object)->GetRecord());
            call += " commands " + std::to_string(list->m_dwCount) + " first " +
                    std::to_string(list->GetEntries()[0].dwValue);
        } else if (object && object->IsKindOf(RUNTIME_CLASS(CLoginNMNotifyObj))) {
            const CStringA text(static_cast<CLoginNMNotifyObj*>(object)->GetText2());
            call += " second form " + std::string(text.GetString());
        }
        calls.push_back(call);
    }

private:
    CMMORPGBaseApp& m_app;
};

// The fatal warning's text: "1141:<a>/<b>" for the failure codes a and b.
std::u16string FatalText()
{
    CWarningMessageElement fatal;
    if (!GetWarningQueue().TakeFatalWarning(fatal)) return u"";
    return std::u16string(fatal.m_strText.GetString());
}

std::u16string Digits(int value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

class NetworkTickTest : public testing::Test {
protected:
    testsupport::FakeClock clock{0x00100000};
    TestApp app;
    HandlerStandIn handler{app};
    testserver::CTestGameServer server;

    void SetUp() override
    {
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({1141});
        app.GetDataContext().SetGameMessageMap(0, messages);
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(app.GetSocket()->Init());
        // The log-in and leave answers (1, 2, 4) reach the application's own handlers.
        for (int category : {10, 17, 80, 99, 109, 120}) app.GetNotifyHandlers().Register(category, &handler);
    }
    void TearDown() override
    {
        server.Stop();
        app.GetSocket()->Shutdown();
        tern_set_log_sink(nullptr, nullptr);
    }

    // Polls the socket without moving the clock until done.
    template <class F>
    bool PollUntil(F done, int passes = 3000)
    {
        for (int i = 0; i < passes; ++i) {
            if (done()) return true;
            app.GetSocket()->Poll(1);
            usleep(1000);
        }
        return done();
    }

    // Ticks every 200 ms of the clock (plus real time for the loopback)
    // until done.
    template <class F>
    bool TickUntil(F done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done()) return true;
            clock.Advance(200);
            app.StepNetwork();
            usleep(1000);
        }
        return done();
    }

    void ConnectToServer(std::string_view script = {})
    {
        std::string error;
        ASSERT_TRUE(server.LoadScript(script, &error)) << error;
        ASSERT_TRUE(server.Start());
        app.SetNetworkInterval(200, clock.Now());
        ASSERT_EQ(app.GetSocket()->Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(TickUntil([&] { return app.GetConnectionState() == 3 && server.HasClient(); }));
    }
};

TEST_F(NetworkTickTest, LateTickPollsWholeStepsAndAdvancesTheBase)
{
    struct Case {
        DWORD base;
        DWORD now;
        std::uint32_t polls;
        DWORD newBase;
    } cases[] = {
        {0x00100000, 0x00100000 + 650, 3, 0x00100000 + 600},
        {0x00100000, 0x00100000 + 199, 0, 0x00100000},
        {0x00100000, 0x00100000 + 200, 1, 0x00100000 + 200},
        // Across the wrap the span is one short (454) and the base moves one
        // millisecond further: it lands 401 ms on, where the span is exact.
        {0xFFFFFF00, 0x000000C7, 2, 0x00000091},
        {0xFFFFFF38, 0x00000000, 0, 0xFFFFFF38},
        {0xFFFFFF38, 0x00000001, 1, 0x00000001},
    };
    for (const Case& c : cases) {
        app.SetNetworkInterval(200, c.base);
        clock.Set(c.now);
        const std::uint32_t before = tern_heartbeat_count();
        EXPECT_EQ(app.StepNetwork(), 1);
        EXPECT_EQ(tern_heartbeat_count() - before, c.polls) << std::hex << c.base << " " << c.now;
        EXPECT_EQ(app.NetworkBase(), c.newBase) << std::hex << c.base << " " << c.now;
    }

    // Interval 0: the tick is off.
    app.SetNetworkInterval(0, 0);
    const std::uint32_t before = tern_heartbeat_count();
    clock.Advance(5000);
    EXPECT_EQ(app.StepNetwork(), 1);
    EXPECT_EQ(tern_heartbeat_count(), before);
}

TEST_F(NetworkTickTest, UrgentRequestIsFlushedAndPolledAtOnce)
{
    ConnectToServer("on 10 :");
    const BYTE request[] = {10, 11, 0, 1, 5};
    ASSERT_EQ(app.GetSocket()->SendGameMessage(request, sizeof request, 1, 1), 1);
    const DWORD now = clock.Now() + 50;
    clock.Set(now);
    const std::uint32_t before = tern_heartbeat_count();
    app.StepNetwork();
    EXPECT_EQ(tern_heartbeat_count() - before, 1u);
    EXPECT_EQ(app.NetworkBase(), now);
    EXPECT_EQ(app.GetSocket()->GetBatchUsed(), 0);
    EXPECT_FALSE(app.GetSocket()->IsSendPending());
}

TEST_F(NetworkTickTest, KeepAliveOnlyInTheConnectionPhases)
{
    ConnectToServer();
    struct Case {
        const char* name;
        int gamePhase;
        int loginState;
        bool sent;
    } cases[] = {
        {"no phase", 0, 0, false},
        {"connecting to the game", 1, 0, false},
        {"logged in", 2, 0, true},
        {"in the game", 3, 0, true},
        {"login refused", 4, 0, false},
        {"version check", 0, 1, true},
        {"accepted by the login server", 0, 8, true},
        {"world list complete", 0, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.StartKeepAlive();
        EXPECT_EQ(app.KeepAliveInterval(), 30000u);
        app.SetGamePhaseState(c.gamePhase);
        app.SetLoginState(c.loginState);
        const std::size_t before = server.Messages().size();
        clock.Advance(29999);
        app.SetNetworkInterval(200, clock.Now());
        app.StepNetwork();
        clock.Advance(1);
        app.StepNetwork();
        // The ping waits in the batch for the next step's flush.
        clock.Advance(200);
        app.StepNetwork();
        PollUntil([&] { return server.Messages().size() > before; }, c.sent ? 3000 : 100);
        const bool sent = server.Messages().size() > before;
        EXPECT_EQ(sent, c.sent);
        if (sent) {
            EXPECT_EQ(server.Messages().back()[0], 3);  // the game phase's ping
        }
        // The interval counts from the last keep-alive: nothing more soon.
        const std::size_t after = server.Messages().size();
        for (int i = 0; i < 5; ++i) {
            clock.Advance(200);
            app.StepNetwork();
        }
        EXPECT_EQ(server.Messages().size(), after);
    }
    app.ResetGamePhase();
    EXPECT_EQ(app.KeepAliveInterval(), 0u);
    EXPECT_EQ(app.GetGamePhaseState(), 0);
}

TEST_F(NetworkTickTest, LatencyOfSixtySecondsClosesTheGameConnection)
{
    ConnectToServer("on 3 :");  // the server never echoes
    // In the game without the keep-alive, so no new ping joins the average.
    app.ResetGamePhase();
    app.SetGamePhaseState(2);
    app.GetLatencyMonitor().Reset();
    app.GetLatencyMonitor().OnPingSent(clock.Now());
    clock.Advance(59999);
    app.SetNetworkInterval(200, clock.Now());
    app.StepNetwork();
    EXPECT_EQ(app.GetSocket()->GetState(), CTernSocket::STATE_CONNECTED);
    EXPECT_FALSE(GetWarningQueue().HasFatalWarning());

    clock.Advance(1);
    app.StepNetwork();
    EXPECT_FALSE(app.GetSocket()->IsConnectedNotified());
    ASSERT_TRUE(GetWarningQueue().HasFatalWarning());
    EXPECT_EQ(FatalText(), u"1141:3/3");

    // Closed once: later ticks find no connection to close.
    GetWarningQueue().ClearWarnings();
    for (int i = 0; i < 3; ++i) {
        clock.Advance(200);
        app.StepNetwork();
    }
    EXPECT_FALSE(GetWarningQueue().HasFatalWarning());
    EXPECT_TRUE(PollUntil([&] { return app.GetSocket()->GetState() == CTernSocket::STATE_ENDED; }));
}

// A game server that stops answering, as a stopped process does: what the
// client sends waits unread, and is answered all at once when it goes on.
// The keep-alive pings every 30 s, and the watchdog closes the connection
// when the average latency of the last five pings reaches 60 s. With the
// earlier five answered at once, the one unanswered ping first counts u / 5
// (u: its age), four of them (4u - 180 s) / 5, still 59.84 s at 119.8 s; the
// fifth, sent at 120 s, makes (120 + 90 + 60 + 30 + 0) / 5 = 60 s. So a pause
// of a minute is waited out, and a server that stops for good is left 120 s
// after the first ping it left unanswered, with the notice of the closed
// connection.
TEST_F(NetworkTickTest, AServerThatStopsAnsweringIsLeftAtTheLatencyLimit)
{
    ConnectToServer("on 1 : 01 {serial} 00 01 09 ; 04 00 00 00 01 00 00 00 00 00 00 {str:JP} 00 00 01 00 07\n");
    app.BeginGameConnect();
    ASSERT_EQ(app.GetSocket()->SendGameLogin("player", "secret", 42), 1);
    ASSERT_TRUE(TickUntil([&] { return app.GetGamePhaseState() == 2; }));
    // The pings go out 30 s, 60 s, ... from here; the pauses below start
    // and end between two of them.
    bool stopped = false;
    std::vector<testsupport::Bytes> unread;
    server.SetAnswerHook([&](const testsupport::Bytes& request, std::vector<testsupport::Bytes>& answers) {
        if (request.empty() || request[0] != 3) return false;
        // The echo of the ping is the ping itself.
        (stopped ? unread : answers).push_back(request);
        return true;
    });
    CLatencyMonitor& latency = app.GetLatencyMonitor();
    const auto waiting = [&] {
        for (int i = 0; i < CLatencyMonitor::SLOT_COUNT; ++i)
            if (latency.GetSlotState(i) == CLatencyMonitor::SLOT_WAITING) return true;
        return false;
    };
    // While the server answers, its echo is in before the clock moves on:
    // every answered round trip is 0 ms.
    const auto step = [&] {
        clock.Advance(200);
        app.StepNetwork();
        if (!stopped) {
            ASSERT_TRUE(PollUntil([&] { return !waiting(); }));
        }
    };
    // Runs for the time (ms), or until the notice; whether it came.
    const auto runFor = [&](DWORD ms) {
        for (DWORD t = 0; t < ms && !HasFatalFailure(); t += 200) {
            step();
            if (GetWarningQueue().HasFatalWarning()) return true;
        }
        return false;
    };
    // Six pings answered: the five slots hold answered round trips.
    ASSERT_FALSE(runFor(195000));
    ASSERT_EQ(latency.GetAverageLatency(), 0u);

    // A minute without answers, then the answers: waited out.
    stopped = true;
    EXPECT_FALSE(runFor(60000));
    EXPECT_TRUE(app.GetSocket()->IsConnectedNotified());
    // Both pings of the minute reach the server (small writes may wait a
    // moment on the line).
    ASSERT_TRUE(PollUntil([&] { return unread.size() == 2; }));
    stopped = false;
    ASSERT_TRUE(server.Push(unread));
    unread.clear();
    ASSERT_TRUE(PollUntil([&] { return !waiting(); }));
    EXPECT_FALSE(runFor(180000));
    EXPECT_TRUE(app.GetSocket()->IsConnectedNotified());
    EXPECT_EQ(latency.GetAverageLatency(), 0u);

    // Stopped for good: left at the limit.
    stopped = true;
    ASSERT_TRUE(runFor(200000));
    ASSERT_TRUE(PollUntil([&] { return !unread.empty(); }));
    const DWORD firstUnanswered =
        DWORD(unread[0][1]) << 24 | DWORD(unread[0][2]) << 16 | DWORD(unread[0][3]) << 8 | DWORD(unread[0][4]);
    EXPECT_EQ(clock.Now() - firstUnanswered, 120000u);
    EXPECT_FALSE(app.GetSocket()->IsConnectedNotified());
    EXPECT_EQ(FatalText(), u"1141:3/3");
}

TEST_F(NetworkTickTest, WatchdogSleepsOutsideTheGame)
{
    ConnectToServer("on 3 :");
    for (int phase : {0, 1, 4}) {
        app.SetGamePhaseState(phase);
        app.GetLatencyMonitor().Reset();
        app.GetLatencyMonitor().OnPingSent(clock.Now());
        clock.Advance(70000);
        app.SetNetworkInterval(200, clock.Now());
        app.StepNetwork();
        EXPECT_EQ(app.GetSocket()->GetState(), CTernSocket::STATE_CONNECTED) << phase;
    }
}

TEST_F(NetworkTickTest, SocketEventsSetStatesAndRaiseNotices)
{
    struct Case {
        const char* name;
        int connectionState, loginState, gamePhase;
        int event, value;
        INT_PTR object;
        int expectConnectionState;
        int expectError;
        int expectNoticeKind;  // 0: none
    } cases[] = {
        {"connected", 1, 0, 0, 0, 0, 0, 3, 0, 0},
        {"connect failed", 1, 0, 0, 1, 5, 0, 2, 0, 0},
        {"result byte set", 3, 0, 0, 7, 0, 1, 4, 0, 0},
        {"result byte clear", 3, 0, 0, 7, 0, 0, 5, 0, 0},
        {"lost while connecting: flag only", 1, 0, 0, 2, 0x10004, 0, 1, 1, 0},
        {"lost in the login phase: flag only", 3, 8, 0, 2, 2, 0, 3, 1, 0},
        {"lost in the game", 3, 0, 3, 2, 0x20004, 0, 3, 1, 2},
        {"lost in the game, no error detail", 3, 0, 3, 2, 0x30000, 0, 3, 0, 0},
        {"lost after the game ended badly", 3, 0, 4, 2, 2, 0, 3, 1, 0},
        {"closed", 3, 0, 2, 3, 3, 0, 3, 0, 3},
        {"unknown event", 3, 0, 2, 9, 3, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetWarningQueue().ClearWarnings();
        app.SetConnectionState(c.connectionState);
        app.SetLoginState(c.loginState);
        app.SetGamePhaseState(c.gamePhase);
        app.BeginConnect();
        app.SetConnectionState(c.connectionState);
        app.OnSocketNotify(SGameNotice{c.event, 0, 0, c.value, CNoticeObject::Number(c.object)});
        EXPECT_EQ(app.GetConnectionState(), c.expectConnectionState);
        EXPECT_EQ(app.ConnectionError(), c.expectError);
        EXPECT_EQ(GetWarningQueue().HasFatalWarning(), c.expectNoticeKind != 0);
        if (c.expectNoticeKind) {
            EXPECT_EQ(FatalText(), u"1141:" + Digits(c.expectNoticeKind) + u"/" + Digits(c.value));
        }
    }
    // A second notice before the first was shown is ignored.
    GetWarningQueue().ClearWarnings();
    app.SetGamePhaseState(2);
    app.OnSocketNotify(SGameNotice{3, 0, 0, 3, nullptr});
    app.OnSocketNotify(SGameNotice{2, 0, 0, 0x20004, nullptr});
    EXPECT_EQ(FatalText(), u"1141:3/3");
}

TEST_F(NetworkTickTest, GameEventsReachTheirCategoryHandler)
{
    app.OnSocketNotify(SGameNotice{4, 10, 3, 1, nullptr});
    app.OnSocketNotify(SGameNotice{5, 120, 1, 2, nullptr});
    app.OnSocketNotify(SGameNotice{4, 80, 0, 0, nullptr});  // nothing to do
    app.OnSocketNotify(SGameNotice{4, 99, 0, 1, nullptr});  // not a message category
    app.OnSocketNotify(SGameNotice{4, 23, 0, 1, nullptr});  // not in the table
    app.OnSocketNotify(SGameNotice{4, 12, 0, 1, nullptr});  // no handler registered
    app.OnSocketNotify(SGameNotice{6, 10, 0, 1, nullptr});  // a login-phase event
    EXPECT_EQ(handler.calls, std::vector<std::string>({"4 10/3 1", "5 120/1 2"}));

    // The end of the world list completes the login phase.
    app.SetLoginState(8);
    app.OnSocketNotify(SGameNotice{6, 33, 0, 0, nullptr});
    EXPECT_EQ(app.GetLoginState(), 8);
    app.OnSocketNotify(SGameNotice{6, 32, 0, 0, nullptr});
    EXPECT_EQ(app.GetLoginState(), 9);
}

TEST_F(NetworkTickTest, UserInterfaceMessagesReachTheirHandlerAndKeepTheConnection)
{
    ConnectToServer();
    using testsupport::Hex;
    // A command list (109/1) and an answer (17/1) pushed by the server.
    ASSERT_TRUE(server.Push({Hex("6D 01 03 00 00 00 09 01 00 0A 05"), Hex("11 01 00 05 00 01 00 07")}));
    ASSERT_TRUE(TickUntil([&] { return handler.calls.size() == 2; }));
    EXPECT_EQ(handler.calls, std::vector<std::string>({"4 109/1 0 commands 1 first 10", "4 17/1 1 answer s5 v7"}));
    EXPECT_EQ(app.GetConnectionState(), 3);
    EXPECT_TRUE(server.HasClient());
}

TEST_F(NetworkTickTest, PhaseSetters)
{
    app.SetGamePhase(1, 7);
    EXPECT_EQ(app.GetGamePhaseState(), 4);
    EXPECT_EQ(app.GetGamePhaseValue(), 7);
    EXPECT_EQ(app.KeepAliveInterval(), 0u);
    app.SetCharacterInGame(1);
    EXPECT_EQ(app.GetGamePhaseState(), 4);
    app.SetGamePhase(0, 1);
    EXPECT_EQ(app.GetGamePhaseState(), 2);
    EXPECT_EQ(app.KeepAliveInterval(), 30000u);
    app.SetCharacterInGame(1);
    EXPECT_EQ(app.GetGamePhaseState(), 3);
    app.SetCharacterInGame(1);
    EXPECT_EQ(app.GetGamePhaseState(), 3);
    app.SetCharacterInGame(0);
    EXPECT_EQ(app.GetGamePhaseState(), 2);
    app.BeginGameConnect();
    EXPECT_EQ(app.GetGamePhaseState(), 1);
    EXPECT_EQ(app.GetGamePhaseValue(), 0);

    app.BeginVersionCheck();
    EXPECT_EQ(app.GetLoginState(), 1);
    app.AcceptLogin();
    EXPECT_EQ(app.GetLoginState(), 8);

    // Only the version-check states 2 to 7 are raised, and never lowered.
    struct Raise {
        int from, to, expected;
    } raises[] = {{1, 2, 2}, {2, 7, 7}, {5, 3, 5}, {1, 8, 1}, {1, 9, 1}, {0, 1, 0}, {0, -3, 0}};
    for (const Raise& r : raises) {
        app.SetLoginState(r.from);
        app.RaiseLoginState(r.to);
        EXPECT_EQ(app.GetLoginState(), r.expected) << r.from << " raised to " << r.to;
    }

    // Leaving a phase waits for a live connection to end.
    app.SetConnectionState(3);
    EXPECT_EQ(app.LeavePhase(), 1);
    EXPECT_EQ(app.GetConnectionState(), 0);
}

TEST_F(NetworkTickTest, LoginPingNoticeAndLogoutThroughTheApplication)
{
    ConnectToServer("on 1 : 01 {serial} 00 01 09 ; 04 00 00 00 01 00 00 00 00 00 00 {str:JP} 00 00 01 00 07\n");
    app.BeginGameConnect();
    ASSERT_EQ(app.GetSocket()->SendGameLogin("player", "secret", 42), 1);
    ASSERT_TRUE(TickUntil([&] { return app.GetLoginValues().strText[1] == "JP"; }));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(app.GetGamePhaseState(), 2);
    // The second answer's log-in value (0x10007) came last.
    EXPECT_EQ(app.GetLoginValues().wLoginValue, 7);
    EXPECT_EQ(app.GetLoginValues().dwAccountFlags, 0x40000000u);
    EXPECT_EQ(app.KeepAliveInterval(), 30000u);

    // The keep-alive of the game phase is the ping; its echo is matched.
    clock.Advance(30000);
    app.StepNetwork();
    ASSERT_TRUE(TickUntil([&] { return app.GetLatencyMonitor().GetSlotState(0) == CLatencyMonitor::SLOT_ANSWERED; }));

    // The leave answer ends the game connection through the application.
    ASSERT_EQ(app.GetSocket()->SendLogout(), 1);
    ASSERT_TRUE(TickUntil([&] { return app.GetGamePhaseState() == 0; }));
    EXPECT_TRUE(TickUntil([&] { return app.LeavePhase() == 1; }));
}

}  // namespace
