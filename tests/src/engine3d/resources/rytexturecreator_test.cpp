// The client's texture creator: the MFTF choice by options, the format
// snapshot's preferences, and the conversion with ordered dithering, each
// checked against values worked out by hand from the dither matrix.
#include <gtest/gtest.h>

#include <cstring>

#include "../device/device_fixture.h"
#include "engine3d/resources/rytexturecreator.h"
#include "engine3d/core/sharedarray.h"
#include "../core/shared_bytes.h"
#include "textures.h"

namespace {

using datagen::Bytes;

using Shared = enginetest::SharedBytes;

// The result of a conversion, released with the holder.
struct Converted {
    // Also runs after a failed conversion, when buffer is still null. Do not copy a Converted:
    // both copies would release the same array.
    ~Converted() { ReleaseSharedArray(&buffer); }
    void* buffer = nullptr;
    DWORD size = 0;
    // Copies the data out, so the result stays usable after the shared array is released.
    Bytes bytes() const { return Bytes(static_cast<BYTE*>(buffer), static_cast<BYTE*>(buffer) + size); }
};

// The dither matrix as the conversion must use it.
const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Builds an image with one level and one colour. Pixels are stored low byte first, so 0x11223344
// begins with the byte 0x44.
datagen::XftxImage SolidArgb(std::uint16_t w, std::uint16_t h, std::uint32_t argb)
{
    datagen::XftxImage image;
    image.width = w;
    image.height = h;
    image.format = datagen::kFormatA8R8G8B8;
    Bytes level;
    for (int i = 0; i < w * h; ++i) datagen::AppendU32(level, argb);
    image.levelData = {level};
    return image;
}

WORD Pixel16(const CXFT2Image& image, DWORD x, DWORD y)
{
    WORD v;
    // Assumes rows without padding: in a 4-wide image, pixel (1, 2) lies at byte 2 * (2 * 4 + 1) =
    // 18. The copy avoids an unaligned read, as level data need not start at an even address.
    std::memcpy(&v, image.GetLevelData(0, 0, 0) + 2 * (y * image.GetWidth(0, 0) + x), 2);
    return v;
}

TEST(TextureConversion, OpaqueAlphaSurvivesAndAlpha120GetsItsBitWhereTheMatrixAddsOne)
{
    // White checks the clamping. With the largest matrix value 255 + 15 = 270 must stop at 255,
    // where a wrapped sum would leave dark or transparent pixels.
    Shared opaque(datagen::MakeXftx({SolidArgb(4, 4, 0xFFFFFFFF)}));
    for (D3DFORMAT target : {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}) {
        Converted out;
        ASSERT_EQ(ConvertTextureImage(opaque.buffer, opaque.size, &out.buffer, &out.size, target), 1);
        CXFT2Image image(out.buffer, out.size);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.GetD3DFormat(0), target);
        for (DWORD y = 0; y < 4; ++y)
            for (DWORD x = 0; x < 4; ++x) EXPECT_EQ(Pixel16(image, x, y), 0xFFFF) << target << " " << x << "," << y;
    }
    // Alpha 120, colour (100, 50, 200).
    Shared half(datagen::MakeXftx({SolidArgb(4, 4, 0x786432C8)}));
    Converted out1555, out4444;
    ASSERT_EQ(ConvertTextureImage(half.buffer, half.size, &out1555.buffer, &out1555.size, D3DFMT_A1R5G5B5), 1);
    ASSERT_EQ(ConvertTextureImage(half.buffer, half.size, &out4444.buffer, &out4444.size, D3DFMT_A4R4G4B4), 1);
    CXFT2Image i1555(out1555.buffer, out1555.size), i4444(out4444.buffer, out4444.size);
    for (DWORD y = 0; y < 4; ++y) {
        for (DWORD x = 0; x < 4; ++x) {
            // Matrix rows run upwards through the image: y = 0, 1, 2, 3 use rows 0, 3, 2, 1. Pixel
            // (1, 1) therefore gets row 3, column 1, which is 7.
            const int d = kMatrix[(4 - y) % 4][x % 4];
            auto c = [](int v) { return v > 255 ? 255 : v; };
            // One alpha bit takes eight times the matrix value: 120 + 8 = 128 reaches the upper
            // half, while 120 + 0 does not. Only the matrix's single 0 leaves the bit clear, so 15
            // of the 16 pixels get it.
            const int bit = d >= 1 ? 1 : 0;
            // Five-bit channels drop 3 bits, so half the matrix value is added. At (3, 0) d is 10:
            // 105 >> 3 = 13, 55 >> 3 = 6 and 205 >> 3 = 25, which with the alpha bit gives 0xB4D9.
            const WORD expected1555 = static_cast<WORD>(bit << 15 | (c(100 + d / 2) >> 3) << 10 |
                                                        (c(50 + d / 2) >> 3) << 5 | c(200 + d / 2) >> 3);
            // Four-bit channels drop 4 bits and take the whole matrix value, alpha included. At
            // (3, 0) the sums 130, 110, 60 and 210 become 8, 6, 3 and 13, so the word is 0x863D.
            const WORD expected4444 = static_cast<WORD>((c(120 + d) >> 4) << 12 | (c(100 + d) >> 4) << 8 |
                                                        (c(50 + d) >> 4) << 4 | c(200 + d) >> 4);
            EXPECT_EQ(Pixel16(i1555, x, y), expected1555) << x << "," << y;
            EXPECT_EQ(Pixel16(i4444, x, y), expected4444) << x << "," << y;
        }
    }
}

