// Feeds arbitrary bytes to the still index reader: what it accepts has
// positive cells, both check values and no more records than bytes.
#include <cstdint>
#include <vector>

#include "draw2d/stillcache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    SStillIndex index;
    if (!ReadStillIndex(bytes.data(), static_cast<DWORD>(bytes.size()), index)) return 0;
    if (index.cellWidth <= 0 || index.cellHeight <= 0 || !index.check1 || !index.check2) __builtin_trap();
    if (24 + 20 * index.items.size() + 28 * index.images.size() > size) __builtin_trap();
    return 0;
}
