// Feeds arbitrary bytes to the character part tables' reader: a 32-bit size
// of data file 50's image, that image, then data file 51's image; every
// lookup then runs over what was read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/charaparts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    std::uint32_t first = 0;
    std::memcpy(&first, data, 4);
    const std::size_t rest = size - 4;
    const std::size_t partsSize = std::min<std::size_t>(first, rest);
    // Exact-size copies, so that a read past either image is caught.
    const std::vector<BYTE> parts(data + 4, data + 4 + partsSize);
    const std::vector<BYTE> indexed(data + 4 + partsSize, data + size);
    CCharaPartTables tables;
    tables.LoadFromMemory(parts.data(), static_cast<DWORD>(parts.size()), indexed.data(),
                          static_cast<DWORD>(indexed.size()));
    for (int id : {-1, 0, 1, 15, 20, 100, 200, 0xFFFF, 0x10000}) {
        for (int map = -1; map <= 7; ++map) tables.LookupCharaPartById(map, id);
        tables.LookupCharaPartFlag(id);
        tables.CheckCharaPartFlag(id, 1);
        tables.IsSheathShown(id, 0);
        tables.GetCharaPartCode(id);
        tables.GetBaseBodyModel(id & 1);
        for (int slot = -1; slot <= 9; ++slot)
            for (int entry = -1; entry <= 3; ++entry) tables.FindCharaPartRecord(id, slot, entry);
    }
    return 0;
}
