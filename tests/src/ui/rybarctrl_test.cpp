// The slider control in a game window on the recording device: the layout
// of its parts, clicks in the click area, dragging the knob, the wheel, the
// limits and the notifications to its parent.
#include "draw2d/numbersprite.h"
#include "ui/rybarctrl.h"
#include "window_fixture.h"

namespace {

using uitest::CFramedWindow;

// Records the notifications and the control's value at each.
class CSliderOwner : public CFramedWindow {
public:
    void OnHScroll(int id) override
    {
        ids.push_back(id);
        values.push_back(slider ? slider->GetValue() : 0);
    }
    CRyBarCtrl* slider = nullptr;
    std::vector<int> ids, values;
};

class RyBarCtrlTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(owner_.Create(RECT{100, 100, 400, 400}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        owner_.slider = &bar_;
    }
    void TearDown() override
    {
        bar_.Destroy();
        owner_.Destroy();
        RyBaseWindowTest::TearDown();
    }
    // A 116 x 40 control over 0 to 100 at 25: the track is (8, 16)-(108, 26).
    void Make(int minimum = 0, int maximum = 100, int value = 25)
    {
        bar_.SetRange(minimum, maximum);
        bar_.SetValue(value);
        ASSERT_TRUE(bar_.Create(RECT{10, 10, 126, 50}, 4321, &owner_));
        bar_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        DrawAll();
    }
    void DrawAll()
    {
        ClearRecord();
        restore_.UpdateAll(&device_);
        windows_.Draw();
    }
    POINT Screen(POINT client) const
    {
        bar_.ClientToScreen(&client);
        return client;
    }
    void Click(POINT client)
    {
        windows_.OnLButtonDown(MK_LBUTTON, Screen(client));
        windows_.OnLButtonUp(0, Screen(client));
    }

    CSliderOwner owner_;
    CRyBarCtrl bar_;
};

void ExpectRect(const RECT& got, const RECT& want, const char* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST_F(RyBarCtrlTest, PartsFollowTheValueAfterTheNextTick)
{
    Make();
    ASSERT_EQ(bar_.GetClientRect().right - bar_.GetClientRect().left, 116);
    ExpectRect(bar_.GetTrackRect(), RECT{8, 16, 108, 26}, "track");
    ASSERT_NE(bar_.GetKnob(), nullptr);
    // The knob hangs below the track at x 8 + 100 x 25 / 100.
    ExpectRect(bar_.GetKnob()->GetRect(), RECT{29, 26, 37, 36}, "knob");
    ExpectRect(bar_.GetTrack()->GetRect(), RECT{8, 16, 108, 26}, "track sprite");
    ExpectRect(bar_.GetFill()->GetRect(), RECT{8, 16, 33, 26}, "fill");
    EXPECT_EQ(bar_.GetFill()->GetColour(), 0xFFFFA040u);
    EXPECT_EQ(bar_.GetTrack()->GetColour(), 0xFF909090u);
    EXPECT_EQ(dynamic_cast<CSprite*>(bar_.GetKnob())->GetGraphicId(), 473u);
    EXPECT_EQ(dynamic_cast<CSprite*>(bar_.GetTrack())->GetGraphicId(), 474u);
    // Numbers: the minimum at (8, 4), the maximum ending at (108, 16), the
    // value centred over the track.
    EXPECT_EQ(bar_.GetMinimumNumber()->GetRect().left, 8);
    EXPECT_EQ(bar_.GetMinimumNumber()->GetRect().top, 4);
    EXPECT_EQ(bar_.GetMaximumNumber()->GetRect().right, 108);
    EXPECT_EQ(bar_.GetMaximumNumber()->GetRect().bottom, 16);
    const RECT value = bar_.GetValueNumber()->GetRect();
    EXPECT_EQ(value.top, 4);
    EXPECT_LE(std::abs((value.left + value.right) - (8 + 108)), 1);
    EXPECT_NE(dynamic_cast<CNumPoly6*>(bar_.GetValueNumber()), nullptr);
    bar_.OnTimer(16);
    EXPECT_FALSE(bar_.NeedsRebuild());

    // Setting a value does not notify and waits for the tick.
    bar_.SetValue(75);
    bar_.SetFillColour(0xFF00FF00);
    EXPECT_TRUE(bar_.NeedsRebuild());
    EXPECT_EQ(bar_.GetKnob()->GetRect().left, 29);
    bar_.OnTimer(16);
    EXPECT_FALSE(bar_.NeedsRebuild());
    EXPECT_EQ(bar_.GetKnob()->GetRect().left, 79);
    EXPECT_EQ(bar_.GetFill()->GetColour(), 0xFF00FF00u);
    EXPECT_TRUE(owner_.ids.empty());
    // A resize rebuilds at the next tick too.
    bar_.MoveWindow(10, 10, 216, 40);
    EXPECT_TRUE(bar_.NeedsRebuild());
    bar_.OnTimer(16);
    EXPECT_EQ(bar_.GetKnob()->GetRect().left, 8 + 200 * 75 / 100 - 4);
}

TEST_F(RyBarCtrlTest, AClickInTheClickAreaJumpsTheValueThere)
{
    Make();
    struct Case {
        POINT at;
        int value;
    };
    // The click area runs from the track's top to twice its height below.
    const Case cases[] = {
        {{58, 20}, 50}, {{58, 20}, 50}, {{107, 35}, 99}, {{8, 17}, 0}, {{58, 36}, 0}, {{58, 15}, 0}, {{83, 30}, 75},
    };
    std::vector<int> notified;
    for (const Case& c : cases) {
        const int before = bar_.GetValue();
        Click(c.at);
        EXPECT_EQ(bar_.GetValue(), c.value) << c.at.x << "," << c.at.y;
        if (c.value != before) notified.push_back(c.value);
    }
    EXPECT_EQ(owner_.values, notified);
    EXPECT_EQ(owner_.ids, std::vector<int>(notified.size(), 4321));
    EXPECT_TRUE(bar_.NeedsRebuild());
}

TEST_F(RyBarCtrlTest, TheDraggedKnobFollowsThePointerWithinTheRange)
{
    Make(-50, 50, 0);
    const RECT knob = bar_.GetKnob()->GetRect();
    ASSERT_EQ(knob.left, 54);
    windows_.OnLButtonDown(MK_LBUTTON, Screen(POINT{58, 30}));
    ASSERT_TRUE(bar_.IsDragging());
    EXPECT_EQ(windows_.GetCaptureWindow(), &bar_);
    EXPECT_TRUE(owner_.ids.empty());
    windows_.OnMouseMove(MK_LBUTTON, Screen(POINT{83, 30}));
    EXPECT_EQ(bar_.GetValue(), 25);
    // Far outside the control the value stops at the ends.
    windows_.OnMouseMove(MK_LBUTTON, Screen(POINT{500, 200}));
    EXPECT_EQ(bar_.GetValue(), 50);
    windows_.OnMouseMove(MK_LBUTTON, Screen(POINT{-300, 30}));
    EXPECT_EQ(bar_.GetValue(), -50);
    windows_.OnMouseMove(MK_LBUTTON, Screen(POINT{-200, 30}));
    EXPECT_EQ((std::vector<int>{25, 50, -50}), owner_.values);
    // While dragging the wheel does nothing.
    EXPECT_EQ(bar_.OnMouseWheel(0, 120, POINT{0, 0}), 0);
    windows_.OnLButtonUp(0, Screen(POINT{-200, 30}));
    EXPECT_FALSE(bar_.IsDragging());
    EXPECT_EQ(windows_.GetCaptureWindow(), nullptr);
    windows_.OnMouseMove(0, Screen(POINT{58, 30}));
    EXPECT_EQ(bar_.GetValue(), -50);
    // Losing the application ends a drag too.
    bar_.OnTimer(16);
    DrawAll();
    windows_.OnLButtonDown(MK_LBUTTON, Screen(POINT{8, 30}));
    ASSERT_TRUE(bar_.IsDragging());
    bar_.OnActivateApp(0);
    EXPECT_FALSE(bar_.IsDragging());
    EXPECT_EQ(windows_.GetCaptureWindow(), nullptr);
}

TEST_F(RyBarCtrlTest, OneWheelNotchForwardLowersTheValueByOne)
{
    Make(0, 10, 5);
    struct Case {
        int delta, value, handled;
    };
    const Case cases[] = {
        {120, 4, 1},
        {-240, 6, 1},
        {119, 6, 0},
        {600, 1, 1},
        {360, 0, 1},
        {120, 0, 0},
        {-1200, 10, 1},
        {-120, 10, 0},
        // The delta is read as a signed 16-bit value.
        {0x10000 + 120, 9, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar_.OnMouseWheel(0, c.delta, POINT{0, 0}), c.handled) << c.delta;
        EXPECT_EQ(bar_.GetValue(), c.value) << c.delta;
    }
    EXPECT_EQ((std::vector<int>{4, 6, 1, 0, 10, 9}), owner_.values);
}

}  // namespace
