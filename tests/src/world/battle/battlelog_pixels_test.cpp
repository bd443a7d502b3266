// The battle log in real pixels on the OpenGL backend: at 800 x 600 five
// held lines draw their text on the five rows above height - 194, 20 apart,
// from x = 12, and nothing else of the screen changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../../../platform/d3d9/gl_fixture.h"
#include "../../draw2d/draw2d_fixture.h"
#include "draw2d/drawprimitive.h"
#include "draw2d/fontcache.h"
#include "draw2d/rydrawlink.h"
#include "framework/gamescene.h"
#include "world/battle/battlelog.h"

namespace {

constexpr std::uint32_t kClear = 0xFF203040u;

class BattleLogPixels : public draw2dtest::OnOpenGL<draw2dtest::Draw2DFixture> {
protected:
    d3d9test::Pixels DrawLog(CBattleLog& log)
    {
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET, kClear, 1.0f, 0);
        restore_.UpdateAll(&device_);
        StepFontCache();
        restore_.UpdateAll(&device_);
        log.Draw(&device_);
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, "battle_log_rows");
        device_.Present();
        return p;
    }

    CRestoreManager restore_;
};

TEST_F(BattleLogPixels, FiveLinesLieOnTheirRowsFromTheLeftMargin)
{
    // The window's client area, and with it the back buffer, at 800 x 600.
    RECT outer{}, client{};
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    MoveWindow(window_, 10, 10, 800 + (outer.right - outer.left) - client.right,
               600 + (outer.bottom - outer.top) - client.bottom, TRUE);
    ASSERT_EQ(device_.GetBackBufferDesc().Width, 800u);
    ASSERT_EQ(device_.GetBackBufferDesc().Height, 600u);
    CGameScene scene;
    CBattleLog log;
    const RECT screen{0, 0, 800, 600};
    ASSERT_TRUE(log.Attach(&scene, screen, &restore_));
    log.SetEnabled(TRUE);
    for (int i = 0; i < 7; ++i) log.AddLog(CString(u"Broadside WWWW"), 0xFFFFFF);
    // A second in, every line is opaque.
    log.Update(1.0f, TRUE);
    log.Layout(screen, TRUE);
    // The glyphs reach the cache over a frame or two.
    DrawLog(log);
    const d3d9test::Pixels p = DrawLog(log);
    ASSERT_EQ(p.width, 800u);
    ASSERT_EQ(p.height, 600u);

    // The five rows' tops, newest lowest: 406, 386, 366, 346, 326; a line's
    // text (with its shadow) stays inside its row of 20.
    const int tops[] = {326, 346, 366, 386, 406};
    std::vector<int> litPerRow(5, 0);
    int outside = 0;
    UINT leftmost = p.width;
    for (UINT y = 0; y < 600; ++y)
        for (UINT x = 0; x < 800; ++x) {
            if (p.at(x, y) == kClear) continue;
            const auto row = std::find_if(std::begin(tops), std::end(tops),
                                          [&](int top) { return int(y) >= top && int(y) < top + 20; });
            if (row == std::end(tops)) {
                ++outside;
                continue;
            }
            ++litPerRow[std::size_t(row - std::begin(tops))];
            leftmost = std::min(leftmost, x);
        }
    EXPECT_EQ(outside, 0);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_GT(litPerRow[i], 40) << "row at " << tops[i];
    // From x = 12: the first glyph's ink lies a little right of it.
    EXPECT_GE(leftmost, 12u);
    EXPECT_LE(leftmost, 16u);
    log.Detach(&scene);
}

}  // namespace
