// Failure paths of connections and accepting: cipher stages driven by stub
// coders, accept refusals, and closing with data left unsent.
#include <gtest/gtest.h>

#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "tern_loopback.h"
#include "test_support.h"

using namespace terntest;
using testsupport::Hex;

namespace {

// What the stub cipher stages answer.
struct Stub {
    // StubStart hands this back as it is; the tests here leave it at 0, so the exchange starts
    // without error.
    int start = 0;
    int step = 0;        // a key exchange step's result
    bool finish = true;  // whether a successful step completes the exchange
    // A negative value is returned in place of decoding; with 0 the bytes go through the plain
    // decoder.
    int decode = 0;
    int encode = 0;
};
// Shared by all the stub hooks, since a hook gets only the connection and has no argument for test
// settings. SetUp resets it, so a test sets its failures in its own body.
Stub g_stub;

// Leaves the exchange open at state 1; finishing it is left to StubStep.
int StubStart(tern_conn* c)
{
    c->keyex_state = 1;
    return g_stub.start;
}
int StubStep(tern_conn* c)
{
    // Each step eats one raw byte and, with no destination given, drops it. The "k" that the tests
    // send is thus used up by the exchange and does not end up in front of later data.
    linbuf_shift(&c->raw_recv, nullptr, 1);
    // With the defaults (step 0, finish true) the first step completes the exchange. With step at
    // -19 the state is left alone and only the error goes back to the caller.
    if (g_stub.step >= 0 && g_stub.finish) c->keyex_state = TERN_KEYEX_DONE;
    return g_stub.step;
}
// Unless a failure is set, the stub coders pass the work to the plain ones, so a client with a
// cipher flag can still talk to a plain server.
int StubDecoder(tern_conn* c) { return g_stub.decode < 0 ? g_stub.decode : tern_plain_decoder(c); }
int StubEncoder(tern_conn* c) { return g_stub.encode < 0 ? g_stub.encode : tern_plain_encoder(c); }

// Both decoder slots, both encoder slots and both step slots hold the same stub, so the tests do
// not depend on which slot of a pair the connection uses.
const tern_cipher_hooks kStubHooks = {StubDecoder, StubEncoder, StubDecoder, StubEncoder,
                                      StubStart,   StubStep,    StubStep};

class CipherStageTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        g_stub = Stub{};
        // Must come before Connect: creating a context with cipher flag 1 fails when no hooks are
        // installed.
        tern_set_cipher_hooks(&kStubHooks);
    }
    void TearDown() override
    {
        // The hooks are global, so they are taken out again; otherwise later tests in the same
        // process would find a cipher installed.
        tern_set_cipher_hooks(nullptr);
        LoopbackTest::TearDown();
    }

    // A blocking-connect client with cipher flag 1 against a plain listener;
    // returns the accepted server connection through out parameters.
    tern_conn_handle Connect(tern_tcpcontext* server, tern_conn** peer, int* peer_serial)
    {
        // One connection at most, 256-byte buffers, 600 seconds of idle time, cipher flag 1 and a
        // key length of 8.
        tern_tcpcontext* client = tern_tcpcontext_create(0, nullptr, 0, 1, 256, 256, 600, 1, 8, 0, 0, 4);
        EXPECT_NE(client, nullptr);
        tern_tcpcontext_set_conn_parser(client, tern_conn_parse_type0, RecordCallback);
        tern_tcpcontext_set_conn_closewatcher(client, CloseWatcher);
        tern_conn_handle h = tcpcontext_connect(client, "127.0.0.1", tern_tcpcontext_get_local_port(server));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a handle. Callers therefore check peer themselves before using
        // it.
        EXPECT_NE(h.conn, nullptr);
        EXPECT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
        *peer_serial = events().accepts.empty() ? 0 : events().accepts[0];
        *peer = ConnBySerial(*peer_serial);
        return h;
    }
};

}  // namespace

