#include "app/mainframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/services/errortext.h"
#include "app/ryonlineapp.h"
#include "app/services/screenshot.h"
#include "startup/startuplog.h"
#include "data/formatmsg.h"
#include "engine3d/device/pixelformat.h"
#include "engine3d/core/sharedarray.h"
#include "settings/keystate.h"
#include "win32/fileapi.h"
#include "win32/heapapi.h"
#include "community/chatservices.h"
#include "draw2d/drawmanagers.h"
#include "events/eventmanager.h"
#include "hud/hudmanagers.h"
#include "hud/tips/detailinfo.h"
#include "mfc/resource.h"
#include "win32/timeapi.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "ui/imemanager.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "user/desktopclose.h"
#include "world/battle/battlelog.h"

IMPLEMENT_DYNCREATE(CMMORPGBaseMainFrame, CGameMainFrame)
IMPLEMENT_DYNCREATE(CMainFrame, CMMORPGBaseMainFrame)

namespace {}

CMainFrame* GetMainFrame() { return CCurrentRegistration<CMainFrame>::Find(); }

POINT PlaceFrameInWorkArea(const RECT& work, const RECT& stored, int width, int height)
{
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    const int centreX = work.left + std::max(0, (workWidth - width) / 2);
    const int centreY = work.top + std::max(0, (workHeight - height) / 2);
    if (IsRectEmpty(&stored)) return {centreX, centreY};
    // One axis: inside as stored, pushed back in from the far side (never
    // past the near side), from the near side, or centred when entirely out.
    auto place = [](int pos, int size, int lo, int hi, int centre) {
        if (pos + size < lo || pos > hi) return centre;
        if (pos < lo) return lo;
        if (pos + size > hi) return std::max(lo, hi - size);
        return pos;
    };
    return {place(stored.left, width, work.left, work.right, centreX),
            place(stored.top, height, work.top, work.bottom, centreY)};
}

// ---------------------------------------------------------------------------
// The online-game frame

BOOL CMMORPGBaseMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CGameMainFrame::PreCreateWindow(cs)) return FALSE;
    auto* app = dynamic_cast<CMMORPGBaseApp*>(AfxGetApp());
    cs.lpszClass = app ? app->GetFrameClassName() : "VESK MMORPG Games MainFrame";
    return TRUE;
}

BOOL CMMORPGBaseMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    auto* app = dynamic_cast<CMMORPGBaseApp*>(AfxGetApp());
    switch (message) {
    case WM_STARTUP: OnStartup(); break;
    case WM_FILE_READ:
        // A finished asynchronous read: the slot in lParam, its code in wParam.
        if (app) app->CompleteRead(reinterpret_cast<SFileReadSlot*>(lParam), static_cast<int>(wParam));
        break;
    case WM_WEB_RESULT:
        // A line or the result of the current web-service request.
        if (app) result = app->OnWebRequestMessage(wParam, lParam);
        break;
    case WM_WEB_IGNORED:
    case WM_PRIVATE_IGNORED: break;
    case WM_SYSTEM_REPORT:
        if (wParam == 0 && lParam) {
            // A report line the collector allocated on the process heap.
            auto* line = reinterpret_cast<LPWSTR>(lParam);
            if (app) app->AddReportLine(line);
            HeapFree(GetProcessHeap(), 0, line);
        }
        // 1: every line was posted; 2: a line could not be allocated.
        if (app && wParam == 1) app->OnSystemReportDone();
        if (app && wParam == 2) app->OnSystemReportFailed();
        break;
    default: return CGameMainFrame::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = result;
    return TRUE;
}

int CMMORPGBaseMainFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    return CGameMainFrame::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CMMORPGBaseMainFrame::OnDestroy()
{
    // The window's normal position and client size, for the settings saved
    // at exit.
    WINDOWPLACEMENT wp{};
    RECT client{};
    if (GetWindowPlacement(&wp)) {
        GetClientRect(&client);
        RECT& saved = CGameWindowSettings::Current().m_rcClient;
        saved.left = wp.rcNormalPosition.left;
        saved.top = wp.rcNormalPosition.top;
        saved.right = saved.left + (client.right - client.left);
        saved.bottom = saved.top + (client.bottom - client.top);
    }
    StopModalLoopTimer();
    CGameMainFrame::OnDestroy();
}

