// Blowfish block cipher of the network middleware's stream encoder.
// Each 8-byte block is two 32-bit halves stored little-endian (left half in
// bytes 0..3, right half in bytes 4..7); the key schedule is the standard one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tern {

struct BlowfishKey {
    std::uint32_t P[18];
    std::uint32_t S[4][256];
};

constexpr int kBlowfishMinKey = 1;
constexpr int kBlowfishMaxKey = 56;
constexpr std::size_t kBlowfishBlock = 8;

// Builds the key schedule from 1 to 56 key bytes; false (schedule untouched)
// for any other length.
bool blowfish_set_key(BlowfishKey* bf, const std::uint8_t* key, int length);

// One block as two halves, in place.
void blowfish_encrypt_halves(const BlowfishKey* bf, std::uint32_t* left, std::uint32_t* right);
void blowfish_decrypt_halves(const BlowfishKey* bf, std::uint32_t* left, std::uint32_t* right);

// ECB over `blocks` consecutive 8-byte blocks, in place.
void blowfish_encrypt_blocks(const BlowfishKey* bf, std::uint8_t* data, std::size_t blocks);
void blowfish_decrypt_blocks(const BlowfishKey* bf, std::uint8_t* data, std::size_t blocks);
// The same from `in` to `out`, which either do not overlap or are the same.
void blowfish_decrypt_blocks_to(const BlowfishKey* bf, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks);

}  // namespace tern
