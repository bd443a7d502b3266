// The game client's socket base against a loopback server made of the
// middleware's accepting side: login and game phases, events, the send
// batch and its edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "net/tern/gamebasesocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

struct Event {
    int event, category, subtype, result;
    INT_PTR object;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "{" << e.event << "," << e.category << "," << e.subtype << "," << e.result << "," << e.object << "}";
}

// A socket like the game socket: its batch starts with the container byte 99.
class TestSocket : public CVESKOnlineGameBaseSocket {
public:
    std::vector<Event> events;
    std::vector<Bytes> received;
    int receiveResult = 0;
    bool useBaseLoginSwitch = false;

    void Notify(int nEvent, int nCategory, int nSubtype, int nResult, const CNoticeObject& noticeObject) override
    {
        [[maybe_unused]] void* pObject = noticeObject.GetAddress();
        events.push_back({nEvent, nCategory, nSubtype, nResult, reinterpret_cast<INT_PTR>(pObject)});
    }
    int BeginBatch() override
    {
        m_pBatch[0] = 99;
        m_nBatchUsed = 1;
        return 1;
    }
    int OnLoginMessage(const BYTE* record, int length) override
    {
        if (useBaseLoginSwitch) return CVESKOnlineGameBaseSocket::OnLoginMessage(record, length);
        received.emplace_back(record, record + length);
        return receiveResult;
    }
    int OnGameMessage(const BYTE* record, int length) override
    {
        received.emplace_back(record, record + length);
        return receiveResult;
    }
};

// The loopback server: records it got, and an echo of each.
struct Server {
    tern_conn* conn = nullptr;
    int serial = 0;
    std::vector<Bytes> records;
    bool echo = true;
};
Server g_server;

int ServerAccept(tern_conn* conn, int serial)
{
    g_server.conn = conn;
    g_server.serial = serial;
    return 0;
}
int ServerRecv(tern_conn* conn, int serial, unsigned char* record, int length)
{
    g_server.records.emplace_back(record, record + length);
    if (g_server.echo) tern_conn_write_type0(conn, serial, record, length);
    return 0;
}

class GameBaseSocketTest : public testing::Test {
protected:
    // The middleware's clock and the client's tick both read this clock; it
    // stands still unless a test moves it, so no idle timeout runs out.
    testsupport::FakeClock clock{0x01020000};
    TestSocket sock;
    tern_tcpcontext* server = nullptr;
    int port = 0;

    void SetUp() override
    {
        g_server = Server{};
        // The middleware is set up here with room for the server's side too;
        // the socket's own start-up then finds it running.
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock.Init());
    }
    void TearDown() override
    {
        sock.Shutdown();
        EXPECT_FALSE(tern_is_initialized());
        tern_set_log_sink(nullptr, nullptr);
    }

    void StartServer(int cipherFlags, int keyLength)
    {
        server = tern_tcpcontext_create(1, "127.0.0.1", 0, 4, 0x9000, 0x9000, 600, cipherFlags, keyLength, 0, 0, 0);
        ASSERT_NE(server, nullptr);
        tern_tcpcontext_set_conn_parser(server, tern_framing_parser(0), &ServerRecv);
        tern_tcpcontext_set_conn_acceptwatcher(server, &ServerAccept, nullptr, 999999999);
        port = tern_tcpcontext_get_local_port(server);
    }

    template <class F>
    bool PollUntil(F done)
    {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
    void PollFor(int passes)
    {
        for (int i = 0; i < passes; ++i) {
            sock.Poll(1);
            usleep(1000);
        }
    }

    void ConnectIn(int mode)
    {
        StartServer(mode == 2 ? TERN_CIPHER_BLOWFISH : 0, mode == 2 ? 8 : 0);
        ASSERT_EQ(sock.Connect("127.0.0.1", port, mode), 0);
        ASSERT_TRUE(PollUntil([&] { return !sock.events.empty(); }));
        ASSERT_EQ(sock.events, std::vector<Event>({{0, 0, 0, 0, 0}}));
        ASSERT_EQ(sock.GetState(), CTernSocket::STATE_CONNECTED);
        ASSERT_TRUE(PollUntil([&] { return g_server.conn != nullptr; }));
        sock.events.clear();
    }
};

