/*
 * Packs images held in memory into XFTX files, bundles finished files into MFTF directories, and
 * builds the small sample images that feed both. The Sample functions fill an XftxImage, MakeXftx
 * turns images into bytes, and MakeMftf wraps the resulting files without looking inside them. The
 * ARGB and palette samples size their levels with XftxLevelBytes, so the data agrees with the
 * format and dimensions in the image header. Results leave in two ways: as tree entries registered
 * under texture ids during static initialization, and as seed files from WriteTextureSeeds.
 */
#include "textures.h"

#include "ocean_textures.h"

#include <cstring>

namespace datagen {

std::uint32_t SampleFormatBits(std::uint32_t format)
{
    switch (format) {
    case kFormatA8R8G8B8: return 32;
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4: return 16;
    case kFormatP8:
    case kFormatDXT3: return 8;
    case kFormatDXT1: return 4;
    default: return 0;
    }
}

// A side that shifts down to 0 counts as 1, so a level chain can go on after the shorter side runs
// out: 64 x 16 at level 6 is 1 x 1. The DXT formats store 4 x 4 blocks, so a shorter side counts
// as 4: 8 x 8 DXT3 at level 2 takes 4 * 4 * 8 / 8 = 16 bytes. An unlisted format has 0 bits and
// gives 0.
std::size_t XftxLevelBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t level)
{
    std::uint32_t w = width >> level, h = height >> level;
    if (!w) w = 1;
    if (!h) h = 1;
    const std::uint32_t bits = SampleFormatBits(format);
    if (format == kFormatDXT1 || format == kFormatDXT3) return std::size_t{w < 4 ? 4 : w} * (h < 4 ? 4 : h) * bits / 8;
    return (std::size_t{w} * bits + 7) / 8 * h;
}

// The version must hold at least four characters, since exactly four are copied. The levels and
// frames bytes are written as given and not compared with the sizes of levelData and palettes, so
// the caller has to keep them in step.
Bytes MakeXftx(const std::vector<XftxImage>& images, std::uint32_t codeSet, const char* version)
{
    // Header part first, to learn where the data starts.
    std::vector<std::size_t> headerAt;
    // 20 bytes of file header and one 4-byte offset per image; each image header is 12 fixed
    // bytes, one offset per block, and the name with its zero. For the DXT3 sample the image
    // header lies at 24 and takes 12 + 8 + 5 = 25 bytes, so data starts at 49. These sums must
    // change together with the writes below.
    std::size_t at = 20 + 4 * images.size();
    for (const XftxImage& image : images) {
        headerAt.push_back(at);
        at += 12 + 4 * (image.levelData.size() + image.palettes.size()) + image.name.size() + 1;
    }
    Bytes out;
    out.insert(out.end(), {'X', 'F', 'T', 'X'});
    out.insert(out.end(), version, version + 4);
    // Holds the place of the total size, which is known only after the data is appended and is
    // then copied to byte 8.
    AppendU32(out, 0);
    AppendU32(out, codeSet);
    AppendU32(out, static_cast<std::uint32_t>(images.size()));
    for (std::size_t h : headerAt) AppendU32(out, static_cast<std::uint32_t>(h));
    Bytes data;
    std::size_t dataAt = at;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const XftxImage& image = images[i];
        AppendU16(out, image.width);
        AppendU16(out, image.height);
        AppendU32(out, image.format);
        out.push_back(image.paletteCode);
        out.push_back(image.levels);
        out.push_back(1);
        out.push_back(image.frames);
        // Block offsets count from the image's own header, not from the start of the file. In the
        // DXT3 sample the first level gets 49 - 24 = 25 and the second, behind 64 bytes and a
        // zero, gets 25 + 65 = 90.
        auto place = [&](const Bytes& block, bool terminated) {
            AppendU32(out, static_cast<std::uint32_t>(dataAt + data.size() - headerAt[i]));
            data.insert(data.end(), block.begin(), block.end());
            if (terminated) data.push_back(0);
        };
        for (const Bytes& level : image.levelData) place(level, true);
        for (const Bytes& palette : image.palettes) place(palette, false);
        out.insert(out.end(), image.name.begin(), image.name.end());
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t total = static_cast<std::uint32_t>(out.size());
    std::memcpy(out.data() + 8, &total, 4);
    return out;
}

Bytes MakeMftf(const std::vector<MftfEntry>& entries, std::uint32_t reserved, const char* version)
{
    Bytes out;
    out.insert(out.end(), {'M', 'F', 'T', 'F'});
    out.insert(out.end(), version, version + 4);
    AppendU32(out, 0);
    AppendU32(out, reserved);
    AppendU32(out, static_cast<std::uint32_t>(entries.size()));
    // Offsets count from the start of the file: with three entries the first file lies at 20 + 48
    // = 68. The files follow in entry order without padding, which this running sum relies on.
    std::size_t at = 20 + 16 * entries.size();
    for (const MftfEntry& e : entries) {
        AppendU32(out, e.format);
        AppendU32(out, static_cast<std::uint32_t>(at));
        AppendU32(out, static_cast<std::uint32_t>(e.file.size()));
        AppendU32(out, 0);
        at += e.file.size();
    }
    for (const MftfEntry& e : entries) out.insert(out.end(), e.file.begin(), e.file.end());
    return out;
}

