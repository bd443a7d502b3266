// The record coders on a connection's buffers: waiting for data and room,
// set-up notes, and the worked example of a batched game message.
#include <gtest/gtest.h>

#include <memory>

#include "net/tern/cipher_coders.h"
#include "net/tern/cipher_record.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "tern_test_util.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// A connection record with its four buffers, outside any socket.
class CoderFixture : public testing::Test {
protected:
    std::unique_ptr<tern_conn> conn = std::make_unique<tern_conn>();
    terntest::LogCapture log;
    int pools[4] = {-1, -1, -1, -1};

    void Make(int flags, const Bytes& key, int plainRecv = 4096, int rawSend = 4096 + 8)
    {
        ASSERT_EQ(tern_initialize(nullptr), 0);
        pools[0] = init_array(plainRecv, 1, "rb0");
        pools[1] = init_array(4096 + 8, 1, "erb0");
        pools[2] = init_array(4096, 1, "wb0");
        pools[3] = init_array(rawSend, 1, "ewb0");
        *conn = tern_conn{};
        conn->fd = 7;
        conn->cipher_flags = flags;
        conn->key_length = int(key.size());
        std::copy(key.begin(), key.end(), conn->recv_key);
        std::copy(key.begin(), key.end(), conn->send_key);
        conn->keyex_state = TERN_KEYEX_DONE;
        ASSERT_EQ(linbuf_init(&conn->plain_recv, pools[0]), 0);
        ASSERT_EQ(linbuf_init(&conn->raw_recv, pools[1]), 0);
        ASSERT_EQ(linbuf_init(&conn->plain_send, pools[2]), 0);
        ASSERT_EQ(linbuf_init(&conn->raw_send, pools[3]), 0);
    }
    void TearDown() override
    {
        if (pools[0] >= 0) {
            linbuf_free(&conn->plain_recv);
            linbuf_free(&conn->raw_recv);
            linbuf_free(&conn->plain_send);
            linbuf_free(&conn->raw_send);
            for (int p : pools) tern_end_array(p);
        }
        tern_finalize();
    }
    static Bytes Used(const tern_linbuf& b)
    {
        unsigned char* p = nullptr;
        int n = 0;
        linbuf_peek(&b, &p, &n);
        return Bytes(p, p + n);
    }
};

const Bytes kKey = Hex("01 23 45 67 89 AB CD EF");

// A 7-byte request alone in a batch: 63 07 + 7 bytes; framed 00 09 + 9
// bytes; on the wire 00 00 00 10, 00 00 00 0B and 16 enciphered bytes.
TEST_F(CoderFixture, WorkedBatchExampleEnciphersToTwentyFourBytes)
{
    Make(TERN_CIPHER_BLOWFISH, kKey);
    const Bytes message = Hex("0A 01 00 05 11 22 33");
    Bytes batch(1024);
    batch[0] = 99;
    const int used = tern_push_bytes(batch.data(), 1, 1024, message.data(), 7);
    ASSERT_EQ(used, 9);
    batch.resize(std::size_t(used));
    EXPECT_EQ(ToHex(batch), "63 07 0A 01 00 05 11 22 33");
    Bytes framed = {0x00, 0x09};
    framed.insert(framed.end(), batch.begin(), batch.end());
    ASSERT_EQ(linbuf_push(&conn->plain_send, framed.data(), 11), 11);

    ASSERT_EQ(tern_blowfish_encoder(conn.get()), 24);
    const Bytes wire = Used(conn->raw_send);
    ASSERT_EQ(wire.size(), 24u);
    EXPECT_EQ(ToHex(Bytes(wire.begin(), wire.begin() + 8)), "00 00 00 10 00 00 00 0B");
    Bytes expected = framed;
    expected.resize(16, 0);
    tern::BlowfishKey bf;
    tern::blowfish_set_key(&bf, kKey.data(), 8);
    tern::blowfish_encrypt_blocks(&bf, expected.data(), 2);
    EXPECT_EQ(ToHex(Bytes(wire.begin() + 8, wire.end())), ToHex(expected));
    EXPECT_EQ(linbuf_used(&conn->plain_send), 0);
    EXPECT_TRUE(log.Has("Note:10011 init blowfish encoder on fd:7\n"));

    // The same bytes come back out of the decoder.
    ASSERT_EQ(linbuf_push(&conn->raw_recv, wire.data(), 24), 24);
    EXPECT_EQ(tern_blowfish_decoder(conn.get()), 11);
    EXPECT_EQ(Used(conn->plain_recv), framed);
    EXPECT_EQ(linbuf_used(&conn->raw_recv), 0);
    EXPECT_TRUE(log.Has("Note:10010 init blowfish decoder on fd:7\n"));
}

