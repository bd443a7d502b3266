// The middleware's Rijndael: its key derivation and AES-128 in ECB mode.
#include <gtest/gtest.h>

#include "net/tern/rijndael.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

TEST(CipherRijndael, DerivedKeyMapsHexDigitsOfTheKeyText)
{
    struct Case {
        const char* key;
        const char* aesKey;
    };
    const Case cases[] = {
        // 16 bytes: digits 0-9 stay, a-f become 1-6.
        {"AB 00 FF 12 34 56 78 9A BC DE F0 0F 01 23 45 67", "12 00 66 12 34 56 78 91 23 45 60 06 01 23 45 67"},
        // More than 16 bytes: only the first 16 count.
        {"AB 00 FF 12 34 56 78 9A BC DE F0 0F 01 23 45 67 EE EE", "12 00 66 12 34 56 78 91 23 45 60 06 01 23 45 67"},
        // Shorter keys repeat their text up to 32 digits.
        {"AB CD", "12 34 12 34 12 34 12 34 12 34 12 34 12 34 12 34"},
        {"0A", "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = Hex(c.key);
        std::uint8_t out[16];
        ASSERT_TRUE(tern::rijndael_derive_key(key.data(), int(key.size()), out));
        EXPECT_EQ(ToHex(out, 16), ToHex(Hex(c.aesKey)));
    }
    std::uint8_t out[16];
    EXPECT_FALSE(tern::rijndael_derive_key(out, 0, out));
}

// AES-128 of the all-zero key and block is the well-known 66e94bd4...; the
// zero connection key derives the zero AES key, so the block cipher must give
// exactly that, and the decrypting schedule must undo it.
TEST(CipherRijndael, EcbMatchesAes128AndRoundTrips)
{
    const Bytes zeroKey(16, 0);
    tern::RijndaelState enc;
    tern::RijndaelState dec;
    ASSERT_TRUE(tern::rijndael_set_key(&enc, zeroKey.data(), 16, false));
    ASSERT_TRUE(tern::rijndael_set_key(&dec, zeroKey.data(), 16, true));
    Bytes data(32, 0);
    tern::rijndael_encrypt_blocks(&enc, data.data(), 2);
    EXPECT_EQ(ToHex(data), ToHex(Hex("66e94bd4ef8a2c3b884cfa59ca342b2e 66e94bd4ef8a2c3b884cfa59ca342b2e")));
    tern::rijndael_decrypt_blocks(&dec, data.data(), 2);
    EXPECT_EQ(data, Bytes(32, 0));

    const Bytes key = Hex("AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67 89");
    ASSERT_TRUE(tern::rijndael_set_key(&enc, key.data(), 16, false));
    ASSERT_TRUE(tern::rijndael_set_key(&dec, key.data(), 16, true));
    const Bytes plain = Hex("00112233445566778899aabbccddeeff 0102030405060708090a0b0c0d0e0f10");
    data = plain;
    tern::rijndael_encrypt_blocks(&enc, data.data(), 2);
    EXPECT_NE(data, plain);
    tern::rijndael_decrypt_blocks(&dec, data.data(), 2);
    EXPECT_EQ(data, plain);
}

}  // namespace
