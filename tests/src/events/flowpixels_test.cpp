// Real pixels of a result notice on the OpenGL backend: held at its centre
// place it covers a window that lies under the same place.
#include <functional>

#include "flow_fixture.h"
#include "framework/gameframe.h"

namespace {

class FlowPixelsTest : public flowtest::FlowFixtureOn<draw2dtest::OnOpenGL<uitest::RyBaseWindowTest>> {
protected:
    static constexpr D3DCOLOR kClear = 0xFF3050A0;
    // One frame of the windows, then the notices over them, as the main frame
    // draws them; the second of two, with the glyphs in their cells.
    d3d9test::Pixels Draw(const char* name, bool notices)
    {
        d3d9test::Pixels p;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(device_.BeginFrame(), 1);
            device_.ClearWithFlags(D3DCLEAR_TARGET, kClear, 1.0f, 0);
            restore_.UpdateAll(&device_);
            StepFontCache();
            windows_.Draw();
            if (notices) flows_.Draw(device_);
            p = d3d9test::ReadBackBuffer(Device());
            device_.Present();
        }
        d3d9test::KeepPng(p, name);
        return p;
    }
    // The game screen is the back buffer.
    CGameWindowSettings settings_;
};

TEST_F(FlowPixelsTest, ANoticeHeldAtItsPlaceCoversTheWindowUnderIt)
{
    const D3DPRESENT_PARAMETERS& pp = device_.GetPresentParameters();
    const LONG W = LONG(pp.BackBufferWidth), H = LONG(pp.BackBufferHeight);
    settings_.m_rcClient = RECT{0, 0, W, H};
    // A bazaar notice of two entries (136 x 80), held: its frame at
    // ((W - 136) / 2, (H - 80) / 4).
    BYTE record[204] = {};
    record[8] = 2;
    ASSERT_NE(flows_.AddBazaar(record, sizeof record), nullptr);
    flows_.Update(1.0f);
    const RECT place{(W - 136) / 2, (H - 80) / 4, (W - 136) / 2 + 136, (H - 80) / 4 + 80};
    // A window over the same place and around it.
    Make(RECT{place.left - 40, place.top - 30, place.right + 40, place.bottom + 30});

    const d3d9test::Pixels window = Draw("flow_window_only", false);
    const d3d9test::Pixels shown = Draw("flow_notice_over_window", true);
    ASSERT_EQ(window.width, UINT(W));
    ASSERT_EQ(window.height, UINT(H));
    // The pixels the notice changed lie in its frame's rectangle and reach
    // its four edges.
    RECT changed{W, H, -1, -1};
    for (UINT y = 0; y < shown.height; ++y)
        for (UINT x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != window.at(x, y)) {
                changed.left = std::min<LONG>(changed.left, LONG(x));
                changed.top = std::min<LONG>(changed.top, LONG(y));
                changed.right = std::max<LONG>(changed.right, LONG(x) + 1);
                changed.bottom = std::max<LONG>(changed.bottom, LONG(y) + 1);
            }
    EXPECT_NEAR(changed.left, place.left, 2);
    EXPECT_NEAR(changed.top, place.top, 2);
    EXPECT_NEAR(changed.right, place.right, 2);
    EXPECT_NEAR(changed.bottom, place.bottom, 2);
    EXPECT_GE(changed.left, place.left);
    EXPECT_GE(changed.top, place.top);
    EXPECT_LE(changed.right, place.right);
    EXPECT_LE(changed.bottom, place.bottom);
    // Most of the frame's inside differs from the window it covers.
    int covered = 0;
    for (LONG y = place.top + 8; y < place.bottom - 8; ++y)
        for (LONG x = place.left + 8; x < place.right - 8; ++x)
            covered += shown.at(UINT(x), UINT(y)) != window.at(UINT(x), UINT(y));
    EXPECT_GT(covered, (136 - 16) * (80 - 16) / 2);
}

}  // namespace
