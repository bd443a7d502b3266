// Generator of the 2D image files: the four graphic sets (data files 28 to
// 31, packed) and the thirteen still caches (index and image files of data
// files 34 to 46). Most sprites of a generated set are a cell of their own
// colour on a texture of the set; tests compare drawn pixels with
// SpriteColour and read sizes with SpriteSize. The start-up set's title
// logo, start-menu buttons, prompt and bottom line are pictures
// (startup_pictures.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datagen.h"

namespace datagen {

struct GraphicSprite {
    std::int32_t element;
    float left, top, right, bottom;
    std::int32_t width, height;
};

struct GraphicBlock {
    std::int16_t width, height;
    std::uint32_t kind;
    std::uint32_t imageBytes;   // height x bytes per row
    std::uint32_t storedBytes;  // as written in the header
    Bytes pixels;               // B, G, R, A rows
};

// The unpacked graphic-set content: header, records, blocks.
Bytes MakeGraphicSetContent(const std::vector<GraphicSprite>& sprites, const std::vector<GraphicBlock>& blocks);

// The generated sets: texture count (16, 2, 19, 5), sprite count, and what
// each sprite is. Sprite id i lies on texture i / 128 in a 32 x 32 cell,
// except in the start-up set (set 1), whose two textures of 512 x 512 hold
// its pictures and the cells of its other sprites.
int GeneratedTextureCount(int set);
int GeneratedSpriteCount(int set);
// Natural size of a sprite of the generated set (0 x 0 beyond the count).
void SpriteSize(int set, int sprite, int& width, int& height);
// The opaque colour every pixel of the sprite has (ARGB). The pieces of the
// window frames, panels, divider lines, index band and title strip have
// designed colours (gold trim, navy fill); the other sprites a colour made
// from their number. Sprites 415 to
// 432 of the common set are discs: transparent outside. The middle piece of
// the picture frame (window brush style 10, sprite 455 of the common set)
// is clear: the picture it frames shows through.
std::uint32_t SpriteColour(int set, int sprite);
bool IsDiscSprite(int set, int sprite);
bool IsClearSprite(int set, int sprite);
// Texture kind of block k: k mod 3.
std::vector<GraphicSprite> GeneratedSprites(int set);
std::vector<GraphicBlock> GeneratedBlocks(int set);
// The rows (ARGB) of a sprite of the generated set as its texture holds
// them, with its size; empty beyond the set's count.
std::vector<std::uint32_t> GeneratedSpritePixels(int set, int sprite, int& width, int& height);
// The packed file of a generated set.
Bytes MakeGeneratedGraphicSet(int set);

// Still caches.
struct StillEntry {
    std::uint32_t group, number;
    std::int32_t imageKey, width, height;
};
struct StillPicture {
    std::int32_t imageKey, width, height;
    bool packed;
    std::uint32_t colour;                 // every pixel, unless
    std::vector<std::uint32_t> pixels{};  // the picture's rows (ARGB) are given
};
struct StillCacheFiles {
    Bytes index;
    Bytes images;  // image file 1
};
// Index with cell size; pictures stored one after the other in image file 1.
StillCacheFiles MakeStillCache(std::int32_t cellWidth, std::int32_t cellHeight, const std::vector<StillEntry>& entries,
                               const std::vector<StillPicture>& pictures);
// The generated cache of an index (0 to 12): cell 32 x 32; group 0 numbers
// 0 to 3 (0 and 1 share image key 0, which is raw; image 1 is packed);
// cache 1 also holds the indexed item stills (1, 14, 1400100 + 100 t) and
// cache 2 the stills (2, 99, 201), (2, 99, 900) and (2, 99, 901) and the
// world list's state icons (2, 99, 205) open and (2, 99, 206) closed, each
// a 32 x 32 picture of its own colour.
// Cache 7 (cells of 128 x 128) holds the start-up backgrounds: group 0
// numbers 0 to 11 and 20 to 31, the tiles of the two pictures of
// StartupBackground (packed, 128 x 128), and the nation backgrounds' twelve
// tiles from 40, 60, ..., 160; number n of these a 32 x 32 picture (image key
// kStartupStillKey + n) of every pixel StartupStillColour(n). Cache 8 holds
// the nation pictures, group 0 numbers 0 to 6.
constexpr std::int32_t kStartupStillKey = 100;
// Cache 2 also holds the facility windows' stills, a picture of one colour
// per kind: the insurance plans (2, 99, 203), the investors' ranks (2, 99,
// 801 to 805), the town icons 1 to 3 (2, 99, 1201 to 1203) and the nations
// 1 to 7 (2, 99, 1301 to 1307).
constexpr std::int32_t kInsuranceStillKey = 5;
constexpr std::int32_t kRankStillKey = 6;
constexpr std::int32_t kTownStillKey = 7;
constexpr std::int32_t kNationStillKey = 8;
constexpr std::uint32_t kInsuranceStillColour = 0xFF84FF00u;
constexpr std::uint32_t kRankStillColour = 0xFFFF8400u;
constexpr std::uint32_t kTownStillColour = 0xFF0084FFu;
constexpr std::uint32_t kNationStillColour = 0xFFFF0084u;
// The tavern's stills: the drinks 1 to 5 (2, 5, n), the sailor kinds (2, 99,
// 1101 to 1103) and the fortune card, item 1501000's still (1, 15, 1501000).
constexpr std::int32_t kDrinkStillKey = 9;
constexpr std::int32_t kTavernStillKey = 10;
constexpr std::uint32_t kDrinkStillColour = 0xFF84FF84u;
constexpr std::uint32_t kTavernStillColour = 0xFF848400u;
constexpr std::uint32_t kFortuneCardItem = 1501000;
// The ship windows' stills: the ship types 1 to 16 (2, 1, type),
// and the ship parts of kShipPartStillIds (1, item kind, item id).
constexpr std::int32_t kShipTypeStillKey = 11;
constexpr std::int32_t kShipPartStillKey = 12;
constexpr std::uint32_t kShipTypeStills = 16;
constexpr std::uint32_t kShipPartStillIds[] = {600001, 600002, 700001, 800001, 900001, 1000001, 1100001};
// The equipment the shop, try-on and tailor windows show: one piece or two
// of each slot's kind (1, item kind, item id), drawn as picture 0.
constexpr std::uint32_t kEquipStillIds[] = {100001, 100002, 200001, 200003, 300001, 400001, 500001};
constexpr std::uint32_t kShipTypeStillColour = 0xFF84FFFFu;
constexpr std::uint32_t kShipPartStillColour = 0xFFFFFF84u;
constexpr std::uint32_t kOpenWorldIconColour = 0xFF00FF84u;
constexpr std::uint32_t kClosedWorldIconColour = 0xFF8400FFu;
// The skill windows' stills: the skill icons (0, 0, skill id) of the skill
// tree's skills; the job icons are (2, 99, 401 + the job's icon number).
constexpr std::int32_t kSkillStillKey = 13;
constexpr std::uint32_t kSkillStillColour = 0xFF880088u;
constexpr std::uint32_t kSkillStillIds[] = {41, 42, 43, 44, 45, 46, 261, 300};
// The shipyard's look and repair stills: the sail design pictures (2, 4,
// design id + 1) of designs 0 to kSailDesignStills - 1 and the repair
// parts 0 to 2 (2, 99, 702 + part).
constexpr std::int32_t kShipyardStillKey = 14;
constexpr std::uint32_t kShipyardStillColour = 0xFF008484u;
constexpr std::uint32_t kSailDesignStills = 12;
std::uint32_t StartupStillColour(std::uint32_t number);
std::vector<StillEntry> GeneratedStillEntries(int cache);
std::vector<StillPicture> GeneratedStillPictures(int cache);
StillCacheFiles MakeGeneratedStillCache(int cache);
// The rows (ARGB) of the picture that entry (group, number) of the generated
// cache shows, with its size; empty when the cache has no such entry.
std::vector<std::uint32_t> GeneratedStillPixels(int cache, std::uint32_t group, std::uint32_t number, int& width,
                                                int& height);

// The cursor file (data file 1, packed): 10 cursors of 32 x 32 pixels.
// Cursor k is opaque CursorColour(k) except its bottom-right quarter
// (x and y of 16 and more), which is transparent; CursorHotSpot gives its
// hot spot (cursor 1: (16, 16)).
constexpr int kGeneratedCursorCount = 10;
std::uint32_t CursorColour(int cursor);
void CursorHotSpot(int cursor, int& x, int& y);
Bytes MakeCursorFileContent(const std::vector<std::pair<int, int>>& hotSpots,
                            const std::vector<std::uint32_t>& colours);
Bytes MakeGeneratedCursorFile();

// Seeds of the fuzz targets: folder/graphicset, folder/stillindex,
// folder/stillpicture and folder/cursorfile.
bool WriteGraphicsSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
