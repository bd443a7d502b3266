// Feeds arbitrary bytes to the world map index reader and looks up every
// place of the grid it reads and the places around it.
#include <cstdint>
#include <utility>

#include "data/datafile.h"
#include "world/terrain/lodtile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    CMemoryBlockFile file(data, static_cast<DWORD>(size));
    SLODWorldIndex index;
    if (!ReadWorldIndex(file, index)) return 0;
    // Every place of the grid (as many as the ids read, so within the
    // input's size: a grid of no rows may be ever so wide), and the places
    // just outside its edges.
    int tiles = 0;
    for (int z = 0; z < index.height && index.width > 0; ++z)
        for (int x = 0; x < index.width; ++x)
            if (index.GetMapId(x, z) >= 0) ++tiles;
    const int w = index.width, h = index.height;
    for (const auto& [x, z] : {std::pair{-1, 0}, {0, -1}, {w, 0}, {0, h}, {w - 1, h}, {w, h - 1}, {-1, -1}})
        if (index.GetMapId(x, z) >= 0) __builtin_trap();
    return tiles < 0;
}
