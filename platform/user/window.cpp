// Window classes and windows: creation and destruction, geometry, showing and
// minimising, activation, focus, capture, the system menu and the default
// window procedure.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>

#include "user/internal.h"

namespace platform::userimpl {

// Implements the Win32 window calls over tables held in memory, with an optional backend that
// mirrors top-level windows. The tables, the active window, the focus and the capture are shared
// under g_lock; messages and backend calls go out after the lock's scope has ended, because a
// window procedure may call back in or destroy the window. ShowWindow and SetWindowPos measure the
// client area before and after a change and report the difference through NotifyGeometry, then
// tell the backend. Activation runs through Activate, whose WM_ACTIVATE makes DefWindowProcA set
// the focus.
std::map<HWND, std::unique_ptr<Window>> g_windows;
// Topmost window first. CreateWindowExA enters a new window here only when it lacks WS_CHILD, so
// children are found through g_windows instead.
std::vector<HWND> g_zorder;

namespace {

// A registered class. The strings are owned here, and the name pointers inside wc are nulled on
// registration so that they can't outlive the caller's memory.
struct WindowClass {
    WNDCLASSEXA wc;
    std::string name;
    std::string menuName;
    ATOM atom = 0;
};

struct Menu {
    std::map<UINT, UINT> itemState;  // by command
};

std::vector<WindowClass> g_classes;
std::map<HMENU, Menu> g_menus;
// Windows and menus draw from this one counter, so no handle value stands for both. NewHandle adds
// 4 before use, which makes the first handle 0x10004.
std::uintptr_t g_nextHandle = 0x10000;
ATOM g_nextAtom = 0xC000;
// The screen and the work area hold these defaults until SetDesktop replaces them; maximising uses
// the work area, default sizes use the screen.
RECT g_screen{0, 0, 1920, 1080};
RECT g_work{0, 0, 1920, 1080};
// The active window is a top-level one or null, while the focus may lie on a child inside it.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// Remembers whether the application as a whole is active, so that WM_ACTIVATEAPP goes out on a
// change of that state and not when activation moves between its own windows.
bool g_appActive = false;
// These three pointers are atomic because they are read without g_lock.
std::atomic<IWindowBackend*> g_backend{nullptr};
std::atomic<CreateWindowHook> g_createHook{nullptr};
std::atomic<IImeSink*> g_imeSink{nullptr};

// Finds a class by atom or by name, ignoring case in names. The result points into g_classes, so
// it holds only under g_lock and until a class is added or removed.
WindowClass* FindClassLocked(LPCSTR name)
{
    if (!name) return nullptr;
    // A pointer value that fits in 16 bits is no string but the atom RegisterClassExA returned.
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& c : g_classes)
            if (c.atom == atom) return &c;
        return nullptr;
    }
    for (auto& c : g_classes)
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

// Takes no lock itself: its callers hold g_lock, which keeps two threads from drawing the same
// value.
HANDLE NewHandle()
{
    g_nextHandle += 4;
    return reinterpret_cast<HANDLE>(g_nextHandle);
}

// Goes by the style bit, whereas TopLevelLocked goes by the parent link.
bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageA(hwnd, message, wParam, lParam);
}

// Top-level windows of the calling thread, in z-order.
std::vector<HWND> TopLevelsOfThread(DWORD thread)
{
    // The result is a copy, so the caller can send messages while walking it even if a procedure
    // changes the z-order.
    std::lock_guard lock(g_lock);
    std::vector<HWND> out;
    for (HWND h : g_zorder) {
        Window* w = FindLocked(h);
        if (w && w->thread == thread && !w->destroying) out.push_back(h);
    }
    return out;
}

void SetFocusTo(HWND hwnd);

