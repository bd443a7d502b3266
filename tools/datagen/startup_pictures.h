// The pictures of the start-up screens: the start-up graphic set's title
// logo, start-menu buttons, prompt and bottom line, and the two start-up
// backgrounds of still cache 7 (the title's sea at sunset and the login
// road's harbour at night), each cut into its twelve tiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace datagen {

// Where a sprite of the start-up set lies: texture, rectangle.
struct StartupSprite {
    int sprite, texture, x, y, width, height;
};
// The start-up set's textures are this size.
constexpr int kStartupTextureSize = 512;
// The sprites drawn as pictures; every other sprite of the set is a 32 x 16
// cell of its own colour in the grid of texture 1 from row kStartupCellTop.
const std::vector<StartupSprite>& StartupPictureSprites();
constexpr int kStartupCellTop = 192;
// The start menu's buttons: normal, hovered and pressed images of each from
// these sprites, and their labels.
struct StartMenuButton {
    int firstSprite;
    const char* label;
};
constexpr StartMenuButton kStartMenuButtons[3] = {{6, "Play"}, {3, "Credits"}, {9, "Quit"}};
constexpr int kStartMenuButtonWidth = 256, kStartMenuButtonHeight = 32;
// The label's colour on the normal and hovered buttons.
constexpr std::uint32_t kStartMenuLabelColour = 0xFFFFF4D0u;
// The two textures of the start-up set with every sprite drawn.
std::vector<Canvas> StartupTextures(int sprites);

// The start-up backgrounds: kind 0 (stills 0 to 11) and kind 1 (20 to 31),
// 512 x 384 pixels cut into 4 x 3 tiles of 128 x 128.
constexpr int kBackgroundTile = 128;
Canvas StartupBackground(int kind);
std::vector<std::uint32_t> StartupBackgroundTile(int kind, int tile);

}  // namespace datagen
