// Windows without a display: classes, frame geometry, placement, showing and
// minimising, activation, the clipboard and the headless message box.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "test_support.h"
#include "user/backend.h"
#include "user/sdl_backend.h"
#include "user/winuser.h"
#include "win32/codepage.h"
#include "win32/msgbox.h"

namespace {

// Shared by LoggingProc, which appends to it, and Taken, which reads and empties it. It outlives a
// single test, so SetUp clears it after registering the class.
std::vector<MSG> g_log;
// Records the message before passing it on, so the default handling still takes place and messages
// that DefWindowProcA sends in turn land later in the log. The time and point fields of the entry
// stay zero.
LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    g_log.push_back(m);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives each test a 1024x768 desktop whose work area leaves out the bottom 40 pixels, and a
// freshly registered window class. A duplicate registration is refused, so the assertion in SetUp
// relies on TearDown having reset the window manager after the test before it.
class UserWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetDesktop(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 728});
        WNDCLASSEXA wc;
        wc.lpfnWndProc = LoggingProc;
        wc.lpszClassName = "Ryvalt Test Frame";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        g_log.clear();
    }
    void TearDown() override { platform::ResetWindowManagerForTests(); }

    // The outer rectangle is (10, 20) to (310, 220), which later expectations build on. The
    // default style lacks WS_VISIBLE, so a test that needs focus or activation must pass that
    // style or call ShowWindow.
    HWND Frame(DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, const char* title = "frame")
    {
        return CreateWindowExA(0, "Ryvalt Test Frame", title, style, 10, 20, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // Empties the whole log, not just the messages it returns. A second call for another message
    // therefore sees only what was sent after the first one, so a test must pick the one message
    // it wants from each step.
    std::vector<MSG> Taken(UINT message)
    {
        std::vector<MSG> out;
        for (const MSG& m : g_log)
            if (m.message == message) out.push_back(m);
        g_log.clear();
        return out;
    }
};

TEST_F(UserWindows, ClassRegistrationRefusesADuplicateAndIsFoundByName)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = LoggingProc;
    // Differs only in case from the name SetUp registered, so this counts as a duplicate.
    wc.lpszClassName = "RYVALT TEST FRAME";
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "class names compare without case";
    WNDCLASSEXA found;
    EXPECT_TRUE(GetClassInfoExA(nullptr, "ryvalt test frame", &found));
    EXPECT_EQ(found.lpfnWndProc, &LoggingProc);
    EXPECT_FALSE(GetClassInfoExA(nullptr, "Nothing", &found));
    EXPECT_EQ(CreateWindowExA(0, "Nothing", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

    HWND a = Frame(WS_CAPTION, "first");
    HWND b = Frame(WS_CAPTION, "second");
    EXPECT_EQ(FindWindowA("Ryvalt Test Frame", "first"), a);
    // A null title matches any window of the class; b was created after a and so lies above it.
    EXPECT_EQ(FindWindowA("Ryvalt Test Frame", nullptr), b) << "the topmost of the class";
    EXPECT_EQ(FindWindowA("Other", nullptr), nullptr);
}

TEST_F(UserWindows, FrameInsetsFollowTheStyle)
{
    // The differences from 0, 0, 800, 600 are the frame widths. A caption style takes 3 pixels at
    // each side and 3 + 23 = 26 at the top; the sizing frame makes that 4 and 27, a menu adds 20
    // at the top (46), and a bare popup has no frame at all.
    struct Case {
        DWORD style, exStyle;
        BOOL menu;
        RECT want;  // adjusted from {0, 0, 800, 600}
    } cases[] = {
        {0x00CA0000, 0, FALSE, {-3, -26, 803, 603}},  // caption, system menu, minimise box
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {-4, -27, 804, 604}},
        {WS_POPUP, 0, FALSE, {0, 0, 800, 600}},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, FALSE, {-3, -3, 803, 603}},
        {WS_CAPTION, 0, TRUE, {-3, -46, 803, 603}},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_TRUE(EqualRect(&r, &c.want))
            << std::hex << c.style << ": " << std::dec << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // The client rectangle of a window is what the adjustment added around.
    HWND h = Frame(0x00CA0000);
    // Runs the adjustment forwards and then checks it backwards. A 640x480 client area becomes
    // (-3, -26, 643, 483), an outer size of 646x509, and GetClientRect must give 640x480 again.
    RECT wr{0, 0, 640, 480};
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), FALSE, 0);
    SetWindowPos(h, nullptr, 50, 60, wr.right - wr.left, wr.bottom - wr.top, SWP_NOZORDER);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // With the window at (50, 60) the client origin is (50 + 3, 60 + 26) = (53, 86). The way back
    // takes the same offset off: (100, 100) becomes (47, 14).
    POINT p{0, 0};
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 53);
    EXPECT_EQ(p.y, 86);
    POINT back{100, 100};
    ScreenToClient(h, &back);
    EXPECT_EQ(back.x, 47);
    EXPECT_EQ(back.y, 14);
}

