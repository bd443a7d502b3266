// Real SDL window under the offscreen driver: SDL events pushed into SDL's
// queue come back out of PeekMessage as Win32 messages.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "test_support.h"
#include "user/backend.h"
#include "user/sdl_backend.h"
#include "user/sdl_inject.h"
#include "user/winuser.h"

namespace {

// The time has a default so that rows of expected messages can leave it out; the tests that
// compare whole rows don't look at it.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time = 0;
};
std::vector<Seen> g_seen;

// Records before calling the default procedure, so a message that is sent while another is being
// handled appears after the one that caused it. Messages sent directly are caught as well as those
// dispatched from the queue.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(Seen{message, wParam, lParam, GetMessageTime()});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The fixture ties one Win32 window to its SDL window. Helpers push SDL events at it, Pump turns
// them into dispatched messages, RecordingProc stores these in g_seen, and Take hands out the
// kinds a test asks for. The backend has to run before the window is made, because SetUp looks up
// its SDL window straight away.
class UserSdlInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::StartSdlBackend(&error)) << error;
        // The screen is 1280 by 1024 and the work area is 24 pixels shorter. The full-screen test
        // relies on the first size.
        platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 1000});
        WNDCLASSEXA wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "SdlInputTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // The second class differs from the first in name and in lacking CS_DBLCLKS, which a
        // window class needs to receive double clicks.
        wc.style = 0;
        wc.lpszClassName = "SdlInputTestNoDbl";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd_ = Make("SdlInputTest");
        ASSERT_NE(hwnd_, nullptr);
        sdl_ = platform::SdlWindowOf(hwnd_);
        ASSERT_NE(sdl_, nullptr);
        // Handles the messages left over from creation, which are then dropped by the clear below,
        // so that tests see only what they cause.
        Pump();
        GetClientRect(hwnd_, &client_);
        // Screen position of the client area's top left corner, used to turn client coordinates
        // into the screen coordinates expected for the cursor and the wheel.
        origin_ = POINT{0, 0};
        ClientToScreen(hwnd_, &origin_);
        g_seen.clear();
    }

    void TearDown() override
    {
        platform::StopSdlBackend();
        platform::ResetWindowManagerForTests();
    }

    // The outer size 646 by 509 leaves a client area of 640 by 480, so the caption and borders
    // take 6 across and 29 down.
    HWND Make(const char* cls)
    {
        return CreateWindowExA(0, cls, "test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 50, 646, 509,
                               nullptr, nullptr, nullptr, nullptr);
    }

    // SDL_PushEvent copies the event and returns 1 when it was queued, 0 when a filter dropped it
    // and a negative value on error. A failed ASSERT here returns from this helper only, not from
    // the test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // Only the scan code is filled in and keysym.sym stays 0, so the virtual keys the tests expect
    // must come from the scan code.
    void Key(SDL_Scancode sc, bool down, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(sdl_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        Push(e);
    }

    // Coordinates are relative to the client area of the target, or of hwnd_ when no target is
    // given. SDL's own click count stays 0, so double clicks have to be worked out from time and
    // distance.
    void Button(Uint8 button, bool down, int x, int y, HWND target = nullptr)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(platform::SdlWindowOf(target ? target : hwnd_));
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }

    void Motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(sdl_);
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }

    // For SDL_WINDOWEVENT_SIZE_CHANGED the two values are the new width and height; the other
    // events used here leave them 0.
    void Window(Uint8 event, int a = 0, int b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdl_);
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        Push(e);
    }

    // Delivers everything waiting, as a message loop would.
    void Pump()
    {
        MSG msg;
        // The bound ends the loop even if a message such as WM_PAINT kept coming back because its
        // window was never validated.
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // The messages of the given kinds seen since the last call.
    std::vector<Seen> Take(std::initializer_list<UINT> kinds)
    {
        Pump();
        std::vector<Seen> out;
        for (const Seen& s : g_seen)
            for (UINT k : kinds)
                if (s.message == k) out.push_back(s);
        // Messages of other kinds are dropped too, so kinds whose relative order matters must be
        // asked for in a single call.
        g_seen.clear();
        return out;
    }

    HWND hwnd_ = nullptr;
    SDL_Window* sdl_ = nullptr;
    RECT client_;
    POINT origin_;
    testsupport::FakeClock clock_{1000};
};

