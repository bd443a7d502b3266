// The interface font (Unifont from resource string 150), character sizes,
// rasterising into cells, and line breaking.
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

using FontManagerTest = Draw2DFixture;

std::u16string Wrapped(const CStringW& s)
{
    return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

DWORD Pixel(const D3DLOCKED_RECT& locked, int x, int y, int bytes)
{
    DWORD v = 0;
    std::memcpy(&v, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bytes, bytes);
    return v;
}

TEST_F(FontManagerTest, UnifontMeasuresLatinHalfAndIdeographsFullCells)
{
    CFontManager& fonts = GetFontManager();
    EXPECT_EQ(CFontManager::CellFontHeight(96), -15);
    EXPECT_TRUE(fonts.IsWide());
    EXPECT_EQ(fonts.GetCodePage(), 1200u);
    struct Row {
        WCHAR ch;
        LONG width;
    };
    for (const Row& r : {Row{u'A', 8}, Row{u' ', 8}, Row{u'中', 16}, Row{0x3326, 16}}) {
        const SIZE size = fonts.GetCharSize(r.ch);
        EXPECT_EQ(size.cx, r.width) << static_cast<int>(r.ch);
        EXPECT_EQ(size.cy, 16) << static_cast<int>(r.ch);
    }
}

TEST_F(FontManagerTest, CellsHoldOnlyTransparentAndOpaqueWhiteAndTheCurrencyImageKeepsItsLevels)
{
    CFontManager& fonts = GetFontManager();
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}) {
        const int bytes = format == D3DFMT_A8R8G8B8 ? 4 : 2;
        const DWORD white = bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        CTextureElement page;
        ASSERT_TRUE(page.Create(Dev(), 64, 64, format));
        D3DLOCKED_RECT locked{};
        ASSERT_TRUE(page.Lock(&locked, nullptr, 0));
        for (int y = 0; y < 64; ++y) std::memset(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, 0x12, 64 * bytes);
        const RECT texture{0, 0, 64, 64};
        EXPECT_NE(fonts.DrawGlyphInCell(u'A', locked, texture, RECT{16, 0, 32, 16}, format), 0);
        EXPECT_NE(fonts.DrawGlyphInCell(0x3326, locked, texture, RECT{0, 16, 16, 32}, format), 0);
        // A cell outside the texture draws nothing.
        EXPECT_EQ(fonts.DrawGlyphInCell(u'A', locked, texture, RECT{64, 64, 80, 80}, format), 0);
        std::set<DWORD> values;
        int set = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 16; x < 24; ++x) {
                values.insert(Pixel(locked, x, y, bytes));
                set += Pixel(locked, x, y, bytes) == white;
            }
        EXPECT_EQ(values, (std::set<DWORD>{0, white})) << format;
        EXPECT_GT(set, 20);
        // Beyond the character's 8 pixels the cell keeps what it held.
        EXPECT_EQ(Pixel(locked, 24, 5, bytes), bytes == 4 ? 0x12121212u : 0x1212u);
        // Row 3 of the currency sign: 0001333233200000.
        const DWORD levels32[4] = {0, 0x55FFFFFFu, 0xAAFFFFFFu, 0xFFFFFFFFu};
        const DWORD levels16[4] = {0, 0x6FFF, 0xBFFF, 0xFFFF};
        const char* row = "0001333233200000";
        for (int x = 0; x < 16; ++x) {
            const int level = row[x] - '0';
            EXPECT_EQ(Pixel(locked, x, 16 + 3, bytes), bytes == 4 ? levels32[level] : levels16[level]) << x;
        }
        page.Unlock(0);
    }
}

TEST_F(FontManagerTest, MeasuringBreaksAtLineFeedsAndCarriageReturns)
{
    struct Row {
        const char16_t* text;
        int gap;
        RECT expected;
    };
    const Row rows[] = {
        {u"", 2, {0, 0, 0, 0}},
        {u"a\nb", 2, {0, 0, 8, 36}},
        {u"a\r\nb", 0, {0, 0, 8, 32}},
        {u"a\rb\nc", 0, {0, 0, 8, 48}},
        {u"中a", 0, {0, 0, 24, 16}},
        // Gaps from notices of any value: a line is never less than nothing
        // high, and a height beyond the numbers stays at the largest.
        {u"a\nb", -1, {0, 0, 8, 30}},
        {u"a\nb", -17, {0, 0, 8, 0}},
        {u"a\nb", -1684300885, {0, 0, 8, 0}},
        {u"a\nb", INT_MAX, {0, 0, 8, INT_MAX}},
    };
    for (const Row& r : rows) {
        RECT out{-1, -1, -1, -1};
        GetFontManager().MeasureText(r.text, &out, 0, 0, r.gap);
        EXPECT_EQ(out.right, r.expected.right);
        EXPECT_EQ(out.bottom, r.expected.bottom);
        EXPECT_EQ(out.left, 0);
        EXPECT_EQ(out.top, 0);
    }
}