std::uint32_t SampleLevelColour(std::uint32_t level)
{
    static const std::uint32_t kColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                             0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF};
    // Level 8 takes the colour of level 0 again, so only eight levels in a row can be told apart.
    return kColours[level % 8];
}

XftxImage SampleArgbImage(std::uint16_t width, std::uint16_t height, std::uint8_t levels)
{
    XftxImage image;
    image.width = width;
    image.height = height;
    image.format = kFormatA8R8G8B8;
    image.levels = levels;
    for (std::uint32_t l = 0; l < levels; ++l) {
        Bytes level;
        const std::size_t pixels = XftxLevelBytes(kFormatA8R8G8B8, width, height, l) / 4;
        for (std::size_t p = 0; p < pixels; ++p) AppendU32(level, SampleLevelColour(l));
        image.levelData.push_back(level);
    }
    image.name = "argb";
    return image;
}

XftxImage SamplePaletteImage(std::uint16_t width, std::uint16_t height, std::uint8_t levels, std::uint8_t frames)
{
    XftxImage image;
    image.width = width;
    image.height = height;
    image.format = kFormatP8;
    image.paletteCode = 0;
    image.levels = levels;
    image.frames = frames;
    for (std::uint32_t l = 0; l < levels; ++l) {
        Bytes level(XftxLevelBytes(kFormatP8, width, height, l));
        // The factor 7 is odd, so any 256 consecutive pixels use each index once; adding l shifts
        // the pattern from one level to the next.
        for (std::size_t p = 0; p < level.size(); ++p) level[p] = static_cast<std::uint8_t>(p * 7 + l);
        image.levelData.push_back(level);
    }
    // The frames share the level data and differ only in the first byte of their palette entries:
    // 0, 40 and 80 for three frames. The 256 entries go with paletteCode 0.
    for (std::uint32_t f = 0; f < frames; ++f) {
        Bytes palette;
        for (std::uint32_t i = 0; i < 256; ++i)
            palette.insert(palette.end(), {static_cast<std::uint8_t>(f * 40), static_cast<std::uint8_t>(i),
                                           static_cast<std::uint8_t>(255 - i), 255});
        image.palettes.push_back(palette);
    }
    image.name = "palette";
    return image;
}

XftxImage SampleDxt3Image()
{
    XftxImage image;
    image.width = 8;
    image.height = 8;
    image.format = kFormatDXT3;
    image.levels = 2;
    // A DXT3 block: 8 alpha bytes (all opaque), colour 0 and 1 (565), indices.
    auto block = [](std::uint16_t c0, std::uint16_t c1) {
        Bytes b(8, 0xFF);
        AppendU16(b, c0);
        AppendU16(b, c1);
        AppendU32(b, 0);  // every texel colour 0
        return b;
    };
    Bytes level0, level1;
    for (int i = 0; i < 4; ++i) {
        // The four blocks of level 0 run row by row, so the even ones make the left half red and
        // the odd ones the right half green. Level 1 is a single blue block.
        const Bytes b = block(i % 2 ? 0x07E0 : 0xF800, 0);
        level0.insert(level0.end(), b.begin(), b.end());
    }
    level1 = block(0x001F, 0);
    image.levelData = {level0, level1};
    image.name = "dxt3";
    return image;
}

Bytes SampleMftf()
{
    return MakeMftf({{kFormatDXT3, MakeXftx({SampleDxt3Image()})},
                     {kFormatP8, MakeXftx({SamplePaletteImage(16, 16, 5, 3)})},
                     {kFormatA8R8G8B8, MakeXftx({SampleArgbImage(16, 16, 5)})}});
}

namespace {

Bytes TreeMftf() { return SampleMftf(); }
Bytes TreeArgb() { return MakeXftx({SampleArgbImage(64, 16, 7)}); }
Bytes TreePalette() { return MakeXftx({SamplePaletteImage(32, 32, 6, 3)}); }
Bytes TreeDxt3() { return MakeXftx({SampleDxt3Image()}); }

const TreeEntryRegistration kMftfEntry(kTextureIdMftf, TreeMftf);
const TreeEntryRegistration kArgbEntry(kTextureIdArgb, TreeArgb);
const TreeEntryRegistration kPaletteEntry(kTextureIdPalette, TreePalette);
const TreeEntryRegistration kDxt3Entry(kTextureIdDxt3, TreeDxt3);

}  // namespace

bool WriteTextureSeeds(const std::filesystem::path& folder, std::string& error)
{
    Bytes cut = MakeXftx({SampleArgbImage(8, 8, 4)});
    // Keeps 200 of 401 bytes, which ends inside the first level, while the size stored at byte 8
    // still says 401.
    cut.resize(cut.size() / 2);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"mftf_three.bin", SampleMftf()},
        {"xftx_argb_levels.bin", TreeArgb()},
        {"xftx_palette_frames.bin", TreePalette()},
        {"xftx_dxt3.bin", TreeDxt3()},
        {"xftx_two_images_bgr.bin", MakeXftx({SamplePaletteImage(4, 4, 3, 2), SampleArgbImage(2, 8, 2)}, 1)},
        {"xftx_cut.bin", cut},
        {"mftf_reserved.bin", MakeMftf({{kFormatA8R8G8B8, TreeArgb()}}, 1)},
        {"xftx_ocean_frames.bin", OceanTextureFile()},
    };
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
