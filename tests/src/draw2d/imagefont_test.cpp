// The image font: layout into glyph records, the vertex batches with their
// decoration, the draw passes and the glyph cells it holds.
#include <cstring>
#include <string>

#include "draw2d_fixture.h"

namespace draw2dtest {
namespace {

using enginetest::Commands;

// The cell that holds "a" (looked up without keeping it).
int CellOfA()
{
    const int handle = AcquireGlyph(u'a');
    ReleaseGlyph(handle >> 16, handle & 0xFFFF);
    return handle & 0xFFFF;
}

class ImageFontTest : public Draw2DFixture {
protected:
    // A factory-made text in a list of 16 layers.
    CImageFont* AddText(CDrawPrimitiveLink& list)
    {
        auto* text = new CImageFont;
        text->AddRef();
        list.Insert(text, 0);
        return text;
    }
    // The MINFILTER values sent before each draw of the frame.
    std::vector<DWORD> FiltersAtDraws() const
    {
        std::vector<DWORD> out;
        DWORD filter = 0;
        for (const d3d9sim::Command& c : Draw2DFixture::Frame().commands) {
            if (c.op == d3d9sim::Op::SetSamplerState && c.arg[0] == 0 && c.arg[1] == D3DSAMP_MINFILTER)
                filter = c.arg[2];
            if (c.op == d3d9sim::Op::Draw) out.push_back(filter);
        }
        return out;
    }
};

TEST_F(ImageFontTest, AnOutlinedTextHasTwoMainAndSixteenDecorationTrianglesPerCharacter)
{
    CDrawPrimitiveLink list(16);
    list.SetScreenRect(RECT{100, 100, 400, 300});
    CImageFont* text = AddText(list);
    text->SetOutlineText(u"abc", 10, 20, 0xFFFFFF00, 0xFF000000, 0);
    EXPECT_EQ(text->GetGlyphCount(), 3);
    const RECT r = text->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 16);
    StepFontCache();
    list.Update(Dev(), FALSE);
    EXPECT_EQ(text->GetBatch(0).mainTriangles, 6u);
    EXPECT_EQ(text->GetBatch(0).decorationTriangles, 48u);
    EXPECT_EQ(text->GetBatch(0).bytes, 54u * 84);
    EXPECT_EQ(text->GetBatch(1).bytes, 0u);
    list.Draw(Dev());
    const auto& draws = Draw2DFixture::Frame().draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 48u);
    EXPECT_EQ(draws[0].start, 0u);
    EXPECT_EQ(draws[1].primitiveCount, 6u);
    EXPECT_EQ(draws[1].start, 144u);
    EXPECT_EQ(draws[1].fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(draws[1].textures[0], d3d9sim::ObjectId(GetGlyphPageTexture(0)->GetTexture()));
    // Decoration filtered linearly, the unscaled main pass by points.
    EXPECT_EQ(FiltersAtDraws(), (std::vector<DWORD>{D3DTEXF_LINEAR, D3DTEXF_POINT}));
    // The first main vertex: glyph "a" at the text's screen corner, in its colour.
    struct V {
        float x, y, z, rhw;
        DWORD colour;
        float u, v;
    } first;
    // The range a draw keeps starts at its first vertex.
    ASSERT_EQ(draws[1].streams[0].size, 18 * sizeof(V));
    std::memcpy(&first, draws[1].streams[0].bytes(), sizeof first);
    EXPECT_EQ(first.x, 110.0f);
    EXPECT_EQ(first.y, 120.0f);
    EXPECT_EQ(first.colour, 0xFFFFFF00u);
    list.RemoveAll(TRUE);
}

TEST_F(ImageFontTest, ScaledGlyphsAdvanceByTheirShareOfSixteenAndFilterLinearly)
{
    CDrawPrimitiveLink list(16);
    list.SetScreenRect(RECT{0, 0, 640, 480});
    CImageFont* text = AddText(list);
    text->SetScaledText(u"Ab", 0, 0, SIZE{24, 24}, 0xFFFFFFFF, -1);
    ASSERT_EQ(text->GetGlyphCount(), 2);
    EXPECT_EQ(text->GetGlyph(1)->left, 12);  // 8 x 24 / 16
    EXPECT_EQ(text->GetGlyph(1)->bottom, 24);
    EXPECT_TRUE(text->TestFlag(CDrawPrimitive::FLAG_SCALED));
    text->SetScaledText(u"Ab", 0, 0, SIZE{20, 20}, 0xFFFFFFFF, 0);
    EXPECT_EQ(text->GetGlyph(1)->left, 10);  // 8 x 20 / 16
    list.Update(Dev(), FALSE);
    list.Draw(Dev());
    EXPECT_EQ(FiltersAtDraws(), (std::vector<DWORD>{D3DTEXF_LINEAR}));
    list.RemoveAll(TRUE);
}

TEST_F(ImageFontTest, LayoutHeightsColoursAndLongTexts)
{
    CImageFont text;  // a member primitive
    struct Row {
        const char16_t* s;
        int gap;
        LONG width, height;
    };
    for (const Row& r : {Row{u"", 0, 0, 0}, Row{u"ab", 0, 16, 16}, Row{u"ab\n", 0, 16, 16}, Row{u"a\nbc", 4, 16, 40},
                         Row{u"a\r\nb", 0, 8, 32}, Row{u"\n", 0, 0, 16}}) {
        text.SetText(r.s, 5, 6, 0xFF00FF00, r.gap);
        const RECT rect = text.GetRect();
        EXPECT_EQ(rect.right - rect.left, r.width) << std::string(r.s, r.s + 1);
        EXPECT_EQ(rect.bottom - rect.top, r.height) << std::string(r.s, r.s + 1);
    }
    // Colour changes touch the records, not the text colour.
    text.SetText(u"xy", 0, 0, 0xFF112233, 0);
    text.SetColour(0xFF445566);
    EXPECT_EQ(text.GetColour(), 0xFF112233u);
    EXPECT_EQ(text.GetGlyph(1)->colours[3], 0xFF445566u);
    text.SetAlpha(0x80);
    EXPECT_EQ(text.GetGlyph(0)->colours[0], 0x80445566u);
    // Longer than the 2,560-record scratch area of the layout: every glyph is laid out.
    std::u16string longText;
    for (int i = 0; i < 3000; ++i) longText += static_cast<char16_t>(u'a' + i % 5);
    text.SetText(longText.c_str(), 0, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(text.GetGlyphCount(), 3000);
    EXPECT_EQ(text.GetGlyph(2999)->left, 2999 * 8);
    // Its cells go back with the text.
    const int cell = CellOfA();
    EXPECT_EQ(GetFontCache()[0]->GetElement(cell)->refCount, 600);
    text.ReleaseGlyphs();
    EXPECT_EQ(GetFontCache()[0]->GetElement(cell)->refCount, 0);
}

}  // namespace
}  // namespace draw2dtest
