// The window manager: the notification queue, handles, the mouse and key
// routing (modal windows, Esc, right click, Tab, tracking), hover, screen
// size and windows that leave the screen.
#include <algorithm>

#include <gtest/gtest.h>

#include "ui_fixture.h"
#include "user/winuser.h"

namespace {

// Tests feed mouse, key and screen-size calls straight into the fixture's window manager, then
// compare its state and the lines the windows wrote to one shared log. Mouse and key calls write
// to that log at once, while posted commands wait in a queue until Update delivers them. Setup
// steps such as SetFocus write there too, so the log is often cleared just before the step under
// test. Windows from Make and Child stay owned by the fixture after Destroy, which is why a test
// can still query a destroyed one.
class WindowManagerTest : public UiTest {};

TEST_F(WindowManagerTest, QueuedCommandsMergeKeepOrderAndVanishWithTheirWindow)
{
    CLogWindow* parent = Make("p", {0, 0, 100, 100});
    CLogWindow* gone = Make("gone", {0, 0, 100, 100});
    // A post made while delivering arrives in the same step.
    parent->onCommand = [&](int id, int, int) {
        if (id == 7) parent->PostCommand(8, 0, 0);
    };
    // A post equal to a queued one in window, id, code and value is merged. The two posts of 5 0 0
    // count once, 5 0 1 differs in value and stays, and with 7 0 0 that makes the 3 entries
    // counted below.
    parent->PostCommand(5, 0, 0);
    parent->PostCommand(5, 0, 0);
    parent->PostCommand(5, 0, 1);
    parent->PostCommand(7, 0, 0);
    gone->PostCommand(1, 0, 0);
    gone->Destroy();
    EXPECT_TRUE(log.empty());  // nothing is delivered while posting
    // The destroyed window's notice is dropped at once.
    EXPECT_EQ(windows.GetQueuedCount(), 3);
    // One Update must drain the queue, including what handlers add: command 7 posts command 8 from
    // inside its own delivery, and 8 still comes last in the same call.
    windows.Update();
    EXPECT_EQ(log, (UiLog{"p: command 5 0 0", "p: command 5 0 1", "p: command 7 0 0", "p: command 8 0 0"}));
    EXPECT_EQ(windows.GetQueuedCount(), 0);

    // Removing queued commands of one control and value, whatever the code.
    log.clear();
    parent->PostCommand(3, 1, 9);
    parent->PostCommand(3, 2, 9);
    parent->PostCommand(3, 2, 8);
    // Id 3 with value 9 matches the first two posts, with codes 1 and 2. The third has the same id
    // and code 2 but value 8, so it alone is delivered.
    windows.RemoveQueuedCommands(parent, 3, 9);
    windows.Update();
    EXPECT_EQ(log, (UiLog{"p: command 3 2 8"}));
}

TEST_F(WindowManagerTest, HandlesWrapToOneAndNeverZero)
{
    // The counter holds the last handle given, so the next window gets 0xFFFFFFFF. One step more
    // would give 0, which stands for no window, so the second window gets 1.
    windows.SetHandleCounter(0xFFFFFFFE);
    CLogWindow* a = Make("a", {0, 0, 10, 10});
    CLogWindow* b = Make("b", {0, 0, 10, 10});
    EXPECT_EQ(a->GetHandle(), 0xFFFFFFFFu);
    EXPECT_EQ(b->GetHandle(), 1u);
    EXPECT_EQ(windows.FromHandle(1), b);
    EXPECT_EQ(windows.FromHandle(0), nullptr);
    a->Destroy();
    // The fixture still owns the object, so it can be read here. Destroy resets its handle to 0
    // and ends the lookup by the old value.
    EXPECT_EQ(a->GetHandle(), 0u);
    EXPECT_EQ(windows.FromHandle(0xFFFFFFFF), nullptr);
}

TEST_F(WindowManagerTest, ANoticeOfADestroyedWindowNeverReachesTheNextWindowOfItsHandle)
{
    // Setting the counter to 41 makes the next handle 42. Doing so again later gives a second
    // window the same handle while nothing else about the two is shared.
    windows.SetHandleCounter(41);
    CLogWindow* gone = Make("gone", {0, 0, 10, 10});
    ASSERT_EQ(gone->GetHandle(), 42u);
    // This command is queued under handle 42. If it outlived its window, a lookup by handle at
    // delivery would find the next window and hand it a command meant for another.
    gone->PostCommand(1, 0, 0);
    gone->Destroy();
    // The counter came round again (as after a wrap).
    windows.SetHandleCounter(41);
    CLogWindow* next = Make("next", {0, 0, 10, 10});
    ASSERT_EQ(next->GetHandle(), 42u);
    log.clear();
    windows.Update();
    // Only the stale command is counted, so other lines in the log would not fail the test.
    EXPECT_EQ(std::count(log.begin(), log.end(), "next: command 1 0 0"), 0);
    EXPECT_EQ(windows.GetQueuedCount(), 0);
}

TEST_F(WindowManagerTest, PullWindowsIntoScreenTable)
{
    // The limits behind the rows, on an 800 x 600 screen: the window from -40 to 60 shows 60 of
    // its 100 pixels and may stay, while the one from -50 to 50 shows exactly half and is pulled
    // in. The 40 x 40 window past the corner ends at 800 - 40 = 760 and 600 - 40 = 560. The 900
    // wide window cannot fit, so its left edge stays, yet its top still moves from -20 to 0.
    struct {
        const char* name;
        RECT rect;
        DWORD style;
        POINT expected;
    } cases[] = {
        {"5 wide at -3: to 0", {-3, 10, 2, 20}, 0, {0, 10}},
        {"wider than the screen: stays horizontally", {-50, -20, 850, 30}, 0, {-50, 0}},
        {"movable, more than half visible: alone", {-40, 0, 60, 50}, CDxWindow::STYLE_MOVABLE, {-40, 0}},
        {"movable, half or less visible: pulled in", {-50, 0, 50, 50}, CDxWindow::STYLE_MOVABLE, {0, 0}},
        {"past the bottom right", {790, 590, 830, 630}, 0, {760, 560}},
        {"inside: stays", {100, 100, 200, 200}, 0, {100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is created without being shown, so the pull must also reach windows that are
        // not on display.
        CLogWindow* w = Make(c.name, c.rect, c.style, nullptr, CDxWindow::MODE_TOP, {}, false);
        CLogWindow* child = Child("child", {-30, -30, 10, 10}, w);
        windows.PullWindowsIntoScreen();
        EXPECT_EQ(w->GetRect().left, c.expected.x);
        EXPECT_EQ(w->GetRect().top, c.expected.y);
        // The width must survive: a window is moved into the screen, not cut to fit it.
        EXPECT_EQ(w->GetRect().right - w->GetRect().left, c.rect.right - c.rect.left);
        // Child windows live in their parent's area and are left alone.
        EXPECT_EQ(child->GetRect().left, -30);
        // Destroyed in each round so that the next case starts without this window in the tree.
        w->Destroy();
    }
}

TEST_F(WindowManagerTest, ScreenSizeNotifiesOnlyOnChange)
{
    // A local window type counts the notices, since the logging window does not record screen-size
    // changes. The object lives on the stack and ends before the fixture's manager does.
    struct CSizeWindow : CDxWindow {
        void OnScreenSizeChange() override { ++changes; }
        int changes = 0;
    } w;
    w.Create({0, 0, 10, 10}, CDxWindow::MODE_TOP, 0, 1, nullptr);
    // This is the size SetUp already set, so the call must not notify. Only the next, different
    // size raises the count to 1.
    windows.SetScreenSize(800, 600);
    EXPECT_EQ(w.changes, 0);
    windows.SetScreenSize(1024, 768);
    EXPECT_EQ(w.changes, 1);
    RECT desktop{};
    windows.GetDesktopRect(&desktop);
    EXPECT_EQ(desktop.right, 1024);
    EXPECT_EQ(desktop.bottom, 768);
    windows.SetScreenSize(800, 600);
}

TEST_F(WindowManagerTest, ModalWindowTakesEveryClick)
{
    CLogWindow* back = Make("back", {0, 0, 400, 400});
    CLogWindow* modal = Make("modal", {100, 100, 300, 300}, CDxWindow::STYLE_MODAL);
    CLogWindow* inner = Child("inner", {10, 10, 50, 50}, modal);
    EXPECT_EQ(windows.GetModalWindow(), modal);
    log.clear();
    // Outside the modal window: consumed, swallowed by the modal window.
    EXPECT_EQ(windows.OnLButtonDown(0, {50, 50}), 1);
    // Coordinates are relative to the receiving window and are not clamped: 50 - 100 = -50 on both
    // axes.
    EXPECT_EQ(log, (UiLog{"modal: left down -50,-50"}));
    // Inside: the window under the mouse.
    log.clear();
    EXPECT_EQ(windows.OnLButtonDown(0, {115, 120}), 1);
    // Both origins are subtracted: 115 - 100 - 10 = 5 and 120 - 100 - 10 = 10. The windows have no
    // frame metrics, so nothing else shifts the point.
    EXPECT_EQ(log, (UiLog{"inner: left down 5,10"}));
    (void)back;
    (void)inner;
    // Gone: the background window gets clicks again, empty screen nothing.
    modal->Destroy();
    log.clear();
    EXPECT_EQ(windows.OnLButtonDown(0, {50, 50}), 1);
    // A return of 0 tells the caller that no window took the click. Afterwards no window is active
    // either.
    EXPECT_EQ(windows.OnLButtonDown(0, {500, 500}), 0);
    EXPECT_EQ(log, (UiLog{"back: left down 50,50"}));
    EXPECT_EQ(windows.GetActiveTopWindow(), nullptr);
}

// Esc closes only when the repeat count is 1 and the 0x4000 flag is clear. Any other Esc goes to
// the focused window as an ordinary key, and the dialog stays open.
TEST_F(WindowManagerTest, EscapeClosesFreshPressesOnly)
{
    struct {
        const char* name;
        UINT repeat, flags;
        bool closes;
    } cases[] = {
        {"fresh", 1, 0, true},
        {"repeat count 2", 2, 0, false},
        {"auto-repeat", 1, 0x4000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        CLogWindow* dialog = Make("dialog", {0, 0, 200, 200}, CDxWindow::STYLE_CLOSE_BY_USER);
        CLogWindow* field = Child("field", {10, 10, 50, 50}, dialog, CDxWindow::STYLE_FOCUSABLE);
        // Focus makes the child the key target, so the test shows that Esc looks past it to the
        // top-level window. The log is cleared next because taking the focus writes a line.
        field->SetFocus();
        log.clear();
        EXPECT_EQ(windows.OnKeyDown(VK_ESCAPE, c.repeat, c.flags), 1);
        if (c.closes) {
            // The key target lacks 0x10: its top-level window closes.
            EXPECT_EQ(log, (UiLog{"dialog: close 1", "field: kill focus"}));
            EXPECT_FALSE(dialog->HasParentOrChild());
        } else {
            EXPECT_EQ(log, (UiLog{"field: key 27 x" + std::to_string(c.repeat)}));
            EXPECT_TRUE(dialog->HasParentOrChild());
        }
        dialog->Destroy();
    }
}

TEST_F(WindowManagerTest, EscapeWithoutTargetClosesTheTopmostShownWindowOnly)
{
    CLogWindow* under =
        Make("under", {0, 0, 100, 100}, CDxWindow::STYLE_CLOSE_BY_USER, nullptr, CDxWindow::MODE_TOP, {}, false);
    // Shown without activation, so that no window is active and Esc has no key target. With an
    // active window this test would take another path.
    under->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    // A hidden window above it is not what the player closes.
    CLogWindow* hidden =
        Make("hidden", {0, 0, 100, 100}, CDxWindow::STYLE_CLOSE_BY_USER, nullptr, CDxWindow::MODE_TOP, {}, false);
    // A window without input over it keeps it open.
    CLogWindow* glass =
        Make("glass", {50, 50, 150, 150}, CDxWindow::STYLE_NO_INPUT, nullptr, CDxWindow::MODE_TOP, {}, false);
    glass->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    ASSERT_EQ(windows.GetActiveTopWindow(), nullptr);
    // The glass window is the topmost shown one and may not be closed. The search stops there
    // instead of going on to the window below, and 0 reports the key as unused.
    EXPECT_EQ(windows.OnKeyDown(VK_ESCAPE, 1, 0), 0);
    EXPECT_TRUE(under->HasParentOrChild());
    glass->ShowWindow(CDxWindow::SHOW_HIDE);
    EXPECT_EQ(windows.OnKeyDown(VK_ESCAPE, 1, 0), 1);
    EXPECT_FALSE(under->HasParentOrChild());
    EXPECT_TRUE(hidden->HasParentOrChild());
}

TEST_F(WindowManagerTest, RightClickClosesUnlessCapturedOrTracking)
{
    // The caption of 20 pixels gives the mover a strip to be dragged by: the press at y 305 falls
    // 5 pixels below its top edge at 300.
    constexpr SFrameMetrics kCaption = {20, 0, 0, 0, 0};
    CLogWindow* dialog = Make("dialog", {0, 0, 200, 200}, CDxWindow::STYLE_CLOSE_BY_USER);
    CLogWindow* child = Child("child", {10, 10, 100, 100}, dialog);
    // While a window holds the capture the press goes to the target.
    child->SetCapture();
    log.clear();
    EXPECT_EQ(windows.OnRButtonDown(0, {20, 20}), 1);
    EXPECT_EQ(log, (UiLog{"child: right down 10,10"}));
    child->ReleaseCapture();

    // While another window is dragged the press reaches no window.
    CLogWindow* mover =
        Make("mover", {300, 300, 400, 400}, CDxWindow::STYLE_MOVABLE, nullptr, CDxWindow::MODE_TOP, kCaption);
    log.clear();
    EXPECT_EQ(windows.OnLButtonDown(0, {350, 305}), 1);
    EXPECT_EQ(windows.GetTrackingWindow(), mover);
    EXPECT_EQ(windows.OnRButtonDown(0, {20, 20}), 1);
    // The log was cleared before the left press, so an empty log also shows that the press
    // starting the drag was handled by the manager without reaching the mover's handlers.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dialog->HasParentOrChild());
    // The drag moved the window; the release ends it.
    EXPECT_EQ(windows.OnMouseMove(0, {360, 325}), 1);
    // The cursor went from 350,305 to 360,325, so the window moves by 10 and 20 from its origin at
    // 300,300.
    EXPECT_EQ(mover->GetRect().left, 310);
    EXPECT_EQ(mover->GetRect().top, 320);
    windows.OnLButtonUp(0, {360, 325});
    EXPECT_EQ(windows.GetTrackingWindow(), nullptr);

    // Otherwise the right click on a child closes the top-level window.
    log.clear();
    EXPECT_EQ(windows.OnRButtonDown(0, {20, 20}), 1);
    // The child gets no right-down line, as the close replaces the delivery of the press. Closing
    // the dialog also unlinks the child.
    EXPECT_EQ(log, (UiLog{"dialog: close 1"}));
    EXPECT_FALSE(dialog->HasParentOrChild());
    EXPECT_FALSE(child->HasParentOrChild());
}

TEST_F(WindowManagerTest, TabWrapsAndHidingDropsTheFocus)
{
    CLogWindow* dialog = Make("dialog", {0, 0, 300, 300});
    CLogWindow* first = Child("first", {0, 0, 10, 10}, dialog, CDxWindow::STYLE_FOCUSABLE);
    Child("plain", {0, 20, 10, 30}, dialog);
    CLogWindow* last = Child("last", {0, 40, 10, 50}, dialog, CDxWindow::STYLE_FOCUSABLE);
    ASSERT_TRUE(last->SetFocus());
    // From the last focusable child Tab wraps to the first. The second Tab then passes over the
    // plain child between them, which lacks the focusable style.
    EXPECT_EQ(windows.OnKeyDown(VK_TAB, 1, 0), 1);
    EXPECT_EQ(windows.GetFocusWindow(), first);
    EXPECT_EQ(windows.OnKeyDown(VK_TAB, 1, 0), 1);
    EXPECT_EQ(windows.GetFocusWindow(), last);

    // Hiding the focused window, or its parent, kills the focus.
    log.clear();
    last->ShowWindow(CDxWindow::SHOW_HIDE);
    EXPECT_EQ(log, (UiLog{"last: kill focus"}));
    EXPECT_EQ(windows.GetFocusWindow(), nullptr);
    // This also makes the child the dialog's focus child, which the dialog remembers while hidden
    // and uses when it is shown again.
    first->SetFocus();
    log.clear();
    dialog->ShowWindow(CDxWindow::SHOW_HIDE);
    EXPECT_EQ(log, (UiLog{"first: kill focus"}));
    EXPECT_EQ(windows.GetFocusWindow(), nullptr);
    EXPECT_EQ(windows.GetActiveTopWindow(), nullptr);
    // Shown again, the window gives the focus back to its focus child.
    dialog->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    EXPECT_EQ(windows.GetFocusWindow(), first);
}

TEST_F(WindowManagerTest, WheelGoesToTheLastInputWindowThenItsTopLevelWindow)
{
    CLogWindow* dialog = Make("dialog", {0, 0, 300, 300});
    CLogWindow* list = Child("list", {0, 0, 100, 100}, dialog);
    dialog->wheel = true;
    // The click makes the list the last input window, where the wheel goes first. The list returns
    // 0 while its wheel flag is off, so the dialog gets the turn of -120.
    windows.OnLButtonDown(0, {10, 10});
    EXPECT_EQ(windows.GetLastInputWindow(), list);
    log.clear();
    EXPECT_EQ(windows.OnMouseWheel(0, -120, {10, 10}), 1);
    EXPECT_EQ(log, (UiLog{"dialog: wheel -120"}));
    // Now the list takes the wheel, and its nonzero result stops the dialog from seeing it
    // although the dialog's flag is still on.
    list->wheel = true;
    log.clear();
    EXPECT_EQ(windows.OnMouseWheel(0, 120, {10, 10}), 1);
    EXPECT_EQ(log, (UiLog{"list: wheel 120"}));
}

TEST_F(WindowManagerTest, HoverFollowsTheCursorInTheActiveWindow)
{
    CLogWindow* dialog = Make("dialog", {0, 0, 300, 300});
    // The button keeps no log of its own. Its hover reports arrive as commands with its id 7 at
    // the parent dialog, which records them.
    CDxButton button;
    button.Create({10, 10, 60, 40}, CDxButton::STYLE_REPORT_HOVER, 7, dialog);
    button.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    log.clear();
    // No mouse message is sent: Update reads the cursor position itself and changes the hover
    // window from it.
    SetCursorPos(20, 20);
    windows.Update();
    EXPECT_EQ(windows.GetHoverWindow(), &button);
    EXPECT_TRUE(button.GetButtonState() & CDxButton::BUTTON_HOVER);
    windows.Update();
    EXPECT_EQ(log, (UiLog{"dialog: command 7 1 0", "dialog: command 7 2 1"}));
    log.clear();
    SetCursorPos(200, 200);
    windows.Update();
    windows.Update();
    EXPECT_EQ(windows.GetHoverWindow(), dialog);
    // The log is read after two updates, so the order of the commands is fixed but not which
    // update delivers each.
    EXPECT_EQ(log, (UiLog{"dialog: command 7 2 1", "dialog: command 7 3 0", "dialog: command 7 2 0"}));
}

TEST_F(WindowManagerTest, NormalWindowsStayBelowTopMostOnes)
{
    CLogWindow* topmost = Make("topmost", {0, 0, 10, 10}, CDxWindow::STYLE_TOPMOST);
    CLogWindow* normal = Make("normal", {0, 0, 10, 10});
    CLogWindow* bottom = Make("bottom", {0, 0, 10, 10}, CDxWindow::STYLE_BOTTOMMOST);
    CLogWindow* second = Make("second", {0, 0, 10, 10});
    // Index 0 is the bottom of the stack. The topmost window was made first, yet later normal
    // windows go in below it, and the bottommost one goes beneath those already there.
    ASSERT_EQ(windows.GetZOrderCount(), 4);
    EXPECT_EQ(windows.GetZOrderWindow(0), bottom);
    EXPECT_EQ(windows.GetZOrderWindow(1), normal);
    EXPECT_EQ(windows.GetZOrderWindow(2), second);
    EXPECT_EQ(windows.GetZOrderWindow(3), topmost);
    // Activating a normal window raises it among the normal ones only.
    normal->SetActiveWindow();
    EXPECT_EQ(windows.GetZOrderWindow(2), normal);
    EXPECT_EQ(windows.GetZOrderWindow(3), topmost);
}

TEST_F(WindowManagerTest, DeletingALinkedWindowLeavesNoTrace)
{
    // The test owns these two windows itself so that it can delete them while they are still
    // linked. Windows from Make would live until the fixture ends.
    auto top = std::make_unique<CLogWindow>(&log, "top");
    top->Create({0, 0, 300, 300}, CDxWindow::MODE_TOP, 0, 6, nullptr);
    top->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    auto field = std::make_unique<CLogWindow>(&log, "field");
    field->Create({0, 0, 100, 100}, CDxWindow::MODE_CHILD, CDxWindow::STYLE_FOCUSABLE, 5, top.get());
    field->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    CLogWindow* sibling = Child("sibling", {0, 200, 10, 210}, top.get());
    CLogWindow* other = Make("other", {400, 400, 450, 450}, 0, nullptr, CDxWindow::MODE_TOP, {}, false);
    // The next steps give the field every role the manager keeps a pointer for, hover, focus and
    // capture, and make it the focus child of its parent. Each pointer left behind after the
    // delete would dangle.
    SetCursorPos(20, 20);
    windows.Update();
    ASSERT_EQ(windows.GetHoverWindow(), field.get());
    field->SetFocus();
    field->SetCapture();
    ASSERT_EQ(top->GetFocusChild(), field.get());
    top->PostCommand(1, 0, 0);
    field->PostCommand(2, 0, 0);
    other->PostCommand(3, 0, 0);

    // Deleted without Destroy: unlinked from the tree and from the manager.
    field.reset();
    EXPECT_EQ(windows.GetFocusWindow(), nullptr);
    EXPECT_EQ(windows.GetCaptureWindow(), nullptr);
    EXPECT_EQ(windows.GetHoverWindow(), nullptr);
    EXPECT_EQ(windows.GetLastInputWindow(), nullptr);
    EXPECT_EQ(top->GetFirstChild(), sibling);
    EXPECT_EQ(top->GetFocusChild(), nullptr);
    // The sibling is still linked when its parent is deleted. The fixture owns it, so it must be
    // unlinked, not deleted with the parent, or it would be freed twice.
    top.reset();
    EXPECT_EQ(windows.GetActiveTopWindow(), nullptr);
    EXPECT_EQ(windows.GetZOrderCount(), 1);
    EXPECT_FALSE(sibling->HasParentOrChild());
    log.clear();
    windows.Update();
    // Three commands were queued, but those of the two deleted windows went with them. Only the
    // surviving window's command is delivered.
    EXPECT_EQ(log, (UiLog{"other: command 3 0 0"}));
    EXPECT_EQ(windows.OnLButtonDown(0, {20, 20}), 0);
}

}  // namespace
