// The HUD's map block files read from files the generator writes: compass
// blocks inflated to exactly their 48 x 48 pixels, town-map images unpacked
// to exactly 180 x 140, and every block that is absent, outside the file,
// stored too large or of the wrong size refused without touching the
// caller's buffer.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "data/mapblocks.h"
#include "map_files.h"
#include "test_support.h"

namespace {

using datagen::Bytes;
using datagen::MapBlockEntry;

// Compresses in to a zlib stream at level 6. compressBound sizes the buffer for the worst case,
// compress2 then writes the real length back into length, and the resize cuts the spare tail so
// that a stored entry holds the stream and nothing after it.
Bytes Deflate(const Bytes& in)
{
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, in.data(), static_cast<uLong>(in.size()), 6), Z_OK);
    out.resize(length);
    return out;
}

// Pixel (px, py) of a block of 0xAARRGGBB values.
std::uint32_t PixelOf(const BYTE* block, int width, int px, int py)
{
    // Rows lie one after another, four bytes a pixel: in a 48-wide block pixel (3, 4) starts at (4
    // * 48 + 3) * 4 = 780. The copy goes through memcpy because a byte pointer need not be aligned
    // for a 32-bit read.
    std::uint32_t v = 0;
    std::memcpy(&v, block + (static_cast<size_t>(py) * width + px) * 4, 4);
    return v;
}

TEST(MapBlockFileTest, TheGeneratedCompassFileGivesEveryPresentCellsPixels)
{
    testsupport::TempDir dir;
    const auto path = dir.Write("kp.bin", datagen::MakeCompassMapFile());
    CMapBlockFile file;
    ASSERT_TRUE(file.OpenFile(path.string()));
    EXPECT_EQ(file.GetCount(), 64u * 32u);
    // Corners and wrap columns of the world, and an absent cell.
    const POINT cells[] = {{0, 0}, {63, 0}, {62, 31}, {5, 17}, {63, 2}};
    for (const POINT cell : cells) {
        SCOPED_TRACE(testing::Message() << cell.x << "," << cell.y);
        BYTE block[COMPASS_BLOCK_BYTES];
        // A known fill tells an untouched buffer from a written one; the absent cell is checked
        // against it below.
        std::memset(block, 0x5A, sizeof block);
        const bool absent = datagen::IsCompassCellAbsent(cell.x, cell.y);
        // Cells are numbered row by row, 64 to a row, counting from 0: cell (5, 17) is block 5 +
        // 64 * 17 = 1093.
        ASSERT_EQ(ReadCompassBlock(file, DWORD(cell.x + 64 * cell.y), block), !absent);
        if (absent) {
            EXPECT_EQ(block[0], 0x5A);
            continue;
        }
        // These steps end at row 42 and column 45, so the last pixel, (47, 47), needs its own
        // check after the loops.
        for (int py = 0; py < 48; py += 7)
            for (int px = 0; px < 48; px += 5)
                ASSERT_EQ(PixelOf(block, 48, px, py), datagen::CompassPixel(cell.x, cell.y, px, py)) << px << "," << py;
        EXPECT_EQ(PixelOf(block, 48, 47, 47), datagen::CompassPixel(cell.x, cell.y, 47, 47));
    }
    BYTE block[COMPASS_BLOCK_BYTES] = {};
    // Blocks run from 0 to 2047, so 2048 is the first index past the end.
    EXPECT_FALSE(ReadCompassBlock(file, 64u * 32u, block));
}

