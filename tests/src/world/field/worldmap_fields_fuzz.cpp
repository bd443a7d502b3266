// Feeds arbitrary bytes to the field, path-and-sound and town-map readers of
// the world map. Input: a u32 size n, n bytes of field content (data file 3
// unpacked), then the content read as data file 25 and as data file 27.
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/mempack.h"
#include "world/field/rymap.h"
#include "data/datacontext.h"
#include "settings/options.h"
#include "settings/sound/soundsystem.h"
#include "owned_contexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, CSoundSystem, CGameOptions> contexts;  // fresh for every input
    std::uint32_t n = 0;
    if (size >= 4) std::memcpy(&n, data, 4);
    const std::size_t fieldsSize = size >= 4 && n <= size - 4 ? n : (size >= 4 ? size - 4 : 0);
    const std::uint8_t* rest = data + (size >= 4 ? 4 : size) + fieldsSize;
    const std::size_t restSize = size - static_cast<std::size_t>(rest - data);
    // Exact-size copies, so that a read past the content is caught.
    const std::vector<std::uint8_t> fields(data + (size >= 4 ? 4 : size), data + (size >= 4 ? 4 : size) + fieldsSize);
    const std::vector<std::uint8_t> tail(rest, rest + restSize);

    CRyMap map;
    CMemPack fieldPack(fields.data(), static_cast<DWORD>(fields.size()));
    map.ReadFields(fieldPack);
    if (map.GetFieldCount() > static_cast<int>(fields.size() / 77)) __builtin_trap();
    CMemPack pathPack(tail.data(), static_cast<DWORD>(tail.size()));
    map.ReadPathsAndSounds(pathPack);
    CMemPack townPack(tail.data(), static_cast<DWORD>(tail.size()));
    map.ReadTownMaps(townPack);
    // Every stored path is a closed loop.
    for (POSITION pos = map.GetFieldList().GetHeadPosition(); pos;) {
        const CRyField* field = map.GetFieldList().GetNext(pos);
        for (INT_PTR j = 0; j < field->seagullPaths.GetSize(); ++j) {
            const CSeagullPathPoints& loop = field->seagullPaths[j];
            if (loop.GetSize() == 1) __builtin_trap();
            if (loop.GetSize() > 1 && std::memcmp(&loop[0], &loop[loop.GetSize() - 1], sizeof(CPosition3D)) != 0)
                __builtin_trap();
        }
        map.SetCurrentField(field->id);
        (void)map.PlayAreaBgm(FALSE, FALSE);
    }
    return 0;
}
