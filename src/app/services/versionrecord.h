// The protected version records of the installed client: a pair of 32-bit
// versions and one 32-bit value per expansion. Values are byte-swapped and
// masked with a 32-bit key, written as "%x|" text, enciphered by the encoding
// library with the key, scrambled with a rolling byte mask seeded by the tick
// count, and turned into printable text by the same library.
//
// Stores: the profile file (section "Main", entries "PL" and the readable
// "Version"; expansions in the application profile's binary entry "PL" of
// section "Exp%02u"), or the application's registry key (value "PL" as
// REG_SZ text; expansions in subkeys "Exp%02u" as a 4-byte REG_BINARY "PL").
// The operations are virtual and keep this order.
#pragma once

#include <string>
#include <vector>

#include "mfc/string.h"
#include "win32/winreg.h"
#include "win32/windef.h"

class CMMORPGBaseVersionInfo {
public:
    virtual ~CMMORPGBaseVersionInfo() = default;

    // The pair from the application's profile file (fromProfile non-zero) or
    // the registry key; 1 on success, else both outputs 0 (or the raw numbers
    // parsed before the failure).
    virtual int ReadPair(DWORD key, DWORD& first, DWORD& second, BOOL fromProfile);
    // The first / second value of ReadPair, 0 on failure (failed = 1).
    virtual DWORD ReadFirst(DWORD key, int& failed, BOOL fromProfile);
    virtual DWORD ReadSecond(DWORD key, int& failed, BOOL fromProfile);
    virtual int ReadPairFromFile(const char* path, DWORD key, DWORD& first, DWORD& second);
    virtual int ReadPairFromKey(HKEY registryKey, DWORD key, DWORD& first, DWORD& second);
    virtual int WritePairToFile(const char* path, DWORD key, DWORD first, DWORD second);
    virtual int WritePairToKey(HKEY registryKey, DWORD key, DWORD first, DWORD second);
    // The stored pair of a profile file: "PL" of [Main] decoded with count 2.
    virtual int ReadPairFile(const char* path, DWORD key, DWORD& first, DWORD& second);
    // The same from the key's REG_SZ value "PL".
    virtual int ReadPairKey(HKEY registryKey, DWORD key, DWORD& first, DWORD& second);
    // Masks and encodes the pair, writes "PL" to [Main], then "Version";
    // answers the result of writing "PL" (0 when encoding fails).
    virtual int WritePairFile(const char* path, DWORD key, DWORD first, DWORD second);
    // Masks, encodes and sets "PL" as REG_SZ; 1 when set.
    virtual int WritePairKey(HKEY registryKey, DWORD key, DWORD first, DWORD second);
    // The value of expansion `index`. From the profile: flag = 1 when the
    // entry was there. From the registry: when the subkey opens, flag = 1
    // when its value could NOT be read (the two stores differ in this);
    // when it does not open, flag 0. Value 0 when nothing was read.
    virtual DWORD ReadExpansion(DWORD index, DWORD key, int& flag, BOOL fromProfile);
    // value = byte swap of (key XOR the integer of [Main] "PL"); 1, or 0
    // (value 0) without a path.
    virtual int ReadFileNumber(const char* path, DWORD key, DWORD& value);
    // "PL" as a REG_BINARY of exactly 4 bytes: value = byte swap of (stored
    // XOR key) and 1; anything else: value 0 and 0.
    virtual int ReadKeyNumber(HKEY registryKey, DWORD key, DWORD& value);
    // Masks one value with the key and writes it encoded as [Main] "PL".
    virtual int WriteFileNumber(const char* path, DWORD key, DWORD value);
    // The same into the key's REG_SZ "PL".
    virtual int WriteKeyNumber(HKEY registryKey, DWORD key, DWORD value);
    virtual CStringA FormatExpansionName(DWORD index);
    // The key itself for index 0; otherwise key OR (0x800000 << index mod 32),
    // complemented for an odd index.
    virtual DWORD DeriveKey(DWORD key, DWORD index);

    // The two steps of the stored text, shared with the tests: numbers to
    // printable text (empty on failure) and back (false unless exactly
    // `count` numbers were stored; `numbers` holds those parsed).
    static std::string EncodeNumbers(const std::vector<DWORD>& numbers, DWORD key);
    static bool DecodeNumbers(const char* text, DWORD key, std::size_t count, std::vector<DWORD>& numbers);
};

// The application's registry key, "HKEY_CURRENT_USER\Software\<registry
// key>\<application name>" of the application object, created when missing
// (what the class library's GetAppRegistryKey gives); null without an
// application or a registry key. The caller closes it.
HKEY GetAppRegistryKey();
