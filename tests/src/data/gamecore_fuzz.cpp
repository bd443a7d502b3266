// Feeds arbitrary bytes to the landmark map reader of the game core (the
// unpacked content of data file 26).
#include <cstdint>
#include <vector>

#include "data/gamecore_landmark.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the content is caught.
    const std::vector<std::uint8_t> content(data, data + size);
    CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
    CLandMarkMap map;
    if (map.Load(pack) && map.GetPointCount() > static_cast<int>(size / 20)) __builtin_trap();
    return 0;
}
