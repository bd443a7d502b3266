// The localisation record readers on arbitrary input: the record bytes, the
// plain two-line file, the encoded line, and the record bytes carried through
// the whole encoded road.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/services/gameresources.h"
#include "app/services/localerecord.h"
#include "common/makerlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterGameResources();
    constexpr DWORD kKey = 0x00C0FFEE;
    {
        CLocalizeInfo info;
        info.ParseRecord(data, size);
    }
    {
        std::vector<std::uint8_t> copy(data, data + size);
        if (std::FILE* f = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r")) {
            CLocalizeInfo info;
            info.ReadStream(f);
            std::fclose(f);
        }
    }
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        CLocalizeInfo info;
        info.DecodeRecord(text.c_str(), kKey);
    }
    {
        const std::vector<BYTE> bytes(data, data + size);
        const std::string line = maker::Encipher(maker::EncodePrintable(bytes), kKey);
        CLocalizeInfo info;
        const int code = info.DecodeRecord(line.c_str(), kKey);
        // The road through the library adds nothing: it answers what the
        // parser answers on the bytes themselves (no bytes at all do not
        // decode: the library answers 0 for them).
        CLocalizeInfo direct;
        const int expected = bytes.empty() ? 8 : direct.ParseRecord(bytes.data(), bytes.size());
        if (code != expected) __builtin_trap();
    }
    return 0;
}