void CMMORPGBaseMainFrame::OnPaint()
{
    // Everything is drawn by the device; nothing is painted here.
    ValidateRect(nullptr);
}

BOOL CMMORPGBaseMainFrame::OnEraseBkgnd(HDC hdc)
{
    // Until start-up completes the window stays black: the background is
    // never erased to anything else.
    if (!m_bStarted) return TRUE;
    return CGameMainFrame::OnEraseBkgnd(hdc);
}

void CMMORPGBaseMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == SC_CLOSE) {
        // Alt+F4 and the close box: never in full screen, and only while the
        // system menu's close item is enabled.
        if (IsFullScreenSetting()) return;
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            const UINT state = menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return;
        }
    }
    CGameMainFrame::OnSysCommand(nID, lParam);
}

BOOL CMMORPGBaseMainFrame::OnQueryEndSession() { return CGameMainFrame::OnQueryEndSession(); }

BOOL CMMORPGBaseMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (OnFrameSetCursor()) return TRUE;
    return CGameMainFrame::OnSetCursor(pWnd, nHitTest, message);
}

int CMMORPGBaseMainFrame::OnFrameSetCursor() { return 0; }

void CMMORPGBaseMainFrame::StartModalLoopTimer()
{
    if (m_bModalTimer) return;
    if (SetTimer(MODAL_LOOP_TIMER, static_cast<UINT>(GetModalLoopTimerPeriod()), nullptr)) m_bModalTimer = 1;
}

void CMMORPGBaseMainFrame::StopModalLoopTimer()
{
    if (!m_bModalTimer) return;
    KillTimer(MODAL_LOOP_TIMER);
    m_bModalTimer = 0;
}

void CMMORPGBaseMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    // The modal-loop timer ticks once: the tick itself has run the frame.
    if (nIDEvent == MODAL_LOOP_TIMER) {
        StopModalLoopTimer();
        return;
    }
    CGameMainFrame::OnTimer(nIDEvent);
}

void CMMORPGBaseMainFrame::OnEnterMenuLoop(BOOL bIsTrackPopupMenu)
{
    CGameMainFrame::OnEnterMenuLoop(bIsTrackPopupMenu);
    StartModalLoopTimer();
}

void CMMORPGBaseMainFrame::OnExitMenuLoop(BOOL bIsTrackPopupMenu)
{
    StopModalLoopTimer();
    CGameMainFrame::OnExitMenuLoop(bIsTrackPopupMenu);
}

void CMMORPGBaseMainFrame::OnEnterSizeMove()
{
    CGameMainFrame::OnEnterSizeMove();
    StartModalLoopTimer();
}

void CMMORPGBaseMainFrame::OnExitSizeMove()
{
    StopModalLoopTimer();
    CGameMainFrame::OnExitSizeMove();
}

void CMMORPGBaseMainFrame::OnMButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_pScene && m_pScene->OnMButtonDblClk(nFlags, point.x, point.y)) return;
    CGameMainFrame::OnMButtonDblClk(nFlags, point);
}

void CMMORPGBaseMainFrame::OnNcLButtonDown(UINT, CPoint) { Default(); }

void CMMORPGBaseMainFrame::OnNcRButtonDown(UINT, CPoint) { Default(); }

int CMMORPGBaseMainFrame::OpenWithShell(const char* path)
{
    auto* app = dynamic_cast<CMMORPGBaseApp*>(AfxGetApp());
    return app ? app->OpenWithShell(path) : 0;
}

void CMMORPGBaseMainFrame::OnStartup()
{
    DWORD code = 0;
    if (!StartSubsystems(&code)) {
        // The program ends with a failure status.
        if (auto* app = dynamic_cast<CMMORPGBaseApp*>(AfxGetApp())) app->NoteStartupFailed();
        ShowStartupError(code);
        PostMessage(WM_CLOSE);
        return;
    }
    m_bStarted = TRUE;
    auto* app = dynamic_cast<CMMORPGBaseApp*>(AfxGetApp());
    if (!app) return;
    RequestScene(app->GetFirstSceneId(), 0);
    app->SetFramePeriod(app->GetFramePeriodSetting());
    app->SetNetworkInterval(app->GetNetworkStepInterval(), timeGetTime());
    StartupLog("subsystems started; frame period %u ms", static_cast<unsigned>(app->GetFramePeriod()));
}

