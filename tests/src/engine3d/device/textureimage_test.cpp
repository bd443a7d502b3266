// Texture containers read from generated XFTX and MFTF files: versions, level
// sizes, frames and palettes, and the refusal of files whose offsets, counts
// or tables do not fit the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine3d/core/sharedarray.h"
#include "engine3d/device/textureimage.h"
#include "engine3d/resources/textureset.h"
#include "../core/shared_bytes.h"
#include "textures.h"

namespace {

using datagen::Bytes;

using Shared = enginetest::SharedBytes;

// Builds texture files in memory with the datagen generators, hands them to the readers and
// compares the answers with what was generated. XFTX bytes go through Shared into CXFT2Image
// directly or into CDXTextureCreator, which accepts fewer files; MFTF tables are read through a
// CMemoryBlockFile. Variants are made by patching a good file, with PutWord and Word accessing
// 32-bit fields in the machine's byte order. Neither helper checks its range, so the offset plus 4
// must lie within the bytes.
void PutWord(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Copies the bytes rather than casting the pointer, so the offset needs no alignment. Later tests
// use it to find the first image header, whose offset is stored at byte 20.
std::uint32_t Word(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(TextureImage, EngineCreatorTakesVersionsFrom0200AndCodeSetZeroOnly)
{
    // The last row has an accepted version and differs only in its code set. That refusal belongs
    // to the creator: CXFT2Image itself reads code set 1, as the palette test shows.
    struct Case {
        const char* version;
        std::uint32_t codeSet;
        bool parsed;
    } cases[] = {{"0100", 0, false}, {"0199", 0, false}, {"0200", 0, true},
                 {"0201", 0, true},  {"0211", 0, true},  {"0200", 1, false}};
    CDXTextureCreator creator;
    for (const Case& c : cases) {
        Shared file(datagen::MakeXftx({datagen::SampleArgbImage(8, 8, 2)}, c.codeSet, c.version));
        CTextureImage* image = creator.ParseImage(file.buffer, file.size);
        EXPECT_EQ(image != nullptr, c.parsed) << c.version << " set " << c.codeSet;
        // The caller owns the parsed image; for refused files the pointer is null and delete does
        // nothing.
        delete image;
    }
    // A buffer that is not an XFTX file at all.
    Bytes mftf = datagen::SampleMftf();
    Shared other(mftf);
    EXPECT_EQ(creator.ParseImage(other.buffer, other.size), nullptr);
}

TEST(TextureImage, LevelSizesNeverReachZeroAndFollowTheFormat)
{
    Shared file(datagen::MakeXftx({datagen::SampleArgbImage(64, 16, 7), datagen::SampleDxt3Image()}));
    CXFT2Image image(file.buffer, file.size);
    ASSERT_TRUE(image.IsValid());
    ASSERT_EQ(image.GetImageCount(), 2u);
    // Each level halves the sides: 64 >> 5 is 2, while 16 >> 5 would be 0 and is raised to 1.
    EXPECT_EQ(image.GetWidth(0, 5), 2u);
    EXPECT_EQ(image.GetHeight(0, 5), 1u);
    // 64 pixels of 4 bytes make 256; level 6 is down to 1 x 1, hence the 4 bytes below.
    EXPECT_EQ(image.GetPitch(0, 0), 256u);
    EXPECT_EQ(image.GetLevelSize(0, 6), 4u);
    // Block-compressed: 4 x 4 at least, 8 bits per pixel for DXT3.
    EXPECT_EQ(image.GetD3DFormat(1), D3DFMT_DXT3);
    // The pitch counts one row of pixels, 4 at 8 bits each, and not a row of blocks, which would
    // be 16 bytes.
    EXPECT_EQ(image.GetPitch(1, 1), 4u);
    EXPECT_EQ(image.GetLevelSize(1, 0), 64u);
    EXPECT_EQ(image.GetLevelSize(1, 1), 16u);
    EXPECT_STREQ(image.GetImageName(0), "argb");
    EXPECT_EQ(image.GetPixelDesc(0), 0x20820803u);
    EXPECT_EQ(image.GetPaletteDesc(0), 0x20820801u);
    // The level bytes are the generator's.
    std::uint32_t pixel;
    std::memcpy(&pixel, image.GetLevelData(0, 3, 0), 4);
    EXPECT_EQ(pixel, datagen::SampleLevelColour(3));
}

TEST(TextureImage, PaletteFramesShareLevelsWhileOtherFramesHaveTheirOwn)
{
    datagen::XftxImage frames = datagen::SampleArgbImage(4, 4, 2);
    frames.frames = 3;
    // Copied first, because inserting a vector's own range into itself is not allowed and growth
    // would invalidate the iterators.
    const std::vector<Bytes> levels = frames.levelData;
    // Levels are stored frame after frame: two levels for three frames give six entries.
    for (int f = 1; f < 3; ++f) frames.levelData.insert(frames.levelData.end(), levels.begin(), levels.end());
    Shared file(datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 2, 3), frames}));
    CXFT2Image image(file.buffer, file.size);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetFrameCount(0), 3u);
    // The arguments are image, level and frame. For a palette image the frame selects only the
    // palette, so both frames give the same pointer.
    EXPECT_EQ(image.GetLevelData(0, 1, 0), image.GetLevelData(0, 1, 2));
    EXPECT_NE(image.GetPaletteData(0, 0), image.GetPaletteData(0, 2));
    // Three frames have indices 0 to 2; index 3 gives null instead of an address behind the data.
    EXPECT_EQ(image.GetPaletteData(0, 3), nullptr);
    EXPECT_NE(image.GetLevelData(1, 1, 0), image.GetLevelData(1, 1, 2));
    EXPECT_EQ(image.GetLevelData(1, 0, 3), nullptr);
    EXPECT_EQ(image.GetPaletteSize(0), 256u);
    // 256 entries of 4 bytes each.
    EXPECT_EQ(image.GetPaletteBytes(0), 1024u);
}

