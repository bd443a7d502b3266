// CWinApp (declared in user/mfc_winapp.h): the message loop with idle processing,
// the profile and message boxes.

#include <cstring>
#include <filesystem>

#include "mfc/resource.h"
#include "user/mfc_winapp.h"
#include "user/backend.h"
#include "user/internal.h"
#include "win32/fileapi.h"
#include "win32/module.h"
#include "win32/profile.h"

// Runs the application from start to exit code around one registered CWinApp, which its
// constructor stores in g_app. AfxWinMain fills in that object's instance handle, command line and
// name, calls InitInstance and then Run. Run alternates idle passes with PumpMessage, which offers
// each message to PreTranslateMessage before dispatching it; modal loops reach the same object
// through the filter hook. The free Afx functions look up g_app, so the object must be constructed
// before AfxWinMain runs. Profile, cursor and message box calls add defaults and ownership rules
// to the platform functions.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

void AfxPurgeTemporaryWindows();

namespace {

// The most recently constructed application object; the window code reads it through AfxGetApp, so
// it may be null before construction and after destruction.
CWinApp* g_app = nullptr;

BOOL FilterHook(int code, MSG* msg) { return g_app ? g_app->ProcessMessageFilter(code, msg) : FALSE; }

// The window at the top of hwnd's parent chain.
HWND TopLevelOf(HWND hwnd)
{
    // GetParent answers the owner for a popup window, so the style is tested before climbing: a
    // dialog owned by the main window is its own top level.
    for (HWND h = hwnd; h;) {
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) return h;
        h = GetParent(h);
    }
    return nullptr;
}

}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    // m_pszAppName points into m_appName, so that string must stay unchanged while the pointer is
    // in use. Without a name the pointer stays null, which tells AfxWinMain to find one.
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    g_app = this;
    m_nThreadID = GetCurrentThreadId();
    platform::SetMessageFilterHook(FilterHook);
}

CWinApp::~CWinApp()
{
    // Only the registered object unregisters itself; an older one must not remove its successor's
    // registration.
    if (g_app == this) {
        g_app = nullptr;
        platform::SetMessageFilterHook(nullptr);
    }
    AfxPurgeTemporaryWindows();
}

// ---------------------------------------------------------------------------
// The loop

int CWinApp::Run()
{
    BOOL idle = TRUE;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        // With the base OnIdle, an empty queue gives OnIdle(0), which is TRUE, then OnIdle(1),
        // which is FALSE and ends idling until a counted message arrives.
        while (idle && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = FALSE;
        }
        // The body runs at least once even with an empty queue, so a thread that has finished
        // idling sleeps in GetMessageA instead of spinning.
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::PumpMessage()
{
    // WM_QUIT stays in m_msgCur, where ExitInstance reads the exit code from its wParam.
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
    // WM_KICKIDLE is swallowed here, yet IsIdleMessage still counts it, so posting it only
    // restarts idling.
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd) return FALSE;  // thread messages have no window to ask
    // Without a main window the walk has a null stop and runs to the end of the parent chain.
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (CWnd::WalkPreTranslateTree(main, pMsg)) return TRUE;
    // A message of another top-level window still gets the main window's say.
    if (main && TopLevelOf(pMsg->hwnd) != main) return m_pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg)
{
    // After WM_MOUSEMOVE at (5,5), a second one at (5,5) does not count, but one at (6,5) does, as
    // does WM_NCMOUSEMOVE at the same point.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A mouse move to where the mouse already was is no news.
        if (pMsg->message == m_nMsgLast && pMsg->pt.x == m_ptCursorLast.x && pMsg->pt.y == m_ptCursorLast.y)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // TRUE asks Run for another pass, which is how the purge at count 1 gets its turn.
    if (lCount <= 0) {
        // Let the main window bring its command states up to date.
        if (m_pMainWnd && m_pMainWnd->m_hWnd && m_pMainWnd->IsWindowVisible() && !m_pMainWnd->IsIconic())
            m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        return TRUE;
    }
    if (lCount == 1) AfxPurgeTemporaryWindows();
    return FALSE;
}