// A key exchange step that fails frees the connection and logs the code, but the close watcher is
// not told, since the connection was never usable.
TEST_F(CipherStageTest, FailedKeyExchangeStepFreesSilently)
{
    tern_tcpcontext* server = Listen();
    tern_conn* peer = nullptr;
    int peer_serial = 0;
    g_stub.step = -19;
    tern_conn_handle h = Connect(server, &peer, &peer_serial);
    ASSERT_NE(peer, nullptr);
    // Until the exchange is done there is no room to write, and a write is refused with -21
    // instead of being queued.
    EXPECT_EQ(tern_conn_writable_length(h.conn, h.serial), 0);
    EXPECT_EQ(conn_write(h.conn, h.serial, "x", 1), -21);
    // The stub step needs a byte to consume, so this raw byte, sent without a record header, is
    // what sets off the failure.
    ASSERT_EQ(conn_write(peer, peer_serial, "k", 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return !tern_conn_is_valid(h.conn, h.serial); }));
    EXPECT_TRUE(log_.Has("Note:10323 conn_t detected encryption negotiation error on fd "));
    EXPECT_TRUE(log_.Has("error code:-19\n"));
    // The server side may report the end of its own connection, so the check looks for the
    // client's serial and not for an empty list.
    for (const auto& c : events().closes) EXPECT_NE(c.first, h.serial);
}

TEST_F(CipherStageTest, CoderFailuresCloseWithTheirCodes)
{
    struct Case {
        int decode;
        int encode;
        // The code passed to the close watcher: 4 for a decoding failure, 5 for an encoding
        // failure, whatever the coder itself returned.
        int code;
        const char* note;
    };
    const Case cases[] = {
        {-23, 0, 4, "Note:10324 conn_t detected decoding error on fd "},
        {0, -1, 5, "Note:10325 conn_t detected encoding error on fd "},
    };
    for (const auto& c : cases) {
        // Connect takes the first entry of accepts, so an entry left from the round before would
        // yield the wrong peer.
        events() = Events{};
        log_.Clear();
        tern_tcpcontext* server = Listen();
        tern_conn* peer = nullptr;
        int peer_serial = 0;
        tern_conn_handle h = Connect(server, &peer, &peer_serial);
        ASSERT_NE(peer, nullptr);
        // One byte completes the stub exchange.
        ASSERT_EQ(conn_write(peer, peer_serial, "k", 1), 1);
        // The failures are set only after the exchange has finished, so that the coder and not the
        // exchange is what ends the connection.
        ASSERT_TRUE(PumpUntil([&] { return h.conn->keyex_state == TERN_KEYEX_DONE; }));
        g_stub.decode = c.decode;
        g_stub.encode = c.encode;
        // The decoder is provoked with incoming bytes, the encoder with outgoing ones. The
        // client's write counts the 2-byte header: 4 + 2 = 6.
        if (c.decode < 0) {
            ASSERT_EQ(conn_write(peer, peer_serial, "data", 4), 4);
        } else {
            ASSERT_EQ(tern_conn_write_type0(h.conn, h.serial, "data", 4), 6);
        }
        ASSERT_TRUE(PumpUntil([&] { return !tern_conn_is_valid(h.conn, h.serial); }));
        ASSERT_FALSE(events().closes.empty());
        EXPECT_EQ(events().closes.back(), std::make_pair(h.serial, c.code));
        EXPECT_TRUE(log_.Has(c.note));
        // The next round has to connect and finish its exchange with working coders.
        g_stub = Stub{};
        tern_tcpcontext_cleanup(server);
    }
}

