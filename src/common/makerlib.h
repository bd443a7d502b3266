// The maker's encoding library and hook library. The application registers
// them as the modules "VUREvoro.dll" and "VESKhokm.dll" (app/gameresources.h);
// game code reaches them with LoadLibraryA/GetProcAddress and the function
// types below, the protocol's login texts call the codec directly.
//
// Printable-text codec (Func0101 to Func0104): the bytes in groups of three
// become four characters of the alphabet
//   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
// (six bits each, most significant first); a last group of one or two bytes
// becomes two or three characters; there is no padding. The text holds no
// space, quote, '=' or ';', so it is safe in INI values, URLs and on the
// command line. Decoding stops at the first zero character and fails on any
// character outside the alphabet, on a text of 4k + 1 characters and on a last
// character whose unused low bits are not 0.
//
// Text cipher (Func0201 to Func0203): for a text P of n bytes and a 32-bit key,
//   s = key XOR 0x9E3779B9; for each byte: s = s * 1664525 + 1013904223,
//     keystream byte = s >> 24;
//   check = the 16-bit FNV-style sum of P: h = 0x811C; h = (h XOR b) * 0x0193
//     (16 bits) for each byte b;
//   block = [check low, check high, P...], every byte XOR its keystream byte and
//     XOR the previous enciphered byte (0 before the first);
//   result = the block in the printable codec above.
// Deciphering undoes the steps and fails when the text does not decode, is
// shorter than 2 bytes, the check does not match (a wrong key, almost always)
// or the plain text would hold a zero byte. Results are new texts that the
// caller releases with Func0203.
//
// Hook library: _HookFunc0101 installs nothing on this system and answers a new
// non-zero handle; _HookFunc0102 forgets a handle it gave (TRUE) and answers
// FALSE for any other.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/currentcontext.h"
#include "win32/windef.h"

// Encodes `length` bytes into `text` (room for `size` characters including the
// terminating zero). Answers the characters written without the zero, 0 when
// the room is too small or the arguments are bad.
using PFN_Func0101 = int (*)(const BYTE* data, int length, char* text, int size);
// Decodes a zero-terminated text into `buffer` of `size` bytes. Answers the
// bytes written, 0 on a bad text or too small a buffer.
using PFN_Func0102 = int (*)(const char* text, BYTE* buffer, int size);
// Room Func0101 needs for `length` bytes, the terminating zero included.
using PFN_Func0103 = int (*)(int length);
// Room Func0102 needs for a text of `length` characters (an upper bound).
using PFN_Func0104 = int (*)(int length);
// Enciphers / deciphers a zero-terminated text with a key into a new text.
// TRUE on success; *result is then released with Func0203.
using PFN_Func0201 = BOOL (*)(const char* text, DWORD key, char** result);
using PFN_Func0202 = BOOL (*)(const char* text, DWORD key, char** result);
using PFN_Func0203 = void (*)(char* text);
using PFN_HookFunc0101 = HHOOK (*)();
using PFN_HookFunc0102 = BOOL (*)(HHOOK hook);

namespace maker {

// The hook handles given and not yet forgotten: the application owns the
// table, a test its own; the hook functions use the current one.
class CHookTable : public CCurrentContext<CHookTable> {
public:
    CHookTable() = default;
    std::mutex lock;
    std::set<std::uintptr_t> handles;
    std::uintptr_t next = 0x5000;
};

int Func0101(const BYTE* data, int length, char* text, int size);
int Func0102(const char* text, BYTE* buffer, int size);
int Func0103(int length);
int Func0104(int length);
BOOL Func0201(const char* text, DWORD key, char** result);
BOOL Func0202(const char* text, DWORD key, char** result);
void Func0203(char* text);
HHOOK HookFunc0101();
BOOL HookFunc0102(HHOOK hook);

// Conveniences over the same functions for our own tools and tests.
std::string EncodePrintable(const std::vector<BYTE>& bytes);
// false on a bad text.
bool DecodePrintable(std::string_view text, std::vector<BYTE>& bytes);
std::string Encipher(std::string_view plain, DWORD key);
bool Decipher(std::string_view text, DWORD key, std::string& plain);

}  // namespace maker