TEST_F(GameBaseSocketTest, LoginModeSendsEachMessageAtOnceAndReceives)
{
    ConnectIn(1);
    EXPECT_EQ(sock.GetMode(), 1);
    EXPECT_EQ(sock.GetBinding()->context->cipher_flags, 0);
    EXPECT_EQ(sock.Send("abc", 3), 1);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.received.size() == 1; }));
    EXPECT_EQ(g_server.records, std::vector<Bytes>({{'a', 'b', 'c'}}));
    EXPECT_EQ(sock.received[0], Bytes({'a', 'b', 'c'}));

    // The keep-alive of the login phase: category 29 and the client's tick.
    clock.Set(0x01020304);
    g_server.echo = false;
    EXPECT_EQ(sock.SendKeepAlive(), 1);
    ASSERT_TRUE(PollUntil([&] { return g_server.records.size() == 2; }));
    EXPECT_EQ(ToHex(g_server.records[1]), "1D 01 02 03 04");
    EXPECT_TRUE(sock.events.empty());
}

TEST_F(GameBaseSocketTest, GameModeWaitsForKeyExchangeThenBatchesUntilFlush)
{
    StartServer(TERN_CIPHER_BLOWFISH, 8);
    ASSERT_EQ(sock.Connect("127.0.0.1", port, 2), 0);
    EXPECT_EQ(sock.GetState(), CTernSocket::STATE_CONNECTING);
    EXPECT_EQ(sock.GetBinding()->context->cipher_flags, 1);
    EXPECT_EQ(sock.GetBinding()->context->key_length, 8);
    // Sending while connecting is refused without an event.
    EXPECT_EQ(sock.Send("x", 1), 0);
    ASSERT_TRUE(PollUntil([&] { return !sock.events.empty(); }));
    EXPECT_EQ(sock.events, std::vector<Event>({{0, 0, 0, 0, 0}}));
    EXPECT_EQ(sock.GetBinding()->conn->keyex_state, TERN_KEYEX_DONE);
    EXPECT_TRUE(sock.IsConnectedNotified());

    const Bytes request = Hex("0A 01 00 05 11 22 33");
    EXPECT_EQ(sock.Send(request.data(), 7), 1);
    EXPECT_EQ(ToHex(sock.GetBatch(), std::size_t(sock.GetBatchUsed())), "63 07 0A 01 00 05 11 22 33");
    PollFor(20);
    EXPECT_TRUE(g_server.records.empty());
    EXPECT_TRUE(sock.Flush());
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.received.size() == 1; }));
    EXPECT_EQ(ToHex(g_server.records.at(0)), "63 07 0A 01 00 05 11 22 33");
    EXPECT_EQ(ToHex(sock.received[0]), "63 07 0A 01 00 05 11 22 33");
    EXPECT_EQ(sock.events.size(), 1u);
}

TEST_F(GameBaseSocketTest, BatchEdges)
{
    ConnectIn(2);
    g_server.echo = false;
    // Fills a fresh batch to exactly 1000 bytes: 99, a 5-byte prefix and 994.
    auto fillTo1000 = [&] {
        const Bytes filler(994, 0xAB);
        ASSERT_EQ(sock.Send(filler.data(), 994), 1);
        ASSERT_EQ(sock.GetBatchUsed(), 1000);
    };
    fillTo1000();
    // 1000 + 24 is not above the batch size, but the count prefix does not fit.
    const Bytes m24(24, 0x24);
    const Bytes before(sock.GetBatch(), sock.GetBatch() + 1000);
    EXPECT_EQ(sock.Send(m24.data(), 24), 0);
    EXPECT_EQ(Bytes(sock.GetBatch(), sock.GetBatch() + sock.GetBatchUsed()), before);

    // 30 bytes push the full batch out first and start a new one.
    const Bytes m30(30, 0x30);
    EXPECT_EQ(sock.Send(m30.data(), 30), 1);
    EXPECT_EQ(sock.GetBatchUsed(), 32);
    EXPECT_EQ(sock.GetBatch()[0], 99);
    EXPECT_TRUE(sock.Flush());

    // 2000 bytes go alone as their own record.
    const Bytes m2000(2000, 0x20);
    EXPECT_EQ(sock.Send(m2000.data(), 2000), 1);
    EXPECT_EQ(sock.GetBatchUsed(), 0);

    // 1018 bytes are the most a fresh batch takes; 1019 are refused.
    const Bytes m1018(1018, 0x18);
    const Bytes m1019(1019, 0x19);
    EXPECT_EQ(sock.Send(m1019.data(), 1019), 0);
    EXPECT_EQ(sock.GetBatchUsed(), 0);
    EXPECT_EQ(sock.Send(m1018.data(), 1018), 1);
    EXPECT_EQ(sock.GetBatchUsed(), 1024);
    EXPECT_TRUE(sock.Flush());
    EXPECT_TRUE(sock.Flush());  // nothing left: still success

    ASSERT_TRUE(PollUntil([&] { return g_server.records.size() == 4; }));
    EXPECT_EQ(g_server.records[0], before);
    EXPECT_EQ(ToHex(Bytes(g_server.records[1].begin(), g_server.records[1].begin() + 2)), "63 1E");
    EXPECT_EQ(g_server.records[1].size(), 32u);
    EXPECT_EQ(g_server.records[2], m2000);
    EXPECT_EQ(g_server.records[3].size(), 1024u);
    EXPECT_EQ(ToHex(Bytes(g_server.records[3].begin(), g_server.records[3].begin() + 6)), "63 FD 00 00 03 FA");
    EXPECT_TRUE(sock.events.empty());
}

