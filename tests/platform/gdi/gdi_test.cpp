// GDI text over FreeType and fontconfig with GNU Unifont: sizes as GDI maps
// them, extents and ABC widths, and monochrome text output into a 16-bit
// top-down DIB section.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "gdi/afxgdi.h"
#include "gdi/wingdi.h"

namespace {

LOGFONTW Unifont(LONG height)
{
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = FW_MEDIUM;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    const char16_t name[] = u"Unifont";
    std::memcpy(lf.lfFaceName, name, sizeof name);
    return lf;
}

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        baseline_ = platform::gdi::LiveObjectCount();
        const LOGFONTW lf = Unifont(-15);
        ASSERT_TRUE(font_.CreateFontIndirect(&lf));
        ASSERT_NE(std::string(platform::gdi::FontFile(font_)).find("unifont"), std::string::npos)
            << "fonts-unifont is not installed: " << platform::gdi::FontFile(font_);
        dc_ = GetDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        SelectObject(dc_, font_.GetSafeHandle());
    }
    void TearDown() override
    {
        if (dc_) ReleaseDC(nullptr, dc_);
        font_.DeleteObject();
        EXPECT_EQ(platform::gdi::LiveObjectCount(), baseline_);
    }

    CFont font_;
    HDC dc_ = nullptr;
    long baseline_ = 0;
};

TEST_F(GdiTest, HeightMinus15TakesUnifontAtItsNative16PixelCells)
{
    EXPECT_EQ(platform::gdi::FontPixelSize(font_), 16);
    EXPECT_EQ(GetDeviceCaps(dc_, LOGPIXELSY), 96);
    struct Row {
        char16_t ch;
        LONG width;
    };
    for (const Row& r : {Row{u'A', 8}, Row{u'g', 8}, Row{u'中', 16}, Row{u'あ', 16}}) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc_, &r.ch, 1, &size));
        EXPECT_EQ(size.cx, r.width) << static_cast<int>(r.ch);
        EXPECT_EQ(size.cy, 16) << static_cast<int>(r.ch);
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc_, r.ch, r.ch, &abc));
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, r.width);
        EXPECT_GT(abc.abcB, 0u);
    }
    const char16_t text[] = u"Ab中";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc_, text, 3, &size));
    EXPECT_EQ(size.cx, 32);
}

TEST_F(GdiTest, TextOutDrawsOnlyTheTextAndBackgroundColoursIntoTheDib)
{
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    SelectObject(memory, font_.GetSafeHandle());
    SelectObject(memory, dib);
    SetBkMode(memory, OPAQUE);
    SetTextColor(memory, 0xFFFFFF);
    SetBkColor(memory, 0);
    const char16_t a = u'A';
    ASSERT_TRUE(TextOutW(memory, 0, 0, &a, 1));
    const auto* pixels = static_cast<const WORD*>(bits);
    std::set<WORD> values(pixels, pixels + 256);
    EXPECT_EQ(values, (std::set<WORD>{0, 0x7FFF}));
    // Unifont's "A" stands on the baseline (row 14) and leaves the top rows
    // and the right column free.
    int set = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (pixels[y * 16 + x]) {
                ++set;
                EXPECT_GE(y, 2);
                EXPECT_LT(y, 14);
                EXPECT_LT(x, 8);
            }
    EXPECT_GT(set, 20);
    // Still selected: not deleted.
    EXPECT_FALSE(DeleteObject(dib));
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(dib));
}

TEST(GdiFontTest, CellHeightsAndUnknownFacesMapAsGdiDoes)
{
    const long baseline = platform::gdi::LiveObjectCount();
    struct Row {
        LONG height;
        int pixels;
    };
    // Unifont is drawn on a 16-pixel grid: every request takes a multiple.
    for (const Row& r : {Row{-15, 16}, Row{-16, 16}, Row{16, 16}, Row{0, 16}, Row{-20, 32}}) {
        const LOGFONTW lf = Unifont(r.height);
        HFONT font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(platform::gdi::FontPixelSize(font), r.pixels) << r.height;
        EXPECT_TRUE(DeleteObject(font));
    }
    // A face that is not installed is substituted, as GDI does.
    LOGFONTW other = Unifont(-15);
    const char16_t name[] = u"No Such Face Here";
    std::memcpy(other.lfFaceName, name, sizeof name);
    HFONT substitute = CreateFontIndirectW(&other);
    EXPECT_NE(substitute, nullptr);
    DeleteObject(substitute);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    EXPECT_EQ(platform::gdi::LiveObjectCount(), baseline);
}

}  // namespace