TEST_F(UserWindows, ShowMinimiseRestoreSendSizesAndKeepTheNormalPlacement)
{
    HWND h = Frame();
    ShowWindow(h, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_EQ(GetFocus(), h);
    // Drops the messages from showing the window, so that the count of WM_SIZE below belongs to
    // the minimising alone.
    g_log.clear();

    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    auto sizes = Taken(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "minimising the only window deactivates the application";
    RECT client;
    GetClientRect(h, &client);
    EXPECT_TRUE(IsRectEmpty(&client));
    WINDOWPLACEMENT wp;
    // The placement still reports the normal rectangle, left 10 and right 310, while the window
    // itself is minimised. That is what SW_RESTORE goes back to.
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    EXPECT_EQ(wp.rcNormalPosition.right, 310);

    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsIconic(h));
    sizes = Taken(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    // The client size of the 300x200 frame: 300 - 3 - 3 = 294 wide and 200 - 26 - 3 = 171 high.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(294, 171));
    EXPECT_EQ(GetActiveWindow(), h);

    // Shown minimised without activation: the activation stays where it is.
    HWND other = Frame(WS_CAPTION, "other");
    // The second window takes the activation first, so that minimising h afterwards can show that
    // it does not move it.
    ShowWindow(other, SW_SHOW);
    ShowWindow(h, SW_SHOWMINNOACTIVE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_EQ(GetActiveWindow(), other);

    // The normal position of a minimised window can be changed.
    wp.rcNormalPosition = RECT{100, 100, 500, 400};
    // The structure still holds SW_SHOWMINIMIZED from the earlier query. Changing it to
    // SW_SHOWNORMAL brings the window back at the new rectangle, which GetWindowRect can then
    // confirm.
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(h, &wp));
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.bottom, 400);
}

TEST_F(UserWindows, ZOrderActivationPopupsAndCapture)
{
    HWND a = Frame(WS_CAPTION | WS_VISIBLE, "a");
    HWND b = Frame(WS_CAPTION | WS_VISIBLE, "b");
    EXPECT_EQ(GetTopWindow(nullptr), b);
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
    // stacking order changes.
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);

    // An owned popup that was active is the owner's last active popup.
    HWND popup = CreateWindowExA(0, "Ryvalt Test Frame", "popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, a, nullptr,
                                 nullptr, nullptr);
    // For a window without WS_CHILD the parent argument names its owner, hence GW_OWNER gives a.
    EXPECT_EQ(GetWindow(popup, GW_OWNER), a);
    EXPECT_EQ(GetLastActivePopup(a), popup);
    // Bringing the owner to the front does not make it forget the popup. Once the popup is
    // destroyed, the owner itself is the answer.
    SetForegroundWindow(a);
    EXPECT_EQ(GetLastActivePopup(a), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetLastActivePopup(a), a);

    // SetCapture returns the previous holder, null at first and then a. The window that loses the
    // capture is told, so one WM_CAPTURECHANGED is expected, addressed to a; b has lost nothing at
    // that point.
    g_log.clear();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    auto changed = Taken(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, a);
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserWindows, ClipboardGivesUnicodeAndAnsiTextFromEitherFormat)
{
    HWND h = Frame();
    const std::u16string wide = u"caf\u00e9 \u00e0 1";
    ASSERT_TRUE(OpenClipboard(h));
    ASSERT_TRUE(EmptyClipboard());
    // The size counts the terminating zero, since the text formats carry no length of their own
    // and readers stop at the zero.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(WCHAR));
    std::memcpy(GlobalLock(mem), wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    GlobalUnlock(mem);
    // From here on the clipboard owns the memory, so the test does not free the handle.
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    ASSERT_TRUE(CloseClipboard());

    // Only Unicode text was stored, yet CF_TEXT is offered too: it is converted from the other
    // format. Asking for the format that was stored gives back the very handle put in.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(h));
    const auto* ansi = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi, "caf\xE9 \xE0 1");  // the active code page (1252 by default)
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), mem);

    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // The reverse direction. sizeof includes the terminating zero, so six bytes are stored, and
    // 0xEF must come out as U+00EF under the default code page.
    const char text[] = "na\xEFve";
    HGLOBAL m2 = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(GlobalLock(m2), text, sizeof(text));
    SetClipboardData(CF_TEXT, m2);
    const auto* u = static_cast<const WCHAR*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(std::u16string(u), u"na\u00efve");
    EmptyClipboard();
    CloseClipboard();
}

