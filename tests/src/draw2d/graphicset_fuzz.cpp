// Feeds arbitrary bytes to the graphic-set reader as an unpacked set of 16
// textures: every block it accepts lies inside the bytes and holds its rows.
#include <cstdint>
#include <vector>

#include "draw2d/graphicset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the content is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    SGraphicSetImage image;
    if (!ParseGraphicSet(bytes.data(), static_cast<DWORD>(bytes.size()), 16, image)) return 0;
    if (image.blocks.size() > 16) __builtin_trap();
    for (const SGraphicSetImage::SBlock& b : image.blocks) {
        if (b.width <= 0 || b.height <= 0 || b.bytesPerRow > static_cast<DWORD>(b.width) * 4) __builtin_trap();
        const std::uint8_t* end =
            b.pixels + static_cast<std::size_t>(b.bytesPerRow) * static_cast<std::size_t>(b.height);
        if (b.pixels < bytes.data() || end > bytes.data() + bytes.size()) __builtin_trap();
    }
    return 0;
}
