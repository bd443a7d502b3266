// Detail tips in real pixels on the OpenGL backend: the tip lies over every
// window, also one made after it.
#include "hud/tips/equiptips.h"
#include "hud/tips/texttips.h"
#include "tip_fixture.h"

namespace {

class TipPixelsTest : public draw2dtest::OnOpenGL<tiptest::TipTest> {
protected:
    // The windows, then the tip, as the frame draws them, over a black
    // scene; the last frame's pixels, kept as a PNG under name.
    d3d9test::Pixels DrawFrames(const char* name)
    {
        d3d9test::Pixels frame;
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(device_.BeginFrame(), 1);
            device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            restore_.UpdateAll(&device_);
            StepFontCache();
            windows_.Draw();
            tips_.Draw(device_);
            frame = d3d9test::ReadBackBuffer(Device());
            device_.Present();
        }
        d3d9test::KeepPng(frame, name);
        return frame;
    }
};

TEST_F(TipPixelsTest, ATipOpenedBeforeAWindowIsDrawnOverIt)
{
    DWORD owner = 0;
    AssignTipOwnerKey(&owner);
    Open(DETAIL_INFO_TIP, STipTextData(u"Weigh anchor"), RECT{100, 100, 160, 120}, &owner);
    const RECT tip = tips_.GetTip()->GetTipRect();
    Make(RECT{40, 40, 500, 400});
    const d3d9test::Pixels with = DrawFrames("detailtip_over_window");
    tips_.Close();
    const d3d9test::Pixels without = DrawFrames("detailtip_window_only");
    ASSERT_EQ(with.width, without.width);
    // Inside the tip the picture is the tip's, not the window's; outside it
    // nothing changed.
    int inside = 0, changed = 0;
    for (LONG y = tip.top; y < tip.bottom; ++y)
        for (LONG x = tip.left; x < tip.right; ++x) {
            ++inside;
            changed += with.at(UINT(x), UINT(y)) != without.at(UINT(x), UINT(y)) ? 1 : 0;
        }
    EXPECT_GT(changed, inside / 2);
    for (UINT y = 0; y < with.height; y += 7)
        for (UINT x = 0; x < with.width; x += 7) {
            const bool inTip = LONG(x) >= tip.left && LONG(x) < tip.right && LONG(y) >= tip.top && LONG(y) < tip.bottom;
            if (!inTip) {
                ASSERT_EQ(with.at(x, y), without.at(x, y)) << x << "," << y;
            }
        }
}

TEST_F(TipPixelsTest, AGoldTipDrawsItsHeaderMoneyRowAndRowsInsideItsFrame)
{
    SEquipGoldTipData equip;
    equip.itemId = 100001;
    equip.current = 45;
    equip.value9069 = 12;
    equip.classId = 1;
    equip.price = 1500;
    Open(DETAIL_INFO_EQUIP_GOLD, equip, RECT{200, 200, 240, 220});
    const RECT tip = tips_.GetTip()->GetTipRect();
    const d3d9test::Pixels frame = DrawFrames("detailtip_equip_gold");
    // Every row band (money row, gauge, 9069, class) has drawn pixels, and
    // nothing is drawn beside the tip.
    for (LONG band = 0; band < 4; ++band) {
        int lit = 0;
        const LONG y = tip.top + 26 + 20 * band + (band ? 2 : 0) + 10;
        for (LONG x = tip.left + 16; x < tip.right - 8; ++x) lit += frame.at(UINT(x), UINT(y)) != 0xFF000000 ? 1 : 0;
        EXPECT_GT(lit, 20) << band;
    }
    EXPECT_EQ(frame.at(UINT(tip.right + 2), UINT(tip.top + 10)), 0xFF000000u);
    EXPECT_EQ(frame.at(UINT(tip.left + 10), UINT(tip.bottom + 2)), 0xFF000000u);
}

}  // namespace
