// Device input turned into queued messages with the packing of Windows:
// mouse messages with key flags and client coordinates, synthesised double
// clicks, the wheel, key messages with their repeat, scan code and state
// bits, typed text as WM_CHAR. Also the key state tables, cursors, the
// virtual-key map and the system metrics.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "user/desktopclose.h"
#include "user/internal.h"
#include "win32/codepage.h"

namespace platform::userimpl {

// These are called with g_lock held. It is a plain std::mutex, so code in the same scope must not
// call anything that takes it again.
HWND CurrentCaptureLocked();
HWND CurrentFocusLocked();
HWND CurrentActiveLocked();
RECT ScreenRectLocked();
RECT WorkAreaLocked();

namespace {

// In both tables bit 0x80 of an entry means the key is down, and bit 0x01 flips with each fresh
// press. A key event changes the device table at once, but this one only when its message passes
// through KeyStateOnRetrieve.
std::array<BYTE, 256> g_keyState{};    // as of the messages retrieved so far
std::array<BYTE, 256> g_asyncState{};  // as of the device
POINT g_cursorPos{};
HCURSOR g_cursor = nullptr;
// The cursor is visible while this is 0 or more.
int g_cursorCount = 0;

// The press that the next one is measured against. InputMouseButton fills it for a first press and
// clears valid once a pair is complete.
struct LastClick {
    HWND hwnd = nullptr;
    UINT downMessage = 0;
    DWORD time = 0;
    POINT pt;
    bool valid = false;
};
LastClick g_lastClick;

// Virtual key, set-1 scan code, extended flag: the US keyboard.
struct KeyScan {
    BYTE vk;
    BYTE scan;
    bool extended;
};
// Scan codes repeat here: 0x1D is Ctrl, left Ctrl and, with the extended flag, right Ctrl. No
// virtual key appears twice, so a search by key has one answer, while a search by scan code has to
// choose among entries.
constexpr KeyScan kKeyScans[] = {
    {VK_ESCAPE, 0x01, false},    {'1', 0x02, false},           {'2', 0x03, false},        {'3', 0x04, false},
    {'4', 0x05, false},          {'5', 0x06, false},           {'6', 0x07, false},        {'7', 0x08, false},
    {'8', 0x09, false},          {'9', 0x0A, false},           {'0', 0x0B, false},        {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false},  {VK_BACK, 0x0E, false},       {VK_TAB, 0x0F, false},     {'Q', 0x10, false},
    {'W', 0x11, false},          {'E', 0x12, false},           {'R', 0x13, false},        {'T', 0x14, false},
    {'Y', 0x15, false},          {'U', 0x16, false},           {'I', 0x17, false},        {'O', 0x18, false},
    {'P', 0x19, false},          {VK_OEM_4, 0x1A, false},      {VK_OEM_6, 0x1B, false},   {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false},   {VK_LCONTROL, 0x1D, false},   {'A', 0x1E, false},        {'S', 0x1F, false},
    {'D', 0x20, false},          {'F', 0x21, false},           {'G', 0x22, false},        {'H', 0x23, false},
    {'J', 0x24, false},          {'K', 0x25, false},           {'L', 0x26, false},        {VK_OEM_1, 0x27, false},
    {VK_OEM_7, 0x28, false},     {VK_OEM_3, 0x29, false},      {VK_SHIFT, 0x2A, false},   {VK_LSHIFT, 0x2A, false},
    {VK_OEM_5, 0x2B, false},     {'Z', 0x2C, false},           {'X', 0x2D, false},        {'C', 0x2E, false},
    {'V', 0x2F, false},          {'B', 0x30, false},           {'N', 0x31, false},        {'M', 0x32, false},
    {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false},   {VK_RSHIFT, 0x36, false},
    {VK_MULTIPLY, 0x37, false},  {VK_MENU, 0x38, false},       {VK_LMENU, 0x38, false},   {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false},   {VK_F1, 0x3B, false},         {VK_F2, 0x3C, false},      {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false},        {VK_F5, 0x3F, false},         {VK_F6, 0x40, false},      {VK_F7, 0x41, false},
    {VK_F8, 0x42, false},        {VK_F9, 0x43, false},         {VK_F10, 0x44, false},     {VK_NUMLOCK, 0x45, true},
    {VK_SCROLL, 0x46, false},    {VK_NUMPAD7, 0x47, false},    {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_SUBTRACT, 0x4A, false},  {VK_NUMPAD4, 0x4B, false},    {VK_NUMPAD5, 0x4C, false}, {VK_NUMPAD6, 0x4D, false},
    {VK_ADD, 0x4E, false},       {VK_NUMPAD1, 0x4F, false},    {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false},
    {VK_NUMPAD0, 0x52, false},   {VK_DECIMAL, 0x53, false},    {VK_OEM_102, 0x56, false}, {VK_F11, 0x57, false},
    {VK_F12, 0x58, false},       {VK_RCONTROL, 0x1D, true},    {VK_DIVIDE, 0x35, true},   {VK_SNAPSHOT, 0x37, true},
    {VK_RMENU, 0x38, true},      {VK_PAUSE, 0x45, false},      {VK_HOME, 0x47, true},     {VK_UP, 0x48, true},
    {VK_PRIOR, 0x49, true},      {VK_LEFT, 0x4B, true},        {VK_RIGHT, 0x4D, true},    {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true},       {VK_NEXT, 0x51, true},        {VK_INSERT, 0x52, true},   {VK_DELETE, 0x53, true},
    {VK_LWIN, 0x5B, true},       {VK_RWIN, 0x5C, true},        {VK_APPS, 0x5D, true},
};

// Shift and Control are read from their generic entries, so the table passed in must have been
// kept by SetKeyWithSides, which updates those from the left and right keys.
UINT MkFlags(const std::array<BYTE, 256>& state)
{
    UINT f = 0;
    if (state[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (state[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (state[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (state[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (state[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

void SetKey(std::array<BYTE, 256>& state, int vk, bool down)
{
    if (vk < 0 || vk > 255) return;
    // The test of 0x80 keeps auto-repeat from flipping the toggle. An entry at 0x00 goes to 0x81
    // on the press, stays 0x81 on repeats, falls to 0x01 on release, and the next press gives
    // 0x80.
    if (down && !(state[vk] & 0x80)) state[vk] ^= 0x01;  // toggled on each press
    state[vk] = static_cast<BYTE>(down ? (state[vk] | 0x80) : (state[vk] & ~0x80));
}

// The generic modifier keys follow their left and right keys.
void SetKeyWithSides(std::array<BYTE, 256>& state, int vk, bool down)
{
    SetKey(state, vk, down);
    auto generic = [&](int g, int l, int r) {
        // Works on the sided entries just stored above, so with both Shift keys held, letting go
        // of the left one leaves VK_SHIFT down until the right one is up too.
        if (vk == l || vk == r) SetKey(state, g, (state[l] & 0x80) || (state[r] & 0x80));
    };
    generic(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    generic(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    generic(VK_MENU, VK_LMENU, VK_RMENU);
}

// The side of a generic modifier from its scan code and extended flag.
int SidedKey(UINT vk, UINT scan, bool extended)
{
    switch (vk) {
    // Neither Shift key is extended, so the scan code 0x36 marks the right one. The two Ctrl keys
    // share a scan code, as do the two Alt keys, and only the extended flag separates them.
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return static_cast<int>(vk);
    }
}

// The deepest visible, enabled child of a top-level window under a screen point.
HWND ChildFromPointLocked(HWND top, POINT screen)
{
    HWND best = top;
    // Each pass goes down one level: a hit becomes the parent to search under and the walk over
    // the map starts again. A pass without a hit ends the loop, so the result is the top window
    // itself when no child qualifies.
    for (bool found = true; found;) {
        found = false;
        for (auto& [h, w] : g_windows) {
            if (w->parent != best || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying) continue;
            RECT r = w->rect;
            if (Window* p = FindLocked(w->parent)) {
                RECT pc = ClientScreenLocked(*p);
                // A child's rectangle is relative to its parent's client area, so it is moved to
                // the screen before the test: left 10 in a client area that starts at 200 is
                // compared as 210.
                OffsetRect(&r, pc.left, pc.top);
            }
            if (PtInRect(&r, screen)) {
                best = h;
                found = true;
                break;
            }
        }
    }
    return best;
}

// time: when the device gave the input (0: now).
void QueueInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool coalesce = false, DWORD time = 0)
{
    // The caller holds g_lock. Input for a window that no longer exists is dropped; otherwise it
    // goes to the queue of the window's own thread, whichever thread is calling.
    Window* w = FindLocked(hwnd);
    if (!w) return;
    Queue& q = QueueLocked(w->thread);
    MSG m = MakeMessage(hwnd, message, wParam, lParam);
    m.pt = g_cursorPos;
    if (time != 0) m.time = time;
    // Only the newest entry is compared, so moves never merge across a click or a key: two moves
    // in a row become one with the later position, but move, press, move stays three messages. A
    // change of the key flags in wParam also keeps moves apart.
    if (coalesce && !q.input.empty()) {
        MSG& last = q.input.back();
        if (last.message == message && last.hwnd == hwnd && last.wParam == wParam) {
            // Replaced in place without a wake-up, as the queue was already not empty.
            last = m;
            return;
        }
    }
    q.input.push_back(m);
    q.cv.notify_all();
}

LPARAM ClientLParamLocked(HWND hwnd, POINT screen)
{
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    RECT c = ClientScreenLocked(*w);
    // The result can be negative when a captured mouse is left of or above the client area: screen
    // x 95 with the client area at 100 gives -5, stored as 0xFFFB in the low word. Readers must
    // take the words as signed.
    return MAKELPARAM(screen.x - c.left, screen.y - c.top);
}

HWND KeyTargetLocked()
{
    HWND f = CurrentFocusLocked();
    // Without a focus window the active window gets the keys. The result is null when there is
    // neither, and callers must check for that.
    return f ? f : CurrentActiveLocked();
}

}  // namespace

// Brings g_keyState forward by one message, so that GetKeyState answers for the moment of the
// message being handled and not for what the device has done since.
void KeyStateOnRetrieve(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        const UINT scan = (static_cast<UINT>(msg.lParam) >> 16) & 0xFF;
        const bool ext = (msg.lParam >> 24) & 1;
        const int vk = static_cast<int>(msg.wParam & 0xFF);
        // InputKey leaves the virtual key as it was given, often a generic modifier, so the side
        // is recovered from the lParam: VK_SHIFT with scan code 0x36 sets VK_RSHIFT, and through
        // it VK_SHIFT.
        const int sided = SidedKey(static_cast<UINT>(vk), scan, ext);
        if (sided != vk)
            SetKeyWithSides(g_keyState, sided, down);
        else
            SetKey(g_keyState, vk, down);
        break;
    }
    default:
        // Button state comes from the flags packed into the message, so a button released on the
        // device since then still counts as down while its earlier message is handled. Wheel
        // messages leave the table alone.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL) {
            const UINT f = static_cast<UINT>(msg.wParam);
            SetKey(g_keyState, VK_LBUTTON, f & MK_LBUTTON);
            SetKey(g_keyState, VK_RBUTTON, f & MK_RBUTTON);
            SetKey(g_keyState, VK_MBUTTON, f & MK_MBUTTON);
        }
        break;
    }
}

void ResetInput()
{
    g_keyState.fill(0);
    g_asyncState.fill(0);
    g_cursorPos = POINT{};
    g_cursor = nullptr;
    g_cursorCount = 0;
    g_lastClick = LastClick{};
}

}  // namespace platform::userimpl

using namespace platform::userimpl;

namespace platform {

// Changes the device table and queues nothing, so GetAsyncKeyState sees the change while
// GetKeyState does not.
void SetAsyncKeyDown(int vk, bool down)
{
    std::lock_guard lock(g_lock);
    SetKeyWithSides(g_asyncState, vk, down);
}

UINT ScanCodeOfVirtualKey(UINT vk, bool* extended)
{
    for (const KeyScan& k : kKeyScans) {
        if (k.vk == vk) {
            if (extended) *extended = k.extended;
            return k.scan;
        }
    }
    // Written on a miss too, so the caller's variable never keeps an old value. The result 0 means
    // that the key is not in the table.
    if (extended) *extended = false;
    return 0;
}

void InputMouseMove(HWND hwnd, POINT screen)
{
    HWND target;
    bool captured;
    {
        std::lock_guard lock(g_lock);
        g_cursorPos = screen;
        HWND cap = CurrentCaptureLocked();
        captured = cap != nullptr;
        target = cap ? cap : ChildFromPointLocked(hwnd, screen);
        if (!FindLocked(target)) return;
    }
    // Sent with g_lock released, because the window procedure may call functions that take it,
    // such as SetCursor. A captured mouse gets no WM_SETCURSOR, so the capturing window keeps its
    // cursor.
    if (!captured)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    std::lock_guard lock(g_lock);
    // The handler may have destroyed the target; QueueInput looks it up again and then drops the
    // move. Coalescing keeps a slow reader from facing a long run of stale positions.
    QueueInput(target, WM_MOUSEMOVE, MkFlags(g_asyncState), ClientLParamLocked(target, screen), true);
}

void InputMouseButton(HWND hwnd, MouseButton button, bool down, POINT screen)
{
    InputMouseButton(hwnd, button, down, screen, Now());
}

void InputMouseButton(HWND hwnd, MouseButton button, bool down, POINT screen, DWORD time)
{
    // The button's enumerator value indexes both arrays, so their order must match each other and
    // the enumeration.
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int b = static_cast<int>(button);
    HWND target, top;
    bool captured;
    {
        std::lock_guard lock(g_lock);
        g_cursorPos = screen;
        // Stored before the flags are packed at the end, so a press carries its own MK_ flag and a
        // release does not.
        SetKey(g_asyncState, kVk[b], down);
        HWND cap = CurrentCaptureLocked();
        captured = cap != nullptr;
        target = cap ? cap : ChildFromPointLocked(hwnd, screen);
        if (!FindLocked(target)) return;
        top = TopLevelLocked(target);
    }
    // A press activates the top-level window before the click is queued; a release activates
    // nothing.
    if (down && top != GetActiveWindow()) SetActiveWindow(top);
    // Each button's messages are numbered down, up, double click: 0x0201, 0x0202 and 0x0203 for
    // the left one. Hence the 1 added here and the 2 added below.
    UINT message = down ? kDown[b] : kDown[b] + 1;
    if (!captured) SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
    std::lock_guard lock(g_lock);
    // Looked up again because activation and WM_SETCURSOR ran with the lock released, and the
    // window may be gone by now.
    Window* w = FindLocked(target);
    if (!w) return;
    if (down) {
        // A second press of the same button on the same window, soon enough
        // and near enough to the first, is a double click when the class asks
        // for it. Soon enough by the presses' own times: two presses handled
        // apart by a long frame were still given together.
        const LastClick& lc = g_lastClick;
        // Both metrics are 4, so a press may lie up to 2 pixels away on each axis. They are
        // answered without taking g_lock, which is held here; asking for a desktop size at this
        // point would lock it twice.
        const bool near = std::abs(screen.x - lc.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                          std::abs(screen.y - lc.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The times are unsigned, so the difference survives the wrap of the tick counter: 100
        // minus 0xFFFFFFF0 is 116, well within the 500 allowed.
        if ((w->classStyle & CS_DBLCLKS) && lc.valid && lc.hwnd == target && lc.downMessage == message &&
            time - lc.time <= GetDoubleClickTime() && near) {
            message += 2;
            // A completed pair is not a first press for the next one, so four quick clicks give
            // down, double, down, double.
            g_lastClick.valid = false;
        } else {
            g_lastClick = LastClick{target, message, time, screen, true};
        }
    }
    QueueInput(target, message, MkFlags(g_asyncState), ClientLParamLocked(target, screen), false, time);
}

void InputMouseWheel(HWND hwnd, int notches, POINT screen)
{
    std::lock_guard lock(g_lock);
    g_cursorPos = screen;
    // The wheel follows the keyboard focus and not the pointer; the window passed in serves only
    // when there is neither a focus nor an active window.
    HWND target = KeyTargetLocked();
    if (!target) target = hwnd;
    // The amount has to fit the signed high word of wParam. At 120 a notch, 300 notches would be
    // 36000, which is cut to 32767 instead of wrapping to a negative turn.
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    // Unlike the other mouse messages, this one carries screen coordinates.
    QueueInput(target, WM_MOUSEWHEEL, MAKEWPARAM(MkFlags(g_asyncState), static_cast<SHORT>(delta)),
               MAKELPARAM(screen.x, screen.y));
}

void InputKey(UINT vk, UINT scanCode, bool extended, bool down, bool repeat)
{
    InputKey(vk, scanCode, extended, down, repeat, Now());
}

void InputKey(UINT vk, UINT scanCode, bool extended, bool down, bool repeat, DWORD time)
{
    std::lock_guard lock(g_lock);
    const int sided = SidedKey(vk, scanCode, extended);
    // Both old states are read before the table changes. Releasing Alt clears VK_MENU, so only the
    // earlier value shows that the release belongs to a system key.
    const bool altBefore = (g_asyncState[VK_MENU] & 0x80) != 0;
    const bool wasDown = (g_asyncState[vk & 0xFF] & 0x80) != 0;
    SetKeyWithSides(g_asyncState, sided, down);
    const bool alt = (g_asyncState[VK_MENU] & 0x80) != 0;
    const bool ctrl = (g_asyncState[VK_CONTROL] & 0x80) != 0;
    HWND target = KeyTargetLocked();
    // The device table is already updated, so keys used while no window can take them are still
    // tracked.
    if (!target) return;
    // F10 is a system key by itself, other keys are while Alt is held without Ctrl. Ctrl with Alt
    // is left out because AltGr reports as that pair and its keys must arrive as ordinary ones.
    const bool sys = vk == VK_F10 || ((down ? alt : altBefore) && !ctrl);
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Builds the lParam: repeat count 1, scan code in bits 16 to 23, then the flags. For the A key
    // (scan code 0x1E) a first press gives 0x001E0001, a repeat 0x401E0001 and the release
    // 0xC01E0001.
    DWORD lp = 1u | ((scanCode & 0xFF) << 16);
    if (extended) lp |= 1u << 24;
    if (alt && !ctrl) lp |= 1u << 29;
    // Bit 30 says that the key was down before, which holds for every release by definition.
    if (down ? (repeat || wasDown) : true) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    QueueInput(target, message, vk, static_cast<LPARAM>(lp), false, time);
}

void InputText(const std::u16string& text)
{
    HWND target;
    {
        std::lock_guard lock(g_lock);
        target = KeyTargetLocked();
    }
    if (!target) return;
    // The sink is offered the whole text first, with the lock released, and a true result means
    // that it took the text, so no WM_CHAR follows.
    if (IImeSink* sink = GetImeSink())
        if (sink->OnCommit(target, text)) return;
    std::lock_guard lock(g_lock);
    // One message goes out for each UTF-16 unit, so a character above U+FFFF arrives as two:
    // U+1F600 comes as 0xD83D and then 0xDE00.
    for (char16_t unit : text) QueueInput(target, WM_CHAR, unit, 1);
}

void InputActivate(HWND hwnd, bool active)
{
    if (active) {
        // A minimised window is not activated.
        if (IsWindow(hwnd) && !IsIconic(hwnd)) SetActiveWindow(hwnd);
        return;
    }
    HWND top;
    {
        std::lock_guard lock(g_lock);
        top = TopLevelLocked(hwnd);
    }
    // Losing activation counts only for the window that is still active. If the gain of another
    // window was reported first, the late loss of this one must not clear it.
    if (top && GetActiveWindow() == top) SetActiveWindow(nullptr);
}

void InputClientRect(HWND hwnd, const RECT& clientScreen)
{
    RECT r = clientScreen;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w || w->parent) return;
        RECT in = FrameInsets(w->style, w->exStyle, w->menu != nullptr);
        // The desktop reports the client area, while the window keeps its outer rectangle, so the
        // frame is added around it. With insets of, say, 4 at the left and 27 at the top, a client
        // area at (100, 100) gives a window at (96, 73).
        r = RECT{r.left - in.left, r.top - in.top, r.right + in.right, r.bottom + in.bottom};
        // A minimised window keeps its rectangle, and the new one is only noted as the place to
        // restore to.
        if (w->iconic) {
            w->normal = r;
            return;
        }
        // An unchanged rectangle stops here, so a size that the program set itself and the desktop
        // reports back does not start another round of positioning.
        if (EqualRect(&r, &w->rect)) return;
    }
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void InputMinimized(HWND hwnd, bool minimized)
{
    // A report that matches the present state is ignored, which also ends the echo of a change
    // that the program made itself.
    if (!IsWindow(hwnd) || IsIconic(hwnd) == minimized) return;
    ShowWindow(hwnd, minimized ? SW_MINIMIZE : SW_RESTORE);
}

// No part is named, so the whole client area is marked for repainting, background included.
void InputExposed(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The close button's system command queues with the input, so that it keeps
// its place among the keys and clicks before it; its lParam says that the
// desktop asked.
void InputCloseRequest(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    QueueInput(hwnd, WM_SYSCOMMAND, SC_CLOSE, kCloseFromDesktop);
}

}  // namespace platform

SHORT GetKeyState(int vk)
{
    std::lock_guard lock(g_lock);
    if (vk < 0 || vk > 255) return 0;
    const BYTE s = g_keyState[vk];
    // A table entry of 0x81 becomes 0x8001, negative as a SHORT, so callers can test the sign for
    // down and the lowest bit for the toggle.
    return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    std::lock_guard lock(g_lock);
    if (vk < 0 || vk > 255) return 0;
    // Only down or up is reported; the toggle bit of the table is not passed on.
    return static_cast<SHORT>((g_asyncState[vk] & 0x80) ? 0x8000 : 0);
}

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC: return platform::ScanCodeOfVirtualKey(code, nullptr);
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        for (const KeyScan& k : kKeyScans) {
            // Extended keys share scan codes with the number pad and are passed over, so 0x48
            // gives VK_NUMPAD8 and not VK_UP.
            if (k.scan != code || k.extended) continue;
            // The generic and left modifiers have the same scan code, and the mapping type picks
            // one: 0x2A gives VK_SHIFT for the plain mapping and VK_LSHIFT for the extended one.
            if (mapType == MAPVK_VSC_TO_VK && (k.vk == VK_LSHIFT || k.vk == VK_LCONTROL || k.vk == VK_LMENU)) continue;
            if (mapType == MAPVK_VSC_TO_VK_EX && (k.vk == VK_SHIFT || k.vk == VK_CONTROL || k.vk == VK_MENU)) continue;
            return k.vk;
        }
        return 0;
    case MAPVK_VK_TO_CHAR:
        // The unshifted character of the key (letters in upper case), 0 for none.
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
        if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9) return '0' + (code - VK_NUMPAD0);
        switch (code) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return '\b';
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return ';';
        case VK_OEM_PLUS: return '=';
        case VK_OEM_COMMA: return ',';
        case VK_OEM_MINUS: return '-';
        case VK_OEM_PERIOD: return '.';
        case VK_OEM_2: return '/';
        case VK_OEM_3: return '`';
        case VK_OEM_4: return '[';
        case VK_OEM_5: return '\\';
        case VK_OEM_6: return ']';
        case VK_OEM_7: return '\'';
        case VK_OEM_102: return '\\';
        default: return 0;
        }
    default: return 0;
    }
}

UINT GetDoubleClickTime() { return 500; }

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR)
{
    // The sink is told before the key is processed, and the key goes on to the queue afterwards in
    // either case.
    if (platform::IImeSink* sink = platform::GetImeSink()) sink->OnInjectedKey(vk, flags);
    bool extended = (flags & KEYEVENTF_EXTENDEDKEY) != 0;
    UINT scanCode = scan;
    // Without a scan code, the table supplies both the code and the extended flag, replacing the
    // flag taken from the caller.
    if (!scanCode) scanCode = platform::ScanCodeOfVirtualKey(vk, &extended);
    const bool down = !(flags & KEYEVENTF_KEYUP);
    // Read before InputKey updates the device table, after which a press would always look held.
    const bool held = (GetAsyncKeyState(vk) & 0x8000) != 0;
    platform::InputKey(vk, scanCode, extended, down, down && held);
}

HKL GetKeyboardLayout(DWORD)
{
    if (platform::IImeSink* sink = platform::GetImeSink())
        if (HKL layout = sink->KeyboardLayout()) return layout;
    ULONG_PTR lang;
    // Without a layout from the sink, the language follows the ANSI code page, and US English
    // stands for any page not listed.
    switch (GetACP()) {
    case 949: lang = 0x0412; break;
    case 932: lang = 0x0411; break;
    case 936: lang = 0x0804; break;
    case 950: lang = 0x0404; break;
    default: lang = 0x0409; break;
    }
    // The language fills both words of the handle, so code page 949 gives 0x04120412.
    return reinterpret_cast<HKL>(lang | (lang << 16));
}

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return FALSE;
    std::lock_guard lock(g_lock);
    *pt = g_cursorPos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    {
        std::lock_guard lock(g_lock);
        g_cursorPos = POINT{x, y};
    }
    // The stored position is already set, so GetCursorPos agrees even without a backend. The call
    // is made outside the lock, since a backend that reports the move through InputMouseMove would
    // need it.
    if (auto* b = platform::GetWindowBackend()) b->WarpCursor(POINT{x, y});
    return TRUE;
}

// Standard cursors are fixed handles: the resource id in the low bits.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (instance) {
        // A cursor of a module's resources: found by its group entry. The
        // display shows it as the arrow.
        if (!FindResourceA(instance, name, RT_GROUP_CURSOR)) return nullptr;
        // The different high word keeps module cursors apart from the standard ones: id 5 becomes
        // 0x70010005, while the standard id 32512 (0x7F00) becomes 0x70007F00.
        return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x70010000u | id));
    }
    switch (id) {
    case 32512:
    case 32513:
    case 32514:
    case 32515:
    case 32646:
    case 32648:
    case 32649:
    case 32650: return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x70000000u | id));
    default: SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old;
    bool visible;
    {
        std::lock_guard lock(g_lock);
        old = g_cursor;
        g_cursor = cursor;
        visible = g_cursorCount >= 0;
    }
    // The backend hears only of a real change, and outside the lock. The visibility was copied
    // under the lock together with the swap, so the two belong to the same moment.
    if (old != cursor)
        if (auto* b = platform::GetWindowBackend()) b->CursorChanged(cursor, visible);
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard lock(g_lock);
    return g_cursor;
}

