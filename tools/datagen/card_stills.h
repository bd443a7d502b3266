// The card table's stills: the playing cards of still cache 2, group 6
// (suit s, ranks two to king 1000 x (4 - s) + 2 to + 13, its ace
// 1000 x (4 - s) + 1, the card back 9999) and the hand names of still
// cache 5, group 0 (2000 to 2009). Every card of a suit is one picture of
// the suit's colour, the back and the hand names one each.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics.h"

namespace datagen {

constexpr std::uint32_t kCardBackStill = 9999;
constexpr std::uint32_t kHandNameStills = 10;
// Suit 0 to 3; the card back is CardBackColour.
std::uint32_t CardSuitColour(int suit);
constexpr std::uint32_t kCardBackColour = 0xFF840084u;
constexpr std::uint32_t kHandNameColour = 0xFFFFFF00u;

// The entries of a cache in the order of their numbers; group 6 of cache 2
// goes after group 5.
void AppendCardStillEntries(int cache, std::vector<StillEntry>& out);
void AppendCardStillPictures(int cache, std::vector<StillPicture>& out);

}  // namespace datagen
