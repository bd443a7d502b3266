/*
 * Keeps one current scene and drives its update and render. A switch asked for through
 * OnSceneNotify or RequestScene is held as a pending id and carried out by UpdateFrame after the
 * scene's own update has returned, so the scene is not torn down in the middle of it. Device work
 * goes through the application's host interface, and the shared settings size the window when it
 * is created.
 */
#include "framework/gameframe.h"

#include <algorithm>
#include <climits>
#include "common/hostregistration.h"
#include "framework/gamescene.h"

IMPLEMENT_DYNCREATE(CGameMainFrame, CFrameWnd)

namespace {

// The edges of a window along one axis from where it starts and its extent
// (none when negative); a window reaching past the largest coordinate moves
// back until its far edge is that coordinate.
void Place(LONG& nearEdge, LONG& farEdge, long long origin, int extent)
{
    // Worked out in 64 bits so that the sum cannot overflow: origin INT_MAX - 100 with extent 800
    // starts at INT_MAX - 800.
    const long long length = std::max(extent, 0);
    const long long start = std::min<long long>(origin, INT_MAX - length);
    nearEdge = static_cast<LONG>(start);
    farEdge = static_cast<LONG>(start + length);
}

}  // namespace

IGameFrameHost* GetGameFrameHost() { return FindRegisteredHost<IGameFrameHost>(); }

CGameMainFrame::~CGameMainFrame() { DropScene(); }

void CGameMainFrame::DropScene()
{
    CGameScene* scene = m_pScene;
    // Cleared before Destroy, so the second call, from the destructor after OnDestroy, finds
    // nothing to do.
    m_pScene = nullptr;
    if (scene) scene->Destroy();
}

void CGameMainFrame::OnDestroy()
{
    DropScene();
    CFrameWnd::OnDestroy();
}

void CGameMainFrame::SetWindowSettings(int mode, int width, int height, int x, int y)
{
    CGameWindowSettings& settings = CGameWindowSettings::Current();
    settings.m_nWindowMode = mode;
    RECT& client = settings.m_rcClient;
    // One negative coordinate alone is a real position: x = -5, y = 10 puts the left edge at -5.
    if (x < 0 && y < 0) {
        Place(client.left, client.right, client.left, width);
        Place(client.top, client.bottom, client.top, height);
    } else {
        Place(client.left, client.right, x, width);
        Place(client.top, client.bottom, y, height);
    }
}

int CGameMainFrame::StartSubsystems(DWORD* code)
{
    IGameFrameHost* host = GetGameFrameHost();
    if (!host) {
        if (code) *code = 0;
        return 0;
    }
    return host->InitGameDevice(m_hWnd, nullptr, code);
}

int CGameMainFrame::ChangeScene(CRuntimeClass* sceneClass, int parameter, int force)
{
    // A current scene of a derived class also counts; the new parameter is then ignored.
    if (!force && m_pScene && sceneClass && m_pScene->IsKindOf(sceneClass)) return 1;
    if (!sceneClass || !sceneClass->IsDerivedFrom(RUNTIME_CLASS(CGameScene))) return 0;
    CObject* made = sceneClass->CreateObject();
    if (!made) return 0;
    auto* scene = static_cast<CGameScene*>(made);
    IGameFrameHost* host = GetGameFrameHost();
    // Done while the old scene is still current, so a failure leaves that one in place.
    if (!scene->Create(host ? host->GetSceneDevice() : nullptr, this, parameter)) {
        delete scene;
        return 0;
    }
    CGameScene* old = m_pScene;
    // The order matters: the old scene ends before the new one starts, m_pScene already names the
    // new one during Start, and the old one is destroyed last.
    if (old) old->End();
    m_pScene = scene;
    scene->Start(parameter);
    if (old) old->Destroy();
    return 1;
}

int CGameMainFrame::OnSceneNotify(CGameScene*, int flag, int a, int b)
{
    if (flag != 0) return 0;
    RequestScene(a, b);
    return 1;
}

int CGameMainFrame::UpdateFrame(float elapsed)
{
    int result = m_pScene ? m_pScene->Update(elapsed) : 1;
    if (m_nPendingScene != 0) {
        const int id = m_nPendingScene;
        // Cleared first, so a request made while the new scene starts survives to the next update.
        // Id 0 means no request; an unknown id is dropped and the scene stays.
        m_nPendingScene = 0;
        IGameFrameHost* host = GetGameFrameHost();
        ChangeScene(host ? host->GetSceneClass(id) : nullptr, m_nPendingParam, 0);
    }
    return result;
}

int CGameMainFrame::RenderFrame()
{
    IGameFrameHost* host = GetGameFrameHost();
    if (!host || !host->BeginDeviceFrame()) return 1;
    C3DDevice* device = host->GetSceneDevice();
    if (m_pScene) {
        m_pScene->Render(device);
    } else {
        RenderStep1(device);
        RenderStep2(device);
        RenderStep3(device);
        RenderStep4(device);
    }
    host->EndDeviceFrame();
    return 1;
}

BOOL CGameMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.hMenu = nullptr;
    if (IsFullScreenSetting()) {
        const RECT& client = GetWindowRectSetting();
        cs.style = 0;
        cs.dwExStyle = 0;
        cs.x = 0;
        cs.y = 0;
        cs.cx = client.right - client.left;
        cs.cy = client.bottom - client.top;
    } else {
        // Without these styles the user cannot resize the window by its border or maximize it.
        cs.style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    }
    return TRUE;
}

BOOL CGameMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
    const RECT& client = GetWindowRectSetting();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (IsFullScreenSetting()) {
        ModifyStyle(WS_CAPTION, 0);
        SetMenu(nullptr);
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    SetMenu(nullptr);
    RECT rc = {0, 0, width, height};
    // Grows the client size to the outer size. Left and top can go negative, so only the
    // differences are used below; FALSE matches the menu just removed.
    AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}
