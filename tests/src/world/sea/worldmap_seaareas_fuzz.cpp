// Feeds arbitrary bytes to the sea-area reader of the world map (data file
// 17) and the sea grid's passability records (data file 18). Input: a u32
// size n, n bytes of data file 17, then the bytes of data file 18.
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/mempack.h"
#include "world/field/rymap.h"
#include "world/sea/seagrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t n = 0;
    if (size >= 4) std::memcpy(&n, data, 4);
    const std::size_t start = size >= 4 ? 4 : size;
    const std::size_t areasSize = n <= size - start ? n : size - start;
    const std::vector<std::uint8_t> areas(data + start, data + start + areasSize);
    const std::vector<std::uint8_t> records(data + start + areasSize, data + size);

    CRyMap map;
    // Two open-sea fields (100, 101) and a town (200): a minimal field table.
    std::vector<std::uint8_t> fieldContent;
    auto u32 = [&fieldContent](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) fieldContent.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    u32(3);
    for (std::uint32_t id : {100u, 101u, 200u}) {
        fieldContent.push_back(0);
        fieldContent.push_back(0);  // empty scrambled name
        u32(id == 200 ? 1 : 0);
        u32(id);
        u32(0);
        u32(0);
        for (int t = 0; t < 3; ++t) fieldContent.push_back(0);
        for (int k = 0; k < 14; ++k) u32(0);
    }
    CMemPack fieldPack(fieldContent.data(), static_cast<DWORD>(fieldContent.size()));
    if (!map.ReadFields(fieldPack)) __builtin_trap();
    map.ReadSeaAreas(areas.data(), static_cast<DWORD>(areas.size()));

    for (int id : {100, 101, 200}) {
        map.SetCurrentField(id);
        CSeaAreaGrid grid;
        grid.LoadFrom(map.GetSeaAreaHolder().get(), records.data(), static_cast<DWORD>(records.size()));
        SSeaCell cells[25];
        const CPosition3D probes[] = {
            {-50, 0, 10, 1}, {0, 0, 0, 1}, {2560000 * 1.5f, 0, 40000, 1}, {1e30f, 0, -1e30f, 1}};
        for (const CPosition3D& p : probes) {
            (void)grid.IsOpenWater(p);
            grid.GetCellsAround(cells, p, 5);
            for (const SSeaCell& c : cells)
                if (c.x < 0 || c.x > 63) __builtin_trap();
        }
    }
    return 0;
}
