/*
 * Seals, checks and deciphers length-prefixed records for two block ciphers. A receiver runs the
 * record check first, and only a positive result gives it lengths to decipher with. The kind
 * selects the limits, the block size and the active member of the state union, so a state must be
 * used with the same kind it was initialised with.
 */
#include "net/tern/cipher_record.h"

#include <cstring>

namespace {

std::int32_t LoadBE32(const std::uint8_t* p)
{
    // Widening to unsigned first keeps a high top byte from overflowing a signed shift; such a
    // length comes out negative and the record check refuses it.
    return std::int32_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                        std::uint32_t(p[3]));
}

void StoreBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

}  // namespace

int tern_cipher_block_size(TernCipherKind kind)
{
    return kind == TernCipherKind::Blowfish ? TERN_BF_BLOCK : TERN_RIJNDAEL_BLOCK;
}

int tern_cipher_max_plain(TernCipherKind kind)
{
    return kind == TernCipherKind::Blowfish ? TERN_BF_MAX_PLAIN : TERN_RIJNDAEL_MAX_PLAIN;
}

int tern_cipher_max_padded(TernCipherKind kind)
{
    return kind == TernCipherKind::Blowfish ? TERN_BF_MAX_PADDED : TERN_RIJNDAEL_MAX_PADDED;
}

int tern_cipher_padded_length(int plainLength, int blockSize)
{
    // With 8-byte blocks, 13 becomes 16 and 16 becomes 24. The largest Blowfish plain length,
    // 32752, becomes 32760, exactly the accepted maximum.
    return (plainLength / blockSize) * blockSize + blockSize;
}

int tern_cipher_record_check(const std::uint8_t* raw, int used, int blockSize, int maxPadded, int* padded, int* plain)
{
    if (used < TERN_CIPHER_HEADER) return 0;
    const std::int32_t n = LoadBE32(raw);
    if (n < 0) return TERN_ERR_NEGATIVE_PADDED;
    // The limit is tested before waiting for the body, so an oversized length fails at once
    // instead of asking for bytes that could never fit.
    if (n > maxPadded) return TERN_ERR_TOO_LONG;
    if (used - TERN_CIPHER_HEADER < n) return 0;
    if (n % blockSize != 0) return TERN_ERR_BAD_PADDED;
    const std::int32_t l = LoadBE32(raw + 4);
    // The outputs are written only after this last test, so they keep their old values on an error
    // or while bytes are missing.
    if (l < 0 || l > n) return TERN_ERR_BAD_PLAIN;
    *padded = n;
    *plain = l;
    return n + TERN_CIPHER_HEADER;
}

bool tern_cipher_state_init(TernCipherKind kind, TernCipherState* state, const std::uint8_t* key, int keyLength,
                            bool decrypt)
{
    // Blowfish uses one key schedule for both directions, so the decrypt flag matters only to
    // Rijndael.
    if (kind == TernCipherKind::Blowfish) return tern::blowfish_set_key(&state->blowfish, key, keyLength);
    return tern::rijndael_set_key(&state->rijndael, key, keyLength, decrypt);
}

void tern_cipher_decipher(TernCipherKind kind, const TernCipherState* state, std::uint8_t* data, int padded)
{
    if (kind == TernCipherKind::Blowfish)
        tern::blowfish_decrypt_blocks(&state->blowfish, data, std::size_t(padded) / TERN_BF_BLOCK);
    else
        tern::rijndael_decrypt_blocks(&state->rijndael, data, std::size_t(padded) / TERN_RIJNDAEL_BLOCK);
}

void tern_cipher_decipher_to(TernCipherKind kind, const TernCipherState* state, const std::uint8_t* in,
                             std::uint8_t* out, int padded)
{
    if (kind == TernCipherKind::Blowfish) {
        tern::blowfish_decrypt_blocks_to(&state->blowfish, in, out, std::size_t(padded) / TERN_BF_BLOCK);
        return;
    }
    // The Rijndael call works in place, so the bytes are copied to the output first.
    std::memcpy(out, in, std::size_t(padded));
    tern::rijndael_decrypt_blocks(&state->rijndael, out, std::size_t(padded) / TERN_RIJNDAEL_BLOCK);
}

int tern_cipher_seal(TernCipherKind kind, const TernCipherState* state, const std::uint8_t* plain, int plainLength,
                     std::uint8_t* out)
{
    // The range is checked before anything is written, so a refused length leaves the output
    // untouched.
    if (plainLength < 0 || plainLength > tern_cipher_max_plain(kind)) return TERN_ERR_TOO_LONG;
    const int block = tern_cipher_block_size(kind);
    const int n = tern_cipher_padded_length(plainLength, block);
    StoreBE32(out, std::uint32_t(n));
    StoreBE32(out + 4, std::uint32_t(plainLength));
    std::uint8_t* body = out + TERN_CIPHER_HEADER;
    // The source may overlap the body but not the eight header bytes, which are already
    // overwritten here. A zero length skips the copy, so the source pointer is then unused.
    if (plainLength > 0) std::memmove(body, plain, std::size_t(plainLength));
    // Between one byte and a whole block is zeroed: 13 plain bytes under Blowfish get 3 zeros, and
    // the record takes 16 + 8 = 24 bytes.
    std::memset(body + plainLength, 0, std::size_t(n - plainLength));
    if (kind == TernCipherKind::Blowfish)
        tern::blowfish_encrypt_blocks(&state->blowfish, body, std::size_t(n) / TERN_BF_BLOCK);
    else
        tern::rijndael_encrypt_blocks(&state->rijndael, body, std::size_t(n) / TERN_RIJNDAEL_BLOCK);
    return n + TERN_CIPHER_HEADER;
}
