// Key exchange and enciphered records between the middleware's connecting
// side and its accepting side, over loopback in one process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/tern/cipher_coders.h"
#include "net/tern/keyexchange.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "tern_test_util.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Runs a listening context and a connecting context in one process and checks that they agree on
// keys, carry enciphered records and refuse bad input. The callbacks have no fixture to reach, so
// they store connections, records and close codes in g_server and g_client, where the tests read
// them. Open creates both contexts and starts the connection, and PumpUntil then drives
// tern_heartbeat until a condition holds. A test that opens more than one pair must reset both
// globals first, or it would read results of the previous pair.
struct Side {
    tern_conn* conn = nullptr;
    int serial = 0;
    std::vector<Bytes> records;
    std::vector<int> closeCodes;
};

Side g_server;
Side g_client;

// The connection is known here only once the accept watcher has run, so a null g_server.conn means
// that no connection was accepted. ExchangeDone and the key length mismatch test rely on this.
int ServerAccept(tern_conn* conn, int serial)
{
    g_server.conn = conn;
    g_server.serial = serial;
    return 0;
}
// Copies the bytes into a vector of its own, so the tests can compare records long after the
// callback has returned.
int ServerRecv(tern_conn*, int, unsigned char* record, int length)
{
    g_server.records.emplace_back(record, record + length);
    return 0;
}
// The comma expression stores the code and then returns 0. Codes pile up in a list, so a second
// close would show as an extra entry.
int ServerClosed(tern_conn*, int, int code) { return g_server.closeCodes.push_back(code), 0; }
int ClientRecv(tern_conn*, int, unsigned char* record, int length)
{
    g_client.records.emplace_back(record, record + length);
    return 0;
}
int ClientClosed(tern_conn*, int, int code) { return g_client.closeCodes.push_back(code), 0; }

class KeyExchangeLoopback : public testing::Test {
protected:
    tern_tcpcontext* server = nullptr;
    tern_tcpcontext* client = nullptr;
    terntest::LogCapture log;

    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a middleware
    // that did not start.
    void SetUp() override
    {
        g_server = Side{};
        g_client = Side{};
        tern_cipher_install();
        tern_config config;
        tern_init_config(&config);
        ASSERT_EQ(tern_initialize(&config), 0);
    }
    void TearDown() override { tern_finalize(); }

    // Opens both sides with the given cipher settings; the client's handle
    // comes back in g_client.
    void Open(int flags, int serverKey, int clientKey, int serverSend = 4096, int clientSize = 4096)
    {
        // Port 0 lets the system pick a free port. The connect below asks the server context for
        // the real number, so the listener must exist first.
        server = tern_tcpcontext_create(1, "127.0.0.1", 0, 4, 4096, serverSend, 60, flags, serverKey, 0, 0, 0);
        ASSERT_NE(server, nullptr) << tern_get_last_error();
        tern_tcpcontext_set_conn_parser(server, tern_framing_parser(0), &ServerRecv);
        tern_tcpcontext_set_conn_closewatcher(server, &ServerClosed);
        tern_tcpcontext_set_conn_acceptwatcher(server, &ServerAccept, nullptr, 999999999);
        // The connecting side gets no address and room for one connection. clientSize is passed
        // twice, and the large frame test finds it again as the capacity of both plain buffers.
        client = tern_tcpcontext_create(0, nullptr, 0, 1, clientSize, clientSize, 60, flags, clientKey, 1, 0, 0);
        ASSERT_NE(client, nullptr) << tern_get_last_error();
        tern_tcpcontext_set_conn_parser(client, tern_framing_parser(0), &ClientRecv);
        tern_tcpcontext_set_conn_closewatcher(client, &ClientClosed);
        const tern_conn_handle h = tcpcontext_connect(client, "127.0.0.1", tern_tcpcontext_get_local_port(server));
        ASSERT_NE(h.conn, nullptr) << tern_get_last_error();
        // Pointer and serial are kept together because the later calls on a connection take both.
        g_client.conn = h.conn;
        g_client.serial = h.serial;
    }

