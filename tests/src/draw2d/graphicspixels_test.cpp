// Real pixels of the graphic-set primitives: sprites of the generated
// common set, a colour-only silhouette, numbers, a gold amount, a still and
// decorations, drawn by the OpenGL backend and read back from the back
// buffer. RYO_PIXEL_DIR names a folder to keep the frame in as a PNG.
#include "../../platform/d3d9/gl_fixture.h"
#include "draw2d/decoration.h"
#include "graphics_fixture.h"
#include "interface_art.h"

namespace draw2dtest {
namespace {

class GraphicsPixelsTest : public OnOpenGL<GraphicsFixture> {
protected:
    d3d9test::Pixels ReadBack()
    {
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, "draw2d_graphics");
        return p;
    }
    // Every pixel of the rectangle has the colour.
    static int CountNot(const d3d9test::Pixels& p, RECT r, DWORD colour)
    {
        int wrong = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (p.at(static_cast<UINT>(x), static_cast<UINT>(y)) != colour) ++wrong;
        return wrong;
    }
    // The sprite drawn at (x, y) in its own size and in white: its
    // generated pixels, its clear pixels showing the ground.
    static int SpriteMisses(const d3d9test::Pixels& p, int x, int y, int sprite, DWORD ground)
    {
        int w = 0, h = 0;
        const std::vector<std::uint32_t> texels = datagen::GeneratedSpritePixels(0, sprite, w, h);
        int misses = 0;
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx) {
                const std::uint32_t texel = texels[static_cast<std::size_t>(gy * w + gx)];
                const DWORD want = (texel >> 24) == 0 ? ground : texel;
                if (p.at(static_cast<UINT>(x + gx), static_cast<UINT>(y + gy)) != want) ++misses;
            }
        return misses;
    }
};

TEST_F(GraphicsPixelsTest, SpritesNumbersStillsAndBarsShowTheirGraphicsPixels)
{
    CRestoreManager restore;
    device_.AddDeviceMemory(&restore);
    ASSERT_TRUE(OpenStillCaches7To8());
    CRyDrawLink list;
    list.SetScreenRect(Rect(0, 0, 640, 480));
    restore.Register(&list);
    list.AddFlatTile(Rect(0, 0, 640, 480), 0, 0xFF202020);
    // A sprite in its own size and one stretched to twice its width.
    list.AddSprite(5, 10, 20, 1, 0xFFFFFFFF);
    list.AddSprite(5, 10, 50, 1, 0xFFFFFFFF)->SetGraphicInRect(5, 10, 50, 64, 16, 0xFFFFFFFF);
    // A disc drawn as a black silhouette on white.
    list.AddFlatTile(Rect(100, 10, 140, 50), 1, 0xFFFFFFFF);
    CSprite* disc = list.AddSprite(415, 104, 22, 2, 0xFF000000);
    disc->SetColourOnly(TRUE);
    // Digits, a gold amount, a still, an index band and a sentence panel.
    list.AddNumber8Left(90, 200, 20, 1, 0xFFFFFFFF);
    list.AddGold8Left(1234, 200, 50, 1, 0xFFFFFFFF);
    list.AddStill(8, 0, 0, 300, 20, 1, 0xFFFFFFFF);
    list.AddIndexBack(10, 100, 120, 20, 1, 0xFFFFFFFF);
    list.AddSentenceBack(200, 100, 120, 80, 1, 0xFFFFFFFF);
    // The title band over three repeats of its graphic.
    auto* title = new CTitleBackLine;
    title->AddRef();
    list.Insert(title, 1);
    title->SetRectColour(0, 300, 96, 16, 0xFFFFFFFF);

    ASSERT_EQ(device_.BeginFrame(), 1);
    restore.UpdateAll(Dev());
    list.Draw(Dev());
    const d3d9test::Pixels frame = ReadBack();
    device_.Present();

    // The sprite's generated pixels over its 32 x 16 cell (a frame's right
    // edge: its fill, a rim along the right and rivets down the middle),
    // the background right after it; stretched to twice its width, its
    // fill left of the rivets twice as wide.
    const DWORD five = datagen::SpriteColour(0, 5);
    EXPECT_EQ(CountNot(frame, Rect(10, 20, 25, 36), five), 0);
    EXPECT_NE(frame.at(41, 28), five);
    EXPECT_EQ(frame.at(42, 20), 0xFF202020u);
    EXPECT_EQ(CountNot(frame, Rect(12, 56, 38, 62), five), 0);
    EXPECT_NE(frame.at(72, 58), five);
    // The silhouette: black at the disc's centre, white in its corners.
    EXPECT_EQ(frame.at(120, 30), 0xFF000000u);
    EXPECT_EQ(frame.at(104, 22), 0xFFFFFFFFu);
    // "90": digit 9 then digit 0, 8 pixels each.
    EXPECT_EQ(SpriteMisses(frame, 200, 20, 327, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 208, 20, 318, 0xFF202020), 0);
    // "1,234": the comma is 4 pixels wide after the first digit.
    EXPECT_EQ(SpriteMisses(frame, 200, 50, 329, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 208, 50, 338, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 212, 50, 330, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 220, 50, 331, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 228, 50, 332, 0xFF202020), 0);
    // The title band repeats one graphic: along a row it fades smoothly
    // from white to pale blue, without the stripes of other graphics.
    for (int x = 1; x < 96; ++x)
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((frame.at(static_cast<UINT>(x - 1), 302) >> shift) & 0xFF);
            const int b = static_cast<int>((frame.at(static_cast<UINT>(x), 302) >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 4) << x << " " << shift;
        }
    EXPECT_GT((frame.at(2, 302) >> 16) & 0xFF, (frame.at(93, 302) >> 16) & 0xFF);
    // The still: its raw picture over 32 x 32.
    EXPECT_EQ(CountNot(frame, Rect(300, 20, 332, 52), datagen::GeneratedStillPictures(8)[0].colour), 0);
    // Index band: the caps' colours at both ends, the middle stretched.
    EXPECT_EQ(frame.at(12, 110), datagen::SpriteColour(0, 448));
    EXPECT_EQ(frame.at(70, 110), datagen::SpriteColour(0, 449));
    EXPECT_EQ(frame.at(127, 110), datagen::SpriteColour(0, 450));
    // Sentence panel: corner, edge and centre parts, each inside its rim;
    // the corners (32 pixels, drawn in their own size) show their pixels.
    EXPECT_EQ(frame.at(205, 105), datagen::SpriteColour(0, 646));
    EXPECT_EQ(frame.at(260, 106), datagen::SpriteColour(0, 647));
    EXPECT_EQ(frame.at(260, 140), datagen::SpriteColour(0, 650));
    EXPECT_EQ(frame.at(314, 174), datagen::SpriteColour(0, 654));
    EXPECT_EQ(SpriteMisses(frame, 200, 100, 646, 0xFF202020), 0);
    EXPECT_EQ(SpriteMisses(frame, 288, 148, 654, 0xFF202020), 0);

    restore.Unregister(&list);
    list.RemoveAll(TRUE);
}

