// The overlays in real pixels on the OpenGL backend: a name plate is hidden
// by a nearer wall through the depth test, its glyphs carry the name colour
// with the outline one pixel around them, and a pop is drawn over
// everything, walls included.
#include <gtest/gtest.h>

#include "../../platform/d3d9/gl_fixture.h"
#include "graphics.h"
#include "overlays_fixture.h"

namespace {

constexpr D3DCOLOR kGround = 0xFF406080u;
constexpr D3DCOLOR kWall = 0xFF808080u;

class OverlayPixelsTest : public draw2dtest::OnOpenGL<overlaytest::OverlayTest> {
protected:
    void SetUp() override
    {
        OnOpenGL<overlaytest::OverlayTest>::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
        Attach(31);
    }
    void TearDown() override
    {
        manager_.Detach(&scene_);
        graphics_.ReleaseSceneSets();
        OnOpenGL<overlaytest::OverlayTest>::TearDown();
    }
    // An untextured pre-transformed quad with depth writes, as a piece of
    // the scene's geometry at depth z.
    void DrawWall(const RECT& r, float z)
    {
        COverlayLayer wall(6);
        ASSERT_TRUE(wall.Create(&device_));
        ASSERT_TRUE(wall.Begin(2));
        const float uv[4] = {0, 0, 0, 0};
        wall.AddQuad(float(r.left), float(r.top), float(r.right), float(r.bottom), uv, kWall, z);
        wall.End();
        device_.SetZEnable(TRUE);
        device_.SetZWriteEnable(TRUE);
        device_.SetAlphaBlendEnable(FALSE);
        device_.SetAlphaTestEnable(FALSE);
        device_.SetLighting(FALSE);
        device_.SetFogEnable(FALSE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetDeviceTexture(0, nullptr);
        device_.SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
        device_.SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
        device_.SetFVF(OVERLAY_FVF);
        wall.Draw(&device_);
        device_.SetStreamSource(0, nullptr, 0);
        wall.Release();
    }
    // Overlays prepared, then one frame: the ground cleared, the walls,
    // the lit passes and the pass after the effects.
    d3d9test::Pixels DrawFrame(const char* name, const std::vector<std::pair<RECT, float>>& walls)
    {
        Step();
        StepNamePlateFontCache();
        StepFontCache();
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGround, 1.0f, 0);
        EXPECT_EQ(BeginDeviceScene(&device_), 1);
        for (const auto& [rect, z] : walls) DrawWall(rect, z);
        manager_.DrawGroundPasses(&device_);
        manager_.DrawLastPass(&device_);
        Device()->EndScene();
        const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
        device_.Present();
        d3d9test::KeepPng(frame, name);
        return frame;
    }
    static int Count(const d3d9test::Pixels& p, const RECT& r, std::uint32_t colour)
    {
        int n = 0;
        for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < LONG(p.height); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < LONG(p.width); ++x)
                if ((p.at(UINT(x), UINT(y)) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        return n;
    }
};

TEST_F(OverlayPixelsTest, APlateIsHiddenByANearerWallAndItsGlyphsAreOutlined)
{
    Add(9001, 0.0f, -300.0f, u"WWWW");
    own_->SetName(u"");
    Step();
    const CNameParam* plate = nullptr;
    for (const CNameParam& p : Plates()->GetPlates())
        if (p.id == 9001) plate = &p;
    ASSERT_NE(plate, nullptr);
    const RECT name = plate->nameRect;
    const float depth = plate->depth;
    ASSERT_GT(depth, 0.01f);
    RECT around = name;
    around.left -= 1, around.top -= 1, around.right += 1, around.bottom += 1;

    // Without a wall: white glyph pixels, each with a black pixel beside it
    // within one pixel; nothing outside one pixel around the name.
    const d3d9test::Pixels open = DrawFrame("overlay_plate_open", {});
    const int white = Count(open, name, 0xFFFFFFFFu);
    EXPECT_GT(white, 20);
    EXPECT_GT(Count(open, around, 0xFF000000u), 10);
    int outlined = 0;
    for (LONG y = name.top; y < name.bottom; ++y)
        for (LONG x = name.left; x < name.right; ++x) {
            if ((open.at(UINT(x), UINT(y)) & 0xFFFFFF) != 0xFFFFFF) continue;
            bool black = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) black = black || (open.at(UINT(x + dx), UINT(y + dy)) & 0xFFFFFF) == 0;
            if (black) ++outlined;
        }
    EXPECT_GT(outlined, white / 4);
    RECT outside = around;
    outside.left -= 4, outside.top -= 4, outside.right += 4, outside.bottom += 4;
    const auto area = [](const RECT& r) { return int((r.right - r.left) * (r.bottom - r.top)); };
    EXPECT_EQ(Count(open, outside, kGround) - Count(open, around, kGround), area(outside) - area(around));

    // A wall nearer than the plate over its left half hides that half; a
    // wall behind it over the right half does not.
    RECT left = around, right = around;
    left.right = (name.left + name.right) / 2;
    right.left = left.right;
    const d3d9test::Pixels walled =
        DrawFrame("overlay_plate_walled", {{left, depth * 0.5f}, {right, std::min(1.0f, depth + 0.001f)}});
    EXPECT_EQ(Count(walled, left, 0xFFFFFFFFu), 0);
    EXPECT_EQ(Count(walled, left, 0xFF000000u), 0);
    EXPECT_EQ(Count(walled, left, kWall), (left.right - left.left) * (left.bottom - left.top));
    EXPECT_GT(Count(walled, right, 0xFFFFFFFFu), 0);
}

TEST_F(OverlayPixelsTest, APopIsDrawnOverEverything)
{
    ShowPopPlateEx(kOwn, -25, 0xFFFF0000u, 5.0f);
    Step(2.0f);  // every glyph has popped in and settled, the flash is gone
    const CPopParam* pop = Pops()->GetPops().front().get();
    ASSERT_TRUE(pop->visible);
    const RECT r = pop->rect;
    // A wall at the very front over the whole pop.
    RECT wall = r;
    wall.left -= 10, wall.top -= 10, wall.right += 10, wall.bottom += 10;
    const d3d9test::Pixels frame = DrawFrame("overlay_pop_over_wall", {{wall, 0.0f}});
    // The settled glyph cells (12 x 18, 8 apart) cover the top of the
    // pop's rectangle: the wall does not show there.
    const RECT cells{r.left, r.top, r.right, r.top + 18};
    EXPECT_LT(Count(frame, cells, kWall), (r.right - r.left) * 18 / 10);
    // Outside the pop the wall is untouched.
    EXPECT_EQ(Count(frame, RECT{wall.left, wall.top, wall.right, r.top - 2}, kWall),
              (wall.right - wall.left) * (r.top - 2 - wall.top));
}

}  // namespace
