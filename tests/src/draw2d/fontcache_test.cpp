// The glyph caches: shared and revived cells, full pages, one lock per page
// and frame, and texture coordinates.
#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

using FontCacheTest = Draw2DFixture;

CFontCacheMap& Page(int i) { return *GetFontCache()[i]; }
int CellOf(int handle) { return handle & 0xFFFF; }

TEST_F(FontCacheTest, SharedCharactersShareACellAndReleasedOnesReviveWithoutDrawing)
{
    const int a1 = AcquireGlyph(u'A');
    const int a2 = AcquireGlyph(u'A');
    ASSERT_NE(a1, -1);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(Page(0).GetElement(CellOf(a1))->refCount, 2);
    EXPECT_EQ(Page(0).GetElement(CellOf(a1))->width, 8);
    EXPECT_EQ(Page(0).GetPendingCount(), 1);
    StepFontCache();
    EXPECT_EQ(Page(0).GetLockCount(), 1u);
    EXPECT_TRUE(Page(0).GetElement(CellOf(a1))->rendered);
    ReleaseGlyph(0, CellOf(a1));
    EXPECT_EQ(Page(0).GetReleasedCount(), 0);  // one user left
    ReleaseGlyph(0, CellOf(a2));
    EXPECT_EQ(Page(0).GetReleasedCount(), 1);
    // Revived: same cell, already drawn, nothing queued, no lock next frame.
    EXPECT_EQ(AcquireGlyph(u'A'), a1);
    EXPECT_EQ(Page(0).GetPendingCount(), 0);
    StepFontCache();
    EXPECT_EQ(Page(0).GetLockCount(), 1u);

    // Released before it was drawn: reusable, not revivable.
    const int b = AcquireGlyph(u'B');
    ReleaseGlyph(0, CellOf(b));
    EXPECT_EQ(Page(0).GetReleasedCount(), 0);
    const int b2 = AcquireGlyph(u'B');
    EXPECT_NE(b2, b);  // a fresh cell from the head of the free list
    StepFontCache();
    EXPECT_EQ(Page(0).GetLockCount(), 2u);
    ReleaseGlyph(0, CellOf(a1));
    ReleaseGlyph(0, CellOf(b2));
}

TEST_F(FontCacheTest, AFullFirstPageSpillsToTheSecondAndFullPagesGiveMinusOne)
{
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(AcquireGlyph(static_cast<WCHAR>(0x4E00 + i)) >> 16, 0) << i;
    const int next = AcquireGlyph(0x4E00 + 1024);
    EXPECT_EQ(next >> 16, 1);
    EXPECT_EQ(CellOf(next), 0);
    // Characters in use on page 0 are still found there.
    EXPECT_EQ(AcquireGlyph(0x4E00) >> 16, 0);
    for (int i = 1025; i < 2048; ++i) ASSERT_NE(AcquireGlyph(static_cast<WCHAR>(0x4E00 + i)), -1) << i;
    EXPECT_EQ(AcquireGlyph(u'Z'), -1);
    // One lock per page for the whole frame of new glyphs.
    StepFontCache();
    EXPECT_EQ(Page(0).GetLockCount(), 1u);
    EXPECT_EQ(Page(1).GetLockCount(), 1u);
    // The name-plate page has 256 cells and plain numbers.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(AcquireNamePlateGlyph(static_cast<WCHAR>(0x3000 + i)), i);
    EXPECT_EQ(AcquireNamePlateGlyph(u'Z'), -1);
    ReleaseNamePlateGlyph(3);
    EXPECT_EQ(AcquireNamePlateGlyph(u'Z'), 3);
}

TEST_F(FontCacheTest, TextureCoordinatesSpanTheCharacterWidthWidenedByTheSampling)
{
    const int a = AcquireGlyph(u'A');
    ASSERT_EQ(a, 0);  // cell 0 of page 0
    float uv[4];
    CGlyphCaches::Current().SetSampling(10);
    GetGlyphUV(0, 0, uv);
    EXPECT_FLOAT_EQ(uv[0], 0.5f / 512);
    EXPECT_FLOAT_EQ(uv[1], 0.5f / 512);
    EXPECT_FLOAT_EQ(uv[2], (8 + 0.5f) / 512);
    EXPECT_FLOAT_EQ(uv[3], (16 + 0.5f) / 512);
    CGlyphCaches::Current().SetSampling(-1);  // out of range: the widest
    EXPECT_EQ(GetGlyphSampling(), 10);
    CGlyphCaches::Current().SetSampling(0);
    GetGlyphUV(0, 0, uv);
    EXPECT_FLOAT_EQ(uv[2], 8.0f / 512);
    GetGlyphUV(5, 0, uv);  // no such page
    EXPECT_EQ(uv[2], 0.0f);
    EXPECT_EQ(GetGlyphPageTexture(5), GetGlyphPageTexture(0));
    ReleaseGlyph(0, 0);
    ReleaseGlyph(9, 0);  // ignored
}

}  // namespace
}  // namespace draw2dtest
