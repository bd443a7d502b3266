// The stored texts of the version records and the login profile on
// arbitrary input: the printable text itself, and the input bytes after the
// library's printable encoding (so the unmask and decipher steps see them).
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/gameresources.h"
#include "app/services/versionrecord.h"
#include "common/makerlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterGameResources();
    constexpr DWORD kKey = 501301;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<BYTE> bytes(data, data + size);
    const std::string printable = maker::EncodePrintable(bytes);
    for (const std::string& candidate : {text, printable}) {
        for (std::size_t count : {1u, 2u}) {
            std::vector<DWORD> numbers;
            const bool ok = CMMORPGBaseVersionInfo::DecodeNumbers(candidate.c_str(), kKey, count, numbers);
            if (numbers.size() > count || (ok && numbers.size() != count)) __builtin_trap();
        }
    }
    // The masked layer over a deciphered text of the input: decodes back to
    // the numbers only when the input is exactly two "%x|" numbers.
    std::string enciphered = maker::Encipher(text, kKey);
    std::vector<BYTE> masked{0x5A};
    for (std::size_t i = 0; i <= enciphered.size(); ++i)
        masked.push_back(static_cast<BYTE>((0x5A + 31 * i) ^ (i < enciphered.size() ? enciphered[i] : 0)));
    std::vector<DWORD> numbers;
    CMMORPGBaseVersionInfo::DecodeNumbers(maker::EncodePrintable(masked).c_str(), kKey, 2, numbers);
    return 0;
}