    // Heartbeats until done() holds, at most about two seconds.
    template <class F>
    bool PumpUntil(F done)
    {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            tern_heartbeat();
            usleep(1000);
        }
        // One more check after the loop, so a condition met by the last heartbeat still counts.
        return done();
    }

    bool ClientValid() { return tern_conn_is_valid(g_client.conn, g_client.serial) == 1; }
    // The order matters: the validity check comes before keyex_state is read through the client's
    // pointer.
    bool ExchangeDone() { return g_server.conn && ClientValid() && g_client.conn->keyex_state == TERN_KEYEX_DONE; }
};

// No heartbeat runs here, so the hello still lies unsent in raw_send. It is two big-endian 32-bit
// numbers, version 0 and key length 8.
TEST_F(KeyExchangeLoopback, HelloIsVersionAndKeyLength)
{
    Open(TERN_CIPHER_BLOWFISH, 8, 8);
    unsigned char* raw = nullptr;
    int used = 0;
    linbuf_peek(&g_client.conn->raw_send, &raw, &used);
    EXPECT_EQ(ToHex(raw, std::size_t(used)), "00 00 00 00 00 00 00 08");
    EXPECT_EQ(g_client.conn->keyex_state, TERN_KEYEX_FIRST_DONE);
    // Records wait for the exchange.
    EXPECT_EQ(conn_write(g_client.conn, g_client.serial, "x", 1), -21);
    EXPECT_EQ(tern_conn_writable_length(g_client.conn, g_client.serial), 0);
}

TEST_F(KeyExchangeLoopback, BothSidesEndWithTheSameKeysAndExchangeRecords)
{
    struct Case {
        int flags;
        int keyLength;
    };
    for (const Case c : {Case{TERN_CIPHER_BLOWFISH, 8}, Case{TERN_CIPHER_RIJNDAEL, 16}}) {
        SCOPED_TRACE(c.flags);
        // Without this reset the Blowfish round's connection and records would still be there, and
        // the waits of the Rijndael round would end on old data.
        g_server = Side{};
        g_client = Side{};
        Open(c.flags, c.keyLength, c.keyLength);
        ASSERT_TRUE(PumpUntil([&] { return ExchangeDone(); })) << log.text();
        tern_conn* cc = g_client.conn;
        tern_conn* sc = g_server.conn;
        EXPECT_EQ(sc->keyex_state, TERN_KEYEX_DONE);
        const auto n = std::size_t(c.keyLength);
        EXPECT_EQ(ToHex(cc->recv_key, n), ToHex(sc->recv_key, n));
        EXPECT_EQ(ToHex(cc->send_key, n), ToHex(sc->send_key, n));
        // Together with the two lines above this ties all four keys to one value: both directions
        // use the same key.
        EXPECT_EQ(ToHex(cc->send_key, n), ToHex(cc->recv_key, n));
        // The key is the start of g^(ab) mod p, computed here from the
        // server's public value and the client's private exponent.
        char secret[512];
        ASSERT_EQ(tern_modexp(sc->keyex_public, kTernDhSkipModulus, cc->keyex_private, secret, sizeof secret), 0);
        // Starts as zeros because tern_key_from_hex leaves bytes alone for which the text has no
        // digits. With n of 8 the first 16 hex digits count.
        Bytes expected(n, 0);
        tern_key_from_hex(secret, expected.data(), int(n));
        EXPECT_EQ(ToHex(cc->recv_key, n), ToHex(expected));
        EXPECT_STREQ(cc->keyex_generator, "2");
        EXPECT_STREQ(cc->keyex_modulus, kTernDhSkipModulus);
        EXPECT_TRUE(log.Has("Note:10331 key exchange: encryption negotiation is done on fd"));
        EXPECT_TRUE(log.Has("Note:10332 key exchange: encryption negotiation is done on fd"));

        // Records both ways, one larger than a cipher record's plain limit
        // when it is Rijndael.
        Bytes big(3000);
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i);
        // The return value includes two bytes of framing: 4 gives 6, 3000 gives 3002 and 5 gives
        // 7.
        ASSERT_EQ(tern_conn_write_type0(cc, g_client.serial, "ping", 4), 6);
        ASSERT_EQ(tern_conn_write_type0(cc, g_client.serial, big.data(), int(big.size())), 3002);
        ASSERT_EQ(tern_conn_write_type0(sc, g_server.serial, "pong!", 5), 7);
        ASSERT_TRUE(PumpUntil([&] { return g_server.records.size() == 2 && g_client.records.size() == 1; }));
        EXPECT_EQ(g_server.records[0], Bytes({'p', 'i', 'n', 'g'}));
        EXPECT_EQ(g_server.records[1], big);
        EXPECT_EQ(g_client.records[0], Bytes({'p', 'o', 'n', 'g', '!'}));
        EXPECT_EQ(cc->encoder_ready + cc->decoder_ready + sc->encoder_ready + sc->decoder_ready, 4);
        // Both contexts must go before the next round, since Open overwrites the two pointers.
        tern_tcpcontext_cleanup(client);
        tern_tcpcontext_cleanup(server);
    }
}