// Moves the activation to hwnd (a top-level window or null) with the
// messages Windows sends: deactivation first, then WM_ACTIVATEAPP when the
// application as a whole changes state, then the activation and the focus.
void Activate(HWND hwnd, bool byClick = false)
{
    HWND old;
    bool wasAppActive;
    {
        std::lock_guard lock(g_lock);
        // A child stands for the top-level window it lies in. An unknown handle becomes null here
        // and so acts as a deactivation.
        if (hwnd) hwnd = TopLevelLocked(hwnd);
        if (hwnd == g_active) return;
        old = g_active;
        wasAppActive = g_appActive;
        // The new state is stored before the first message goes out: a procedure that asks for the
        // active window gets the new one, and a nested call for the same window returns at once.
        g_active = hwnd;
        if (hwnd) {
            g_appActive = true;
            Window* w = FindLocked(hwnd);
            if (w && w->owner) {
                // The owner remembers the popup activated last, which GetLastActivePopup later
                // answers.
                if (Window* o = FindLocked(w->owner)) o->lastActivePopup = hwnd;
            }
        } else {
            g_appActive = false;
        }
    }
    const DWORD me = GetCurrentThreadId();
    // The old window may be gone by now. DestroyWindow moves the activation while its window is
    // still in the table, so a window being destroyed does get these messages.
    if (old && IsWindow(old)) {
        Send(old, WM_NCACTIVATE, FALSE);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (!hwnd) {
        // Without a window to activate, the application itself goes inactive, and the focus is
        // taken away as well.
        if (wasAppActive)
            for (HWND h : TopLevelsOfThread(me)) Send(h, WM_ACTIVATEAPP, FALSE, 0);
        SetFocusTo(nullptr);
        return;
    }
    if (!wasAppActive)
        for (HWND h : TopLevelsOfThread(me)) Send(h, WM_ACTIVATEAPP, TRUE, 0);
    Send(hwnd, WM_NCACTIVATE, TRUE);
    // No focus is set here: DefWindowProcA does that on WM_ACTIVATE, so a procedure that handles
    // the message without passing it on must set the focus itself.
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(byClick ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
         reinterpret_cast<LPARAM>(old));
}

// Moves the focus without touching the activation. The new value is stored before the messages, so
// GetFocus already answers it during WM_KILLFOCUS, and setting the same window again sends
// nothing.
void SetFocusTo(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard lock(g_lock);
        if (hwnd == g_focus) return;
        old = g_focus;
        g_focus = hwnd;
    }
    if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd));
    if (hwnd && IsWindow(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
}

// The next visible, not minimised top-level window after hwnd, to take the activation.
HWND NextActivatable(HWND hwnd)
{
    // The search begins at the top of the z-order and merely skips hwnd, so it yields the topmost
    // window that qualifies. Null makes Activate deactivate the application.
    std::lock_guard lock(g_lock);
    for (HWND h : g_zorder) {
        if (h == hwnd) continue;
        Window* w = FindLocked(h);
        if (w && (w->style & WS_VISIBLE) && !w->iconic && !w->destroying && !(w->style & WS_DISABLED)) return h;
    }
    return nullptr;
}

// Sends WM_SIZE and WM_MOVE for what changed between two states.
void NotifyGeometry(HWND hwnd, const RECT& beforeClient, const RECT& afterClient, UINT sizeKind, bool force = false)
{
    const LONG bw = beforeClient.right - beforeClient.left, bh = beforeClient.bottom - beforeClient.top;
    const LONG aw = afterClient.right - afterClient.left, ah = afterClient.bottom - afterClient.top;
    // Width goes in the low word and height in the high word: 1440 by 810 gives 0x032A05A0. With
    // force, the message goes out even for an unchanged size.
    if (force || bw != aw || bh != ah) Send(hwnd, WM_SIZE, sizeKind, MAKELPARAM(aw, ah));
    if (force || beforeClient.left != afterClient.left || beforeClient.top != afterClient.top) {
        // A child's position is relative to its parent's client area.
        POINT p{afterClient.left, afterClient.top};
        HWND parent;
        {
            std::lock_guard lock(g_lock);
            Window* w = FindLocked(hwnd);
            parent = w ? w->parent : nullptr;
        }
        // Both rectangles are in screen coordinates. With the parent's client area at (100, 50)
        // and the child's at (130, 90), WM_MOVE reports (30, 40).
        if (parent) ScreenToClient(parent, &p);
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
    }
}

RECT ClientScreenOf(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w ? ClientScreenLocked(*w) : RECT{};
}

// Minimised is tested first because a window minimised from the maximised state keeps its zoomed
// flag.
UINT SizeKindOf(HWND hwnd)
{
    if (IsIconic(hwnd)) return SIZE_MINIMIZED;
    if (IsZoomed(hwnd)) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

}  // namespace

// The pointer holds only under g_lock, as DestroyWindow erases the entry. No window has a null
// handle, so null finds nothing, which ends the walks along the parent links.
Window* FindLocked(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// The widths between a window's outer edge and its client area. ClientScreenLocked,
// AdjustWindowRectEx and maximising all build on it, so their results agree.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    RECT in{};
    LONG frame = 0;
    // The order matters: WS_CAPTION contains both WS_DLGFRAME and WS_BORDER, so a captioned window
    // must meet the dialog frame test before the thin border one.
    if (style & WS_THICKFRAME)
        frame = GetSystemMetrics(SM_CXSIZEFRAME);
    else if (style & WS_DLGFRAME)
        frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    else if (style & WS_BORDER)
        frame = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
    in.left = in.right = in.bottom = in.top = frame;
    // WS_CAPTION is two bits, so both must be set; a plain border alone has no caption. With a
    // frame of 4, a caption of 23 and a menu of 20, the top inset is 47.
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
    if (menu) in.top += GetSystemMetrics(SM_CYMENU);
    return in;
}

// The client area in screen coordinates. A child's rect is relative to its parent's client area,
// so the parents are resolved first by recursion: a frameless child at (10, 20) in a parent whose
// client area starts at (100, 50) starts at (110, 70).
RECT ClientScreenLocked(const Window& w)
{
    RECT in = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
    RECT r = w.rect;
    if (w.parent) {
        if (Window* p = FindLocked(w.parent)) {
            RECT pc = ClientScreenLocked(*p);
            OffsetRect(&r, pc.left, pc.top);
        }
    }
    RECT c{r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
    // A minimised window has an empty client area at its usual corner.
    if (w.iconic) c.right = c.left, c.bottom = c.top;
    // A window smaller than its own frame gets an empty client area, not one of negative size.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// Follows parent links up to the window without one. Owners are not followed, so an owned popup is
// its own top level; an unknown handle gives null.
HWND TopLevelLocked(HWND hwnd)
{
    for (Window* w = FindLocked(hwnd); w; w = FindLocked(w->parent)) {
        if (!w->parent) return w->handle;
    }
    return nullptr;
}

// Tells the backend that a top-level window changed and stays silent for children. The backend is
// called without the lock and gets just the handle.
void NotifyBackendChanged(HWND hwnd)
{
    IWindowBackend* b = g_backend.load();
    if (!b) return;
    bool top;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        top = w && IsTopLevel(*w);
    }
    if (top) b->WindowChanged(hwnd);
}

// Clears the references without sending messages; the caller holds g_lock.
void ForgetWindowState(HWND hwnd)
{
    if (g_active == hwnd) g_active = nullptr;
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_capture == hwnd) g_capture = nullptr;
}

// Drops the tables without sending messages. The handle and atom counters run on, so a handle kept
// from before can't match a window made later.
void ResetWindows()
{
    g_windows.clear();
    g_zorder.clear();
    g_classes.clear();
    g_menus.clear();
    g_active = g_focus = g_capture = nullptr;
    g_appActive = false;
    g_screen = RECT{0, 0, 1920, 1080};
    g_work = g_screen;
}

// These answer the bare state for callers that already hold g_lock.
HWND CurrentCaptureLocked() { return g_capture; }
HWND CurrentFocusLocked() { return g_focus; }
HWND CurrentActiveLocked() { return g_active; }
RECT ScreenRectLocked() { return g_screen; }
RECT WorkAreaLocked() { return g_work; }

}  // namespace platform::userimpl