void CMMORPGBaseMainFrame::ShowStartupError(DWORD code)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Failed to initialize 3D-system(%d)", static_cast<int>(code));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------
// The game's frame

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnDestroy()
{
    m_pChatWindow.reset();
    CMMORPGBaseMainFrame::OnDestroy();
}

int CMainFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CMMORPGBaseMainFrame::OnCreate(lpCreateStruct) == -1) return -1;
    m_dwCaptureBits = 0;
    return 0;
}

void CMainFrame::CreateChatWindow()
{
    if (m_pChatWindow) return;
    m_pChatWindow = std::make_unique<CChatWindow>();
    if (CRyOnlineApp* app = GetApp()) m_pChatWindow->SetHost(&app->GetChatCommandHost());
    // At the bottom left of the screen, hidden until a field scene shows it.
    m_pChatWindow->Create();
    m_pChatWindow->OnScreenSizeChange();
}

CBaseScene* CMainFrame::GetBaseScene() const
{
    return m_pScene && m_pScene->IsKindOf(RUNTIME_CLASS(CBaseScene)) ? static_cast<CBaseScene*>(m_pScene) : nullptr;
}

CMainScene* CMainFrame::GetMainScene() const
{
    return m_pScene && m_pScene->IsKindOf(RUNTIME_CLASS(CMainScene)) ? static_cast<CMainScene*>(m_pScene) : nullptr;
}

