/*
 * Runs the parts that start-up scenes share: a wait box, a tiled background and two message boxes,
 * with a state machine that closes the connection before a scene change. Create must succeed
 * before Start opens the still caches, and Destroy undoes both. LeaveTo only records the wish to
 * leave; later Update calls carry it out. A timed-out wait goes through CheckWaitTimeout and the
 * retry box to OnRetryAnswer, which resumes the step or leaves.
 */
#include "startup/preparescene.h"

#include "draw2d/graphicset.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/stillcache.h"
#include "common/hostregistration.h"
#include "startup/startuphost.h"
#include "startup/startupservices.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"

IMPLEMENT_DYNCREATE(CPrepareScene, CBaseScene)

IStartupHost* GetStartupHost() { return FindRegisteredHost<IStartupHost>(); }
IStartupServices* GetStartupServices() { return FindRegisteredHost<IStartupServices>(); }

namespace {

constexpr int kStillCache = 7;
constexpr DWORD kStillGroup = 0;
// Or-ed with an image number: kStartupSet | 12 gives 0x1000C.
constexpr DWORD kStartupSet = 1u << 16;

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

}  // namespace

CPrepareScene::~CPrepareScene()
{
    if (m_waitBox.HasParentOrChild()) m_waitBox.Destroy();
}

int CPrepareScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (!CBaseScene::Create(device, frame, parameter)) return FALSE;
    if (!m_waitBox.Create(Desktop())) return FALSE;
    CRyGraphicManager* graphics = GetRyGraphicManager();
    return graphics && graphics->SetSceneSet(1) ? TRUE : FALSE;
}

void CPrepareScene::Start(int parameter)
{
    CBaseScene::Start(parameter);
    // A cache that does not open shows no stills.
    OpenStillCaches7To8();
}

int CPrepareScene::Update(float elapsed)
{
    switch (m_nState) {
    case STATE_LEAVE:
        if (IStartupHost* host = GetStartupHost()) host->BeginDisconnect();
        m_nState = STATE_LEAVE_WAIT;
        break;
    case STATE_LEAVE_WAIT: {
        IStartupHost* host = GetStartupHost();
        // Polled once per Update, so the scene keeps running while the connection closes. Without
        // a host there is nothing to wait for and leaving goes on.
        if (host && !host->FinishDisconnect()) break;
        if (m_nTargetScene < 0) {
            OnConnectionClosed();
        } else {
            // The switch has no case for this state, so the scene change is requested only once.
            m_nState = STATE_LEFT;
            RequestSceneChange(m_nTargetScene, 0);
        }
        break;
    }
    default: break;
    }
    return CBaseScene::Update(elapsed);
}

void CPrepareScene::OnScreenSizeChange(int width, int height)
{
    CBaseScene::OnScreenSizeChange(width, height);
    BuildBackground();
}

int CPrepareScene::Destroy()
{
    if (m_waitBox.HasParentOrChild()) m_waitBox.Destroy();
    if (m_failureBox.HasParentOrChild()) m_failureBox.Destroy();
    if (m_retryBox.HasParentOrChild()) m_retryBox.Destroy();
    // The background's stills hold items of cache 7: they go before it.
    ReleaseDrawList();
    CloseStillCaches7To8();
    return CBaseScene::Destroy();
}

