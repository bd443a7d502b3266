// Feeds arbitrary bytes as an "LPRB" index with one "PRES" pack (a u32
// index length, the index, then the pack) to the texture and model pack
// sets, both files read from memory, and reads every entry.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "world/terrain/resourcepackset.h"

namespace {

class CEntryReader : public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void*, DWORD) override { return nullptr; }
    C3DResource* CreateFromFile(IFile& file) override
    {
        std::vector<BYTE> bytes(file.GetSize());
        file.Read(bytes.data(), file.GetSize());
        return bytes.empty() ? nullptr : new C3DResource;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > 0x7FFFFFFF) return 0;
    std::uint32_t indexSize = 0;
    std::memcpy(&indexSize, data, 4);
    if (indexSize > size - 4) indexSize = static_cast<std::uint32_t>(size - 4);
    const std::uint8_t* pack = data + 4 + indexSize;
    const auto packSize = static_cast<DWORD>(size - 4 - indexSize);
    // The only pack there is: number 1.
    const ResourcePackOpener openPack = [pack, packSize](DWORD k) -> std::unique_ptr<IFile> {
        if (k != 1) return nullptr;
        return std::make_unique<CMemoryBlockFile>(pack, packSize);
    };

    CMemoryBlockFile index(data + 4, indexSize);
    CEntryReader reader;
    CResourcePackSet set;
    if (set.Open(&reader, index, openPack)) {
        for (DWORD k = 0; k <= set.GetResourceCount(); ++k) {
            set.GetTexture(k);
            if (std::unique_ptr<IFile> entry = set.OpenEntry(k)) {
                std::vector<BYTE> bytes(entry->GetSize());
                entry->Read(bytes.data(), entry->GetSize());
            }
        }
        set.ReleaseUnused({set.GetTexture(0)});
    }
    CModelPackSet models;
    if (models.Open(nullptr, index, openPack))
        for (DWORD k = 0; k <= models.GetResourceCount(); ++k) models.GetValue(k);
    return 0;
}