TEST(TextureImage, CopyPaletteNeedsRoomForTheWholePaletteAndSwapsTheSecondCodeSet)
{
    const Bytes bytes = datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 1, 2)});
    Shared file(bytes);
    CXFT2Image image(file.buffer, file.size);
    PALETTEENTRY entries[256];
    // A known fill makes a partial copy visible: after the refused call the first entry must still
    // hold 0xAB.
    std::memset(entries, 0xAB, sizeof entries);
    EXPECT_EQ(image.CopyPalette(entries, 0, 1, 128), 0);
    EXPECT_EQ(entries[0].peRed, 0xAB);
    ASSERT_EQ(image.CopyPalette(entries, 0, 1, 256), 1);
    // Palette 1 maps index i to (40, i, 255 - i, 255).
    EXPECT_EQ(entries[7].peRed, 40);
    EXPECT_EQ(entries[7].peGreen, 7);
    EXPECT_EQ(entries[7].peBlue, 248);
    EXPECT_EQ(entries[7].peFlags, 255);

    // The second code set stores blue first; P8 has native code 0x0B there.
    Bytes second = bytes;
    // Byte 12 holds the code set. The format code in the image header, 4 bytes in, has to change
    // with it, because each set has its own codes.
    PutWord(second, 12, 1);
    PutWord(second, Word(second, 20) + 4, 0x0B);
    Shared swapped(second);
    CXFT2Image bgr(swapped.buffer, swapped.size);
    ASSERT_TRUE(bgr.IsValid());
    EXPECT_EQ(bgr.GetD3DFormat(0), D3DFMT_P8);
    ASSERT_EQ(bgr.CopyPalette(entries, 0, 1, 256), 1);
    // The stored bytes are unchanged, 40, 7, 248, 255 for index 7. Read with blue first, 40
    // becomes blue and 248 red.
    EXPECT_EQ(entries[7].peRed, 248);
    EXPECT_EQ(entries[7].peBlue, 40);
}

