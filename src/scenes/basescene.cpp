/*
 * Gives a scene its own draw list and a small state machine for fatal warnings. Start makes the
 * list, Render draws it over the 3D part, and End and the destructor release it. Update takes a
 * fatal warning from the queue and shows it in a box; the box's answer only changes the state, and
 * the following Update asks the scene host for the error scene. The host is looked up at each use
 * and may be absent.
 */
#include "scenes/basescene.h"

#include "common/hostregistration.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rydrawlink.h"
#include "engine3d/device/device.h"
#include "framework/gameframe.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/rysocket.h"
#include "net/tern/latency.h"
#include "scenes/scenehost.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNCREATE(CBaseScene, CGameScene)

ISceneHost* GetSceneHost() { return FindRegisteredHost<ISceneHost>(); }

void GetScreenRect(RECT* out)
{
    // Only the size survives: a window from (100, 50) to (1124, 818) gives (0, 0, 1024, 768).
    const RECT& screen = CGameMainFrame::GetWindowRectSetting();
    *out = RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top};
}

CBaseScene::~CBaseScene()
{
    ReleaseDrawList();
    // The box was given this scene as its callback argument, so it must not outlive the scene.
    if (m_warningBox.HasParentOrChild()) m_warningBox.Destroy();
}

int CBaseScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_bReady = CGameScene::Create(device, frame, parameter);
    if (device) device->SetCamera(nullptr);
    return m_bReady;
}

int CBaseScene::Destroy()
{
    m_bReady = 0;
    return CGameScene::Destroy();
}

void CBaseScene::Start(int parameter)
{
    CGameScene::Start(parameter);
    // A scene may be started again without an End, so the old list goes before a new one is made.
    ReleaseDrawList();
    RECT screen;
    GetScreenRect(&screen);
    m_pDrawList = NewWindowList(screen);
    m_pDrawList->SetOriginXY(0, 0);
    m_nState = STATE_IDLE;
    // The round trips measured so far are the last scene's.
    if (CRySocket* socket = GetAffairStack().GetSocket())
        if (CLatencyMonitor* latency = socket->GetLatencyMonitor()) latency->Reset();
}

void CBaseScene::End()
{
    if (m_warningBox.HasParentOrChild()) m_warningBox.Destroy();
    ReleaseDrawList();
    CGameScene::End();
}

// Also runs when no list was made, so it relies on DeleteWindowList to take a null pointer and to
// reset the member.
void CBaseScene::ReleaseDrawList() { DeleteWindowList(m_pDrawList); }

int CBaseScene::Update(float)
{
    // A fatal warning preempts every other state, once per scene.
    if (m_warning.m_dwSequence == 0 && GetWarningQueue().TakeFatalWarning(m_warning)) m_nState = STATE_WARNING_PENDING;
    switch (m_nState) {
    case STATE_WARNING_PENDING:
        m_nState = STATE_WARNING_SHOWN;
        // Without a box there is nobody to answer, so the machine moves straight on to the error
        // scene instead of waiting for ever.
        if (!ShowWarningBox()) m_nState = STATE_WARNING_CLOSED;
        break;
    case STATE_WARNING_SHOWN:
        // The box stays readable whatever else fades the screen.
        GetScreenFade().Clear();
        break;
    case STATE_WARNING_CLOSED:
        if (ISceneHost* host = GetSceneHost()) host->EnterErrorScene();
        // Written after the host call, so the scene object has to survive EnterErrorScene.
        m_nState = STATE_IDLE;
        break;
    default: break;
    }
    return 1;
}

BOOL CBaseScene::ShowWarningBox()
{
    if (m_warningBox.HasParentOrChild()) m_warningBox.Destroy();
    if (!m_warningBox.Create(CDxWindowManager::GetInstance().GetRootWindow(), m_warning.m_strText.GetString(),
                             &CBaseScene::OnWarningBoxAnswer, this))
        return FALSE;
    m_warningBox.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    return TRUE;
}

void CBaseScene::OnWarningBoxAnswer(void* user)
{
    auto* scene = static_cast<CBaseScene*>(user);
    if (scene->m_warningBox.HasParentOrChild()) scene->m_warningBox.Destroy();
    // The scene change waits for the next Update, so it does not happen inside the box's own
    // callback.
    scene->m_nState = STATE_WARNING_CLOSED;
}

int CBaseScene::Render(C3DDevice* device)
{
    Render3D(device);
    ISceneHost* host = GetSceneHost();
    // Without a host the interface is drawn.
    if (!host || !host->IsHidingInterfaceForScreenshot()) Render2D(device);
    return 1;
}

int CBaseScene::Clear(C3DDevice* device)
{
    ClearTarget(device);
    return 1;
}

int CBaseScene::Render2D(C3DDevice* device)
{
    if (m_pDrawList && device) m_pDrawList->Draw(device);
    return 1;
}

void CBaseScene::OnScreenSizeChange(int, int)
{
    if (!m_pDrawList) return;
    RECT screen;
    // The new size comes from the window setting, not from the arguments, so the setting must be
    // updated before this is called.
    GetScreenRect(&screen);
    m_pDrawList->SetScreenRect(screen);
}

void CBaseScene::ClearDevice(C3DDevice* device, DWORD flags)
{
    // Either the wrapper or the device inside it may be missing; the clear is then skipped.
    if (device && device->GetDevice()) device->GetDevice()->Clear(0, nullptr, flags, 0x00000000, 1.0f, 0);
}

int CBaseScene::ClearTarget(C3DDevice* device)
{
    ClearDevice(device, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    return 1;
}

void CBaseScene::UpdateCursor() { GetCursorManager().SetCursorKind(0); }

void CBaseScene::StampTime() { m_dwStamp = timeGetTime(); }

BOOL CBaseScene::IsStampOlderThanTimeout() const
{
    ISceneHost* host = GetSceneHost();
    // Without the application its time-out of 60 seconds.
    const DWORD timeout = host ? host->GetSceneTimeoutSeconds() : 60;
    // Seconds become milliseconds, so 60 gives 60000. The test is strict: a span of exactly 60000
    // is not yet too old.
    return GetTickSpan(m_dwStamp, timeGetTime()) > timeout * 1000 ? TRUE : FALSE;
}
