// Pictures of the interface images a player reads: the digit and sign
// glyphs of the number sprites, the coin, the calculator's keys, the title
// band, and the faces of the command and window buttons. Each is drawn from
// simple shapes and the interface font: an edge, and a sign inside it.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace datagen {

// Glyph sprites: white strokes in a dark outline on a clear ground, so that
// the colour a number is drawn in tints the strokes and the outline keeps
// them apart from any ground.
constexpr std::uint32_t kGlyphStroke = 0xFFFFFFFFu;
constexpr std::uint32_t kGlyphOutline = 0xFF111111u;

// The character a glyph sprite shows: '0' to '9', ',', '-', 'S' or 'G';
// 0 for every other sprite. The common set's number digits (318 to 327),
// gold digits (328 to 337), comma (338), minus (339), 'S' (341) and 'G'
// (342), the small gold glyphs (526 to 537), and the main set's card digits
// (0x101 to 0x10A).
char GlyphSpriteCharacter(int set, int sprite);

// The designed picture of a sprite in its natural size, or false when the
// sprite keeps its plain colour: the glyphs above, the coin (340), the
// calculator's keys (542 to 586, three states each) and the title band
// (598).
bool DesignedSprite(int set, int sprite, int width, int height, Canvas& out);

// The signs a button face can carry.
enum class ButtonSign {
    Ok,
    Cancel,
    Back,
    Next,
    Enter,
    Buy,
    Sell,
    Deposit,
    Repair,
    SetSail,
    Talk,
    Close,
    Battle,
    Duel,
    Drinks,
    Quests,
    Supplies,
    Hire,
    EnterPort,
    Mail,
    Send,
    New,
    Delete,
    List,
    Calculator,
    Plus,
    Minus,
    Detail,
    Label,  // the face's text
    // Marks of the graphic sets' items and states.
    Star,
    Flag,
    Gem,
    Sack,
    Crate,
    Coat,
    Hat,
    Boot,
    Ring,
    Bottle,
    Book,
    Sail,
    Cannon,
    Key,
    Map,
    Fish,
    Cloth,
    Ingot,
    Purse,
    Clock,
    Grid,
    Funnel,
    Down,
};

// The sign alone, its 16 x 16 design space scaled by `scale` with its top
// left corner at (x, y), over a shadow a pixel down and right.
void DrawButtonSign(Canvas& canvas, float x, float y, float scale, ButtonSign sign);

// A button face of `width` x `height` in state 0 (normal), 1 (pushed) or 2
// (lit under the mouse): a bevelled plate in a colour of the sign's kind,
// the sign in white inside it. `text` is drawn for ButtonSign::Label.
Canvas ButtonFace(int width, int height, ButtonSign sign, int state, const char* text = nullptr);

// The button faces of still cache 5 and 6 by face number (the first of
// its three states); Label faces carry `text`.
struct FaceDesign {
    std::uint32_t face;
    ButtonSign sign;
    const char* text;
};
const std::vector<FaceDesign>& ButtonFaceDesigns();

// The image numbers of the commands' buttons (the command table's second
// value): command id and image number n, whose faces are 3 n + 1 to 3 n + 3.
struct CommandImage {
    std::uint32_t command;
    int image;
    ButtonSign sign;
    const char* text;
};
const std::vector<CommandImage>& CommandImages();

}  // namespace datagen