TEST(TextureConversion, APaletteImageDithersEachEntrysColourByThePixelsPlaceInEveryFrame)
{
    // The sample is 8 x 4 with 3 levels and 3 frames. This test compares level 0 of each frame.
    Shared source(datagen::MakeXftx({datagen::SamplePaletteImage(8, 4, 3, 3)}));
    const CXFT2Image in(source.buffer, source.size);
    ASSERT_TRUE(in.IsValid());
    auto c = [](int v) { return v > 255 ? 255 : v; };
    for (D3DFORMAT target : {D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5}) {
        Converted out;
        ASSERT_EQ(ConvertTextureImage(source.buffer, source.size, &out.buffer, &out.size, target), 1);
        const CXFT2Image image(out.buffer, out.size);
        ASSERT_TRUE(image.IsValid());
        for (DWORD f = 0; f < 3; ++f) {
            PALETTEENTRY entries[256] = {};
            // Each frame has a palette of its own, so the entries are fetched again for every f.
            ASSERT_GT(in.CopyPalette(entries, 0, f, 256), 0);
            const DWORD w = in.GetWidth(0, 0), h = in.GetHeight(0, 0);
            for (DWORD y = 0; y < h; ++y) {
                for (DWORD x = 0; x < w; ++x) {
                    // The source holds one index byte per pixel and its rows are stepped by the
                    // pitch. The entry's peFlags carries the alpha.
                    const PALETTEENTRY& e = entries[in.GetLevelData(0, 0, f)[y * in.GetPitch(0, 0) + x]];
                    // The matrix place comes from the pixel's position and not from its index, so
                    // two pixels with the same index can end up as different words.
                    const int d = kMatrix[(h - y) % 4][x % 4];
                    // The same sums as for a plain image, with the alpha bit in its general form:
                    // adding 8 * d and shifting by 7 sets it once the clamped sum reaches 128.
                    const WORD expected =
                        target == D3DFMT_A4R4G4B4
                            ? static_cast<WORD>((c(e.peFlags + d) >> 4) << 12 | (c(e.peRed + d) >> 4) << 8 |
                                                (c(e.peGreen + d) >> 4) << 4 | c(e.peBlue + d) >> 4)
                            : static_cast<WORD>((c(e.peFlags + 8 * d) >> 7) << 15 | (c(e.peRed + d / 2) >> 3) << 10 |
                                                (c(e.peGreen + d / 2) >> 3) << 5 | c(e.peBlue + d / 2) >> 3);
                    WORD got;
                    // The converted rows are w pixels of 2 bytes with no padding, unlike the
                    // source, which is read by its pitch.
                    std::memcpy(&got, image.GetLevelData(0, 0, f) + 2 * (y * w + x), 2);
                    EXPECT_EQ(got, expected) << target << " frame " << f << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(TextureConversion, LayoutKeepsEveryLevelAndFrameInTheOrderTheTexturesCopy)
{
    // A 1 x 1 level: one pixel and its zero byte.
    Shared tiny(datagen::MakeXftx({SolidArgb(1, 1, 0x11223344)}));
    Converted one;
    ASSERT_EQ(ConvertTextureImage(tiny.buffer, tiny.size, &one.buffer, &one.size, D3DFMT_A8R8G8B8), 1);
    const Bytes bytes = one.bytes();
    // Header 20 + 4, image header 12 + 4, then 4 pixel bytes and the zero.
    ASSERT_EQ(bytes.size(), 24u + 16u + 5u);
    EXPECT_EQ(std::memcmp(bytes.data(), "XFTX0200", 8), 0);
    // The word at offset 8 must give the size of the whole converted file, headers and the closing
    // zero byte included.
    std::uint32_t total;
    std::memcpy(&total, bytes.data() + 8, 4);
    EXPECT_EQ(total, bytes.size());
    // Offset 40 is the first pixel byte, after 24 bytes of file header and 16 of image header. The
    // pixel fills 40 to 43, so the extra zero is at 44.
    EXPECT_EQ(bytes[40], 0x44);
    EXPECT_EQ(bytes[44], 0);

    // A 3-frame palette image: three full level sets, one per palette.
    Shared palette(datagen::MakeXftx({datagen::SamplePaletteImage(8, 4, 3, 3)}));
    Converted frames;
    ASSERT_EQ(ConvertTextureImage(palette.buffer, palette.size, &frames.buffer, &frames.size, D3DFMT_A8R8G8B8), 1);
    CXFT2Image image(frames.buffer, frames.size);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetFrameCount(0), 3u);
    EXPECT_EQ(image.GetLevelCount(0), 3u);
    // The palette code stays 0, yet the converted image has no palette.
    EXPECT_EQ(image.GetPaletteSize(0), 0u);
    EXPECT_EQ(image.GetPaletteBytes(0), 0u);
    EXPECT_EQ(image.GetPaletteData(0, 0), nullptr);
    PALETTEENTRY entries[256];
    // With no palette to copy, the call returns 0, although the entry count asked for is 0 like
    // the frame.
    EXPECT_EQ(image.CopyPalette(entries, 0, 0, 256), 0);
    for (DWORD f = 0; f < 3; ++f) {
        std::uint32_t pixel;
        std::memcpy(&pixel, image.GetLevelData(0, 1, f) + 4, 4);  // level 1, x 1: index 1 x 7 + 1 = 8
        // Only red depends on the frame's palette. For index 8, green is 8 and blue is 255 - 8 =
        // 247, so frame 2, with red 80, expects 0xFF5008F7.
        EXPECT_EQ(pixel, 0xFF000000u | (f * 40) << 16 | 8u << 8 | 247u) << f;
    }
    // Levels follow each other: each level's size plus its zero byte.
    EXPECT_EQ(image.GetLevelData(0, 1, 0) - image.GetLevelData(0, 0, 0), 8 * 4 * 4 + 1);
    // Frame 1 starts right after the last level of frame 0. The levels are 8 x 4, 4 x 2 and 2 x 1,
    // so that last one takes 8 bytes and its zero byte.
    EXPECT_EQ(image.GetLevelData(0, 0, 1) - image.GetLevelData(0, 2, 0), 2 * 1 * 4 + 1);

    // A non-palette source with frames converts only frame 0.
    datagen::XftxImage multi = SolidArgb(2, 2, 0xFF0000FF);
    multi.frames = 2;
    // The second frame is red and the first blue, so the pixel read at the end shows which frame
    // was kept.
    multi.levelData.push_back(SolidArgb(2, 2, 0xFFFF0000).levelData[0]);
    Shared several(datagen::MakeXftx({multi}));
    Converted first;
    ASSERT_EQ(ConvertTextureImage(several.buffer, several.size, &first.buffer, &first.size, D3DFMT_A8R8G8B8), 1);
    CXFT2Image only(first.buffer, first.size);
    // An image without frame animation reports 0 frames here, not 1.
    EXPECT_EQ(only.GetFrameCount(0), 0u);
    std::uint32_t pixel;
    std::memcpy(&pixel, only.GetLevelData(0, 0, 0), 4);
    EXPECT_EQ(pixel, 0xFF0000FFu);
}

TEST(TextureConversion, OtherTargetsAndSourcesFail)
{
    Shared argb(datagen::MakeXftx({SolidArgb(2, 2, 0xFFFFFFFF)}));
    Converted out;
    EXPECT_EQ(ConvertTextureImage(argb.buffer, argb.size, &out.buffer, &out.size, D3DFMT_R5G6B5), 0);
    // A failed conversion must leave the pointer null. The same holder is used again below, and
    // its destructor passes the pointer on for release.
    EXPECT_EQ(out.buffer, nullptr);
    Shared dxt(datagen::MakeXftx({datagen::SampleDxt3Image()}));
    EXPECT_EQ(ConvertTextureImage(dxt.buffer, dxt.size, &out.buffer, &out.size, D3DFMT_A8R8G8B8), 0);
    Bytes cut = datagen::MakeXftx({SolidArgb(8, 8, 0xFFFFFFFF)});
    // The 8 x 8 image has 256 pixel bytes, so losing 20 cuts into the pixels while the headers
    // stay whole and promise more data than there is.
    cut.resize(cut.size() - 20);
    Shared broken(cut);
    EXPECT_EQ(ConvertTextureImage(broken.buffer, broken.size, &out.buffer, &out.size, D3DFMT_A8R8G8B8), 0);
}

// ---------------------------------------------------------------------------
// On a device

class RyTextureCreatorTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.paletteTextures = true;
        // The list is copied into the profile when the fixture asks for it, so a derived test must
        // fill refused before the base SetUp runs.
        p.refusedTextureFormats = refused;
        return p;
    }
    void SetUp() override
    {
        // The device has to exist before the creator and the format snapshot are given it.
        enginetest::DeviceFixture::SetUp();
        creator.SetDevice(&device_);
        InitTextureFormatSnapshot(&device_, {1, 64});
    }
    void TearDown() override
    {
        // The snapshot was made from the device, so it is shut down before the fixture takes the
        // device away.
        ShutdownTextureFormatSnapshot();
        enginetest::DeviceFixture::TearDown();
    }
    // The bytes ReadFileData hands on for the file.
    bool Read(const Bytes& file, Converted& out)
    {
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        // Only a return of 1 counts as success; out then holds the buffer and releases it.
        return creator.ReadFileData(in, &out.buffer, &out.size) == 1;
    }
    std::vector<D3DFORMAT> refused;
    CRyTextureCreator creator;
};

TEST_F(RyTextureCreatorTest, SnapshotPrefersFormatsByTextureSizeAndVideoMemory)
{
    const STextureFormatSnapshot s = GetTextureFormatSnapshot();
    // Words 0 and 6 hold the pair {1, 64} that SetUp passed in.
    EXPECT_EQ(s.words[0], 1u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.words[i], 1u) << i;
    EXPECT_EQ(s.words[6], 64u);
    // At q = 1 the memory decides, with 32 and 64 giving different formats. At 0 the wide format
    // is chosen even with 16, and at 2 the narrow one even with 256.
    struct Case {
        DWORD q, memory;
        D3DFORMAT format;
    } cases[] = {
        {1, 32, D3DFMT_A4R4G4B4}, {1, 64, D3DFMT_A8R8G8B8}, {0, 16, D3DFMT_A8R8G8B8}, {2, 256, D3DFMT_A4R4G4B4}};
    for (const Case& c : cases) {
        // ChooseTargetFormat takes no arguments and works from the snapshot, so the update must
        // come first.
        UpdateTextureFormatSnapshot(&device_, {c.q, c.memory});
        EXPECT_EQ(ChooseTargetFormat(), c.format) << c.q << " " << c.memory;
    }
    // A palette texture at q = 1 with 32 MiB arrives as A4R4G4B4.
    UpdateTextureFormatSnapshot(&device_, {1, 32});
    Converted out;
    ASSERT_TRUE(Read(datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 1, 1)}), out));
    CXFT2Image image(out.buffer, out.size);
    EXPECT_EQ(image.GetD3DFormat(0), D3DFMT_A4R4G4B4);
}

