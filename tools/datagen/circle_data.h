// What the generated tree holds for the chat room, friend list and status
// windows: their button faces and member stills, and their texts.
#pragma once

#include <vector>

#include "graphics.h"
#include "text_tables.h"

namespace datagen {

// The faces and stills of a still cache (5: the room buttons and the member
// standings; 6: the friend list's buttons).
void AppendCircleStills(int cache, std::vector<StillEntry>& out);
// The windows' captions, labels, tips and refusals.
void AppendCircleMessages(std::vector<Message>& out);

}  // namespace datagen