TEST(UserHeadlessMessageBox, PrintsTheTextAndReturnsAtOnce)
{
    // Whatever video driver runs, a headless one never shows a box: the
    // system backend's boxes print.
    ASSERT_TRUE(platform::InstallBackend(platform::Backend::System()));
    // The last argument 0 keeps a driver that is already chosen in the environment; offscreen is
    // used just when none is set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(platform::StartSdlBackend());
    ASSERT_FALSE(platform::SdlHasDisplay());
    // The expected answer is the first button of each set: OK, Yes and Retry. The icon flags
    // combined with the type must not change it.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONHAND, IDOK}, {MB_YESNO, IDYES}, {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY}};
    for (const Case& c : cases) {
        // The capture has to start before the call because the text is printed while MessageBoxA
        // runs. Each pass ends its own capture, so the output of one box cannot satisfy the checks
        // for the next.
        testing::internal::CaptureStderr();
        const int r = MessageBoxA(nullptr, "Failed to initialize 3D-system(5)", "Ryvalt Online", c.type);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.answer);
        EXPECT_NE(out.find("Failed to initialize 3D-system(5)"), std::string::npos) << out;
        EXPECT_NE(out.find("Ryvalt Online"), std::string::npos) << out;
    }
    platform::StopSdlBackend();
    platform::ResetWindowManagerForTests();
}

// A machine without X or Wayland and without a chosen driver still starts:
// the backend falls back to the offscreen driver and boxes go to the error
// stream.
TEST(UserHeadlessMessageBox, WithoutAnyDisplayTheBackendStartsHeadless)
{
    ASSERT_TRUE(platform::InstallBackend(platform::Backend::System()));
    const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names) {
        // The value is copied into a string before unsetenv, as the pointer from getenv may not
        // outlive the change. A variable that was unset is not saved and so stays unset
        // afterwards.
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
        unsetenv(n);
    }
    std::string error;
    const bool started = platform::StartSdlBackend(&error);
    // Restored before the assertion on the result: a failing ASSERT_TRUE leaves the function, and
    // later tests would otherwise run without these variables.
    for (const auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
    ASSERT_TRUE(started) << error;
    EXPECT_FALSE(platform::SdlHasDisplay());
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "no display here", "Ryvalt Online", MB_OK), IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no display here"), std::string::npos);
    platform::StopSdlBackend();
    platform::ResetWindowManagerForTests();
}

}  // namespace

namespace {

TEST_F(UserWindows, KeyMapCursorsAndKeyStateToggles)
{
    // A ch of 0 stands for keys that yield no character, such as F1, Shift and the arrows. Letters
    // map to their capitals, and the numeric pad's 3 to the same character as the digit.
    struct Case {
        UINT vk;
        UINT ch;
    } cases[] = {{'A', 'A'},          {'7', '7'},      {VK_NUMPAD3, '3'}, {VK_SPACE, ' '}, {VK_RETURN, 13},
                 {VK_OEM_COMMA, ','}, {VK_OEM_2, '/'}, {VK_F1, 0},        {VK_SHIFT, 0},   {VK_LEFT, 0}};
    for (const Case& c : cases) EXPECT_EQ(MapVirtualKeyA(c.vk, MAPVK_VK_TO_CHAR), c.ch) << c.vk;
    EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_VSC), 0x10u);
    EXPECT_EQ(MapVirtualKeyA(0x10, MAPVK_VSC_TO_VK), static_cast<UINT>('Q'));

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(arrow, wait);
    // Loading a system cursor again gives the same handle, so handles can be compared to tell
    // cursors apart. An unknown resource number gives null.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    // ShowCursor returns the new value of a counter that starts at 0. Two hides reach -2, and two
    // shows are needed to get back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);

    // Caps lock toggles with each press, as its key messages are read.
    HWND h = Frame(WS_CAPTION | WS_VISIBLE);
    ASSERT_EQ(GetFocus(), h);
    MSG msg;
    // The first press sets the low bit of the key state and the second clears it. The queue must
    // be drained before the check, because the state follows the messages as they are read; the
    // release has then been read too, so 0x8000 is clear.
    for (int press = 1; press <= 2; ++press) {
        platform::InputKey(VK_CAPITAL, 0x3A, false, true, false);
        platform::InputKey(VK_CAPITAL, 0x3A, false, false, false);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, press == 1 ? 1 : 0) << press;
        EXPECT_EQ(GetKeyState(VK_CAPITAL) & 0x8000, 0);
    }
    // Mouse moves to the same place wait as one message.
    platform::InputMouseMove(h, POINT{40, 50});
    platform::InputMouseMove(h, POINT{41, 50});
    int moves = 0;
    while (PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) ++moves;
    // The two moves are a pixel apart and neither had been read when the other came, so they count
    // as one message. The cursor position is that of the later move, x = 41.
    EXPECT_EQ(moves, 1);
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 41);
}

}  // namespace

