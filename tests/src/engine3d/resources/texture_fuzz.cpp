// Feeds arbitrary bytes to the texture container readers: the MFTF header,
// the engine creator's XFTX check, every reader of a valid image, and the
// client's conversion into each target format (of images up to a bound of
// pixels).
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
            // A palette code above 3 gives a palette of no entries.
            const DWORD paletteBytes = image.GetPaletteBytes(i);
            const BYTE* p = image.GetPaletteData(i, f);
            if (p && paletteBytes) sum += p[paletteBytes - 1];
            sum += static_cast<unsigned>(image.CopyPalette(palette, i, f, 256));
        }
        sum += static_cast<unsigned>(std::strlen(image.GetImageName(i)));
    }
    return sum;
}

// The pixels a conversion writes: every level of every frame of every image.
// An image of many frames and levels converts the same way a small one does,
// only for longer; such images skip the conversion so that each input stays
// quick.
constexpr unsigned long long kMostConvertedPixels = 1u << 13;

unsigned long long ConvertedPixels(const CXFT2Image& image)
{
    unsigned long long pixels = 0;
    for (DWORD i = 0; i < image.GetImageCount(); ++i) {
        const DWORD frames = image.GetFrameCount(i) ? image.GetFrameCount(i) : 1;
        for (DWORD l = 0; l < image.GetLevelCount(i); ++l)
            pixels += static_cast<unsigned long long>(frames) * image.GetWidth(i, l) * image.GetHeight(i, l);
    }
    return pixels;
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
    bool convert = true;
    {
        CXFT2Image image(buffer, length);
        if (image.IsValid()) {
            sink = sink + Touch(image);
            convert = ConvertedPixels(image) <= kMostConvertedPixels;
        }
    }
    for (D3DFORMAT target : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}) {
        if (!convert) break;
        void* out = nullptr;
        DWORD outSize = 0;
        if (ConvertTextureImage(buffer, length, &out, &outSize, target)) {
            CXFT2Image converted(out, outSize);
            if (!converted.IsValid()) __builtin_trap();
            // The targets have no palette: none is reported.
            for (DWORD i = 0; i < converted.GetImageCount(); ++i)
                if (converted.GetPaletteBytes(i) != 0) __builtin_trap();
            sink = sink + Touch(converted);
        }
        ReleaseSharedArray(&out);
    }
    ReleaseSharedArray(&buffer);
    return 0;
}
