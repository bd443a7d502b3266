/*
 * Checks the pixel descriptor helpers without a device, using literal inputs and expected values.
 * Single pixels go through a converter set up for a source and target pair, while refused pairs
 * are tested on the setup call itself. Further tests pin the channel widths, the lookups between
 * descriptors, Direct3D formats and native format numbers, and the byte order of pixel reads and
 * writes. Several lookups are deliberately not inverses of each other, so a round trip may end at
 * a different format.
 */
#include "engine3d/device/pixelformat.h"

#include <gtest/gtest.h>

namespace {

// A failed Setup is only recorded as a test failure; Convert still runs afterwards, so pass only
// pairs that Setup accepts.
DWORD Convert(DWORD source, DWORD target, DWORD pixel)
{
    CPixelConverter c;
    EXPECT_EQ(c.Setup(source, target), 1);
    return c.Convert(pixel);
}

TEST(PixelFormatTest, ConversionsScaleEachChannel)
{
    struct Case {
        const char* what;
        DWORD source, target, pixel, expected;
    };
    // Narrow channels do not all widen to 0xFF. Five-bit 31 becomes 0xFF, but one-bit alpha 1
    // becomes 0xC0, and 0xE3 in R3G3B2 (red 7, green 0, blue 3) becomes 0xFC, 0x00, 0xF0.
    // Narrowing drops low bits: green 0x07 shifted right by 3 is 0.
    const Case cases[] = {
        {"A1R5G5B5 red 31, alpha 1", PIXEL_DESC_A1R5G5B5, PIXEL_DESC_A8R8G8B8, 0x8000 | (31u << 10), 0xC0FF0000},
        {"A1R5G5B5 blue 31, alpha 0", PIXEL_DESC_A1R5G5B5, PIXEL_DESC_A8R8G8B8, 31u, 0x000000FF},
        {"X8R8G8B8 is opaque", PIXEL_DESC_X8R8G8B8, PIXEL_DESC_A8R8G8B8, 0x00123456, 0xFF123456},
        {"R5G6B5 is opaque", PIXEL_DESC_R5G6B5, PIXEL_DESC_A8R8G8B8, 0x0000, 0xFF000000},
        {"A8R8G8B8 to A1R5G5B5 keeps top bits", PIXEL_DESC_A8R8G8B8, PIXEL_DESC_A1R5G5B5, 0x80FF07FF,
         0x8000 | (31u << 10) | 31u},
        {"A8R8G8B8 red to L8", PIXEL_DESC_A8R8G8B8, PIXEL_DESC_L8, 0xFFFF0000, 76},
        {"A8R8G8B8 white to L8", PIXEL_DESC_A8R8G8B8, PIXEL_DESC_L8, 0xFFFFFFFF, 255},
        {"R3G3B2 red 7 and blue 3", PIXEL_DESC_R3G3B2, PIXEL_DESC_X8R8G8B8, 0xE3, 0xFFFC00F0},
        {"A8 gives black", PIXEL_DESC_A8, PIXEL_DESC_A8R8G8B8, 0x7F, 0x7F000000},
        {"A8L8 luminance and alpha", PIXEL_DESC_A8L8, PIXEL_DESC_A8R8G8B8, 0x4020, 0x40202020},
        {"A8R8G8B8 to R8G8B8", PIXEL_DESC_A8R8G8B8, PIXEL_DESC_R8G8B8, 0x11223344, 0x223344},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.source, c.target, c.pixel), c.expected) << c.what;
}

TEST(PixelFormatTest, ConversionWithoutChannelsIsRefused)
{
    SChannelConversion r{}, g{}, b{}, a{};
    EXPECT_EQ(SetupPixelConversion(PIXEL_DESC_A8R8G8B8, PIXEL_DESC_P8, &r, &g, &b, &a), 0);
    EXPECT_EQ(SetupPixelConversion(PIXEL_DESC_A8R8G8B8, PIXEL_DESC_DXT1, &r, &g, &b, &a), 0);
    // A raw descriptor value is refused too, and P8 is refused as a source just as it is as a
    // target.
    EXPECT_EQ(SetupPixelConversion(PIXEL_DESC_A8R8G8B8, 0x00000808, &r, &g, &b, &a), 0);
    EXPECT_EQ(SetupPixelConversion(PIXEL_DESC_P8, PIXEL_DESC_A8R8G8B8, &r, &g, &b, &a), 0);
}

TEST(PixelFormatTest, ChannelWidthsByClass)
{
    // 99 is no real width, so an output that was left untouched can be told from one that was
    // written.
    DWORD r = 99, g = 99, b = 99, a = 99;
    ASSERT_EQ(GetChannelWidths(PIXEL_DESC_X8R8G8B8, &r, &g, &b, &a), 1);
    EXPECT_EQ(a, 8u) << "unused bits count as alpha";
    ASSERT_EQ(GetChannelWidths(PIXEL_DESC_R3G3B2, &r, &g, &b, &a), 1);
    EXPECT_EQ(r, 3u);
    EXPECT_EQ(b, 2u);
    // Reset to 99 because the calls above wrote it; a refused descriptor must leave the outputs
    // alone.
    r = 99;
    EXPECT_EQ(GetChannelWidths(PIXEL_DESC_P8, &r, &g, &b, &a), 0);
    EXPECT_EQ(r, 99u);
    EXPECT_EQ(GetPixelBytes(PIXEL_DESC_R8G8B8), 3u);
    EXPECT_EQ(GetPaletteEntryCount(0x00000405), 16u);
}

