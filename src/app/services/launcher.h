// The launcher's value on the command line, inner layer: a block of 32-bit
// little-endian words enciphered with the application's word cipher.
//
//   words 0, 1   header, 64 bits through the block cipher: deciphered, word 0
//                is the counter start c and word 1 the key seed
//   word 2       the plain length L, enciphered with counter c
//   words 3..    the plain value in N = ceil(L / 4) words, word i with counter
//                c + 1 + i (the last holds the L mod 4 tail bytes, low first)
//   word 3 + N   the check word (XOR of the value's words), counter c + 1 + N
//
// The block is 16 + 4N bytes. The cipher's tables are fixed data of the
// client, made once from a fixed seed: the block and word layers are
// invertible linear maps over GF(2) and the eight substitution boxes are
// permutations, so the launcher's side (EncryptLauncherValue) exists too.
#pragma once

#include <cstddef>
#include <vector>

#include "win32/windef.h"

// Deciphers a block of blockSize bytes into out. On entry *length is the
// capacity of out; answers 1 with *length = L when the block is whole, its
// length fits and its check word matches; else 0 (out may hold partial
// bytes). The block is never read past blockSize: a length whose words the
// block does not hold fails.
int DecryptLauncherValue(const BYTE* block, std::size_t blockSize, BYTE* out, DWORD* length);

// The launcher's side: the block for a plain value with a counter start and a
// key seed of the launcher's choosing.
std::vector<BYTE> EncryptLauncherValue(const BYTE* plain, DWORD length, DWORD counterStart, DWORD keySeed);

// The cipher's parts, exposed for the tests of their invertibility.
namespace launcher_cipher {
// D(x, counter, key) and its inverse.
DWORD DecipherWord(DWORD x, DWORD counter, DWORD key);
DWORD EncipherWord(DWORD plain, DWORD counter, DWORD key);
// The header's eight rounds (deciphering direction) and their inverse.
ULONGLONG DecipherHeader(ULONGLONG header);
ULONGLONG EncipherHeader(ULONGLONG header);
// The key word of a key seed (the block tables' 4-byte layer).
DWORD KeyWord(DWORD seed);
}  // namespace launcher_cipher
