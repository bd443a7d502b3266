// What the generated tree holds for the chat room, friend list and status
// windows: their button faces and member stills (their texts are in
// messages/social.txt).
#pragma once

#include <vector>

#include "graphics.h"

namespace datagen {

// The faces and stills of a still cache (5: the room buttons and the member
// standings; 6: the friend list's buttons).
void AppendCircleStills(int cache, std::vector<StillEntry>& out);

}  // namespace datagen
