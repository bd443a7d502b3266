// Texture elements: blits with clipping and the format table, and the
// sprite-to-element lookup of texture sets.
#include <cstring>

#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

using TextureElementTest = Draw2DFixture;

// Reads one pixel of level 0 (2 or 4 bytes).
DWORD PixelAt(CTextureElement& e, int x, int y)
{
    D3DLOCKED_RECT locked{};
    EXPECT_TRUE(e.Lock(&locked, nullptr, 0));
    const int bytes = e.GetFormat() == D3DFMT_A8R8G8B8 ? 4 : 2;
    DWORD v = 0;
    std::memcpy(&v, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bytes, bytes);
    e.Unlock(0);
    return v;
}

TEST(PixelConverterTest, ChannelsMoveAsTheFormatTableSays)
{
    struct Row {
        DWORD (*convert)(DWORD);
        DWORD in, out;
    };
    const Row rows[] = {
        {ConvertA8R8G8B8ToA1R5G5B5, 0x01FF8040u, 0xFE08u},  // any alpha is opaque
        {ConvertA8R8G8B8ToA1R5G5B5, 0x00FFFFFFu, 0x7FFFu},  // alpha 0 stays transparent
        {ConvertA8R8G8B8ToA4R4G4B4, 0xF0A05010u, 0xFA51u},
        {ConvertA4R4G4B4ToA8R8G8B8, 0xFFFFu, 0xF0F0F0F0u},  // 0xF becomes 0xF0, never 0xFF
        {ConvertA4R4G4B4ToA1R5G5B5, 0x1F84u, 0xFA08u},
        {ConvertA1R5G5B5ToA8R8G8B8, 0xFFFFu, 0xFFF8F8F8u},
        {ConvertA1R5G5B5ToA8R8G8B8, 0x7C00u, 0x00F80000u},
        {ConvertA1R5G5B5ToA4R4G4B4, 0xFC1Fu, 0xFF0Fu},
    };
    for (const Row& r : rows) EXPECT_EQ(r.convert(r.in), r.out) << std::hex << r.in;
}

TEST_F(TextureElementTest, BlitClipsToTheTextureAndConvertsByTheFormatPair)
{
    CTextureElement e;
    ASSERT_TRUE(e.Create(Dev(), 8, 8, D3DFMT_A1R5G5B5));
    // A 4 x 4 source of A8R8G8B8 whose pixel (x, y) has alpha x * 0x40 and
    // red 0x10 * (y + 1).
    DWORD source[4][4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) source[y][x] = static_cast<DWORD>(x * 0x40) << 24 | (0x10u * (y + 1)) << 16;
    // Placed at (6, -2): only columns 0-1 and rows 2-3 of the source land,
    // at (6..7, 0..1). The rectangle's own origin does not matter.
    e.Blit(POINT{6, -2}, RECT{5, 5, 9, 9}, source, 16, D3DFMT_A8R8G8B8);
    EXPECT_EQ(PixelAt(e, 6, 0), ConvertA8R8G8B8ToA1R5G5B5(source[2][0]));
    EXPECT_EQ(PixelAt(e, 7, 0), ConvertA8R8G8B8ToA1R5G5B5(source[2][1]));
    EXPECT_EQ(PixelAt(e, 6, 1), ConvertA8R8G8B8ToA1R5G5B5(source[3][0]));
    EXPECT_EQ(PixelAt(e, 6, 0) & 0x8000u, 0u);       // alpha 0: transparent
    EXPECT_EQ(PixelAt(e, 7, 1) & 0x8000u, 0x8000u);  // alpha 0x40: opaque
    EXPECT_EQ(PixelAt(e, 5, 0), 0u);
    EXPECT_EQ(PixelAt(e, 6, 2), 0u);

    CTextureElement wide;
    ASSERT_TRUE(wide.Create(Dev(), 4, 4, D3DFMT_A8R8G8B8));
    const WORD packed[1] = {0xF7F3};
    wide.Blit(POINT{1, 1}, RECT{0, 0, 1, 1}, packed, 2, D3DFMT_A4R4G4B4);
    EXPECT_EQ(PixelAt(wide, 1, 1), 0xF070F030u);
    // A format outside the three copies nothing.
    wide.Blit(POINT{0, 0}, RECT{0, 0, 1, 1}, packed, 2, D3DFMT_R5G6B5);
    EXPECT_EQ(PixelAt(wide, 0, 0), 0u);
    EXPECT_FALSE(CTextureElement().Lock(nullptr, nullptr, 0));
}

TEST(TextureElementArrayTest, SpritesNameElementsOnlyInsideTheArrays)
{
    class CSet : public CTextureElementArray {
    public:
        ~CSet() override { ReleaseAll(); }
    } set;
    ASSERT_TRUE(set.AllocateElements(2));
    EXPECT_FALSE(set.AllocateElements(5));
    EXPECT_EQ(set.GetElementCount(), 2u);
    auto* first = new CTextureElement;
    ASSERT_TRUE(set.SetElement(1, first));
    EXPECT_FALSE(set.SetElement(2, nullptr));
    BYTE records[3 * 28] = {};
    const DWORD indices[3] = {1, 0, 7};  // the third names no element
    for (int i = 0; i < 3; ++i) std::memcpy(records + i * 28, &indices[i], 4);
    set.SetSpriteRecords(records, 3);
    EXPECT_EQ(set.GetElementOfSprite(0), first);
    EXPECT_EQ(set.GetElementOfSprite(0x50000), first);  // only the low 16 bits count
    EXPECT_EQ(set.GetElementOfSprite(1), nullptr);      // an empty slot
    EXPECT_EQ(set.GetElementOfSprite(2), nullptr);      // element 7 of 2
    EXPECT_EQ(set.GetElementOfSprite(3), nullptr);
}

}  // namespace
}  // namespace draw2dtest
