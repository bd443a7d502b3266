// Sprites, still sprites, number, money and decoration primitives and the
// game draw list's factories on the recording device, with the generated
// graphic sets: placement, vertices, filtering, texture choice, and the
// primitives that must draw nothing.
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "graphics_fixture.h"
#include "text_tables.h"

namespace draw2dtest {
namespace {

// Each test fills the fixture's list with primitives, draws a frame and reads the recorded draws,
// vertices and state changes back, while layout and format results are checked without drawing.
// The recording grows from frame to frame until ClearRecord empties it, so a test that reads draws
// by index must know what came before. OnlyDraw returns the newest draw, and Filter then answers
// for that same draw. Expected texture coordinates come from the graphic manager through UV, and
// Local undoes the list's screen offset. Sprites made with new instead of a list factory take a
// reference before they are inserted.
class SpriteTest : public GraphicsListFixture {
protected:
    // Draws one frame that must issue one draw; the recording goes on
    // across frames, so the states it sent before stay visible.
    const d3d9sim::DrawRecord& OnlyDraw()
    {
        // The count is taken first because earlier frames stay in the recording; the check is for
        // one more draw, not for a total of one. The list must therefore hold just one drawing
        // primitive. The returned reference points into the recording, so finish with it before
        // drawing again.
        const std::size_t before = Frame().draws.size();
        DrawFrame(list_);
        EXPECT_EQ(Frame().draws.size(), before + 1);
        return Frame().draws.back();
    }
    // Where a vertex lies relative to the list.
    static POINT Local(const SSpriteVertex& v)
    {
        // Recorded vertices are in screen pixels. Taking off 100 and 50 gives list coordinates: a
        // vertex at screen x 110 is at 10 in the list. These two numbers must match the list
        // position used by the base fixture.
        return POINT{static_cast<LONG>(v.x) - 100, static_cast<LONG>(v.y) - 50};
    }
    // Four floats for a graphic: left u, top v, right u, bottom v, as the corner checks below use
    // them.
    static const float* UV(DWORD id) { return GetGraphicManager()->GetUV(id); }
    // The filter sampler 0 had at the last draw.
    DWORD Filter() const
    {
        // Needs at least one recorded draw, since the unsigned size minus one would wrap round on
        // an empty recording.
        return StateBeforeDraw(d3d9sim::Op::SetSamplerState, 0, D3DSAMP_MAGFILTER, Frame().draws.size() - 1);
    }
};

TEST_F(SpriteTest, ASpriteTakesItsGraphicsSizeAndStretchedItFiltersLinearly)
{
    // No size is passed, so the rectangle comes from graphic 5, which is 32 x 16: 10 + 32 = 42 and
    // 20 + 16 = 36.
    CSprite* sprite = list_.AddSprite(5, 10, 20, 0, 0xFF808080);
    EXPECT_EQ(sprite->GetRefCount(), 1);
    const RECT r = sprite->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 42);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 36);
    const d3d9sim::DrawRecord& draw = OnlyDraw();
    EXPECT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // 0x144 is D3DFVF_XYZRHW (0x004), D3DFVF_DIFFUSE (0x040) and D3DFVF_TEX1 (0x100) together:
    // vertices already in screen space, with one colour and one texture coordinate pair.
    EXPECT_EQ(draw.fvf, 0x144u);
    EXPECT_EQ(draw.textures[0], d3d9sim::ObjectId(GetGraphicManager()->GetTexture(5)));
    const std::vector<SSpriteVertex> v = Vertices(draw);
    ASSERT_EQ(v.size(), 4u);
    // In the strip, vertex 0 is the top left corner and vertex 3 the bottom right one, so these
    // two fix the whole rectangle and its texture area.
    EXPECT_EQ(Local(v[0]).x, 10);
    EXPECT_EQ(Local(v[0]).y, 20);
    EXPECT_EQ(Local(v[3]).x, 42);
    EXPECT_EQ(Local(v[3]).y, 36);
    EXPECT_FLOAT_EQ(v[3].u, UV(5)[2]);
    EXPECT_FLOAT_EQ(v[3].v, UV(5)[3]);
    EXPECT_EQ(v[2].colour, 0xFF808080u);
    EXPECT_EQ(Filter(), static_cast<DWORD>(D3DTEXF_POINT));