CGameScene* CMainFrame::GetPrepareScene() const
{
    // The prepare scene belongs to the start-up scenes; none of them is one
    // here.
    CRuntimeClass* prepare = CRuntimeClass::FromName("CPrepareScene");
    return m_pScene && prepare && m_pScene->IsKindOf(prepare) ? m_pScene : nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMMORPGBaseMainFrame::PreCreateWindow(cs)) return FALSE;
    cs.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | FWS_ADDTOTITLE;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The game's frame places and sizes itself below, in place of the
    // framework frame's placement.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle & ~0x8000u, pParentWnd, pContext)) return FALSE;
    if (auto* app = dynamic_cast<CGameWinApp*>(AfxGetApp())) {
        CStringA title;
        app->GetAppTitle(title);
        SetWindowText(title.GetString());
    }
    if (CMenu* menu = GetMenu()) {
        SetMenu(nullptr);
        menu->DestroyMenu();
    }
    const RECT& client = GetWindowRectSetting();
    RECT rc = {0, 0, client.right - client.left, client.bottom - client.top};
    AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) work = {0, 0, width, height};
    const POINT at = PlaceFrameInWorkArea(work, client, width, height);
    SetWindowPos(nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

int CMainFrame::StartSubsystems(DWORD* code)
{
    CRyOnlineApp* app = GetApp();
    if (!app) return 0;
    if (!app->LoadDataTables(code)) return 0;
    app->StartSound(m_hWnd);
    return CMMORPGBaseMainFrame::StartSubsystems(code);
}

void CMainFrame::ShowStartupError(DWORD code)
{
    // What failed (the file, the font) goes into the box too, on a line of
    // its own under the code: the log line takes it.
    CStringA detail;
    if (CRyOnlineApp* app = GetApp()) {
        detail = app->GetStartupFailure();
        StartupLogAt(platform::LogLevel::Error, "%s", app->StartupFailureText(code).GetString());
    }
    if (code == 0) return;
    CStringA text;
    if (!FormatErrorCodeText(text, code, AfxGetResourceHandle())) return;
    if (!detail.IsEmpty()) text += "\n" + detail;
    AfxMessageBox(text.GetString(), MB_ICONHAND);
}

int CMainFrame::OnSceneNotify(CGameScene* scene, int flag, int a, int b)
{
    CGameMainFrame::OnSceneNotify(scene, flag, a, b);
    return 1;
}

int CMainFrame::ChangeScene(CRuntimeClass* sceneClass, int parameter, int force)
{
    // The current scene is already of the class: nothing to do unless forced.
    if (!force && m_pScene && sceneClass && m_pScene->IsKindOf(sceneClass)) return 1;
    // The old scene ends and is destroyed.
    BOOL oldWasMain = FALSE;
    if (CGameScene* old = m_pScene) {
        oldWasMain = old->IsKindOf(RUNTIME_CLASS(CMainScene));
        old->End();
        m_pScene = nullptr;
        old->Destroy();
    }
    // Device memory between main scenes.
    CRyOnlineApp* app = GetApp();
    const BOOL newIsMain = sceneClass && sceneClass->IsDerivedFrom(RUNTIME_CLASS(CMainScene));
    if (app && (oldWasMain || newIsMain)) {
        C3DDevice& device = app->GetDevice();
        switch (GetGameOptions().GetDeviceReset()) {
        case 1:
            if (device.GetDevice()) device.GetDevice()->EvictManagedResources();
            break;
        case 2: device.RestoreLostDevice(); break;
        default: break;
        }
    }
    // The new scene is made ...
    if (!sceneClass || !sceneClass->IsDerivedFrom(RUNTIME_CLASS(CGameScene))) return 0;
    CObject* made = sceneClass->CreateObject();
    if (!made) return 0;
    auto* scene = static_cast<CGameScene*>(made);
    // ... created on the device ...
    if (!scene->Create(app ? &app->GetDevice() : nullptr, this, parameter)) {
        delete scene;
        return 0;
    }
    // ... and started.
    m_pScene = scene;
    scene->Start(parameter);
    return 1;
}

int CMainFrame::UpdateFrame(float elapsed)
{
    // The scene's update.
    int result = m_pScene ? m_pScene->Update(elapsed) : 1;
    // A field scene that has come into play says so once.
    if (CMainScene* main = GetMainScene(); main && main->IsReady() && !m_bPlayLogged) {
        m_bPlayLogged = TRUE;
        StartupLog("field scene in play");
    }
    // The window manager's update.
    CDxWindowManager::GetInstance().Update();
    // The pending scene switch; a failed switch ends the client.
    if (m_nPendingScene == CEndConnectScene::SCENE_START && m_bEndAfterLeaving) {
        // The game was left because the window was asked to close: the
        // client ends where it would show the title.
        StartupLog("the game was left; the client ends");
        m_nPendingScene = 0;
        PostMessage(WM_CLOSE);
    }
    if (m_nPendingScene != 0) {
        const int id = m_nPendingScene;
        CRyOnlineApp* app = GetApp();
        CRuntimeClass* sceneClass = app ? app->GetSceneClass(id) : nullptr;
        if (!ChangeScene(sceneClass, m_nPendingParam, 1)) {
            StartupLogAt(platform::LogLevel::Error, "switch to scene %d failed; the client ends", id);
            ShowWindow(SW_MINIMIZE);
            m_nPendingScene = CRyOnlineApp::SCENE_ERROR;
            char text[512] = {};
            LoadStringA(AfxGetResourceHandle(), 10001, text, sizeof(text));
            MessageBoxA(m_hWnd, text, app ? app->m_pszAppName : nullptr, MB_ICONHAND | MB_SYSTEMMODAL);
            ExitProcess(static_cast<UINT>(-1));
        }
        StartupLog("scene %d (%s) started", id, sceneClass->m_lpszClassName);
        m_nPendingScene = 0;
        m_bPlayLogged = FALSE;
        HWND capture = ::GetCapture();
        if (!capture || capture == m_hWnd) PostMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    // The scene's answer.
    return result;
}

int CMainFrame::RenderFrame()
{
    CRyOnlineApp* app = GetApp();
    if (!app) return 1;
    C3DDevice& device = app->GetDevice();
    const BOOL hidden = app->IsHidingInterfaceForScreenshot();
    // A game scene draws its picture, the windows and the overlays.
    if (m_pScene && m_pScene->IsKindOf(RUNTIME_CLASS(CBaseScene))) {
        auto* scene = static_cast<CBaseScene*>(m_pScene);
        scene->UpdateCursor();
        scene->Clear(&device);
        if (!scene->IsReady() || GetScreenFade().IsDark()) {
            CDxWindowManager::GetInstance().Draw();
        } else {
            scene->BeginRender(&device);
            scene->Render(&device);
            if (!hidden) {
                GetBattleLog().Draw(&device);
                CDxWindowManager::GetInstance().Draw();
                GetDetailInfoManager().Draw(device);
                GetFlowManager().Draw(device);
                DrawImeIndicator(device);
                DrawImeCandidateWindow(device);
                DrawTooltipOverlay(device);
                GetSystemMessageDisplay().Draw(device);
            }
        }
        GetScreenFade().Draw(device);
        GetCursorManager().DrawCursor(device);
        device.SetDefaultRenderStates();
        device.ResetTextureStages();
    } else {
        // Without one: the frame's four render steps.
        RenderStep1(&device);
        RenderStep2(&device);
        RenderStep3(&device);
        if (!hidden) RenderStep4(&device);
    }
    // The cursor kind of this frame takes effect ...
    GetCursorManager().ApplyCursor(device);
    // The requested screenshot, of the finished picture.
    if (app->IsScreenshotRequested()) {
        TakeScreenshot(device);
        app->ClearScreenshotRequest();
    }
    // The input script's frame, of the finished picture too.
    const std::string scriptFrame = app->TakeScriptFramePath();
    if (!scriptFrame.empty()) SaveFrameFile(device, scriptFrame);
    // ... and the next frame starts from the default kind.
    GetCursorManager().SetCursorKind(5);
    return 1;
}

// ---------------------------------------------------------------------------
// The game's frame: activation, screen size, cursor, exit

void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CMMORPGBaseMainFrame::OnActivateApp(bActive, dwThreadID);
    if (CRyOnlineApp* app = GetApp()) app->OnActivateApp(bActive);
    if (IsFullScreenSetting() && !bActive) {
        // A full-screen client steps aside for the window that took over.
        SetWindowPos(&wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        ShowWindow(SW_MINIMIZE);
    }
    if (m_pScene) m_pScene->OnActivateApp(bActive);
    CDxWindowManager::GetInstance().OnActivateApp(bActive);
    CImeManager::GetInstance().OnActivateApp(bActive, !IsFullScreenSetting());
    GetSoundSystem().OnActivateApp(bActive);
}

void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    if (nState == WA_INACTIVE) GetKeyStates().ClearKeyStates();
    CMMORPGBaseMainFrame::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE && m_bDisplayRestorePending && !IsIconic()) {
        if (CRyOnlineApp* app = GetApp()) app->ApplyDisplayMode(TRUE);
        m_bDisplayRestorePending = FALSE;
    }
}