TEST_F(RyTextureCreatorTest, MFTFGivesDXT3AsItIsOrThePaletteEntryConverted)
{
    const Bytes mftf = datagen::SampleMftf();
    const Bytes dxt3 = datagen::MakeXftx({datagen::SampleDxt3Image()});
    Converted as;
    ASSERT_TRUE(Read(mftf, as));
    // The entry is handed on unchanged: the result equals the complete XFTX file, header included,
    // and not just its pixels.
    EXPECT_EQ(as.bytes(), dxt3);

    // Makes the creator pass over the DXT3 entry of the same file and take the palette entry,
    // which then goes through the conversion.
    creator.SetNoCompression(TRUE);
    Converted converted;
    ASSERT_TRUE(Read(mftf, converted));
    CXFT2Image image(converted.buffer, converted.size);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetD3DFormat(0), D3DFMT_A8R8G8B8);
    EXPECT_EQ(image.GetFrameCount(0), 3u);  // the P8 entry, three palettes

    // Built on the main thread into a set of three textures.
    C3DResource* set = creator.CreateFromMemory(converted.buffer, converted.size);
    // The holder still releases the converted buffer at the end of the test, so CreateFromMemory
    // must not take it over.
    ASSERT_NE(set, nullptr);
    // Each of the three converted frames becomes a texture of its own.
    EXPECT_EQ(static_cast<CTextureSet*>(set)->GetEntry(0)->textures.size(), 3u);
    set->Release();

    // Only the A8R8G8B8 entry: taken without asking the card.
    const Bytes argbOnly =
        datagen::MakeMftf({{datagen::kFormatA8R8G8B8, datagen::MakeXftx({datagen::SampleArgbImage(4, 4, 1)})}});
    Converted plain;
    EXPECT_TRUE(Read(argbOnly, plain));
    // No entry the client can use, or the reserved word set: refused.
    Converted none;
    // The entry is labelled DXT1 although it wraps a DXT3 image, and the label alone is enough for
    // a refusal.
    EXPECT_FALSE(
        Read(datagen::MakeMftf({{datagen::kFormatDXT1, datagen::MakeXftx({datagen::SampleDxt3Image()})}}), none));
    // The P8 entry could be used by itself, as the sample file above shows. Here only the last
    // argument, the reserved word, differs from an acceptable file.
    EXPECT_FALSE(
        Read(datagen::MakeMftf({{datagen::kFormatP8, datagen::MakeXftx({datagen::SamplePaletteImage(4, 4, 1, 1)})}}, 1),
             none));
}