// Each malformed file is refused: no image reads outside the bytes.
TEST(TextureImage, OffsetsCountsAndRangesOutsideTheFileAreRefused)
{
    const Bytes good = datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 2, 2)});
    // Offsets within the header follow from the edits below: the format at 4, the level count at
    // 9, the frame count at 11 and the offset table from 12. With two levels the palette offset
    // comes 8 bytes into that table.
    const std::size_t header = Word(good, 20);
    // Each row spoils one property of a fresh copy. 40 levels are too many for 8 x 8, which has
    // four: 8, 4, 2 and 1. An image count of 0x40000000 times 4 bytes wraps to 0 in 32 bits, so a
    // size check in that width would miss it.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"cut in the levels", [](Bytes& b) { b.resize(b.size() - 600); }},
        {"cut in the header", [](Bytes& b) { b.resize(18); }},
        {"image count past the table", [](Bytes& b) { PutWord(b, 16, 0x40000000); }},
        {"header offset past the end", [](Bytes& b) { PutWord(b, 20, static_cast<std::uint32_t>(b.size())); }},
        {"level offset past the end", [&](Bytes& b) { PutWord(b, header + 12, 0xFFFFFF00u); }},
        {"palette offset past the end",
         [&](Bytes& b) { PutWord(b, header + 12 + 8, static_cast<std::uint32_t>(b.size())); }},
        {"no levels", [&](Bytes& b) { b[header + 9] = 0; }},
        {"more levels than a side has", [&](Bytes& b) { b[header + 9] = 40; }},
        {"frames past the table", [&](Bytes& b) { b[header + 11] = 200; }},
        {"unknown pixel format", [&](Bytes& b) { PutWord(b, header + 4, 0x12345); }},
        {"unknown code set", [](Bytes& b) { PutWord(b, 12, 7); }},
    };
    {
        // The unspoiled file must pass, otherwise the refusals below would prove nothing about the
        // edits.
        Shared file(good);
        EXPECT_TRUE(CXFT2Image(file.buffer, file.size).IsValid());
    }
    CDXTextureCreator creator;
    for (const Case& c : cases) {
        Bytes bad = good;
        c.spoil(bad);
        Shared file(bad);
        CXFT2Image image(file.buffer, file.size);
        EXPECT_FALSE(image.IsValid()) << c.what;
        // A refused image can still be queried: it reports no images and returns null for level
        // data.
        EXPECT_EQ(image.GetImageCount(), 0u) << c.what;
        EXPECT_EQ(image.GetLevelData(0, 0, 0), nullptr) << c.what;
        EXPECT_EQ(creator.ParseImage(file.buffer, file.size), nullptr) << c.what;
    }
}

TEST(TextureImage, MFTFHeaderIsReadOnlyForVersion0100AndACompleteTable)
{
    const Bytes mftf = datagen::SampleMftf();
    {
        CMemoryBlockFile file(mftf.data(), static_cast<DWORD>(mftf.size()));
        BYTE* table = ReadMFTFHeader(file);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(GetMFTFEntryCount(table), 3u);
        EXPECT_EQ(GetMFTFEntry(table, 0).format, datagen::kFormatDXT3);
        EXPECT_EQ(GetMFTFEntry(table, 2).format, datagen::kFormatA8R8G8B8);
        EXPECT_EQ(GetMFTFReservedWord(table), 0u);
        // The table belongs to the caller and is freed only after the last entry has been read
        // from it.
        FreeMFTFHeader(table);
    }
    // Another version: rewound, to be read as a plain XFTX file (which fails).
    Bytes other = mftf;
    // The version is the four characters after the four-byte signature; the rest of the file stays
    // intact.
    std::memcpy(other.data() + 4, "0101", 4);
    {
        CMemoryBlockFile file(other.data(), static_cast<DWORD>(other.size()));
        // Moves off the start, so position 0 afterwards can only come from the reader going back.
        file.Skip(3);
        // Starts as true, so the false below shows that the reader sets the flag itself. The cut
        // file further down starts from false for the same reason.
        bool truncated = true;
        EXPECT_EQ(ReadMFTFHeader(file, &truncated), nullptr);
        EXPECT_FALSE(truncated);
        EXPECT_EQ(file.GetPosition(), 0u);
        Shared whole(other);
        EXPECT_EQ(CDXTextureCreator().ParseImage(whole.buffer, whole.size), nullptr);
    }
    // A table that the file cannot hold is noticed.
    Bytes cut(mftf.begin(), mftf.begin() + 40);
    {
        CMemoryBlockFile file(cut.data(), static_cast<DWORD>(cut.size()));
        bool truncated = false;
        EXPECT_EQ(ReadMFTFHeader(file, &truncated), nullptr);
        // Both failures return null; only this flag tells a table cut short from a file of another
        // version.
        EXPECT_TRUE(truncated);
    }
}

}  // namespace