void CMainFrame::OnSetFocus(CWnd* pOldWnd)
{
    CMMORPGBaseMainFrame::OnSetFocus(pOldWnd);
    // The current movie window takes the keyboard.
    CRyOnlineApp* app = GetApp();
    if (CWnd* movie = app ? app->GetCurrentMovieWindow() : nullptr; movie && movie->m_hWnd) movie->SetFocus();
}

void CMainFrame::OnSettingChange(UINT uFlags, LPCSTR lpszSection)
{
    CMMORPGBaseMainFrame::OnSettingChange(uFlags, lpszSection);
    if (uFlags != 0) return;
    CRyOnlineApp* app = GetApp();
    if (!app) return;
    // The display settings are read again first, then the window settings
    // are applied again.
    app->RefreshWorkArea();
    app->ApplyWindowSettings();
    if (IsFullScreenSetting()) {
        app->EnumerateDisplayModes();
        return;
    }
    // The display changed under a windowed client: without a matching mode
    // the window waits minimised until it is activated again.
    if (!app->ApplyDisplayMode(FALSE)) {
        ShowWindow(SW_SHOWMINNOACTIVE);
        m_bDisplayRestorePending = TRUE;
    }
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    const SDeviceSelection& selection = CRyOnlineApp::GetDeviceSelection();
    const int width = selection.width;
    const int height = selection.height;
    if (width != 0 && height != 0) {
        SetWindowSettings(selection.windowed ? 0 : 1, width, height, -1, -1);
        CDxWindowManager& windows = CDxWindowManager::GetInstance();
        windows.SetScreenSize(width, height);
        if (CBaseScene* scene = GetBaseScene()) scene->OnScreenSizeChange(width, height);
        // The windows are laid out again and the window settings re-applied.
        windows.PullWindowsIntoScreen();
        if (CRyOnlineApp* app = GetApp()) app->ApplyWindowSettings();
    }
    CMMORPGBaseMainFrame::OnSize(nType, cx, cy);
    // The device requirement follows the mode in use and the list of
    // selectable modes marks it.
    if (CRyOnlineApp* app = GetApp(); app && nType != SIZE_MINIMIZED) {
        C3DDevice& device = app->GetDevice();
        if (device.GetDevice()) {
            const D3DSURFACE_DESC& back = device.GetBackBufferDesc();
            GetDeviceRequirement().SetCurrentMode(device.IsWindowed(), back.Width, back.Height,
                                                  device.GetCurrentSettings().format);
            app->EnumerateDisplayModes();
        }
    }
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CMMORPGBaseMainFrame::OnGetMinMaxInfo(lpMMI);
    // The window may be larger than the screen.
    if (lpMMI) lpMMI->ptMaxTrackSize = {32767, 32767};
}

