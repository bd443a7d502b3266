// Single steps of the key exchange on a connection's raw buffers: waiting,
// refusals, lengths that would not fit the connection's text fields, and a
// complete exchange driven by hand between two connection records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/tern/keyexchange.h"
#include "net/tern/tern_tcp.h"
#include "tern_test_util.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Drives the two step functions of the exchange directly on connection records whose raw buffers
// the tests fill and empty themselves. BE32, Text and Cat build messages, Feed places them in a
// receive buffer as if they had arrived, and Take removes what a step wants to send. Negative step
// results are refusals; 0 means either progress or waiting, so the tests also check keyex_state.
// The exchange runs from hello through status, generator, modulus and public value to the client's
// public value.
Bytes BE32(std::int32_t v)
{
    // Shifting the unsigned copy gives the plain bit pattern for negative lengths too: -1 becomes
    // FF FF FF FF.
    const auto u = std::uint32_t(v);
    return {std::uint8_t(u >> 24), std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)};
}

// A text travels as its length and its characters, without a terminator: "17" becomes 00 00 00 02
// 31 37.
Bytes Text(const std::string& s)
{
    Bytes b = BE32(int(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class KeyExchangeSteps : public testing::Test {
protected:
    std::unique_ptr<tern_conn> client = std::make_unique<tern_conn>();
    std::unique_ptr<tern_conn> server = std::make_unique<tern_conn>();
    terntest::LogCapture log;
    int rawPool = -1;
    int smallPool = -1;

    void SetUp() override
    {
        ASSERT_EQ(tern_initialize(nullptr), 0);
        // Four arrays cover the two raw buffers of both connections. The small pool has one array
        // of 700 bytes for the tests that need a nearly full send buffer.
        rawPool = init_array(4096, 4, "raw");
        smallPool = init_array(700, 1, "small");
        for (tern_conn* c : {client.get(), server.get()}) {
            *c = tern_conn{};
            c->cipher_flags = TERN_CIPHER_BLOWFISH;
            c->key_length = 8;
            // The number appears again in the expected log lines; the steps are run here without
            // opening a socket.
            c->fd = 9;
            ASSERT_EQ(linbuf_init(&c->raw_recv, rawPool), 0);
            ASSERT_EQ(linbuf_init(&c->raw_send, rawPool), 0);
        }
        server->accepted = 1;
    }
    // The buffers are given back before the pools they came from are ended, and the middleware is
    // shut down last.
    void TearDown() override
    {
        for (tern_conn* c : {client.get(), server.get()}) {
            linbuf_free(&c->raw_recv);
            linbuf_free(&c->raw_send);
        }
        tern_end_array(smallPool);
        tern_end_array(rawPool);
        tern_finalize();
    }
    static void Feed(tern_conn* c, const Bytes& b)
    {
        ASSERT_EQ(linbuf_push(&c->raw_recv, b.data(), int(b.size())), int(b.size()));
    }
    // Empties the send buffer as well as returning its content, so the next Take sees only newer
    // output.
    static Bytes Take(tern_conn* c)
    {
        Bytes out(std::size_t(linbuf_used(&c->raw_send)));
        linbuf_shift(&c->raw_send, out.data(), int(out.size()));
        return out;
    }
};

TEST_F(KeyExchangeSteps, ClientRefusesBadParameters)
{
    const std::string g = "2";
    const std::string p = "17";  // a small prime keeps the texts short
    const std::string pub = "5";
    struct Case {
        const char* what;
        Bytes message;
        int expected;
    };
    // The parts are status, generator, modulus and public value. A bad length is refused as soon
    // as it is read: the modulus of 1023 has just 8 bytes behind it, yet the step returns -2 and
    // does not wait. A generator of 16 characters is already too long because its field also holds
    // the terminator.
    const Case cases[] = {
        {"status 4", Cat({BE32(4), Text(g), Text(p), Text(pub)}), -19},
        {"status 3", Cat({BE32(3), Text(g), Text(p), Text(pub)}), -19},
        {"generator of 63", Cat({BE32(0), BE32(63), Bytes(63, '2'), Text(p), Text(pub)}), -2},
        {"generator longer than its field", Cat({BE32(0), Text(std::string(16, '2')), Text(p), Text(pub)}), -2},
        {"negative generator length", Cat({BE32(0), BE32(-1), Bytes(8, 0)}), -2},
        {"modulus of 1023", Cat({BE32(0), Text(g), BE32(1023), Bytes(8, 0)}), -2},
        {"modulus longer than its field", Cat({BE32(0), Text(g), BE32(512), Bytes(8, 0)}), -2},
        {"public value longer than its field", Cat({BE32(0), Text(g), Text(p), BE32(512), Bytes(4, 0)}), -2},
        {"public value not a number", Cat({BE32(0), Text(g), Text(p), Text("xyz")}), -19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops whatever the previous refused message left, so that each case starts at its own
        // status word.
        linbuf_shift(&client->raw_recv, nullptr, linbuf_used(&client->raw_recv));
        client->keyex_state = TERN_KEYEX_FIRST_DONE;
        Feed(client.get(), c.message);
        EXPECT_EQ(keyex_client_step(client.get()), c.expected);
        // A refusal must neither advance the state nor queue an answer.
        EXPECT_EQ(client->keyex_state, TERN_KEYEX_FIRST_DONE);
        EXPECT_EQ(linbuf_used(&client->raw_send), 0);
    }
    client->keyex_state = TERN_KEYEX_DONE;
    EXPECT_EQ(keyex_client_step(client.get()), -3);
}

TEST_F(KeyExchangeSteps, ClientWaitsForTheWholeMessageThenAnswers)
{
    // The message has 4 + 5 + 6 + 5 = 20 bytes, so the loop tries prefixes of 0 to 19 bytes.
    const Bytes message = Cat({BE32(0), Text("2"), Text("17"), Text("5")});
    client->keyex_state = TERN_KEYEX_FIRST_DONE;
    for (std::size_t cut = 0; cut < message.size(); ++cut) {
        linbuf_shift(&client->raw_recv, nullptr, linbuf_used(&client->raw_recv));
        Feed(client.get(), Bytes(message.begin(), message.begin() + std::ptrdiff_t(cut)));
        ASSERT_EQ(keyex_client_step(client.get()), 0) << cut;
        ASSERT_EQ(client->keyex_state, TERN_KEYEX_FIRST_DONE) << cut;
        // A waiting step must leave the bytes in place, because the next call parses the message
        // again from its start.
        ASSERT_EQ(linbuf_used(&client->raw_recv), int(cut));
    }
    // The last round left 19 bytes in the buffer, so this one byte completes the message.
    Feed(client.get(), Bytes(message.end() - 1, message.end()));
    Feed(client.get(), {0xEE});  // a byte of what follows stays
    ASSERT_EQ(keyex_client_step(client.get()), 0);
    EXPECT_EQ(client->keyex_state, TERN_KEYEX_DONE);
    EXPECT_EQ(linbuf_used(&client->raw_recv), 1);
    // Own public value 2^x mod 0x17 and key from 5^x mod 0x17.
    char pub[16];
    char secret[16];
    ASSERT_EQ(tern_modexp("2", "17", client->keyex_private, pub, sizeof pub), 0);
    ASSERT_EQ(tern_modexp("5", "17", client->keyex_private, secret, sizeof secret), 0);
    EXPECT_EQ(Take(client.get()), Text(pub));
    // The secret is below 0x17 and prints as two digits, which gives one key byte. The other seven
    // must be 0 in the connection's key as well.
    Bytes key(8, 0);
    tern_key_from_hex(secret, key.data(), 8);
    EXPECT_EQ(ToHex(client->send_key, 8), ToHex(key));
    EXPECT_EQ(std::strlen(client->keyex_private), 40u);
}

TEST_F(KeyExchangeSteps, ClientNeedsRoomForItsAnswer)
{
    linbuf_free(&client->raw_send);  // a small raw send buffer for this test
    ASSERT_EQ(linbuf_init(&client->raw_send, smallPool), 0);
    const Bytes filler(698, 0);
    // Leaves 2 of 700 bytes free, while the answer needs 4 for its length alone.
    ASSERT_EQ(linbuf_push(&client->raw_send, filler.data(), 698), 698);
    client->keyex_state = TERN_KEYEX_FIRST_DONE;
    Feed(client.get(), Cat({BE32(0), Text("2"), Text(kTernDhSkipModulus), Text("5")}));
    EXPECT_EQ(keyex_client_step(client.get()), -18);
    EXPECT_EQ(client->keyex_state, TERN_KEYEX_FIRST_DONE);
    // Moves the buffer back to the large pool, so TearDown finds the connection as SetUp left it.
    linbuf_free(&client->raw_send);
    ASSERT_EQ(linbuf_init(&client->raw_send, rawPool), 0);
}

// A hello with a wrong version or key length is still answered with the full message, and the step
// returns 0. The refusal travels in the status word, 3 or 4, and the client turns it into -19.
TEST_F(KeyExchangeSteps, ServerAnswersHelloWithStatusAndSkipGroup)
{
    struct Case {
        const char* hello;
        int status;
        const char* note;
    };
    const Case cases[] = {
        {"00 00 00 00 00 00 00 08", 0, nullptr},
        {"00 00 00 01 00 00 00 08", 3, "Note:10333 key exchange: bad encryption version 1\n"},
        {"00 00 00 00 00 00 00 10", 4, "Note:10334 key exchange: bad secret key length: 16\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hello);
        log.Clear();
        server->keyex_state = TERN_KEYEX_NOT_STARTED;
        const Bytes hello = Hex(c.hello);
        // Seven of the eight hello bytes: the step must wait without changing the state. The last
        // byte then completes it.
        Feed(server.get(), Bytes(hello.begin(), hello.begin() + 7));
        EXPECT_EQ(keyex_server_step(server.get()), 0);
        EXPECT_EQ(server->keyex_state, TERN_KEYEX_NOT_STARTED);
        Feed(server.get(), Bytes(hello.end() - 1, hello.end()));
        ASSERT_EQ(keyex_server_step(server.get()), 0);
        EXPECT_EQ(server->keyex_state, TERN_KEYEX_FIRST_DONE);
        EXPECT_EQ(linbuf_used(&server->raw_recv), 0);
        char pub[512];
        ASSERT_EQ(tern_modexp("2", kTernDhSkipModulus, server->keyex_private, pub, sizeof pub), 0);
        // Recomputing the public value from the private exponent lets the test compare the whole
        // answer byte for byte, although the exponent is fresh each time.
        EXPECT_EQ(Take(server.get()), Cat({BE32(c.status), Text("2"), Text(kTernDhSkipModulus), Text(pub)}));
        if (c.note) {
            EXPECT_TRUE(log.Has(c.note)) << log.text();
        }
    }
}

TEST_F(KeyExchangeSteps, ServerRefusesBadClientValuesAndStates)
{
    struct Case {
        const char* what;
        int state;
        Bytes message;
        int expected;
        const char* note;
    };
    // The three bad lengths come without any text behind them, so they must be refused from the
    // four length bytes alone. The last two cases carry a valid text and fail on the state.
    const Case cases[] = {
        {"negative length", 1, BE32(-1), -19, "Note:10330 key exchange: bad client public key length: -1\n"},
        {"length above 1022", 1, BE32(1023), -19, "Note:10330 key exchange: bad client public key length: 1023\n"},
        {"longer than its field", 1, BE32(512), -19, "Note:10330 key exchange: bad client public key length: 512\n"},
        {"not a number", 1, Text("zz"), -19, nullptr},
        {"done already", 999, Text("5"), -3, nullptr},
        {"unknown state", 2, Text("5"), -3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        linbuf_shift(&server->raw_recv, nullptr, linbuf_used(&server->raw_recv));
        server->keyex_state = c.state;
        // Sets by hand what the hello step would have stored, so the public value can be tested
        // alone. The small numbers keep the arithmetic short.
        std::strcpy(server->keyex_modulus, "17");
        std::strcpy(server->keyex_private, "3");
        Feed(server.get(), c.message);
        EXPECT_EQ(keyex_server_step(server.get()), c.expected);
        if (c.note) {
            EXPECT_TRUE(log.Has(c.note)) << log.text();
        }
    }
    // Waiting for the length, then for the text.
    linbuf_shift(&server->raw_recv, nullptr, linbuf_used(&server->raw_recv));
    server->keyex_state = TERN_KEYEX_FIRST_DONE;
    // Three bytes are not yet a length. The next two complete it to 2 and bring one of the two
    // characters, so the step still waits.
    Feed(server.get(), {0, 0, 0});
    EXPECT_EQ(keyex_server_step(server.get()), 0);
    Feed(server.get(), {2, '1'});
    EXPECT_EQ(keyex_server_step(server.get()), 0);
    EXPECT_EQ(server->keyex_state, TERN_KEYEX_FIRST_DONE);
}

int g_accepted = 0;
// Counts the call and then returns -7, a value the test can recognise in the result of the
// server's step.
int AcceptRefuses(tern_conn*, int) { return ++g_accepted, -7; }

// Both sides by hand: hello, parameters, public value; equal keys, and the
// accept watcher's refusal comes back from the last step.
TEST_F(KeyExchangeSteps, HandDrivenExchangeEndsWithEqualKeys)
{
    server->acceptwatcher = &AcceptRefuses;
    ASSERT_EQ(keyex_start_client(client.get()), 0);
    EXPECT_EQ(client->keyex_state, TERN_KEYEX_FIRST_DONE);
    // Take and Feed stand in for the network: what one side queued becomes the input of the other.
    Feed(server.get(), Take(client.get()));
    ASSERT_EQ(keyex_server_step(server.get()), 0);
    Feed(client.get(), Take(server.get()));
    ASSERT_EQ(keyex_client_step(client.get()), 0);
    Feed(server.get(), Take(client.get()));
    // Cleared just before the last step, so the count belongs to that step alone.
    g_accepted = 0;
    // The watcher's result becomes the step's result, but the exchange itself is complete: the
    // state is DONE and the keys are set.
    EXPECT_EQ(keyex_server_step(server.get()), -7);
    EXPECT_EQ(g_accepted, 1);
    EXPECT_EQ(server->keyex_state, TERN_KEYEX_DONE);
    EXPECT_EQ(client->keyex_state, TERN_KEYEX_DONE);
    EXPECT_EQ(ToHex(client->recv_key, 8), ToHex(server->recv_key, 8));
    EXPECT_EQ(ToHex(client->send_key, 8), ToHex(server->send_key, 8));
    // With the two checks above, this makes all four keys equal. The private exponents must still
    // differ.
    EXPECT_EQ(ToHex(client->recv_key, 8), ToHex(client->send_key, 8));
    EXPECT_STRNE(client->keyex_private, server->keyex_private);
    EXPECT_TRUE(log.Has("Note:10331 key exchange: encryption negotiation is done on fd 9\n"));
    EXPECT_TRUE(log.Has("Note:10332 key exchange: encryption negotiation is done on fd 9\n"));
}

TEST_F(KeyExchangeSteps, HelloNeedsRoom)
{
    linbuf_free(&client->raw_send);
    ASSERT_EQ(linbuf_init(&client->raw_send, smallPool), 0);
    // Leaves 7 bytes free, one fewer than the hello needs. The start must fail and leave the state
    // untouched, not queue part of a hello.
    const Bytes filler(693, 0);
    ASSERT_EQ(linbuf_push(&client->raw_send, filler.data(), 693), 693);
    EXPECT_EQ(keyex_start_client(client.get()), -2);
    EXPECT_EQ(client->keyex_state, TERN_KEYEX_NOT_STARTED);
    linbuf_free(&client->raw_send);
    ASSERT_EQ(linbuf_init(&client->raw_send, rawPool), 0);
}

}  // namespace