int ShowCursor(BOOL show)
{
    int count;
    HCURSOR cursor;
    bool changed;
    {
        std::lock_guard lock(g_lock);
        const bool before = g_cursorCount >= 0;
        g_cursorCount += show ? 1 : -1;
        count = g_cursorCount;
        cursor = g_cursor;
        // Only crossing between -1 and 0 changes what is seen: from 0 to -1 hides the cursor, from
        // -1 to -2 changes nothing, and two calls to show it are then needed to bring it back.
        changed = before != (g_cursorCount >= 0);
    }
    if (changed)
        if (auto* b = platform::GetWindowBackend()) b->CursorChanged(cursor, count >= 0);
    return count;
}

// The handles that LoadCursorA gives out are plain numbers with nothing allocated behind them, so
// there is nothing to free.
BOOL DestroyCursor(HCURSOR) { return TRUE; }

BOOL SystemParametersInfoA(UINT action, UINT /*param*/, void* data, UINT /*winIni*/)
{
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!data) return FALSE;
        std::lock_guard lock(g_lock);
        *static_cast<RECT*>(data) = WorkAreaLocked();
        return TRUE;
    }
    case SPI_SETWORKAREA: {
        if (!data) return FALSE;
        RECT screen;
        {
            std::lock_guard lock(g_lock);
            screen = ScreenRectLocked();
        }
        // The screen rectangle is passed back as it was, so only the work area changes. The lock
        // is released first because this call leaves the input code.
        platform::SetDesktop(screen, *static_cast<RECT*>(data));
        return TRUE;
    }
    case SPI_GETSHOWIMEUI:
        // The input method's own windows are shown.
        if (!data) return FALSE;
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    default: return FALSE;
    }
}

int GetSystemMetrics(int index)
{
    // The frame metrics are constants (the window code asks for them while
    // holding the window lock); only the desktop's size needs the lock.
    auto desktop = [](bool workArea) {
        std::lock_guard lock(g_lock);
        return workArea ? WorkAreaLocked() : ScreenRectLocked();
    };
    switch (index) {
    // One monitor is reported, so the virtual screen is the same as the screen.
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: {
        RECT screen = desktop(false);
        return screen.right - screen.left;
    }
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: {
        RECT screen = desktop(false);
        return screen.bottom - screen.top;
    }
    case SM_CXFULLSCREEN: {
        RECT work = desktop(true);
        return work.right - work.left;
    }
    case SM_CYFULLSCREEN: {
        RECT work = desktop(true);
        // The caption height is taken off, the same 23 as SM_CYCAPTION: a work area 1040 high
        // gives 1017. The two must change together.
        return work.bottom - work.top - 23;
    }
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CYMENU: return 20;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON:  // buttons are never swapped
    default: return 0;
    }
}
