#include "card_stills.h"

namespace datagen {
namespace {

// Image keys of their own, clear of the other stills' keys.
constexpr std::int32_t kCardSuitKey = 60;
constexpr std::int32_t kCardBackKey = 64;
constexpr std::int32_t kHandNameKey = 65;
constexpr std::uint32_t kCardGroup = 6;

}  // namespace

std::uint32_t CardSuitColour(int suit)
{
    // Channels of 0x00, 0x84 and 0xFF survive every 2D texture format.
    static const std::uint32_t kColours[4] = {0xFF0000FFu, 0xFF00FF84u, 0xFFFF8400u, 0xFF84FFFFu};
    return suit >= 0 && suit < 4 ? kColours[suit] : 0;
}

void AppendCardStillEntries(int cache, std::vector<StillEntry>& out)
{
    if (cache == 2) {
        // Suit 3 has the lowest numbers (1001 to 1013), suit 0 the highest.
        for (int suit = 3; suit >= 0; --suit)
            for (std::uint32_t n = 1; n <= 13; ++n)
                out.push_back({kCardGroup, std::uint32_t(4 - suit) * 1000 + n, kCardSuitKey + suit, 32, 32});
        out.push_back({kCardGroup, kCardBackStill, kCardBackKey, 32, 32});
    }
    if (cache == 5)
        for (std::uint32_t n = 0; n < kHandNameStills; ++n) out.push_back({0, 2000 + n, kHandNameKey, 32, 16});
}

void AppendCardStillPictures(int cache, std::vector<StillPicture>& out)
{
    if (cache == 2) {
        for (int suit = 0; suit < 4; ++suit) out.push_back({kCardSuitKey + suit, 32, 32, false, CardSuitColour(suit)});
        out.push_back({kCardBackKey, 32, 32, false, kCardBackColour});
    }
    if (cache == 5) out.push_back({kHandNameKey, 32, 16, false, kHandNameColour});
}

}  // namespace datagen
