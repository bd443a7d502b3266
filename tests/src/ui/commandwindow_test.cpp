// The command window base: the request road (time-out, failed and late
// answers, the error box that ends the window) and the anchored button row.
#include "ui/commandwindow.h"
#include "window_fixture.h"

namespace {

class CFacility : public CCommandBaseWindow {
public:
    const SFrameMetrics& GetFrameMetrics() override
    {
        static const SFrameMetrics metrics{0, 0, 0, 0, 0};
        return metrics;
    }
};

// A facility whose Cancel button (id 12001) closes it.
class CCancellable : public CFacility {
public:
    enum { ID_CANCEL = 12001 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
};

class CommandWindowTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        UseGeneratedStillCaches();
        ASSERT_TRUE(OpenBaseStillCaches());
    }
    void TearDown() override
    {
        windows_.DestroyAll();
        CloseAllStillCaches();
        RyBaseWindowTest::TearDown();
    }
    void Make(CFacility& window, DWORD style = 0)
    {
        RECT r{0, 0, 400, 300};
        CenterCommandWindowRect(&r);
        ASSERT_TRUE(window.Create(r, CDxWindow::MODE_TOP, style, 2001, nullptr));
        window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
};

TEST_F(CommandWindowTest, ARequestTimesOutAfterTenSecondsAndAFailureClosesTheWindow)
{
    CFacility window;
    Make(window);
    EXPECT_EQ(window.GetRect().left, 200);
    EXPECT_EQ(window.GetRect().top, (600 - 300 - 124) / 2);
    window.BeginRequest(77);
    for (int i = 0; i < 10; ++i) window.OnTimer(1000);
    EXPECT_EQ(window.CheckRequestTimeout(), 0);  // exactly 10,000 ms: not yet
    window.OnTimer(1);
    EXPECT_EQ(window.CheckRequestTimeout(), 1);
    EXPECT_TRUE(window.IsErrorShown());
    EXPECT_FALSE(window.IsWindowEnabled());
    EXPECT_TRUE(window.IsRequestPending());
    // While the box shows the waiting time stands still.
    const DWORD waited = window.GetRequestWaited();
    window.OnTimer(500);
    EXPECT_EQ(window.GetRequestWaited(), waited);
    // An answer with another serial changes nothing; the late one ends it.
    window.OnRequestAnswer(1, 78);
    EXPECT_TRUE(window.IsRequestPending());
    window.OnRequestAnswer(1, 77);
    EXPECT_FALSE(window.IsRequestPending());
    EXPECT_TRUE(window.IsRequestDone());
    // The box's button closes the window.
    window.GetErrorBox().GetButton(0).Click();
    windows_.Update();
    EXPECT_FALSE(window.HasParentOrChild());

    // A failed answer shows the error once.
    CFacility failing;
    Make(failing);
    failing.BeginRequest(5);
    failing.OnRequestAnswer(0, 5);
    EXPECT_TRUE(failing.IsErrorShown());
    EXPECT_FALSE(failing.IsRequestDone());
    failing.BeginRequest(6);
    failing.OnRequestAnswer(0, 6);
    EXPECT_TRUE(failing.IsErrorShown());
    failing.Destroy();

    // An answer the controller delivers takes the same road.
    CFacility delivered;
    Make(delivered);
    delivered.BeginRequest(9);
    SCommandWindowAnswer answer;
    answer.serial = 8;
    EXPECT_TRUE(delivered.OnWindowAnswer(answer));
    EXPECT_TRUE(delivered.IsRequestPending());
    answer.serial = 9;
    EXPECT_TRUE(delivered.OnWindowAnswer(answer));
    EXPECT_TRUE(delivered.IsRequestDone());
    delivered.Destroy();
}

TEST_F(CommandWindowTest, TheWindowsCloseControlClosesItOnlyOnAPress)
{
    const SCommandButtonPair pairs[2] = {{1, 12000}, {4, CCancellable::ID_CANCEL}};
    // Another code from the close control, or a press of another control,
    // leaves the window open.
    CCancellable window;
    Make(window);
    window.CreateCommandButtons(pairs, 2);
    window.OnCommand(CCancellable::ID_CANCEL, 1, 0);
    static_cast<CDxButton*>(window.GetDlgItem(12000))->Click();
    windows_.Update();
    EXPECT_TRUE(window.HasParentOrChild());
    // A click on it closes the window.
    static_cast<CDxButton*>(window.GetDlgItem(CCancellable::ID_CANCEL))->Click();
    windows_.Update();
    EXPECT_FALSE(window.HasParentOrChild());

    // A window that names no close control stays open on the same click.
    CFacility plain;
    Make(plain);
    plain.CreateCommandButtons(pairs, 2);
    EXPECT_EQ(plain.GetCloseCommandId(), 0);
    static_cast<CDxButton*>(plain.GetDlgItem(CCancellable::ID_CANCEL))->Click();
    windows_.Update();
    EXPECT_TRUE(plain.HasParentOrChild());
    plain.Destroy();
}

TEST_F(CommandWindowTest, TheButtonRowIsRightAlignedAndStaysAnchoredWhenResized)
{
    CFacility window;
    Make(window);
    const SCommandButtonPair pairs[3] = {{139, 1}, {142, 2}, {4, 3}};
    window.CreateCommandButtons(pairs, 3);
    const LONG face = GetButtonImageSize(139).cx;
    ASSERT_GT(face, 0);
    // Rightmost ends 16 pixels from the edge; the first pair is leftmost.
    const RECT third = window.GetDlgItem(3)->GetRect();
    const RECT first = window.GetDlgItem(1)->GetRect();
    EXPECT_EQ(third.right, 400 - 16);
    EXPECT_EQ(first.left, 400 - 16 - 3 * face);
    EXPECT_EQ(window.GetDlgItem(2)->GetRect().right, window.GetDlgItem(3)->GetRect().left);
    EXPECT_EQ(window.GetStripRect().left, 400 - 3 * face - 88);
    // Resized: every button keeps its distance from the bottom-right corner;
    // a destroyed one is skipped.
    window.GetDlgItem(2)->Destroy();
    window.MoveWindow(window.GetRect().left, window.GetRect().top, 500, 350);
    EXPECT_EQ(window.GetDlgItem(3)->GetRect().right, 500 - 16);
    EXPECT_EQ(window.GetDlgItem(1)->GetRect().top, 350 - 28);
    EXPECT_EQ(window.GetStripBrush()->GetRect().right, 500);
    // No faces: still an 88-pixel strip. Style 0x10000: the grey strip.
    CFacility grey;
    Make(grey, CCommandBaseWindow::STYLE_GREY);
    grey.CreateCommandButtons(nullptr, 0);
    EXPECT_EQ(grey.GetStripRect().right - grey.GetStripRect().left, 88);
    EXPECT_EQ(grey.GetStripBrush()->GetColour(), 0xFFB0B0B0u);
    EXPECT_EQ(static_cast<CWindowBrush*>(grey.GetListPrimitive(CRyBaseWindow::LIST_WINDOW))->GetStyle(), 7);
}

}  // namespace