TEST_F(LoopbackTest, AcceptRefusals)
{
    // Refused by the accept watcher.
    {
        tern_tcpcontext* server = Listen();
        // The watcher returns -1, which gives the connection back to the pool and closes the
        // socket; the peer then reads 0, the end of the stream.
        tern_tcpcontext_set_conn_acceptwatcher(
            server, [](tern_conn*, int) { return -1; }, nullptr, 0);
        int fd = RawConnect(tern_tcpcontext_get_local_port(server));
        ASSERT_TRUE(PumpUntil([&] { return log_.Has("Warning:4103 tcp: acceptwatcher fail fd:"); }));
        EXPECT_EQ(server->conns_in_use, 0);
        char ch;
        EXPECT_EQ(recv(fd, &ch, 1, 0), 0);
        close(fd);
        tern_tcpcontext_cleanup(server);
    }
    // High-water mark: the second connection goes to the high-water watcher.
    {
        // The high-water watcher is a plain function pointer, so its lambda cannot capture; a
        // static is the way to get the count out. The -1 shows a watcher that never ran.
        static int hiwater_count = -1;
        tern_tcpcontext* server = Listen();
        tern_tcpcontext_set_conn_acceptwatcher(
            server, AcceptWatcher,
            [](tern_conn*, int, int count) {
                hiwater_count = count;
                return -1;
            },
            3);
        int a = RawConnect(tern_tcpcontext_get_local_port(server));
        ASSERT_TRUE(PumpUntil([] { return events().accepts.size() == 1; }));
        // The mark is 3, yet the second connection already takes this path: the count includes the
        // newcomer, and the log reads now:2 hiw:3. After the refusal only the first connection is
        // still in use.
        int b = RawConnect(tern_tcpcontext_get_local_port(server));
        ASSERT_TRUE(PumpUntil([&] { return log_.Has("Warning: 4106 tcp: hiwater acceptwatcher fail fd:"); }));
        EXPECT_TRUE(log_.Has("try_accept: hiwater (now:2 hiw:3)\n"));
        EXPECT_EQ(hiwater_count, 2);
        EXPECT_EQ(server->conns_in_use, 1);
        close(a);
        close(b);
        tern_tcpcontext_cleanup(server);
    }
    // Not accepting any more, and at the maximum.
    {
        tern_tcpcontext* server = tern_tcpcontext_create(1, "127.0.0.1", 0, 1, 64, 64, 600, 0, 0, 0, 0, 0);
        ASSERT_NE(server, nullptr);
        tern_tcpcontext_set_conn_acceptwatcher(server, AcceptWatcher, nullptr, 0);
        const int port = tern_tcpcontext_get_local_port(server);
        int a = RawConnect(port);
        // Two accepts, not one: events() still holds the entry from the high-water block above.
        ASSERT_TRUE(PumpUntil([] { return events().accepts.size() == 2; }));
        int b = RawConnect(port);
        ASSERT_TRUE(
            PumpUntil([&] { return log_.Has("Warning:4225 tern_tcpcontext_create: reached max connection num 1\n"); }));
        // The first connection still fills the context, yet the note is now 4312 and not 4225, so
        // the accepting switch counts before the limit does.
        tern_tcpcontext_set_accepting(server, 0);
        int c = RawConnect(port);
        ASSERT_TRUE(PumpUntil([&] { return log_.Has("Warning:4312 tcpcontext_try_accept: no more accept\n"); }));
        close(a);
        close(b);
        close(c);
    }
}

// A socket that is already connected goes the rest of the accept's way: the
// context's accept watcher sees it, its records arrive, and its end closes
// it; a context that no longer accepts closes it at once.
TEST_F(LoopbackTest, AConnectedSocketTakenAsAccepted)
{
    tern_tcpcontext* server = Listen();
    ASSERT_NE(server, nullptr);
    // A socket pair has no IP peer, so the test supplies the remote address itself.
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // The context takes over ends[0] whether it accepts or refuses it, so the test closes only
    // ends[1].
    tern_conn* c = tcpcontext_take_accepted(server, ends[0], remote);
    ASSERT_NE(c, nullptr);
    const int serial = c->serial;
    // No heartbeat has run yet: the accept watcher is called inside tcpcontext_take_accepted.
    EXPECT_EQ(events().accepts, std::vector<int>{serial});
    EXPECT_EQ(server->conns_in_use, 1);
    // The header 00 03 announces three bytes. The literal is split because "\x03abc" would be read
    // as one longer hex escape.
    ASSERT_EQ(write(ends[1],
                    "\x00\x03"
                    "abc",
                    5),
              5);
    ASSERT_TRUE(PumpUntil([] { return !events().records.empty(); }));
    EXPECT_EQ(events().records[0].record, "abc");
    close(ends[1]);
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    EXPECT_EQ(events().closes[0], std::make_pair(serial, int{TERN_CLOSE_EOF}));
    EXPECT_EQ(server->conns_in_use, 0);

    tern_tcpcontext_set_accepting(server, 0);
    // Non-blocking, so that the recv below fails at once instead of hanging if the refused socket
    // were left open.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    EXPECT_EQ(tcpcontext_take_accepted(server, ends[0], remote), nullptr);
    EXPECT_TRUE(log_.Has("Warning:4312 tcpcontext_try_accept: no more accept\n"));
    char ch;
    EXPECT_EQ(recv(ends[1], &ch, 1, 0), 0) << "the refused socket is closed";
    close(ends[1]);
    EXPECT_EQ(server->conns_in_use, 0);
    tern_tcpcontext_cleanup(server);
}

