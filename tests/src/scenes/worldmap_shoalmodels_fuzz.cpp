// Feeds arbitrary bytes, as a shoal model file (data file 53), to the shoal
// model set: its header and table, then the tiles of a window that crosses
// the east-west wrap and moves.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "scenes/shoal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/ryo_shoalmodels_fuzz_" + std::to_string(getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    {
        CShoalModelSet set;
        if (set.LoadFile(path.c_str(), nullptr, {2560000, 5000, 2560000, 1}, {0, -5000, 0, 1}, 62, 2)) {
            for (auto [x, z] : {std::pair{63, 2}, {0, 2}, {1, 3}, {5, -1}, {63, 2}})
                set.Update(x, z);
        }
    }
    std::remove(path.c_str());
    return 0;
}
