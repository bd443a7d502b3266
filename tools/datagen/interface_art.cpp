// Writer of the interface pictures: glyphs, keys, the title band and the
// button faces.
#include "interface_art.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace datagen {
namespace {

using Points = std::vector<std::pair<float, float>>;

// The small glyphs (6 x 12 cells): rows of four columns, seven rows, '#'
// a stroke.
struct SmallGlyph {
    char c;
    // Each string needs at least four characters, because DrawGlyph reads columns 0 to 3 of all
    // seven rows without checking the length.
    const char* rows[7];
};
// DrawGlyph looks a character up here by a plain search, and one without an entry leaves a small
// cell clear. Drawn from x 1 and y 2, the strokes span x 1 to 4 and y 2 to 8, so a 6 x 12 cell has
// room for the outline on every side.
constexpr SmallGlyph kSmallGlyphs[] = {
    {'0', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {'1', {"..#.", ".##.", "..#.", "..#.", "..#.", "..#.", ".###"}},
    {'2', {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
    {'3', {"###.", "...#", "...#", ".##.", "...#", "...#", "###."}},
    {'4', {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."}},
    {'5', {"####", "#...", "###.", "...#", "...#", "#..#", ".##."}},
    {'6', {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
    {'7', {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."}},
    {'8', {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."}},
    {'9', {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {',', {"....", "....", "....", "....", "..#.", "..#.", ".#.."}},
};

// Around every stroke pixel, the clear pixels next to it (diagonals too)
// become the outline.
void Outline(Canvas& c)
{
    // Both tests below read this snapshot, so an outline pixel written during the scan cannot
    // influence the pixels visited after it.
    Canvas copy = c;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // Clear means exactly 0. A pixel of any other value keeps its colour, so the outline
            // grows around the strokes and not over them.
            if (copy.At(x, y) != 0) continue;
            bool near = false;
            // The search stops at the first stroke neighbour. It also visits the pixel itself (0,
            // 0), which does no harm since that one is already known to be 0.
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // The range checks come first, so At is called only for pixels inside the
                    // canvas. A stroke at the cell's edge gets no outline on that side.
                    near = nx >= 0 && ny >= 0 && nx < c.Width() && ny < c.Height() && copy.At(nx, ny) == kGlyphStroke;
                }
            // Right and bottom are exclusive, so this rectangle is a single pixel.
            if (near) c.FillRect(x, y, x + 1, y + 1, kGlyphOutline);
        }
}

// Makes a new cell and picks the source of the strokes by height: the table above up to 12 pixels,
// the font beyond that. Both ways end in Outline, which finds strokes by their exact colour, so
// whatever is drawn here has to use kGlyphStroke.
void DrawGlyph(char ch, int width, int height, Canvas& out)
{
    // The assignment throws away whatever size and contents out had. Filling with 0 matters
    // because Outline takes 0 as clear.
    out = Canvas(width, height, 0);
    if (height <= 12) {
        // The small glyphs: four columns from x 1 (the comma's cell is four
        // wide: from x 0), seven rows from y 2.
        const int left = width <= 4 ? -1 : 1;
        // At a width of 4 or less left is -1: the comma's marks in columns 2 and 1 land at x 1 and
        // 0, and its empty column 0 would be the one at x -1. In wider cells column 0 starts at x
        // 1, which keeps x 0 free for the outline.
        for (const SmallGlyph& g : kSmallGlyphs)
            if (g.c == ch)
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 4; ++x)
                        if (g.rows[y][x] == '#') out.FillRect(left + x, 2 + y, left + x + 1, 3 + y, kGlyphStroke);
    } else {
        // The interface font's character, centred across the cell.
        const std::string text(1, ch);
        // The division is in whole pixels, so an odd remainder puts the character half a pixel off
        // centre.
        out.Text((width - TextWidth(text)) / 2, (height - kFontPixels) / 2, text, kGlyphStroke);
    }
    // This has to come last, when all strokes are in place.
    Outline(out);
}

// Paints the coin from back to front: a dark disc, a gold one a pixel smaller that leaves the dark
// as a rim, and a highlight up and left of the centre.
void DrawCoin(int width, int height, Canvas& out)
{
    out = Canvas(width, height, 0);
    const float cx = static_cast<float>(width) / 2.0f, cy = static_cast<float>(height) / 2.0f;
    // The smaller side sets the radius, so the coin stays round in an oblong cell. A 12 x 12 cell
    // gives centre (6, 6), rim radius 6, gold radius 5 and the highlight at (5, 4.5).
    const float r = static_cast<float>(std::min(width, height)) / 2.0f;
    out.Disc(cx, cy, r, 0xFF664411u);
    out.Disc(cx, cy, r - 1.0f, 0xFFFFCC33u);
    out.Disc(cx - 1.0f, cy - 1.5f, 1.0f, 0xFFFFFFDDu);
}

// The calculator's keys: the first graphic of each key's three states and
// its label, in the window's key order.
struct CalcKey {
    // The states follow one another from this number: plain at +0, pushed at +1, lit at +2.
    // DesignedSprite gets the state by subtracting it from the sprite number.
    int graphic;
    const char* label;
};
// The fifteen first graphics are three apart and together cover 542 to 586 without overlap, so a
// sprite belongs to one key at most and the order of the rows does not affect the lookup.
constexpr CalcKey kCalcKeys[] = {
    {581, "OK"}, {572, "Esc"}, {575, "<"}, {578, "Max"}, {542, "0"}, {584, "00"}, {545, "1"}, {548, "2"},
    {551, "3"},  {554, "4"},   {557, "5"}, {560, "6"},   {563, "7"}, {566, "8"},  {569, "9"},
};

// A key face: a plain light key with its glyph in black; pushed darker with
// the glyph a pixel lower, lit a warm yellow.
void DrawKey(const char* label, int state, int width, int height, Canvas& out)
{
    // Indexed by state: 0 plain, 1 pushed, 2 lit.
    static constexpr std::uint32_t kFaces[3] = {0xFFEEEEDDu, 0xFFBBBBAAu, 0xFFFFEE99u};
    out = Canvas(width, height, 0);
    // The remainder keeps the index inside the table for any state that is not negative; the
    // caller passes 0 to 2.
    out.Panel(0, 0, width, height, kFaces[state % 3], 0xFF333333u);
    const int shift = state == 1 ? 1 : 0;
    // Both corners move by the same shift, so the label keeps its centring and the pushed one sits
    // a pixel to the right as well as lower.
    out.CentredText(shift, shift, width + shift, height + shift, label, 0xFF111111u);
}

void DrawTitleBand(int width, int height, Canvas& out)
{
    // Light rows from white down to a pale blue, a blue line at the foot
    // and a row of small marks just above it, the same every 32 pixels so
    // that the band repeats without a seam.
    out = Canvas(width, height, 0);
    // The gradient goes first, since the marks are painted over its lower rows.
    out.VerticalGradient(0, height - 4, 0xFFFFFFFFu, 0xFFCCDDEEu);
    out.FillRect(0, height - 3, width, height, 0xFF7799BBu);
    // The marks are three pixels wide and eight apart, at x 2, 10, 18 and 26 within the first 32.
    // A band whose width is a multiple of 8 therefore continues the pattern when it is laid next
    // to itself.
    for (int x = 2; x < width; x += 8) out.FillRect(x, height - 5, x + 3, height - 4, 0xFFAABBDDu);
}

// ---------------------------------------------------------------------------
// Button signs, drawn in a 16 x 16 design space.

struct SignPen {
    // The pen borrows the canvas and draws straight into it, so the canvas must outlive the pen.
    Canvas& c;
    // Canvas position of the design space's top left corner, and the canvas pixels per design
    // unit.
    float ox, oy, s;
    // Turns the same drawing calls into the drop shadow: P moves the points and Col replaces the
    // colours.
    bool shadow;

    // Maps a design point to the canvas. The shadow's offset is added after scaling, so it stays
    // one canvas pixel at any size: with origin (4, 4) and s 2, the point (8, 3) goes to (20, 10)
    // and its shadow to (21, 11).
    std::pair<float, float> P(float x, float y) const
    {
        const float d = shadow ? 1.0f : 0.0f;
        return {ox + x * s + d, oy + y * s + d};
    }
    // The shadow drops the colour it is given for one translucent black, so a sign of several
    // colours casts a plain silhouette.
    std::uint32_t Col(std::uint32_t colour) const { return shadow ? 0xAA000000u : colour; }
    // Takes the corners in order around the shape, in design units. Position and colour are
    // converted here, so callers pass the same values for the shadow and for the sign.
    void Poly(std::initializer_list<std::pair<float, float>> pts, std::uint32_t colour) const
    {
        Points out;
        for (const auto& [x, y] : pts) out.push_back(P(x, y));
        c.Polygon(out, Col(colour));
    }
    // Takes the four edges, not a width and height. Going through Poly allows fractional edges
    // such as 8.5.
    void Rect(float l, float t, float r, float b, std::uint32_t colour) const
    {
        Poly({{l, t}, {r, t}, {r, b}, {l, b}}, colour);
    }
    // Draws a straight stroke of width w as a four-cornered polygon whose square ends stop at the
    // two given points.
    void Bar(float x0, float y0, float x1, float y1, float w, std::uint32_t colour) const
    {
        const float dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
        // Two equal points have no direction, and the next step would divide by zero.
        if (len <= 0.0f) return;
        // This is the unit normal of the line times half the width, added on one side and
        // subtracted on the other. From (0, 0) to (10, 0) with w 2 it is (0, 1), which gives the
        // corners (0, 1), (10, 1), (10, -1) and (0, -1).
        const float nx = -dy / len * w / 2.0f, ny = dx / len * w / 2.0f;
        Poly({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
    }
    // The radius is scaled like the positions, but the shadow's offset moves only the centre, so
    // the shadow is as large as the dot.
    void Dot(float x, float y, float r, std::uint32_t colour) const
    {
        const auto [px, py] = P(x, y);
        c.Disc(px, py, r * s, Col(colour));
    }
};

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kGold = 0xFFFFCC33u, kBrown = 0xFF885522u, kDark = 0xFF222222u;

// Paints one sign through the pen, later shapes over earlier ones, so the order of calls within a
// case matters. All drawing must go through the pen, or the shadow pass would paint it in full
// colour. With no default, a sign without a case draws nothing.
void DrawSign(const SignPen& p, ButtonSign sign)
{
    switch (sign) {
    case ButtonSign::Ok: p.Poly({{1, 9}, {4, 6}, {7, 9}, {13, 2}, {16, 5}, {7, 15}}, kWhite); break;
    case ButtonSign::Cancel:
        p.Bar(3, 3, 13, 13, 3.5f, kWhite);
        p.Bar(13, 3, 3, 13, 3.5f, kWhite);
        break;
    case ButtonSign::Close:
        p.Rect(1, 1, 15, 15, kWhite);
        // Covering the white square with one two units smaller on each side leaves a white frame
        // for the cross.
        p.Rect(3, 3, 13, 13, 0xFF555555u);
        p.Bar(5, 5, 11, 11, 2.0f, kWhite);
        p.Bar(11, 5, 5, 11, 2.0f, kWhite);
        break;
    case ButtonSign::Back: p.Poly({{1, 8}, {8, 1}, {8, 5}, {15, 5}, {15, 11}, {8, 11}, {8, 15}}, kWhite); break;
    case ButtonSign::Next: p.Poly({{15, 8}, {8, 1}, {8, 5}, {1, 5}, {1, 11}, {8, 11}, {8, 15}}, kWhite); break;
    case ButtonSign::Enter:
        p.Poly({{11, 8}, {5, 2}, {5, 5}, {0, 5}, {0, 11}, {5, 11}, {5, 14}}, kWhite);
        // The door post starts at x 12, one unit beyond the arrow's tip at 11, so the two stay
        // apart.
        p.Rect(12, 1, 15, 15, kWhite);
        break;
    case ButtonSign::Buy:
        // A coin going down into a chest.
        p.Dot(8, 3, 3, kGold);
        p.Poly({{4, 6}, {12, 6}, {8, 10}}, kWhite);
        p.Rect(1, 10, 15, 16, kBrown);
        p.Rect(1, 10, 15, 11, kWhite);
        break;
    case ButtonSign::Sell:
        // A coin coming up out of a chest.
        p.Poly({{4, 5}, {12, 5}, {8, 1}}, kWhite);
        p.Rect(7, 5, 9, 9, kWhite);
        p.Dot(3, 4, 2.5f, kGold);
        p.Dot(13, 4, 2.5f, kGold);
        p.Rect(1, 10, 15, 16, kBrown);
        p.Rect(1, 10, 15, 11, kWhite);
        break;
    case ButtonSign::Deposit:
        // A strongbox with a lock, coins on it.
        p.Rect(1, 5, 15, 15, 0xFF996633u);
        p.Rect(1, 8, 15, 9, kDark);
        p.Rect(6, 7, 10, 12, kGold);
        p.Dot(4, 3, 2, kGold);
        p.Dot(12, 3, 2, kGold);
        break;
    case ButtonSign::Repair:
        // A hammer.
        p.Rect(2, 1, 14, 6, 0xFFBBBBBBu);
        p.Rect(6, 6, 10, 16, kBrown);
        break;
    case ButtonSign::SetSail:
        p.Rect(7, 0, 8.5f, 12, kBrown);
        p.Poly({{8.5f, 1}, {15, 10}, {8.5f, 10}}, kWhite);
        p.Poly({{7, 2}, {7, 10}, {2, 10}}, kWhite);
        p.Poly({{0, 12}, {16, 12}, {13, 16}, {3, 16}}, kBrown);
        break;
    case ButtonSign::Talk:
        p.Rect(0, 1, 16, 11, kWhite);
        p.Poly({{3, 10}, {8, 10}, {2, 15}}, kWhite);
        for (float x : {4.0f, 8.0f, 12.0f}) p.Dot(x, 6, 1.3f, kDark);
        break;
    case ButtonSign::Battle:
        // A cannonball with its fuse alight.
        p.Dot(7, 10, 6, 0xFF333333u);
        p.Dot(5, 8, 1.5f, 0xFF999999u);
        p.Bar(10, 5, 13, 2, 1.5f, kBrown);
        p.Dot(14, 1.5f, 2, 0xFFFF8800u);
        break;
    case ButtonSign::Duel:
        // A sword.
        p.Bar(2, 14, 14, 2, 2.5f, 0xFFDDDDDDu);
        p.Bar(2, 9, 7, 14, 2.0f, kGold);
        p.Bar(1, 15, 4, 12, 2.5f, kBrown);
        break;
    case ButtonSign::Drinks:
        // A mug with its foam.
        p.Rect(2, 4, 11, 16, 0xFFCC8822u);
        p.Rect(2, 2, 11, 5, kWhite);
        p.Rect(11, 6, 15, 8, 0xFFCC8822u);
        p.Rect(13, 6, 15, 13, 0xFFCC8822u);
        p.Rect(11, 11, 15, 13, 0xFFCC8822u);
        break;
    case ButtonSign::Quests:
        // A scroll written on.
        p.Rect(3, 1, 13, 15, 0xFFEEDDAAu);
        p.Rect(2, 0, 14, 2, kBrown);
        p.Rect(2, 14, 14, 16, kBrown);
        for (float y : {4.0f, 7.0f, 10.0f}) p.Rect(5, y, 11, y + 1, kDark);
        break;
    case ButtonSign::Supplies:
        // A barrel.
        p.Poly({{4, 0}, {12, 0}, {14, 8}, {12, 16}, {4, 16}, {2, 8}}, 0xFFAA7733u);
        for (float y : {3.0f, 12.0f}) p.Rect(3, y, 13, y + 1.5f, kDark);
        break;
    case ButtonSign::Hire:
        // A sailor: head and shoulders.
        p.Dot(8, 4, 3.5f, 0xFFFFCC99u);
        p.Poly({{2, 16}, {3, 10}, {13, 10}, {14, 16}}, kWhite);
        p.Rect(3, 12, 13, 13, 0xFF3355AAu);
        break;
    case ButtonSign::EnterPort:
        // An anchor.
        p.Dot(8, 2.5f, 2.5f, kWhite);
        // The smaller disc is painted over the white one to leave a ring 1.5 units wide. Its
        // middle is opaque paint and does not show the plate.
        p.Dot(8, 2.5f, 1.0f, 0xFF336699u);
        p.Rect(7, 4, 9, 15, kWhite);
        p.Rect(4, 6, 12, 7.5f, kWhite);
        p.Poly({{1, 9}, {3, 9}, {8, 14}, {13, 9}, {15, 9}, {8, 16}}, kWhite);
        break;
    case ButtonSign::Mail:
    case ButtonSign::Send:
        // The envelope of Send ends at x 12 instead of 16, which leaves the last four units for
        // its arrow. The two fold lines meet at the middle of whichever width applies, x 6 or x 8.
        p.Rect(0, 3, sign == ButtonSign::Send ? 12 : 16, 13, kWhite);
        p.Bar(0, 3, sign == ButtonSign::Send ? 6 : 8, 9, 1.2f, kDark);
        p.Bar(sign == ButtonSign::Send ? 12 : 16, 3, sign == ButtonSign::Send ? 6 : 8, 9, 1.2f, kDark);
        if (sign == ButtonSign::Send) p.Poly({{12, 5}, {16, 8}, {12, 11}}, kGold);
        break;
    case ButtonSign::New:
        p.Rect(2, 0, 12, 16, kWhite);
        p.Rect(9, 8, 11, 16, 0xFF22AA44u);
        p.Rect(6, 11, 14, 13, 0xFF22AA44u);
        break;
    case ButtonSign::Delete:
        // A bin and its lid.
        p.Rect(2, 2, 14, 4, kWhite);
        p.Rect(6, 0, 10, 2, kWhite);
        p.Poly({{3, 5}, {13, 5}, {12, 16}, {4, 16}}, kWhite);
        for (float x : {6.0f, 9.5f}) p.Rect(x, 7, x + 1, 14, kDark);
        break;
    case ButtonSign::List:
        for (float y : {2.0f, 7.0f, 12.0f}) {
            p.Rect(0, y, 3, y + 3, kGold);
            p.Rect(5, y, 16, y + 3, kWhite);
        }
        break;
    case ButtonSign::Calculator:
        p.Rect(2, 0, 14, 16, 0xFFDDDDDDu);
        p.Rect(4, 2, 12, 5, 0xFF336633u);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // The keys start at x 4, 7 and 10 and at y 7, 10 and 13. At two units wide the
                // last one ends at (12, 15), inside the body that ends at (14, 16).
                const float x = 4.0f + static_cast<float>(col) * 3.0f, y = 7.0f + static_cast<float>(row) * 3.0f;
                p.Rect(x, y, x + 2, y + 2, kDark);
            }
        break;
    case ButtonSign::Plus:
        p.Rect(6, 1, 10, 15, kWhite);
        p.Rect(1, 6, 15, 10, kWhite);
        break;
    case ButtonSign::Minus: p.Rect(1, 6, 15, 10, kWhite); break;
    case ButtonSign::Detail:
        // A magnifying glass.
        p.Dot(6, 6, 5.5f, kWhite);
        p.Dot(6, 6, 3.5f, 0xFF6688AAu);
        p.Bar(9.5f, 9.5f, 15, 15, 3, kBrown);
        break;
    case ButtonSign::Star:
        p.Poly({{8, 0}, {10, 6}, {16, 6}, {11, 10}, {13, 16}, {8, 12}, {3, 16}, {5, 10}, {0, 6}, {6, 6}}, kGold);
        break;
    case ButtonSign::Flag:
        p.Rect(2, 0, 4, 16, kBrown);
        p.Poly({{4, 1}, {15, 1}, {12, 5}, {15, 9}, {4, 9}}, kWhite);
        p.Rect(4, 4, 15, 6, 0xFFCC2222u);
        break;
    case ButtonSign::Gem:
        p.Poly({{4, 2}, {12, 2}, {16, 7}, {8, 16}, {0, 7}}, 0xFF55DDEEu);
        p.Poly({{4, 2}, {8, 7}, {0, 7}}, kWhite);
        break;
    case ButtonSign::Sack:
        p.Poly({{5, 4}, {11, 4}, {15, 12}, {13, 16}, {3, 16}, {1, 12}}, 0xFFCCAA77u);
        p.Rect(5, 2, 11, 4, kBrown);
        p.Poly({{6, 0}, {10, 0}, {9, 2}, {7, 2}}, 0xFFCCAA77u);
        break;
    case ButtonSign::Crate:
        p.Rect(1, 3, 15, 15, 0xFFBB8844u);
        p.Rect(1, 3, 15, 4.5f, kBrown);
        p.Rect(1, 13.5f, 15, 15, kBrown);
        p.Bar(2, 4, 14, 14, 1.5f, kBrown);
        break;
    case ButtonSign::Coat:
        p.Poly({{5, 1}, {11, 1}, {16, 5}, {14, 8}, {12, 7}, {12, 16}, {4, 16}, {4, 7}, {2, 8}, {0, 5}}, 0xFF3355AAu);
        p.Rect(7.5f, 2, 8.5f, 16, kGold);
        break;
    case ButtonSign::Hat:
        p.Poly({{0, 11}, {3, 4}, {8, 2}, {13, 4}, {16, 11}, {8, 13}}, kDark);
        p.Dot(8, 7, 1.5f, kWhite);
        break;
    case ButtonSign::Boot:
        p.Poly({{4, 0}, {10, 0}, {10, 10}, {16, 12}, {16, 16}, {4, 16}}, kBrown);
        p.Rect(4, 0, 10, 2, 0xFFAA7744u);
        break;
    case ButtonSign::Ring:
        p.Dot(8, 10, 6, kGold);
        // The hole is opaque black, not a gap in the gold. The stone follows so that it covers the
        // top of the band.
        p.Dot(8, 10, 3.5f, 0xFF000000u);
        p.Poly({{6, 0}, {10, 0}, {12, 3}, {8, 6}, {4, 3}}, 0xFFEE3344u);
        break;
    case ButtonSign::Bottle:
        p.Rect(6, 0, 10, 6, 0xFF88CC88u);
        p.Poly({{6, 5}, {10, 5}, {14, 9}, {14, 16}, {2, 16}, {2, 9}}, 0xFF44AA55u);
        p.Rect(4, 10, 12, 13, kWhite);
        break;
    case ButtonSign::Book:
        p.Rect(2, 1, 14, 15, 0xFF993322u);
        p.Rect(4, 2, 14, 14, 0xFFEEEEDDu);
        p.Rect(2, 1, 4, 15, 0xFF661111u);
        for (float y : {5.0f, 8.0f, 11.0f}) p.Rect(6, y, 12, y + 1, kDark);
        break;
    case ButtonSign::Sail:
        p.Rect(7, 0, 9, 16, kBrown);
        p.Poly({{1, 2}, {15, 2}, {13, 12}, {3, 12}}, kWhite);
        break;
    case ButtonSign::Cannon:
        p.Bar(2, 11, 15, 4, 4.0f, 0xFF444444u);
        p.Dot(5, 13, 3, kBrown);
        p.Dot(5, 13, 1, kGold);
        break;
    case ButtonSign::Key:
        p.Dot(4, 8, 4, kGold);
        p.Dot(4, 8, 1.5f, 0xFF000000u);
        p.Rect(7, 7, 16, 9.5f, kGold);
        p.Rect(12, 9, 14, 13, kGold);
        break;
    case ButtonSign::Map:
        p.Poly({{0, 2}, {5, 0}, {11, 2}, {16, 0}, {16, 14}, {11, 16}, {5, 14}, {0, 16}}, 0xFFEEDDAAu);
        p.Bar(3, 12, 12, 4, 1.2f, 0xFFCC2222u);
        p.Dot(12, 4, 1.8f, 0xFFCC2222u);
        break;
    case ButtonSign::Fish:
        p.Poly({{0, 8}, {5, 3}, {11, 3}, {14, 6}, {16, 3}, {16, 13}, {14, 10}, {11, 13}, {5, 13}}, 0xFF88AACCu);
        p.Dot(4, 7, 1, kDark);
        break;
    case ButtonSign::Cloth:
        p.Rect(1, 2, 15, 14, 0xFFCC44AAu);
        for (float x : {4.0f, 8.0f, 12.0f}) p.Rect(x, 2, x + 1, 14, 0xFFFFAAEEu);
        p.Dot(8, 14, 2, 0xFFCC44AAu);
        break;
    case ButtonSign::Ingot:
        p.Poly({{3, 5}, {13, 5}, {16, 13}, {0, 13}}, 0xFFCCCCDDu);
        p.Poly({{3, 5}, {13, 5}, {12, 7}, {4, 7}}, kWhite);
        break;
    case ButtonSign::Purse:
        p.Dot(8, 10, 6, 0xFF996633u);
        p.Poly({{5, 1}, {11, 1}, {10, 5}, {6, 5}}, 0xFF996633u);
        p.Rect(5, 5, 11, 6.5f, kGold);
        p.Dot(8, 11, 2, kGold);
        break;
    case ButtonSign::Clock:
        p.Dot(8, 8, 8, kWhite);
        p.Dot(8, 8, 6.5f, 0xFF335577u);
        p.Rect(7.3f, 3, 8.7f, 8.7f, kWhite);
        p.Rect(7.3f, 7.3f, 12, 8.7f, kWhite);
        break;
    case ButtonSign::Grid:
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // Squares of 4.5 units every 5.5 leave gaps of one unit: they start at 0, 5.5 and
                // 11, and the last ends at 15.5, inside the design space.
                const float x = static_cast<float>(col) * 5.5f, y = static_cast<float>(row) * 5.5f;
                p.Rect(x, y, x + 4.5f, y + 4.5f, row == col ? kGold : kWhite);
            }
        break;
    case ButtonSign::Funnel: p.Poly({{0, 1}, {16, 1}, {10, 8}, {10, 15}, {6, 13}, {6, 8}}, kWhite); break;
    case ButtonSign::Down: p.Poly({{1, 4}, {15, 4}, {8, 13}}, kWhite); break;
    // A label has no picture; ButtonFace writes its text and returns before it reaches the signs.
    case ButtonSign::Label: break;
    }
}

// The plate colour of a sign's kind: agreeing green, refusing red, trade
// gold, the sea blue, talk teal, battle dark red, the rest steel.
std::uint32_t PlateColour(ButtonSign sign)
{
    // Signs not listed, Label among them, fall to the default, so a new sign gets the steel plate
    // until it is given a group.
    switch (sign) {
    case ButtonSign::Ok:
    case ButtonSign::Next:
    case ButtonSign::Enter:
    case ButtonSign::New:
    case ButtonSign::Plus: return 0xFF228844u;
    case ButtonSign::Cancel:
    case ButtonSign::Close:
    case ButtonSign::Delete:
    case ButtonSign::Minus: return 0xFFAA3322u;
    case ButtonSign::Buy:
    case ButtonSign::Sell:
    case ButtonSign::Deposit:
    case ButtonSign::Calculator: return 0xFF886611u;
    case ButtonSign::SetSail:
    case ButtonSign::EnterPort:
    case ButtonSign::Supplies: return 0xFF225599u;
    case ButtonSign::Talk:
    case ButtonSign::Mail:
    case ButtonSign::Send:
    case ButtonSign::Hire: return 0xFF227777u;
    case ButtonSign::Battle:
    case ButtonSign::Duel: return 0xFF661122u;
    default: return 0xFF445577u;
    }
}

}  // namespace

// Draws a sign with its top left corner at (x, y), covering 16 x scale pixels each way and one
// more to the right and below for the shadow.
void DrawButtonSign(Canvas& canvas, float x, float y, float scale, ButtonSign sign)
{
    // The whole shadow goes down before any colour. Shadowing shape by shape would let the shadow
    // of a later part darken an earlier one.
    DrawSign(SignPen{canvas, x, y, scale, true}, sign);
    DrawSign(SignPen{canvas, x, y, scale, false}, sign);
}

// Gives the character that a sprite number stands for, or 0 if it is not a glyph. The numbers are
// read per set, so the same sprite in another set can mean something else or nothing.
char GlyphSpriteCharacter(int set, int sprite)
{
    if (set == 0) {
        // The distance from the start of the range is the digit: sprite 321 is 3 past 318 and
        // gives '3'. The two ranges below work the same way for other runs of digits.
        if (sprite >= 318 && sprite <= 327) return static_cast<char>('0' + sprite - 318);
        if (sprite >= 328 && sprite <= 337) return static_cast<char>('0' + sprite - 328);
        if (sprite >= 526 && sprite <= 535) return static_cast<char>('0' + sprite - 526);
        // 340, between the minus and the letters, gives 0 here because DesignedSprite draws it as
        // the coin.
        switch (sprite) {
        case 338:
        case 536: return ',';
        case 339:
        case 537: return '-';
        case 341: return 'S';
        case 342: return 'G';
        default: return 0;
        }
    }
    // Here too the ten digits are consecutive: 0x101 is '0', 0x105 is '4' and 0x10A is '9'.
    if (set == 2 && sprite >= 0x101 && sprite <= 0x10A) return static_cast<char>('0' + sprite - 0x101);
    return 0;
}

// Returns true after replacing out with a picture of the asked size. On false out is untouched,
// and the caller has to supply the picture some other way.
bool DesignedSprite(int set, int sprite, int width, int height, Canvas& out)
{
    // Glyphs are tried before the set is checked because set 2 has digits as well; everything
    // after them belongs to set 0.
    if (const char ch = GlyphSpriteCharacter(set, sprite); ch != 0) {
        DrawGlyph(ch, width, height, out);
        return true;
    }
    if (set != 0) return false;
    if (sprite == 340) {
        DrawCoin(width, height, out);
        return true;
    }
    if (sprite == 598) {
        DrawTitleBand(width, height, out);
        return true;
    }
    for (const CalcKey& key : kCalcKeys)
        if (sprite >= key.graphic && sprite < key.graphic + 3) {
            DrawKey(key.label, sprite - key.graphic, width, height, out);
            return true;
        }
    return false;
}

// Builds a complete face: a plate in the colour of the sign's group, then either the text or the
// sign. The text is used for Label alone, and null counts as empty there. A state other than 1
// (pushed) or 2 (lit) gives the plain face.
Canvas ButtonFace(int width, int height, ButtonSign sign, int state, const char* text)
{
    const std::uint32_t plate = PlateColour(sign);
    // The pushed and lit fills are mixed from the plate's own colour, so a change in PlateColour
    // carries through to all three states.
    const std::uint32_t fill = state == 1   ? Mix(plate, 0xFF000000u, 0.35f)
                               : state == 2 ? Mix(plate, 0xFFFFFFFFu, 0.3f)
                                            : plate;
    Canvas c(width, height, 0);
    c.Panel(0, 0, width, height, fill, state == 2 ? 0xFFFFDD66u : 0xFF111111u);
    // The plate stays in place when pushed; its contents alone move a pixel right and down.
    const int shift = state == 1 ? 1 : 0;
    if (sign == ButtonSign::Label) {
        c.CentredText(shift, shift, width + shift, height + shift, text ? text : "", kWhite, 1, 0xFF000000u);
        return c;
    }
    // The 16 x 16 design space scaled into the plate inside its bevel.
    const float s = static_cast<float>(std::min(width, height) - 8) / 16.0f;
    // The scale leaves four pixels free at each end of the shorter side, and the sign is centred
    // on both axes. A 40 x 24 face gives s 1, ox 12 and oy 4, or 13 and 5 when pushed. Both sides
    // must exceed 8 pixels for the scale to be positive.
    const float ox = (static_cast<float>(width) - 16.0f * s) / 2.0f + static_cast<float>(shift);
    const float oy = (static_cast<float>(height) - 16.0f * s) / 2.0f + static_cast<float>(shift);
    DrawButtonSign(c, ox, oy, s, sign);
    return c;
}

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid and later calls give the same list.
const std::vector<FaceDesign>& ButtonFaceDesigns()
{
    using S = ButtonSign;
    // Each row holds a face number, its sign and a text, which is set on the Label rows and null
    // on the others. The numbers lie at least three apart, enough for the three states ButtonFace
    // draws; a new row should keep that distance. They are not sorted, so a lookup cannot rely on
    // their order.
    static const std::vector<FaceDesign> designs = {
        // The windows' OK (1) and cancel or close (4) faces; the steps' back,
        // next and cancel (7, 10, 13).
        {1, S::Ok, nullptr},
        {4, S::Cancel, nullptr},
        {7, S::Back, nullptr},
        {10, S::Next, nullptr},
        {13, S::Cancel, nullptr},
        {16, S::Enter, nullptr},
        {25, S::Delete, nullptr},
        {28, S::New, nullptr},
        {31, S::Delete, nullptr},
        {34, S::Ok, nullptr},
        {64, S::Cancel, nullptr},
        {67, S::Label, "Go"},
        {79, S::List, nullptr},
        {94, S::Label, ">>"},
        {100, S::Detail, nullptr},
        {103, S::Repair, nullptr},
        {124, S::Ok, nullptr},
        {139, S::Ok, nullptr},
        {142, S::Cancel, nullptr},
        {145, S::Close, nullptr},
        {148, S::Minus, nullptr},
        {151, S::Plus, nullptr},
        {172, S::Back, nullptr},
        {175, S::Label, "<>"},
        {178, S::Calculator, nullptr},
        {181, S::Buy, nullptr},
        {184, S::Hire, nullptr},
        {187, S::Supplies, nullptr},
        {190, S::List, nullptr},
        {196, S::Send, nullptr},
        {199, S::SetSail, nullptr},
        {232, S::Buy, nullptr},
        {238, S::Next, nullptr},
        {241, S::Cancel, nullptr},
        {250, S::Ok, nullptr},
        {253, S::List, nullptr},
        {256, S::Label, "<>"},
        {259, S::Plus, nullptr},
        {262, S::Label, "="},
        {265, S::Cancel, nullptr},
        {268, S::Detail, nullptr},
        {271, S::Buy, nullptr},
        {286, S::Supplies, nullptr},
        {3010, S::Deposit, nullptr},
        // The trade window's offer, withdraw, confirm, withdraw and close,
        // and its other faces.
        {58, S::Send, nullptr},
        {61, S::Back, nullptr},
        {70, S::Ok, nullptr},
        {73, S::Back, nullptr},
        {76, S::Close, nullptr},
        {97, S::List, nullptr},
        {133, S::Label, "$"},
        {169, S::Label, "?"},
        // The company's leave and hand-over buttons.
        {226, S::Back, nullptr},
        {289, S::Send, nullptr},
        // Still cache 6: the chat page, the mail's new and reply, the
        // settings' game, sound and graphic pages.
        {2000, S::Hire, nullptr},
        {2003, S::Quests, nullptr},
        {2006, S::Mail, nullptr},
        {2009, S::Send, nullptr},
        {2018, S::Label, "G"},
        {2021, S::Label, "\u266A"},
        {2024, S::Label, "\u25A3"},
        {2027, S::Talk, nullptr},
        // The command controller's reply.
        {1000, S::Talk, nullptr},
    };
    return designs;
}

// Built once and returned by reference, like the list above. The first number may share an image
// with another: 8 and 31 both use 1114. Rows that share an image must agree in sign and text,
// since one picture serves them both.
const std::vector<CommandImage>& CommandImages()
{
    using S = ButtonSign;
    // Image numbers from 1100: their faces (3301 on) lie beyond the
    // windows' own.
    static const std::vector<CommandImage> images = {
        {126, 1100, S::Close, nullptr},
        {133, 1101, S::Talk, nullptr},
        {42, 1102, S::Battle, nullptr},
        {60, 1103, S::Buy, nullptr},
        {61, 1104, S::Sell, nullptr},
        {62, 1105, S::Deposit, nullptr},
        {63, 1106, S::Repair, nullptr},
        {64, 1107, S::Drinks, nullptr},
        {65, 1108, S::Quests, nullptr},
        {66, 1109, S::Supplies, nullptr},
        {67, 1110, S::Hire, nullptr},
        {68, 1111, S::SetSail, nullptr},
        {69, 1112, S::EnterPort, nullptr},
        {70, 1113, S::Duel, nullptr},
        {8, 1114, S::Mail, nullptr},
        {31, 1114, S::Mail, nullptr},
        {1, 1115, S::Label, "Pt"},
        {9, 1116, S::Label, "P+"},
        {12, 1117, S::Back, nullptr},
        {13, 1118, S::Cancel, nullptr},
        {19, 1119, S::Label, "Sh"},
        {25, 1120, S::Label, "Dy"},
        {27, 1121, S::Detail, nullptr},
        {28, 1122, S::Label, "Fr"},
        {29, 1123, S::Label, "Cp"},
        {30, 1124, S::Label, "#"},
        {32, 1125, S::List, nullptr},
        {33, 1126, S::Label, "GM"},
        {36, 1127, S::Label, "F1"},
        // The own-menu row: the party's, two of the player's own, the
        // diary's, the community's and the system's menus, and the field's
        // command.
        {2, 1128, S::Label, "It"},
        {3, 1129, S::Label, "Eq"},
        {4, 1130, S::Label, "Di"},
        {5, 1131, S::Label, "Co"},
        {6, 1132, S::Label, "\u2699"},
        {7, 1133, S::Label, "!"},
    };
    return images;
}

}  // namespace datagen
