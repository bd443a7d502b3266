// Feeds arbitrary bytes to the text decoders that read what the network and
// data files carry: code-page conversions and the profile's binary entries. The first byte picks the code page.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win32/codepage.h"
#include "win32/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const UINT pages[] = {932, 936, 949, 950, 1252, CP_UTF8};
    const UINT cp = pages[data[0] % 6];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);

    if (n > 0) {
        // Exactly sized copies, so any read past the end is caught.
        std::vector<char> bytes(text, text + n);
        const int units = MultiByteToWideChar(cp, 0, bytes.data(), n, nullptr, 0);
        if (units <= 0 || units > n) std::abort();  // every byte makes at most one unit
        std::vector<WCHAR> wide(static_cast<std::size_t>(units));
        if (MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), units) != units) std::abort();
        const int back = WideCharToMultiByte(cp, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
        std::vector<char> narrow(static_cast<std::size_t>(back > 0 ? back : 1));
        if (back > 0 && WideCharToMultiByte(cp, 0, wide.data(), units, narrow.data(), back, nullptr, nullptr) != back)
            std::abort();
        MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), n, wide.data(), units);
        // The same bytes read as UTF-16 units.
        if (n >= 2) {
            std::vector<WCHAR> raw(static_cast<std::size_t>(n / 2));
            std::memcpy(raw.data(), bytes.data(), raw.size() * 2);
            const int m =
                WideCharToMultiByte(cp, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0, nullptr, nullptr);
            if (m > 0) {
                std::vector<char> out(static_cast<std::size_t>(m));
                WideCharToMultiByte(cp, 0, raw.data(), static_cast<int>(raw.size()), out.data(), m, nullptr, nullptr);
            }
        }
    }

    const std::string z(text, static_cast<std::size_t>(n));
    std::vector<BYTE> binary;
    platform::DecodeProfileBinary(z, binary);
    return 0;
}