using namespace platform::userimpl;
using platform::CreateWindowHook;
using platform::IWindowBackend;

namespace platform {

void SetWindowBackend(IWindowBackend* backend) { g_backend.store(backend); }
IWindowBackend* GetWindowBackend() { return g_backend.load(); }
void SetCreateWindowHook(CreateWindowHook hook) { g_createHook.store(hook); }
void SetImeSink(IImeSink* sink) { g_imeSink.store(sink); }
IImeSink* GetImeSink() { return g_imeSink.load(); }

void SetTextInputRect(HWND hwnd, const RECT& client)
{
    if (IWindowBackend* backend = GetWindowBackend()) backend->TextInputRectChanged(hwnd, client);
}

// Windows already maximised keep their rectangle; the new work area counts from the next change of
// state.
void SetDesktop(const RECT& screen, const RECT& workArea)
{
    std::lock_guard lock(g_lock);
    g_screen = screen;
    g_work = workArea;
}

WindowState GetWindowState(HWND hwnd)
{
    WindowState s;
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return s;
    s.exists = true;
    s.topLevel = IsTopLevel(*w);
    s.visible = (w->style & WS_VISIBLE) != 0;
    s.iconic = w->iconic;
    s.zoomed = w->zoomed;
    s.style = w->style;
    s.classStyle = w->classStyle;
    s.title = w->text;
    // A minimised window's client area is empty, so a copy is measured as if it stood at its
    // normal position. The window itself is left alone.
    if (w->iconic) {
        Window tmp = *w;
        tmp.iconic = false;
        tmp.rect = w->normal;
        s.client = ClientScreenLocked(tmp);
    } else {
        s.client = ClientScreenLocked(*w);
    }
    // A window counts as full-screen when flagged so, or when it has no caption and its rectangle
    // equals the screen's exactly.
    s.fullScreen =
        s.topLevel && (w->fullScreen || ((w->style & WS_CAPTION) != WS_CAPTION && EqualRect(&w->rect, &g_screen)));
    return s;
}

// Sets a flag and leaves the rectangle as it is. Setting the same value again doesn't reach the
// backend.
void SetWindowFullScreen(HWND hwnd, bool fullScreen)
{
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w || w->fullScreen == fullScreen) return;
        w->fullScreen = fullScreen;
    }
    NotifyBackendChanged(hwnd);
}

void ResetWindowManagerForTests()
{
    std::lock_guard lock(g_lock);
    ResetWindows();
    ResetQueues();
    ResetInput();
}

}  // namespace platform

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    // A name and a procedure are required: lookups compare the name, and messages need a procedure
    // to go to.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_lock);
    if (FindClassLocked(wc->lpszClassName)) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass c;
    c.wc = *wc;
    c.name = wc->lpszClassName;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c.menuName = wc->lpszMenuName;
    // The strings were copied above; the caller's pointers must not stay behind, as the caller may
    // free them.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    c.atom = g_nextAtom++;
    g_classes.push_back(std::move(c));
    return g_classes.back().atom;
}