TEST_F(GraphicsPixelsTest, GaugeBarsShowFrameAndSegmentsOfTheirSprites)
{
    CRestoreManager restore;
    device_.AddDeviceMemory(&restore);
    CRyDrawLink list;
    list.SetScreenRect(Rect(0, 0, 640, 480));
    restore.Register(&list);
    list.AddFlatTile(Rect(0, 0, 640, 480), 0, 0xFF202020);
    // A quarter-full bar, a sailor bar with B beyond A and a cargo hold.
    SRyBarParam bar;
    bar.x = 20, bar.y = 200, bar.width = 102, bar.height = 12, bar.maximum = 4, bar.value = 1;
    list.AddBar(bar, 1);
    SRySailorBarParam sailors;
    sailors.x = 20, sailors.y = 230, sailors.width = 102, sailors.height = 12;
    sailors.maximum = 10, sailors.valueA = 5, sailors.valueB = 8;
    list.AddSailorBar(sailors, 1);
    SRyCargoBarParam cargo;
    cargo.x = 20, cargo.y = 260, cargo.width = 102, cargo.height = 12;
    cargo.capacity = 10, cargo.loadA = 3, cargo.loadB = 7;
    list.AddCargoBar(cargo, 1);

    ASSERT_EQ(device_.BeginFrame(), 1);
    restore.UpdateAll(Dev());
    list.Draw(Dev());
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "draw2d_gauges");
    device_.Present();

    // Inside the bar (linear filtering blends the sprites' edges): the fill
    // sprite over the first 25 inner pixels, then the frame's middle piece.
    // (the fill's light top and shaded bottom rows aside).
    EXPECT_EQ(CountNot(frame, Rect(27, 205, 40, 207), datagen::SpriteColour(0, 93)), 0);
    EXPECT_EQ(CountNot(frame, Rect(52, 203, 100, 209), datagen::SpriteColour(0, 91)), 0);
    // Sailors: beyond A, B brightens every channel of the frame under it.
    const DWORD under = frame.at(90, 206), brightened = frame.at(90, 236);
    EXPECT_EQ(under, datagen::SpriteColour(0, 91));
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_GT((brightened >> shift) & 0xFF, (under >> shift) & 0xFF) << shift;
    // Cargo: A (30 pixels) in the cyan tint has no red, B in the pink tint
    // keeps the sprite's red.
    EXPECT_EQ(frame.at(35, 266) & 0x00FF0000u, 0u);
    EXPECT_EQ(frame.at(90, 266) & 0x00FF0000u, datagen::SpriteColour(0, 93) & 0x00FF0000u);

    restore.Unregister(&list);
    list.RemoveAll(TRUE);
}

}  // namespace
}  // namespace draw2dtest
