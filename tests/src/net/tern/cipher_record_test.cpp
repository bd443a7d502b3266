// Cipher records: layout, padding, limits and the checks on received headers.
#include <gtest/gtest.h>

#include <cstring>

#include "net/tern/cipher_record.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Seals plain bytes into cipher records with one key schedule and takes them apart with the other.
// The seal writes an 8-byte header, holding the padded length N and then the plain length L,
// followed by the N enciphered bytes. The receiving side has to run the record check first,
// because it supplies the N that the decipher call needs and the L that says where the plain bytes
// end. The last two tests drive the seal's length limit and the header check on their own, the
// latter with no key at all.
const Bytes kKey8 = Hex("01 23 45 67 89 AB CD EF");
const Bytes kKey16 = Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");

// Enciphering and deciphering take separate schedules of the same key, chosen by the last argument
// of the init call.
struct Keys {
    TernCipherState enc;
    TernCipherState dec;
    Keys(TernCipherKind kind)
    {
        const Bytes& k = kind == TernCipherKind::Blowfish ? kKey8 : kKey16;
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_TRUE(tern_cipher_state_init(kind, &enc, k.data(), int(k.size()), false));
        EXPECT_TRUE(tern_cipher_state_init(kind, &dec, k.data(), int(k.size()), true));
    }
};

TEST(CipherRecord, EmptyBlowfishRecordIsHeaderAndOneEncipheredZeroBlock)
{
    Keys keys(TernCipherKind::Blowfish);
    Bytes out(16, 0xEE);
    ASSERT_EQ(tern_cipher_seal(TernCipherKind::Blowfish, &keys.enc, nullptr, 0, out.data()), 16);
    Bytes zeros(8, 0);
    // The schedule that sealed the record is used again, so the match also shows that no chaining
    // value is carried from one block to the next.
    tern::blowfish_encrypt_blocks(&keys.enc.blowfish, zeros.data(), 1);
    EXPECT_EQ(ToHex(out), "00 00 00 08 00 00 00 00 " + ToHex(zeros));
}

// Padding and round trip through check and decipher, for both ciphers.
TEST(CipherRecord, PadsToWholeBlocksPlusOneAndRoundTrips)
{
    struct Case {
        TernCipherKind kind;
        int plain;
        int padded;
    };
    // N is (L / block + 1) * block, so a length already on a block boundary gains a whole block:
    // with Blowfish 7 gives 8, but 8 gives 16. The last row of each cipher is its longest accepted
    // plain length.
    const Case cases[] = {
        {TernCipherKind::Blowfish, 0, 8},   {TernCipherKind::Blowfish, 1, 8},
        {TernCipherKind::Blowfish, 7, 8},   {TernCipherKind::Blowfish, 8, 16},
        {TernCipherKind::Blowfish, 16, 24}, {TernCipherKind::Blowfish, 32752, 32760},
        {TernCipherKind::Rijndael, 0, 16},  {TernCipherKind::Rijndael, 15, 16},
        {TernCipherKind::Rijndael, 16, 32}, {TernCipherKind::Rijndael, 8168, 8176},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " L=" << c.plain);
        Keys keys(c.kind);
        Bytes plain(std::size_t(c.plain));
        // 7 is odd, so the pattern repeats only after 256 bytes and shifted or swapped blocks show
        // up.
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = std::uint8_t(i * 7 + 1);
        Bytes wire(std::size_t(c.padded) + 8 + 3, 0);
        ASSERT_EQ(tern_cipher_seal(c.kind, &keys.enc, plain.data(), c.plain, wire.data()), c.padded + 8);

        int n = -1;
        int l = -1;
        const int block = tern_cipher_block_size(c.kind);
        const int maxN = tern_cipher_max_padded(c.kind);
        // A record that is one byte short waits; the complete one is accepted
        // even with bytes of the next record behind it.
        EXPECT_EQ(tern_cipher_record_check(wire.data(), c.padded + 7, block, maxN, &n, &l), 0);
        // Fatal on failure, because n and l bound the decipher call and the iterators below.
        ASSERT_EQ(tern_cipher_record_check(wire.data(), int(wire.size()), block, maxN, &n, &l), c.padded + 8);
        EXPECT_EQ(n, c.padded);
        EXPECT_EQ(l, c.plain);
        // Deciphers in place and over n, not l, as the cipher works on whole blocks.
        tern_cipher_decipher(c.kind, &keys.dec, wire.data() + 8, n);
        EXPECT_EQ(Bytes(wire.begin() + 8, wire.begin() + 8 + l), plain);
        EXPECT_EQ(Bytes(wire.begin() + 8 + l, wire.begin() + 8 + n), Bytes(std::size_t(n - l), 0));
    }
}