BOOL GetClassInfoExA(HINSTANCE /*instance*/, LPCSTR className, WNDCLASSEXA* out)
{
    std::lock_guard lock(g_lock);
    WindowClass* c = FindClassLocked(className);
    if (!c) {
        SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    if (out) {
        *out = c->wc;
        // This pointer leads into the class table and is not a copy, so it must not be kept across
        // changes to the registered classes.
        out->lpszClassName = c->name.c_str();
    }
    return c->atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/)
{
    std::lock_guard lock(g_lock);
    WindowClass* c = FindClassLocked(className);
    if (!c) return FALSE;
    // Windows keep their class by name and not by pointer, so the names are compared to see
    // whether one still uses it.
    for (auto& [h, w] : g_windows)
        if (strcasecmp(w->className.c_str(), c->name.c_str()) == 0) return FALSE;  // still in use
    // The pointer's distance from the start of the vector is the index to erase.
    g_classes.erase(g_classes.begin() + (c - g_classes.data()));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Windows

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    HWND hwnd;
    CREATESTRUCTA cs;
    {
        std::lock_guard lock(g_lock);
        WindowClass* c = FindClassLocked(className);
        if (!c) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        // A child needs a living parent, since its position and visibility are worked out through
        // it.
        if ((style & WS_CHILD) && !FindLocked(parent)) {
            SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        // Overlapped windows always have a caption.
        if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
        auto w = std::make_unique<Window>();
        hwnd = static_cast<HWND>(NewHandle());
        w->handle = hwnd;
        w->className = c->name;
        w->classStyle = c->wc.style;
        w->classCursor = c->wc.hCursor;
        w->classBackground = c->wc.hbrBackground;
        w->proc = c->wc.lpfnWndProc;
        w->text = windowName ? windowName : "";
        // Visibility is held back so that the ShowWindow at the end sees a change from hidden to
        // shown, with its messages and activation. The CREATESTRUCT still carries the requested
        // style.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child the menu argument carries its control id; for other windows it is the
            // menu.
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else {
            // A child passed as owner is replaced by its top-level window.
            w->owner = parent ? TopLevelLocked(parent) : nullptr;
            w->menu = menu;
        }
        w->instance = instance;
        // A default x discards the y passed along with it, and a default width likewise replaces
        // the height.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            // Three quarters of the screen: 1920 by 1080 gives 1440 by 810.
            width = (g_screen.right - g_screen.left) * 3 / 4;
            height = (g_screen.bottom - g_screen.top) * 3 / 4;
        }
        w->rect = RECT{x, y, x + width, y + height};
        w->normal = w->rect;
        w->thread = GetCurrentThreadId();
        w->lastActivePopup = hwnd;
        QueueLocked(w->thread);
        g_windows[hwnd] = std::move(w);
        if (!(style & WS_CHILD)) g_zorder.insert(g_zorder.begin(), hwnd);
        cs.lpCreateParams = param;
        cs.hInstance = instance;
        cs.hMenu = menu;
        cs.hwndParent = parent;
        cs.cx = width;
        cs.cy = height;
        cs.x = x;
        cs.y = y;
        cs.style = static_cast<LONG>(style);
        cs.lpszName = windowName;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
    }
    // The hook runs before the first message, when the handle is already valid. The structure
    // lives on this stack frame, so neither the hook nor a procedure may keep its address.
    if (CreateWindowHook hook = g_createHook.load()) hook(hwnd, cs);
    // FALSE refuses the creation. The procedure may also have destroyed the window itself, in
    // which case DestroyWindow finds nothing and does nothing.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !IsWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // WM_CREATE refuses with -1, whereas 0 means success.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !IsWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client = ClientScreenOf(hwnd);
    // Passing the same rectangle twice with force reports the first size and position, though
    // nothing has changed yet.
    NotifyGeometry(hwnd, client, client, SIZE_RESTORED, true);
    // The backend hears of the window only after both creation messages succeeded. A refused
    // window still passes through DestroyWindow, so a backend must cope with WindowDestroyed for a
    // window it was never told about.
    if (!(style & WS_CHILD))
        if (IWindowBackend* b = g_backend.load()) b->WindowCreated(hwnd);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> children, owned;
    bool top;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        // The flag stops a second run when a procedure calls DestroyWindow again from one of the
        // messages below.
        if (!w || w->destroying) return FALSE;
        // A window can be destroyed only by the thread that created it, which is also the thread
        // whose queue is cleaned further down.
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        w->destroying = true;
        top = IsTopLevel(*w);
        // The handles are collected first because each nested DestroyWindow erases entries from
        // the map being walked.
        for (auto& [h, o] : g_windows) {
            if (o->parent == hwnd) children.push_back(h);
            if (o->owner == hwnd) owned.push_back(h);
        }
    }
    // Owned windows go before their owner gets any message about its own end.
    for (HWND h : owned) DestroyWindow(h);
    bool wasActive;
    {
        std::lock_guard lock(g_lock);
        wasActive = g_active == hwnd;
        // Clearing the bit directly hides the window without a WM_SHOWWINDOW; the backend then
        // sees it as hidden.
        if (Window* w = FindLocked(hwnd)) w->style &= ~WS_VISIBLE;
    }
    if (top)
        if (IWindowBackend* b = g_backend.load()) b->WindowChanged(hwnd);
    // The next window is activated while this one still exists, so the old one can receive its
    // deactivation messages.
    if (wasActive) Activate(NextActivatable(hwnd));
    {
        std::lock_guard lock(g_lock);
        if (g_capture == hwnd) g_capture = nullptr;
    }
    if (GetFocus() == hwnd) SetFocusTo(nullptr);
    // The parent hears WM_DESTROY while its children still exist, and WM_NCDESTROY after they are
    // gone. Procedures may rely on that order.
    Send(hwnd, WM_DESTROY);
    for (HWND h : children) DestroyWindow(h);
    Send(hwnd, WM_NCDESTROY);
    if (top)
        if (IWindowBackend* b = g_backend.load()) b->WindowDestroyed(hwnd);
    std::lock_guard lock(g_lock);
    // Cleared once more, because a procedure may have taken the focus, the capture or the
    // activation back during the messages above.
    ForgetWindowState(hwnd);
    std::erase(g_zorder, hwnd);
    // Timers and queued input for this window are dropped so that none is delivered to a handle
    // that no longer exists.
    if (Queue* q = FindQueueLocked(GetCurrentThreadId())) {
        std::erase_if(q->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
        std::erase_if(q->input, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
    // An owner whose last active popup is gone points to itself again, as it did when created.
    for (auto& [h, o] : g_windows)
        if (o->lastActivePopup == hwnd) o->lastActivePopup = h;
    // The system menu was made for this window and goes with it; a menu given by the caller stays
    // in the table for DestroyMenu.
    if (Window* w = FindLocked(hwnd))
        if (w->sysMenu) g_menus.erase(w->sysMenu);
    g_windows.erase(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    return FindLocked(hwnd) != nullptr;
}

// A child's parent; a popup's owner; nothing for other top-level windows.
HWND GetParent(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (w->parent) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    // All windows here belong to this one process, so its own id is the answer.
    if (processId) *processId = GetCurrentProcessId();
    return w->thread;
}

// Searches the top-level windows from the top down. A null argument matches anything; class names
// ignore case, while titles must match exactly.
HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    std::lock_guard lock(g_lock);
    WindowClass* c = className ? FindClassLocked(className) : nullptr;
    if (className && !c) return nullptr;
    for (HWND h : g_zorder) {
        Window* w = FindLocked(h);
        if (!w || w->destroying) continue;
        if (c && strcasecmp(w->className.c_str(), c->name.c_str()) != 0) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: with size 4 the name "Button" comes out as "But" and
    // the answer is 3.
    const int n = std::min<int>(size - 1, static_cast<int>(w->className.size()));
    std::memcpy(buffer, w->className.data(), n);
    buffer[n] = 0;
    return n;
}

// Stores the text directly and sends no WM_SETTEXT: DefWindowProcA handles that message by calling
// here, so sending it would recurse without end.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        w->text = text ? text : "";
    }
    NotifyBackendChanged(hwnd);
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // Cuts the text to size - 1 characters and terminates it, as GetClassNameA does.
    const int n = std::min<int>(size - 1, static_cast<int>(w->text.size()));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = 0;
    return n;
}

int GetWindowTextLengthA(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return 0;
    switch (index) {
    // The cast to LONG keeps the sign, so a style with the top bit set, such as WS_POPUP, comes
    // out negative.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    default: return 0;
    }
}

// Answers the previous value. Zero may mean a stored zero, an unknown index or a missing window.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    LONG_PTR old = 0;
    bool geometry = false;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return 0;
        switch (index) {
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // WS_VISIBLE is changed only by showing and hiding.
            w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
            geometry = true;
            break;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            geometry = true;
            break;
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Takes effect from the next lookup of the procedure. The old one is returned so that
            // a replacement can pass messages on to it through CallWindowProcA.
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            break;
        default: return 0;
        }
    }
    // A style change can alter the frame, but no WM_SIZE goes out here; SetWindowPos with
    // SWP_FRAMECHANGED sends it.
    if (geometry) NotifyBackendChanged(hwnd);
    return old;
}