TEST(MapBlockFileTest, ACompassBlockThatIsNotExactlyOneBlockLeavesTheBufferAsItWas)
{
    // One byte more than the 48 * 48 * 4 = 9216 of a block, and below it one whole pixel less,
    // 9212. Both compress to valid streams, so what is wrong with them is their inflated length.
    Bytes longer = datagen::CompassBlockPixels(1, 1);
    longer.push_back(9);
    Bytes shorter = datagen::CompassBlockPixels(1, 1);
    shorter.resize(shorter.size() - 4);
    struct Case {
        const char* name;
        MapBlockEntry entry;
    };
    // An entry's optional second and third values replace the offset and the size that the file's
    // table states, while the stream itself stays good. The 0x11 bytes cannot start a zlib stream:
    // the low four bits name the method, and deflate is 8, not 1.
    const Case cases[] = {
        {"stored above 18432 bytes", {Bytes(COMPASS_STORED_LIMIT + 1, 0x78)}},
        {"inflates one byte long", {Deflate(longer)}},
        {"inflates four bytes short", {Deflate(shorter)}},
        {"not a zlib stream", {Bytes(64, 0x11)}},
        {"offset beyond the file", {datagen::CompassBlockStream(1, 1), 0x7FFFFFF0u}},
        {"size reaching past the end", {datagen::CompassBlockStream(1, 1), std::nullopt, 0x10000u}},
        {"nothing stored", {Bytes{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good block first, then the bad one.
        const Bytes image = datagen::MakeMapBlockFile({{datagen::CompassBlockStream(1, 1)}, c.entry});
        CMapBlockFile file;
        ASSERT_TRUE(file.OpenMemory(image.data(), image.size()));
        std::vector<BYTE> block(COMPASS_BLOCK_BYTES, 0x33);
        // The bad block is read first, while the buffer still holds nothing but 0x33. Reading
        // block 0 afterwards shows that a refusal leaves the file usable.
        EXPECT_FALSE(ReadCompassBlock(file, 1, block.data()));
        EXPECT_EQ(block, std::vector<BYTE>(COMPASS_BLOCK_BYTES, 0x33));
        ASSERT_TRUE(ReadCompassBlock(file, 0, block.data()));
        EXPECT_EQ(PixelOf(block.data(), 48, 3, 4), datagen::CompassPixel(1, 1, 3, 4));
    }
}

TEST(MapBlockFileTest, TheBoundedInflateNeverWritesBeyondItsRoom)
{
    const Bytes pixels = datagen::CompassBlockPixels(2, 3);
    const Bytes stream = Deflate(pixels);
    std::vector<BYTE> out(pixels.size() + 8, 0xEE);
    DWORD produced = 0;
    // With room for 9215 of 9216 bytes the call fails, yet it has filled that room and reports
    // 9215. A caller that must keep its buffer intact on failure therefore cannot inflate straight
    // into it.
    EXPECT_FALSE(InflateBoundedZlib(stream.data(), stream.size(), out.data(), DWORD(pixels.size() - 1), &produced));
    EXPECT_EQ(produced, pixels.size() - 1);
    EXPECT_EQ(out[pixels.size() - 1], 0xEE);
    // Room to spare is no error: success means that the stream ended within the room, so an exact
    // length has to be checked through produced. The byte just after the output keeps its fill.
    ASSERT_TRUE(InflateBoundedZlib(stream.data(), stream.size(), out.data(), DWORD(out.size()), &produced));
    EXPECT_EQ(produced, pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), out.begin()));
    EXPECT_EQ(out[pixels.size()], 0xEE);
}

TEST(MapBlockFileTest, TownMapImagesAreTakenWholeOrRefused)
{
    testsupport::TempDir dir;
    const auto path = dir.Write("tm.bin", datagen::MakeTownMapFile());
    CMapBlockFile file;
    ASSERT_TRUE(file.OpenFile(path.string()));
    ASSERT_EQ(file.GetCount(), 4u);
    // Images 2 and 4 are stored, 1 and 3 absent; 0 and 5 are no images.
    for (DWORD k = 0; k <= 5; ++k) {
        SCOPED_TRACE(k);
        // A fresh vector for each index, so that an empty one after a refusal cannot hide pixels
        // left from an earlier image.
        std::vector<BYTE> pixels;
        const bool stored = k == 2 || k == 4;
        ASSERT_EQ(ReadTownMapImage(file, k, pixels), stored);
        if (!stored) {
            EXPECT_TRUE(pixels.empty());
            continue;
        }
        ASSERT_EQ(pixels.size(), TOWN_MAP_BYTES);
        // The last point is the image's final pixel, at byte (139 * 180 + 179) * 4 = 100796 of
        // 100800.
        for (const POINT p : {POINT{0, 0}, POINT{2, 2}, POINT{179, 0}, POINT{90, 70}, POINT{179, 139}})
            EXPECT_EQ(PixelOf(pixels.data(), 180, p.x, p.y), datagen::TownMapPixel(int(k), p.x, p.y));
    }
}

TEST(MapBlockFileTest, ATownImageStoredTooLargeOrUnpackingShortIsRefused)
{
    Bytes shortImage = datagen::TownMapImagePixels(1);
    shortImage.resize(TOWN_MAP_BYTES - 1);
    // 720 extra bytes are one more row of 180 pixels.
    Bytes longImage = datagen::TownMapImagePixels(1);
    longImage.resize(TOWN_MAP_BYTES + 720, 0x44);
    // A stored size of 201601 bytes with the bytes really there: refused by
    // its size, before reading.
    Bytes padded = datagen::MakePackedFile(datagen::TownMapImagePixels(1));
    padded.resize(TOWN_MAP_STORED_LIMIT + 1, 0);
    struct Case {
        const char* name;
        Bytes stored;
        bool taken;
    };
    const Case cases[] = {
        {"unpacks one byte short", datagen::MakePackedFile(shortImage), false},
        {"stored above 201600 bytes", padded, false},
        {"a bare zlib stream", Deflate(datagen::TownMapImagePixels(1)), false},
        {"unpacks longer: the image's bytes are taken", datagen::MakePackedFile(longImage), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = datagen::MakeMapBlockFile({{c.stored}});
        CMapBlockFile file;
        ASSERT_TRUE(file.OpenMemory(image.data(), image.size()));
        std::vector<BYTE> pixels;
        // Town images count from 1, so the single entry is image 1, whereas compass blocks count
        // from 0.
        EXPECT_EQ(ReadTownMapImage(file, 1, pixels), c.taken);
        // The longer image comes back cut to 100800 bytes, and a refused one leaves the vector
        // empty.
        EXPECT_EQ(pixels.size(), c.taken ? TOWN_MAP_BYTES : 0u);
        if (c.taken) {
            EXPECT_EQ(PixelOf(pixels.data(), 180, 179, 139), datagen::TownMapPixel(1, 179, 139));
        }
    }
}

TEST(MapBlockFileTest, AFileWithoutACountDoesNotOpen)
{
    testsupport::TempDir dir;
    CMapBlockFile file;
    EXPECT_FALSE(file.OpenFile((dir / "missing.bin").string()));
    EXPECT_FALSE(file.OpenFile(dir.Write("three.bin", Bytes{1, 2, 3}).string()));
    // The bytes 1, 0, 0 could begin a little-endian count of 1, so the refusal has to come from
    // the length and not from a zero count.
    const BYTE three[3] = {1, 0, 0};
    EXPECT_FALSE(file.OpenMemory(three, sizeof three));
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