TEST_F(UserSdlInput, MouseButtonsCarryKeyFlagsAndClientCoordinates)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Motion(10, 20);
    Button(SDL_BUTTON_LEFT, true, 30, 40);
    Button(SDL_BUTTON_RIGHT, true, 31, 41);
    Button(SDL_BUTTON_LEFT, false, 32, 42);
    Key(SDL_SCANCODE_LSHIFT, false);
    Button(SDL_BUTTON_RIGHT, false, 33, 43);
    Button(SDL_BUTTON_MIDDLE, true, 34, 44);
    auto got = Take({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN});
    // A button message's flags give the state after the event: a press includes its own button and
    // a release leaves it out. With Shift, left and right held, releasing left gives MK_SHIFT |
    // MK_RBUTTON. Shift is let go before the right button, whose release therefore carries 0.
    const std::vector<Seen> want = {
        {WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(10, 20)},
        {WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, MAKELPARAM(30, 40)},
        {WM_RBUTTONDOWN, MK_SHIFT | MK_LBUTTON | MK_RBUTTON, MAKELPARAM(31, 41)},
        {WM_LBUTTONUP, MK_SHIFT | MK_RBUTTON, MAKELPARAM(32, 42)},
        {WM_RBUTTONUP, 0, MAKELPARAM(33, 43)},
        {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(34, 44)},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << i;
        EXPECT_EQ(got[i].lParam, want[i].lParam) << i;
    }
    // The cursor ends where the last button event took place, at client point 34, 44, although no
    // motion event went there.
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, origin_.x + 34);
    EXPECT_EQ(pt.y, origin_.y + 44);
}

