// Feeds arbitrary bytes as a resource pack ("PRES") to the pack reader and
// the star reader: the sun and moon file (data file 63) and the star file
// (data file 67). Every entry is located both ways and its bytes read.
#include <cstdint>
#include <vector>

#include "data/datafile.h"
#include "data/resourcepack.h"
#include "world/sea/starfield.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    CMemoryBlockFile file(data, static_cast<DWORD>(size));
    CResourcePack pack;
    if (pack.Read(file)) {
        std::vector<BYTE> bytes;
        for (DWORD k = 0; k <= pack.GetEntryCount(); ++k) {
            for (auto end : {CResourcePack::END_OF_FILE, CResourcePack::END_OF_TOTAL}) {
                DWORD offset = 0, length = 0;
                if (!pack.LocateEntry(k, offset, length, end)) continue;
                CPartialFile view(pack.GetFile(), offset, length);
                bytes.resize(length);
                view.Read(bytes.data(), length);
            }
        }
    }
    std::vector<SStarRecord> stars;
    DWORD textureOffset = 0, textureSize = 0;
    CMemoryBlockFile again(data, static_cast<DWORD>(size));
    if (ReadStarPack(again, stars, textureOffset, textureSize)) {
        CPartialFile view(&again, textureOffset, textureSize);
        std::vector<BYTE> texture(textureSize);
        view.Read(texture.data(), textureSize);
    }
    return 0;
}
