// What the generated tree holds for the player trade and the bazaar stall
// windows: their button faces and the trade's step and state stills.
#pragma once

#include <vector>

#include "graphics.h"

namespace datagen {

// Cache 5: the trade's present (58), withdraw (61), confirm (70), cancel
// confirmation (73) and close (76) buttons, the stall's open (97), close
// stall (133) and update (169) buttons with their three states, and the
// trade's state and step stills 505 to 512.
void AppendTradeStills(int cache, std::vector<StillEntry>& out);

}  // namespace datagen
