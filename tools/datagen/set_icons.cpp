// Writer of the graphic sets' pictures that the glyphs, keys and faces of the
// interface art leave: frames, balloon, button faces, chat parts, marks,
// bars and plates.
#include "set_icons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "graphics.h"
#include "interface_art.h"

namespace datagen {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The first sprite of each nine-piece window brush.
constexpr int kCommonNinePieces[] = {0, 9, 18, 27, 36, 45, 54, 63, 72, 433, 451, 599, 634, 646};
// The command window's frame and the chat balloon's frame are nine-piece
// brushes too; the balloon's tail follows its frame.
constexpr int kCommandFrame = 98, kBalloonFrame = 343, kBalloonTail = 352;
// The default button face: three states of a left cap, a middle and a
// right cap.
constexpr int kKeyFaceFirst = 464, kKeyFaceLast = 472;
// Check box (empty, ticked, lit) and radio button (chosen, empty, lit).
constexpr int kCheckFirst = 353, kRadioFirst = 356;
// The chat window: the mode buttons (three states from each), the tab
// and filter buttons, the unread lamps and the tab and mode labels.
constexpr int kModeButtons[] = {359, 362, 365, 368, 371, 374, 380, 383};
constexpr const char* kModeLabels[] = {"Say", "Pty", "R1", "R2", "R3", "Com", "Whs", "GM"};
constexpr std::uint32_t kModeColours[] = {0xFF446688u, 0xFF338855u, 0xFF775599u, 0xFF775599u,
                                          0xFF775599u, 0xFF996633u, 0xFFAA4477u, 0xFF993333u};
constexpr int kLampFirst = 402, kLampLast = 411;
constexpr int kLabelFirst = 503;
constexpr const char* kChatLabels[] = {"All", "Pty", "Com", "Whs", "Say", "Whs", "GM"};

// Sprites stretched or tiled across a part: lines, gauges, bars, strips,
// cell frames, tracks. They keep their colour across the middle with a
// light top row and a shaded bottom row.
struct Range {
    int first, last;
};
constexpr Range kCommonBars[] = {{81, 97},   {107, 109}, {386, 386}, {442, 443}, {448, 450},
                                 {473, 475}, {524, 525}, {538, 541}, {587, 589}, {590, 598}};
constexpr Range kMainBars[] = {{0x3F, 0x41}, {204, 207}};

bool InRanges(const Range* ranges, std::size_t count, int sprite)
{
    return std::any_of(ranges, ranges + count,
                       [sprite](const Range& r) { return sprite >= r.first && sprite <= r.last; });
}

// The marks: items by kind, goods by type, states and status.
struct Mark {
    int first, last;
    ButtonSign sign;
};
constexpr Mark kCommonMarks[] = {
    {118, 118, ButtonSign::Star},   {134, 134, ButtonSign::Sack},    {135, 135, ButtonSign::Duel},
    {136, 136, ButtonSign::Coat},   {137, 137, ButtonSign::Hat},     {138, 138, ButtonSign::Boot},
    {139, 139, ButtonSign::Ring},   {140, 140, ButtonSign::Key},     {141, 141, ButtonSign::Map},
    {142, 142, ButtonSign::Purse},  {143, 145, ButtonSign::SetSail}, {147, 147, ButtonSign::Sack},
    {148, 148, ButtonSign::Hire},   {149, 149, ButtonSign::Mail},    {150, 150, ButtonSign::Detail},
    {152, 152, ButtonSign::Bottle}, {162, 162, ButtonSign::Book},    {163, 163, ButtonSign::Quests},
    {164, 164, ButtonSign::Gem},    {165, 165, ButtonSign::Cloth},   {166, 166, ButtonSign::Fish},
    {173, 173, ButtonSign::Repair}, {174, 174, ButtonSign::Cannon},  {175, 175, ButtonSign::Sail},
    {176, 176, ButtonSign::Flag},   {177, 177, ButtonSign::Deposit}, {178, 178, ButtonSign::EnterPort},
    {179, 180, ButtonSign::Cannon}, {186, 187, ButtonSign::Hire},    {188, 188, ButtonSign::Crate},
    {205, 205, ButtonSign::Hire},   {206, 206, ButtonSign::Star},    {207, 207, ButtonSign::Ok},
    {208, 208, ButtonSign::Next},   {209, 210, ButtonSign::Book},    {233, 234, ButtonSign::Star},
    {239, 239, ButtonSign::Ok},     {261, 261, ButtonSign::Purse},   {262, 262, ButtonSign::Back},
    {263, 263, ButtonSign::Book},   {264, 264, ButtonSign::Key},     {265, 270, ButtonSign::Hire},
    {271, 271, ButtonSign::Quests}, {280, 280, ButtonSign::SetSail}, {288, 288, ButtonSign::Next},
    {289, 289, ButtonSign::Star},   {608, 616, ButtonSign::Flag},    {621, 633, ButtonSign::Clock},
};
// The trade goods' types (211 on): the kinds of goods in turn.
constexpr ButtonSign kGoods[] = {ButtonSign::Sack,   ButtonSign::Crate, ButtonSign::Supplies, ButtonSign::Cloth,
                                 ButtonSign::Bottle, ButtonSign::Gem,   ButtonSign::Fish,     ButtonSign::Ingot,
                                 ButtonSign::Drinks, ButtonSign::Map,   ButtonSign::Ring};
constexpr int kGoodsFirst = 211, kGoodsLast = 232;
// The quest list's difficulty: a filled and a hollow star.
constexpr int kDifficultyFilled = 233, kDifficultyEmpty = 234;
// The main set's strip buttons (three states each): quick slots, the
// skill list, an item's use and the extra action.
constexpr Mark kMainMarks[] = {
    {0x2D, 0x32, ButtonSign::Book},
    {0x33, 0x38, ButtonSign::Grid},
    {0x39, 0x3B, ButtonSign::Bottle},
    {0x3C, 0x3E, ButtonSign::Star},
};

// Channels rounded to multiples of 0x11, which every texture format of the
// sets keeps unchanged.
std::uint32_t Even(std::uint32_t c)
{
    std::uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= ((((c >> shift) & 0xFF) + 8) / 0x11 * 0x11) << shift;
    return out;
}
std::uint32_t Darker(std::uint32_t c, float t) { return Even(Mix(c, kBlack, t)); }
// Every channel a step lighter (or darker), within 0 to 0xFF.
std::uint32_t Step(std::uint32_t c, int by)
{
    std::uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<std::uint32_t>(std::clamp(static_cast<int>((c >> shift) & 0xFF) + by, 0, 0xFF)) << shift;
    return out;
}
std::uint32_t Lighter(std::uint32_t c, float t) { return Even(Mix(c, kWhite, t)); }

// Light enough that dark marks read on it.
bool IsLight(std::uint32_t c)
{
    const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r * 3 + g * 6 + b > 1600;
}

// A plate: an outline, a light top-left edge, a shaded bottom-right edge
// and the fill.
void Plate(Canvas& c, std::uint32_t fill, std::uint32_t rim)
{
    const int w = c.Width(), h = c.Height();
    if (w < 4 || h < 4) {
        c.FillRect(0, 0, w, h, fill);
        c.FillRect(0, 0, w, 1, Lighter(fill, 0.4f));
        c.FillRect(0, h - 1, w, h, Darker(fill, 0.4f));
        return;
    }
    c.FillRect(0, 0, w, h, rim);
    c.FillRect(1, 1, w - 1, h - 1, Lighter(fill, 0.45f));
    c.FillRect(2, 2, w - 1, h - 1, Darker(fill, 0.4f));
    c.FillRect(2, 2, w - 2, h - 2, fill);
}

// The 16 x 16 design space scaled into the middle of the canvas, a margin
// of `margin` pixels around it.
void SignInside(Canvas& c, ButtonSign sign, int margin, int shift = 0)
{
    const float s = static_cast<float>(std::max(std::min(c.Width(), c.Height()) - 2 * margin, 4)) / 16.0f;
    const float x = (static_cast<float>(c.Width()) - 16.0f * s) / 2.0f + static_cast<float>(shift);
    const float y = (static_cast<float>(c.Height()) - 16.0f * s) / 2.0f + static_cast<float>(shift);
    DrawButtonSign(c, x, y, s, sign);
}

// The shapes of the plates without a mark of their own, one for each of
// ten neighbours in turn.
void Shape(Canvas& c, int which, std::uint32_t colour)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const float cx = w / 2.0f, cy = h / 2.0f, r = std::max(std::min(w, h) / 2.0f - 3.0f, 1.0f);
    using Points = std::vector<std::pair<float, float>>;
    switch (which % 10) {
    case 0: c.Disc(cx, cy, r, colour); break;
    case 1: c.Polygon(Points{{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}, colour); break;
    case 2: c.Polygon(Points{{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, colour); break;
    case 3: c.Polygon(Points{{cx - r, cy - r}, {cx + r, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, colour); break;
    case 4:
        c.Polygon(Points{{cx - r, cy - r / 3}, {cx + r, cy - r / 3}, {cx + r, cy + r / 3}, {cx - r, cy + r / 3}},
                  colour);
        c.Polygon(Points{{cx - r / 3, cy - r}, {cx + r / 3, cy - r}, {cx + r / 3, cy + r}, {cx - r / 3, cy + r}},
                  colour);
        break;
    case 5: c.Polygon(Points{{cx - r, cy - r}, {cx + r, cy - r}, {cx, cy + r}}, colour); break;
    case 6:
        c.Disc(cx, cy, r, colour);
        c.Disc(cx, cy, r * 0.5f, Darker(colour, 0.7f));
        break;
    case 7:
        c.Polygon(Points{{cx - r, cy - r}, {cx - r / 2, cy - r}, {cx + r, cy + r}, {cx + r / 2, cy + r}}, colour);
        c.Polygon(Points{{cx + r, cy - r}, {cx + r / 2, cy - r}, {cx - r, cy + r}, {cx - r / 2, cy + r}}, colour);
        break;
    case 8: c.Polygon(Points{{cx - r, cy}, {cx + r, cy - r}, {cx + r, cy + r}}, colour); break;
    default:
        c.Disc(cx - r / 1.6f, cy, r / 2.0f, colour);
        c.Disc(cx + r / 1.6f, cy, r / 2.0f, colour);
        break;
    }
}

// A nine-piece brush's piece: the rim runs along the piece's outer sides,
// a light line inside it; the corners carry a stud; the middle a faint
// weave in two tones.
void FramePiece(Canvas& c, int piece, std::uint32_t fill, std::uint32_t rim, bool rounded)
{
    const int w = c.Width(), h = c.Height();
    c.FillRect(0, 0, w, h, fill);
    const std::uint32_t light = Lighter(fill, 0.45f);
    const bool top = piece<3, bottom = piece> 5, left = piece % 3 == 0, right = piece % 3 == 2;
    if (piece == 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x % 8 == 2 && y % 8 == 2) c.FillRect(x, y, x + 1, y + 1, Step(fill, 0x11));
                if (x % 8 == 6 && y % 8 == 6) c.FillRect(x, y, x + 1, y + 1, Step(fill, -0x11));
            }
        return;
    }
    if (top) c.FillRect(0, 1, w, 2, light);
    if (bottom) c.FillRect(0, h - 2, w, h - 1, light);
    if (left) c.FillRect(1, 0, 2, h, light);
    if (right) c.FillRect(w - 2, 0, w - 1, h, light);
    if (top) c.FillRect(0, 0, w, 1, rim);
    if (bottom) c.FillRect(0, h - 1, w, h, rim);
    if (left) c.FillRect(0, 0, 1, h, rim);
    if (right) c.FillRect(w - 1, 0, w, h, rim);
    const bool corner = (top || bottom) && (left || right);
    if (!corner) {
        // A row of rivets along the edge.
        const std::uint32_t stud = Darker(fill, 0.3f);
        if (top || bottom)
            for (int x = 4; x < w; x += 8) c.FillRect(x, h / 2, x + 2, h / 2 + 1, stud);
        else
            for (int y = 4; y < h; y += 8) c.FillRect(w / 2, y, w / 2 + 1, y + 2, stud);
        return;
    }
    if (rounded) {
        // The outer corner pixel is cut away.
        const int x = left ? 0 : w - 1, y = top ? 0 : h - 1;
        c.FillRect(x, y, x + 1, y + 1, 0);
    }
    c.Disc(static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f,
           std::max(static_cast<float>(std::min(w, h)) / 5.0f, 1.0f), light);
}

void BalloonTail(Canvas& c)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Polygon({{0, 0}, {w, 0}, {w * 0.3f, h}}, 0xFF333333u);
    c.Polygon({{2, 0}, {w - 3, 0}, {w * 0.3f + 0.5f, h - 2.5f}}, 0xFFEEEEDDu);
}

// A slice of the default button face: state 0 normal, 1 pushed, 2 lit;
// slice 0 the left cap, 1 the middle, 2 the right cap.
void KeySlice(Canvas& c, int state, int slice)
{
    static constexpr std::uint32_t kFaces[3] = {0xFF334466u, 0xFF223344u, 0xFF556699u};
    const std::uint32_t face = kFaces[state % 3], rim = state == 2 ? 0xFFFFDD66u : 0xFF111122u;
    const int w = c.Width(), h = c.Height();
    c.FillRect(0, 0, w, h, face);
    c.FillRect(0, 1, w, 2, Lighter(face, state == 1 ? 0.1f : 0.35f));
    c.FillRect(0, h - 2, w, h - 1, Darker(face, 0.35f));
    c.FillRect(0, 0, w, 1, rim);
    c.FillRect(0, h - 1, w, h, rim);
    if (slice == 0) {
        c.FillRect(1, 1, 2, h - 1, Lighter(face, 0.35f));
        c.FillRect(0, 0, 1, h, rim);
        c.FillRect(0, 0, 1, 1, 0);
        c.FillRect(0, h - 1, 1, h, 0);
    }
    if (slice == 2) {
        c.FillRect(w - 2, 1, w - 1, h - 1, Darker(face, 0.35f));
        c.FillRect(w - 1, 0, w, h, rim);
        c.FillRect(w - 1, 0, w, 1, 0);
        c.FillRect(w - 1, h - 1, w, h, 0);
    }
    if (slice == 1) {
        // A faint line of the key's grain along the middle.
        c.FillRect(0, h / 2, w, h / 2 + 1, Lighter(face, 0.06f));
    }
}

// Check box and radio button: 0 empty, 1 chosen, 2 lit.
void Choice(Canvas& c, bool radio, int state)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const std::uint32_t rim = state == 2 ? 0xFFFFDD66u : 0xFF111111u, face = 0xFFEEEEDDu;
    if (radio) {
        c.Disc(w / 2, h / 2, std::min(w, h) / 2 - 0.5f, rim);
        c.Disc(w / 2, h / 2, std::min(w, h) / 2 - 2.0f, face);
        if (state == 1) c.Disc(w / 2, h / 2, std::min(w, h) / 4, 0xFF224488u);
        return;
    }
    c.FillRect(1, 1, c.Width() - 1, c.Height() - 1, rim);
    c.FillRect(3, 3, c.Width() - 3, c.Height() - 3, face);
    if (state == 1) {
        const float s = (std::min(w, h) - 6.0f) / 16.0f;
        c.Polygon({{3 + 1 * s, 3 + 9 * s},
                   {3 + 4 * s, 3 + 6 * s},
                   {3 + 7 * s, 3 + 9 * s},
                   {3 + 13 * s, 3 + 2 * s},
                   {3 + 16 * s, 3 + 5 * s},
                   {3 + 7 * s, 3 + 15 * s}},
                  0xFF228844u);
    }
}

// A plate with its text, for the chat's tab and mode labels.
void Label(Canvas& c, std::uint32_t fill, const char* text, int state)
{
    const std::uint32_t plate = state == 1 ? Darker(fill, 0.35f) : state == 2 ? Lighter(fill, 0.3f) : fill;
    Plate(c, plate, state == 2 ? 0xFFFFDD66u : 0xFF111111u);
    const int shift = state == 1 ? 1 : 0;
    c.CentredText(shift, shift, c.Width() + shift, c.Height() + shift, text, kWhite, 1, kBlack);
}

void Lamp(Canvas& c, bool flash)
{
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const float r = std::min(w, h) / 2.0f - 1.0f;
    c.Disc(w / 2, h / 2, r + 1.0f, 0xFF222222u);
    c.Disc(w / 2, h / 2, r, flash ? 0xFFFFEE55u : 0xFFCC8822u);
    c.Disc(w / 2 - r / 3, h / 2 - r / 3, std::max(r / 3, 1.0f), 0xFFFFFFDDu);
}

// A bar's look: its colour across the middle, light along the top, shaded
// along the bottom, an outline when it is big enough.
void Bar(Canvas& c, std::uint32_t fill)
{
    const int w = c.Width(), h = c.Height();
    c.FillRect(0, 0, w, h, fill);
    if (h >= 3) {
        c.FillRect(0, 0, w, 1, Lighter(fill, 0.4f));
        c.FillRect(0, h - 1, w, h, Darker(fill, 0.4f));
    } else if (w >= 3) {
        c.FillRect(0, 0, 1, h, Lighter(fill, 0.4f));
        c.FillRect(w - 1, 0, w, h, Darker(fill, 0.4f));
    }
    if (w >= 8 && h >= 8) {
        // A sheen just above the shaded bottom row.
        c.FillRect(1, h - 3, w - 1, h - 2, Lighter(fill, 0.15f));
    }
}

void Star(Canvas& c, float cx, float cy, float r, std::uint32_t colour)
{
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k < 10; ++k) {
        const float a = static_cast<float>(k) * 0.6283185f - 1.5707963f, d = k % 2 == 0 ? r : r * 0.45f;
        points.emplace_back(cx + d * std::cos(a), cy + d * std::sin(a));
    }
    c.Polygon(points, colour);
}

