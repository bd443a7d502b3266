// Feeds arbitrary bytes as an "LPRB" index with one "PRES" pack (a u32
// index length, the index, then the pack) to the texture and model pack
// sets through files in a folder of this process, and reads every entry.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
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

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > 0x7FFFFFFF) return 0;
    std::uint32_t indexSize = 0;
    std::memcpy(&indexSize, data, 4);
    if (indexSize > size - 4) indexSize = static_cast<std::uint32_t>(size - 4);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ryo_lodpackset_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    WriteFile(folder / "xx000000.bin", data + 4, indexSize);
    WriteFile(folder / "xx000001.bin", data + 4 + indexSize, size - 4 - indexSize);
    const std::string index = (folder / "xx000000.bin").string();

    CEntryReader reader;
    CResourcePackSet set;
    if (set.Open(&reader, index)) {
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
    if (models.Open(nullptr, index))
        for (DWORD k = 0; k <= models.GetResourceCount(); ++k) models.GetValue(k);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
