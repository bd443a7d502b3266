// Feeds arbitrary bytes to the cursor file reader: every hot spot and
// picture it accepts lies inside the bytes.
#include <cstdint>
#include <vector>

#include "draw2d/drawmanagers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the content is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    SCursorFile file;
    if (!ParseCursorFile(bytes.data(), static_cast<DWORD>(bytes.size()), file)) return 0;
    const std::uint8_t* end = bytes.data() + bytes.size();
    for (DWORD i = 0; i < file.count; ++i) {
        const POINT hot = file.GetHotSpot(i);
        if (hot.x < 0 || hot.y < 0 || hot.x > 0xFFFF || hot.y > 0xFFFF) __builtin_trap();
        const std::uint8_t* pixels = file.GetPixels(i);
        if (pixels < bytes.data() || pixels + CDxCursorManager::CURSOR_BYTES > end) __builtin_trap();
    }
    return 0;
}