TEST_F(UserSdlInput, SecondClickBecomesDoubleClickOnlyWithinTimeDistanceAndClass)
{
    // Each row gives the second press's delay and offset from the first, and the message it should
    // become. The limits are inclusive: 500 ms and 2 pixels still count, while 501 ms or 3 pixels
    // in either direction make a new single click.
    struct Case {
        const char* name;
        DWORD gapMs;
        int dx, dy;
        bool dblClass;
        UINT second;
    } cases[] = {
        {"inside time and distance", 200, 2, -2, true, WM_LBUTTONDBLCLK},
        {"at the time limit", 500, 0, 0, true, WM_LBUTTONDBLCLK},
        {"too late", 501, 0, 0, true, WM_LBUTTONDOWN},
        {"too far across", 100, 3, 0, true, WM_LBUTTONDOWN},
        {"too far down", 100, 0, -3, true, WM_LBUTTONDOWN},
        {"class without double clicks", 100, 0, 0, false, WM_LBUTTONDOWN},
    };
    HWND plain = Make("SdlInputTestNoDbl");
    ASSERT_NE(plain, nullptr);
    for (const Case& c : cases) {
        HWND target = c.dblClass ? hwnd_ : plain;
        clock_.Advance(5000);  // forget the previous case
        Button(SDL_BUTTON_LEFT, true, 50, 60, target);
        Button(SDL_BUTTON_LEFT, false, 50, 60, target);
        // The first click is handled before the clock moves, so the gap between the two presses is
        // exactly gapMs.
        Pump();
        clock_.Advance(c.gapMs);
        Button(SDL_BUTTON_LEFT, true, 50 + c.dx, 60 + c.dy, target);
        Button(SDL_BUTTON_LEFT, false, 50 + c.dx, 60 + c.dy, target);
        Pump();
        MSG none;
        // Nothing may be left in the queue that would leak into the next case.
        EXPECT_FALSE(PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE));
        auto got = Take({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONDOWN)) << c.name;
        EXPECT_EQ(got[1].message, c.second) << c.name;
        EXPECT_EQ(got[1].lParam, MAKELPARAM(50 + c.dx, 60 + c.dy)) << c.name;
    }
    // A third click after a double click starts over.
    clock_.Advance(5000);
    // The presses are 100 ms apart at one point, so the third is also within the limits of the
    // second. It must still be a plain press, because a double click uses up the pair.
    for (int i = 0; i < 3; ++i) {
        Button(SDL_BUTTON_LEFT, true, 5, 5);
        Button(SDL_BUTTON_LEFT, false, 5, 5);
        clock_.Advance(100);
        Pump();
    }
    auto got = Take({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
}

// Input the program gives itself (a script's clicks) carries the time it was
// given: two clicks given 250 ms apart are a double click even when a 300 ms
// frame passes before the second is handled; two given 600 ms apart are not,
// even when both are handled at once.
TEST_F(UserSdlInput, GivenClicksAreTimedWhenGivenNotWhenHandled)
{
    // The rows are chosen so that timing by handling would give the wrong answer. In the first,
    // the presses are 250 ms apart when given but handled 250 + 300 = 550 ms apart, past the 500
    // ms limit. In the last, they are given 600 ms apart but handled at the same moment.
    struct Case {
        const char* name;
        DWORD given;     // between the two clicks' giving
        DWORD frame;     // after the second is given, before it is handled
        bool pumpFirst;  // the first is handled before the second is given
        UINT second;
    } const cases[] = {
        {"a 300 ms frame before the second is handled", 250, 300, true, WM_LBUTTONDBLCLK},
        {"given together, handled after a long frame", 0, 900, false, WM_LBUTTONDBLCLK},
        {"given too far apart, handled at once", 600, 0, false, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        clock_.Advance(5000);  // forget the previous case
        // Taken before the click is given, because the clock has moved on by the time the messages
        // are checked.
        const DWORD first = clock_.Now();
        ASSERT_TRUE(platform::InjectSdlClick(hwnd_, 50, 60));
        if (c.pumpFirst) Pump();
        clock_.Advance(c.given);
        // One pixel off in each direction, which is within the double-click distance, so only time
        // decides.
        ASSERT_TRUE(platform::InjectSdlClick(hwnd_, 51, 59));
        clock_.Advance(c.frame);
        auto got = Take({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_LBUTTONDOWN)) << c.name;
        EXPECT_EQ(got[1].message, c.second) << c.name;
        // Each message carries the time its click was given.
        EXPECT_EQ(got[0].time, first) << c.name;
        EXPECT_EQ(got[1].time, first + c.given) << c.name;
    }
    // A given key (held, then let go after a frame) carries its time too.
    clock_.Advance(1000);
    // Both key events are handled together at down + 600, yet they must be stamped down and down +
    // 300.
    const DWORD down = clock_.Now();
    ASSERT_TRUE(platform::InjectSdlKeyState(hwnd_, "A", true));
    clock_.Advance(300);
    ASSERT_TRUE(platform::InjectSdlKeyState(hwnd_, "A", false));
    clock_.Advance(300);
    auto keys = Take({WM_KEYDOWN, WM_KEYUP});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, down);
    EXPECT_EQ(keys[1].time, down + 300);
}

TEST_F(UserSdlInput, KeysCarryVirtualKeyScanCodeRepeatAndTransitionBits)
{
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, true, true);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_RIGHT, true);
    Key(SDL_SCANCODE_RCTRL, true);
    Key(SDL_SCANCODE_RCTRL, false);
    Key(SDL_SCANCODE_F10, true);
    auto got = Take({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN});
    // In lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 24 the extended
    // flag, bit 30 the previous state and bit 31 the release. For A, 0x001E0001 is scan code 0x1E
    // with count 1; a repeat adds bit 30 to give 0x401E0001, and the release adds bits 30 and 31
    // to give 0xC01E0001. The right arrow's 0x014D has the extended bit plus 0x4D. F10 arrives as
    // a system key even without Alt.
    const std::vector<Seen> want = {
        {WM_KEYDOWN, 'A', 0x001E0001},
        {WM_KEYDOWN, 'A', 0x401E0001},
        {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)},
        {WM_KEYDOWN, VK_RIGHT, 0x014D0001},
        {WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC11D0001u)},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << i;
        // Only the low 32 bits are compared, so the sign extension of a release's bit 31 in a
        // wider LPARAM makes no difference.
        EXPECT_EQ(static_cast<DWORD>(got[i].lParam), static_cast<DWORD>(want[i].lParam)) << i;
    }
    // The key state follows the retrieved messages: the arrow is still held.
    EXPECT_NE(GetKeyState(VK_RIGHT) & 0x8000, 0);
    EXPECT_EQ(GetKeyState('A') & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_RCONTROL) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_RIGHT) & 0x8000, 0);
}

