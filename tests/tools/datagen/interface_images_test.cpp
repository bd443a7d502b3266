// The interface images of the generated tree that a player reads: every
// sprite of every graphic set (glyphs, keys, frames, marks, bars, plates)
// and the button faces of the still caches. Each must have an edge and
// something inside it (at least three colours, and more than one colour
// inside its border), and signs that stand side by side must differ. The
// images checked are listed by graphic set and cache. RYO_PIXEL_DIR names a
// folder to keep a sheet of them in (a PPM file).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics.h"
#include "interface_art.h"
#include "set_icons.h"

namespace {

struct Image {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// A sprite's pixels as the generated set stores them.
Image SpriteImage(int set, int sprite)
{
    Image out{"set " + std::to_string(set) + " sprite " + std::to_string(sprite), 0, 0, {}};
    out.argb = datagen::GeneratedSpritePixels(set, sprite, out.width, out.height);
    return out;
}

Image StillImage(int cache, std::uint32_t number)
{
    static std::map<int, std::vector<datagen::StillEntry>> entries;
    static std::map<int, std::vector<datagen::StillPicture>> pictures;
    if (!entries.count(cache)) {
        entries[cache] = datagen::GeneratedStillEntries(cache);
        pictures[cache] = datagen::GeneratedStillPictures(cache);
    }
    Image out{"cache " + std::to_string(cache) + " still " + std::to_string(number), 0, 0, {}};
    for (const datagen::StillEntry& e : entries[cache])
        if (e.group == 0 && e.number == number)
            for (const datagen::StillPicture& p : pictures[cache])
                if (p.imageKey == e.imageKey) {
                    out.width = p.width;
                    out.height = p.height;
                    out.argb = p.pixels.empty() ? std::vector<std::uint32_t>(std::size_t(p.width * p.height), p.colour)
                                                : p.pixels;
                    return out;
                }
    return out;
}

int ColourCount(const Image& image, int border)
{
    std::set<std::uint32_t> colours;
    for (int y = border; y < image.height - border; ++y)
        for (int x = border; x < image.width - border; ++x) {
            const std::uint32_t c = image.At(x, y);
            colours.insert((c >> 24) == 0 ? 0u : c);
        }
    return static_cast<int>(colours.size());
}

// Every face number of the caches that the windows and the commands show.
std::map<int, std::vector<std::uint32_t>> FaceStills()
{
    std::map<int, std::vector<std::uint32_t>> out;
    for (int cache : {5, 6})
        for (const datagen::StillEntry& e : datagen::GeneratedStillEntries(cache)) {
            const bool face = cache == 6 ? e.number == 16 || e.number >= 2000
                                         : (e.number >= 1 && e.number < 2000) || e.number >= 3000;
            if (e.group == 0 && face) out[cache].push_back(e.number);
        }
    return out;
}

void KeepSheet(const std::vector<Image>& images, const char* name)
{
    const char* dir = std::getenv("RYO_PIXEL_DIR");
    if (!dir || !*dir) return;
    constexpr int kCell = 36, kPerRow = 16;
    const int rows = (static_cast<int>(images.size()) + kPerRow - 1) / kPerRow;
    const int w = kCell * kPerRow, h = kCell * rows;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 0x80);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Image& image = images[i];
        const int ox = static_cast<int>(i % kPerRow) * kCell + 2, oy = static_cast<int>(i / kPerRow) * kCell + 2;
        for (int y = 0; y < image.height && y < kCell - 2; ++y)
            for (int x = 0; x < image.width && x < kCell - 2; ++x) {
                const std::uint32_t c = image.At(x, y);
                if ((c >> 24) == 0) continue;
                std::uint8_t* p = &rgb[static_cast<std::size_t>(((oy + y) * w + ox + x) * 3)];
                p[0] = static_cast<std::uint8_t>(c >> 16);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c);
            }
    }
    std::ofstream out(std::filesystem::path(dir) / (std::string(name) + ".ppm"), std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

TEST(InterfaceImagesTest, EveryReadImageHasAnEdgeAndASignInsideIt)
{
    std::vector<Image> all;
    std::map<std::string, int> checked;
    const auto check = [&](const Image& image, const std::string& group) {
        ASSERT_GE(image.width, 2) << image.name;
        ASSERT_GE(image.height, 2) << image.name;
        EXPECT_GE(ColourCount(image, 0), 3) << image.name;
        // Inside its outer edge there is more than the fill; lines and
        // gauge ends a few pixels across have no inside.
        if (image.width >= 5 && image.height >= 5) {
            EXPECT_GE(ColourCount(image, 1), 2) << image.name;
        }
        ++checked[group];
        all.push_back(image);
    };
    // Every sprite of every graphic set but the one kept clear.
    for (int set = 0; set < 4; ++set)
        for (int sprite = 0; sprite < datagen::GeneratedSpriteCount(set); ++sprite) {
            const std::string kind = datagen::SetSpriteKind(set, sprite);
            if (kind == "clear") continue;
            const bool own = datagen::GlyphSpriteCharacter(set, sprite) != 0 || (set == 0 && sprite == 340) ||
                             (set == 0 && sprite == 598) || (set == 0 && sprite >= 542 && sprite <= 586);
            check(SpriteImage(set, sprite),
                  "graphic set " + std::to_string(set) + " " + (set == 1 || own ? std::string("picture") : kind));
        }
    for (const auto& [cache, numbers] : FaceStills())
        for (std::uint32_t n : numbers) check(StillImage(cache, n), "still cache " + std::to_string(cache));
    // The list of what was checked.
    std::map<int, int> bySet;
    for (const auto& [group, count] : checked) {
        std::printf("checked %s: %d images\n", group.c_str(), count);
        if (group.rfind("graphic set ", 0) == 0) bySet[group[12] - '0'] += count;
    }
    // The common set's 700 sprites but its one clear sprite; the start-up,
    // main and logo sets whole.
    EXPECT_EQ(bySet[0], 699);
    EXPECT_EQ(bySet[1], 64);
    EXPECT_EQ(bySet[2], 0x10B);
    EXPECT_EQ(bySet[3], 64);
    // Fourteen window brushes and the command window's, but the one
    // brush whose middle is clear.
    EXPECT_EQ(checked["graphic set 0 frame"], 15 * 9 - 1);
    EXPECT_EQ(checked["graphic set 0 balloon"], 10);
    EXPECT_EQ(checked["graphic set 0 key"], 9);
    EXPECT_EQ(checked["graphic set 0 check"], 6);
    EXPECT_GE(checked["graphic set 0 chat"], 8 * 3 + 5 + 10 + 7);
    EXPECT_GE(checked["still cache 5"], 3 * 55 + 24 + 3 * 28 + 9);
    EXPECT_GE(checked["still cache 6"], 30);
    KeepSheet(all, "interface_images");
}

TEST(InterfaceImagesTest, NeighbouringSpritesOfEachSetDiffer)
{
    // Sprites side by side in a set (the states of one button, the pieces
    // of one frame, the marks of neighbouring kinds) are different pictures.
    for (int set = 0; set < 4; ++set) {
        Image last = SpriteImage(set, 0);
        for (int sprite = 1; sprite < datagen::GeneratedSpriteCount(set); ++sprite) {
            Image next = SpriteImage(set, sprite);
            if (last.width == next.width && last.height == next.height &&
                std::string(datagen::SetSpriteKind(set, sprite)) != "clear") {
                EXPECT_NE(last.argb, next.argb) << last.name << " and " << next.name;
            }
            last = std::move(next);
        }
    }
}

TEST(InterfaceImagesTest, CheckBoxesRadioButtonsAndButtonCapsFitTheirPlaces)
{
    // The windows place a radio button or a check box 20 pixels left of its
    // label, and the default button face's caps are 8 pixels wide.
    for (int sprite = 353; sprite <= 358; ++sprite) {
        const Image image = SpriteImage(0, sprite);
        EXPECT_LE(image.width, 18) << image.name;
        EXPECT_LE(image.height, 18) << image.name;
    }
    for (int sprite = 464; sprite <= 472; ++sprite) EXPECT_EQ(SpriteImage(0, sprite).width, 8) << sprite;
    // The radio button's chosen look differs from its empty one in its
    // middle, the check box's ticked look from its empty one.
    const auto middle = [](const Image& i) { return i.At(i.width / 2, i.height / 2); };
    EXPECT_NE(middle(SpriteImage(0, 356)), middle(SpriteImage(0, 357)));
    EXPECT_NE(SpriteImage(0, 353).argb, SpriteImage(0, 354).argb);
}

TEST(InterfaceImagesTest, NeighbouringSignsDiffer)
{
    // The ten digits of each glyph set, the calculator's keys, and OK
    // against Cancel (yes and no, the windows' OK and cancel) are pairwise
    // different pictures.
    const auto differ = [](const std::vector<Image>& images) {
        for (std::size_t i = 0; i < images.size(); ++i)
            for (std::size_t j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i].argb, images[j].argb) << images[i].name << " and " << images[j].name;
    };
    for (int first : {318, 328, 526}) {
        std::vector<Image> digits;
        for (int d = 0; d < 10; ++d) digits.push_back(SpriteImage(0, first + d));
        differ(digits);
    }
    std::vector<Image> keys;
    for (int key = 542; key <= 584; key += 3) keys.push_back(SpriteImage(0, key));
    differ(keys);
    differ({StillImage(5, 139), StillImage(5, 142)});
    differ({StillImage(5, 1), StillImage(5, 4)});
    // Every command the test world's people offer has a face of its own.
    std::vector<Image> commands;
    std::set<int> images;
    for (const datagen::CommandImage& c : datagen::CommandImages())
        if (images.insert(c.image).second)
            commands.push_back(StillImage(5, 3 * static_cast<std::uint32_t>(c.image) + 1));
    differ(commands);
    // A face's pushed and lit looks differ from its normal one.
    for (std::uint32_t face : {139u, 142u, 3 * 1103u + 1})
        differ({StillImage(5, face), StillImage(5, face + 1), StillImage(5, face + 2)});
}

TEST(InterfaceImagesTest, TheTitleBandFillsItsOwnTextureSoThatItRepeatsAcrossTheBand)
{
    // The band repeats its graphic by wrapping the texture's coordinates:
    // the graphic must be the whole texture.
    const std::vector<datagen::GraphicSprite> sprites = datagen::GeneratedSprites(0);
    const datagen::GraphicSprite& band = sprites.at(598);
    EXPECT_EQ(band.left, 0.0f);
    EXPECT_EQ(band.top, 0.0f);
    EXPECT_EQ(band.right, 1.0f);
    EXPECT_EQ(band.bottom, 1.0f);
    const std::vector<datagen::GraphicBlock> blocks = datagen::GeneratedBlocks(0);
    const datagen::GraphicBlock& texture = blocks.at(static_cast<std::size_t>(band.element));
    EXPECT_EQ(texture.width, band.width);
    EXPECT_EQ(texture.height, band.height);
    for (std::size_t i = 0; i < sprites.size(); ++i)
        if (i != 598) {
            EXPECT_NE(sprites[i].element, band.element) << i;
        }
}

}  // namespace