const Mark* FindMark(const Mark* marks, std::size_t count, int sprite)
{
    for (std::size_t i = 0; i < count; ++i)
        if (sprite >= marks[i].first && sprite <= marks[i].last) return &marks[i];
    return nullptr;
}

}  // namespace

bool CommonNinePiece(int sprite, int& group, int& piece)
{
    for (std::size_t g = 0; g < std::size(kCommonNinePieces); ++g)
        if (sprite >= kCommonNinePieces[g] && sprite < kCommonNinePieces[g] + 9) {
            group = static_cast<int>(g);
            piece = sprite - kCommonNinePieces[g];
            return true;
        }
    return false;
}

const char* SetSpriteKind(int set, int sprite)
{
    int group = 0, piece = 0;
    if (set == 0) {
        if (IsClearSprite(set, sprite)) return "clear";
        if (CommonNinePiece(sprite, group, piece) || (sprite >= kCommandFrame && sprite < kCommandFrame + 9))
            return "frame";
        if (sprite >= kBalloonFrame && sprite <= kBalloonTail) return "balloon";
        if (sprite >= kKeyFaceFirst && sprite <= kKeyFaceLast) return "key";
        if (sprite >= kCheckFirst && sprite < kRadioFirst + 3) return "check";
        if (std::any_of(std::begin(kModeButtons), std::end(kModeButtons),
                        [sprite](int first) { return sprite >= first && sprite < first + 3; }) ||
            (sprite >= 387 && sprite <= 391) || (sprite >= kLampFirst && sprite <= kLampLast) ||
            (sprite >= kLabelFirst && sprite < kLabelFirst + static_cast<int>(std::size(kChatLabels))))
            return "chat";
        if (FindMark(kCommonMarks, std::size(kCommonMarks), sprite) || (sprite >= kGoodsFirst && sprite <= kGoodsLast))
            return "mark";
        if (InRanges(kCommonBars, std::size(kCommonBars), sprite)) return "bar";
        if (IsDiscSprite(set, sprite)) return "disc";
    }
    if (set == 2) {
        if (FindMark(kMainMarks, std::size(kMainMarks), sprite)) return "mark";
        if (InRanges(kMainBars, std::size(kMainBars), sprite)) return "bar";
    }
    return "icon";
}