// A record whose plain bytes do not all fit moves what fits and the rest on
// later calls: waiting for room for all of it could wait for ever when the
// plain buffer holds the start of a frame that ends in this record. It is
// deciphered once and leaves the raw buffer with its last byte; a full plain
// buffer takes nothing.
TEST_F(CoderFixture, DecoderMovesWhatFitsAndFinishesTheRecordLater)
{
    Make(TERN_CIPHER_BLOWFISH, kKey, /*plainRecv=*/16);
    Bytes plain(17);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(0x40 + i);
    Bytes wire(40);
    TernCipherState enc;
    ASSERT_TRUE(tern_cipher_state_init(TernCipherKind::Blowfish, &enc, kKey.data(), 8, false));
    const int size = tern_cipher_seal(TernCipherKind::Blowfish, &enc, plain.data(), 17, wire.data());
    ASSERT_EQ(size, 32);
    ASSERT_EQ(linbuf_push(&conn->raw_recv, wire.data(), size), size);
    ASSERT_EQ(linbuf_push(&conn->plain_recv, "ab", 2), 2);

    EXPECT_EQ(tern_blowfish_decoder(conn.get()), 14);
    EXPECT_EQ(linbuf_used(&conn->raw_recv), 32);
    EXPECT_EQ(tern_blowfish_decoder(conn.get()), 0);  // the plain buffer is full
    EXPECT_EQ(linbuf_used(&conn->raw_recv), 32);
    EXPECT_EQ(linbuf_shift(&conn->plain_recv, nullptr, 16), 16);
    EXPECT_EQ(tern_blowfish_decoder(conn.get()), 3);
    EXPECT_EQ(linbuf_used(&conn->raw_recv), 0);
    EXPECT_EQ(Used(conn->plain_recv), Bytes(plain.begin() + 14, plain.end()));
    EXPECT_EQ(log.text().find("Note:10010"), log.text().rfind("Note:10010")) << "set up once";
}

// A whole record goes across in one call whether it is deciphered straight
// into the plain buffer (room for all its padded blocks, after moving the
// unread bytes to the front if need be) or in place first (room for its
// plain bytes only): the unread bytes stay ahead of it.
TEST_F(CoderFixture, DecoderTakesAWholeRecordWhateverTheRoomForItsPadding)
{
    struct Case {
        const char* name;
        int capacity;  // of the plain receive buffer
        int filled;    // bytes put in before the record
        int read;      // of which already read
    } cases[] = {
        {"empty buffer", 64, 0, 0},
        {"room at the end", 64, 10, 4},
        {"room only after moving the unread bytes", 40, 30, 20},
        {"room for the plain bytes, not the padding", 20, 3, 0},
    };
    Bytes plain(17);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(0x60 + i);
    TernCipherState enc;
    ASSERT_TRUE(tern_cipher_state_init(TernCipherKind::Blowfish, &enc, kKey.data(), 8, false));
    Bytes wire(40);
    const int size = tern_cipher_seal(TernCipherKind::Blowfish, &enc, plain.data(), 17, wire.data());
    ASSERT_EQ(size, 32);
    for (const Case& c : cases) {
        Make(TERN_CIPHER_BLOWFISH, kKey, c.capacity);
        Bytes before(std::size_t(c.filled));
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(0x20 + i);
        if (c.filled > 0) {
            ASSERT_EQ(linbuf_push(&conn->plain_recv, before.data(), c.filled), c.filled) << c.name;
        }
        linbuf_shift(&conn->plain_recv, nullptr, c.read);
        ASSERT_EQ(linbuf_push(&conn->raw_recv, wire.data(), size), size) << c.name;

        EXPECT_EQ(tern_blowfish_decoder(conn.get()), 17) << c.name;
        Bytes expected(before.begin() + c.read, before.end());
        expected.insert(expected.end(), plain.begin(), plain.end());
        EXPECT_EQ(ToHex(Used(conn->plain_recv)), ToHex(expected)) << c.name;
        EXPECT_EQ(linbuf_used(&conn->raw_recv), 0) << c.name;
        EXPECT_EQ(conn->recv_record_open, 0) << c.name;
        TearDown();
        pools[0] = -1;
    }
}

TEST_F(CoderFixture, EncoderWaitsForRoomAndCutsLongRecords)
{
    // Raw send of 40 bytes: a 32-byte record fits, a 40-byte one does not.
    Make(TERN_CIPHER_BLOWFISH, kKey, 4096, 40);
    const Bytes plain(40, 0x11);
    ASSERT_EQ(linbuf_push(&conn->plain_send, plain.data(), 40), 40);
    EXPECT_EQ(tern_blowfish_encoder(conn.get()), 0);
    EXPECT_EQ(linbuf_used(&conn->plain_send), 40);
    EXPECT_EQ(linbuf_used(&conn->raw_send), 0);
    linbuf_shift(&conn->plain_send, nullptr, 20);
    EXPECT_EQ(tern_blowfish_encoder(conn.get()), 32);
    EXPECT_EQ(linbuf_used(&conn->plain_send), 0);
}

TEST_F(CoderFixture, RijndaelCodersRoundTripWithTheirNotes)
{
    Make(TERN_CIPHER_RIJNDAEL, Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF"));
    const Bytes plain = Hex("10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 00");
    ASSERT_EQ(linbuf_push(&conn->plain_send, plain.data(), 16), 16);
    ASSERT_EQ(tern_rijndael_encoder(conn.get()), 40);  // a whole block of padding
    const Bytes wire = Used(conn->raw_send);
    EXPECT_EQ(ToHex(Bytes(wire.begin(), wire.begin() + 8)), "00 00 00 20 00 00 00 10");
    ASSERT_EQ(linbuf_push(&conn->raw_recv, wire.data(), 40), 40);
    EXPECT_EQ(tern_rijndael_decoder(conn.get()), 16);
    EXPECT_EQ(Used(conn->plain_recv), plain);
    EXPECT_TRUE(log.Has("Note:10013 init rijndael encoder on fd:7\n"));
    EXPECT_TRUE(log.Has("Note:10012 init rijindael decoder on fd:7\n"));
}

}  // namespace