// Narrows the value to LONG, so a pointer wider than that needs the LongPtr call.
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------
// Geometry

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    // The reverse of ClientScreenLocked: with insets of 4 and a top inset of 27, a client area (0,
    // 0, 640, 480) becomes (-4, -27, 644, 484).
    if (!rect) return FALSE;
    RECT in = FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !rect) return FALSE;
    if (w->iconic) {
        // Where Windows parks minimised windows.
        const LONG cw = 160, ch = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
        *rect = RECT{-32000, -32000, -32000 + cw, -32000 + ch};
        return TRUE;
    }
    // The stored rectangle of a child is relative to the parent's client area; the answer is in
    // screen coordinates.
    RECT r = w->rect;
    if (w->parent)
        if (Window* p = FindLocked(w->parent)) {
            RECT pc = ClientScreenLocked(*p);
            OffsetRect(&r, pc.left, pc.top);
        }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !rect) return FALSE;
    // Only the size is kept, as client coordinates start at (0, 0). A minimised window answers an
    // empty rectangle.
    RECT c = ClientScreenLocked(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !pt) return FALSE;
    RECT c = ClientScreenLocked(*w);
    pt->x += c.left;
    pt->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !pt) return FALSE;
    RECT c = ClientScreenLocked(*w);
    pt->x -= c.left;
    pt->y -= c.top;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    RECT before, after;
    bool show = false, hide = false, top;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        top = IsTopLevel(*w);
        // Measured before anything changes, so that NotifyGeometry can tell what to report.
        before = ClientScreenLocked(*w);
        // A minimised or maximised window keeps its shown rectangle; the new values go to the one
        // it returns to, so the size message comes with the restore.
        RECT& target = w->iconic || w->zoomed ? w->normal : w->rect;
        // Shifts the rectangle and keeps its size: (10, 10, 110, 60) moved to (50, 20) becomes
        // (50, 20, 150, 70).
        if (!(flags & SWP_NOMOVE)) OffsetRect(&target, x - target.left, y - target.top);
        if (!(flags & SWP_NOSIZE)) {
            target.right = target.left + std::max(0, cx);
            target.bottom = target.top + std::max(0, cy);
        }
        if (!(flags & SWP_NOZORDER) && top) {
            // The window is taken out before its new place is looked up, which prevents a
            // duplicate entry.
            std::erase(g_zorder, hwnd);
            if (insertAfter == HWND_BOTTOM) {
                g_zorder.push_back(hwnd);
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                g_zorder.insert(g_zorder.begin(), hwnd);
            } else {
                // The window goes directly behind insertAfter; a handle not in the list puts it on
                // top.
                auto it = std::find(g_zorder.begin(), g_zorder.end(), insertAfter);
                g_zorder.insert(it == g_zorder.end() ? g_zorder.begin() : it + 1, hwnd);
            }
        }
        after = ClientScreenLocked(*w);
        // Noted only when the visibility really changes, so the ShowWindow calls below don't run
        // for a state already reached.
        show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
        hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
    }
    // A changed frame (after a style change) reports the client size again.
    NotifyGeometry(hwnd, before, after, SizeKindOf(hwnd), (flags & SWP_FRAMECHANGED) != 0);
    // Visibility goes through ShowWindow so that the window gets WM_SHOWWINDOW and is marked for
    // painting.
    if (show) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (hide) ShowWindow(hwnd, SW_HIDE);
    if (top && !(flags & SWP_NOACTIVATE) && IsWindowVisible(hwnd) && !IsIconic(hwnd)) Activate(hwnd);
    // The backend is told last, once the position, visibility and activation have settled.
    NotifyBackendChanged(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL /*repaint*/)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w || !placement) return FALSE;
    placement->flags = 0;
    // Hidden wins over minimised, and minimised over maximised, since these states can hold at
    // once.
    placement->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE
                         : w->iconic              ? SW_SHOWMINIMIZED
                         : w->zoomed              ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // The normal position is the one the window returns to, not the one it has while minimised or
    // maximised.
    RECT r = (w->iconic || w->zoomed) ? w->normal : w->rect;
    // Top-level windows report the normal position in work-area coordinates.
    if (!w->parent && !(w->exStyle & WS_EX_TOOLWINDOW)) OffsetRect(&r, -g_work.left, -g_work.top);
    placement->rcNormalPosition = r;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!placement) return FALSE;
    bool apply;
    RECT r = placement->rcNormalPosition;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        // Undoes the shift GetWindowPlacement applies: with a work area starting at y 30, a stored
        // top of 100 means 130 on the screen.
        if (!w->parent && !(w->exStyle & WS_EX_TOOLWINDOW)) OffsetRect(&r, g_work.left, g_work.top);
        apply = !w->iconic && !w->zoomed;
        // A minimised or maximised window takes the rectangle as its restore position; the
        // ShowWindow below applies it if the command returns the window to normal.
        if (!apply) w->normal = r;
    }
    if (apply)
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