namespace {

TEST_F(UserWindows, ChildWindowsTakeTheClicksOverThemInTheirOwnCoordinates)
{
    HWND frame = Frame(WS_POPUP | WS_VISIBLE);  // popup: client area = window, at (10, 20)
    HWND child = CreateWindowExA(0, "Ryvalt Test Frame", "child", WS_CHILD | WS_VISIBLE, 100, 50, 80, 60, frame,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), frame);
    EXPECT_EQ(GetParent(frame), nullptr);
    RECT r;
    // A child's position is relative to the parent's client area, so on screen it starts at (10 +
    // 100, 20 + 50) = (110, 70).
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    g_log.clear();
    SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    auto moves = Taken(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    // WM_MOVE reports the child's place in its parent's client coordinates, not on the screen.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(5, 6));

    // The child now covers (15, 26) to (95, 86) on screen. A click at (20, 30) hits it at (5, 4);
    // one at (100, 100) misses it and reaches the frame at (100 - 10, 100 - 20) = (90, 80).
    struct Case {
        POINT screen;
        HWND target;
        LPARAM lParam;
    } cases[] = {{{20, 30}, child, MAKELPARAM(5, 4)}, {{100, 100}, frame, MAKELPARAM(90, 80)}};
    for (const Case& c : cases) {
        // The input names the frame both times; finding the child under the point is left to the
        // window manager. The loop ends by draining the queue so that the next case finds only its
        // own button message.
        platform::InputMouseButton(frame, platform::MouseButton::Left, true, c.screen);
        platform::InputMouseButton(frame, platform::MouseButton::Left, false, c.screen);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, c.target);
        EXPECT_EQ(msg.lParam, c.lParam);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    DestroyWindow(frame);
    // Destroying the parent takes its children with it.
    EXPECT_FALSE(IsWindow(child));
}

}  // namespace

namespace {

TEST_F(UserWindows, SynthesisedKeyStrokesQueueLikeTheKeyboardsAndTheLayoutFollowsTheCodePage)
{
    HWND h = Frame(WS_CAPTION | WS_VISIBLE);
    ASSERT_EQ(GetFocus(), h);
    keybd_event(VK_PROCESSKEY, 0, 0, 0);
    keybd_event(VK_PROCESSKEY, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_RIGHT, 0, KEYEVENTF_EXTENDEDKEY, 0);
    MSG msg;
    std::vector<std::pair<UINT, WPARAM>> got;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        got.emplace_back(msg.message, msg.wParam);
        if (msg.wParam == VK_RIGHT) {
            // Repeat count 1 in the low word, scan code 0x4D above it, and bit 24 for the extended
            // key. The call passed 0 as the scan code, so 0x4D was derived from the virtual key.
            EXPECT_EQ(static_cast<DWORD>(msg.lParam), 0x014D0001u);
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_KEYDOWN, VK_PROCESSKEY}, {WM_KEYUP, VK_PROCESSKEY}, {WM_KEYDOWN, VK_RIGHT}}));
    struct Case {
        UINT codePage;
        WORD language;
    } cases[] = {{949, 0x0412}, {932, 0x0411}, {936, 0x0804}, {950, 0x0404}, {1252, 0x0409}};
    // The layout handle carries the language in both halves, so for 949 the low and the high word
    // are each 0x0412.
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetActiveCodePage(c.codePage));
        const auto layout = reinterpret_cast<ULONG_PTR>(GetKeyboardLayout(0));
        EXPECT_EQ(LOWORD(layout), c.language) << c.codePage;
        EXPECT_EQ(HIWORD(layout), c.language) << c.codePage;
    }
    // TearDown makes no call for the active code page, which the whole process shares, so the test
    // sets it back itself.
    platform::SetActiveCodePage(0);
}

}  // namespace

namespace {

TEST_F(UserWindows, PlacementOfTopLevelWindowsIsInWorkAreaCoordinates)
{
    // Replaces the desktop from SetUp; the origin of the work area is now 40 pixels below that of
    // the screen, which makes the two coordinate systems differ.
    platform::SetDesktop(RECT{0, 0, 1024, 768}, RECT{0, 40, 1024, 768});  // a task bar along the top
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 40);
    HWND h = Frame();
    SetWindowPos(h, nullptr, 100, 140, 300, 200, SWP_NOZORDER);
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    // Screen y 140 becomes 140 - 40 = 100 and the bottom 340 becomes 300, while x is unchanged.
    // Setting a placement adds the offset again, so a top of 0 ends up at 40 on the screen.
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    EXPECT_EQ(wp.rcNormalPosition.top, 100);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 300);
    wp.rcNormalPosition = RECT{0, 0, 300, 200};
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(h, &wp));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.top, 40) << "back in screen coordinates";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // The work area is 768 - 40 = 728 high, and the caption takes 23 of it.
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 728 - 23);
}

}  // namespace