TEST_F(GameBaseSocketTest, DroppedServerGivesOneDisconnectEvent)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        ConnectIn(mode);
        ASSERT_EQ(tern_conn_close(g_server.conn, g_server.serial), 0);
        ASSERT_TRUE(PollUntil([&] { return !sock.events.empty(); }));
        PollFor(30);
        // End of stream while open: close code 1, reason 2.
        EXPECT_EQ(sock.events, std::vector<Event>({{2, 0, 0, 2, 0}}));
        EXPECT_EQ(sock.GetState(), CTernSocket::STATE_ENDED);
        EXPECT_FALSE(sock.IsConnectedNotified());
        // Nothing sent after the end is reported as sent.
        EXPECT_EQ(sock.Send("late", 4), 0);
        EXPECT_EQ(sock.events.size(), 1u);
        // A new phase needs a fresh context.
        sock.ReleaseContext();
        tern_tcpcontext_cleanup(server);
        g_server = Server{};
        sock.events.clear();
    }
}

TEST_F(GameBaseSocketTest, CloseReportsOnceAndSuppressesTheLaterEnd)
{
    ConnectIn(1);
    sock.Close();
    EXPECT_EQ(sock.events, std::vector<Event>({{3, 0, 0, 3, 0}}));
    ASSERT_TRUE(PollUntil([&] { return sock.GetState() == CTernSocket::STATE_ENDED; }));
    PollFor(20);
    EXPECT_EQ(sock.events.size(), 1u);
}

// What Send accepted before Disconnect reaches the peer, whether the last
// read was in this second or an earlier one, and the close the client asked
// for ends as an orderly one (reason 0), not as a timeout (reason 3).
TEST_F(GameBaseSocketTest, DisconnectWritesAcceptedOutputFirst)
{
    for (int mode : {1, 2}) {
        for (DWORD sinceLastRead : {DWORD(0), DWORD(1500)}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", last read " << sinceLastRead << " ms ago");
            ConnectIn(mode);
            g_server.echo = false;
            clock.Advance(sinceLastRead);
            PollFor(2);  // the middleware picks the clock up
            // Longer than one pass writes, so it takes several heartbeats.
            Bytes message(20000);
            for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i * 13);
            ASSERT_EQ(sock.Send(message.data(), int(message.size())), 1);
            ASSERT_TRUE(sock.Flush());
            ASSERT_TRUE(sock.Disconnect());
            ASSERT_TRUE(PollUntil([&] { return sock.GetState() == CTernSocket::STATE_ENDED; }));
            ASSERT_TRUE(PollUntil([&] { return !g_server.records.empty(); }));
            EXPECT_TRUE(g_server.records[0] == message);
            EXPECT_EQ(sock.events, std::vector<Event>({{2, 0, 0, 0, 0}}));
            sock.ReleaseContext();
            tern_tcpcontext_cleanup(server);
            g_server = Server{};
            sock.events.clear();
        }
    }
}

