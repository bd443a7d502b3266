/*
 * For cache 5, appends eight button faces with three consecutive stills each and then stills 505
 * to 512, 32 entries in all; another cache adds nothing.
 */
#include "trade_data.h"

namespace datagen {

void AppendTradeStills(int cache, std::vector<StillEntry>& out)
{
    if (cache != 5) return;
    for (std::uint32_t face : {58u, 61u, 70u, 73u, 76u, 97u, 133u, 169u})
        for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
    for (std::uint32_t still = 505; still <= 512; ++still) out.push_back({0, still, 1, 24, 24});
}

}  // namespace datagen