// Applies a show command in three steps: change the state under the lock, send the messages for
// what changed, then update the backend and the activation. The answer is the earlier visibility,
// not success.
BOOL ShowWindow(HWND hwnd, int command)
{
    bool wasVisible, wasIconic, wasZoomed, top, isActive;
    RECT before;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        wasIconic = w->iconic;
        wasZoomed = w->zoomed;
        top = IsTopLevel(*w);
        isActive = g_active == hwnd;
        before = ClientScreenLocked(*w);
    }
    auto setState = [&](bool visible, bool iconic, bool zoomed) {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return;
        if (visible)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
        if (iconic != w->iconic || zoomed != w->zoomed) {
            // The normal rectangle is saved only on leaving the normal state. Minimising a
            // maximised window would otherwise overwrite it with the maximised one.
            if (!w->iconic && !w->zoomed) w->normal = w->rect;
            if (!iconic && !zoomed) w->rect = w->normal;
            // The frame is pushed outside the work area so that the client area fills it exactly:
            // with insets of 4 and a top inset of 27, a 1920 by 1080 work area gives (-4, -27,
            // 1924, 1084).
            if (zoomed && !iconic) {
                RECT in = FrameInsets(w->style, w->exStyle, w->menu != nullptr);
                w->rect = RECT{g_work.left - in.left, g_work.top - in.top, g_work.right + in.right,
                               g_work.bottom + in.bottom};
            }
            w->iconic = iconic;
            w->zoomed = zoomed;
            if (iconic)
                w->style |= WS_MINIMIZE;
            else
                w->style &= ~WS_MINIMIZE;
            if (zoomed)
                w->style |= WS_MAXIMIZE;
            else
                w->style &= ~WS_MAXIMIZE;
        }
        // A window shown at full size must be painted anew; a minimised one has no client area to
        // paint.
        if (visible && !iconic) {
            w->invalid = true;
            w->erase = true;
        }
    };
    bool activate = false, deactivate = false;
    switch (command) {
    case SW_HIDE:
        // Hiding keeps the minimised and maximised flags, so SW_SHOW brings the window back as it
        // was.
        setState(false, wasIconic, wasZoomed);
        deactivate = isActive;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        // SW_RESTORE on a window minimised while maximised returns it to maximised; a second one
        // then makes it normal.
        setState(true, false, command == SW_RESTORE && wasIconic ? wasZoomed : false);
        activate = true;
        break;
    case SW_SHOW:
        setState(true, wasIconic, wasZoomed);
        activate = true;
        break;
    case SW_SHOWNA: setState(true, wasIconic, wasZoomed); break;
    case SW_SHOWNOACTIVATE: setState(true, false, false); break;
    case SW_SHOWMAXIMIZED:
        setState(true, false, true);
        activate = true;
        break;
    case SW_MINIMIZE:
        // The zoomed flag is kept under the minimised one for a later SW_RESTORE.
        setState(true, true, wasZoomed);
        deactivate = isActive;
        break;
    case SW_SHOWMINIMIZED:
        setState(true, true, wasZoomed);
        activate = true;
        break;
    case SW_SHOWMINNOACTIVE: setState(true, true, wasZoomed); break;
    // An unknown command changes nothing and sends nothing.
    default: return wasVisible;
    }
    const bool visibleNow = IsWindowVisible(hwnd);
    if (visibleNow != wasVisible) Send(hwnd, WM_SHOWWINDOW, visibleNow, 0);
    RECT after = ClientScreenOf(hwnd);
    // A change of state is reported even when the size is the same, because WM_SIZE also carries
    // the kind of state.
    if (IsIconic(hwnd) != wasIconic || IsZoomed(hwnd) != wasZoomed)
        NotifyGeometry(hwnd, before, after, SizeKindOf(hwnd), true);
    else
        NotifyGeometry(hwnd, before, after, SizeKindOf(hwnd));
    if (top) {
        // The backend learns the new state before the activation messages run.
        NotifyBackendChanged(hwnd);
        if (deactivate)
            Activate(NextActivatable(hwnd));
        else if (activate && visibleNow)
            Activate(hwnd);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    // A child is visible only if its whole chain of parents is visible too.
    for (Window* w = FindLocked(hwnd); w; w = FindLocked(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return FindLocked(hwnd) != nullptr;
}

BOOL IsIconic(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w && w->iconic;
}

BOOL IsZoomed(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w && w->zoomed;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // Nothing changed, so no message: disabling an already disabled window gives true on both
    // sides. The answer is whether the window was disabled before.
    if (wasDisabled == !enable) return wasDisabled;
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE);
    // A disabled window must not go on receiving keys.
    if (!enable && GetFocus() == hwnd) SetFocusTo(nullptr);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// The rectangle is ignored: the whole client area is marked, and BeginPaint reports all of it.
BOOL InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL erase)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->invalid = true;
    // A pending request to erase survives a later call that doesn't ask for it.
    w->erase = w->erase || erase;
    // Wakes a thread waiting on its queue so that it can notice the window to paint.
    if (Queue* q = FindQueueLocked(w->thread)) q->cv.notify_all();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* /*rect*/)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->invalid = false;
    w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool paint;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        paint = w->invalid && (w->style & WS_VISIBLE);
    }
    // Sent directly to the procedure, without waiting for the queue, and only when there is
    // something to paint.
    if (paint) Send(hwnd, WM_PAINT);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    bool erase;
    RECT client{};
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) return nullptr;
        erase = w->erase;
        // Both flags are cleared before the erase message, so an InvalidateRect made while
        // painting stays pending for another round.
        w->invalid = false;
        w->erase = false;
    }
    GetClientRect(hwnd, &client);
    // No device context exists; a non-null token stands for one.
    HDC dc = reinterpret_cast<HDC>(hwnd);
    const bool erased = erase && Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)) != 0;
    if (ps) {
        ps->hdc = dc;
        // Tells the painter to fill the background itself when an erase was asked for and
        // WM_ERASEBKGND answered zero.
        ps->fErase = erase && !erased;
        ps->rcPaint = client;
    }
    return dc;
}

