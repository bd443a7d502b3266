// The base button: clicks by mouse and Enter, the pushed face following the
// mouse, toggle and radio checks, style completion and cancelled presses.
#include <gtest/gtest.h>

#include "ui_fixture.h"
#include "user/winuser.h"

namespace {

// A button that records its face and check changes.
class CFaceButton : public CDxButton {
public:
    // The log is borrowed, not owned, so it has to outlive the button.
    explicit CFaceButton(UiLog* log) : m_log(log) {}
    void OnPushed() override
    {
        // The base handler runs first, so anything it logged would stand before this entry;
        // OnReleased keeps the same order.
        CDxButton::OnPushed();
        m_log->push_back("pushed");
    }
    void OnReleased() override
    {
        CDxButton::OnReleased();
        m_log->push_back("released");
    }
    // The two check handlers replace the base handlers without calling them. GetCheck() still
    // changes in the tests below, so the check state does not depend on these handlers.
    void OnChecked() override { m_log->push_back("checked"); }
    void OnUnchecked() override { m_log->push_back("unchecked"); }

private:
    UiLog* m_log;
};

class DxButtonTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialog = Make("dialog", {100, 100, 400, 300});
    }
    // A shown button at (110, 110)-(160, 140) on the screen.
    CFaceButton& Button(DWORD style = 0)
    {
        // Assigning here destroys the button of an earlier call, so a reference kept from that
        // call dangles. Tests that loop take a fresh reference each round.
        button = std::make_unique<CFaceButton>(&log);
        EXPECT_TRUE(button->Create({10, 10, 60, 40}, style, 42, dialog));
        button->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        return *button;
    }
    // The notifications the parent gets in the next frame step.
    UiLog Step()
    {
        // Entries logged before the step are dropped, so face changes have to be compared before
        // calling this. What is left is only what Update() delivers.
        log.clear();
        windows.Update();
        return log;
    }

    // Both points lie inside the dialog, but kOut is outside the button. The button hears of a
    // move to kOut only because it holds the capture.
    static constexpr POINT kIn = {120, 120};
    static constexpr POINT kOut = {300, 250};
    // The 42 is the id that Button() passes to Create; the two must change together.
    const std::string kClick = "dialog: command 42 0 0";
    CLogWindow* dialog = nullptr;
    std::unique_ptr<CFaceButton> button;
};