void DrawSetSprite(int set, int sprite, int width, int height, std::uint32_t base, Canvas& out)
{
    out = Canvas(width, height, 0);
    const std::string kind = SetSpriteKind(set, sprite);
    const std::uint32_t rim = Darker(base, 0.55f);
    if (kind == "clear") return;
    if (kind == "frame") {
        int group = 0, piece = sprite - kCommandFrame;
        CommonNinePiece(sprite, group, piece);
        FramePiece(out, piece, base, rim, true);
        return;
    }
    if (kind == "balloon") {
        if (sprite == kBalloonTail)
            BalloonTail(out);
        else
            FramePiece(out, sprite - kBalloonFrame, 0xFFEEEEDDu, 0xFF333333u, true);
        return;
    }
    if (kind == "key") {
        KeySlice(out, (sprite - kKeyFaceFirst) / 3, (sprite - kKeyFaceFirst) % 3);
        return;
    }
    if (kind == "check") {
        const bool radio = sprite >= kRadioFirst;
        // The radio's first graphic is its chosen look, the second its empty one.
        static constexpr int kRadioStates[3] = {1, 0, 2};
        Choice(out, radio, radio ? kRadioStates[sprite - kRadioFirst] : sprite - kCheckFirst);
        return;
    }
    if (kind == "chat") {
        for (std::size_t m = 0; m < std::size(kModeButtons); ++m)
            if (sprite >= kModeButtons[m] && sprite < kModeButtons[m] + 3) {
                Label(out, kModeColours[m], kModeLabels[m], sprite - kModeButtons[m]);
                return;
            }
        if (sprite >= kLampFirst && sprite <= kLampLast) {
            Lamp(out, (sprite - kLampFirst) % 2 == 1);
            return;
        }
        if (sprite >= kLabelFirst) {
            out.CentredText(0, 0, width, height, kChatLabels[sprite - kLabelFirst], kWhite, 1, kBlack);
            return;
        }
        // The tab menu's button (387 to 389) and the filter's (390, 391).
        const int state = sprite <= 389 ? sprite - 387 : sprite - 390;
        Plate(out, state == 1 ? Darker(0xFF445577u, 0.35f) : 0xFF445577u, 0xFF111111u);
        SignInside(out, sprite <= 389 ? ButtonSign::Down : ButtonSign::Funnel, 3, state == 1 ? 1 : 0);
        return;
    }
    if (kind == "bar") {
        Bar(out, base);
        return;
    }
    if (kind == "disc") {
        const float w = static_cast<float>(width), h = static_cast<float>(height), r = std::min(w, h) / 2.0f;
        out.Disc(w / 2, h / 2, r, rim);
        out.Disc(w / 2, h / 2, r - 1.0f, base);
        out.Disc(w / 2 - r / 3, h / 2 - r / 3, std::max(r / 4, 1.0f), Lighter(base, 0.5f));
        return;
    }
    if (set == 0 && (sprite == kDifficultyFilled || sprite == kDifficultyEmpty)) {
        // The difficulty's stars stand 20 pixels apart: a star in the first
        // 16 x 16 pixels, filled in the sprite's colour or hollow, on a clear
        // ground.
        Star(out, 8.0f, 8.0f, 8.0f, rim);
        Star(out, 8.0f, 8.0f, 6.0f, base);
        if (sprite == kDifficultyEmpty) Star(out, 8.0f, 8.5f, 2.5f, rim);
        return;
    }
    Plate(out, base, rim);
    if (kind == "mark") {
        const Mark* mark = set == 0 ? FindMark(kCommonMarks, std::size(kCommonMarks), sprite)
                                    : FindMark(kMainMarks, std::size(kMainMarks), sprite);
        ButtonSign sign = mark ? mark->sign : kGoods[(sprite - kGoodsFirst) % std::size(kGoods)];
        // Three states a button of the main set's strip: pushed a pixel
        // down, lit with a light rim.
        const int state = set == 2 && mark ? (sprite - mark->first) % 3 : 0;
        if (state == 2) Plate(out, Lighter(base, 0.3f), 0xFFFFDD66u);
        if (state == 1) Plate(out, Darker(base, 0.35f), rim);
        SignInside(out, sign, 2, state == 1 ? 1 : 0);
        return;
    }
    if (width >= 6 && height >= 6) Shape(out, sprite, IsLight(base) ? Darker(base, 0.65f) : Lighter(base, 0.75f));
}

}  // namespace datagen
