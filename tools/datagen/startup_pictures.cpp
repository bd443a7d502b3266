/*
 * Paints the start-up pictures with plain shapes: two background scenes, the logo, the menu
 * buttons and the lines of text. Each scene is painted from back to front, so the order of the
 * drawing calls decides what covers what. StartupPictureSprites gives the place of each drawn
 * sprite in the two textures, and StartupTextures must paint at those same places; the remaining
 * sprites get plain cells in the second texture. StartupBackgroundTile cuts a scene into tiles
 * from pictures kept after the first call.
 */
#include "startup_pictures.h"

#include <algorithm>
#include <cmath>

#include "graphics.h"
#include "set_icons.h"

namespace datagen {
namespace {

using Points = std::vector<std::pair<float, float>>;

// The logo is wider than its first sprite, so it is split at x = 512 into parts of 512 and 256
// pixels.
constexpr int kLogoWidth = 768, kLogoHeight = 176;
constexpr int kBackgroundWidth = 512, kBackgroundHeight = 384;

// A fixed scatter of numbers for stars, glitter and wave strokes.
std::uint32_t Hash(std::uint32_t n)
{
    // The same input gives the same number, so the pictures come out alike on each run; unsigned
    // overflow simply wraps. Hash(0) is 0. Callers add offsets such as 500 or 1000 so that a
    // stroke's x and y come from different inputs.
    n ^= n >> 16;
    n *= 0x7FEB352Du;
    n ^= n >> 15;
    n *= 0x846CA68Bu;
    n ^= n >> 16;
    return n;
}

// Rows y0 to y1 (excluded) graded from c0 to c1.
void Rows(Canvas& c, int y0, int y1, std::uint32_t c0, std::uint32_t c1)
{
    for (int y = y0; y < y1; ++y) {
        // The last row gets t = 1 and so reaches the end colour; the lower bound of 1 avoids
        // dividing by zero when there is a single row.
        const float t = static_cast<float>(y - y0) / static_cast<float>(std::max(1, y1 - y0 - 1));
        c.FillRect(0, y, c.Width(), y + 1, Mix(c0, c1, t));
    }
}

Points Moved(const Points& points, float x, float y, float scale, bool mirror = false)
{
    Points out;
    // Mirroring comes before scaling and shifting, so a shape flips about its own origin and stays
    // at its place.
    for (const auto& [px, py] : points) out.emplace_back(x + (mirror ? -px : px) * scale, y + py * scale);
    return out;
}

// A three-masted ship seen from the side, bow to the left, its waterline at
// y; one unit is `scale` pixels, the hull 100 units long.
void Ship(Canvas& c, float x, float y, float scale, std::uint32_t hull, std::uint32_t sails)
{
    // Shape coordinates have y growing downward and 0 at the waterline, so the parts above the
    // water are negative.
    const Points body = {{-50, -12}, {-40, 4}, {38, 4}, {46, -12}, {50, -28}, {34, -28}, {32, -17}, {-22, -15}};
    c.Polygon(Moved(body, x, y, scale), hull);
    c.Polygon(Moved({{-50, -13}, {-74, -27}, {-73, -29}, {-46, -16}}, x, y, scale), hull);
    const struct {
        float at, top, width;
    } masts[3] = {{-24, -92, 30}, {2, -108, 36}, {27, -82, 26}};
    for (const auto& m : masts) {
        c.Polygon(
            Moved({{m.at - 1.2f, -15}, {m.at + 1.2f, -15}, {m.at + 1.2f, m.top}, {m.at - 1.2f, m.top}}, x, y, scale),
            hull);
        // Square sails one over the other, bellied a little, and a pennant.
        const float span = -15 - m.top - 6;
        for (int k = 0; k < 3; ++k) {
            const float top = m.top + 4 + span * static_cast<float>(k) / 3.0f, bottom = top + span / 3.0f - 3;
            // Each sail is wider than the one above: 0.7, 0.85 and 1.0 of the mast's half width.
            const float half = m.width / 2 * (0.7f + 0.15f * static_cast<float>(k));
            c.Polygon(Moved({{m.at - half, top},
                             {m.at + half, top},
                             {m.at + half * 1.08f, bottom - 2},
                             {m.at, bottom + 1},
                             {m.at - half * 1.08f, bottom - 2}},
                            x, y, scale),
                      sails);
        }
        c.Polygon(Moved({{m.at, m.top}, {m.at + 12, m.top + 2}, {m.at, m.top + 4}}, x, y, scale), hull);
    }
    // The jib from the bowsprit to the fore mast.
    c.Polygon(Moved({{-71, -28}, {-26, -86}, {-27, -30}}, x, y, scale), sails);
}

void Gull(Canvas& c, float x, float y, float size, std::uint32_t colour)
{
    // A shallow V of four points, a quarter of the size thick in the middle and pointed at the
    // wing tips.
    c.Polygon({{x - size, y - size * 0.3f}, {x, y + size * 0.2f}, {x + size, y - size * 0.3f}, {x, y - size * 0.05f}},
              colour);
}

// The title's sea at sunset with a ship under full sail.
Canvas SunsetSea()
{
    Canvas c(kBackgroundWidth, kBackgroundHeight, 0xFF000000u);
    constexpr int horizon = 236;
    // Each band starts with the colour the one above ended on, so no seam shows in the sky.
    Rows(c, 0, 130, 0xFF142451u, 0xFF6B3F78u);
    Rows(c, 130, 200, 0xFF6B3F78u, 0xFFD9706Bu);
    Rows(c, 200, horizon, 0xFFD9706Bu, 0xFFF7B765u);
    // The sun low over the sea with its glow.
    for (int r = 70; r > 24; r -= 6) c.Disc(150, 226, static_cast<float>(r), 0x18FFD890u);
    c.Disc(150, 226, 22, 0xFFFFE6A8u);
    // Thin clouds across the sun.
    for (int k = 0; k < 5; ++k) {
        const int cy = 150 + k * 14, cx = static_cast<int>(Hash(static_cast<std::uint32_t>(k)) % 300);
        c.FillRect(cx, cy, cx + 120 + k * 20, cy + 3, 0x50F4A38Au);
        c.FillRect(cx + 30, cy + 3, cx + 90 + k * 20, cy + 5, 0x40F4A38Au);
    }
    // Far islands on the horizon.
    c.Polygon({{0, horizon}, {0, horizon - 10}, {30, horizon - 16}, {70, horizon - 9}, {110, horizon}}, 0xFF4A3656u);
    c.Polygon({{250, horizon}, {275, horizon - 7}, {300, horizon - 5}, {330, horizon}}, 0xFF55395Cu);
    // The sea, its glitter under the sun and the waves.
    Rows(c, horizon, kBackgroundHeight, 0xFF355A7Eu, 0xFF0A1833u);
    for (std::uint32_t k = 0; k < 90; ++k) {
        const int y = horizon + 2 + static_cast<int>(Hash(k) % 120);
        // Spreads the glitter around x = 150, under the sun, and wider toward the viewer: two rows
        // below the horizon it starts within about 11 pixels to either side, and 121 rows below
        // within about 90. Moving the sun means changing this 150 too.
        const int spread = 10 + (y - horizon) * 2 / 3,
                  x = 150 + static_cast<int>(Hash(k + 500) % 200) * spread / 100 - spread;
        c.FillRect(x, y, x + 4 + (y - horizon) / 10, y + 1, 0xC0FFD8A0u);
    }
    for (std::uint32_t k = 0; k < 260; ++k) {
        const int y = horizon + 4 + static_cast<int>(Hash(k + 1000) % 148);
        // Strokes grow longer with the distance below the horizon, which gives the sea its depth.
        const int x = static_cast<int>(Hash(k + 2000) % kBackgroundWidth), w = 3 + (y - horizon) / 8;
        c.FillRect(x, y, x + w, y + 1, k % 2 ? 0x40A8D0F0u : 0x60051020u);
    }
    Ship(c, 392, 306, 1.05f, 0xFF1A1424u, 0xFF2E2438u);
    // The ship's wake and a few gulls.
    for (int k = 0; k < 6; ++k) c.FillRect(440 + k * 9, 309 + k, 452 + k * 12, 310 + k, 0x70D0E0F0u);
    Gull(c, 96, 92, 6, 0xFF2A1E36u);
    Gull(c, 118, 104, 4, 0xFF2A1E36u);
    Gull(c, 300, 70, 5, 0xFF2A1E36u);
    return c;
}

// The login road's harbour at night: stars, the moon, a lighthouse on the
// point and a ship at anchor.
Canvas HarbourAtNight()
{
    Canvas c(kBackgroundWidth, kBackgroundHeight, 0xFF000000u);
    constexpr int horizon = 246;
    Rows(c, 0, horizon, 0xFF040A1Cu, 0xFF1E3C66u);
    for (std::uint32_t k = 0; k < 140; ++k) {
        const int x = static_cast<int>(Hash(k + 3000) % kBackgroundWidth);
        // Keeps the stars at least 60 rows above the horizon.
        const int y = static_cast<int>(Hash(k + 4000) % (horizon - 60));
        // The alpha runs from 0x60 to 0xFE and so fits the top byte after the shift. Every seventh
        // star is two pixels wide and high.
        const std::uint32_t bright = 0x60 + Hash(k + 5000) % 0x9F;
        c.FillRect(x, y, x + 1 + static_cast<int>(k % 7 == 0), y + 1 + static_cast<int>(k % 7 == 0),
                   bright << 24 | 0xFFFFFFu);
    }
    for (int r = 44; r > 18; r -= 6) c.Disc(392, 66, static_cast<float>(r), 0x10C8DCFFu);
    c.Disc(392, 66, 17, 0xFFF2F0DCu);
    c.Disc(386, 61, 4, 0xFFD8D6C4u);
    c.Disc(398, 72, 3, 0xFFD8D6C4u);
    // The point with its lighthouse and the beam of its lamp.
    c.Polygon({{0, horizon + 30},
               {0, horizon - 40},
               {40, horizon - 48},
               {96, horizon - 30},
               {150, horizon - 8},
               {190, horizon + 10}},
              0xFF0B1220u);
    c.Polygon({{52, horizon - 46}, {64, horizon - 46}, {62, horizon - 112}, {54, horizon - 112}}, 0xFFD8D0C0u);
    // Four bands of 6 rows, 16 apart; the last ends at horizon - 46, the foot of the tower.
    for (int k = 0; k < 4; ++k) c.FillRect(53, horizon - 100 + k * 16, 64, horizon - 94 + k * 16, 0xFF9A3028u);
    c.FillRect(51, horizon - 122, 66, horizon - 112, 0xFF1A1A22u);
    // The beam starts at the lamp's centre, (58, horizon - 118), and widens to 40 pixels at x =
    // 250. The glow and the lamp below use the same point.
    c.Polygon({{58, horizon - 118}, {250, horizon - 160}, {250, horizon - 120}}, 0x24FFF2B0u);
    for (int r = 26; r > 6; r -= 5) c.Disc(58, horizon - 118, static_cast<float>(r), 0x22FFE890u);
    c.Disc(58, horizon - 118, 5, 0xFFFFF6C8u);
    // The sea, the moon's path on it and the waves.
    Rows(c, horizon, kBackgroundHeight, 0xFF1A3658u, 0xFF030914u);
    for (std::uint32_t k = 0; k < 80; ++k) {
        const int y = horizon + 2 + static_cast<int>(Hash(k + 6000) % 130);
        // Starts around x = 392, below the moon, and drifts left by one pixel for every six rows
        // down.
        const int x = 392 + static_cast<int>(Hash(k + 7000) % 60) - 30 - (y - horizon) / 6;
        c.FillRect(x, y, x + 3 + (y - horizon) / 12, y + 1, 0xA0E8ECF4u);
    }
    for (std::uint32_t k = 0; k < 220; ++k) {
        const int y = horizon + 4 + static_cast<int>(Hash(k + 8000) % 136);
        const int x = static_cast<int>(Hash(k + 9000) % kBackgroundWidth), w = 3 + (y - horizon) / 8;
        c.FillRect(x, y, x + w, y + 1, k % 2 ? 0x3088A8D0u : 0x50000000u);
    }
    Ship(c, 300, 300, 0.9f, 0xFF080C16u, 0xFF141C2Cu);
    // Lit stern windows.
    for (int k = 0; k < 3; ++k) c.FillRect(330 + k * 5, 283, 333 + k * 5, 286, 0xFFFFD070u);
    return c;
}

// The title logo over both its sprites: the name and the line under it.
Canvas Logo()
{
    Canvas c(kLogoWidth, kLogoHeight, 0);
    const std::string name = "RyOnline";
    constexpr int scale = 6;
    const int x = (kLogoWidth - TextWidth(name) * scale) / 2, y = 10;
    // Nine dark copies, shifted by -3, 0 and 3 pixels each way, make the outline; the gold name
    // then covers their middle.
    for (int dy = -3; dy <= 3; dy += 3)
        for (int dx = -3; dx <= 3; dx += 3) c.Text(x + dx, y + dy, name, 0xFF1A0E04u, scale);
    c.Text(x, y, name, 0xFFF2C65Au, scale);
    // A lighter band over the letters' upper half.
    for (int py = y; py < y + 8 * scale; ++py)
        for (int px = x; px < x + TextWidth(name) * scale; ++px)
            if (c.At(px, py) == 0xFFF2C65Au) c.Blend(px, py, 0x60FFF4C8u);
    const std::string motto = "Age of Sail";
    const int mx = (kLogoWidth - TextWidth(motto) * 2) / 2, my = y + 16 * scale + 8;
    c.Text(mx, my, motto, 0xFFFFF4D0u, 2, 0xC0000000u);
    // The two rules are each 134 pixels long and end 16 pixels from the motto, so they stay even
    // if its text changes.
    c.FillRect(mx - 150, my + 15, mx - 16, my + 18, 0xFFC9A24Au);
    c.FillRect(mx + TextWidth(motto) * 2 + 16, my + 15, mx + TextWidth(motto) * 2 + 150, my + 18, 0xFFC9A24Au);
    return c;
}

// A start-menu button: state 0 normal, 1 hovered, 2 pressed.
void MenuButton(Canvas& c, int x, int y, int index, int state)
{
    static const std::uint32_t kTop[3] = {0xFF2C5C8Au, 0xFF3F7EB8u, 0xFF163050u};
    static const std::uint32_t kBottom[3] = {0xFF173A5Cu, 0xFF24527Eu, 0xFF0E2034u};
    const int w = kStartMenuButtonWidth, h = kStartMenuButtonHeight;
    c.FillRect(x, y, x + w, y + h, 0xFF2A1808u);
    for (int row = 1; row < h - 1; ++row)
        c.FillRect(x + 1, y + row, x + w - 1, y + row + 1,
                   Mix(kTop[state], kBottom[state], static_cast<float>(row) / static_cast<float>(h - 2)));
    // A gold line inside the border and a highlight along the top.
    const std::uint32_t gold = state == 1 ? 0xFFF0CC6Au : 0xFFB8903Cu;
    c.FillRect(x + 2, y + 2, x + w - 2, y + 3, gold);
    c.FillRect(x + 2, y + h - 3, x + w - 2, y + h - 2, gold);
    c.FillRect(x + 2, y + 2, x + 3, y + h - 2, gold);
    c.FillRect(x + w - 3, y + 2, x + w - 2, y + h - 2, gold);
    c.FillRect(x + 3, y + 3, x + w - 3, y + 4, 0x40FFFFFFu);
    // A pressed button moves its icon and label one pixel right and down and dims them, while the
    // frame stays put.
    const int shift = state == 2 ? 1 : 0;
    const std::uint32_t ink = state == 2 ? 0xFFD8C898u : kStartMenuLabelColour;
    // The icon at the left: play, a star for the credits, a cross to quit.
    const int middle = y + h / 2 + shift;
    const float ix = static_cast<float>(x + 26 + shift), iy = static_cast<float>(middle);
    if (index == 0) c.Polygon({{ix - 6, iy - 8}, {ix + 8, iy}, {ix - 6, iy + 8}}, ink);
    if (index == 1) {
        Points star;
        for (int k = 0; k < 10; ++k) {
            // Steps of 36 degrees from straight up, since y grows downward; the radius alternates
            // between 9 and 3.6 to give five points.
            const float a = static_cast<float>(k) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
            const float r = k % 2 ? 3.6f : 9.0f;
            star.emplace_back(ix + r * std::cos(a), iy + r * std::sin(a));
        }
        c.Polygon(star, ink);
    }
    if (index == 2) {
        c.Polygon({{ix - 8, iy - 6}, {ix - 6, iy - 8}, {ix + 8, iy + 6}, {ix + 6, iy + 8}}, ink);
        c.Polygon({{ix + 6, iy - 8}, {ix + 8, iy - 6}, {ix - 6, iy + 8}, {ix - 8, iy + 6}}, ink);
    }
    // The label, bold: drawn twice a pixel apart.
    const std::string label = kStartMenuButtons[index].label;
    // The 1 taken off makes room for the second, shifted copy, so the bold label is still centred.
    const int tx = x + (w - TextWidth(label) - 1) / 2 + shift, ty = y + (h - kFontPixels) / 2 + shift;
    c.Text(tx + 1, ty + 1, label, 0xC0000000u);
    c.Text(tx + 2, ty + 1, label, 0xC0000000u);
    c.Text(tx, ty, label, ink);
    c.Text(tx + 1, ty, label, ink);
}

}  // namespace

const std::vector<StartupSprite>& StartupPictureSprites()
{
    // Built on the first call and then shared, so the reference stays valid for later callers.
    static const std::vector<StartupSprite> sprites = [] {
        // The fields are the sprite, its texture, then x, y, width and height. These rectangles
        // have to agree with what StartupTextures paints.
        std::vector<StartupSprite> out = {{0, 0, 0, 0, 512, kLogoHeight}, {1, 1, 0, 0, 256, kLogoHeight}};
        // Nine button pictures stacked below the logo. They must end by row 464, where sprite 12
        // begins, which allows a button height of at most (464 - 176) / 9 = 32.
        for (int s = 3; s <= 11; ++s)
            out.push_back({s, 0, 0, kLogoHeight + (s - 3) * kStartMenuButtonHeight, kStartMenuButtonWidth,
                           kStartMenuButtonHeight});
        out.push_back({12, 0, 0, 464, 512, 16});
        out.push_back({14, 0, 0, 480, 256, 24});
        return out;
    }();
    return sprites;
}

std::vector<Canvas> StartupTextures(int sprites)
{
    std::vector<Canvas> out(2, Canvas(kStartupTextureSize, kStartupTextureSize, 0));
    const Canvas logo = Logo();
    // The last four numbers are the part of the logo taken: columns 0 to 512 here, and 512 to 768
    // for the second texture.
    logo.CopyTo(out[0], 0, 0, 0, 0, 512, kLogoHeight);
    logo.CopyTo(out[1], 0, 0, 512, 0, kLogoWidth, kLogoHeight);
    for (int index = 0; index < 3; ++index)
        for (int state = 0; state < 3; ++state) {
            // A button's three states are consecutive sprites. First sprite 3 in state 2 gives
            // sprite 5, two button heights below the logo, as in the sprite table.
            const int sprite = kStartMenuButtons[index].firstSprite + state;
            MenuButton(out[0], 0, kLogoHeight + (sprite - 3) * kStartMenuButtonHeight, index, state);
        }
    out[0].CentredText(0, 464, 512, 480, "Generated data tree - a client for Linux", 0xFFE0DCD0u, 1, 0xC0000000u);
    // The prompt on a dark plate with a gold rim, readable over any sky.
    out[0].FillRect(0, 480, 256, 504, 0xA0C9A24Au);
    out[0].FillRect(1, 481, 255, 503, 0x90101828u);
    out[0].CentredText(0, 480, 256, 504, "Click or press a key", 0xFFFFFFFFu, 1, 0xC0000000u);
    // The other sprites: cells of their own colour.
    int cell = 0;
    for (int s = 0; s < sprites; ++s) {
        bool drawn = false;
        // Sprites in the table already have their picture and are passed over. The cell number
        // counts only the others, so the cells follow one another without holes.
        for (const StartupSprite& p : StartupPictureSprites()) drawn = drawn || p.sprite == s;
        if (drawn) continue;
        // Sixteen cells to a row, 32 pixels apart both ways: cell 17 lies at x = 32, one row down.
        // Each picture fills only the upper 16 rows of its cell.
        const int x = cell % 16 * 32, y = kStartupCellTop + cell / 16 * 32;
        Canvas picture(32, 16);
        DrawSetSprite(1, s, 32, 16, SpriteColour(1, s), picture);
        picture.CopyTo(out[1], x, y, 0, 0, 32, 16);
        ++cell;
    }
    return out;
}

// Paints the whole scene anew on each call; any kind other than 0 gives the harbour.
Canvas StartupBackground(int kind) { return kind == 0 ? SunsetSea() : HarbourAtNight(); }

std::vector<std::uint32_t> StartupBackgroundTile(int kind, int tile)
{
    // Both scenes are painted on the first call and kept, so cutting further tiles costs only a
    // copy.
    static const Canvas pictures[2] = {StartupBackground(0), StartupBackground(1)};
    const Canvas& picture = pictures[kind == 0 ? 0 : 1];
    Canvas part(kBackgroundTile, kBackgroundTile);
    // Tiles are numbered along rows of four: tile 6 is column 2 of row 1, counted from 0.
    const int x = tile % 4 * kBackgroundTile, y = tile / 4 * kBackgroundTile;
    picture.CopyTo(part, 0, 0, x, y, x + kBackgroundTile, y + kBackgroundTile);
    return part.Pixels();
}

}  // namespace datagen
