// Real pixels: a draw list with a flat tile and an outlined text drawn by
// the OpenGL backend (headless: EGL on Mesa), read back from the back
// buffer and compared with the font's own rasterisation of the characters.
// RYO_PIXEL_DIR names a folder to keep the frame in as a PNG.
#include <cstring>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

class DrawPixelsTest : public OnOpenGL<Draw2DFixture> {
protected:
    d3d9test::Pixels ReadBack() { return d3d9test::ReadBackBuffer(Device()); }
    static void Keep(const d3d9test::Pixels& p, const std::string& name) { d3d9test::KeepPng(p, name); }

    // The font's own 16 x 16 rasterisation of a character (32-bit cells).
    static std::vector<DWORD> Raster(WCHAR ch)
    {
        std::vector<DWORD> cell(256, 0);
        D3DLOCKED_RECT locked{64, cell.data()};
        const SIZE size = GetFontManager().GetCharSize(ch);
        GetFontManager().RenderGlyph(ch, locked, RECT{0, 0, size.cx, 16}, 4);
        return cell;
    }
};

TEST_F(DrawPixelsTest, ATextOverATileShowsEveryGlyphPixelInItsColourWithTheOutlineAround)
{
    CRestoreManager restore;
    device_.AddDeviceMemory(&restore);
    CDrawPrimitiveLink list(16);
    list.SetScreenRect(RECT{20, 20, 360, 120});
    restore.Register(&list);
    list.AddFlatTile(RECT{0, 0, 340, 100}, 0, 0xFF203050);
    auto* text = new CImageFont;
    text->AddRef();
    list.Insert(text, 1);
    const char16_t words[] = u"Hello, \u4E16\u754C \u3326";
    text->SetOutlineText(words, 10, 30, 0xFFFFFF00, 0xFF000000, 0);
    auto* second = new CImageFont;
    second->AddRef();
    list.Insert(second, 1);
    second->SetShadowText(u"Ryvalt", 10, 60, 0xFFFFFFFF, 0xFF000000, 0);

    // One frame as the frame step runs it.
    ASSERT_EQ(device_.BeginFrame(), 1);
    restore.UpdateAll(Dev());
    StepFontCache();
    list.Draw(Dev());
    const d3d9test::Pixels frame = ReadBack();
    Keep(frame, "draw2d_text");
    device_.Present();

    // The tile's colour where there is no text, black outside the list.
    EXPECT_EQ(frame.at(350, 110), 0xFF203050u);
    EXPECT_EQ(frame.at(10, 10), 0xFF000000u);
    // Each glyph: its set pixels in the text colour, the rest background or
    // outline.
    int x = 20 + 10;
    const int y = 20 + 30;
    for (const char16_t* p = words; *p; ++p) {
        const std::vector<DWORD> cell = Raster(*p);
        const int width = GetFontManager().GetCharSize(*p).cx;
        int lit = 0;
        for (int row = 0; row < 16; ++row)
            for (int col = 0; col < width; ++col) {
                const DWORD pixel = frame.at(static_cast<UINT>(x + col), static_cast<UINT>(y + row));
                const DWORD want = cell[row * 16 + col];
                if (*p == 0x3326) {
                    // The built-in image's partial levels blend with the outline.
                    if (want == 0xFFFFFFFFu) {
                        EXPECT_EQ(pixel, 0xFFFFFF00u) << col << "," << row;
                    }
                    continue;
                }
                if (want) {
                    ++lit;
                    EXPECT_EQ(pixel, 0xFFFFFF00u) << static_cast<int>(*p) << " " << col << "," << row;
                } else {
                    // The background, darkened where the outline (drawn with
                    // linear filtering) covers it.
                    EXPECT_TRUE(d3d9test::Red(pixel) <= 0x20 && d3d9test::Green(pixel) <= 0x30 &&
                                d3d9test::Blue(pixel) <= 0x50)
                        << static_cast<int>(*p) << " " << col << "," << row << " " << std::hex << pixel;
                }
            }
        if (*p != u' ' && *p != 0x3326) {
            EXPECT_GT(lit, 3) << static_cast<int>(*p);
        }
        x += width;
    }
    // The outline: black right of the "H" stem's left edge.
    EXPECT_EQ(frame.at(30, 50 + 8), 0xFF000000u);

    restore.Unregister(&list);
    list.RemoveAll(TRUE);
}

}  // namespace
}  // namespace draw2dtest
