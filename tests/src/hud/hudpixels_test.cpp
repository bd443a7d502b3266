// The HUD parts in real pixels on the OpenGL backend: the fleet panel's
// durability bar at the top left and the skill strip's images at the right
// edge, over a black scene, with the generated common and main graphic sets.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../platform/d3d9/gl_fixture.h"
#include "graphics.h"
#include "game/model/battlestate.h"
#include "hud/parts/battlepanel.h"
#include "hud/parts/fleetpanel.h"
#include "hud/parts/skillpanel.h"
#include "hud_fixture.h"

namespace {

class HudPixelsTest : public draw2dtest::OnOpenGL<hudtest::HudTest> {
protected:
    void SetUp() override
    {
        OnOpenGL<hudtest::HudTest>::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
    }
    void TearDown() override
    {
        hud_.CloseAll(&scene_);
        graphics_.ReleaseSceneSets();
        OnOpenGL<hudtest::HudTest>::TearDown();
    }
    // Frames of the parts' update and drawing over black; the last one's
    // pixels, kept as a PNG under name.
    d3d9test::Pixels DrawFrames(const char* name)
    {
        d3d9test::Pixels frame;
        for (int pass = 0; pass < 3; ++pass) {
            hud_.Update(0.016f);
            EXPECT_EQ(device_.BeginFrame(), 1);
            device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            restore_.UpdateAll(&device_);
            StepFontCache();
            hud_.Draw(&device_);
            frame = d3d9test::ReadBackBuffer(Device());
            device_.Present();
        }
        d3d9test::KeepPng(frame, name);
        return frame;
    }
    // The texel of a generated sprite tinted by a colour, channel by
    // channel.
    static DWORD Tinted(DWORD texel, DWORD tint)
    {
        DWORD out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const DWORD c = ((texel >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255;
            out |= c << shift;
        }
        return out;
    }
    static bool Near(DWORD a, DWORD b)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    }
};

TEST_F(HudPixelsTest, TheFleetPanelsDurabilityBarAndTheSkillStripAreDrawnInPlace)
{
    // The game screen is the back buffer.
    const d3d9test::Pixels blank = d3d9test::ReadBackBuffer(Device());
    scene_.screen = RECT{0, 0, LONG(blank.width), LONG(blank.height)};
    own_->m_gauge[1].nCurrent = 400;
    own_->m_gauge[1].nMaximum = 400;
    hud_.OpenParts(1u << PARTS_FLEET | 1u << PARTS_SKILL);
    hud_.SendPartCommand(PARTS_FLEET, 2, CFleetPanel::VIEW_LAND);
    const d3d9test::Pixels frame = DrawFrames("hud_fleet_and_strip");
    const UINT right = frame.width;
    ASSERT_GT(right, 200u);
    // The full bar's fill (sprite 93 in the bar colour) inside its frame at
    // (44, 77), 102 x 6.
    const DWORD fill = Tinted(datagen::SpriteColour(0, 93), CFleetPanel::kDurabilityColour);
    for (UINT x : {60u, 95u, 130u}) EXPECT_PRED2(Near, frame.at(x, 80), fill) << std::hex << frame.at(x, 80);
    // The strip's third image (0x20041 at (2, 76) of the panel at W - 34,
    // 36) and the quick-slot button (0x20033 at (10, 32)).
    EXPECT_PRED2(Near, frame.at(right - 28, 36 + 76 + 8), datagen::SpriteColour(2, 0x41));
    EXPECT_PRED2(Near, frame.at(right - 20, 36 + 32 + 6), datagen::SpriteColour(2, 0x33));
    // Left of the strip: black.
    EXPECT_EQ(frame.at(right - 40, 36 + 76 + 8), 0xFF000000u);
}

TEST_F(HudPixelsTest, TheCannonBarsFillInTheirStateColourFromTheirLeft)
{
    const d3d9test::Pixels blank = d3d9test::ReadBackBuffer(Device());
    scene_.screen = RECT{0, 0, LONG(blank.width), LONG(blank.height)};
    CSeaBattleState sea;
    sea.Start(1, 1);
    // Two broadside cannons (the tree's 700002): one ready, one half loaded.
    sea.Ship(77).cannons = {{11, 700002, 100}, {12, 700002, 50}};
    hud_.OpenParts(1u << PARTS_BATTLE);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    const d3d9test::Pixels frame = DrawFrames("hud_cannon_bars");
    const auto* panel = Part<CBattlePanel>(PARTS_BATTLE);
    ASSERT_NE(panel, nullptr);
    const RECT at = panel->GetPanelRectangle();
    // The bars at (73, 50) and (73, 62); the fill from 5 right of their
    // left and 1 below their top, 4 high, over 26 pixels when full. Fill
    // and frame are graphics of the main set (131279 and 131276).
    const DWORD fillTexel = datagen::SpriteColour(2, 131279 - 0x20000);
    const DWORD frameTexel = datagen::SpriteColour(2, 131276 - 0x20000);
    const LONG x = at.left + 73 + 5, ready = at.top + 50 + 2, loading = at.top + 62 + 2;
    for (LONG dx : {1, 12, 24}) EXPECT_PRED2(Near, frame.at(UINT(x + dx), UINT(ready)), Tinted(fillTexel, 0xFFFF8080));
    EXPECT_PRED2(Near, frame.at(UINT(x + 6), UINT(loading)), Tinted(fillTexel, 0xFFFFFF80));
    // Past half of the second bar only its frame shows.
    EXPECT_PRED2(Near, frame.at(UINT(x + 20), UINT(loading)), frameTexel);
    // Below the fill: the frame.
    EXPECT_PRED2(Near, frame.at(UINT(x + 6), UINT(at.top + 50 + 8)), frameTexel);
}

}  // namespace
