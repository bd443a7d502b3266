#include "recipe_data.h"

namespace datagen {

void AppendProductionStills(int cache, std::vector<StillEntry>& out)
{
    // Picture 0 of every cache: 32 x 32 in the cache's tint.
    // The recipe note and a counted material of kind 21 (a lottery ticket).
    if (cache == 1) {
        out.push_back({18, 1800001, 0, 32, 32});
        out.push_back({21, 2100001, 0, 32, 32});
    }
    if (cache == 2)
        for (std::uint32_t n = 301; n <= 307; ++n) out.push_back({99, n, 0, 32, 32});
    if (cache == 6)
        for (std::uint32_t n = 2015; n <= 2017; ++n) out.push_back({0, n, 0, 32, 32});
}

}  // namespace datagen
