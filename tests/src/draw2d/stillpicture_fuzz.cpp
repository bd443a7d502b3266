// Feeds arbitrary bytes to the still picture loader as raw and as packed
// pictures of a few sizes: an accepted picture holds all its rows.
#include <cstdint>
#include <vector>

#include "draw2d/stillcache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    static const int kSizes[][2] = {{2, 2}, {1, 1}, {32, 32}, {0, 4}, {40000, 1}};
    for (BOOL packed : {FALSE, TRUE})
        for (BOOL copy : {FALSE, TRUE})
            for (const auto& s : kSizes) {
                std::vector<BYTE> pixels;
                int pitch = 0;
                if (!DecodeStillPicture(bytes.data(), static_cast<DWORD>(bytes.size()), packed, s[0], s[1], copy,
                                        pixels, pitch))
                    continue;
                if (pitch <= 0 || static_cast<std::size_t>(pitch) * static_cast<std::size_t>(s[1]) > pixels.size())
                    __builtin_trap();
                if (!copy && pitch != s[0] * 4) __builtin_trap();
            }
    return 0;
}
