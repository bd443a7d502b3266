// CWnd and CFrameWnd (declared in user/mfc_wnd.h) over the window manager.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "mfc/resource.h"
#include "user/backend.h"
#include "user/internal.h"

// Binds C++ objects to window handles and turns window messages into virtual calls. CreateEx
// announces the object to the creation hook, which attaches it while the window is being made;
// from then on AfxWndProc finds the object by handle and calls WindowProc, which goes through
// OnWndMsg to a handler or to the default procedure. Two handle maps under one lock separate
// objects bound by Attach from temporary wrappers made by FromHandle. The message being handled is
// kept per thread so that Default can pass it on. WM_NCDESTROY ends the binding, and a frame then
// deletes itself.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

namespace {

// Guards the three maps below. It is not recursive, so code holding it must not call
// FromHandlePermanent, Detach or anything else that takes it.
std::mutex g_mapLock;
// Objects bound by Attach. The map does not own them; Detach removes the entry.
std::map<HWND, CWnd*> g_permanent;
// Wrappers owned by this map, made by FromHandle for windows without a bound object. They go when
// the window is found dead or when Attach binds a real object.
std::map<HWND, std::unique_ptr<CWnd>> g_temporary;
std::map<HMENU, std::unique_ptr<CMenu>> g_menus;

// The object waiting for its window, per thread, so that creations on different threads cannot
// take each other's object.
thread_local CWnd* t_creating = nullptr;
// The message AfxWndProc is delivering on this thread, as Default will resend it.
thread_local MSG t_current{};

void CreateHook(HWND hwnd, const CREATESTRUCTA&)
{
    CWnd* wnd = t_creating;
    if (!wnd) return;
    // Cleared before attaching, so that child windows created while this one handles WM_CREATE are
    // not bound to the same object.
    t_creating = nullptr;
    wnd->Attach(hwnd);
}

// Drops temporary objects whose windows are gone.
void PurgeTemporaries()
{
    // Declared outside the locked block so the wrappers are destroyed after the lock is released.
    std::vector<std::unique_ptr<CWnd>> gone;
    {
        std::lock_guard lock(g_mapLock);
        for (auto it = g_temporary.begin(); it != g_temporary.end();) {
            if (IsWindow(it->first)) {
                ++it;
                continue;
            }
            // With a null handle ~CWnd skips both its map lookup and the destruction of a window.
            it->second->m_hWnd = nullptr;  // a temporary object never owns its window
            gone.push_back(std::move(it->second));
            it = g_temporary.erase(it);
        }
    }
}

}  // namespace

// Called by CWinApp's idle work and at exit.
void AfxPurgeTemporaryWindows() { PurgeTemporaries(); }

// The end of command routing: FALSE travels back through OnCommand and OnWndMsg, so an unclaimed
// WM_COMMAND reaches the default procedure.
BOOL CCmdTarget::OnCmdMsg(UINT, int, void*, void*) { return FALSE; }