class RyTextureCreatorWithoutDXTTest : public RyTextureCreatorTest {
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which creates the device from the profile that lists
        // these formats.
        refused = {D3DFMT_DXT3, D3DFMT_R5G6B5};
        RyTextureCreatorTest::SetUp();
    }
};

TEST_F(RyTextureCreatorWithoutDXTTest, FormatsThatCannotBeConvertedPassOnlyWhenTheCardTakesThem)
{
    // DXT3 is skipped in an MFTF on a card without it.
    Converted chosen;
    ASSERT_TRUE(Read(datagen::SampleMftf(), chosen));
    // The DXT3 entry is passed over without SetNoCompression, so the card's refusal alone leads to
    // the converted entry.
    EXPECT_EQ(CXFT2Image(chosen.buffer, chosen.size).GetD3DFormat(0), D3DFMT_A8R8G8B8);

    // An A1R5G5B5 image the card takes goes on unconverted.
    datagen::XftxImage wide;
    wide.width = 4;
    wide.height = 4;
    wide.format = datagen::kFormatA1R5G5B5;
    // A 4 x 4 image with 2 bytes per pixel needs 32 bytes. The comparison below covers the whole
    // file, so a single converted pixel would show.
    wide.levelData = {Bytes(32, 0x5A)};
    Converted passed;
    ASSERT_TRUE(Read(datagen::MakeXftx({wide}), passed));
    EXPECT_EQ(passed.bytes(), datagen::MakeXftx({wide}));
    // An R5G6B5 image the card refuses fails instead of becoming a texture
    // of unconverted bytes.
    wide.format = 23;  // R5G6B5
    // R5G6B5 also has 2 bytes per pixel, so the same 32 bytes still fit and only the format
    // differs from the image that passed.
    Converted refusedOut;
    EXPECT_FALSE(Read(datagen::MakeXftx({wide}), refusedOut));
    // A refusal must hand out no buffer, so a caller cannot take the unconverted bytes for a
    // result.
    EXPECT_EQ(refusedOut.buffer, nullptr);
}

}  // namespace
