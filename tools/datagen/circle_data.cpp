#include "circle_data.h"

namespace datagen {

void AppendCircleStills(int cache, std::vector<StillEntry>& out)
{
    // Create (28) and remove (31) are there already: leave (226) and hand
    // over (289) with their three states, the member (1002) and the
    // invited player (1003).
    if (cache == 5) {
        for (std::uint32_t face : {226u, 289u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
        for (std::uint32_t still : {1002u, 1003u}) out.push_back({0, still, 1, 24, 24});
    }
    // Invite (2000), memo (2003), mail (2006) and private chat (2027).
    if (cache == 6)
        for (std::uint32_t face : {2000u, 2003u, 2006u, 2027u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
}

}  // namespace datagen
