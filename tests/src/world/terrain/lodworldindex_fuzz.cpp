// Feeds arbitrary bytes to the world map index reader and looks up every
// place of the grid it reads.
#include <cstdint>

#include "data/datafile.h"
#include "world/terrain/lodtile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    CMemoryBlockFile file(data, static_cast<DWORD>(size));
    SLODWorldIndex index;
    if (!ReadWorldIndex(file, index)) return 0;
    int tiles = 0;
    for (int z = -1; z <= index.height; ++z)
        for (int x = -1; x <= index.width; ++x)
            if (index.GetMapId(x, z) >= 0) ++tiles;
    return tiles < 0;
}
