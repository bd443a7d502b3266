// Pictures of the graphic sets' sprites that have no picture of their own
// elsewhere: the window frames and the chat balloon's frame, the default
// button face, the check boxes and radio buttons, the chat window's tabs,
// mode buttons and lamps, the item, quest and status marks, the bars and
// gauges, and a plate with a shape of its own for every other sprite. Each
// keeps the sprite's own colour (SpriteColour) as its main fill, so that a
// drawn pixel still tells which sprite it came from.
#pragma once

#include <cstdint>

#include "picture.h"

namespace datagen {

// The common set's nine-piece window brushes (corners, edges and the middle,
// row by row): the brush's number and the piece (0 to 8) of a sprite, or
// false for a sprite of no brush.
bool CommonNinePiece(int sprite, int& group, int& piece);

// What a sprite's picture is, for the listing of the tests: "frame",
// "balloon", "key", "check", "chat", "mark", "bar", "disc", "icon" or
// "clear" (a sprite that stays clear).
const char* SetSpriteKind(int set, int sprite);

// The picture of the sprite in its natural size over `base`, its colour.
void DrawSetSprite(int set, int sprite, int width, int height, std::uint32_t base, Canvas& out);

}  // namespace datagen
