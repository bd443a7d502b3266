/*
 * Runs client and server contexts against each other over loopback and checks record framing,
 * return codes, close codes, limits and log texts. A typical test creates its contexts, connects,
 * queues writes, pumps heartbeats until a condition holds, and then reads what the callbacks
 * stored in events(). Where the exact bytes matter, the peer is a plain socket, which can send
 * split or oversized records. Library state lasts across a whole test, so order matters: the
 * cipher checks without hooks come before the hooks are installed. The filter test and the setup
 * test do without the fixture, and the latter initializes and finalizes the library itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "tern_loopback.h"
#include "test_support.h"

using namespace terntest;
using testsupport::Hex;

namespace {

// A port on 127.0.0.1 where nothing listens.
int ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The address still has port 0, so the kernel picks a free port and getsockname reads it back.
    // The socket never listens, so a connect to that port is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Collects bytes from a raw socket while driving the library. The reads do not block, because the
// heartbeats that send the data run on this same thread. It gives up after 2000 tries, about two
// seconds of sleeping, and may then return less than want; a read takes up to 256 bytes, so it may
// also return more.
std::string RawRead(int fd, size_t want)
{
    std::string got;
    for (int i = 0; i < 2000 && got.size() < want; ++i) {
        char buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
        } else {
            tern_heartbeat();
            usleep(1000);
        }
    }
    return got;
}

}  // namespace

TEST_F(LoopbackTest, RecordsTravelBothWaysFramed)
{
    tern_tcpcontext* server = Listen();
    ASSERT_NE(server, nullptr);
    tern_tcpcontext* client = Client();
    ASSERT_NE(client, nullptr);
    events().on_record = [](tern_conn* conn, int serial) {
        // Only the server side answers. The client's callback runs this hook as well, and without
        // the check the two would answer each other without end.
        if (conn->accepted) {
            EXPECT_EQ(tern_conn_write_type0(conn, serial, "world!", 6), 8);
        }
    };
    tern_conn_handle h = ConnectPair(server, client);
    EXPECT_TRUE(log_.Has("Note:10202 connect ok on "));
    EXPECT_TRUE(log_.Has("Note:10200 new connection fd:"));
    // The result counts the 2-byte length header: 5 + 2 = 7, and 6 + 2 = 8 for the answer.
    EXPECT_EQ(tern_conn_write_type0(h.conn, h.serial, "hello", 5), 7);
    ASSERT_TRUE(PumpUntil([] { return events().records.size() >= 2; }));
    EXPECT_EQ(events().records[0].record, "hello");
    EXPECT_TRUE(events().records[0].conn->accepted);
    EXPECT_EQ(events().records[1].record, "world!");
    EXPECT_EQ(events().records[1].serial, h.serial);

    char text[32];
    ASSERT_NE(tern_conn_get_remote_addr_string(h.conn, h.serial, text, sizeof text), nullptr);
    EXPECT_EQ(std::string(text), "127.0.0.1:" + std::to_string(tern_tcpcontext_get_local_port(server)));
    EXPECT_EQ(tern_conn_get_remote_addr_string(h.conn, h.serial, text, 31), nullptr);
    EXPECT_EQ(tern_get_last_error(), -46);
}

TEST_F(LoopbackTest, RawBytesAreFramedAndTwoRecordsTakeTwoHeartbeats)
{
    tern_tcpcontext* server = Listen();
    ASSERT_NE(server, nullptr);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));

    // Two records in one write: delivered on consecutive heartbeats.
    const auto two = Hex("00 01 41 00 02 42 43");
    // 00 01 41 is the record "A" and 00 02 42 43 is "BC", 3 + 4 = 7 bytes.
    ASSERT_EQ(send(fd, two.data(), two.size(), 0), 7);
    ASSERT_TRUE(PumpUntil([] { return events().records.size() >= 2; }));
    EXPECT_EQ(events().records[0].record, "A");
    EXPECT_EQ(events().records[1].record, "BC");
    // A heartbeat delivers one record of a connection and leaves the next in the buffer, even when
    // both arrived together.
    EXPECT_EQ(events().records[1].heartbeat, events().records[0].heartbeat + 1);

    // A record split across reads arrives once its last byte is in; an empty
    // record reaches the callback with length 0.
    const auto part1 = Hex("00 03 58");
    const auto part2 = Hex("59 5A 00 00");
    ASSERT_EQ(send(fd, part1.data(), part1.size(), 0), 3);
    // Some 25 ms of heartbeats give a wrongly early delivery time to show; the count must stay at
    // 2.
    for (int i = 0; i < 50; ++i) {
        tern_heartbeat();
        usleep(500);
    }
    EXPECT_EQ(events().records.size(), 2u);
    ASSERT_EQ(send(fd, part2.data(), part2.size(), 0), 4);
    ASSERT_TRUE(PumpUntil([] { return events().records.size() >= 4; }));
    EXPECT_EQ(events().records[2].record, "XYZ");
    EXPECT_EQ(events().records[3].record, "");

    // The server's answer goes out as a 16-bit length and the bytes.
    tern_conn* conn = events().records[0].conn;
    int serial = events().records[0].serial;
    EXPECT_EQ(tern_conn_write_type0(conn, serial, "hey", 3), 5);
    EXPECT_EQ(testsupport::ToHex(testsupport::Bytes(Hex("00 03 68 65 79"))),
              testsupport::ToHex(reinterpret_cast<const std::uint8_t*>(RawRead(fd, 5).data()), 5));

    // The peer goes away: end of stream, close code 1.
    close(fd);
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    EXPECT_EQ(events().closes[0], std::make_pair(serial, 1));
    EXPECT_TRUE(log_.Has("Note:10320 conn_t detected EOF on fd "));
    EXPECT_FALSE(tern_conn_is_valid(conn, serial));
    EXPECT_EQ(server->conns_in_use, 0);
}

TEST_F(LoopbackTest, FailingReceiveCallbackClosesWithProtocolError)
{
    tern_tcpcontext* server = Listen();
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
    // From here on the receive callback returns -1. That closes the connection with code 6, while
    // the callback's own value appears only in the log.
    events().recv_result = -1;
    const auto rec = Hex("00 01 41");
    send(fd, rec.data(), rec.size(), 0);
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    EXPECT_EQ(events().closes[0].second, 6);
    EXPECT_TRUE(log_.Has("Note:10326 conn_t detected protocol error on fd "));
    EXPECT_TRUE(log_.Has("error code: -1\n"));
    close(fd);
}

TEST_F(LoopbackTest, RecordLargerThanTheReceiveBufferIsAProtocolError)
{
    tern_tcpcontext* server = Listen(600, 64, 64);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
    // The header alone decides: 0x3F is 63, and waiting for the rest would never end, as the
    // buffer cannot hold it. Only two of the 63 bytes are sent.
    const auto rec = Hex("00 3F 41 41");  // 63 + 2 bytes never fit 64
    send(fd, rec.data(), rec.size(), 0);
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    EXPECT_EQ(events().closes[0].second, 6);
    EXPECT_TRUE(events().records.empty());
    close(fd);
}

TEST_F(LoopbackTest, IdleConnectionTimesOutThenIsFreed)
{
    // An idle time of 5 seconds; the clock is moved by hand in milliseconds, so the test does not
    // have to wait.
    tern_tcpcontext* server = Listen(5);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
    const int serial = events().accepts[0];
    // The heartbeat reads the clock at its end, so a step of the clock is
    // seen by the heartbeat after the one that picked it up.
    clock_.Advance(5000);
    tern_heartbeat();
    tern_heartbeat();
    EXPECT_FALSE(log_.Has("Warning:4105"));  // exactly the timeout is not yet older
    // Now 6000 ms in all, which is past the 5 seconds.
    clock_.Advance(1000);
    tern_heartbeat();
    tern_heartbeat();
    EXPECT_TRUE(log_.Has("Warning:4105 connection timeout. fd:"));
    EXPECT_TRUE(log_.Has(" sec:5\n"));
    // The heartbeat that finds the timeout only logs and marks it; the close watcher is called by
    // the next one.
    EXPECT_TRUE(events().closes.empty());
    tern_heartbeat();
    ASSERT_EQ(events().closes.size(), 1u);
    // Ended by the idle time, not by either side: the timeout's code, not
    // the orderly one.
    EXPECT_EQ(events().closes[0], std::make_pair(serial, 3));
    close(fd);
}

TEST_F(LoopbackTest, ClosedConnectionDrainsThenEndsOrderly)
{
    tern_tcpcontext* server = Listen();
    tern_tcpcontext_set_conn_finalizer(server, Finalizer);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_TRUE(PumpUntil([] { return !events().accepts.empty(); }));
    const int serial = events().accepts[0];
    tern_conn* conn = ConnBySerial(serial);
    ASSERT_NE(conn, nullptr);
    // Still queued when the connection is closed below; the close must not throw these 5 bytes
    // away.
    EXPECT_EQ(tern_conn_write_type0(conn, serial, "bye", 3), 5);
    EXPECT_EQ(tern_conn_close(conn, serial), 0);
    // A closed connection stays in the pool until it has drained, so a second close is told apart
    // with -62, and a new write is refused with -64.
    EXPECT_EQ(tern_conn_close(conn, serial), -62);
    EXPECT_TRUE(log_.Has("tern_conn_close: already closed serial: " + std::to_string(serial) + "\n"));
    EXPECT_EQ(conn_write(conn, serial, "x", 1), -64);
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    // Code 2 is the orderly end: closed by this side with all data sent.
    EXPECT_EQ(events().closes[0], std::make_pair(serial, 2));
    EXPECT_EQ(events().finalized, std::vector<int>{serial});
    EXPECT_TRUE(log_.Has("tern_conn_free: calling finalizer serial: "));
    EXPECT_TRUE(log_.Has("Note:10347 freed state buffer for conn\n"));
    // The length is given because the record starts with a zero byte, which would end a C string
    // at once. The bytes can still be read after the server has closed its end.
    EXPECT_EQ(RawRead(fd, 5), std::string("\0\3bye", 5));
    close(fd);
}

TEST_F(LoopbackTest, ConnectToAClosedPortFailsPromptly)
{
    tern_tcpcontext* client = Client();
    const int port = ClosedPort();
    // A non-blocking connect returns a connection before the outcome is known. Until then nothing
    // is writable and a write gives -20.
    tern_conn_handle h = tcpcontext_connect(client, "127.0.0.1", port);
    ASSERT_NE(h.conn, nullptr);
    EXPECT_EQ(tern_conn_writable_length(h.conn, h.serial), 0);
    EXPECT_EQ(conn_write(h.conn, h.serial, "x", 1), -20);
    // The refusal shows within a few heartbeats, not after the idle time;
    // the connection is freed without the close watcher.
    EXPECT_TRUE(PumpUntil([&] { return !tern_conn_is_valid(h.conn, h.serial); }, 500));
    EXPECT_TRUE(events().closes.empty());
    EXPECT_EQ(client->conns_in_use, 0);

    // The second argument 0 makes the connect blocking, so the refusal is known before the call
    // returns: no connection, and error -17.
    tern_tcpcontext* blocking = Client(600, 0);
    ASSERT_NE(blocking, nullptr);
    tern_conn_handle b = tcpcontext_connect(blocking, "127.0.0.1", port);
    EXPECT_EQ(b.conn, nullptr);
    EXPECT_EQ(tern_get_last_error(), -17);
    EXPECT_TRUE(log_.Has("tcp.c : connect: returning null_ct "));
}

TEST_F(LoopbackTest, UnresolvableHostFailsBeforeTakingAConnection)
{
    tern_tcpcontext* client = Client();
    // Compared again at the end, to show that a failed lookup leaves no connection taken from the
    // pool.
    const int used = array_used_count(tern_conn_pool());
    // The .invalid domain is reserved and never resolves.
    tern_conn_handle h = tcpcontext_connect(client, "no-such-host.invalid", 80);
    EXPECT_EQ(h.conn, nullptr);
    EXPECT_EQ(tern_get_last_error(), -17);
    EXPECT_TRUE(log_.Has("Fatal:1260 win32 fatal: gethostbyname() error:"));
    EXPECT_EQ(array_used_count(tern_conn_pool()), used);
}

TEST_F(LoopbackTest, HandlesGoStaleAndLimitsHold)
{
    tern_tcpcontext* server = Listen();
    tern_tcpcontext* client = Client();
    tern_conn_handle h = ConnectPair(server, client);
    EXPECT_TRUE(tern_conn_is_valid(h.conn, h.serial));
    EXPECT_FALSE(tern_conn_is_valid(h.conn, 0));
    EXPECT_FALSE(tern_conn_is_valid(nullptr, h.serial));
    // The pointer is right but the serial is not, and the serial decides: -28.
    EXPECT_EQ(conn_write(h.conn, h.serial + 1, "x", 1), -28);
    // An address outside the connection pool is recognized as such and logged, not read as a
    // connection.
    int foreign = 0;
    EXPECT_FALSE(tern_conn_is_valid(reinterpret_cast<tern_conn*>(&foreign), 1));
    EXPECT_TRUE(log_.Has("conn.c : bad pointer "));

    // The client context holds one connection.
    tern_conn_handle second = tcpcontext_connect(client, "127.0.0.1", tern_tcpcontext_get_local_port(server));
    EXPECT_EQ(second.conn, nullptr);
    EXPECT_EQ(tern_get_last_error(), -2);
    EXPECT_TRUE(log_.Has("error: cannot over max conn, conn_in_use=1, max_conn=1\n"));

    // Dropped and replaced: the old handle does not reach the new connection.
    EXPECT_EQ(tern_conn_close(h.conn, h.serial), 0);
    ASSERT_TRUE(PumpUntil([&] { return !tern_conn_is_valid(h.conn, h.serial); }));
    // Leaves only the new connection's entry in the list for the second pairing.
    events().accepts.clear();
    tern_conn_handle h2 = ConnectPair(server, client);
    EXPECT_NE(h2.serial, h.serial);
    // The pool may give the same tern_conn to the new connection, so the pointer alone proves
    // nothing; the old serial no longer matches.
    EXPECT_FALSE(tern_conn_is_valid(h.conn, h.serial));
    EXPECT_EQ(conn_write(h.conn, h.serial, "x", 1), -28);
    EXPECT_EQ(conn_write(h2.conn, h2.serial, "x", 1), 1);
}

TEST_F(LoopbackTest, FramedWritesFillExactlyTheFreeSpace)
{
    // The three framings differ in the size of their length header: 2, 4 and 1 bytes.
    struct Case {
        int type;
        int header;
    };
    const Case cases[] = {{0, 2}, {1, 4}, {2, 1}};
    for (const auto& c : cases) {
        events() = Events{};
        // Each round needs a fresh pair, because the test leaves the client's send buffer full.
        tern_tcpcontext* server = Listen(600, 256, 256);
        tern_tcpcontext* client = Client(600, 1, 256, 256);
        tern_conn_handle h = ConnectPair(server, client);
        const int space = tern_conn_writable_length(h.conn, h.serial);
        EXPECT_EQ(space, 256);
        std::string data(static_cast<size_t>(space), 'r');
        tern_writer_fn write = tern_framing_writer(c.type);
        // One byte too many: for type 0 that is 255 data bytes plus 2 of header, 257 against 256
        // free. The write fails as a whole, and the unchanged free space shows that not even the
        // header was queued.
        EXPECT_EQ(write(h.conn, h.serial, data.data(), space - c.header + 1), -44) << c.type;
        EXPECT_EQ(tern_conn_writable_length(h.conn, h.serial), space) << c.type;
        // The largest record that fits, 254 + 2 = 256 for type 0, fills the buffer to the last
        // byte.
        EXPECT_EQ(write(h.conn, h.serial, data.data(), space - c.header), space) << c.type;
        EXPECT_EQ(tern_conn_writable_length(h.conn, h.serial), 0);
        EXPECT_EQ(write(nullptr, h.serial, data.data(), 1), -6);
        tern_tcpcontext_cleanup(client);
        tern_tcpcontext_cleanup(server);
    }
    tern_tcpcontext* server = Listen();
    tern_tcpcontext* client = Client();
    tern_conn_handle h = ConnectPair(server, client);
    // One more than the 65535 that a 16-bit length can express. This has its own code, -45, apart
    // from the -44 for lack of space.
    std::string big(65536, 'b');
    EXPECT_EQ(tern_conn_write_type0(h.conn, h.serial, big.data(), 65536), -45);
}

TEST_F(LoopbackTest, CleanupReleasesTheContextsConnections)
{
    tern_tcpcontext* server = Listen();
    tern_tcpcontext* client = Client();
    tern_conn_handle h = ConnectPair(server, client);
    EXPECT_EQ(tern_tcpcontext_cleanup(client), 0);
    EXPECT_TRUE(log_.Has("tern_conn_close_tcpcontext_all: closed serial " + std::to_string(h.serial) + "\n"));
    EXPECT_TRUE(log_.Has("tern_conn_close_tcpcontext_all: closed 1 connections\n"));
    // The handle is dead as soon as the clean-up returns, with no heartbeat in between, unlike
    // after tern_conn_close.
    EXPECT_FALSE(tern_conn_is_valid(h.conn, h.serial));
    EXPECT_EQ(tern_tcpcontext_cleanup(client), -6);  // already gone
    // The server sees the end of stream; heartbeats after the clean-up run.
    ASSERT_TRUE(PumpUntil([] { return !events().closes.empty(); }));
    EXPECT_EQ(events().closes[0].second, 1);
}

TEST_F(LoopbackTest, IpFilterRefusesUnlistedPeers)
{
    tern_tcpcontext* server = Listen();
    // Once the context has an entry, a peer that matches none is refused. Loopback, logged as
    // 7f000001, lies outside 10.x.x.x and never gets as far as the accept watcher.
    ASSERT_EQ(tern_tcpcontext_add_ipv4filter(server, TERN_IPV4FILTER_ACCEPT, "10.0.0.0", "255.0.0.0"), 0);
    int fd = RawConnect(tern_tcpcontext_get_local_port(server));
    ASSERT_TRUE(PumpUntil([&] { return log_.Has("ipv4filter_check: no match"); }));
    EXPECT_TRUE(events().accepts.empty());
    EXPECT_TRUE(log_.Has("ipv4filter_check: no match: 7f000001\n"));
    // The refused socket is closed: the peer reads the end of stream.
    char c;
    EXPECT_EQ(recv(fd, &c, 1, 0), 0);
    close(fd);
}

TEST(TernIpFilter, FirstAcceptingMatchWins)
{
    const tern_ipv4filter_entry entries[] = {
        {0, 0xC0A80100, 0xFFFFFF00},                                             // 192.168.1.x, no accept bit
        {TERN_IPV4FILTER_ACCEPT | TERN_IPV4FILTER_LOG, 0xC0A80000, 0xFFFF0000},  // 192.168.x.x
        {TERN_IPV4FILTER_ACCEPT, 0x7F000001, 0xFFFFFFFF},
    };
    struct Case {
        unsigned char addr[4];
        int length;
        int count;
        // 0 accepts the peer, 1 refuses it. An empty table accepts everyone, while an address
        // length other than 4, such as the 16 here, is refused.
        int result;
        const char* note;
    };
    const Case cases[] = {
        {{192, 168, 1, 7}, 4, 3, 0, "IP filter: ACCEPT peer c0a80107\n"},
        {{192, 168, 9, 9}, 4, 3, 0, "IP filter: ACCEPT peer c0a80909\n"},
        {{127, 0, 0, 1}, 4, 3, 0, ""},
        {{10, 1, 2, 3}, 4, 3, 1, "ipv4filter_check: no match: 0a010203\n"},
        {{10, 1, 2, 3}, 4, 0, 0, ""},
        {{1, 2, 3, 4}, 16, 3, 1, "ipv4filter_check: fatal: only ipv4 is supported\n"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the empty text expected below speaks for this case
        // alone.
        LogCapture log;
        EXPECT_EQ(ipv4filter_check(entries, c.count, c.addr, c.length, "peer"), c.result);
        // An empty note stands for silence: an entry without the log bit accepts without a word,
        // as does an empty table.
        if (*c.note) {
            EXPECT_TRUE(log.Has(c.note)) << c.note;
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
}

namespace {
// The stubs are never needed for real work: no connection is made here, and the test only compares
// their addresses.
int StubCoder(tern_conn*) { return 0; }
int StubStep(tern_conn*) { return 0; }
}  // namespace

TEST_F(LoopbackTest, ContextCipherSettingsAreChecked)
{
    struct Case {
        int flags;
        int key_length;
        int result;
        const char* note;
    };
    // These cases need a library without hooks, so they run before tern_set_cipher_hooks below.
    const Case cases[] = {
        {4, 8, -26, "Fatal: Twofish algorithm is not supported now\n"},
        {1, 8, -26, "Fatal: cipher coders are not installed\n"},  // before the cipher module is installed
    };
    for (const auto& c : cases) {
        log_.Clear();
        EXPECT_EQ(tern_tcpcontext_create(0, nullptr, 0, 1, 64, 64, 600, c.flags, c.key_length, 1, 0, 4), nullptr);
        EXPECT_EQ(tern_get_last_error(), c.result);
        EXPECT_TRUE(log_.Has(c.note));
    }
    const tern_cipher_hooks hooks = {StubCoder, StubCoder, StubCoder, StubCoder, StubStep, StubStep, StubStep};
    tern_set_cipher_hooks(&hooks);
    // Together with the good cases this pins the limits: flag 1 takes key lengths 4 and 56 but not
    // 3 or 57, and flag 2 takes 16 but not 20.
    const Case with_hooks[] = {
        {1, 3, -37, "Fatal:1201 tcp: bad secret key length: 3\n"},
        {1, 57, -37, "Fatal:1201 tcp: bad secret key length: 57\n"},
        {2, 20, -37, "Fatal:1201 tcp: bad secret key length: 20\n"},
        {1 | 0x2000 | 0x4000, 8, -6,
         "Fatal: cannot use TERN_BLOCK_CIPHER_ONLY_RECV and TERN_BLOCK_CIPHER_ONLY_SEND at the same time\n"},
    };
    for (const auto& c : with_hooks) {
        log_.Clear();
        EXPECT_EQ(tern_tcpcontext_create(0, nullptr, 0, 1, 64, 64, 600, c.flags, c.key_length, 1, 0, 4), nullptr);
        EXPECT_EQ(tern_get_last_error(), c.result);
        EXPECT_TRUE(log_.Has(c.note)) << c.note;
    }
    struct Good {
        int flags;
        int key_length;
        tern_coder_fn decoder;
        tern_coder_fn encoder;
    };
    // 0x2000 ciphers only what is received and 0x4000 only what is sent; the other direction falls
    // back to the plain coder. Without a cipher flag both are plain.
    const Good good[] = {
        {1, 8, StubCoder, StubCoder},
        {2, 16, StubCoder, StubCoder},
        {1 | 0x2000, 4, StubCoder, tern_plain_encoder},
        {1 | 0x4000, 56, tern_plain_decoder, StubCoder},
        {0, 0, tern_plain_decoder, tern_plain_encoder},
    };
    for (const auto& g : good) {
        tern_tcpcontext* ctx = tern_tcpcontext_create(0, nullptr, 0, 1, 64, 64, 600, g.flags, g.key_length, 1, 0, 4);
        ASSERT_NE(ctx, nullptr) << g.flags;
        EXPECT_EQ(ctx->decoder, g.decoder);
        EXPECT_EQ(ctx->encoder, g.encoder);
        tern_tcpcontext_cleanup(ctx);
    }
    // The table is a local variable, so it is taken out before it goes out of scope.
    tern_set_cipher_hooks(nullptr);
}

TEST(TernSetup, ConfigDefaultsPoolsAndFinalize)
{
    LogCapture log;
    tern_config cfg;
    tern_init_config(&cfg);
    // -1 marks a value as not set, which leaves the choice to tern_initialize.
    EXPECT_EQ(cfg.max_connections, -1);
    EXPECT_EQ(cfg.work_buffer2, -1);
    cfg.max_tcpcontexts = 1;
    // With a maximum of 0 the pool is not created at all, which is why no taskworld line is
    // logged.
    cfg.max_tasks = 0;
    cfg.max_connections = 1;
    cfg.max_circuits = 0;
    cfg.pool_table_size = 3;  // raised to 8
    ASSERT_EQ(tern_initialize(&cfg), 0);
    EXPECT_EQ(tern_array_table_size(), 8);
    EXPECT_TRUE(log.Has("num:1 name:conn\n"));
    EXPECT_TRUE(log.Has("num:1 name:tcpctx\n"));
    EXPECT_FALSE(log.Has("name:taskworld"));
    tern_tcpcontext* a = tern_tcpcontext_create(0, nullptr, 0, 1, 64, 64, 600, 0, 0, 1, 0, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(log.Has("name:stateb0\n"));
    EXPECT_TRUE(log.Has("Note:10345 tern_tcpcontext_create could allocate state buffer.\n"));
    EXPECT_TRUE(log.Has("size:72 num:1 name:ewb0\n"));
    // The configuration allows one context, so the second fails with -2 while the first is open.
    EXPECT_EQ(tern_tcpcontext_create(0, nullptr, 0, 1, 64, 64, 600, 0, 0, 1, 0, 4), nullptr);
    EXPECT_EQ(tern_get_last_error(), -2);
    EXPECT_EQ(tern_finalize(), 0);  // also cleans up the context left open
    EXPECT_TRUE(log.Has("Note:10400: tern: finalized\n"));
    // A second finalize is not harmful but reports -63, as nothing is initialized any more.
    EXPECT_EQ(tern_finalize(), -63);

    // The library can be initialized again after a finalize, this time with the defaults alone,
    // and a heartbeat runs without any context.
    tern_init_config(&cfg);
    ASSERT_EQ(tern_initialize(&cfg), 0);
    log.Clear();
    tern_heartbeat();
    EXPECT_EQ(tern_finalize(), 0);
}