    // The same graphic over 64 x 16 filters linearly; a new graphic keeps
    // the rectangle.
    sprite->SetGraphicInRect(5, 10, 20, 64, 16, 0xFFFFFFFF);
    // The width stays 64 after the change, so the right edge is 10 + 64 = 74; falling back to a
    // natural width of 32 would give 42.
    sprite->SetGraphicId(6);
    EXPECT_EQ(sprite->GetRect().right, 74);
    const d3d9sim::DrawRecord& stretched = OnlyDraw();
    EXPECT_EQ(Filter(), static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_FLOAT_EQ(Vertices(stretched)[0].u, UV(6)[0]);
}

TEST_F(SpriteTest, ColourOnlySpritesSelectTheVertexColour)
{
    CSprite* icon = list_.AddSprite(415, 0, 0, 0, 0xFF000000);
    icon->SetColourOnly(TRUE);
    OnlyDraw();
    // With SELECTARG2 the stage takes its second argument alone instead of multiplying both, so
    // the texture's own colours do not show.
    EXPECT_EQ(StateBeforeDraw(d3d9sim::Op::SetTextureStageState, 0, D3DTSS_COLOROP, 0),
              static_cast<DWORD>(D3DTOP_SELECTARG2));
    // And back to modulate after it.
    DWORD last = 0;
    // Each match overwrites the last one, so the loop ends with the final COLOROP of the
    // recording, including anything sent after the draw. Without the return to modulate,
    // primitives drawn later would lose their texture colours.
    for (const d3d9sim::Command& c : Frame().commands)
        if (c.op == d3d9sim::Op::SetTextureStageState && c.arg[0] == 0 && c.arg[1] == D3DTSS_COLOROP) last = c.arg[2];
    EXPECT_EQ(last, static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(SpriteTest, SpritesWithoutAGraphicOrStillDrawNothing)
{
    // A main-set id without the main set, natural and stretched; a flat
    // sprite of it; a still of a cache that is not open.
    CSprite* missing = list_.AddSprite((2u << 16) | 5, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(missing->GetRect().right, 0);
    auto* stretched = new CSprite;
    stretched->AddRef();
    list_.Insert(stretched, 0);
    // The 20 x 20 rectangle is not empty, so this sprite must be skipped for its missing graphic
    // and not merely for having no area, unlike the natural one above.
    stretched->SetGraphicInRect((2u << 16) | 5, 0, 0, 20, 20, 0xFFFFFFFF);
    list_.AddFlatSprite((2u << 16) | 5, 0, 0, 0, 0xFFFFFFFF);
    list_.AddStill(7, 0, 0, 0, 0, 0, 0xFFFFFFFF);
    CStillSprite* none = list_.AddStillInRect(7, 0, 0, Rect(0, 0, 10, 10), 0, 0xFFFFFFFF);
    EXPECT_EQ(none->GetCache(), nullptr);
    auto* frame = new CFrameSprite;
    frame->AddRef();
    list_.Insert(frame, 0);
    frame->SetGraphic((2u << 16) | 5, 0, 0, 0xFFFFFFFF, 0xFF000000);
    frame->SetRect(0, 0, 10, 10);
    // Graphic 415 is one that other tests draw; here the value 0 gives a bar without icons, so
    // there is nothing to draw.
    list_.AddBarQuantity(415, 0, 0, 0, 0, 0xFFFFFFFF);
    DrawFrame(list_);
    EXPECT_TRUE(Frame().draws.empty());
}

TEST_F(SpriteTest, AStillSpriteHoldsOneUseAndDrawsItsCell)
{
    ASSERT_TRUE(OpenStillCaches7To8());
    CStillCache* cache = GetStillCache(8);
    CStillSprite* still = list_.AddStill(8, 0, 2, 5, 6, 0, 0xFFFFFFFF);
    const RECT r = still->GetRect();
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 24);
    // Setting the same still again keeps one use.
    still->SetStill(cache, 0, 2, 5, 6, 0xFFFFFFFF);
    SStillCell cell;
    // GetCell succeeds only while the still is in use, so it serves both to fetch the texture and,
    // at the end, to show that the use has gone.
    ASSERT_TRUE(cache->GetCell(0, 2, &cell));
    const d3d9sim::DrawRecord& draw = OnlyDraw();
    EXPECT_EQ(draw.textures[0], d3d9sim::ObjectId(cell.texture->GetTexture()));
    const std::vector<SSpriteVertex> v = Vertices(draw);
    EXPECT_FLOAT_EQ(v[0].u, cell.uv[0]);
    EXPECT_FLOAT_EQ(v[3].v, cell.uv[3]);
    // A stretched still keeps point filtering.
    still->SetStillInRect(cache, 0, 2, 0, 0, 48, 48, 0xFFFFFFFF);
    // The 24 x 24 cell is drawn at 48 x 48. A plain sprite stretched like this would switch to
    // linear filtering.
    OnlyDraw();
    EXPECT_EQ(Filter(), static_cast<DWORD>(D3DTEXF_POINT));
    // Removing the sprite gives the use back.
    list_.Remove(still, TRUE);
    // If setting the same still again had counted a second use, one would remain after the removal
    // and this lookup would still succeed.
    EXPECT_FALSE(cache->GetCell(0, 2, &cell));
    CloseStillCaches7To8();
}

TEST_F(SpriteTest, NumbersLayTheirDigitsFromTheRightAndGrowTheirBuffer)
{
    // Zero still shows one digit, 8 x 16 pixels. The Left form puts the top left corner at the
    // point, the Right form below the bottom right corner: 1234 takes 4 x 8 = 32 pixels, from 68
    // to 100, and rises from 50 to 34.
    CNumPoly8* zero = list_.AddNumber8Left(0, 10, 10, 0, 0xFFFFFFFF);
    RECT r = zero->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 18);
    EXPECT_EQ(r.bottom, 26);
    CNumPoly8* number = list_.AddNumber8Right(1234, 100, 50, 0, 0xFFFFFFFF);
    r = number->GetRect();
    EXPECT_EQ(r.left, 68);
    EXPECT_EQ(r.top, 34);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 2u);
    EXPECT_EQ(Frame().draws[0].primitiveCount, 2u);
    // Digit graphics follow each other from 318 for 0, so the digit 4 is 322 and the digit 1 is
    // 319.
    EXPECT_FLOAT_EQ(Vertices(Frame().draws[0])[0].u, UV(318)[0]);
    const d3d9sim::DrawRecord& digits = Frame().draws[1];
    EXPECT_EQ(digits.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(digits.primitiveCount, 8u);
    const std::vector<SSpriteVertex> v = Vertices(digits);
    // The first quad is the last digit, 4, at 92..100.
    EXPECT_EQ(Local(v[0]).x, 92);
    EXPECT_FLOAT_EQ(v[0].u, UV(322)[0]);
    // Each digit is two separate triangles, six vertices, so vertex 18 begins the fourth quad: the
    // leading 1 at the left edge, 68.
    EXPECT_EQ(Local(v[18]).x, 68);
    EXPECT_FLOAT_EQ(v[18].u, UV(319)[0]);
    // A longer value than the buffer was made for.
    number->SetNumber(4000000000u, 0, 0, 0xFFFFFFFF);
    // Emptying the recording lets the indexes below start at 0 again. The new value has ten
    // digits, hence 20 triangles, and lies above the signed 32-bit range, so it must be kept
    // unsigned.
    ClearRecord();
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 2u);
    EXPECT_EQ(Frame().draws[1].primitiveCount, 20u);
    EXPECT_EQ(GetDigitCount(0), 1);
    EXPECT_EQ(GetNumberExtent6(123456).right, 36);
}

TEST_F(SpriteTest, MoneyTextsFormatTheirValues)
{
    struct GoldCase {
        int value;
        const char* text;
    };
    // INT_MIN has no positive counterpart in an int, so a formatter that simply negates its
    // argument would overflow on it. The groups of three must also leave no comma in front of the
    // first digit, as 100 shows.
    for (const GoldCase& c : {GoldCase{1234567, "1,234,567"}, GoldCase{-1000, "-1,000"}, GoldCase{100, "100"},
                              GoldCase{0, "0"}, GoldCase{-5, "-5"}, GoldCase{INT_MIN, "-2,147,483,648"}})
        EXPECT_EQ(FormatGold(c.value), c.text) << c.value;
    struct PriceCase {
        DWORD value;
        const char* text;
    };
    // Values are cut, not rounded: 999999 becomes S999 and 999999999 becomes G999. S counts
    // thousands and starts at 100000, G counts millions, and a value of 1000000000 no longer shows
    // digits at all.
    for (const PriceCase& c : {PriceCase{99999, "99,999"}, PriceCase{100000, "S100"}, PriceCase{999999, "S999"},
                               PriceCase{1000000, "S1,000"}, PriceCase{9999999, "S9,999"}, PriceCase{12345678, "G12"},
                               PriceCase{999999999, "G999"}, PriceCase{1000000000, "GGG"}})
        EXPECT_EQ(FormatPrice(c.value), c.text) << c.value;

    CGold8Poly* thousands = list_.AddGold8ThousandsLeft(12, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(thousands->GetText(), "12,000");
    // Two digits of 8, a comma of 4 and three zeros of 8 make 44. A value of zero gets no
    // thousands group and stays "0".
    EXPECT_EQ(thousands->GetRect().right, 8 + 8 + 4 + 24);
    EXPECT_EQ(list_.AddGold8ThousandsLeft(0, 0, 0, 0, 0xFFFFFFFF)->GetText(), "0");
    // An outlined amount: nine copies of every glyph, the outline first.
    CGold8Poly* outlined = list_.AddGold8OutlineRight(-5, 200, 100, 0, 0xFFFFFF00, 0xFF000000);
    // Two glyphs times nine copies give 18 quads. The rectangle covers only the plain glyphs, 2 x
    // 8 = 16 pixels, so the outline reaches one pixel beyond it.
    EXPECT_EQ(outlined->GetQuadCount(), 18u);
    EXPECT_EQ(outlined->GetRect().left, 200 - 16);
    CPrice* price = list_.AddPriceRight(12345678, 300, 100, 0, 0xFFFFFFFF);
    // The text is G12: 16 pixels for the letter and 2 x 8 for the digits, which puts the left edge
    // at 268.
    EXPECT_EQ(price->GetRect().left, 300 - 16 - 16);
    ClearRecord();
    // OnlyDraw accepts a single draw, so the list is emptied and the outlined amount is made
    // again.
    list_.RemoveAll(TRUE);
    outlined = list_.AddGold8OutlineRight(-5, 200, 100, 0, 0xFFFFFF00, 0xFF000000);
    const d3d9sim::DrawRecord& draw = OnlyDraw();
    EXPECT_EQ(draw.primitiveCount, 36u);
    const std::vector<SSpriteVertex> v = Vertices(draw);
    EXPECT_EQ(v[0].colour, 0xFF000000u);
    EXPECT_EQ(Local(v[0]).x, 200 - 16 - 1);
    // Eight outline copies of two glyphs are 16 quads of six vertices, so vertex 96 is the first
    // in the main colour. The outline has to come earlier in the batch, or it would cover the
    // glyphs.
    EXPECT_EQ(v[6 * 16].colour, 0xFFFFFF00u);
    EXPECT_FLOAT_EQ(v[6 * 16].u, UV(339)[0]);
    // Drawn with the alpha reference at 80, then back to 16.
    std::vector<DWORD> refs;
    for (const d3d9sim::Command& c : Frame().commands)
        if (c.op == d3d9sim::Op::SetRenderState && c.arg[0] == D3DRS_ALPHAREF) refs.push_back(c.arg[1]);
    // The last two values are read by counting back from the end, so there must be two of them
    // before the indexing.
    ASSERT_GE(refs.size(), 2u);
    EXPECT_EQ(refs[refs.size() - 2], 80u);
    EXPECT_EQ(refs.back(), 16u);
}

TEST_F(SpriteTest, AnAlphaSpriteFadesItsOverlayByThePercentage)
{
    auto* fade = new CAlphaSprite;
    fade->AddRef();
    list_.Insert(fade, 0);
    // The first graphic is the overlay and the second the base. The base is drawn first at full
    // alpha, and the percentage scales the overlay's alpha alone: half of 255 is 127.5, expected
    // here as 0x80.
    fade->SetGraphics(6, 5, 0, 0, 0xFF336699);
    fade->SetPercent(50);
    const d3d9sim::DrawRecord& draw = OnlyDraw();
    EXPECT_EQ(draw.primitiveCount, 4u);
    const std::vector<SSpriteVertex> v = Vertices(draw);
    EXPECT_EQ(v[0].colour, 0xFF336699u);
    EXPECT_FLOAT_EQ(v[0].u, UV(5)[0]);
    EXPECT_EQ(v[6].colour, 0x80336699u);
    EXPECT_FLOAT_EQ(v[6].u, UV(6)[0]);
    // The percentage is held within 0 to 100 by both setters: 150 becomes 100, and 100 - 130
    // becomes 0.
    fade->SetPercent(150);
    EXPECT_EQ(fade->GetPercent(), 100);
    fade->AddPercent(-130);
    EXPECT_EQ(fade->GetPercent(), 0);
}

TEST_F(SpriteTest, QuantityBarsChooseTheirIcons)
{
    struct Case {
        DWORD value;
        int width;
        std::vector<int> kinds;
    };
    // Kind 0 covers ten. In 24 the remainder 4 adds nothing, while 7 in 27 and 5 in 35 add one
    // icon of kind 1; 77 stops at five icons. The small value 3 gets one icon of kind 2 per unit.
    // Kinds 0 and 1 are 20 pixels wide, kind 2 is 12.
    const Case cases[] = {{0, 0, {}},          {3, 36, {2, 2, 2}},     {24, 40, {0, 0}},
                          {27, 60, {0, 0, 1}}, {35, 80, {0, 0, 0, 1}}, {77, 100, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        CBarQuantity* bar = list_.AddBarQuantity(415, c.value, 0, 0, 0, 0xFFFFFFFF);
        EXPECT_EQ(bar->GetTotalWidth(), c.width) << c.value;
        // A fatal check, because the loop below indexes the expected kinds by the bar's own count.
        ASSERT_EQ(bar->GetIconCount(), static_cast<int>(c.kinds.size())) << c.value;
        for (int i = 0; i < bar->GetIconCount(); ++i) EXPECT_EQ(bar->GetIconKind(i), c.kinds[i]) << c.value;
    }
    list_.RemoveAll(TRUE);
    CBarQuantity* three = list_.AddBarQuantity(415, 3, 10, 10, 0, 0xFFFFFFFF);
    const std::vector<SSpriteVertex> v = Vertices(OnlyDraw());
    // Small icons sit 8 pixels down, 12 pixels apart.
    EXPECT_EQ(Local(v[6]).x, 22);
    EXPECT_EQ(Local(v[6]).y, 18);
    // The icon graphic is the base id plus the kind: 415 + 2 = 417.
    EXPECT_FLOAT_EQ(v[0].u, UV(417)[0]);
    // Three icons of 12 pixels span x 10 to 46. The right edge is exclusive, so 45 hits and 46
    // misses.
    EXPECT_TRUE(three->HitTest(POINT{45, 29}));
    EXPECT_FALSE(three->HitTest(POINT{46, 15}));
}

TEST_F(SpriteTest, BarsKeepTheirCapsAndTheTitleBandRepeatsItsGraphic)
{
    list_.AddIndexBack(0, 0, 20, 20, 0, 0xFFFFFFFF);
    list_.AddVerticalLine(0, 100, 8, 50, 0, 0xFFFFFFFF);
    auto* title = new CTitleBackLine;
    title->AddRef();
    list_.Insert(title, 0);
    title->SetRectColour(0, 200, 64, 16, 0x80123456);
    DrawFrame(list_);
    ASSERT_EQ(Frame().draws.size(), 3u);
    // Index band of 20: caps of 10 and a middle without width.
    std::vector<SSpriteVertex> v = Vertices(Frame().draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // One strip of 12 vertices gives 10 triangles. Each of the three pieces has its own four
    // vertices, so the shared edges appear twice and each piece can have its own texture area; the
    // triangles joining two pieces have no area.
    EXPECT_EQ(Frame().draws[0].primitiveCount, 10u);
    EXPECT_EQ(Local(v[2]).x, 10);
    EXPECT_EQ(Local(v[4]).x, 10);
    EXPECT_EQ(Local(v[6]).x, 10);
    EXPECT_EQ(Local(v[10]).x, 20);
    EXPECT_FLOAT_EQ(v[4].u, UV(449)[0]);
    // Vertical line: 4-pixel caps at both ends.
    v = Vertices(Frame().draws[1]);
    // The line runs from y 100 to 150, so the top cap ends at 104 and the bottom one starts at
    // 146.
    EXPECT_EQ(Local(v[2]).y, 104);
    EXPECT_EQ(Local(v[6]).y, 146);
    EXPECT_EQ(Local(v[10]).y, 150);
    // Title band: u runs two graphic widths, colours fade right.
    v = Vertices(Frame().draws[2]);
    // The band is 64 pixels wide over a 32-pixel graphic, so u grows by 2 and the sampler must
    // wrap. Of the colour passed in, the checked vertices keep the alpha 0x80, while their red,
    // green and blue differ from it.
    EXPECT_FLOAT_EQ(v[2].u - v[0].u, 2.0f);
    EXPECT_EQ(v[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(v[2].colour, 0x80A8D4E0u);
    EXPECT_EQ(StateBeforeDraw(d3d9sim::Op::SetSamplerState, 0, D3DSAMP_ADDRESSU, 2),
              static_cast<DWORD>(D3DTADDRESS_WRAP));
}

TEST_F(SpriteTest, GaugesAndBrushesTakeTheirRectanglesFromTheirRecords)
{
    SRyBarParam bar;
    bar.x = 5;
    bar.y = 6;
    bar.width = 1;
    bar.height = 0;
    bar.maximum = 0;
    bar.value = 9;
    // Width 1 and height 0 are raised to 2 each, giving 5 + 2 = 7 and 6 + 2 = 8. A maximum of 0
    // counts as 1, and the value 9 is then cut to that maximum.
    CRyBar* b = list_.AddBar(bar, 0);
    EXPECT_EQ(b->GetRect().right, 7);
    EXPECT_EQ(b->GetRect().bottom, 8);
    EXPECT_EQ(b->GetEffectiveMaximum(), 1u);
    EXPECT_EQ(b->GetEffectiveValue(), 1u);
    SRyLassitudeBarParam tired;
    tired.width = 30;
    // Only the width is set, so the bottom edge at 4 rests on defaults for the position and the
    // height.
    EXPECT_EQ(list_.AddLassitudeBar(tired, 0)->GetRect().bottom, 4);
    SRyCargoBarParam cargo;
    cargo.width = 40;
    cargo.height = 3;
    EXPECT_EQ(list_.AddCargoBar(cargo, 0)->GetRect().bottom, 3);
    CWindowBrush* brush = list_.AddWindowBrush(6, 1, 2, 30, 40, 0, 0xFF00FF00);
    EXPECT_EQ(brush->GetStyle(), 6);
    EXPECT_TRUE(brush->IsFollowSize());
    EXPECT_EQ(brush->GetRect().bottom, 42);
}

// Adds a game message table with texts of 10, 4 and 6 characters under ids 1 to 3, so that the
// factories taking a message id have something to look up. The table is written to a file, loaded
// into the map, and the map is handed to the context by pointer.
class DrawLinkTextTest : public SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before its results are used.
        if (HasFatalFailure()) return;
        using datagen::Lit;
        const auto path = dir_.Write("messages.bin",
                                     datagen::MakeLocalizedFile(datagen::MakeMessageTable(
                                         {{1, {Lit(u"abcdefghij")}}, {2, {Lit(u"abcd")}}, {3, {Lit(u"abcdef")}}}, 6)));
        ASSERT_TRUE(map_.Load(path.string()));
        context_.SetGameMessageMap(0, &map_);
    }
    static LONG Width(const WCHAR* text)
    {
        RECT r{};
        GetFontManager().MeasureText(text, &r, 0, 0, 0);
        return r.right;
    }

    CDataContext context_;
    CFormatMessageMap map_;
};

TEST_F(DrawLinkTextTest, TextsAnchoredBottomRightAndLabelBoxes)
{
    // The fixed coordinates below rest on 8 pixels per character; if the font differs, the test
    // stops here instead of failing on each position.
    ASSERT_EQ(Width(u"abcde"), 40);
    CImageFont* text = list_.AddTextBottomRight(u"abcde", 100, 50, 3, 0xFFFFFFFF, 0);
    EXPECT_EQ(text->GetRect().left, 60);
    EXPECT_EQ(text->GetRect().top, 34);
    EXPECT_EQ(list_.AddMessageTextAt(2, POINT{7, 8}, 0, 0xFFFFFFFF, 0)->GetGlyphCount(), 4);
    list_.RemoveAll(TRUE);

    // A caption of 80 pixels over a 60-pixel box with margin 4.
    ASSERT_EQ(Width(u"abcdefghij"), 80);
    // The caption is wider than its box, which keeps its 60 pixels while the text starts at 96,
    // left of it. Vertically the 16-pixel line is centred in the 20-pixel box, 2 pixels down at
    // 12. Both primitives carry id 77, so they can be found or removed together.
    list_.AddLabelBox(Rect(100, 10, 160, 30), 2, 1, 4, 77, 0xFF000000);
    ASSERT_EQ(list_.GetPrimitiveCount(), 2);
    CDrawPrimitive* back = list_.First();
    CDrawPrimitive* caption = list_.Next(back);
    EXPECT_NE(dynamic_cast<CIndexBack*>(back), nullptr);
    EXPECT_EQ(back->GetRect().left, 100);
    EXPECT_EQ(back->GetRect().right, 160);
    EXPECT_EQ(caption->GetRect().left, 96);
    EXPECT_EQ(caption->GetRect().top, 12);
    EXPECT_EQ(caption->GetId(), 77u);
    EXPECT_EQ(back->GetId(), 77u);
    // An empty caption: only the background.
    list_.RemoveAll(TRUE);
    // Message 99 is not in the table, which is what makes the caption empty.
    list_.AddLabelBoxXYWH(0, 0, 50, 20, 0, 99, 4, 1, 0xFF000000);
    EXPECT_EQ(list_.GetPrimitiveCount(), 1);
    // A column: the widest caption plus both margins.
    list_.RemoveAll(TRUE);
    const SLabelBoxEntry entries[2] = {{0, 0, 2, 5}, {0, 30, 3, 6}};
    // The widest text is message 3, 48 pixels, so the column needs 10 + 48 = 58. The width passed
    // in is a minimum: 40 is raised to 58, and 90 is kept.
    const int width = 2 * 5 + Width(u"abcdef");
    EXPECT_EQ(MeasureTextColumn(entries, 2, 40, 5), width);
    EXPECT_EQ(MeasureTextColumn(entries, 2, 90, 5), 90);
    AddLabelBoxes(list_, entries, 2, 40, 1, 5);
    std::vector<RECT> boxes;
    // Captions are in the same list, so the cast picks out the backgrounds. Both must have the
    // common width, even the one with the shorter caption.
    for (CDrawPrimitive* p = list_.First(); p; p = list_.Next(p))
        if (dynamic_cast<CIndexBack*>(p)) boxes.push_back(p->GetRect());
    ASSERT_EQ(boxes.size(), 2u);
    for (const RECT& b : boxes) {
        EXPECT_EQ(b.right - b.left, width);
        EXPECT_EQ(b.bottom - b.top, 20);
    }
}

}  // namespace
}  // namespace draw2dtest
