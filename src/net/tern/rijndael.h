// Rijndael (AES-128, ECB) of the network middleware's stream encoder, with
// the middleware's own way of turning connection key bytes into an AES key.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/aes.h>

namespace tern {

constexpr std::size_t kRijndaelBlock = 16;

// The AES key made from a connection key: the key bytes (at most 16 used) as
// lower-case hexadecimal text, each character c replaced by the hexadecimal
// digit of (c mod 16), the text repeated to 32 digits, read as 16 bytes.
// So 0x0A -> digits "0a" -> 0x01, and 0xAB -> "ab" -> 0x12.
// false for an empty key.
bool rijndael_derive_key(const std::uint8_t* key, int length, std::uint8_t out[16]);

struct RijndaelState {
    AES_KEY schedule;
};

// Schedules the derived key for enciphering or deciphering; false on failure.
bool rijndael_set_key(RijndaelState* st, const std::uint8_t* key, int length, bool decrypt);

// ECB over `blocks` consecutive 16-byte blocks, in place, with a schedule made
// for the matching direction.
void rijndael_encrypt_blocks(const RijndaelState* st, std::uint8_t* data, std::size_t blocks);
void rijndael_decrypt_blocks(const RijndaelState* st, std::uint8_t* data, std::size_t blocks);

}  // namespace tern
