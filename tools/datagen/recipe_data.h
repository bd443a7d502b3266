// The pictures of the production windows and the librarian in the generated
// still caches.
#pragma once

#include <vector>

#include "graphics.h"

namespace datagen {

// The librarian's book pictures 301 to 307 (cache 2, group 99), the recipe
// note's picture (cache 1, group 18, item 1800001), a counted material's
// (cache 1, group 21, item 2100001) and the production button's faces 2015 to 2017 (cache 6, group 0), added to a cache's
// entries.
void AppendProductionStills(int cache, std::vector<StillEntry>& out);

}  // namespace datagen
