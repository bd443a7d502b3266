// Feeds arbitrary bytes to the texture container readers: the MFTF header,
// the engine creator's XFTX check, every reader of a valid image, and the
// client's conversion into each target format.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/resources/rytexturecreator.h"
#include "engine3d/core/sharedarray.h"
#include "engine3d/device/textureimage.h"

namespace {

// Touches every byte an image claims to have.
unsigned Touch(const CTextureImage& image)
{
    unsigned sum = 0;
    PALETTEENTRY palette[256];
    for (DWORD i = 0; i < image.GetImageCount(); ++i) {
        const DWORD frames = image.GetFrameCount(i) ? image.GetFrameCount(i) : 1;
        for (DWORD f = 0; f < frames; ++f) {
            for (DWORD l = 0; l < image.GetLevelCount(i); ++l) {
                const BYTE* level = image.GetLevelData(i, l, f);
                const DWORD size = image.GetLevelSize(i, l);
                if (level && size) sum += level[0] + level[size - 1];
            }
            if (const BYTE* p = image.GetPaletteData(i, f)) sum += p[image.GetPaletteBytes(i) - 1];
            sum += static_cast<unsigned>(image.CopyPalette(palette, i, f, 256));
        }
        sum += static_cast<unsigned>(std::strlen(image.GetImageName(i)));
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    // The MFTF table through a file over an exact-size copy.
    const std::vector<std::uint8_t> bytes(data, data + size);
    CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
    bool truncated = false;
    if (BYTE* table = ReadMFTFHeader(file, &truncated)) {
        for (DWORD e = 0; e < GetMFTFEntryCount(table); ++e) (void)GetMFTFEntry(table, e);
        FreeMFTFHeader(table);
    }

    void* buffer = nullptr;
    if (!AllocateSharedArray(&buffer, size ? size : 1)) return 0;
    if (size) std::memcpy(buffer, data, size);
    const DWORD length = static_cast<DWORD>(size);
    volatile unsigned sink = 0;
    CDXTextureCreator creator;
    if (CTextureImage* image = creator.ParseImage(buffer, length)) {
        sink = sink + Touch(*image);
        delete image;
    }
    {
        CXFT2Image image(buffer, length);
        if (image.IsValid()) sink = sink + Touch(image);
    }
    for (D3DFORMAT target : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}) {
        void* out = nullptr;
        DWORD outSize = 0;
        if (ConvertTextureImage(buffer, length, &out, &outSize, target)) {
            CXFT2Image converted(out, outSize);
            if (!converted.IsValid()) __builtin_trap();
            sink = sink + Touch(converted);
        }
        ReleaseSharedArray(&out);
    }
    ReleaseSharedArray(&buffer);
    return 0;
}