// ---------------------------------------------------------------------------
// CMenu

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu) return nullptr;
    std::lock_guard lock(g_mapLock);
    // Indexing creates an empty slot for a new handle, so repeated calls with one handle answer
    // the same wrapper. The map owns it; callers must not delete it.
    auto& slot = g_menus[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

BOOL CMenu::DestroyMenu()
{
    const BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------
// Binding objects to windows

void AfxHookWindowCreate(CWnd* pWnd)
{
    static std::once_flag once;
    // The hook is installed once for the whole program, while the object it picks up is set per
    // thread on each call.
    std::call_once(once, [] { platform::SetCreateWindowHook(CreateHook); });
    t_creating = pWnd;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages for a window whose object is already detached, or was never bound, still get
    // default handling.
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    // Handlers may send messages that come back here before the outer one is finished. Saving and
    // restoring lets the outer handler call Default after such a nested call and still pass on its
    // own message.
    const MSG saved = t_current;
    t_current = MSG{};
    t_current.hwnd = hwnd;
    t_current.message = message;
    t_current.wParam = wParam;
    t_current.lParam = lParam;
    // The object may delete itself while handling WM_NCDESTROY.
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // Only locals and thread state are touched from here on, since wnd may no longer exist.
    t_current = saved;
    return result;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // The map check keeps temporary wrappers and the z-order constants such as wndTop, which hold
    // a handle without being bound to it, from destroying anything.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Destroyed with its window still alive: unbind first, so no message
        // reaches an object that is going away.
        HWND h = Detach();
        // The window outlives the binding for a moment, so its teardown messages go to the
        // procedure it had before Attach.
        if (m_pfnSuper) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    std::lock_guard lock(g_mapLock);
    auto it = g_permanent.find(hwnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    // This lookup takes and releases the lock itself, so it has to finish before the lock is taken
    // below.
    if (CWnd* p = FromHandlePermanent(hwnd)) return p;
    std::lock_guard lock(g_mapLock);
    // The wrapper belongs to the map and may vanish in the next idle purge after its window dies,
    // so callers should not keep the pointer.
    auto& slot = g_temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // An object holds one window at a time, and the check below gives a window one object; a
    // refused call changes neither binding.
    if (!hwnd || m_hWnd) return FALSE;
    {
        std::lock_guard lock(g_mapLock);
        if (g_permanent.count(hwnd)) return FALSE;
        g_permanent[hwnd] = this;
        auto t = g_temporary.find(hwnd);
        if (t != g_temporary.end()) {
            // The lock is held here, and ~CWnd would try to take it again through
            // FromHandlePermanent if the handle were still set. Pointers to this wrapper that
            // FromHandle gave out earlier become invalid.
            t->second->m_hWnd = nullptr;
            g_temporary.erase(t);
        }
    }
    m_hWnd = hwnd;
    // Take over the window's procedure; keep the class's own one for Default().
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // Windows of the library's own classes already have AfxWndProc. Storing that as m_pfnSuper
    // would make DefWindowProc call back into this object without end.
    if (proc != AfxWndProc) {
        m_pfnSuper = proc;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard lock(g_mapLock);
        auto it = g_permanent.find(h);
        // Only the object's own entry is removed, so calling this on a temporary wrapper leaves
        // the real binding alone. The window procedure is left as it is; ~CWnd restores it when
        // needed.
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

// ---------------------------------------------------------------------------
// Creation and destruction

namespace {

// Gives a window without a class the library's default class of that name,
// registering it on first use.
BOOL UseDefaultClass(CREATESTRUCTA& cs, const char* className, UINT style)
{
    // A class named by the caller or by an overriding PreCreateWindow is kept as it is. The style
    // passed in matters only when the class is registered for the first time.
    if (cs.lpszClass) return TRUE;
    WNDCLASSEXA wc;
    if (!GetClassInfoExA(nullptr, className, &wc)) {
        wc = WNDCLASSEXA{};
        wc.style = style;
        // Using AfxWndProc as the class procedure means Attach has nothing to replace and
        // m_pfnSuper stays null.
        wc.lpfnWndProc = AfxWndProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        if (!RegisterClassExA(&wc)) return FALSE;
    }
    cs.lpszClass = className;
    return TRUE;
}

}  // namespace

// An override may change any field of cs before the window is made; FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) { return UseDefaultClass(cs, "AfxWnd", CS_DBLCLKS); }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCTA cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // No window exists, so WM_NCDESTROY will never come to do this. A frame deletes itself
        // here, and the caller must not touch it after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Set immediately before the call so that no other window created on this thread, for instance
    // by an overridden PreCreateWindow, takes the object.
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // When the class was missing, nothing took the hook.
    if (t_creating == this) t_creating = nullptr;
    // A window refused in WM_CREATE has already been through WM_NCDESTROY,
    // which may have deleted this object.
    return hwnd != nullptr;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    // The rectangle's edges become a size: {10, 20, 110, 70} gives 100 by 50 at (10, 20). For a
    // child window the menu argument carries the control id.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(nID)), pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // WM_NCDESTROY is handled inside this call, so an object that deletes itself in PostNcDestroy
    // is gone when it returns.
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------------------
// Messages

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // FALSE from OnWndMsg means unhandled, and only then does the default procedure supply the
    // result; a handled message keeps what the handler answered.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window taken over from another class, such as a system control, keeps its original
    // behaviour through the procedure saved by Attach.
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Meaningful only while AfxWndProc is delivering a message on this thread. It resends the original
// values, so arguments changed by an override before calling the base handler have no effect on
// it.
LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

// The low word is the command id and the high word the notification code: 0x0001E141 gives id
// 0xE141 and code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr); }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        // Only bound objects are asked, innermost window first, and the first TRUE ends the walk.
        // The stop test comes afterwards, so hWndStop itself still gets its say.
        if (CWnd* w = FromHandlePermanent(h))
            if (w->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Handlers without a return value leave this at 0, the usual answer for a processed message.
    LRESULT r = 0;
    const UINT rep = LOWORD(lParam), keyFlags = HIWORD(lParam);
    const UINT mk = static_cast<UINT>(wParam);
    switch (message) {
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_QUERYENDSESSION: r = OnQueryEndSession(); break;
    case WM_ACTIVATEAPP: OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); break;
    case WM_ACTIVATE:
        // FromHandle gives handlers an object even for windows that have none bound, and null when
        // no other window is involved.
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0);
        break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCSTR>(lParam)); break;
    // The words are taken unsigned as width and height: 0x01E00280 gives 640 by 480. Positions, as
    // in WM_MOVE below, are signed, because a window can lie left of or above the origin.
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_SETCURSOR:
        r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_TIMER: OnTimer(wParam); break;
    case WM_ENTERMENULOOP: OnEnterMenuLoop(static_cast<BOOL>(wParam)); break;
    case WM_EXITMENULOOP: OnExitMenuLoop(static_cast<BOOL>(wParam)); break;
    case WM_ENTERSIZEMOVE: OnEnterSizeMove(); break;
    case WM_EXITSIZEMOVE: OnExitSizeMove(); break;
    case WM_CANCELMODE: OnCancelMode(); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam))); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), rep, keyFlags); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), rep, keyFlags); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wParam), rep, keyFlags); break;
    case WM_SYSKEYUP: OnSysKeyUp(static_cast<UINT>(wParam), rep, keyFlags); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), rep, keyFlags); break;
    case WM_MOUSEMOVE: OnMouseMove(mk, CPoint(lParam)); break;
    case WM_LBUTTONDOWN: OnLButtonDown(mk, CPoint(lParam)); break;
    case WM_LBUTTONUP: OnLButtonUp(mk, CPoint(lParam)); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(mk, CPoint(lParam)); break;
    case WM_RBUTTONDOWN: OnRButtonDown(mk, CPoint(lParam)); break;
    case WM_RBUTTONUP: OnRButtonUp(mk, CPoint(lParam)); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(mk, CPoint(lParam)); break;
    case WM_MBUTTONDOWN: OnMButtonDown(mk, CPoint(lParam)); break;
    case WM_MBUTTONUP: OnMButtonUp(mk, CPoint(lParam)); break;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk(mk, CPoint(lParam)); break;
    // The cast keeps the sign of the wheel movement: a high word of 0xFF88 is -120.
    case WM_MOUSEWHEEL: r = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam)); break;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); break;
    case WM_NCRBUTTONDOWN: OnNcRButtonDown(static_cast<UINT>(wParam), CPoint(lParam)); break;
    case WM_COMMAND:
        // Unlike the other cases, a command can be declined here, which sends it on to the default
        // procedure.
        if (!OnCommand(wParam, lParam)) return FALSE;
        break;
    default: return FALSE;
    }
    if (pResult) *pResult = r;
    return TRUE;
}