int CMainFrame::OnFrameSetCursor()
{
    CRyOnlineApp* app = GetApp();
    CDxCursorManager& cursors = GetCursorManager();
    if (!app || !cursors.IsLoaded() || !GetBaseScene()) {
        SetCursor(nullptr);
        return 1;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    RECT client{};
    GetClientRect(&client);
    const BOOL windowed = !IsFullScreenSetting();
    const BOOL movie = app && app->IsMoviePlaying();
    const BOOL inside = PtInRect(&client, cursor);
    if (inside && !movie) {
        SetCursor(nullptr);
        cursors.Show(app->GetDevice(), TRUE);
    } else {
        // Over a movie the application's cursor, outside the client area the
        // arrow; full screen none.
        cursors.Show(app->GetDevice(), FALSE);
        HCURSOR system = nullptr;
        if (windowed) system = inside ? app->GetAppCursor() : LoadCursorA(nullptr, IDC_ARROW);
        SetCursor(system);
    }
    return 1;
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == ID_APP_EXIT) {
        OnAppExit();
        return TRUE;
    }
    return CMMORPGBaseMainFrame::OnCommand(wParam, lParam);
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system menu's close item is greyed, yet a desktop's window manager
    // always offers to close a window: in a window its request leaves the
    // game in order (the server is told) and then ends the client. A second
    // request, while the server has not let the character go, ends it at
    // once. Alt+F4 and the system menu stay as the item says.
    if ((nID & 0xFFF0) == SC_CLOSE && lParam == kCloseFromDesktop && !IsFullScreenSetting()) {
        if (m_bEndAfterLeaving) {
            StartupLog("the window was asked to close again: the client ends");
            PostMessage(WM_CLOSE);
            return;
        }
        StartupLog("the window was asked to close: the client leaves the game and ends");
        m_bEndAfterLeaving = TRUE;
        OnAppExit();
        return;
    }
    CMMORPGBaseMainFrame::OnSysCommand(nID, lParam);
}

void CMainFrame::OnAppExit()
{
    CRyOnlineApp* app = GetApp();
    const int phase = app ? app->GetGamePhaseState() : CStartupSession::GAME_PHASE_NONE;
    // In the login and game phases the server closes the connection after
    // the quit requests and the client ends through its socket events; with
    // nothing sent there is nothing to wait for.
    if ((phase == CStartupSession::GAME_PHASE_LOGGED_IN || phase == CStartupSession::GAME_PHASE_IN_GAME) &&
        GetFrameGameServices().SendQuit(phase))
        return;
    SendMessage(WM_CLOSE);
}

LRESULT CMainFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CImeManager::GetInstance().HandleMessage(message, wParam, &lParam)) return 0;
    return CMMORPGBaseMainFrame::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Keyboard input: result notices, then the game's windows, then the scene

