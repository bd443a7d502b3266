/*
 * Keeps version numbers as masked text in the "PL" entry of a profile file or a registry key. To
 * write a pair, each value is byte-swapped and combined with the key, then EncodeNumbers turns
 * both into hexadecimal text, enciphers it, lays a rolling mask over it and makes it printable;
 * DecodeNumbers and UnmaskPair undo these steps in reverse order. Reading therefore needs the key
 * used for writing. ReadExpansion reads single values stored as four raw bytes, under a key that
 * DeriveKey makes from the index.
 */
#include "app/services/versionrecord.h"

#include <cstdio>
#include <cstring>

#include "app/services/services_maker.h"
#include "user/mfc_winapp.h"
#include "win32/profile.h"
#include "win32/timeapi.h"

namespace {

constexpr DWORD kTextCapacity = 4096;

// Swapping twice gives the value back, so writing and reading share this function.
DWORD ByteSwap(DWORD v) { return __builtin_bswap32(v); }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Runs of hexadecimal digits, each followed by one optional '|'. Any other
// character ends the parse as a failure.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<DWORD>& numbers)
{
    numbers.clear();
    std::size_t found = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        DWORD value = 0;
        const std::size_t start = i;
        // Digits past the eighth push the oldest out of the 32 bits, so only the last eight count.
        for (int d; i < text.size() && (d = HexDigit(text[i])) >= 0; ++i) value = value * 16 + static_cast<DWORD>(d);
        const bool bar = i < text.size() && text[i] == '|';
        // A lone bar stands for the number 0, so "|5|" gives 0 and 5.
        if (i == start && !bar) return false;
        if (bar) ++i;
        if (found < count) numbers.push_back(value);
        // Surplus numbers are counted but not stored, so a text with too many fails on the final
        // comparison.
        ++found;
    }
    return found == count;
}

