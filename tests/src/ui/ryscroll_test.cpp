// Scroll bars and the spin control in a game window on the recording
// device: thumb geometry, position limits, arrow images at the ends, paging
// while the track is held, the wheel and the spin arrows.
#include "settings/options.h"
#include "ui/ryscroll.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CFramedWindow;

// Records the scroll notifications it gets.
class CScrollOwner : public CFramedWindow {
public:
    void OnVScroll(int id) override { vscrolls.push_back(id); }
    void OnHScroll(int id) override { hscrolls.push_back(id); }
    int OnMouseWheel(UINT, int, POINT) override { return ++wheels, 1; }
    std::vector<int> vscrolls, hscrolls;
    int wheels = 0;
};

class RyScrollTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(owner_.Create(RECT{100, 100, 400, 400}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
    void TearDown() override
    {
        owner_.Destroy();
        RyBaseWindowTest::TearDown();
    }
    // Draws everything once (hit tests need the last frame).
    std::vector<d3d9sim::DrawRecord> DrawAll()
    {
        ClearRecord();
        restore_.UpdateAll(&device_);
        windows_.Draw();
        return d3d9sim::GetRecorder(Device())->Current().draws;
    }
    POINT Screen(const CDxWindow& w, POINT client)
    {
        w.ClientToScreen(&client);
        return client;
    }

    CScrollOwner owner_;
};

TEST_F(RyScrollTest, TheThumbFollowsThePositionAndThePositionStaysInItsRange)
{
    CRyScrollV bar;
    const SScrollInfo info{1000, 100, 0, 10};
    ASSERT_TRUE(bar.Create(RECT{0, 0, 16, 116}, 13000, &info, &owner_));
    RECT thumb = bar.GetThumb()->GetRect();
    EXPECT_EQ(thumb.top, 16);
    EXPECT_EQ(thumb.bottom, 38);
    EXPECT_TRUE(bar.GetThumb()->IsAtStart());
    EXPECT_TRUE(bar.GetArrow(CRyScroll::PART_MINUS)->IsDisabled());
    EXPECT_FALSE(bar.GetArrow(CRyScroll::PART_PLUS)->IsDisabled());
    bar.SetScrollPos(900);
    thumb = bar.GetThumb()->GetRect();
    EXPECT_EQ(thumb.bottom, 100);
    EXPECT_TRUE(bar.GetThumb()->IsAtEnd());
    EXPECT_TRUE(bar.GetArrow(CRyScroll::PART_PLUS)->IsDisabled());
    struct Case {
        int set, expected;
    };
    for (const Case& c : {Case{5000, 900}, Case{-3, 0}, Case{450, 450}}) {
        bar.SetScrollPos(c.set);
        EXPECT_EQ(bar.GetPos(), c.expected) << c.set;
    }
    // A shrinking range pulls the position back; a growing one keeps it.
    bar.SetRange(500, 100);
    EXPECT_EQ(bar.GetPos(), 400);
    bar.SetRange(2000, 100);
    EXPECT_EQ(bar.GetPos(), 400);
    // Content that fits: both arrows show disabled.
    bar.SetRange(50, 100);
    EXPECT_TRUE(bar.GetArrow(CRyScroll::PART_MINUS)->IsDisabled());
    EXPECT_TRUE(bar.GetArrow(CRyScroll::PART_PLUS)->IsDisabled());
    // A horizontal bar lays out across.
    CRyScrollH across;
    ASSERT_TRUE(across.Create(RECT{0, 200, 116, 216}, 13001, &info, &owner_));
    EXPECT_EQ(across.GetThumb()->GetRect().left, 16);
    EXPECT_EQ(across.GetThumb()->GetRect().right, 38);
    EXPECT_EQ(across.GetArrow(CRyScroll::PART_PLUS)->GetRect().left, 100);
}

TEST_F(RyScrollTest, ArrowsDrawTheirDisabledImageAtTheEnds)
{
    CRyScrollV bar;
    const SScrollInfo info{1000, 100, 0, 10};
    ASSERT_TRUE(bar.Create(RECT{0, 0, 16, 116}, 13000, &info, &owner_));
    bar.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    CScrollSpin* minus = bar.GetArrow(CRyScroll::PART_MINUS);
    // The minus arrow's build holds g, g + 1, g + 2: at position 0 the third.
    std::vector<d3d9sim::DrawRecord> draws = DrawAll();
    // The texture coordinates the arrow's draw starts with.
    auto drawnUV = [&](const std::vector<d3d9sim::DrawRecord>& all, const RECT& screen) -> std::vector<float> {
        for (const d3d9sim::DrawRecord& d : all) {
            SSpriteVertex v;
            std::memcpy(&v, d.streams[0].bytes(), sizeof v);
            if (d.fvf == 0x144 && static_cast<LONG>(v.x) == screen.left && static_cast<LONG>(v.y) == screen.top)
                return {v.u, v.v};
        }
        return {};
    };
    auto uvOf = [](DWORD graphic) {
        const float* uv = GetGraphicManager()->GetUV(graphic);
        return std::vector<float>{uv[0], uv[1]};
    };
    ASSERT_NE(uvOf(477), uvOf(479));
    const RECT minusScreen = minus->GetScreenRect();
    EXPECT_EQ(drawnUV(draws, minusScreen), uvOf(479));
    bar.SetScrollPos(10);
    draws = DrawAll();
    EXPECT_EQ(drawnUV(draws, minusScreen), uvOf(477));
    // Pressed: the second image.
    minus->SetPressed(TRUE);
    EXPECT_EQ(drawnUV(DrawAll(), minusScreen), uvOf(478));
}

TEST_F(RyScrollTest, HoldingTheTrackPagesTowardThePressPointAndStopsThere)
{
    CRyScrollV bar;
    const SScrollInfo info{1000, 100, 0, 10};
    ASSERT_TRUE(bar.Create(RECT{0, 0, 16, 116}, 13000, &info, &owner_));
    bar.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    DrawAll();
    // Press on the track at y 80, below the thumb (16 to 38).
    windows_.OnLButtonDown(MK_LBUTTON, Screen(bar, POINT{8, 80}));
    ASSERT_NE(bar.GetTracking(), nullptr);
    EXPECT_EQ(bar.GetTracking()->part, CRyScroll::PART_AFTER);
    for (int frame = 0; frame < 30; ++frame) bar.OnTimer(16);
    // It paged by 100 while the thumb was above y 80 and stopped over it.
    const RECT thumb = bar.GetThumb()->GetRect();
    EXPECT_LE(thumb.top, 80);
    EXPECT_GT(thumb.bottom, 80);
    EXPECT_EQ(bar.GetPos() % 100, 0);
    EXPECT_EQ(static_cast<int>(owner_.vscrolls.size()), bar.GetPos() / 100);
    windows_.OnLButtonUp(0, Screen(bar, POINT{8, 80}));
    EXPECT_EQ(bar.GetTracking(), nullptr);
    EXPECT_EQ(windows_.GetCaptureWindow(), nullptr);
    // Holding an arrow repeats every frame with divider 1.
    const int before = bar.GetPos();
    windows_.OnLButtonDown(MK_LBUTTON, Screen(bar, POINT{8, 4}));
    EXPECT_TRUE(bar.GetArrow(CRyScroll::PART_MINUS)->IsPressed());
    bar.OnTimer(16);
    bar.OnTimer(16);
    EXPECT_EQ(bar.GetPos(), before - 20);
    windows_.OnLButtonUp(0, Screen(bar, POINT{8, 4}));
    EXPECT_FALSE(bar.GetArrow(CRyScroll::PART_MINUS)->IsPressed());
}

TEST_F(RyScrollTest, TheWheelScrollsByStepsAndPassesOnWhenTheContentFits)
{
    CRyScrollV bar;
    const SScrollInfo info{1000, 100, 500, 10};
    ASSERT_TRUE(bar.Create(RECT{0, 0, 16, 116}, 13000, &info, &owner_));
    bar.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const POINT over = Screen(bar, POINT{8, 60});
    windows_.OnLButtonDown(MK_LBUTTON, over);  // the bar is the last input window
    windows_.OnLButtonUp(0, over);
    EXPECT_EQ(windows_.OnMouseWheel(0, 240, over), 1);
    EXPECT_EQ(bar.GetPos(), 480);
    EXPECT_EQ(owner_.wheels, 0);
    bar.SetRange(50, 100);
    EXPECT_EQ(windows_.OnMouseWheel(0, -120, over), 1);
    EXPECT_EQ(owner_.wheels, 1);
}

TEST_F(RyScrollTest, SpinArrowsStepTheValueAndDisableAtTheLimits)
{
    CRySpin spin;
    const CRySpin::SInfo info{3, 0};
    ASSERT_TRUE(spin.Create(RECT{50, 0, 66, 40}, 20, &info, &owner_));
    spin.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    EXPECT_TRUE(spin.GetDownArrow()->IsDisabled());
    EXPECT_FALSE(spin.GetUpArrow()->IsDisabled());
    TakeQueuedSoundIds();
    // A press on the disabled down arrow does nothing and plays nothing.
    windows_.OnLButtonDown(MK_LBUTTON, Screen(spin, POINT{4, 30}));
    EXPECT_EQ(spin.GetPress(), nullptr);
    EXPECT_TRUE(QueuedSounds().empty());
    windows_.OnLButtonUp(0, Screen(spin, POINT{4, 30}));
    // Held up arrow: a step every 4th frame, up to the maximum.
    windows_.OnLButtonDown(MK_LBUTTON, Screen(spin, POINT{4, 4}));
    ASSERT_EQ(QueuedSounds().size(), 1u);
    EXPECT_EQ(QueuedSounds()[0].id, 1536);
    for (int frame = 0; frame < 5; ++frame) spin.OnTimer(16);
    EXPECT_EQ(spin.GetValue(), 2);
    for (int frame = 0; frame < 20; ++frame) spin.OnTimer(16);
    EXPECT_EQ(spin.GetValue(), 3);
    EXPECT_TRUE(spin.GetUpArrow()->IsDisabled());
    // Reaching the maximum disabled the arrow and ended the press on it.
    EXPECT_EQ(spin.GetPress(), nullptr);
    EXPECT_EQ(owner_.vscrolls, (std::vector<int>{20, 20, 20}));
    spin.EnableWindow(0);
    EXPECT_TRUE(spin.GetDownArrow()->IsDisabled());
    // The disabled image of the spin's arrows is dimmed to 3/5.
    EXPECT_EQ(spin.GetUpArrow()->GetDisabledColour(), 0xFF999999u);
}

}  // namespace