void CMainFrame::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE && GetFlowManager().Skip()) return;
    if (CDxWindowManager::GetInstance().OnKeyDown(nChar, nRepCnt, nFlags)) return;
    GetKeyStates().OnKeyStateDown(nChar);
    if (m_pScene && m_pScene->OnKeyDown(nChar, nRepCnt, nFlags)) return;
    CMMORPGBaseMainFrame::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    GetKeyStates().OnKeyStateUp(nChar);
    if (CDxWindowManager::GetInstance().OnKeyUp(nChar, nRepCnt, nFlags)) return;
    if (m_pScene && m_pScene->OnKeyUp(nChar, nRepCnt, nFlags)) return;
    CMMORPGBaseMainFrame::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    GetKeyStates().OnKeyStateDown(nChar);
    CMMORPGBaseMainFrame::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    GetKeyStates().OnKeyStateUp(nChar);
    CMMORPGBaseMainFrame::OnSysKeyUp(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Characters go to the game's windows only, never to the scene.
    if (CDxWindowManager::GetInstance().OnChar(nChar, nRepCnt, nFlags)) return;
    CMMORPGBaseMainFrame::OnChar(nChar, nRepCnt, nFlags);
}

void CMainFrame::OnCancelMode()
{
    GetKeyStates().ClearKeyStates();
    ReleaseButton(1);
    ReleaseButton(2);
    if (m_pScene) m_pScene->OnCancelMode();
    CMMORPGBaseMainFrame::OnCancelMode();
}

// ---------------------------------------------------------------------------
// Mouse input

void CMainFrame::PressButton(DWORD bit)
{
    if (m_dwCaptureBits == 0) SetCapture();
    m_dwCaptureBits |= bit;
}

void CMainFrame::ReleaseButton(DWORD bit)
{
    if (!(m_dwCaptureBits & bit)) return;
    m_dwCaptureBits &= ~bit;
    if (m_dwCaptureBits == 0) ReleaseCapture();
}

void CMainFrame::RouteMouse(int (CDxWindowManager::*windows)(UINT, POINT), UINT flags, CPoint point,
                            int (CGameScene::*handler)(UINT, int, int))
{
    if ((CDxWindowManager::GetInstance().*windows)(flags, point)) return;
    if (m_pScene && (m_pScene->*handler)(flags, point.x, point.y)) return;
    Default();
}

void CMainFrame::OnLButtonDown(UINT nFlags, CPoint point)
{
    PressButton(1);
    // A click skips the front result notice and still goes on.
    GetFlowManager().Skip();
    RouteMouse(&CDxWindowManager::OnLButtonDown, nFlags, point, &CGameScene::OnLButtonDown);
}

void CMainFrame::OnLButtonUp(UINT nFlags, CPoint point)
{
    ReleaseButton(1);
    RouteMouse(&CDxWindowManager::OnLButtonUp, nFlags, point, &CGameScene::OnLButtonUp);
}

void CMainFrame::OnRButtonDown(UINT nFlags, CPoint point)
{
    PressButton(2);
    // A skipped result notice takes the whole click.
    if (GetFlowManager().Skip()) return;
    RouteMouse(&CDxWindowManager::OnRButtonDown, nFlags, point, &CGameScene::OnRButtonDown);
}

void CMainFrame::OnRButtonUp(UINT nFlags, CPoint point)
{
    ReleaseButton(2);
    // A release a window took leaves the scene alone.
    if (CDxWindowManager::GetInstance().OnRButtonUp(nFlags, point)) return;
    if (m_pScene && m_pScene->OnRButtonUp(nFlags, point.x, point.y)) return;
    Default();
}

void CMainFrame::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    RouteMouse(&CDxWindowManager::OnLButtonDblClk, nFlags, point, &CGameScene::OnLButtonDblClk);
}

void CMainFrame::OnRButtonDblClk(UINT nFlags, CPoint point)
{
    RouteMouse(&CDxWindowManager::OnRButtonDblClk, nFlags, point, &CGameScene::OnRButtonDblClk);
}

void CMainFrame::OnMButtonDown(UINT nFlags, CPoint point)
{
    RouteMouse(&CDxWindowManager::OnMButtonDown, nFlags, point, &CGameScene::OnMButtonDown);
}

void CMainFrame::OnMButtonUp(UINT nFlags, CPoint point)
{
    RouteMouse(&CDxWindowManager::OnMButtonUp, nFlags, point, &CGameScene::OnMButtonUp);
}