// The key's REG_SZ "PL" (empty when missing or of another type).
std::string ReadKeyPl(HKEY registryKey)
{
    DWORD type = 0, size = 0;
    if (!registryKey || RegQueryValueExA(registryKey, "PL", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0)
        return {};
    std::vector<BYTE> bytes(size);
    if (RegQueryValueExA(registryKey, "PL", nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) return {};
    // Up to the first zero; a value stored without one ends at its size.
    std::string text(bytes.begin(), bytes.begin() + size);
    // With no zero, find gives npos and substr returns the whole text.
    return text.substr(0, text.find('\0'));
}

bool UnmaskPair(bool decoded, const std::vector<DWORD>& numbers, DWORD key, DWORD& first, DWORD& second)
{
    // After a failed decode the outputs get whatever numbers were parsed, still masked, and the
    // result false tells the caller not to take them as versions.
    if (!decoded) {
        if (numbers.size() > 0) first = numbers[0];
        if (numbers.size() > 1) second = numbers[1];
        return false;
    }
    first = ByteSwap(key ^ numbers[0]);
    // The second value uses the inverted key, so two equal versions are stored as different
    // numbers. With key 0x10, a stored first number 0x01000010 gives 0x01000000, which swaps to 1.
    second = ByteSwap(~key ^ numbers[1]);
    return true;
}

std::string ReadMainPl(const char* path)
{
    std::vector<char> buffer(kTextCapacity, '\0');
    GetPrivateProfileStringA("Main", "PL", "", buffer.data(), kTextCapacity, path);
    return std::string(buffer.data());
}

}  // namespace

std::string CMMORPGBaseVersionInfo::EncodeNumbers(const std::vector<DWORD>& numbers, DWORD key)
{
    const SMakerLibrary& lib = GetMakerLibrary();
    if (!lib.encode || !lib.encodedSize) return {};
    std::string plain;
    for (DWORD v : numbers) {
        char part[16];
        // The values 26 and 255 become "1a|ff|", the form ParseNumbers reads back.
        std::snprintf(part, sizeof part, "%x%c", v, '|');
        plain += part;
    }
    std::string enciphered;
    if (!MakerEncipher(plain.c_str(), key, enciphered)) return {};

    // Rolling mask over the enciphered text and its terminating zero.
    const std::size_t n = enciphered.size();
    // The seed changes with the clock, so the same numbers can give a different text each time; it
    // is stored as the first byte because decoding needs it.
    const BYTE seed = static_cast<BYTE>(GetTickCount());
    // Room for the seed, the n characters and the terminating zero.
    std::vector<BYTE> masked(n + 2);
    masked[0] = seed;
    for (std::size_t i = 0; i <= n; ++i) {
        const BYTE c = i < n ? static_cast<BYTE>(enciphered[i]) : 0;
        // The mask grows by 31 per byte and wraps at 256: seed 0xF0 gives 0xF0, 0x0F, 0x2E.
        // DecodeNumbers steps the same way, so both must change together.
        masked[i + 1] = static_cast<BYTE>((seed + 31 * i) ^ c);
    }
    const int size = lib.encodedSize(static_cast<int>(n + 2));
    if (size <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(size), '\0');
    if (lib.encode(masked.data(), static_cast<int>(n + 2), text.data(), size) <= 0) return {};
    return std::string(text.data());
}

bool CMMORPGBaseVersionInfo::DecodeNumbers(const char* text, DWORD key, std::size_t count, std::vector<DWORD>& numbers)
{
    numbers.clear();
    const SMakerLibrary& lib = GetMakerLibrary();
    if (!text || !lib.decode || !lib.decodedSize) return false;
    const int size = lib.decodedSize(static_cast<int>(std::strlen(text)) + 1);
    if (size <= 0) return false;
    std::vector<BYTE> bytes(static_cast<std::size_t>(size));
    const int got = lib.decode(text, bytes.data(), size);
    // At least one byte is needed, since the first is the seed.
    if (got <= 0) return false;

    BYTE c = bytes[0];
    std::string unmasked;
    for (int i = 1; i < got; ++i) {
        const BYTE b = static_cast<BYTE>(bytes[static_cast<std::size_t>(i)] ^ c);
        c = static_cast<BYTE>(c + 31);
        // The masked terminator ends the text; a record without one ends at
        // the decoded count.
        if (b == 0) break;
        unmasked.push_back(static_cast<char>(b));
    }
    std::string plain;
    // The mask must come off first, because it was laid over the text after enciphering.
    if (!MakerDecipher(unmasked.c_str(), key, plain)) return false;
    return ParseNumbers(plain, count, numbers);
}

int CMMORPGBaseVersionInfo::ReadPair(DWORD key, DWORD& first, DWORD& second, BOOL fromProfile)
{
    if (fromProfile) {
        const std::string path = platform::GetProfileFile();
        // Index 0 makes DeriveKey return the key unchanged, so pairs use the key as given.
        return ReadPairFromFile(path.c_str(), DeriveKey(key, 0), first, second);
    }
    HKEY app = GetAppRegistryKey();
    if (!app) {
        first = second = 0;
        return 0;
    }
    const int result = ReadPairFromKey(app, DeriveKey(key, 0), first, second);
    // GetAppRegistryKey hands over an open handle, so it is closed here once the pair is read.
    RegCloseKey(app);
    return result;
}

DWORD CMMORPGBaseVersionInfo::ReadFirst(DWORD key, int& failed, BOOL fromProfile)
{
    DWORD first = 0, second = 0;
    const int ok = ReadPair(key, first, second, fromProfile);
    failed = ok ? 0 : 1;
    return ok ? first : 0;
}

DWORD CMMORPGBaseVersionInfo::ReadSecond(DWORD key, int& failed, BOOL fromProfile)
{
    DWORD first = 0, second = 0;
    const int ok = ReadPair(key, first, second, fromProfile);
    failed = ok ? 0 : 1;
    return ok ? second : 0;
}

int CMMORPGBaseVersionInfo::ReadPairFromFile(const char* path, DWORD key, DWORD& first, DWORD& second)
{
    return ReadPairFile(path, key, first, second);
}

int CMMORPGBaseVersionInfo::ReadPairFromKey(HKEY registryKey, DWORD key, DWORD& first, DWORD& second)
{
    return ReadPairKey(registryKey, key, first, second);
}

int CMMORPGBaseVersionInfo::WritePairToFile(const char* path, DWORD key, DWORD first, DWORD second)
{
    return WritePairFile(path, key, first, second);
}

int CMMORPGBaseVersionInfo::WritePairToKey(HKEY registryKey, DWORD key, DWORD first, DWORD second)
{
    return WritePairKey(registryKey, key, first, second);
}

int CMMORPGBaseVersionInfo::ReadPairKey(HKEY registryKey, DWORD key, DWORD& first, DWORD& second)
{
    // Cleared first so that a missing entry leaves zeros.
    first = second = 0;
    const std::string text = ReadKeyPl(registryKey);
    if (text.empty()) return 0;
    std::vector<DWORD> numbers;
    const bool ok = DecodeNumbers(text.c_str(), key, 2, numbers);
    return UnmaskPair(ok, numbers, key, first, second) ? 1 : 0;
}

int CMMORPGBaseVersionInfo::WritePairKey(HKEY registryKey, DWORD key, DWORD first, DWORD second)
{
    if (!registryKey) return 0;
    // The swap comes before the key here and after it in UnmaskPair; the order matters, since
    // swapping a masked number would swap the key with it.
    const std::string text = EncodeNumbers({ByteSwap(first) ^ key, ByteSwap(second) ^ ~key}, key);
    if (text.empty()) return 0;
    // The size of a REG_SZ value includes its terminating zero, hence the added 1.
    return RegSetValueExA(registryKey, "PL", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CMMORPGBaseVersionInfo::ReadPairFile(const char* path, DWORD key, DWORD& first, DWORD& second)
{
    first = second = 0;
    if (!path) return 0;
    const std::string text = ReadMainPl(path);
    std::vector<DWORD> numbers;
    const bool ok = DecodeNumbers(text.c_str(), key, 2, numbers);
    return UnmaskPair(ok, numbers, key, first, second) ? 1 : 0;
}

int CMMORPGBaseVersionInfo::WritePairFile(const char* path, DWORD key, DWORD first, DWORD second)
{
    if (!path) return 0;
    const std::string text = EncodeNumbers({ByteSwap(first) ^ key, ByteSwap(second) ^ ~key}, key);
    if (text.empty()) return 0;
    const BOOL written = WritePrivateProfileStringA("Main", "PL", text.c_str(), path);
    char readable[64];
    std::snprintf(readable, sizeof readable, "%d.%03d/%d.%03d", static_cast<int>(first / 1000000),
                  static_cast<int>(first / 1000 % 1000), static_cast<int>(second / 1000000),
                  static_cast<int>(second / 1000 % 1000));
    // The result covers the "PL" entry alone. "Version" is a readable copy, such as "1.002/1.005"
    // for 1002003 and 1005000, which ReadPairFile does not look at.
    WritePrivateProfileStringA("Main", "Version", readable, path);
    return written ? 1 : 0;
}

DWORD CMMORPGBaseVersionInfo::ReadExpansion(DWORD index, DWORD key, int& flag, BOOL fromProfile)
{
    flag = 0;
    const CStringA section = FormatExpansionName(index);
    if (!fromProfile) {
        HKEY app = GetAppRegistryKey();
        if (!app) return 0;
        HKEY sub = nullptr;
        const LONG opened =
            RegOpenKeyExA(app, section.GetString(), 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &sub);
        // The subkey has its own handle, so the parent can be closed before the result is checked.
        RegCloseKey(app);
        if (opened != ERROR_SUCCESS) return 0;
        DWORD value = 0;
        flag = ReadKeyNumber(sub, DeriveKey(key, index), value) ? 0 : 1;
        RegCloseKey(sub);
        return value;
    }
    std::vector<BYTE> bytes;
    // An entry shorter than one value is taken as absent.
    if (!GetProfileBinaryA(section.GetString(), "PL", bytes) || bytes.size() < 4) return 0;
    // The bytes are stored lowest first: 78 56 34 12 gives 0x12345678 on a machine of either byte
    // order.
    const DWORD stored = DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
    flag = 1;
    return ByteSwap(stored ^ DeriveKey(key, index));
}

int CMMORPGBaseVersionInfo::ReadFileNumber(const char* path, DWORD key, DWORD& value)
{
    value = 0;
    if (!path) return 0;
    const UINT stored = GetPrivateProfileIntA("Main", "PL", 0, path);
    value = ByteSwap(key ^ stored);
    return 1;
}

int CMMORPGBaseVersionInfo::ReadKeyNumber(HKEY registryKey, DWORD key, DWORD& value)
{
    value = 0;
    DWORD type = 0, size = 4;
    BYTE bytes[4] = {};
    // size goes in as the buffer's capacity and comes back as the stored length; only a binary
    // value of exactly four bytes is accepted.
    if (!registryKey || RegQueryValueExA(registryKey, "PL", nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != 4)
        return 0;
    const DWORD stored = DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
    value = ByteSwap(stored ^ key);
    return 1;
}

int CMMORPGBaseVersionInfo::WriteKeyNumber(HKEY registryKey, DWORD key, DWORD value)
{
    if (!registryKey) return 0;
    const std::string text = EncodeNumbers({ByteSwap(value) ^ key}, key);
    if (text.empty()) return 0;
    return RegSetValueExA(registryKey, "PL", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CMMORPGBaseVersionInfo::WriteFileNumber(const char* path, DWORD key, DWORD value)
{
    if (!path) return 0;
    const std::string text = EncodeNumbers({ByteSwap(value) ^ key}, key);
    if (text.empty()) return 0;
    return WritePrivateProfileStringA("Main", "PL", text.c_str(), path) ? 1 : 0;
}

CStringA CMMORPGBaseVersionInfo::FormatExpansionName(DWORD index)
{
    char name[24];
    // Two digits are a minimum: 3 gives "Exp03" and 120 gives "Exp120".
    std::snprintf(name, sizeof name, "Exp%02u", index);
    return CStringA(name);
}

DWORD CMMORPGBaseVersionInfo::DeriveKey(DWORD key, DWORD index)
{
    if (index == 0) return key;
    // The remainder keeps the shift below the 32-bit width. With key 0x10, index 1 sets bit 24 and
    // is then inverted to 0xFEFFFFEF; index 2 sets bit 25 and stays 0x02000010.
    const DWORD derived = key | (0x800000u << (index % 32));
    return index % 2 ? ~derived : derived;
}

// The caller owns the handle and must close it. Creating rather than opening means that even a
// read brings the key into being when it is missing.
HKEY GetAppRegistryKey()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pszRegistryKey || !*app->m_pszRegistryKey || !app->m_pszAppName) return nullptr;
    const std::string path = std::string("Software\\") + app->m_pszRegistryKey + "\\" + app->m_pszAppName;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}
