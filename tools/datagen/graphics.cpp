// Generator writer for the graphic sets, the still caches and the cursors.
#include "graphics.h"
#include "recipe_data.h"

#include "circle_data.h"
#include "trade_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "card_stills.h"
#include "data/datapath.h"
#include "interface_art.h"
#include "picture.h"
#include "set_icons.h"
#include "startup_pictures.h"

namespace datagen {
namespace {

constexpr int kTextureWidth = 256, kTextureHeight = 512;
constexpr int kCell = 32, kColumns = kTextureWidth / kCell, kPerTexture = 128;

void AppendFloat(Bytes& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    AppendU32(out, v);
}

struct SizeRule {
    int first, last, width, height;
};
// The sizes the interface relies on; every other sprite is 32 x 16.
constexpr SizeRule kCommonSizes[] = {
    {81, 81, 8, 4},
    {82, 82, 8, 8},
    {83, 83, 8, 4},
    {84, 84, 2, 8},
    {85, 85, 8, 8},
    {86, 86, 2, 8},
    {87, 87, 4, 8},
    {88, 88, 8, 8},
    {89, 89, 4, 8},
    {90, 96, 4, 6},
    {97, 97, 4, 4},
    {318, 337, 8, 16},
    {338, 338, 4, 16},
    {339, 339, 8, 16},
    {340, 340, 8, 16},
    {341, 342, 16, 16},
    {448, 448, 16, 20},
    {449, 449, 8, 20},
    {450, 450, 16, 20},
    // The check box's and the radio button's looks.
    {353, 358, 16, 16},
    // The default button face's caps and middle, three looks.
    {464, 472, 8, 24},
    {526, 535, 6, 12},
    {536, 536, 4, 12},
    {537, 537, 6, 12},
    {598, 598, 32, 16},
    {646, 654, 32, 32},
    // The calculator's keys: the digits and the double zero square, the
    // wide zero and the OK, cancel, back and maximum keys wider.
    {542, 544, 32, 24},
    {545, 571, 24, 24},
    {572, 583, 32, 24},
    {584, 586, 24, 24},
};
// The title band's graphic fills a texture of its own (the last of the
// common set), across which the band repeats it.
constexpr int kTitleBand = 598, kTitleBandTexture = 15;

}  // namespace

Bytes MakeGraphicSetContent(const std::vector<GraphicSprite>& sprites, const std::vector<GraphicBlock>& blocks)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(sprites.size()));
    AppendU32(out, 0);
    AppendU32(out, static_cast<std::uint32_t>(12 + 28 * sprites.size()));
    for (const GraphicSprite& s : sprites) {
        AppendU32(out, static_cast<std::uint32_t>(s.element));
        AppendFloat(out, s.left);
        AppendFloat(out, s.top);
        AppendFloat(out, s.right);
        AppendFloat(out, s.bottom);
        AppendU32(out, static_cast<std::uint32_t>(s.width));
        AppendU32(out, static_cast<std::uint32_t>(s.height));
    }
    for (const GraphicBlock& b : blocks) {
        AppendU16(out, static_cast<std::uint16_t>(b.width));
        AppendU16(out, static_cast<std::uint16_t>(b.height));
        AppendU32(out, 0);
        AppendU32(out, b.kind);
        AppendU32(out, b.imageBytes);
        AppendU32(out, b.storedBytes);
        out.insert(out.end(), b.pixels.begin(), b.pixels.end());
    }
    return out;
}

int GeneratedTextureCount(int set)
{
    static const int counts[4] = {16, 2, 19, 5};
    return set >= 0 && set < 4 ? counts[set] : 0;
}

int GeneratedSpriteCount(int set)
{
    // Common: every id up to 699; main: up to 0x10A; start-up and logo: 64.
    static const int counts[4] = {700, 64, 0x10B, 64};
    return set >= 0 && set < 4 ? counts[set] : 0;
}

void SpriteSize(int set, int sprite, int& width, int& height)
{
    width = height = 0;
    if (sprite < 0 || sprite >= GeneratedSpriteCount(set)) return;
    width = 32;
    height = 16;
    if (set == 1)
        for (const StartupSprite& p : StartupPictureSprites())
            if (p.sprite == sprite) {
                width = p.width;
                height = p.height;
            }
    // The main set's card digits, 12 pixels apart on the card.
    if (set == 2 && sprite >= 0x101 && sprite <= 0x10A) width = 12;
    if (set != 0) return;
    for (const SizeRule& r : kCommonSizes)
        if (sprite >= r.first && sprite <= r.last) {
            width = r.width;
            height = r.height;
        }
}