TEST_F(KeyExchangeLoopback, MalformedRecordClosesWithDecodingError)
{
    struct Case {
        const char* what;
        const char* record;
        int code;
    };
    // A cipher record starts with two big-endian 32-bit numbers, N and L. 12 is not a multiple of
    // Blowfish's 8-byte block, L of 9 exceeds N of 8, F0 in front sets the sign bit, and 0x8000 is
    // 32768, just past 32760.
    const Case cases[] = {
        {"N=12 under Blowfish", "00 00 00 0C 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00", -23},
        {"L=N+1", "00 00 00 08 00 00 00 09  00 00 00 00 00 00 00 00", -24},
        {"negative N", "F0 00 00 08 00 00 00 00", -22},
        {"N above 32760", "00 00 80 00 00 00 00 00", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_server = Side{};
        g_client = Side{};
        // Old log text must go, or an earlier case's messages could satisfy the check below.
        log.Clear();
        Open(TERN_CIPHER_BLOWFISH, 8, 8);
        ASSERT_TRUE(PumpUntil([&] { return ExchangeDone(); }));
        // Raw bytes behind the server's encoder, as a broken peer would send.
        const Bytes bad = Hex(c.record);
        ASSERT_EQ(linbuf_push(&g_server.conn->raw_send, bad.data(), int(bad.size())), int(bad.size()));
        ASSERT_TRUE(PumpUntil([&] { return !g_client.closeCodes.empty(); }));
        EXPECT_EQ(g_client.closeCodes, std::vector<int>{TERN_CLOSE_DECODE});
        // The line break in the searched text matters: without it, -2 would also match -22, -23
        // and -24.
        EXPECT_TRUE(log.Has("error code: " + std::to_string(c.code) + "\n")) << log.text();
        EXPECT_TRUE(g_client.records.empty());
        tern_tcpcontext_cleanup(client);
        tern_tcpcontext_cleanup(server);
    }
}

// The sender's encoder cuts its send buffer into cipher records wherever
// 32752 bytes end, so large frames straddle records and the receiver holds a
// part of a frame while the next whole record waits for room. Every frame must
// still arrive, in order, through buffers of the game connection's sizes.
TEST_F(KeyExchangeLoopback, LargeFramesSplitAcrossCipherRecordsAllArriveInOrder)
{
    constexpr int kGameBuffer = 0x9000;
    // No heartbeat runs between the writes below, so the server's send buffer has to take the
    // whole load: 177442 bytes of bodies and 414 of framing in 207 frames, against 262144.
    Open(TERN_CIPHER_BLOWFISH, 8, 8, /*serverSend=*/0x40000, /*clientSize=*/kGameBuffer);
    ASSERT_TRUE(PumpUntil([&] { return ExchangeDone(); })) << log.text();

    std::vector<Bytes> sent;
    // sent.size() is the index of the frame being built, as the push comes last. Byte 2 of frame 2
    // is 14 + 62 = 76, so bytes that are lost, shifted or taken from a neighbouring frame show up.
    auto frame = [&](int length) {
        Bytes body(std::size_t(length), 0);
        for (int k = 0; k < length; ++k)
            body[std::size_t(k)] = static_cast<unsigned char>((k * 7 + sent.size() * 31) & 0xFF);
        ASSERT_EQ(tern_conn_write_type0(g_server.conn, g_server.serial, body.data(), length), length + 2);
        sent.push_back(std::move(body));
    };
    for (int length : {4096, 10000, 16384, 24000, 30000, 36000}) frame(length);
    frame(kGameBuffer - 2);  // the largest record the receive buffer takes
    for (int i = 1; i <= 200; ++i) frame(i);

    // Waits with >= so that a surplus record also ends the wait; the exact count is checked next.
    ASSERT_TRUE(PumpUntil([&] { return g_client.records.size() >= sent.size(); }))
        << g_client.records.size() << " of " << sent.size() << " records arrived";
    ASSERT_EQ(g_client.records.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(g_client.records[i] == sent[i]) << "record " << i;
    EXPECT_TRUE(g_client.closeCodes.empty());
    tern_conn* cc = g_client.conn;
    EXPECT_EQ(cc->plain_recv.capacity, kGameBuffer);
    // The raw buffers are 8 bytes larger than the plain ones, the size of the N and L numbers in
    // front of a cipher record: 36864 + 8 = 36872.
    EXPECT_EQ(cc->raw_recv.capacity, kGameBuffer + 8);
    EXPECT_EQ(cc->plain_send.capacity, kGameBuffer);
    EXPECT_EQ(cc->raw_send.capacity, kGameBuffer + 8);
    // Both receive buffers must end empty, which shows that no partial record or frame is left
    // behind.
    EXPECT_EQ(linbuf_used(&cc->raw_recv), 0);
    EXPECT_EQ(linbuf_used(&cc->plain_recv), 0);
}

// The server expects 16 and the client offers 8. The server logs the bad length, the client's side
// ends with -19, and neither the close watcher nor the accept watcher is called.
TEST_F(KeyExchangeLoopback, KeyLengthMismatchIsRefusedAndFreedSilently)
{
    Open(TERN_CIPHER_BLOWFISH, 16, 8);
    ASSERT_TRUE(PumpUntil([&] { return !ClientValid(); })) << log.text();
    EXPECT_TRUE(log.Has("Note:10334 key exchange: bad secret key length: 8\n"));
    EXPECT_TRUE(log.Has("conn_t detected encryption negotiation error on fd")) << log.text();
    EXPECT_TRUE(log.Has("error code:-19\n")) << log.text();
    EXPECT_TRUE(g_client.closeCodes.empty());
    EXPECT_EQ(g_server.conn, nullptr);
}

TEST_F(KeyExchangeLoopback, ContextRefusesBadKeyLengths)
{
    struct Case {
        int flags;
        int key;
    };
    // Blowfish takes keys of 4 to 56 bytes, so 3 and 57 lie just outside. Rijndael keys have 16,
    // 24 or 32 bytes, which rules out 20.
    for (const Case c :
         {Case{TERN_CIPHER_BLOWFISH, 3}, Case{TERN_CIPHER_BLOWFISH, 57}, Case{TERN_CIPHER_RIJNDAEL, 20}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(tern_tcpcontext_create(0, nullptr, 0, 1, 4096, 4096, 60, c.flags, c.key, 1, 0, 0), nullptr);
        EXPECT_EQ(tern_get_last_error(), -37);
    }
}

}  // namespace