// Wheel messages differ from button messages in giving the position in screen coordinates, which
// is why origin_ is added to the expected values.
TEST_F(UserSdlInput, WheelUpAndDownGiveSignedNotchesAndScreenPosition)
{
    // The wheel events pushed below are given no position, so the expected one comes from this
    // motion.
    Motion(7, 9);
    for (int notches : {1, -1, 2}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(sdl_);
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }
    auto got = Take({WM_MOUSEWHEEL});
    ASSERT_EQ(got.size(), 3u);
    // One notch is 120, signed, and several notches in one event come as a single message: 2 gives
    // 240.
    const int deltas[] = {120, -120, 240};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[i].wParam), deltas[i]);
        EXPECT_EQ(GET_KEYSTATE_WPARAM(got[i].wParam), 0);
        EXPECT_EQ(GET_X_LPARAM(got[i].lParam), origin_.x + 7);
        EXPECT_EQ(GET_Y_LPARAM(got[i].lParam), origin_.y + 9);
    }
}

TEST_F(UserSdlInput, TypedTextArrivesAsUtf16Characters)
{
    // Each UTF-16 unit must come as its own WM_CHAR. For the surrogate pair, 0x1D11E less 0x10000
    // is 0xD11E; its upper ten bits, 0x34, added to 0xD800 give 0xD834, and its lower ten, 0x11E,
    // added to 0xDC00 give 0xDD1E.
    struct Case {
        const char* utf8;
        std::vector<WPARAM> units;
    } cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9", {0x00E9}},                  // e acute
        {"\xED\x95\x9C", {0xD55C}},              // a Hangul syllable
        {"\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},  // outside the basic plane: a surrogate pair
        {"x\xE4\xB8\xAD", {'x', 0x4E2D}},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdl_);
        // The event holds the text in a fixed array, so the copy is cut to its size and keeps its
        // terminator.
        SDL_strlcpy(e.text.text, c.utf8, sizeof(e.text.text));
        Push(e);
        auto got = Take({WM_CHAR});
        ASSERT_EQ(got.size(), c.units.size()) << c.utf8;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].wParam, c.units[i]) << c.utf8;
    }
    // Keys of control characters make their own WM_CHAR through TranslateMessage.
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_RETURN, true);
    auto got = Take({WM_CHAR});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 8u);
    EXPECT_EQ(got[1].wParam, 13u);
}

