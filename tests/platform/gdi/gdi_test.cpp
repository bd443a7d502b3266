// GDI text over FreeType and fontconfig with GNU Unifont: sizes as GDI maps
// them, extents and ABC widths, and monochrome text output into a 16-bit
// top-down DIB section; DIBs copied onto pixels in each surface layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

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

// A DIB drawn onto pixels a DC was made over (as a graphics surface hands
// out): each layout receives the DIB's colours in its own packing, bottom-up
// and top-down DIBs keep their picture upright, a stretch repeats the
// nearest pixel, and a source rectangle outside the DIB draws nothing.
TEST(GdiPixelDcTest, StretchDIBitsPacksEachLayoutAndKeepsRowOrder)
{
    const long baseline = platform::gdi::LiveObjectCount();
    // A 2 x 2 picture: red, green / blue, white (top row first), as 32-bit
    // pixels 0x00RRGGBB.
    const std::uint32_t topDown[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const std::uint32_t bottomUp[4] = {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00};
    struct Layout {
        platform::gdi::PixelLayout layout;
        int bytes;
        // The packed red, green, blue and white, low byte first.
        std::uint32_t packed[4];
    };
    const Layout layouts[] = {
        {platform::gdi::PixelLayout::X8R8G8B8, 4, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}},
        {platform::gdi::PixelLayout::R8G8B8, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
        {platform::gdi::PixelLayout::R5G6B5, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF}},
        {platform::gdi::PixelLayout::X1R5G5B5, 2, {0x7C00, 0x03E0, 0x001F, 0x7FFF}},
    };
    for (const Layout& l : layouts) {
        for (bool down : {true, false}) {
            // A 4 x 4 target with a pitch wider than its rows; the picture
            // stretched twice over it.
            const int pitch = 4 * l.bytes + 8;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * 4, 0xAB);
            HDC dc = platform::gdi::CreatePixelDC(pixels.data(), 4, 4, pitch, l.layout);
            ASSERT_NE(dc, nullptr);
            BITMAPINFO info;
            std::memset(&info, 0, sizeof info);
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, down ? -2 : 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            EXPECT_EQ(
                StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, down ? topDown : bottomUp, &info, DIB_RGB_COLORS, SRCCOPY),
                4);
            const auto at = [&](int x, int y) {
                std::uint32_t v = 0;
                std::memcpy(&v, pixels.data() + static_cast<std::size_t>(y) * pitch + x * l.bytes,
                            static_cast<std::size_t>(l.bytes));
                return v;
            };
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(at(x, y), l.packed[(y / 2) * 2 + x / 2])
                        << static_cast<int>(l.layout) << " " << down << " at " << x << "," << y;
            // The pitch's padding is left alone.
            EXPECT_EQ(pixels[static_cast<std::size_t>(4 * l.bytes)], 0xAB);
            // The source's lower row alone: a bottom-up DIB counts its
            // source rectangle from the bottom, so y 0 is that row there.
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, down ? 1 : 0, 1, 1, down ? topDown : bottomUp, &info,
                                    DIB_RGB_COLORS, SRCCOPY),
                      1);
            EXPECT_EQ(at(0, 0), l.packed[2]) << static_cast<int>(l.layout) << " " << down;
            // Outside the DIB, another operation, or no bits: nothing drawn.
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 1, 0, 2, 2, topDown, &info, DIB_RGB_COLORS, SRCCOPY), 0);
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, topDown, &info, DIB_RGB_COLORS, 0x00EE0086u), 0);
            EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0);
            EXPECT_EQ(at(1, 1), l.packed[0]);
            EXPECT_TRUE(DeleteDC(dc));
        }
    }
    // A 16-bit source (X1R5G5B5) widens to full 8-bit channels.
    std::uint32_t wide = 0;
    HDC dc = platform::gdi::CreatePixelDC(&wide, 1, 1, 4, platform::gdi::PixelLayout::X8R8G8B8);
    const std::uint16_t source[2] = {0x7C1F, 0};  // red and blue full
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, source, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(wide, 0x00FF00FFu);
    DeleteDC(dc);
    EXPECT_EQ(platform::gdi::CreatePixelDC(&wide, 2, 1, 4, platform::gdi::PixelLayout::X8R8G8B8), nullptr);
    EXPECT_EQ(platform::gdi::LiveObjectCount(), baseline);
}