// The answer matters: -1 from WM_CREATE makes the window creation fail.
int CWnd::OnCreate(LPCREATESTRUCTA) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy()
{
    // The main window going away ends the application's message loop.
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd == this) {
            // Cleared before the object can go away, so idle work and message boxes no longer use
            // it. The quit code 0 becomes the wParam that ExitInstance answers.
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
    }
    // The order matters: Default still needs m_hWnd, Detach clears it, and PostNcDestroy comes
    // last because it may delete this object.
    Default();
    Detach();
    PostNcDestroy();
}

void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnEnterMenuLoop(BOOL) { Default(); }
void CWnd::OnExitMenuLoop(BOOL) { Default(); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }

// ---------------------------------------------------------------------------
// Operations

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// Wraps a z-order constant for SetWindowPos without registering it, so ~CWnd finds no binding and
// does nothing.
CWnd::CWnd(HWND placeInZOrder) { m_hWnd = placeInZOrder; }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

static BOOL ModifyLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, index));
    // Removal comes first, so a bit in both masks ends up set. Style 0x0C with 0x04 removed and
    // 0x01 added becomes 0x09.
    const DWORD changed = (style & ~remove) | add;
    // FALSE means nothing changed, not that the call failed; the frame is then not recomputed even
    // when flags were given.
    if (changed == style) return FALSE;
    SetWindowLongA(hwnd, index, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // Without a caption the application's name is used, if there is an application object.
    if (!lpszCaption && AfxGetApp()) lpszCaption = AfxGetApp()->m_pszAppName;
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

// ---------------------------------------------------------------------------
// CFrameWnd

const RECT CFrameWnd::rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

CFrameWnd::CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    // Beyond the plain window class, frames redraw completely when their width or height changes.
    return UseDefaultClass(cs, "AfxFrameOrView", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCSTR /*lpszMenuName*/, DWORD dwExStyle, CCreateContext* pContext)
{
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
    // The left edge alone decides. A default rectangle must not reach the subtraction, since 0
    // minus CW_USEDEFAULT does not fit an int.
    if (rect.left != CW_USEDEFAULT) {
        x = rect.left;
        y = rect.top;
        w = rect.right - rect.left;
        h = rect.bottom - rect.top;
    }
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, w, h,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The title is the first part of the string resource, up to '\n'.
    char buffer[256] = {};
    // A missing string leaves the zeroed buffer, and so the title, empty; a long one is cut to 255
    // characters before the split.
    LoadStringA(AfxGetResourceHandle(), nIDResource, buffer, sizeof(buffer));
    std::string title(buffer);
    // For example, "Editor\nDocument" becomes "Editor".
    if (auto nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
    // Stored before Create, because a failed creation may already have deleted this frame.
    m_nIDHelp = nIDResource;
    return Create(nullptr, title.c_str(), dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 means show as fits the state: a minimized frame is restored, any other is shown as it is.
    if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
}

void CFrameWnd::RecalcLayout(BOOL) {}

BOOL CFrameWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Destroys the window directly instead of asking the default procedure. The frame is deleted
// during the call, so an override must not use its members after calling this.
void CFrameWnd::OnClose() { DestroyWindow(); }

// Requires a frame made with new. After OnNcDestroy the handle is already detached, so ~CWnd does
// not try to destroy the window a second time.
void CFrameWnd::PostNcDestroy() { delete this; }
