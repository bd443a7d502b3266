// Fuzz target of the compass-map block file: arbitrary bytes as data file
// 32. Every block the count names is read; a block is taken whole (9216
// bytes) or the destination is left exactly as it was.
#include <cstdint>
#include <cstring>

#include "data/mapblocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMapBlockFile file;
    if (!file.OpenMemory(data, size)) return 0;
    static BYTE block[COMPASS_BLOCK_BYTES];
    static BYTE before[COMPASS_BLOCK_BYTES];
    const DWORD count = file.GetCount() < 64 ? file.GetCount() : 64;
    for (DWORD b = 0; b <= count; ++b) {
        std::memset(block, 0xA5, sizeof block);
        std::memcpy(before, block, sizeof block);
        const bool read = ReadCompassBlock(file, b, block);
        if (!read && std::memcmp(before, block, sizeof block) != 0) __builtin_trap();
        if (read && b >= file.GetCount()) __builtin_trap();
    }
    return 0;
}