void CPrepareScene::SetWaitText(int messageId)
{
    m_waitBox.SetMessage(messageId);
    // The message is stored even before the box exists; only showing and hiding need the window.
    if (!m_waitBox.HasParentOrChild()) return;
    if (messageId == -1) {
        if (m_waitBox.IsWindowVisible()) m_waitBox.ShowWindow(CDxWindow::SHOW_HIDE);
    } else if (!m_waitBox.IsWindowVisible()) {
        m_waitBox.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
}

void CPrepareScene::SetBackground(int kind)
{
    if (kind == m_nBackground) return;
    m_nBackground = kind;
    BuildBackground();
}

void CPrepareScene::BuildBackground()
{
    ++m_nBackgroundBuilds;
    if (!m_pDrawList) return;
    RECT screen;
    GetScreenRect(&screen);
    const int width = screen.right - screen.left, height = screen.bottom - screen.top;
    // Emptied before the kind is checked, so BACKGROUND_NONE leaves an empty list.
    m_pDrawList->RemoveAll(TRUE);
    if (m_nBackground < BACKGROUND_TITLE || m_nBackground >= BACKGROUND_NONE) return;
    // The area keeps the stills' 4:3 over the height taken up to 256.
    const int area = ((height + 255) / 256 * 256 * 4 / 3 + 3) / 4 * 4;
    const int left = (width - area) / 2;
    // Black goes in first, beneath the tiles, for the side strips. A negative left means the tiles
    // overhang the screen: 800 by 600 gives area 1024 and left -112.
    if (left != 0) m_pDrawList->AddFlatTile(RECT{0, 0, width, height}, 0, 0xFF000000);
    const int tileWidth = area / 4, tileHeight = (height + 2) / 3;
    const DWORD base = m_nBackground == BACKGROUND_TITLE ? 0 : 20;
    const D3DCOLOR colour = m_nBackground == BACKGROUND_DIMMED ? 0xFF999999 : 0xFFFFFFFF;
    for (int i = 0; i < 12; ++i) {
        const int x = left + (i % 4) * tileWidth, y = (i / 4) * tileHeight;
        m_pDrawList->AddStillInRect(kStillCache, kStillGroup, base + static_cast<DWORD>(i),
                                    RECT{x, y, x + tileWidth, y + tileHeight}, 0, colour);
    }
    if (m_nBackground != BACKGROUND_TITLE) return;
    // The two halves of the title logo and the line at the bottom.
    const int logoX = (width - 768) / 2, logoY = (height - 288) / 2;
    m_pDrawList->AddSprite(kStartupSet | 0, logoX, logoY, 1, 0xFFFFFFFF);
    m_pDrawList->AddSprite(kStartupSet | 1, logoX + 512, logoY, 1, 0xFFFFFFFF);
    m_pDrawList->AddSprite(kStartupSet | 12, (width - 512) / 2, height - 56, 1, 0xFFFFFFFF);
}

void CPrepareScene::ShowFailure(const WCHAR* text, CMessageSceneWindow::Callback callback)
{
    SetWaitText(-1);
    if (m_failureBox.HasParentOrChild()) m_failureBox.Destroy();
    if (!m_failureBox.Create(Desktop(), text, callback, this)) {
        // No box means no closing to call back, so the callback runs here and the scene does not
        // hang. It may be null.
        if (callback) callback(this);
        return;
    }
    m_failureBox.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}

void CPrepareScene::ShowRetryQuestion(const WCHAR* text, CYesNoSceneWindow::Callback callback)
{
    SetWaitText(-1);
    if (m_retryBox.HasParentOrChild()) m_retryBox.Destroy();
    if (!m_retryBox.Create(Desktop(), text, callback, this)) {
        if (callback) callback(0, this);
        return;
    }
    m_retryBox.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}

BOOL CPrepareScene::CheckWaitTimeout(int resumeState, int idleState, const WCHAR* question)
{
    if (!IsStampOlderThanTimeout()) return FALSE;
    m_nResumeState = resumeState;
    // Must be set before the question: if the box cannot be created, the refusal runs inside
    // ShowRetryQuestion, and its STATE_LEAVE would be overwritten by a later assignment.
    m_nState = idleState;
    ShowRetryQuestion(question, &CPrepareScene::RetryAnswered);
    return TRUE;
}

// The user pointer is the scene that ShowRetryQuestion passed to the box.
void CPrepareScene::RetryAnswered(int answer, void* user) { static_cast<CPrepareScene*>(user)->OnRetryAnswer(answer); }

void CPrepareScene::OnRetryAnswer(int answer)
{
    if (answer) {
        m_nState = m_nResumeState;
        // With the old stamp the next CheckWaitTimeout would time out again at once.
        StampTime();
    } else {
        OnRetryRefused();
    }
}

void CPrepareScene::LeaveTo(int sceneId)
{
    m_nTargetScene = sceneId;
    m_nState = STATE_LEAVE;
}