// Nothing is left to do, as BeginPaint has already marked the window valid.
BOOL EndPaint(HWND /*hwnd*/, const PAINTSTRUCT* /*ps*/) { return TRUE; }

HWND GetTopWindow(HWND parent)
{
    std::lock_guard lock(g_lock);
    if (!parent) return g_zorder.empty() ? nullptr : g_zorder.front();
    // Children have no z-order list; the one with the lowest handle, the earliest created, is
    // answered.
    for (auto& [h, w] : g_windows)
        if (w->parent == parent) return h;
    return nullptr;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    switch (command) {
    case GW_OWNER: return w->owner;
    case GW_CHILD:
        for (auto& [h, o] : g_windows)
            if (o->parent == hwnd) return h;
        return nullptr;
    default: break;
    }
    // The commands below walk the z-order list and so apply to top-level windows alone.
    if (w->parent) return nullptr;
    auto it = std::find(g_zorder.begin(), g_zorder.end(), hwnd);
    if (it == g_zorder.end()) return nullptr;
    switch (command) {
    case GW_HWNDFIRST: return g_zorder.front();
    case GW_HWNDLAST: return g_zorder.back();
    case GW_HWNDNEXT: return it + 1 == g_zorder.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == g_zorder.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Activation, focus and capture

HWND GetActiveWindow()
{
    std::lock_guard lock(g_lock);
    return g_active;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    // Null is allowed and deactivates the application.
    Activate(hwnd);
    return old;
}

// The active window is also the foreground one; no other program's windows are known here.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd)) return FALSE;
    Activate(hwnd);
    return TRUE;
}

HWND GetLastActivePopup(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    Window* p = FindLocked(w->lastActivePopup);
    // A popup that is gone, hidden, disabled or being destroyed can't take the activation, so the
    // window itself is answered.
    if (!p || p->destroying || !(p->style & WS_VISIBLE) || (p->style & WS_DISABLED)) return hwnd;
    return w->lastActivePopup;
}

HWND GetFocus()
{
    std::lock_guard lock(g_lock);
    return g_focus;
}

HWND SetFocus(HWND hwnd)
{
    HWND old = GetFocus();
    if (hwnd) {
        if (!IsWindow(hwnd)) return nullptr;
        HWND top;
        {
            std::lock_guard lock(g_lock);
            top = TopLevelLocked(hwnd);
        }
        // The window around the new focus must be active first. Its WM_ACTIVATE may already have
        // put the focus on hwnd, and then nothing remains to be done.
        if (top != GetActiveWindow()) {
            Activate(top);
            if (GetFocus() == hwnd) return old;
        }
    }
    SetFocusTo(hwnd);
    return old;
}

HWND GetCapture()
{
    std::lock_guard lock(g_lock);
    return g_capture;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard lock(g_lock);
        if (hwnd && !FindLocked(hwnd)) return nullptr;
        old = g_capture;
        g_capture = hwnd;
    }
    // The new capture is stored before the loser is told, so GetCapture answers the new window
    // during the message.
    if (old && old != hwnd) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (IWindowBackend* b = g_backend.load()) b->CaptureChanged(hwnd);
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        std::lock_guard lock(g_lock);
        old = g_capture;
        g_capture = nullptr;
    }
    // Releasing when nothing is captured sends no message and leaves the backend alone.
    if (old) {
        Send(old, WM_CAPTURECHANGED, 0, 0);
        if (IWindowBackend* b = g_backend.load()) b->CaptureChanged(nullptr);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Menus

HMENU CreateMenu()
{
    std::lock_guard lock(g_lock);
    HMENU m = static_cast<HMENU>(NewHandle());
    // The lookup itself creates the entry. It starts without items, so EnableMenuItem answers -1
    // for it.
    g_menus[m];
    return m;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    // Reverting throws the changed copy away; the next call without revert builds a new one with
    // the commands enabled.
    if (revert) {
        if (w->sysMenu) g_menus.erase(w->sysMenu);
        w->sysMenu = nullptr;
        return nullptr;
    }
    if (!w->sysMenu) {
        w->sysMenu = static_cast<HMENU>(NewHandle());
        Menu& m = g_menus[w->sysMenu];
        for (UINT cmd : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
            m.itemState[cmd] = MF_ENABLED;
    }
    return w->sysMenu;
}

HMENU GetMenu(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    return w && !w->parent ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    RECT before, after;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w || w->parent) return FALSE;
        // The outer rectangle stays the same, so a menu takes its height from the client area:
        // with a menu of 20, a height of 480 becomes 460.
        before = ClientScreenLocked(*w);
        w->menu = menu;
        after = ClientScreenLocked(*w);
    }
    NotifyGeometry(hwnd, before, after, SizeKindOf(hwnd));
    NotifyBackendChanged(hwnd);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard lock(g_lock);
    return g_menus.erase(menu) ? TRUE : FALSE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(g_lock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || (flags & MF_BYPOSITION)) return static_cast<UINT>(-1);
    auto st = it->second.itemState.find(item);
    if (st == it->second.itemState.end()) return static_cast<UINT>(-1);
    // Answers the earlier state bits, or -1 above for an unknown menu or item. Items by position
    // are not supported.
    const UINT old = st->second & (MF_GRAYED | MF_DISABLED);
    st->second = flags & (MF_GRAYED | MF_DISABLED);
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(g_lock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || (flags & MF_BYPOSITION)) return static_cast<UINT>(-1);
    auto st = it->second.itemState.find(item);
    return st == it->second.itemState.end() ? static_cast<UINT>(-1) : st->second;
}