TEST_F(DxButtonTest, FaceFollowsTheMouseAndReleaseInsideClicksOnce)
{
    CFaceButton& b = Button();
    log.clear();
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    EXPECT_TRUE(b.HasCapture());
    windows.OnMouseMove(MK_LBUTTON, kOut);
    windows.OnMouseMove(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    // The last "released" comes from the button-up itself. The click is not in this list because
    // the parent hears of it only in the next Update().
    EXPECT_EQ(log, (UiLog{"pushed", "released", "pushed", "released"}));
    EXPECT_FALSE(b.HasCapture());
    EXPECT_EQ(Step(), (UiLog{kClick}));

    // Released outside: no click, capture released.
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    // The move has already released the face, so the button-up at kOut only has to end the
    // capture.
    windows.OnMouseMove(MK_LBUTTON, kOut);
    windows.OnLButtonUp(0, kOut);
    EXPECT_EQ(windows.GetCaptureWindow(), nullptr);
    EXPECT_EQ(b.GetButtonState() & CDxButton::BUTTON_PRESSED, 0u);
    EXPECT_TRUE(Step().empty());

    // A double click: down, up, double click, up is one click.
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    // The double-click message takes the place of the second button-down. The button-up after it
    // must not add a second command.
    windows.OnLButtonDblClk(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    EXPECT_EQ(Step(), (UiLog{kClick}));
}

TEST_F(DxButtonTest, HoldingEnterClicksOnceAtTheFirstRepeat)
{
    CFaceButton& b = Button();
    ASSERT_TRUE(b.SetFocus());
    log.clear();
    // The last argument is laid out like the high word of the Windows key message's lParam: 0 is a
    // first press, 0x4000 a key that was already down, and 0xC000 its release.
    windows.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(log, (UiLog{"pushed"}));
    EXPECT_TRUE(Step().empty());
    windows.OnKeyDown(VK_RETURN, 1, 0x4000);
    // A second repeat and the release follow the click; neither may click again.
    windows.OnKeyDown(VK_RETURN, 1, 0x4000);
    windows.OnKeyUp(VK_RETURN, 1, 0xC000);
    EXPECT_EQ(Step(), (UiLog{kClick}));
    // Pressed and released without a repeat: the release clicks.
    windows.OnKeyDown(VK_RETURN, 1, 0);
    windows.OnKeyUp(VK_RETURN, 1, 0xC000);
    EXPECT_EQ(Step(), (UiLog{kClick}));
}

TEST_F(DxButtonTest, CheckedRadioIgnoresMouseAndEnter)
{
    CFaceButton& b = Button(CDxButton::STYLE_RADIO);
    b.SetFocus();
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    EXPECT_EQ(b.GetCheck(), 1);
    EXPECT_EQ(Step(), (UiLog{kClick}));
    log.clear();
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    windows.OnKeyDown(VK_RETURN, 1, 0);
    windows.OnKeyUp(VK_RETURN, 1, 0xC000);
    // An empty log shows that the checked radio did not even change its face, for the mouse or for
    // Enter.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(Step().empty());
    // Clearing the check by code makes the radio clickable again.
    b.SetCheck(0);
    windows.OnLButtonDown(MK_LBUTTON, kIn);
    windows.OnLButtonUp(0, kIn);
    EXPECT_EQ(b.GetCheck(), 1);
    EXPECT_EQ(Step(), (UiLog{kClick}));
}

TEST_F(DxButtonTest, ToggleFlipsOnEveryClick)
{
    CFaceButton& b = Button(CDxButton::STYLE_TOGGLE);
    log.clear();
    for (int i = 0; i < 2; ++i) {
        windows.OnLButtonDown(MK_LBUTTON, kIn);
        windows.OnLButtonUp(0, kIn);
    }
    // The check changes after the face is released, so a handler for it already sees the button
    // up.
    EXPECT_EQ(log, (UiLog{"pushed", "released", "checked", "pushed", "released", "unchecked"}));
    EXPECT_EQ(b.GetCheck(), 0);
}

TEST_F(DxButtonTest, DefaultStyles)
{
    // Creation adds bits to what the caller passes. No style gives 0x60, while a caller who passes
    // the focusable style gets 0x40 without the 0x20 that the other rows have.
    struct {
        DWORD style, expected;
    } cases[] = {
        {0, 0x60},
        {CDxButton::STYLE_NOT_FOCUSABLE, 0x100020},
        {CDxButton::STYLE_TOGGLE, 0x10060},
        {CDxWindow::STYLE_FOCUSABLE, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Button(c.style).GetStyle(), c.expected);
        EXPECT_EQ(button->GetMode(), CDxWindow::MODE_CHILD);
    }
}

TEST_F(DxButtonTest, DeactivationCancelsAPress)
{
    for (bool app : {true, false}) {
        SCOPED_TRACE(app ? "application" : "window");
        CFaceButton& b = Button();
        windows.OnLButtonDown(MK_LBUTTON, kIn);
        ASSERT_TRUE(b.HasCapture());
        // Losing the whole application and losing only the dialog are separate paths, and both
        // must drop the capture and the pressed state.
        if (app)
            windows.OnActivateApp(0);
        else
            dialog->Activate(0);
        EXPECT_EQ(windows.GetCaptureWindow(), nullptr);
        EXPECT_EQ(b.GetButtonState() & (CDxButton::BUTTON_PRESSED | CDxButton::BUTTON_PUSHED), 0u);
        // The late button-up finds no press to finish, so it sends no command.
        windows.OnLButtonUp(0, kIn);
        EXPECT_TRUE(Step().empty());
        // The dialog is made active again so that the next round starts from the same state.
        dialog->SetActiveWindow();
    }
}

}  // namespace