TEST(PixelFormatTest, FormatMappings)
{
    EXPECT_EQ(PixelDescFromD3DFormat(D3DFMT_R8G8B8), 0x00820804u);
    EXPECT_EQ(D3DFormatFromPixelDesc(0x20820803), D3DFMT_A8R8G8B8);
    EXPECT_EQ(PixelDescFromD3DFormat(D3DFMT_A4L4), 0x00010409u);
    EXPECT_EQ(D3DFormatFromPixelDesc(0x00010409), D3DFMT_UNKNOWN) << "A4L4 maps one way";
    EXPECT_EQ(D3DFormatFromPixelDesc(0x00000882), D3DFMT_DXT3);
    // Only the low byte 0x82 agrees with the value above, and that is enough to select DXT3.
    EXPECT_EQ(D3DFormatFromPixelDesc(0x00FFFF82), D3DFMT_DXT3) << "block classes match on the class";
    EXPECT_EQ(D3DFormatFromPixelDesc(PIXEL_DESC_A8B8G8R8), D3DFMT_UNKNOWN);
    EXPECT_EQ(D3DFormatFromPixelDesc(PIXEL_DESC_L16), D3DFMT_UNKNOWN);

    // -1 means no native format. The second argument takes part in the choice, so a format may be
    // available for one value of it and refused for the other.
    EXPECT_EQ(NativeFormatFromD3DFormat(D3DFMT_P8, 0), -1);
    EXPECT_EQ(NativeFormatFromD3DFormat(D3DFMT_DXT1, 1), -1);
    EXPECT_EQ(NativeFormatFromD3DFormat(D3DFMT_DXT3, 0), 14);
    EXPECT_EQ(NativeFormatFromD3DFormat(D3DFMT_L8, 1), -1);
    // The two lookups from a native number are separate: 25 has no descriptor, yet it has a
    // Direct3D format.
    EXPECT_EQ(PixelDescFromNativeFormat(25), 0u);
    EXPECT_EQ(D3DFormatFromNativeFormat(25), D3DFMT_A8);
    // DXT2 and DXT3 share a block layout and differ only in premultiplied alpha, so one native
    // number serves both; each lookup names a different one of the pair. The same holds for DXT4
    // and DXT5 at 15.
    EXPECT_EQ(PixelDescFromNativeFormat(14), PIXEL_DESC_DXT2);
    EXPECT_EQ(D3DFormatFromNativeFormat(14), D3DFMT_DXT3);
    EXPECT_EQ(PixelDescFromNativeFormat(15), PIXEL_DESC_DXT4);
    EXPECT_EQ(D3DFormatFromNativeFormat(15), D3DFMT_DXT5);
    EXPECT_EQ(IsSwizzledNativeFormat(51), 1);
    EXPECT_EQ(IsSwizzledNativeFormat(50), 0);
    EXPECT_EQ(IsSwizzledNativeFormat(1), 0);
    EXPECT_EQ(NativeFormatFromPixelDesc(PIXEL_DESC_DXT5, 0), 15);
    // This layout has a native number although the Direct3D lookup above answers D3DFMT_UNKNOWN
    // for it.
    EXPECT_EQ(NativeFormatFromPixelDesc(PIXEL_DESC_A8B8G8R8, 1), 58);
    EXPECT_EQ(NativeFormatFromPixelDesc(PIXEL_DESC_P8, 0), -1);
    EXPECT_EQ(StorageModeFromPixelDesc(0x00000805), 19);
    EXPECT_EQ(StorageModeFromPixelDesc(0x00000405), 20);
    EXPECT_EQ(StorageModeFromPixelDesc(PIXEL_DESC_A8R8G8B8), -1);
}

TEST(PixelFormatTest, PixelBytesAreLittleEndian)
{
    const BYTE bytes[4] = {0x11, 0x22, 0x33, 0x44};
    // Starting from 7 shows that a three-byte read replaces the whole word and leaves the top byte
    // zero.
    DWORD word = 7;
    ReadPixelBytes(&word, bytes, 3);
    EXPECT_EQ(word, 0x332211u);
    // Five bytes do not fit a DWORD, so the call leaves the word as it was.
    ReadPixelBytes(&word, bytes, 5);
    EXPECT_EQ(word, 0x332211u);
    BYTE out[4] = {};
    // The low byte goes first, and only the requested two bytes are written; out[2] keeps its
    // zero.
    WritePixelBytes(out, 0xAABBCCDD, 2);
    EXPECT_EQ(out[0], 0xDD);
    EXPECT_EQ(out[1], 0xCC);
    EXPECT_EQ(out[2], 0);
}

}  // namespace
