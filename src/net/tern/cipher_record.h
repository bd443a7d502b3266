// Cipher records of the network middleware's stream encoder.
//
// On the wire, after the key exchange, the byte stream is cut into records:
//   N (32-bit big-endian): padded length, a multiple of the block size
//   L (32-bit big-endian): plain length, 0 <= L <= N
//   N enciphered bytes: the L plain bytes followed by N - L zero bytes.
// The sender always pads, so a plain length that is a multiple of the block
// gets a whole block of zeros.
#pragma once

#include <cstdint>

#include "net/tern/blowfish.h"
#include "net/tern/rijndael.h"

constexpr int TERN_CIPHER_HEADER = 8;
constexpr int TERN_CIPHER_STATE_SIZE = 5000;

constexpr int TERN_BF_BLOCK = 8;
constexpr int TERN_BF_MAX_PLAIN = 32752;   // largest L sent in one record
constexpr int TERN_BF_MAX_PADDED = 32760;  // largest N accepted
constexpr int TERN_RIJNDAEL_BLOCK = 16;
constexpr int TERN_RIJNDAEL_MAX_PLAIN = 8168;
constexpr int TERN_RIJNDAEL_MAX_PADDED = 8184;

// Result codes of the coders.
constexpr int TERN_ERR_RIJNDAEL = -1;
constexpr int TERN_ERR_TOO_LONG = -2;
constexpr int TERN_ERR_NEGATIVE_PADDED = -22;
constexpr int TERN_ERR_BAD_PADDED = -23;
constexpr int TERN_ERR_BAD_PLAIN = -24;

enum class TernCipherKind { Blowfish, Rijndael };

// The per-direction cipher state, kept in the connection's 5000-byte area.
union TernCipherState {
    tern::BlowfishKey blowfish;
    tern::RijndaelState rijndael;
    unsigned char area[TERN_CIPHER_STATE_SIZE];
};
static_assert(sizeof(TernCipherState) == TERN_CIPHER_STATE_SIZE, "cipher state must fit its 5000-byte area");

int tern_cipher_block_size(TernCipherKind kind);
int tern_cipher_max_plain(TernCipherKind kind);
int tern_cipher_max_padded(TernCipherKind kind);

// N for a plain length: whole blocks of L plus one block.
int tern_cipher_padded_length(int plainLength, int blockSize);

// Looks at `used` buffered bytes for one whole record. Returns a negative
// code, 0 while more bytes are needed, or N + 8 with *padded and *plain set
// when the record is complete and its lengths are sound.
int tern_cipher_record_check(const std::uint8_t* raw, int used, int blockSize, int maxPadded, int* padded, int* plain);

// Builds the key schedule of one direction; false when the key is refused.
bool tern_cipher_state_init(TernCipherKind kind, TernCipherState* state, const std::uint8_t* key, int keyLength,
                            bool decrypt);

// Deciphers `padded` bytes (whole blocks) in place.
void tern_cipher_decipher(TernCipherKind kind, const TernCipherState* state, std::uint8_t* data, int padded);
// Deciphers `padded` bytes (whole blocks) from `in` into `out`; the two do
// not overlap.
void tern_cipher_decipher_to(TernCipherKind kind, const TernCipherState* state, const std::uint8_t* in,
                             std::uint8_t* out, int padded);

// Writes the whole record for `plainLength` bytes (at most the kind's plain
// limit) to `out`, which has room for N + 8 bytes. Returns N + 8, or -2 for a
// plain length out of range.
int tern_cipher_seal(TernCipherKind kind, const TernCipherState* state, const std::uint8_t* plain, int plainLength,
                     std::uint8_t* out);
