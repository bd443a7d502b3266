// Big numbers, private exponents and key bytes of the key exchange.
#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <cctype>
#include <cstring>
#include <string>

#include "net/tern/keyexchange.h"
#include "net/tern/tern_log.h"
#include "test_support.h"

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Checks the arithmetic under the key exchange without any connection: modular powers on hex
// texts, the fixed modulus, fresh private exponents and the conversion of hex text to key bytes.
// Most tests run a table of inputs through one function and compare exact text, as the digit
// layout decides which key bytes come out. LogCapture collects log output for as long as it lives.
struct LogCapture {
    std::string text;
    // Registers its own address with the logger, so the object must stay where it is until the
    // destructor removes the sink.
    LogCapture() { tern_set_log_sink(&LogCapture::Sink, this); }
    ~LogCapture() { tern_set_log_sink(nullptr, nullptr); }
    // Appends by length and so does not depend on a terminating zero.
    static void Sink(void* user, const char* t, int n)
    {
        static_cast<LogCapture*>(user)->text.append(t, std::size_t(n));
    }
};

TEST(KeyExchangeMath, ModexpPrintsUpperCaseWithoutLeadingZeroBytes)
{
    struct Case {
        const char* base;
        const char* mod;
        const char* exp;
        int size;
        const char* expected;
    };
    // Inputs and results are hex, in whole bytes: 3E8 is 1000, and 1024 mod 1000 is 24, printed as
    // 18. With a size of 2 there is room for one digit and the terminator, so 18 becomes 1.
    const Case cases[] = {
        {"2", "3E8", "A", 64, "18"},         // 2^10 mod 1000 = 24
        {"3", "65", "2", 64, "09"},          // one byte printed as two digits
        {"2", "10001", "10", 64, "010000"},  // 2^16 mod 65537: a leading zero digit, no zero byte
        {"abc", "FFFFFFFFFFFF", "1", 64, "0ABC"},
        {"2", "3E8", "A", 2, "1"},  // cut to size - 1 characters
        {"5", "7", "0", 64, "01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << "^" << c.exp << " mod " << c.mod);
        char out[64];
        // Filled with Z so that a missing terminator would make the comparison fail.
        std::memset(out, 'Z', sizeof out);
        ASSERT_EQ(tern_modexp(c.base, c.mod, c.exp, out, c.size), 0);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(KeyExchangeMath, ModexpRefusesTextsThatAreNotNumbers)
{
    char out[16] = "unchanged";
    EXPECT_EQ(tern_modexp("2", "0", "3", out, sizeof out), -1);
    EXPECT_EQ(tern_modexp("2x", "65", "3", out, sizeof out), -1);
    EXPECT_EQ(tern_modexp("", "65", "3", out, sizeof out), -1);
    EXPECT_EQ(tern_modexp("2", "65", nullptr, out, sizeof out), -1);
    // The buffer began as "unchanged", so the empty text shows that a refusal clears the output.
    EXPECT_STREQ(out, "");
}

TEST(KeyExchangeMath, SkipModulusIsTheSafePrime)
{
    ASSERT_EQ(std::strlen(kTernDhSkipModulus), 256u);
    for (const char* p = kTernDhSkipModulus; *p; ++p) EXPECT_TRUE(std::isxdigit(*p) && !std::isupper(*p));
    BIGNUM* p = nullptr;
    // BN_hex2bn returns the number of digits it read, so 256 means the whole text was taken. It
    // allocates p, which the test must free.
    ASSERT_EQ(BN_hex2bn(&p, kTernDhSkipModulus), 256);
    BN_CTX* ctx = BN_CTX_new();
    EXPECT_EQ(BN_check_prime(p, ctx, nullptr), 1);
    BIGNUM* q = BN_dup(p);
    // p is odd, so shifting right by one gives (p - 1) / 2, as 23 gives 11. A safe prime needs
    // this half to be prime too.
    BN_rshift1(q, q);
    EXPECT_EQ(BN_check_prime(q, ctx, nullptr), 1);
    BN_free(q);
    BN_free(p);
    BN_CTX_free(ctx);
}

TEST(KeyExchangeMath, KeygenGivesFortyFreshLowerCaseDigits)
{
    char a[64];
    char b[64];
    ASSERT_EQ(tern_keygen(a, sizeof a), 0);
    ASSERT_EQ(tern_keygen(b, sizeof b), 0);
    EXPECT_EQ(std::strlen(a), 40u);
    for (const char* p = a; *p; ++p) EXPECT_TRUE(std::isxdigit(*p) && !std::isupper(*p)) << a;
    EXPECT_STRNE(a, b);

    // Captures from here on, after the two full-size calls. The next call has room for 16 digits
    // and a terminator: it warns but still succeeds.
    LogCapture log;
    char small[17];
    ASSERT_EQ(tern_keygen(small, sizeof small), 0);
    EXPECT_EQ(std::strlen(small), 16u);
    EXPECT_EQ(log.text,
              "Warning:4220 SHA-1 keygen output buffer is smaller than 40byte. It usually needs 40 byte. len:17\n");
}

TEST(KeyExchangeMath, KeyBytesFromHexText)
{
    struct Case {
        const char* text;
        int length;
        const char* expected;  // key bytes after filling a key of 0xEE
    };
    const Case cases[] = {
        {"0123456789ABCDEF0011", 8, "01 23 45 67 89 AB CD EF"},
        {"0x0123456789abcdef", 8, "01 23 45 67 89 AB CD EF"},
        {"0Xab", 4, "AB EE EE EE"},
        {"ABC", 4, "AB C0 EE EE"},  // odd last digit in the high half
        {"1G2z", 2, "10 20"},       // other characters count as 0
        {"", 2, "EE EE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The 0xEE filling shows which bytes were written. "0Xab" yields one byte after its
        // prefix, so three of the four keep EE.
        Bytes key(std::size_t(c.length), 0xEE);
        tern_key_from_hex(c.text, key.data(), c.length);
        EXPECT_EQ(ToHex(key), ToHex(Hex(c.expected)));
    }
}

TEST(KeyExchangeMath, VersionIsZeroFour137)
{
    // Starting from -1 proves that the call writes each number, including the 0.
    int major = -1, minor = -1, build = -1;
    EXPECT_EQ(tern_get_version(&major, &minor, &build), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(build, 137);
}

}  // namespace