TEST_F(UserSdlInput, AltF4AndCloseButtonCloseOnlyWhileTheCloseItemIsEnabled)
{
    // With the item greyed, both ways of closing still produce WM_SYSCOMMAND, but the default
    // procedure must not go on to WM_CLOSE. The four messages are Alt down, F4 down, and one close
    // command each from Alt+F4 and the close button.
    EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_F4, true);
    Key(SDL_SCANCODE_F4, false);
    Key(SDL_SCANCODE_LALT, false);
    Window(SDL_WINDOWEVENT_CLOSE);
    auto got = Take({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(VK_F4));
    // Bit 29 of a key message's lParam is set while Alt is down.
    EXPECT_NE(got[1].lParam & (1 << 29), 0) << "Alt is held";
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(got[2].wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(got[3].message, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_TRUE(IsWindow(hwnd_));

    EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    Window(SDL_WINDOWEVENT_CLOSE);
    got = Take({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
    // The three are nested: handling the close command sends WM_CLOSE, whose default handling
    // destroys the window and so sends WM_DESTROY.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(UserSdlInput, FocusResizeMinimiseAndExposeBecomeWindowMessages)
{
    // The window must be active first, or losing the focus would have nothing to change. The
    // messages of this activation are cleared before the event is pushed.
    SetActiveWindow(hwnd_);
    g_seen.clear();
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    auto got = Take({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS});
    // When the focus is lost, the window is deactivated before the application is told, and the
    // keyboard focus goes last. When it is gained, the application is told first and the window
    // second.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(LOWORD(got[0].wParam), WA_INACTIVE);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_ACTIVATEAPP));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_KILLFOCUS));

    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    got = Take({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_ACTIVATEAPP));
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(LOWORD(got[1].wParam), WA_ACTIVE);
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(GetFocus(), hwnd_);

    // The low word of WM_SIZE's lParam is the width and the high word the height.
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    got = Take({WM_SIZE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(got[0].lParam, MAKELPARAM(800, 600));

    Window(SDL_WINDOWEVENT_MINIMIZED);
    got = Take({WM_SIZE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_TRUE(IsIconic(hwnd_));
    // Restoring carries no size in the event, so the 800 by 600 from before minimising must have
    // been kept.
    Window(SDL_WINDOWEVENT_RESTORED);
    got = Take({WM_SIZE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(800, 600));

    Window(SDL_WINDOWEVENT_EXPOSED);
    got = Take({WM_PAINT, WM_ERASEBKGND});
    ASSERT_GE(got.size(), 1u);
    // The erase is recorded last because it is sent while WM_PAINT is being handled. The total
    // isn't fixed, hence the check for at least one.
    EXPECT_EQ(got.back().message, static_cast<UINT>(WM_ERASEBKGND));
}

}  // namespace

namespace {

// Keeps the latest composition and the latest committed text. Returning true from OnCommit says
// that the sink took the text, so no WM_CHAR follows.
class RecordingIme : public platform::IImeSink {
public:
    std::u16string composition;
    std::u16string committed;
    void OnComposition(HWND, const std::u16string& text, int, int) override { composition = text; }
    bool OnCommit(HWND, const std::u16string& text) override
    {
        committed = text;
        return true;
    }
};

TEST_F(UserSdlInput, CompositionGoesToTheInputMethodSinkWhenOneIsInstalled)
{
    RecordingIme ime;
    platform::SetImeSink(&ime);
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = SDL_GetWindowID(sdl_);
    SDL_strlcpy(e.edit.text, "\xE3\x85\x8E", sizeof(e.edit.text));
    Push(e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = SDL_GetWindowID(sdl_);
    SDL_strlcpy(t.text.text, "\xED\x95\x9C", sizeof(t.text.text));
    Push(t);
    // The pushed events reach the sink only when Take pumps them, so the sink must stay installed
    // until after this call.
    auto got = Take({WM_CHAR});
    // The sink lives on this test's stack and must be removed before it goes out of scope.
    platform::SetImeSink(nullptr);
    EXPECT_EQ(ime.composition, u"\u314E");
    EXPECT_EQ(ime.committed, u"\uD55C");
    EXPECT_TRUE(got.empty()) << "the sink delivered the committed text itself";
}

TEST_F(UserSdlInput, TheSdlWindowFollowsSizeVisibilityTitleAndFullScreen)
{
    SetWindowTextA(hwnd_, "Ryvalt Online");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_), "Ryvalt Online");
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_, &w, &h);
    // The SDL window holds only the client area: 646 less 6 across and 509 less 29 down.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ShowWindow(hwnd_, SW_HIDE);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_SHOWN);
    ShowWindow(hwnd_, SW_SHOW);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_SHOWN);

    // Without a caption and covering the screen the window is full screen.
    SetWindowLongA(hwnd_, GWL_STYLE, GetWindowLongA(hwnd_, GWL_STYLE) & ~WS_CAPTION);
    // The size equals the screen given to SetDesktop in SetUp. SWP_FRAMECHANGED makes the style
    // change above count in the window's frame.
    SetWindowPos(hwnd_, nullptr, 0, 0, 1280, 1024, SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    SetWindowPos(hwnd_, nullptr, 10, 10, 800, 600, SWP_NOZORDER);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // With the caption still off, nothing is taken from the outer size, so SDL gets the full 800
    // by 600.
    SDL_GetWindowSize(sdl_, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // A full-screen device takes the captioned window along.
    SetWindowLongA(hwnd_, GWL_STYLE, GetWindowLongA(hwnd_, GWL_STYLE) | WS_CAPTION);
    // Here the request alone decides: the window has its caption back and doesn't cover the
    // screen, yet goes full screen until the request is withdrawn.
    platform::SetWindowFullScreen(hwnd_, true);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    platform::SetWindowFullScreen(hwnd_, false);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace
