// The launcher value on arbitrary input: the block decipher at several
// capacities (read from an exact-size copy so any over-read is caught), and
// the command-line option carrying the input as its printable text and as
// the printable form of the input bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/cmdline.h"
#include "app/services/gameresources.h"
#include "app/services/launcher.h"
#include "common/makerlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegisterGameResources();
    const std::vector<BYTE> block(data, data + size);
    for (DWORD capacity : {0u, 3u, 64u, 4096u}) {
        std::vector<BYTE> out(capacity);
        DWORD length = capacity;
        if (DecryptLauncherValue(block.data(), block.size(), out.data(), &length) && length > capacity)
            __builtin_trap();
    }
    {
        CMMORPGBaseCommandLineInfo info;
        const std::string token = "a:" + std::string(reinterpret_cast<const char*>(data), size);
        info.ParseParam(token.c_str(), TRUE, TRUE);
    }
    {
        CMMORPGBaseCommandLineInfo info;
        const std::string token = "a:" + maker::EncodePrintable(block);
        info.ParseParam(token.c_str(), TRUE, TRUE);
        if (static_cast<std::size_t>(info.m_strLauncherValue.GetLength()) > size) __builtin_trap();
    }
    return 0;
}
