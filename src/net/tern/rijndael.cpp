// The middleware keeps its cipher state inside the connection record, so the
// AES schedule lives in a plain AES_KEY rather than a heap-allocated context.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include "net/tern/rijndael.h"

#include <cstdio>
#include <cstring>

namespace tern {

bool rijndael_derive_key(const std::uint8_t* key, int length, std::uint8_t out[16])
{
    if (!key || length <= 0) return false;
    if (length > 16) length = 16;
    char text[33];
    for (int i = 0; i < length; ++i) std::snprintf(text + 2 * static_cast<std::size_t>(i), 3, "%02x", key[i]);
    const int textLength = 2 * length;
    // The material repeats the text from its start; only its first 32 digits
    // make the key.
    std::uint8_t digits[32];
    for (int i = 0; i < 32; ++i) digits[i] = std::uint8_t(static_cast<unsigned char>(text[i % textLength]) % 16);
    for (std::size_t i = 0; i < 16; ++i) out[i] = std::uint8_t(digits[2 * i] << 4 | digits[2 * i + 1]);
    return true;
}

bool rijndael_set_key(RijndaelState* st, const std::uint8_t* key, int length, bool decrypt)
{
    if (!st) return false;
    std::uint8_t aesKey[16];
    if (!rijndael_derive_key(key, length, aesKey)) return false;
    const int rc =
        decrypt ? AES_set_decrypt_key(aesKey, 128, &st->schedule) : AES_set_encrypt_key(aesKey, 128, &st->schedule);
    std::memset(aesKey, 0, sizeof aesKey);
    return rc == 0;
}

void rijndael_encrypt_blocks(const RijndaelState* st, std::uint8_t* data, std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i, data += kRijndaelBlock) AES_encrypt(data, data, &st->schedule);
}

void rijndael_decrypt_blocks(const RijndaelState* st, std::uint8_t* data, std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i, data += kRijndaelBlock) AES_decrypt(data, data, &st->schedule);
}

}  // namespace tern
