#include "app/mainframe.h"

#include <cstdio>

#include "app/ryonlineapp.h"
#include "app/startuplog.h"
#include "community/chatservices.h"
#include "draw2d/drawmanagers.h"
#include "events/eventmanager.h"
#include "hud/hudmanagers.h"
#include "mfc/resource.h"
#include "win32/timeapi.h"
#include "scenes/basescene.h"
#include "ui/windowmanager.h"
#include "world/ships/shipmodeldata.h"

IMPLEMENT_DYNCREATE(CMMORPGBaseMainFrame, CGameMainFrame)
IMPLEMENT_DYNCREATE(CMainFrame, CMMORPGBaseMainFrame)

namespace {
CMainFrame* g_frame = nullptr;
}

CMainFrame* GetMainFrame() { return g_frame; }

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
    if (message == WM_STARTUP) {
        OnStartup();
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CGameMainFrame::OnWndMsg(message, wParam, lParam, pResult);
}

void CMMORPGBaseMainFrame::OnStartup()
{
    DWORD code = 0;
    if (!StartSubsystems(&code)) {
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

CMainFrame::CMainFrame() { g_frame = this; }

CMainFrame::~CMainFrame()
{
    if (g_frame == this) g_frame = nullptr;
}

void CMainFrame::OnDestroy()
{
    m_pChatWindow.reset();
    CMMORPGBaseMainFrame::OnDestroy();
}

void CMainFrame::CreateChatWindow()
{
    if (!m_pChatWindow) m_pChatWindow = std::make_unique<CChatWindow>();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CMMORPGBaseMainFrame::PreCreateWindow(cs)) return FALSE;
    cs.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | FWS_ADDTOTITLE;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle & ~0x8000u, pParentWnd, pContext)) return FALSE;
    if (auto* app = dynamic_cast<CGameWinApp*>(AfxGetApp())) {
        CStringA title;
        app->GetAppTitle(title);
        SetWindowText(title.GetString());
    }
    SetMenu(nullptr);
    const RECT& client = GetWindowRectSetting();
    RECT rc = client;
    AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (code == 0) return;
    UINT entry = 30001;
    if (code >= 0x20000001 && code <= 0x20000006)
        entry = 30002;
    else if (code >= 0x82000001 && code <= 0x8200000E)
        entry = 30003;
    StartupLog("start-up of the subsystems failed with code %08x", static_cast<unsigned>(code));
    char format[512] = {};
    LoadStringA(AfxGetResourceHandle(), entry, format, sizeof(format));
    CStringA text;
    text.Format(format, static_cast<unsigned>(code));
    if (!text.IsEmpty()) AfxMessageBox(text.GetString(), MB_ICONHAND);
}

int CMainFrame::OnSceneNotify(CGameScene* scene, int flag, int a, int b)
{
    CGameMainFrame::OnSceneNotify(scene, flag, a, b);
    return 1;
}

int CMainFrame::ChangeScene(CRuntimeClass* sceneClass, int parameter, int force)
{
    // 1.
    if (!force && m_pScene && sceneClass && m_pScene->IsKindOf(sceneClass)) return 1;
    // 2.
    BOOL oldWasMain = FALSE;
    if (CGameScene* old = m_pScene) {
        oldWasMain = old->IsKindOf(RUNTIME_CLASS(CMainScene));
        old->End();
        m_pScene = nullptr;
        old->Destroy();
    }
    // 3. Device memory between main scenes.
    CRyOnlineApp* app = GetApp();
    const BOOL newIsMain = sceneClass && sceneClass->IsDerivedFrom(RUNTIME_CLASS(CMainScene));
    if (app && (oldWasMain || newIsMain)) {
        C3DDevice& device = app->GetDevice();
        switch (GetGameOptions().GetSceneChangeMode()) {
        case 1:
            if (device.GetDevice()) device.GetDevice()->EvictManagedResources();
            break;
        case 2: device.ResetDevice(); break;
        default: break;
        }
    }
    // 4.
    if (!sceneClass || !sceneClass->IsDerivedFrom(RUNTIME_CLASS(CGameScene))) return 0;
    CObject* made = sceneClass->CreateObject();
    if (!made) return 0;
    auto* scene = static_cast<CGameScene*>(made);
    // 5.
    if (!scene->Create(app ? &app->GetDevice() : nullptr, this, parameter)) {
        delete scene;
        return 0;
    }
    // 6.
    m_pScene = scene;
    scene->Start(parameter);
    return 1;
}

int CMainFrame::UpdateFrame(float elapsed)
{
    // 1.
    int result = m_pScene ? m_pScene->Update(elapsed) : 1;
    // 2.
    CDxWindowManager::GetInstance().Update();
    // 3.
    if (m_nPendingScene != 0) {
        const int id = m_nPendingScene;
        CRyOnlineApp* app = GetApp();
        CRuntimeClass* sceneClass = app ? app->GetSceneClass(id) : nullptr;
        if (!ChangeScene(sceneClass, m_nPendingParam, 1)) {
            StartupLog("switch to scene %d failed; the client ends", id);
            ShowWindow(SW_MINIMIZE);
            m_nPendingScene = CRyOnlineApp::SCENE_ERROR;
            char text[512] = {};
            LoadStringA(AfxGetResourceHandle(), 10001, text, sizeof(text));
            MessageBoxA(m_hWnd, text, app ? app->m_pszAppName : nullptr, MB_ICONHAND | MB_SYSTEMMODAL);
            ExitProcess(static_cast<UINT>(-1));
        }
        StartupLog("scene %d (%s) started", id, sceneClass->m_lpszClassName);
        m_nPendingScene = 0;
        HWND capture = ::GetCapture();
        if (!capture || capture == m_hWnd)
            PostMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    // 4.
    return result;
}

int CMainFrame::RenderFrame()
{
    CRyOnlineApp* app = GetApp();
    if (!app) return 1;
    C3DDevice& device = app->GetDevice();
    const BOOL hidden = app->IsHidingInterfaceForScreenshot();
    CBaseScene::SetInterfaceHidden(hidden);
    // 1.
    if (m_pScene && m_pScene->IsKindOf(RUNTIME_CLASS(CBaseScene))) {
        auto* scene = static_cast<CBaseScene*>(m_pScene);
        scene->PrepareFrame();
        scene->RenderPhase1(&device);
        if (!scene->IsReady() || GetScreenFade().IsDark()) {
            CDxWindowManager::GetInstance().Draw(device);
        } else {
            scene->Render3D(&device);
            scene->Render(&device);
            if (!hidden) {
                GetBattleObjectList().Draw(device);
                CDxWindowManager::GetInstance().Draw(device);
                GetDetailInfoManager().Draw(device);
                GetFlowManager().Draw(device);
                DrawImeIndicator(device);
                GetSystemMessageDisplay().Draw(device);
            }
        }
        GetScreenFade().Draw(device);
        GetCursorManager().Draw(device);
        device.GetState().SetDefaultRenderStates(device.GetDevice());
        device.GetState().ResetTextureStages(device.GetDevice());
    } else {
        // 2.
        RenderStep1(&device);
        RenderStep2(&device);
        RenderStep3(&device);
        if (!hidden) RenderStep4(&device);
    }
    // 3.
    GetCursorManager().ApplyCursorKind(device);
    // 5.
    GetCursorManager().SetCursorKind(5);
    return 1;
}