TEST_F(FontManagerTest, MeasuringByWidthsAloneMatchesTheFullLineList)
{
    // Latin characters are 8 wide, ideographs 16; lines 16 high.
    struct Row {
        const char16_t* text;
        int maxWidth, maxLines, pageLines;
        SIZE expected;
    };
    const Row rows[] = {
        // The widest line is not the last one.
        {u"abc\nd", 0, 0, 0, {24, 32}},
        {u"a\nbcd\n", 0, 0, 0, {24, 48}},
        // Wrapped at 20: the space that breaks the line starts the next
        // one, three lines.
        {u"ab cd", 20, 0, 0, {16, 48}},
        {u"\u4e2d\u4e2d\u4e2da", 40, 0, 0, {32, 32}},
        // Full after two lines: the ellipsis ends the second.
        {u"abcdefgh", 24, 2, 0, {24, 32}},
        // A form feed fills the page of three lines.
        {u"a\fb", 0, 0, 3, {8, 64}},
        {u"\n\n", 0, 0, 0, {0, 32}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(Wrapped(CStringW(r.text)).size());
        CReviseLineList full(r.maxWidth, 0, r.maxLines, r.pageLines);
        full.ReviseText(r.text);
        CReviseLineList widths(r.maxWidth, 0, r.maxLines, r.pageLines);
        widths.KeepWidthsOnly();
        widths.ReviseText(r.text);
        EXPECT_EQ(widths.GetLineCount(), full.GetLineCount());
        EXPECT_EQ(widths.IsFull(), full.IsFull());
        const SIZE a = full.Measure(), b = widths.Measure();
        EXPECT_EQ(a.cx, r.expected.cx);
        EXPECT_EQ(a.cy, r.expected.cy);
        EXPECT_EQ(b.cx, a.cx);
        EXPECT_EQ(b.cy, a.cy);
    }
}

TEST_F(FontManagerTest, WrappingDropsSpacesAfterBreaksEndsFullTextsWithAnEllipsisAndFollowsPages)
{
    CFontManager& fonts = GetFontManager();
    CStringW out;
    struct Row {
        int mode;  // 0 WrapText, 1 lines, 2 pages
        const char16_t* text;
        int width, limit;
        std::u16string expected;
    };
    const Row rows[] = {
        {0, u"  a\n  b", 0, 0, u"  a\nb"},
        // 8-pixel characters in 24 pixels: the space that does not fit opens the next line.
        {0, u"abc d", 24, 0, u"abc\n d"},
        {0, u"ab\n", 0, 0, u"ab\n"},
        {1, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 80, 2, u"aaaaaaaaaa\naaaaaaaa\u2026"},
        {2, u"a\nb\nc\fd", 0, 5, u"a\nb\nc\n\n\nd"},
        {2, u"a\nb\nc\nd\ne\ff", 0, 5, u"a\nb\nc\nd\ne\nf"},
        {2, u"a\f", 0, 5, u"a"},
        {0, u"a\fb", 0, 0, u"ab"},
    };
    for (const Row& r : rows) {
        if (r.mode == 0) fonts.WrapText(out, r.text, r.width);
        if (r.mode == 1) fonts.WrapTextLines(out, r.text, r.width, r.limit);
        if (r.mode == 2) fonts.WrapTextPaged(out, r.text, r.width, r.limit);
        EXPECT_EQ(Wrapped(out), r.expected) << r.mode << " " << std::string(r.text, r.text + 3);
    }
}

TEST_F(FontManagerTest, WithoutTheFaceStringCreationFailsAndCharactersMeasureNothing)
{
    GetFontManager().Destroy();
    AfxSetResourceHandle(nullptr);  // the program module has no string 150
    EXPECT_FALSE(GetFontManager().Create());
    // The failure names what is missing.
    EXPECT_STREQ(GetFontManager().GetFailure().GetString(), "the font face name (resource string 150) is missing");
    EXPECT_EQ(GetFontManager().GetCharSize(u'A').cx, 0);
    EXPECT_EQ(GetFontManager().GetCharSize(0x3326).cx, 16);
    GetFontManager().Destroy();
    EXPECT_EQ(GetFontManager().GetCharSize(0x3326).cx, 0);
}

}  // namespace
}  // namespace draw2dtest