TEST_F(GameBaseSocketTest, RejectedRecordClosesWithProtocolError)
{
    ConnectIn(1);
    sock.useBaseLoginSwitch = true;  // knows no category: -1
    ASSERT_EQ(sock.Send("\x21", 1), 1);
    ASSERT_TRUE(PollUntil([&] { return !sock.events.empty(); }));
    EXPECT_EQ(sock.events, std::vector<Event>({{2, 0, 0, 0x30004, 0}}));
}

TEST_F(GameBaseSocketTest, ConnectRefusesBadModesAndReportsFailures)
{
    StartServer(0, 0);
    for (int mode : {0, 3}) {
        EXPECT_EQ(sock.Connect("127.0.0.1", port, mode), -1);
        EXPECT_EQ(sock.GetFlags(), 0);
        EXPECT_EQ(sock.GetState(), CTernSocket::STATE_IDLE);
    }
    EXPECT_TRUE(sock.events.empty());

    // A name that never resolves: event 1 before Connect returns.
    EXPECT_EQ(sock.Connect("host.invalid", port, 1), -1);
    EXPECT_EQ(sock.events, std::vector<Event>({{1, 0, 0, -1, 0}}));
    EXPECT_EQ(CTernSocket::GetLastError(), -17);
    EXPECT_EQ(sock.GetBinding()->context, nullptr);
    // Login messages are refused once the attempt has ended.
    EXPECT_EQ(sock.Send("a", 1), 0);
}

TEST_F(GameBaseSocketTest, ResultMessagesAndSendPendingFlag)
{
    struct Case {
        const char* record;
        int ret;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"FF 01", 0, {{7, -1, 0, 0, 1}}},
        {"20 00", 0, {{7, 32, 0, 0, 0}}},
        {"20 7F", 0, {{7, 32, 0, 0, 1}}},
        {"20", -2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        sock.events.clear();
        const Bytes r = Hex(c.record);
        EXPECT_EQ(sock.ReceiveResult(r.data(), int(r.size())), c.ret);
        EXPECT_EQ(sock.events, c.events);
    }
    sock.SetSendPending(TRUE);
    EXPECT_TRUE(sock.IsSendPending());
    sock.Poll(1);
    EXPECT_FALSE(sock.IsSendPending());
}

// A socket destroyed while its connection lives: the middleware frees the
// connection later and must not call back into the gone socket.
TEST_F(GameBaseSocketTest, DestroyedSocketIsNotCalledBackByItsConnection)
{
    StartServer(0, 0);
    auto other = std::make_unique<TestSocket>();
    ASSERT_TRUE(other->Init());
    ASSERT_EQ(other->Connect("127.0.0.1", port, 1), 0);
    for (int i = 0; i < 2000 && (other->events.empty() || !g_server.conn); ++i) {
        other->Poll(1);
        usleep(1000);
    }
    ASSERT_EQ(other->events, std::vector<Event>({{0, 0, 0, 0, 0}}));
    ASSERT_NE(g_server.conn, nullptr);
    const CTernSocket::Binding binding = *other->GetBinding();
    other.reset();
    // The connection was closed by the destructor and is freed by a later
    // heartbeat with its close watcher, which now finds no socket.
    ASSERT_TRUE(PollUntil([&] { return !tern_conn_is_valid(binding.conn, binding.serial); }));
    EXPECT_TRUE(sock.events.empty());
    tern_tcpcontext_cleanup(binding.context);
}

TEST_F(GameBaseSocketTest, FramingTypesAboveThreeAreRefused)
{
    EXPECT_FALSE(sock.SetFraming(4, 0));
    EXPECT_FALSE(sock.SetFraming(0, 4));
    EXPECT_TRUE(sock.SetFraming(1, 1));
    EXPECT_EQ(sock.GetBinding()->headerSize, 4);
    EXPECT_TRUE(sock.SetFraming(0, 0));
    EXPECT_EQ(sock.GetBinding()->headerSize, 2);
}

TEST(TernCloseReason, MapsCloseCodesToReasons)
{
    const std::pair<int, int> cases[] = {{0, 1},       {1, 2},       {2, 0},       {3, 3},   {4, 0x10004},
                                         {5, 0x20004}, {6, 0x30004}, {9, 0x60004}, {10, -1}, {-1, -1}};
    for (auto [code, reason] : cases) EXPECT_EQ(TernCloseCodeToReason(code), reason) << code;
}

}  // namespace
