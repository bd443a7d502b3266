/*
 * Runs a timed fade to black and back, and refreshes the own character while the screen is dark.
 * The window derives its phase and both alphas from elapsed milliseconds alone; the holder polls
 * that phase in Update, acts when it changes and destroys the window once its time is over. The
 * free functions forward to the current holder, and Update has to be called regularly for a warp
 * to progress to its end.
 */
#include "scenes/warpwindow.h"

#include <algorithm>
#include <cmath>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "ui/windowmanager.h"
#include "world/characters/rycharacter.h"

IMPLEMENT_DYNAMIC(CWarpInFieldWindow, CScreenMessageWindow)

namespace {

// Length of both fades; it has to match DARK_AT - DARKEN_AT and FINISH_AFTER + 1 - BRIGHTEN_AT, or
// the alpha jumps at a phase border.
constexpr DWORD kFadeMs = 1500;
// A rise and fall of the text over the 3000 ms of the dark phase.
constexpr double kTextSwell = 0.0010471976;

CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

CRyCharacter* OwnCharacter()
{
    CGameCore* core = Core();
    return core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
}

}  // namespace

BOOL CWarpInFieldWindow::Create(CDxWindow* parent, const WCHAR* text)
{
    // Null and empty text both count as no text, so OnTimer then draws the tile alone.
    m_bText = text && *text;
    if (CRyCharacter* own = OwnCharacter()) own->StopMove();
    return CreateOver(parent, text, WINDOW_ID);
}

void CWarpInFieldWindow::OnCreate()
{
    CScreenMessageWindow::OnCreate();
    // The holder reuses one window object, so the phase left by an earlier warp is reset here.
    m_nPhase = PHASE_WAITING;
}

int CWarpInFieldWindow::PhaseAt(DWORD t)
{
    if (t < DARKEN_AT) return PHASE_WAITING;
    if (t < DARK_AT) return PHASE_DARKENING;
    if (t < BRIGHTEN_AT) return PHASE_DARK;
    if (t <= FINISH_AFTER) return PHASE_BRIGHTENING;
    return PHASE_FINISHED;
}

int CWarpInFieldWindow::TileAlphaAt(DWORD t)
{
    switch (PhaseAt(t)) {
    // At t = 2750 this gives 750 * 255 / 1500 = 127.
    case PHASE_DARKENING: return static_cast<int>((t - DARKEN_AT) * 255 / kFadeMs);
    case PHASE_DARK: return 255;
    // At the last step, t = 7999, the subtracted part is 254, so the alpha ends at 1 and the
    // unsigned subtraction cannot wrap.
    case PHASE_BRIGHTENING: return static_cast<int>(255 - (t - BRIGHTEN_AT) * 255 / kFadeMs);
    default: return 0;
    }
}

int CWarpInFieldWindow::TextAlphaAt(DWORD t)
{
    if (PhaseAt(t) != PHASE_DARK) return 0;
    // The sine peaks at 400 and is cut to 255, which holds the text fully opaque for the middle of
    // the phase: 500 ms in it is about 200, from about 660 to 2340 ms it is 255.
    const double swell = std::sin(static_cast<double>(t - DARK_AT) * kTextSwell) * 400.0;
    return static_cast<int>(std::clamp(swell, 0.0, 255.0));
}

void CWarpInFieldWindow::OnTimer(DWORD elapsed)
{
    // The frame is drawn for the time before this step, so IsFinished can already be true while
    // m_nPhase still names the phase last drawn.
    const DWORD t = m_dwElapsed;
    m_nPhase = PhaseAt(t);
    DrawScreen(TileAlphaAt(t), m_bText && m_nPhase == PHASE_DARK, TextAlphaAt(t));
    m_dwElapsed += elapsed;
    CRyBaseWindow::OnTimer(elapsed);
}

// ---------------------------------------------------------------------------
// CWarpHolder

void CWarpHolder::Start(const WCHAR* text)
{
    m_bActive = TRUE;
    CGameCore* core = Core();
    if (core) core->GetMyCharacter()->StampActivityTime();
    IGameCoreHost* host = core ? core->GetHost() : nullptr;
    // A window still up keeps its running time and text; a second start only renews the activity
    // stamp.
    if (host && host->HasMainScene() && !m_window.HasParentOrChild()) {
        if (m_window.Create(CDxWindowManager::GetInstance().GetRootWindow(), text))
            m_window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
}

void CWarpHolder::Update()
{
    if (!m_bActive) {
        if (m_window.HasParentOrChild()) m_window.Destroy();
        return;
    }
    if (m_window.HasParentOrChild()) {
        if (m_window.IsFinished()) m_window.Destroy();
        const int phase = m_window.GetPhase();
        // Acting only on a change makes the refresh below happen once, not on every frame of the
        // dark phase.
        if (phase != m_nLastPhase) {
            m_nLastPhase = phase;
            CRyCharacter* own = OwnCharacter();
            if (phase == CWarpInFieldWindow::PHASE_DARK && own) {
                // The character stands where the server put it: its state is
                // asked for again.
                CGameCore* core = Core();
                own->MarkFlag200();
                own->ClearStateFlags(CHARA_STATE_LOADED);
                // A non-null own was reached through Core(), so core needs no test of its own
                // here.
                own->SendPendingDetailRequests(core->GetDetailRequester(), core->IsAtSea());
            }
        }
    }
    // Also ends a warp whose Start made no window, for instance without a main scene.
    if (!m_window.HasParentOrChild()) m_bActive = FALSE;
}

void CWarpHolder::End()
{
    if (m_window.HasParentOrChild()) m_window.Destroy();
    m_bActive = FALSE;
    m_nLastPhase = CWarpInFieldWindow::PHASE_WAITING;
}

BOOL CWarpHolder::IsEarly() const
{
    // Stays false from the dark phase until the warp ends, brightening included.
    return !m_bActive || m_nLastPhase == CWarpInFieldWindow::PHASE_WAITING ||
           m_nLastPhase == CWarpInFieldWindow::PHASE_DARKENING;
}

void StartWarp(const WCHAR* text) { CWarpHolder::Current().Start(text); }
void UpdateWarp() { CWarpHolder::Current().Update(); }
void EndWarp() { CWarpHolder::Current().End(); }
BOOL IsWarpActive() { return CWarpHolder::Current().IsActive(); }
BOOL IsWarpEarly() { return CWarpHolder::Current().IsEarly(); }
