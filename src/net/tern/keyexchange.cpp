/*
 * Big-number and text helpers behind the Diffie-Hellman exchange: tern_keygen makes a private
 * exponent, tern_modexp raises the generator or the peer's public value to it, and
 * tern_key_from_hex turns the resulting secret text into key bytes. Numbers pass between them as
 * hexadecimal text, so callers never handle a BIGNUM. The functions share no state; the connection
 * code supplies the buffers and the order of calls.
 */
#include "net/tern/keyexchange.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/tern/tern_log.h"

const char kTernDhGenerator[] = "2";
const char kTernDhSkipModulus[] =
    "f488fd584e49dbcd20b49de49107366b336c380d451d0f7c88b31c7c5b2d8ef6"
    "f3c923c043f0a55b188d8ebb558cb85d38d334fd7c175743a31d186cde33212c"
    "b52aff3ce1b1294018118d7c84a70a72d686c40319c807297aca950cd9969fab"
    "d00a509b0246d3083d66a45d419f9c7cbd894b221926baaba25ec355e92f78c7";

int tern_get_version(int* major, int* minor, int* build)
{
    if (major) *major = TERN_VERSION_MAJOR;
    if (minor) *minor = TERN_VERSION_MINOR;
    if (build) *build = TERN_VERSION_BUILD;
    return 0;
}

namespace {

// BN_hex2bn accepts a prefix of digits; a number text must be digits only.
bool ParseHex(BIGNUM** bn, const char* text)
{
    if (!text || !*text) return false;
    const int digits = BN_hex2bn(bn, text);
    return digits > 0 && text[digits] == '\0';
}

}  // namespace

int tern_modexp(const char* base, const char* modulus, const char* exponent, char* out, int size)
{
    if (!out || size <= 0) return -1;
    // After a failure the caller finds an empty text here, not stale digits.
    out[0] = '\0';
    int rc = -1;
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* b = nullptr;
    BIGNUM* m = nullptr;
    BIGNUM* e = nullptr;
    BIGNUM* r = BN_new();
    if (ctx && r && ParseHex(&b, base) && ParseHex(&m, modulus) && ParseHex(&e, exponent) && !BN_is_zero(m) &&
        BN_mod_exp(r, b, e, m, ctx)) {
        char* hex = BN_bn2hex(r);
        if (hex) {
            std::snprintf(out, std::size_t(size), "%s", hex);
            OPENSSL_free(hex);
            rc = 0;
        }
    }
    // BN_clear_free wipes the values, the private exponent and the secret among them, and accepts
    // null, so numbers that were never parsed need no check.
    BN_clear_free(b);
    BN_clear_free(m);
    BN_clear_free(e);
    BN_clear_free(r);
    BN_CTX_free(ctx);
    return rc;
}

int tern_keygen(char* out, int size)
{
    if (!out || size <= 0) return -1;
    // 40 digits and the terminator need 41 bytes, so a size of 40 already loses the last digit.
    if (size <= 40)
        tern_log("Warning:4220 SHA-1 keygen output buffer is smaller than 40byte. It usually needs 40 byte. len:%d\n",
                 size);
    std::uint8_t bytes[20];
    std::size_t have = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop runs
    // until all 20 are in.
    while (have < sizeof bytes) {
        const ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            out[0] = '\0';
            return -1;
        }
        have += std::size_t(n);
    }
    char text[41];
    for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    OPENSSL_cleanse(bytes, sizeof bytes);
    std::snprintf(out, std::size_t(size), "%s", text);
    OPENSSL_cleanse(text, sizeof text);
    return 0;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

void tern_key_from_hex(const char* text, std::uint8_t* key, int length)
{
    if (!text || !key) return;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    for (int i = 0; i < length && *text; ++i) {
        // Digits are taken from the front: "0x1aF" gives 0x1A, then 0xF0.
        int value = HexValue(*text++) << 4;
        if (*text) value |= HexValue(*text++);
        key[i] = std::uint8_t(value);
    }
}