BOOL CWinApp::ProcessMessageFilter(int code, LPMSG lpMsg)
{
    // Negative hook codes are by convention not to be processed.
    if (code < 0 || !lpMsg) return FALSE;
    // Shortcut keys of the main window keep working inside modal loops.
    if ((code == MSGF_DIALOGBOX || code == MSGF_MENU) && m_pMainWnd && lpMsg->message >= WM_KEYFIRST &&
        lpMsg->message <= WM_KEYLAST)
        return m_pMainWnd->PreTranslateMessage(lpMsg);
    return FALSE;
}

BOOL CWinApp::InitInstance() { return TRUE; }

// If InitInstance failed before any message was pumped, m_msgCur is still zeroed and the exit code
// is 0.
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// ---------------------------------------------------------------------------
// Profile

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    // The public pointer is taken again after each assignment, because assigning may move the
    // string's buffer.
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : "";
    m_pszRegistryKey = m_registryKey.c_str();
}

void CWinApp::SetProfileName(LPCSTR path)
{
    m_profileName = path ? path : "";
    m_pszProfileName = m_profileName.c_str();
    platform::SetProfileFile(m_profileName);
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    return ::GetProfileIntA(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    return ::WriteProfileIntA(lpszSection, lpszEntry, nValue);
}

CStringA CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    return CStringA(::GetProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "").c_str());
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    return ::WriteProfileStringA(lpszSection, lpszEntry, lpszValue);
}

BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes)
{
    // Both outputs are cleared before reading, so a failed call leaves null and 0.
    if (!ppData || !pBytes) return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    std::vector<BYTE> data;
    // An empty value counts as failure; success therefore comes with at least one byte to free.
    if (!::GetProfileBinaryA(lpszSection, lpszEntry, data) || data.empty()) return FALSE;
    // The caller frees the block with delete[].
    *ppData = new BYTE[data.size()];
    std::memcpy(*ppData, data.data(), data.size());
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes)
{
    return ::WriteProfileBinaryA(lpszSection, lpszEntry, pData, nBytes);
}

// ---------------------------------------------------------------------------
// Resources and message boxes

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    HINSTANCE module = AfxGetResourceHandle();
    // The resource module comes first, then the application's instance, then the program's own
    // module.
    if (!module) module = m_hInstance ? m_hInstance : GetModuleHandleA(nullptr);
    return ::LoadCursorA(module, MAKEINTRESOURCEA(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }

HICON CWinApp::LoadIcon(UINT) const { return nullptr; }  // the display shows no window icons

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT)
{
    // Without an icon of its own a box gets the one that fits its buttons.
    if ((nType & MB_ICONMASK) == 0) {
        // For example, a plain MB_YESNO (0x04) becomes 0x24 with MB_ICONQUESTION (0x20).
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
        default: break;  // MB_ABORTRETRYIGNORE, MB_RETRYCANCEL: no icon added
        }
    }
    HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    return ::MessageBoxA(owner, lpszPrompt, m_pszAppName, nType);
}

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return g_app; }
BOOL AfxPreTranslateMessage(MSG* pMsg) { return g_app && pMsg ? g_app->PreTranslateMessage(pMsg) : FALSE; }
void AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle()
{
    // The fallback serves callers that run before AfxWinMain has stored m_hInstance.
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (g_app) return g_app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(nullptr, lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    char text[1024] = {};
    // The zeroed buffer makes a missing string an empty prompt; a longer one is cut to 1023
    // characters.
    LoadStringA(AfxGetResourceHandle(), nIDPrompt, text, sizeof(text));
    // The default help id of -1 stands for the prompt's own id.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->m_hInstance = hInstance ? hInstance : GetModuleHandleA(nullptr);
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    // Without a name of its own the application takes its title string
    // (0xE000), else the program's file name.
    static std::string name;
    // The static string outlives this block because m_pszAppName keeps pointing into it; the name
    // is set before InitInstance, which may already show message boxes.
    if (!app->m_pszAppName) {
        char title[256] = {};
        if (LoadStringA(app->m_hInstance, 0xE000, title, sizeof(title)) > 0) {
            name = title;
        } else {
            char path[MAX_PATH] = {};
            GetModuleFileNameA(nullptr, path, sizeof(path));
            // For example, bin/editor.exe gives "editor".
            name = std::filesystem::path(path).stem().string();
        }
        app->m_pszAppName = name.c_str();
    }
    if (!app->InitInstance()) {
        // InitInstance may have created the window before failing; it is destroyed here because
        // Run will not be entered.
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