// select() cannot watch a descriptor at or above FD_SETSIZE: a context that
// would get one refuses the connection with its note instead of overrunning
// the descriptor sets.
TEST_F(LoopbackTest, DescriptorsBeyondTheSelectSetAreRefused)
{
    // Created before the descriptors are used up, because the listening socket itself needs one
    // that select() can watch.
    tern_tcpcontext* server = Listen();
    tern_tcpcontext* client = Client();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    const int port = tern_tcpcontext_get_local_port(server);
    // Take every free descriptor below FD_SETSIZE.
    std::vector<int> fillers;
    for (;;) {
        // dup gives the lowest free number, so once it returns FD_SETSIZE - 1 everything below is
        // taken and the next socket lies beyond the set.
        const int fd = dup(0);
        ASSERT_GE(fd, 0) << "descriptor limit too low for this test";
        fillers.push_back(fd);
        if (fd >= FD_SETSIZE - 1) break;
    }
    tern_conn_handle h = tcpcontext_connect(client, "127.0.0.1", port);
    EXPECT_EQ(h.conn, nullptr);
    // The same code and text as for a full context, although none of its connections is in use.
    EXPECT_EQ(tern_get_last_error(), -2);
    EXPECT_TRUE(log_.Has("error: cannot over max conn"));
    EXPECT_EQ(client->conns_in_use, 0);

    // This end already lies at or above the limit, so the descriptor the server gets from its
    // accept does too.
    const int raw = RawConnect(port);
    ASSERT_GE(raw, FD_SETSIZE);
    EXPECT_TRUE(PumpUntil([&] { return log_.Has("Warning:4225 "); }));
    EXPECT_TRUE(events().accepts.empty());
    EXPECT_EQ(server->conns_in_use, 0);
    char ch;
    EXPECT_EQ(recv(raw, &ch, 1, 0), 0) << "the refused peer sees the end";
    close(raw);
    for (int fd : fillers) close(fd);

    // With descriptors free again, the same contexts connect.
    log_.Clear();
    tern_conn_handle again = ConnectPair(server, client);
    EXPECT_NE(again.conn, nullptr);
}

TEST_F(LoopbackTest, ClosedWithDataUnsentPastTheIdleTime)
{
    tern_tcpcontext* server = Listen(10);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
    const int serial = events().accepts[0];
    tern_conn* conn = ConnBySerial(serial);
    ASSERT_NE(conn, nullptr);
    // 4 bytes and the 2-byte header are queued; the close that follows succeeds but leaves the
    // connection to later heartbeats.
    ASSERT_EQ(tern_conn_write_type0(conn, serial, "late", 4), 6);
    ASSERT_EQ(tern_conn_close(conn, serial), 0);
    // 11 seconds against an idle time of 10.
    clock_.Advance(11000);
    tern_heartbeat();  // reads the clock
    tern_heartbeat();
    ASSERT_EQ(events().closes.size(), 1u);
    // Code 3 is the timeout's; a closed connection that drains in time reports 2.
    EXPECT_EQ(events().closes[0], std::make_pair(serial, 3));
    EXPECT_TRUE(
        log_.Has("tcp.c: absolute close_timeout for ser:" + std::to_string(serial) + "! calling closewatcher 2.\n"));
    close(fd);
}

// Linux does not let SO_SNDLOWAT be changed, so setsockopt fails on both the connecting and the
// accepting side. Each logs it and carries on, and the connection works.
TEST_F(LoopbackTest, SocketOptionsLinuxLacksAreLoggedAndIgnored)
{
    tern_tcpcontext* server = Listen();
    tern_tcpcontext* client = Client();
    tern_conn_handle h = ConnectPair(server, client);
    EXPECT_TRUE(tern_conn_is_valid(h.conn, h.serial));
    EXPECT_TRUE(log_.Has("cannot setsockopt(SO_SNDLOWAT):"));
    EXPECT_TRUE(log_.Has("tcpcontext_connect: cannot set so_sndlowat. ignoring.\n"));
    EXPECT_TRUE(log_.Has("try_accept: cannot set sndlowat. ignoring.\n"));
}
