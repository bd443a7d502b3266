// Fuzz target of the town-map image file: arbitrary bytes as data file 33.
// An image is 100800 bytes when taken; image 0 and images beyond the count
// are never taken.
#include <cstdint>
#include <vector>

#include "data/mapblocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMapBlockFile file;
    if (!file.OpenMemory(data, size)) return 0;
    const DWORD count = file.GetCount() < 8 ? file.GetCount() : 8;
    for (DWORD k = 0; k <= count + 1; ++k) {
        std::vector<BYTE> pixels;
        const bool read = ReadTownMapImage(file, k, pixels);
        if (read && (k == 0 || k > file.GetCount() || pixels.size() != TOWN_MAP_BYTES)) __builtin_trap();
        if (!read && !pixels.empty()) __builtin_trap();
    }
    return 0;
}