// ---------------------------------------------------------------------------
// The default window procedure

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_IME_CONTROL: {
        platform::IImeSink* sink = platform::GetImeSink();
        return sink ? sink->OnImeControl(hwnd, wParam, lParam) : 0;
    }
    case WM_SYSCOMMAND: {
        // The low four bits are the system's own and must be masked off before comparing: 0xF063
        // becomes 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: {
            bool allowed;
            {
                std::lock_guard lock(g_lock);
                Window* w = FindLocked(hwnd);
                if (!w) return 0;
                // Closing can be barred by the class style or by a greyed or disabled SC_CLOSE
                // item. A window whose system menu was never asked for has no such item to bar it.
                allowed = !(w->classStyle & CS_NOCLOSE);
                if (w->sysMenu) {
                    auto it = g_menus.find(w->sysMenu);
                    if (it != g_menus.end() && (it->second.itemState[SC_CLOSE] & (MF_GRAYED | MF_DISABLED)))
                        allowed = false;
                }
            }
            // Sent as WM_CLOSE and not destroyed outright, so that a procedure can ask first or
            // refuse.
            if (allowed) Send(hwnd, WM_CLOSE);
            return 0;
        }
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    }
    case WM_SYSKEYDOWN:
        // Bit 29 is set while Alt is held. The close command goes to the top-level window, since
        // the key may arrive at a focused child.
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            HWND top;
            {
                std::lock_guard lock(g_lock);
                top = TopLevelLocked(hwnd);
            }
            if (top) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint marks the window valid; without it the window would stay due for painting.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(hwnd);
        // Nothing is drawn here: the answer only says whether the class has a background brush,
        // which BeginPaint turns into fErase.
        return w && w->classBackground ? 1 : 0;
    }
    case WM_SETCURSOR: {
        HWND parent;
        HCURSOR cursor;
        {
            std::lock_guard lock(g_lock);
            Window* w = FindLocked(hwnd);
            if (!w) return FALSE;
            parent = w->parent;
            cursor = w->classCursor;
        }
        // The parent is asked first and may set the cursor itself; the class cursor is used only
        // over the client area.
        if (parent && Send(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT && cursor) {
            SetCursor(cursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_ACTIVATE:
        // The high word is set for a minimised window, which gets no focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            bool focusInside;
            {
                std::lock_guard lock(g_lock);
                // A child that already has the focus keeps it; setting it on the top-level window
                // would take it away.
                focusInside = g_focus && TopLevelLocked(g_focus) == hwnd;
            }
            if (!focusInside) SetFocusTo(hwnd);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        HWND parent;
        {
            std::lock_guard lock(g_lock);
            Window* w = FindLocked(hwnd);
            parent = w ? w->parent : nullptr;
        }
        // An unhandled wheel message climbs from child to parent until a procedure handles it or
        // no parent is left.
        return parent ? Send(parent, message, wParam, lParam) : 0;
    }
    case WM_IME_CHAR:
        // A character committed by the input method arrives as WM_CHAR.
        PostMessageA(hwnd, WM_CHAR, wParam, lParam);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_NCACTIVATE: return TRUE;
    case WM_GETTEXT: return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETTEXT: return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
    default: return 0;
    }
}