namespace {

// The window frames and panels: gold trim round a dark navy fill, so that a
// window reads as a frame with its white text inside. Each piece keeps a
// colour of its own (a step of 0x11 in one channel), so that a drawn pixel
// still tells which piece it came from. Channels are multiples of 0x11.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Piece i (0 to 8) of the nine-piece brush number `group`: the corners light
// gold, the edges darker gold (each a step off in one channel of its own),
// the middle navy, a little lighter for every other brush so that a panel
// inside a window stands out.
std::uint32_t NinePieceColour(int group, int i)
{
    if (i == 4) {
        const auto lift = static_cast<std::uint32_t>(group % 3) * 0x11;
        return Rgb(0x22 + lift, 0x33 + lift, 0x55 + lift);
    }
    // 0 to 3 along the corners (pieces 0, 2, 6, 8), and along the edges (1, 3, 5, 7).
    const int which = i % 2 != 0 ? i / 2 : (i + 1) / 3;
    const std::uint32_t r = which == 3 ? 0x11 : 0, g = which == 2 ? 0x11 : 0, b = which == 1 ? 0x11 : 0;
    if (i % 2 == 0) return Rgb(0xDD - r, 0xBB - g, 0x55 + b);  // corners
    return Rgb(0xAA - r, 0x88 - g, 0x33 + b);                  // edges
}

// The designed colour of a frame or panel piece; false for other sprites.
bool FramePieceColour(int set, int sprite, std::uint32_t& colour)
{
    if (set != 0) return false;
    if (int group = 0, piece = 0; CommonNinePiece(sprite, group, piece)) {
        colour = NinePieceColour(group, piece);
        return true;
    }
    const auto step = [](int n) { return static_cast<std::uint32_t>(n) * 0x11; };
    if (sprite >= 81 && sprite <= 86) {
        // The vertical and horizontal divider lines: gold, caps lighter.
        static constexpr int kCapStep[3] = {2, 0, 1};
        colour = Rgb(0xAA + step(kCapStep[(sprite - 81) % 3]), 0x88 + step((sprite - 81) / 3), 0x22);
    } else if (sprite >= 87 && sprite <= 89) {
        // The blue line under a heading.
        colour = Rgb(0x33, 0x66, 0xBB + step(sprite - 87));
    } else if (sprite >= 98 && sprite <= 106) {
        // The command window: a nine-piece frame of its own.
        colour = NinePieceColour(1, sprite - 98);
    } else if (sprite >= 107 && sprite <= 109) {
        // The command buttons' back: a steel band.
        colour = Rgb(0x44 + step(sprite - 107), 0x55, 0x77);
    } else if (sprite == 442) {
        // The chat frame's bend from its tab down to its top edge.
        colour = Rgb(0xAA, 0x88, 0x55);
    } else if (sprite >= 448 && sprite <= 450) {
        // The index band: a tab strip in a lighter navy.
        colour = Rgb(0x33, 0x55 + step(sprite - 448), 0x88);
    } else if (sprite == 598) {
        // The title strip: near white, tinted white to pale blue across.
        colour = Rgb(0xFF, 0xFF, 0xEE);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::uint32_t SpriteColour(int set, int sprite)
{
    if (std::uint32_t frame = 0; FramePieceColour(set, sprite, frame)) return frame;
    // Channels of multiples of 0x11 survive a 4-bit texture unchanged.
    const std::uint32_t n = static_cast<std::uint32_t>(set * 1000 + sprite) * 2654435761u;
    const std::uint32_t r = ((n >> 8) % 14 + 1) * 0x11, g = ((n >> 16) % 14 + 1) * 0x11,
                        b = ((n >> 24) % 14 + 1) * 0x11;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool IsDiscSprite(int set, int sprite) { return set == 0 && sprite >= 415 && sprite <= 432; }

bool IsClearSprite(int set, int sprite) { return set == 0 && sprite == 455; }

namespace {

// The start-up set: its pictures where StartupPictureSprites places them, the
// other sprites in the cells of texture 1.
std::vector<GraphicSprite> StartupSprites()
{
    std::vector<GraphicSprite> out;
    constexpr float size = kStartupTextureSize;
    int cell = 0;
    for (int i = 0; i < GeneratedSpriteCount(1); ++i) {
        StartupSprite place{i, 1, 0, 0, 32, 16};
        bool picture = false;
        for (const StartupSprite& p : StartupPictureSprites())
            if (p.sprite == i) {
                place = p;
                picture = true;
            }
        if (!picture) {
            place.x = cell % 16 * 32;
            place.y = kStartupCellTop + cell / 16 * 32;
            ++cell;
        }
        const float x = static_cast<float>(place.x), y = static_cast<float>(place.y);
        out.push_back({place.texture, x / size, y / size, (x + static_cast<float>(place.width)) / size,
                       (y + static_cast<float>(place.height)) / size, place.width, place.height});
    }
    return out;
}

std::vector<GraphicBlock> StartupBlocks()
{
    std::vector<GraphicBlock> out;
    const std::vector<Canvas> textures = StartupTextures(GeneratedSpriteCount(1));
    for (std::size_t k = 0; k < textures.size(); ++k) {
        GraphicBlock b{};
        b.kind = static_cast<std::uint32_t>(k % 3);
        b.width = b.height = static_cast<std::int16_t>(kStartupTextureSize);
        b.imageBytes = b.storedBytes = static_cast<std::uint32_t>(b.width * b.height * 4);
        b.pixels.resize(b.imageBytes);
        std::memcpy(b.pixels.data(), textures[k].Pixels().data(), b.imageBytes);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

std::vector<GraphicSprite> GeneratedSprites(int set)
{
    if (set == 1) return StartupSprites();
    std::vector<GraphicSprite> out;
    for (int i = 0; i < GeneratedSpriteCount(set); ++i) {
        int w, h;
        SpriteSize(set, i, w, h);
        const int cell = i % kPerTexture;
        const int column = cell % kColumns, row = cell / kColumns;
        const float x = static_cast<float>(column * kCell), y = static_cast<float>(row * kCell);
        if (set == 0 && i == kTitleBand) {
            out.push_back({kTitleBandTexture, 0, 0, 1, 1, w, h});
            continue;
        }
        out.push_back({i / kPerTexture, x / kTextureWidth, y / kTextureHeight,
                       (x + static_cast<float>(w)) / kTextureWidth, (y + static_cast<float>(h)) / kTextureHeight, w,
                       h});
    }
    return out;
}

std::vector<GraphicBlock> GeneratedBlocks(int set)
{
    if (set == 1) return StartupBlocks();
    std::vector<GraphicBlock> out;
    const int sprites = GeneratedSpriteCount(set);
    for (int k = 0; k < GeneratedTextureCount(set); ++k) {
        GraphicBlock b{};
        b.kind = static_cast<std::uint32_t>(k % 3);
        const bool used = k * kPerTexture < sprites;
        if (set == 0 && k == kTitleBandTexture) {
            int w, h;
            SpriteSize(set, kTitleBand, w, h);
            Canvas band(w, h);
            DesignedSprite(set, kTitleBand, w, h, band);
            b.width = static_cast<std::int16_t>(w);
            b.height = static_cast<std::int16_t>(h);
            b.imageBytes = b.storedBytes = static_cast<std::uint32_t>(w * h * 4);
            b.pixels.resize(b.imageBytes);
            std::memcpy(b.pixels.data(), band.Pixels().data(), b.imageBytes);
            out.push_back(std::move(b));
            continue;
        }
        // Textures without sprites stay small.
        b.width = static_cast<std::int16_t>(used ? kTextureWidth : 16);
        b.height = static_cast<std::int16_t>(used ? kTextureHeight : 16);
        b.imageBytes = b.storedBytes = static_cast<std::uint32_t>(b.width * b.height * 4);
        b.pixels.assign(b.imageBytes, 0);
        for (int i = k * kPerTexture; used && i < sprites && i < (k + 1) * kPerTexture; ++i) {
            if (set == 0 && i == kTitleBand) continue;
            int w, h;
            SpriteSize(set, i, w, h);
            const int cell = i % kPerTexture, x0 = (cell % kColumns) * kCell, y0 = (cell / kColumns) * kCell;
            const auto put = [&](int x, int y, std::uint32_t c) {
                std::memcpy(&b.pixels[static_cast<std::size_t>((y0 + y) * b.width + x0 + x) * 4], &c, 4);
            };
            if (Canvas picture(w, h); DesignedSprite(set, i, w, h, picture)) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) put(x, y, picture.At(x, y));
                continue;
            }
            Canvas picture(w, h);
            DrawSetSprite(set, i, w, h, SpriteColour(set, i), picture);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) put(x, y, picture.At(x, y));
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<std::uint32_t> GeneratedSpritePixels(int set, int sprite, int& width, int& height)
{
    width = height = 0;
    if (sprite < 0 || sprite >= GeneratedSpriteCount(set)) return {};
    const GraphicSprite s = GeneratedSprites(set).at(static_cast<std::size_t>(sprite));
    // The blocks of a set are made once per process.
    static std::mutex mutex;
    static std::map<int, std::vector<GraphicBlock>> made;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!made.count(set)) made.emplace(set, GeneratedBlocks(set));
    const GraphicBlock& b = made.at(set).at(static_cast<std::size_t>(s.element));
    const int x0 = static_cast<int>(std::lround(s.left * static_cast<float>(b.width)));
    const int y0 = static_cast<int>(std::lround(s.top * static_cast<float>(b.height)));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t c;
            std::memcpy(&c,
                        &b.pixels[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(b.width) +
                                   static_cast<std::size_t>(x0 + x)) *
                                  4],
                        4);
            out.push_back(c);
        }
    width = s.width;
    height = s.height;
    return out;
}

Bytes MakeGeneratedGraphicSet(int set)
{
    // The window and scene tests write the same few sets into every test's
    // tree; packing one costs a test under the sanitizers tens of
    // milliseconds, so each set is packed once per process.
    static std::mutex mutex;
    static std::map<int, Bytes> packed;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = packed.find(set);
    if (found != packed.end()) return found->second;
    Bytes file = MakePackedFile(MakeGraphicSetContent(GeneratedSprites(set), GeneratedBlocks(set)));
    packed.emplace(set, file);
    return file;
}

// ---------------------------------------------------------------------------
// Still caches

StillCacheFiles MakeStillCache(std::int32_t cellWidth, std::int32_t cellHeight, const std::vector<StillEntry>& entries,
                               const std::vector<StillPicture>& pictures)
{
    StillCacheFiles files;
    Bytes& index = files.index;
    AppendU32(index, static_cast<std::uint32_t>(entries.size()));
    AppendU32(index, 1);
    AppendU32(index, static_cast<std::uint32_t>(cellWidth));
    AppendU32(index, static_cast<std::uint32_t>(cellHeight));
    AppendU32(index, static_cast<std::uint32_t>(pictures.size()));
    AppendU32(index, 1);
    for (const StillEntry& e : entries) {
        AppendU32(index, e.group);
        AppendU32(index, e.number);
        AppendU32(index, static_cast<std::uint32_t>(e.imageKey));
        AppendU32(index, static_cast<std::uint32_t>(e.width));
        AppendU32(index, static_cast<std::uint32_t>(e.height));
    }
    for (const StillPicture& p : pictures) {
        Bytes raw;
        for (int i = 0; i < p.width * p.height; ++i)
            AppendU32(raw, p.pixels.empty() ? p.colour : p.pixels.at(static_cast<std::size_t>(i)));
        const Bytes stored = p.packed ? MakePackedFile(raw) : raw;
        AppendU32(index, static_cast<std::uint32_t>(p.imageKey));
        AppendU32(index, static_cast<std::uint32_t>(p.width));
        AppendU32(index, static_cast<std::uint32_t>(p.height));
        AppendU32(index, 0);  // image file 1
        AppendU32(index, static_cast<std::uint32_t>(files.images.size()));
        AppendU32(index, static_cast<std::uint32_t>(stored.size()));
        AppendU32(index, p.packed ? 1 : 0);
        files.images.insert(files.images.end(), stored.begin(), stored.end());
    }
    return files;
}

namespace {

// The start-up stills of cache 7: the backgrounds 0 to 11 and 20 to 31, and
// the twelve tiles of each nation background from 40 to 160.
bool IsStartupStill(std::uint32_t n) { return n < 12 || (n >= 20 && n % 20 < 12); }
// The two start-up backgrounds among them: 0 to 11 and 20 to 31.
bool IsStartupBackground(std::uint32_t n) { return n < 12 || (n >= 20 && n < 32); }

}  // namespace

namespace {

// The button faces of still caches 5 and 6 that carry a sign: each number
// (a face's state) a picture of its own.
struct FaceStill {
    std::uint32_t number;
    int size;
    ButtonSign sign;
    int state;
    const char* text;
};
constexpr std::int32_t kFaceStillKey = 10000;

std::vector<FaceStill> FaceStills(int cache)
{
    std::vector<FaceStill> out;
    const auto three = [&out](std::uint32_t face, ButtonSign sign, const char* text, int size) {
        for (int state = 0; state < 3; ++state)
            out.push_back({face + static_cast<std::uint32_t>(state), size, sign, state, text});
    };
    if (cache == 6) {
        three(16, ButtonSign::Talk, nullptr, 24);
        for (const FaceDesign& d : ButtonFaceDesigns())
            if (d.face >= 2000 && d.face < 3000) three(d.face, d.sign, d.text, 24);
        // The production window's make button.
        three(2015, ButtonSign::Repair, nullptr, 32);
    }
    if (cache != 5) return out;
    for (const FaceDesign& d : ButtonFaceDesigns())
        if (d.face < 2000 || d.face >= 3000) three(d.face, d.sign, d.text, d.face == 1000 ? 32 : 24);
    // The tabs: two numbers a face, the second for its pushed and lit looks.
    static const char* const kTabLabels[] = {"1", "2", "3", "4", "5", "6"};
    for (const auto& [first, last] : {std::pair{304u, 307u}, std::pair{308u, 318u}, std::pair{324u, 332u}})
        for (std::uint32_t n = first; n <= last; ++n)
            out.push_back({n, 24, ButtonSign::Label, static_cast<int>(n - first) % 2, kTabLabels[(n - first) / 2 % 6]});
    // The commands' buttons, once each image.
    // The company's member and invited player, and the production
    // window's faces of cache 6 are handled above.
    out.push_back({1003, 24, ButtonSign::Hire, 0, nullptr});
    // The trade window's stages of the two sides: waiting, ready, and on.
    static const char* const kStages[] = {"...", nullptr, "3", "4", "5", "6", "7", "8"};
    for (std::uint32_t n = 505; n <= 512; ++n)
        out.push_back({n, 24, n == 506 ? ButtonSign::Ok : ButtonSign::Label, 0, kStages[n - 505]});
    std::vector<int> done;
    for (const CommandImage& c : CommandImages()) {
        if (std::find(done.begin(), done.end(), c.image) != done.end()) continue;
        done.push_back(c.image);
        three(3 * static_cast<std::uint32_t>(c.image) + 1, c.sign, c.text, 24);
    }
    return out;
}

}  // namespace

std::vector<StillEntry> GeneratedStillEntries(int cache)
{
    std::vector<StillEntry> out = {{0, 0, 0, 32, 32}, {0, 1, 0, 32, 32}, {0, 2, 1, 24, 24}, {0, 3, 2, 32, 32}};
    if (cache == 0)
        for (std::uint32_t id : kSkillStillIds) out.push_back({0, id, kSkillStillKey, 32, 32});
    if (cache == 1) {
        // The equipment of the shop windows, then the ship parts of the
        // part slots: two sails, a cannon, armour, special equipment, a
        // figurehead and an emblem (group = item kind).
        for (std::uint32_t id : kEquipStillIds) out.push_back({id / 100000, id, 0, 32, 32});
        for (std::uint32_t id : kShipPartStillIds) out.push_back({id / 100000, id, kShipPartStillKey, 32, 32});
        // The trade goods the trade shop's and the market's tests name,
        // then the supplies, in the order of their numbers.
        for (std::uint32_t g = 1; g <= 3; ++g) out.push_back({14, 1400000 + g, 1, 24, 24});
        for (std::uint32_t t = 0; t < 4; ++t) out.push_back({14, 1400100 + 100 * t, 1, 24, 24});
        // The tonic a quest giver's message shows, and the fortune teller's
        // card.
        out.push_back({15, 1500001, 1, 24, 24});
        out.push_back({15, kFortuneCardItem, kTavernStillKey, 32, 32});
    }
    if (cache == 2)
    // In the order of their numbers: the index is searched by them.
    {
        // The ship type stills of the ship lists: types 1 to 16.
        for (std::uint32_t type = 1; type <= kShipTypeStills; ++type)
            out.push_back({1, type, kShipTypeStillKey, 32, 32});
        // The ship materials of the shipyard's building order: 1 to 4.
        for (std::uint32_t material = 1; material <= 4; ++material)
            out.push_back({2, material, kShipTypeStillKey, 32, 32});
        // The trading houses 11 to 13 of the purchase window.
        for (std::uint32_t hong = 11; hong <= 13; ++hong) out.push_back({3, hong, kShipTypeStillKey, 32, 32});
        // The sail designs of the sail design window.
        for (std::uint32_t n = 1; n <= kSailDesignStills; ++n) out.push_back({4, n, kShipyardStillKey, 32, 32});
        // The tavern's drinks 1 to 5 (one of each kind 0 to 4).
        for (std::uint32_t n = 1; n <= 5; ++n) out.push_back({5, n, kDrinkStillKey, 32, 32});
        // The card table's cards (group 6).
        AppendCardStillEntries(cache, out);
        // The persons of the quest giver's messages (1 to 14) and the
        // pictures of the offered quests by their place in the list (101 to
        // 110).
        for (std::uint32_t n = 1; n <= 14; ++n) out.push_back({99, n, 2, 32, 32});
        for (std::uint32_t n = 101; n <= 110; ++n) out.push_back({99, n, 2, 32, 32});
        for (std::uint32_t n : {201u, 203u, 205u, 206u})
            out.push_back({99, n, n == 205 ? 3 : n == 206 ? 4 : n == 203 ? kInsuranceStillKey : 2, 32, 32});
        // The job masters' job icons (icon numbers 1 and 2).
        for (std::uint32_t n : {402u, 403u}) out.push_back({99, n, kTavernStillKey, 32, 32});
        // The repair window's parts 0 to 2.
        for (std::uint32_t n = 702; n <= 704; ++n) out.push_back({99, n, kShipyardStillKey, 32, 32});
        // The discovery genres 1 to 18.
        for (std::uint32_t n = 601; n <= 618; ++n) out.push_back({99, n, 2, 32, 32});
        // The investors' ranks, the no-choice picture, the town icons and
        // the nations of the facility windows.
        for (std::uint32_t n = 801; n <= 805; ++n) out.push_back({99, n, kRankStillKey, 32, 32});
        for (std::uint32_t n : {900u, 901u}) out.push_back({99, n, 2, 32, 32});
        // The battle panels' default pictures: own and opponent of the
        // default indexes 0 and 1, and the land battle's item pictures
        // (none, no action).
        for (std::uint32_t n = 1001; n <= 1005; ++n) out.push_back({99, n, 2, 32, 32});
        // The tavern's sailor kinds 0 to 2.
        for (std::uint32_t n = 1101; n <= 1103; ++n) out.push_back({99, n, kTavernStillKey, 32, 32});
        for (std::uint32_t n = 1201; n <= 1203; ++n) out.push_back({99, n, kTownStillKey, 32, 32});
        for (std::uint32_t n = 1301; n <= 1307; ++n) out.push_back({99, n, kNationStillKey, 32, 32});
    }
    // The discoveries' pictures (group 0 up to discovery 6: 0 to 3 are
    // above) and the map window's area pictures, eight tiles of each area 1
    // to 4 (group 1, 10 x area - 10 + tile).
    if (cache == 3) {
        for (std::uint32_t n = 4; n <= 6; ++n) out.push_back({0, n, 0, 32, 32});
        for (std::uint32_t area = 1; area <= 4; ++area)
            for (std::uint32_t tile = 0; tile < 8; ++tile) out.push_back({1, 10 * area - 10 + tile, 1, 24, 24});
        // The battle panels' backgrounds: the gunnery and duel sides and the
        // land battle's panel.
        for (std::uint32_t n = 0; n < 3; ++n) out.push_back({2, n, 2, 32, 32});
    }
    // The button faces of the boxes: the single button by kind (139, 4,
    // 13), yes (139) and no (142), and the start-up information's close
    // button (145); the character dialogs' back (7), next (10), enter (16),
    // new (28), delete (31), finish (34) and list (190) buttons, the
    // discovery book's open button (100), the party
    // notice's range buttons (175), and the preview's turn (238) and stop
    // (241) buttons; the card table's start (67), ready (250), exchange
    // (256), raise (259), call (262) and fold (265) buttons; the
    // shipyard's parts (103), calculator (178),
    // buy-and-equip (181) and buy (232) buttons; the belongings' dump (25),
    // bag binder (253) and fill (286) buttons; the remodel's sailor (184)
    // and load (187) capacity buttons; the company directory's detail (268)
    // and shop (271) buttons, the detail's apply button (124) and the quest
    // information's give-up button (64); the departure's set sail button
    // (199); the trade windows' move-all (94), return-all and cancel-all
    // (172) and price-factor (148, 151) buttons; the mail windows' address
    // book (79), send (196) and keep (3010) buttons; three
    // states each, in the order of their numbers. The shipyard's sell
    // button and the comment's OK button (1) are the common entries 1 to 3
    // above: the index holds each number once.
    if (cache == 5)
        for (std::uint32_t face :
             {4u,   7u,   10u,  13u,  16u,  25u,  28u,  31u,  34u,  64u,  67u,  79u,  94u,  100u, 103u,
              124u, 139u, 142u, 145u, 148u, 151u, 172u, 175u, 178u, 181u, 184u, 187u, 190u, 196u, 199u,
              232u, 238u, 241u, 250u, 253u, 256u, 259u, 262u, 265u, 268u, 271u, 286u, 3010u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
    // The settings dialog's page buttons (game 2018, chat 16, sound 2021,
    // graphic 2024) and the mail window's new (2006) and reply (2009)
    // buttons; three states each.
    if (cache == 6)
        for (std::uint32_t face : {16u, 2006u, 2009u, 2018u, 2021u, 2024u})
            for (std::uint32_t state = 0; state < 3; ++state) out.push_back({0, face + state, 1, 24, 24});
    // The quest information panes' tabs: faces 304 and 306, their three
    // states sharing numbers.
    if (cache == 5)
        for (std::uint32_t n = 304; n <= 307; ++n) out.push_back({0, n, 1, 24, 24});
    // The skill information window's tabs: faces 308 to 316 two apart, their
    // three states sharing numbers.
    if (cache == 5)
        for (std::uint32_t n = 308; n <= 318; ++n) out.push_back({0, n, 1, 24, 24});
    // The discovery card window's tabs: faces 324 to 330 two apart.
    if (cache == 5)
        for (std::uint32_t n = 324; n <= 332; ++n) out.push_back({0, n, 1, 24, 24});
    // The command controller's reply button: normal, pushed and mouse-over.
    if (cache == 5)
        for (std::uint32_t n = 1000; n <= 1002; ++n)
            out.push_back({0, n, static_cast<std::int32_t>(n - 998) % 3, 32, 32});
    // The card table's hand names (cache 5, 2000 to 2009).
    if (cache == 5) AppendCardStillEntries(cache, out);
    // The start-up backgrounds: stills 0 to 11 and 20 to 31, each a picture
    // of its own colour.
    // The nation backgrounds of the new-character dialog: twelve tiles
    // from 40, 60, ..., 160.
    if (cache == 7)
        for (std::uint32_t n = 0; n < 172; ++n)
            if (IsStartupStill(n)) {
                const std::int32_t size = IsStartupBackground(n) ? kBackgroundTile : 32;
                out.push_back({0, n, static_cast<std::int32_t>(kStartupStillKey + n), size, size});
            }
    // The nation pictures of the nation page: 0 to 6.
    if (cache == 8)
        for (std::uint32_t n = 4; n < 7; ++n) out.push_back({0, n, 0, 32, 32});
    AppendProductionStills(cache, out);
    AppendCircleStills(cache, out);
    AppendTradeStills(cache, out);
    // The button faces with a sign take their own pictures; the commands'
    // faces are added.
    for (const FaceStill& f : FaceStills(cache)) {
        const StillEntry entry{0, f.number, kFaceStillKey + static_cast<std::int32_t>(f.number), f.size, f.size};
        const auto found = std::find_if(out.begin(), out.end(),
                                        [&f](const StillEntry& e) { return e.group == 0 && e.number == f.number; });
        if (found != out.end())
            *found = entry;
        else
            out.push_back(entry);
    }
    return out;
}

std::uint32_t StartupStillColour(std::uint32_t number)
{
    // Channels of 0x00, 0x84 and 0xFF survive every 2D texture format;
    // the 24 stills take 24 of the 26 non-black mixes.
    const std::uint32_t mix = number % 26 + 1;
    static const std::uint32_t kLevels[3] = {0x00, 0x84, 0xFF};
    return 0xFF000000u | kLevels[mix / 9 % 3] << 16 | kLevels[mix / 3 % 3] << 8 | kLevels[mix % 3];
}

namespace {

// The sign an item or icon still shows by its picture: equipment, goods
// and supplies, ship parts, drinks, ship types, the shipyard's and the
// tavern's pictures; null for the pictures that keep their colour.
const ButtonSign* ItemStillSign(int cache, std::int32_t key)
{
    // Equipment (0) and goods and supplies (1) are the item cache's.
    if (cache != 1 && key <= 1) return nullptr;
    static const std::pair<std::int32_t, ButtonSign> kSigns[] = {
        {0, ButtonSign::Coat},
        {1, ButtonSign::Crate},
        {kShipPartStillKey, ButtonSign::Sail},
        {kDrinkStillKey, ButtonSign::Drinks},
        {kShipTypeStillKey, ButtonSign::SetSail},
        {kShipyardStillKey, ButtonSign::Repair},
        {kTavernStillKey, ButtonSign::Hire},
    };
    for (const auto& entry : kSigns)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// A tile: a dark rim, the colour inside it and the sign in the middle,
// a margin of a quarter of the tile around it.
Canvas ItemTile(int width, int height, std::uint32_t colour, ButtonSign sign)
{
    Canvas c(width, height, colour);
    c.FillRect(0, 0, width, 1, 0xFF111111u);
    c.FillRect(0, height - 1, width, height, 0xFF111111u);
    c.FillRect(0, 0, 1, height, 0xFF111111u);
    c.FillRect(width - 1, 0, width, height, 0xFF111111u);
    const float s = static_cast<float>(std::min(width, height)) / 2.0f / 16.0f;
    DrawButtonSign(c, static_cast<float>(width) / 4.0f, static_cast<float>(height) / 4.0f, s, sign);
    return c;
}

}  // namespace

std::vector<StillPicture> GeneratedStillPictures(int cache)
{
    const std::uint32_t tint = static_cast<std::uint32_t>(cache) * 0x11;
    std::vector<StillPicture> out = {
        {0, 32, 32, false, 0xFFCC3300u | tint}, {1, 24, 24, true, 0xFF33CC00u | tint}, {2, 32, 32, true, 0xFF3366FFu}};
    if (cache == 0) out.push_back({kSkillStillKey, 32, 32, false, kSkillStillColour});
    if (cache == 1) out.push_back({kShipPartStillKey, 32, 32, false, kShipPartStillColour});
    if (cache == 2) {
        out.push_back({kShipTypeStillKey, 32, 32, false, kShipTypeStillColour});
        out.push_back({3, 32, 32, false, kOpenWorldIconColour});
        out.push_back({4, 32, 32, false, kClosedWorldIconColour});
        out.push_back({kInsuranceStillKey, 32, 32, false, kInsuranceStillColour});
        out.push_back({kRankStillKey, 32, 32, false, kRankStillColour});
        out.push_back({kTownStillKey, 32, 32, false, kTownStillColour});
        out.push_back({kNationStillKey, 32, 32, false, kNationStillColour});
        out.push_back({kDrinkStillKey, 32, 32, false, kDrinkStillColour});
        out.push_back({kTavernStillKey, 32, 32, false, kTavernStillColour});
        out.push_back({kShipyardStillKey, 32, 32, false, kShipyardStillColour});
    }
    if (cache == 1) out.push_back({kTavernStillKey, 32, 32, false, kTavernStillColour});
    AppendCardStillPictures(cache, out);
    // The item caches' pictures: a tile in the picture's colour
    // with the sign of what it shows.
    if (cache == 1 || cache == 2)
        for (StillPicture& p : out)
            if (p.pixels.empty())
                if (const ButtonSign* sign = ItemStillSign(cache, p.imageKey); sign != nullptr)
                    p.pixels = ItemTile(p.width, p.height, p.colour, *sign).Pixels();
    for (const FaceStill& f : FaceStills(cache)) {
        const Canvas face = ButtonFace(f.size, f.size, f.sign, f.state, f.text);
        out.push_back(
            {kFaceStillKey + static_cast<std::int32_t>(f.number), f.size, f.size, true, face.At(0, 0), face.Pixels()});
    }
    if (cache == 7)
        for (std::uint32_t n = 0; n < 172; ++n) {
            if (IsStartupBackground(n))
                out.push_back({static_cast<std::int32_t>(kStartupStillKey + n), kBackgroundTile, kBackgroundTile, true,
                               StartupStillColour(n), StartupBackgroundTile(n < 12 ? 0 : 1, static_cast<int>(n % 20))});
            else if (IsStartupStill(n))
                out.push_back({static_cast<std::int32_t>(kStartupStillKey + n), 32, 32, false, StartupStillColour(n)});
        }
    return out;
}

std::vector<std::uint32_t> GeneratedStillPixels(int cache, std::uint32_t group, std::uint32_t number, int& width,
                                                int& height)
{
    width = height = 0;
    for (const StillEntry& e : GeneratedStillEntries(cache)) {
        if (e.group != group || e.number != number) continue;
        for (const StillPicture& p : GeneratedStillPictures(cache)) {
            if (p.imageKey != e.imageKey) continue;
            width = p.width;
            height = p.height;
            if (!p.pixels.empty()) return p.pixels;
            return std::vector<std::uint32_t>(static_cast<std::size_t>(p.width * p.height), p.colour);
        }
    }
    return {};
}

StillCacheFiles MakeGeneratedStillCache(int cache)
{
    // The start-up backgrounds' tiles take larger cells.
    const std::int32_t cell = cache == 7 ? kBackgroundTile : 32;
    return MakeStillCache(cell, cell, GeneratedStillEntries(cache), GeneratedStillPictures(cache));
}

// ---------------------------------------------------------------------------
// Cursors

std::uint32_t CursorColour(int cursor)
{
    // Channels of 0x00, 0x84 and 0xFF survive every 2D texture format.
    static const std::uint32_t kColours[kGeneratedCursorCount] = {
        0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu,
        0xFFFF00FFu, 0xFF848484u, 0xFFFF8400u, 0xFF84FF00u, 0xFF0084FFu,
    };
    return cursor >= 0 && cursor < kGeneratedCursorCount ? kColours[cursor] : 0;
}

void CursorHotSpot(int cursor, int& x, int& y)
{
    x = y = 0;
    if (cursor == 1) x = y = 16;
    if (cursor == 2) x = 3, y = 5;
}

Bytes MakeCursorFileContent(const std::vector<std::pair<int, int>>& hotSpots, const std::vector<std::uint32_t>& colours)
{
    Bytes out;
    AppendU32(out, 0);
    AppendU32(out, static_cast<std::uint32_t>(hotSpots.size()));
    for (const auto& [x, y] : hotSpots) {
        AppendU16(out, static_cast<std::uint16_t>(x));
        AppendU16(out, static_cast<std::uint16_t>(y));
    }
    for (std::size_t k = 0; k < hotSpots.size(); ++k)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) AppendU32(out, x >= 16 && y >= 16 ? 0u : colours.at(k));
    return out;
}

Bytes MakeGeneratedCursorFile()
{
    std::vector<std::pair<int, int>> hotSpots;
    std::vector<std::uint32_t> colours;
    for (int k = 0; k < kGeneratedCursorCount; ++k) {
        int x, y;
        CursorHotSpot(k, x, y);
        hotSpots.emplace_back(x, y);
        colours.push_back(CursorColour(k));
    }
    return MakePackedFile(MakeCursorFileContent(hotSpots, colours));
}

bool WriteGraphicsSeeds(const std::filesystem::path& folder, std::string& error)
{
    // A small set: two textures of 4 x 2 and 2 x 2 pixels.
    std::vector<GraphicBlock> blocks(2);
    blocks[0] = {4, 2, 0, 32, 32, Bytes(32, 0x7F)};
    blocks[1] = {2, 2, 2, 16, 16, Bytes(16, 0xF0)};
    const std::vector<GraphicSprite> sprites = {{0, 0, 0, 1, 1, 4, 2}, {1, 0, 0, 1, 1, 2, 2}, {5, 0, 0, 1, 1, 1, 1}};
    Bytes cut = MakeGraphicSetContent(sprites, blocks);
    cut.resize(cut.size() - 6);
    auto zeroHeight = blocks;
    zeroHeight[1].height = 0;
    const StillCacheFiles stills = MakeGeneratedStillCache(1);
    Bytes rawPicture;
    for (int i = 0; i < 4; ++i) AppendU32(rawPicture, 0xFF112233u);
    Bytes cutCursor = MakeCursorFileContent({{1, 2}, {3, 4}}, {0xFF000000u, 0xFFFFFFFFu});
    cutCursor.resize(cutCursor.size() - 100);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"graphicset/small.bin", MakeGraphicSetContent(sprites, blocks)},
        {"graphicset/cut_short.bin", cut},
        {"graphicset/zero_height.bin", MakeGraphicSetContent(sprites, zeroHeight)},
        {"graphicset/startup.bin", MakeGraphicSetContent(GeneratedSprites(1), {})},
        {"stillindex/cache1.bin", stills.index},
        {"stillindex/empty.bin", MakeStillCache(60, 60, {}, {}).index},
        {"stillpicture/raw.bin", rawPicture},
        {"stillpicture/packed.bin", MakePackedFile(rawPicture)},
        {"cursorfile/two.bin", MakeCursorFileContent({{0, 0}, {16, 16}}, {0xFFFF0000u, 0xFF00FF00u})},
        {"cursorfile/none.bin", MakeCursorFileContent({}, {})},
        {"cursorfile/cut_short.bin", cutCursor},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!WriteFileBytes(folder / name, bytes)) {
            error = "cannot write " + (folder / name).string();
            return false;
        }
    }
    return true;
}

namespace {

bool WriteGraphics(const std::filesystem::path& programFolder, std::string& error)
{
    for (int set = 0; set < 4; ++set) {
        const char* relative = GetDataFileRelativePath(28 + static_cast<unsigned>(set));
        if (!relative || !WriteFileBytes(ClientPath(programFolder, relative), MakeGeneratedGraphicSet(set))) {
            error = "cannot write graphic set " + std::to_string(set);
            return false;
        }
    }
    const char* cursors = GetDataFileRelativePath(1);
    if (!cursors || !WriteFileBytes(ClientPath(programFolder, cursors), MakeGeneratedCursorFile())) {
        error = "cannot write the cursor file";
        return false;
    }
    static const unsigned kPaths[13] = {36, 37, 38, 39, 40, 41, 42, 34, 35, 43, 44, 45, 46};
    for (int cache = 0; cache < 13; ++cache) {
        const StillCacheFiles files = MakeGeneratedStillCache(cache);
        const char* pattern = GetDataFileRelativePath(kPaths[cache]);
        char index[128], images[128];
        std::snprintf(index, sizeof index, pattern, 0);
        std::snprintf(images, sizeof images, pattern, 1);
        if (!WriteFileBytes(ClientPath(programFolder, index), files.index) ||
            !WriteFileBytes(ClientPath(programFolder, images), files.images)) {
            error = "cannot write still cache " + std::to_string(cache);
            return false;
        }
    }
    return true;
}

const TreeWriterRegistration kGraphicsWriter("graphic sets, still caches and cursors", WriteGraphics);

}  // namespace
}  // namespace datagen