void CMainFrame::OnMouseMove(UINT nFlags, CPoint point)
{
    RouteMouse(&CDxWindowManager::OnMouseMove, nFlags, point, &CGameScene::OnMouseMove);
}

BOOL CMainFrame::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The wheel message carries a desktop point; the windows work in the
    // frame's client area.
    CPoint client = pt;
    ScreenToClient(&client);
    if (CDxWindowManager::GetInstance().OnMouseWheel(nFlags, zDelta, client)) return TRUE;
    if (m_pScene && m_pScene->OnMouseWheel(nFlags, zDelta, pt.x, pt.y)) return TRUE;
    Default();
    return FALSE;
}

// ---------------------------------------------------------------------------
// Screenshots

void CMainFrame::RequestScreenshot(int namePlates, int hideWindows)
{
    if (CRyOnlineApp* app = GetApp()) app->RequestScreenshot(namePlates, hideWindows);
}

BOOL CMainFrame::IsScreenshotRequested() const
{
    const CRyOnlineApp* app = GetApp();
    return app && app->IsScreenshotRequested();
}

void CMainFrame::ClearScreenshotRequest()
{
    if (CRyOnlineApp* app = GetApp()) app->ClearScreenshotRequest();
}

int CMainFrame::GetScreenshotOption(int index) const
{
    const CRyOnlineApp* app = GetApp();
    return app ? app->GetScreenshotOption(index) : 0;
}

int CMainFrame::SaveScreenshot(const BYTE* pixels, int width, int height)
{
    // The folder: "ScreenShot" in the client's documents folder.
    std::string folder;
    CStringA user;
    if (GetGameOptions().GetUserFolder(CGameOptions::USER_FOLDER_SCREENSHOT, user, TRUE) && !user.IsEmpty()) {
        folder = user.GetString();
        if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) folder.clear();
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm local{};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_wday = now.wDayOfWeek;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    const SScreenshotResult shot = SaveScreenshotFile(folder, local, pixels, width, height);
    if (shot.result) {
        const CString name(shot.shownName.c_str());
        CParamString param(name.GetString());
        GetSystemMessageDisplay().AddLine(CString(FormatGameMessage(shot.message, &param)));
    } else {
        GetSystemMessageDisplay().AddLine(CString(FormatGameMessage(shot.message)));
    }
    return shot.result;
}

int CMainFrame::SaveFrameFile(C3DDevice& device, const std::string& path)
{
    void* pixels = nullptr;
    int result = 0;
    if (device.CaptureBackBuffer(&pixels, PIXEL_DESC_R8G8B8, TRUE)) {
        const int width = static_cast<int>(device.GetPresentParameters().BackBufferWidth);
        const int height = static_cast<int>(device.GetPresentParameters().BackBufferHeight);
        const std::vector<BYTE> padded = PadBitmapRows(static_cast<const BYTE*>(pixels), width, height);
        // A frame of an earlier run under the same name is replaced.
        DeleteFileA(path.c_str());
        result = WriteBitmapFile(path, padded.data(), width, height);
    }
    ReleaseSharedArray(&pixels);
    StartupLog(result ? "frame saved to %s" : "frame not saved to %s", path.c_str());
    return result;
}

int CMainFrame::TakeScreenshot(C3DDevice& device)
{
    void* pixels = nullptr;
    if (!device.CaptureBackBuffer(&pixels, PIXEL_DESC_R8G8B8, TRUE)) {
        ReleaseSharedArray(&pixels);
        return 0;
    }
    const int width = static_cast<int>(device.GetPresentParameters().BackBufferWidth);
    const int height = static_cast<int>(device.GetPresentParameters().BackBufferHeight);
    // The bitmap's rows are padded to four bytes; the capture's are not.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const std::size_t stride = BitmapRowStride(width);
    int result = 0;
    if (row == stride) {
        result = SaveScreenshot(static_cast<const BYTE*>(pixels), width, height);
    } else {
        const std::vector<BYTE> padded = PadBitmapRows(static_cast<const BYTE*>(pixels), width, height);
        result = SaveScreenshot(padded.data(), width, height);
    }
    ReleaseSharedArray(&pixels);
    return result;
}
