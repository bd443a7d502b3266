// Feeds arbitrary bytes, as a shoal model file (data file 53), to the shoal
// model set: its header and table, then the tiles of a window that crosses
// the east-west wrap and moves.
#include <cstdint>
#include <utility>

#include "fuzz_input_file.h"
#include "world/sea/shoal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile file("shoalmodels_fuzz", data, size);
    if (!file.IsReady()) return 0;
    CShoalModelSet set;
    if (set.LoadFile(file.GetPath(), nullptr, {2560000, 5000, 2560000, 1}, {0, -5000, 0, 1}, 62, 2)) {
        for (auto [x, z] : {std::pair{63, 2}, {0, 2}, {1, 3}, {5, -1}, {63, 2}}) set.Update(x, z);
    }
    set.Release();
    return 0;
}