TEST(CipherRecord, SealRefusesPlainLengthsOverTheLimit)
{
    Keys bf(TernCipherKind::Blowfish);
    Keys aes(TernCipherKind::Rijndael);
    // Room for the 32760 + 8 bytes that 32753 plain bytes would fill, so a missing refusal fails
    // the comparison instead of overrunning the buffer.
    Bytes buf(32768 + 16);
    EXPECT_EQ(tern_cipher_seal(TernCipherKind::Blowfish, &bf.enc, buf.data(), 32753, buf.data()), TERN_ERR_TOO_LONG);
    EXPECT_EQ(tern_cipher_seal(TernCipherKind::Rijndael, &aes.enc, buf.data(), 8169, buf.data()), TERN_ERR_TOO_LONG);
    EXPECT_EQ(tern_cipher_seal(TernCipherKind::Blowfish, &bf.enc, buf.data(), -1, buf.data()), TERN_ERR_TOO_LONG);
}

TEST(CipherRecord, ReceivedHeaderChecks)
{
    struct Case {
        const char* what;
        TernCipherKind kind;
        const char* header;
        int bodyBytes;  // bytes buffered after the header
        // 0 to wait for more bytes, 8 + N for a complete record, otherwise the error code.
        int expected;
    };
    // The rows pin the order of the checks. Sign and upper limit of N are judged from the header
    // alone, then the body is awaited, and only then are whole blocks and L examined: N=12 gives 0
    // with 11 body bytes and an error with 12. Lengths are big-endian, so 00 00 7F F8 is 32760.
    const Case cases[] = {
        {"header incomplete", TernCipherKind::Blowfish, "00 00 00 08 00 00 00", -7, 0},
        {"negative N", TernCipherKind::Blowfish, "80 00 00 08 00 00 00 00", 0, TERN_ERR_NEGATIVE_PADDED},
        {"N above the limit", TernCipherKind::Blowfish, "00 00 80 00 00 00 00 00", 0, TERN_ERR_TOO_LONG},
        {"largest N waits for its body", TernCipherKind::Blowfish, "00 00 7F F8 00 00 00 00", 100, 0},
        {"N=12 waits for its body first", TernCipherKind::Blowfish, "00 00 00 0C 00 00 00 00", 11, 0},
        {"N=12 is not whole blocks", TernCipherKind::Blowfish, "00 00 00 0C 00 00 00 00", 12, TERN_ERR_BAD_PADDED},
        {"L=N+1", TernCipherKind::Blowfish, "00 00 00 08 00 00 00 09", 8, TERN_ERR_BAD_PLAIN},
        {"negative L", TernCipherKind::Blowfish, "00 00 00 08 FF FF FF FF", 8, TERN_ERR_BAD_PLAIN},
        {"Rijndael N=8 is not whole blocks", TernCipherKind::Rijndael, "00 00 00 08 00 00 00 00", 8,
         TERN_ERR_BAD_PADDED},
        {"Rijndael N=8176 is accepted", TernCipherKind::Rijndael, "00 00 1F F0 00 00 1F E8", 8176, 8184},
        {"Rijndael N=8184 is within the limit but not whole blocks", TernCipherKind::Rijndael,
         "00 00 1F F8 00 00 00 00", 8184, TERN_ERR_BAD_PADDED},
        {"Rijndael N=8192 is over it", TernCipherKind::Rijndael, "00 00 20 00 00 00 00 00", 0, TERN_ERR_TOO_LONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes raw = Hex(c.header);
        // The -7 row adds nothing here; its header text is already just 7 bytes long.
        if (c.bodyBytes > 0) raw.resize(raw.size() + std::size_t(c.bodyBytes), 0);
        int n = -5;
        int l = -5;
        EXPECT_EQ(tern_cipher_record_check(raw.data(), int(raw.size()), tern_cipher_block_size(c.kind),
                                           tern_cipher_max_padded(c.kind), &n, &l),
                  c.expected);
    }
}

}  // namespace
