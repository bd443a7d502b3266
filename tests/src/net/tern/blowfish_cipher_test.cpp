// Blowfish with little-endian halves, checked against the published
// big-endian test vectors (bytes of each half reversed) and against OpenSSL.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>

#include "net/tern/blowfish.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Reverses the bytes of each 4-byte half: the published vectors store the
// halves big-endian, the middleware little-endian.
Bytes SwapHalves(Bytes b)
{
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
    return b;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The classic vectors of the Blowfish reference set.
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

TEST(BlowfishCipher, PublishedVectorsWithLittleEndianHalves)
{
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.key);
        const Bytes key = Hex(v.key);
        tern::BlowfishKey bf;
        ASSERT_TRUE(tern::blowfish_set_key(&bf, key.data(), int(key.size())));
        Bytes block = SwapHalves(Hex(v.plain));
        tern::blowfish_encrypt_blocks(&bf, block.data(), 1);
        EXPECT_EQ(ToHex(block), ToHex(SwapHalves(Hex(v.cipher))));
        tern::blowfish_decrypt_blocks(&bf, block.data(), 1);
        EXPECT_EQ(ToHex(block), ToHex(SwapHalves(Hex(v.plain))));
    }
}

// Every key length from 1 to 56 and several blocks agree with OpenSSL's
// Blowfish (whose halves are big-endian) once the halves are swapped.
TEST(BlowfishCipher, AgreesWithOpenSslForEveryKeyLength)
{
    std::mt19937 gen(12345);
    for (int length = 1; length <= 56; ++length) {
        SCOPED_TRACE(length);
        Bytes key(length);
        for (auto& b : key) b = std::uint8_t(gen());
        Bytes plain(64);
        for (auto& b : plain) b = std::uint8_t(gen());

        tern::BlowfishKey ours;
        ASSERT_TRUE(tern::blowfish_set_key(&ours, key.data(), length));
        Bytes mine = plain;
        tern::blowfish_encrypt_blocks(&ours, mine.data(), mine.size() / 8);

        BF_KEY ref;
        BF_set_key(&ref, length, key.data());
        Bytes theirs = SwapHalves(plain);
        for (std::size_t i = 0; i < theirs.size(); i += 8) BF_ecb_encrypt(&theirs[i], &theirs[i], &ref, BF_ENCRYPT);
        EXPECT_EQ(ToHex(mine), ToHex(SwapHalves(theirs)));

        tern::blowfish_decrypt_blocks(&ours, mine.data(), mine.size() / 8);
        EXPECT_EQ(mine, plain);
    }
}

TEST(BlowfishCipher, RefusesKeyLengthsOutsideOneTo56)
{
    const Bytes key(57, 0x5A);
    tern::BlowfishKey bf;
    std::memset(&bf, 0xCC, sizeof bf);
    EXPECT_FALSE(tern::blowfish_set_key(&bf, key.data(), 0));
    EXPECT_FALSE(tern::blowfish_set_key(&bf, key.data(), 57));
    EXPECT_FALSE(tern::blowfish_set_key(&bf, nullptr, 8));
    EXPECT_EQ(bf.P[0], 0xCCCCCCCCu);
}

}  // namespace
