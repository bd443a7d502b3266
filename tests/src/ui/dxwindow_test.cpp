// The window object: style completion, frame geometry and hit tests,
// resizing, show and enable states, closing, sibling order and walks.
#include <gtest/gtest.h>

#include "ui_fixture.h"
#include "user/winuser.h"

namespace {

// Caption 20, borders 8 x 8, minimum client 50 x 30.
constexpr SFrameMetrics kFrame = {20, 8, 8, 50, 30};

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class DxWindowTest : public UiTest {};

TEST_F(DxWindowTest, CreationCompletesTheStyle)
{
    struct {
        // The additions chain: 0x1 brings 0x4, and 0x4 brings 0x8. Style 0x2 brings 0x8 alone, and
        // 0x10 brings nothing. The combined 0x3 gets the additions of both its bits.
        DWORD style, expected;
    } cases[] = {{0x1, 0x1 | 0x4 | 0x8}, {0x2, 0x2 | 0x8}, {0x4, 0x4 | 0x8}, {0x10, 0x10}, {0x3, 0x3 | 0x4 | 0x8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The final false keeps the window hidden, which the check for a zero state needs. The
        // null parent puts it under the root window.
        CLogWindow* w = Make("w", {0, 0, 100, 100}, c.style, nullptr, CDxWindow::MODE_TOP, {}, false);
        EXPECT_EQ(w->GetStyle(), c.expected);
        EXPECT_EQ(w->GetState(), 0u);  // hidden and enabled
        EXPECT_EQ(w->GetParent(), windows.GetRootWindow());
    }
}

TEST_F(DxWindowTest, FrameGeometryAndHitTests)
{
    CLogWindow* w = Make("w", {100, 100, 300, 200}, CDxWindow::STYLE_MOVABLE | CDxWindow::STYLE_RESIZABLE, nullptr,
                         CDxWindow::MODE_TOP, kFrame);
    // Borders count on both sides and the caption once, so the client area is 184 wide and 64
    // high.
    EXPECT_EQ(w->GetClientRect().right, 200 - 16);
    EXPECT_EQ(w->GetClientRect().bottom, 100 - 16 - 20);
    RECT client{};
    w->GetClientScreenRect(&client);
    // The client area starts behind the left border, 100 + 8, and below the top border and the
    // caption, 100 + 8 + 20.
    EXPECT_EQ(client.left, 108);
    EXPECT_EQ(client.top, 128);
    CLogWindow* child = Child("child", {5, 6, 25, 26}, w);
    POINT p{0, 0};
    child->ClientToScreen(&p);
    // The child's position counts from its parent's client area: 108 + 5 and 128 + 6.
    EXPECT_EQ(PointText(p), "113,134");
    struct {
        POINT point;
        // The border code is a sum of edges: 1 top, 2 bottom, 4 left, 8 right. The top-left corner
        // is 1 + 4 = 5 and the bottom-right one 8 + 2 = 10. Right and bottom are exclusive, so the
        // last pixel inside is (299, 199).
        int border, caption, client;
    } cases[] = {
        {{100, 100}, 5, 0, 0},   // top-left corner
        {{299, 199}, 10, 0, 0},  // bottom-right corner
        {{150, 100}, 1, 0, 0},   // top edge
        {{299, 150}, 8, 0, 0},   // right edge
        {{150, 110}, 0, 1, 0},   // caption
        {{150, 150}, 0, 0, 1},   // client area
        {{99, 99}, 0, 0, 0},     // outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PointText(c.point));
        EXPECT_EQ(w->HitTestBorder(c.point), c.border);
        EXPECT_EQ(w->HitTestCaption(c.point), c.caption);
        EXPECT_EQ(w->HitTestClient(c.point), c.client);
    }
    // A child is cut to its parent's client area.
    CLogWindow* wide = Child("wide", {-50, 0, 50, 10}, w);
    // On the screen the child spans 58 to 158, but the client area starts at 108. The point at 100
    // is within the child's own rectangle and still misses.
    EXPECT_FALSE(wide->HitTest({100, 130}, 0));
    EXPECT_TRUE(wide->HitTest({110, 130}, 0));
}

TEST_F(DxWindowTest, SetWindowRectNormalisesAndKeepsTheMinimumSize)
{
    CLogWindow* w = Make("w", {0, 0, 200, 100}, CDxWindow::STYLE_RESIZABLE | CDxWindow::STYLE_CAPTION, nullptr,
                         CDxWindow::MODE_TOP, kFrame);
    // Left and right, and top and bottom, are passed the wrong way round; the window swaps them.
    w->SetWindowRect({300, 200, 100, 100});
    EXPECT_EQ(w->GetRect().left, 100);
    EXPECT_EQ(w->GetRect().right, 300);
    EXPECT_EQ(w->GetRect().top, 100);
    EXPECT_EQ(w->GetRect().bottom, 200);
    // Below the minimum (66 x 66): grows to the right and downwards.
    w->SetWindowRect({10, 10, 20, 20});
    EXPECT_EQ(w->GetRect().left, 10);
    EXPECT_EQ(w->GetRect().top, 10);
    // The minimum is that of the client area plus the frame: 50 + 2 x 8 = 66 wide and 30 + 2 x 8 +
    // 20 = 66 high. From 10 that ends at 76.
    EXPECT_EQ(w->GetRect().right, 76);
    EXPECT_EQ(w->GetRect().bottom, 76);
}

TEST_F(DxWindowTest, ResizingFromTheLeftEdgeStopsAtTheMinimumWidth)
{
    CLogWindow* w = Make("w", {100, 100, 300, 200}, CDxWindow::STYLE_RESIZABLE, nullptr, CDxWindow::MODE_TOP, kFrame);
    // The grab is 2 pixels inside the left edge, and this offset is kept for the whole drag. With
    // the mouse at 290 the edge would go to 288, leaving a width of only 12.
    EXPECT_EQ(windows.OnLButtonDown(MK_LBUTTON, {102, 150}), 1);
    ASSERT_EQ(windows.GetTrackingWindow(), w);
    EXPECT_EQ(windows.OnMouseMove(MK_LBUTTON, {290, 150}), 1);
    // Minimum width 50 + 2 x 8: the right edge stays.
    EXPECT_EQ(w->GetRect().right, 300);
    EXPECT_EQ(w->GetRect().left, 300 - 66);
    // The grab point stays on the edge (236): the mouse back at 280 changes
    // nothing, 10 pixels left of the edge widens by 10.
    windows.OnMouseMove(MK_LBUTTON, {280, 150});
    EXPECT_EQ(w->GetRect().left, 234);
    windows.OnMouseMove(MK_LBUTTON, {226, 150});
    EXPECT_EQ(w->GetRect().left, 224);
    windows.OnLButtonUp(0, {226, 150});
    EXPECT_EQ(windows.GetTrackingWindow(), nullptr);
    // The bottom-right corner, limited to the screen.
    windows.OnLButtonDown(MK_LBUTTON, {299, 199});
    // The corner is dragged past the 800 x 600 screen, and its edges stop at the screen's own.
    windows.OnMouseMove(MK_LBUTTON, {900, 900});
    windows.OnLButtonUp(0, {900, 900});
    EXPECT_EQ(w->GetRect().right, 800);
    EXPECT_EQ(w->GetRect().bottom, 600);
}

TEST_F(DxWindowTest, CloseOnAChildClosesTheTopLevelWindow)
{
    CLogWindow* top = Make("top", {0, 0, 100, 100});
    CLogWindow* child = Child("child", {0, 0, 50, 50}, top);
    CLogWindow* grandchild = Child("grandchild", {0, 0, 10, 10}, child);
    log.clear();
    // The request climbs from the grandchild through each parent to the top-level window, whose
    // end takes the whole tree with it.
    EXPECT_EQ(grandchild->Close(1), 1);
    EXPECT_EQ(log, (UiLog{"grandchild: close 1", "child: close 1", "top: close 1"}));
    // The objects themselves still exist; having neither parent nor child shows that they have
    // left the window tree.
    EXPECT_FALSE(top->HasParentOrChild());
    EXPECT_FALSE(child->HasParentOrChild());
    EXPECT_FALSE(grandchild->HasParentOrChild());
    EXPECT_EQ(windows.GetZOrderCount(), 0);
}

TEST_F(DxWindowTest, NoInputWindowLetsClicksThroughToAButton)
{
    CLogWindow* dialog = Make("dialog", {0, 0, 200, 200});
    CDxButton button;
    button.Create({10, 10, 60, 40}, 0, 9, dialog);
    button.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    CLogWindow* glass = Make("glass", {0, 0, 200, 200}, CDxWindow::STYLE_NO_INPUT);
    // The glass has to lie above the dialog, or the click would reach the button without passing
    // through anything.
    ASSERT_EQ(windows.GetZOrderWindow(1), glass);
    EXPECT_EQ(windows.GetWindowAtPoint({20, 20}), &button);
    windows.OnLButtonDown(MK_LBUTTON, {20, 20});
    windows.OnLButtonUp(0, {20, 20});
    log.clear();
    windows.Update();
    EXPECT_EQ(log, (UiLog{"dialog: command 9 0 0"}));
}

TEST_F(DxWindowTest, ShowAndEnableFollowTheParent)
{
    CLogWindow* top = Make("top", {0, 0, 100, 100}, 0, nullptr, CDxWindow::MODE_TOP, {}, false);
    CLogWindow* child = Make("child", {0, 0, 10, 10}, 0, top, CDxWindow::MODE_CHILD, {}, false);
    child->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    // SHOWN is what was asked of the window itself, while VISIBLE also depends on its parents.
    // Showing the parent later makes the child visible without another call on the child.
    EXPECT_EQ(child->GetState() & (CDxWindow::STATE_SHOWN | CDxWindow::STATE_VISIBLE), CDxWindow::STATE_SHOWN);
    top->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    EXPECT_TRUE(child->IsWindowVisible());
    EXPECT_EQ(windows.GetActiveTopWindow(), top);
    // A child of the root window is never visible.
    CLogWindow* orphan = Make("orphan", {0, 0, 10, 10}, 0, nullptr, CDxWindow::MODE_CHILD);
    EXPECT_FALSE(orphan->IsWindowVisible());
    EXPECT_EQ(GetTopLevelParent(orphan), nullptr);

    top->EnableWindow(0);
    EXPECT_FALSE(child->IsWindowEnabled());
    struct CEnableWindow : CDxWindow {
        // The base handler is not called, yet the window still reports its enabled state
        // correctly, so that state is not kept by this handler.
        void OnEnable(int enable) override { calls.push_back(enable); }
        std::vector<int> calls;
    } inner;
    inner.Create({0, 0, 5, 5}, CDxWindow::MODE_CHILD, 0, 3, top);
    inner.EnableWindow(1);
    // The handler is told 1 although the parent is still disabled, so a handler must not take this
    // value to mean that the window accepts input. The single entry also shows that Create made no
    // such call.
    EXPECT_EQ(inner.calls, (std::vector<int>{1}));
    EXPECT_FALSE(inner.IsWindowEnabled());
    top->EnableWindow(1);
    EXPECT_TRUE(inner.IsWindowEnabled());
    EXPECT_TRUE(child->IsWindowEnabled());
}

TEST_F(DxWindowTest, SiblingOrderAndWalks)
{
    CLogWindow* top = Make("top", {0, 0, 100, 100}, 0, nullptr, CDxWindow::MODE_TOP, {}, false);
    CLogWindow* a = Child("a", {0, 0, 1, 1}, top);
    CLogWindow* a1 = Child("a1", {0, 0, 1, 1}, a);
    CLogWindow* b = Child("b", {0, 0, 1, 1}, top);
    CLogWindow* owned = Make("owned", {0, 0, 1, 1}, 0, top, CDxWindow::MODE_TOP, {}, false);
    CLogWindow* c = Child("c", {0, 0, 1, 1}, top);
    auto names = [](CDxWindow* w, bool reverse) {
        std::vector<CDxWindow*> seen;
        // The lambda captures nothing, so it can be passed as a plain function pointer; the list
        // travels through the data pointer instead. Returning 1 lets the walk go on.
        auto f = [](CDxWindow* child, void* data) {
            static_cast<std::vector<CDxWindow*>*>(data)->push_back(child);
            return 1;
        };
        if (reverse)
            w->ForEachChildReverse(f, &seen);
        else
            w->ForEachChild(f, &seen);
        return seen;
    };
    // Owned top-level windows are no descendants.
    EXPECT_EQ(names(top, false), (std::vector<CDxWindow*>{a, a1, b, c}));
    // This is not the forward list read backwards, which would be c, b, a1, a. The grandchild
    // comes first, then the direct children from the last to the first.
    EXPECT_EQ(names(top, true), (std::vector<CDxWindow*>{a1, c, b, a}));
    EXPECT_FALSE(top->IsDescendant(owned));
    EXPECT_TRUE(top->IsDescendant(a1));
    // Later siblings lie above earlier ones, so the first child is the lowest.
    EXPECT_TRUE(a->IsBelow(c));
    EXPECT_FALSE(c->IsBelow(a));
    EXPECT_EQ(top->GetDlgItem(b->GetId()), b);

    // The order becomes b, c, a.
    EXPECT_TRUE(a->MoveAbove(c));
    EXPECT_EQ(top->GetFirstChild(), b);
    EXPECT_TRUE(c->IsBelow(a));
    // BOTTOM stands in place of a sibling and moves c to the front of the list: c, b, a.
    EXPECT_TRUE(c->MoveAbove(CDxWindow::BOTTOM));
    EXPECT_EQ(top->GetFirstChild(), c);
    EXPECT_FALSE(a1->MoveAbove(b));  // not a sibling
    // The refused move changed nothing, and a1 has moved along with its parent.
    EXPECT_EQ(names(top, false), (std::vector<CDxWindow*>{c, b, a, a1}));
}

}  // namespace
