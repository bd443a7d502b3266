/*
 * Drives the whole sequence from one millisecond counter: each timer tick of the window derives
 * the tile alpha, the message alpha and the sound fades from m_dwElapsed and then advances it. The
 * control opens the window in Start and afterwards polls it from Update, which destroys it when
 * the counter has run out. Stop can cut the sequence short at any point.
 */
#include "ui/blackout.h"

#include <cmath>

#include "data/charalist.h"
#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CBlackoutWindow, CScreenMessageWindow)

namespace {

constexpr int kKnockedOutAction = 24;
constexpr int kBlackoutSound = 2313;
constexpr DWORD kSoundFadeMs = 2000;

}  // namespace

void CBlackoutWindow::OnCreate()
{
    CScreenMessageWindow::OnCreate();
    // The control reuses one window object, so a run stopped in the dark leaves 0 here; without
    // the reset the next run would skip its fade-out.
    m_fSoundLevel = 1.0f;
}

int CBlackoutWindow::TileAlphaAt(DWORD t)
{
    // Integer ramp: t = 1500 gives 127.
    if (t < FADE_OUT_END) return static_cast<int>(t * 255 / FADE_OUT_END);
    if (t < MESSAGE_END) return 255;
    if (t < FADE_IN_END) return static_cast<int>(255 - (t - MESSAGE_END) * 255 / (FADE_IN_END - MESSAGE_END));
    return 0;
}

int CBlackoutWindow::MessageAlphaAt(DWORD t)
{
    if (t < FADE_OUT_END || t >= MESSAGE_END) return 0;
    // Half a sine wave over the 3000 ms; the peak of 400 is cut at 255, so the text stands fully
    // opaque from about 660 to 2340 ms into the phase.
    const double swell = 400.0 * std::sin(static_cast<double>(t - FADE_OUT_END) * 3.14159265358979323846 / 3000.0);
    return swell > 255.0 ? 255 : static_cast<int>(swell);
}

void CBlackoutWindow::OnTimer(DWORD elapsed)
{
    if (GetDrawLink(LIST_CLIENT)) {
        const DWORD t = m_dwElapsed;
        if (t < FADE_OUT_END) {
            // The level doubles as a latch, so the fade is requested once and not restarted on
            // each tick.
            if (m_fSoundLevel != 0.0f) {
                m_fSoundLevel = 0.0f;
                GetSoundSystem().FadeMaster(0.0f, kSoundFadeMs);
            }
        } else if (t >= MESSAGE_END && t < FADE_IN_END) {
            if (m_fSoundLevel != 1.0f) {
                m_fSoundLevel = 1.0f;
                GetSoundSystem().FadeMaster(1.0f, kSoundFadeMs);
            }
        }
        DrawScreen(TileAlphaAt(t), t >= FADE_OUT_END && t < MESSAGE_END, MessageAlphaAt(t));
    }
    m_dwElapsed += elapsed;
    CRyBaseWindow::OnTimer(elapsed);
}

// ---------------------------------------------------------------------------
// CBlackoutControl

void CBlackoutControl::Start(const WCHAR* text)
{
    m_bActive = TRUE;
    CAffairStack& affairs = GetAffairStack();
    CGameCore* core = affairs.GetGameCore();
    if (core && (core->IsFieldKind3() || core->IsFieldKind5())) PlaySoundEffect(kBlackoutSound, 0);
    if (CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr) {
        own->StampActivityTime();
        if (own->IsOwnCharacter() && own->IsDrawable() && !core->IsAtSea()) {
            own->SetActionCode(kKnockedOutAction);
            if (CRySocket* socket = affairs.GetSocket()) socket->SendCharaSetting(kKnockedOutAction);
        }
    }
    IGameCoreHost* host = core ? core->GetHost() : nullptr;
    // A window already up is kept with its old text. If none comes up, the next Update clears the
    // flag again.
    if (host && host->HasMainScene() && !m_window.HasParentOrChild()) {
        if (m_window.Create(CDxWindowManager::GetInstance().GetRootWindow(), text))
            m_window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    }
}

void CBlackoutControl::Update()
{
    const BOOL exists = m_window.HasParentOrChild();
    if (!m_bActive) {
        if (exists) DestroyWindow();
    } else if (exists) {
        if (m_window.IsFinished()) DestroyWindow();
    } else {
        m_bActive = FALSE;
    }
}

void CBlackoutControl::Stop()
{
    if (m_window.HasParentOrChild()) DestroyWindow();
    // The run may end while the sound is faded out, so the level is restored here without a fade.
    GetSoundSystem().FadeMaster(1.0f, 0);
    m_bActive = FALSE;
}

void CBlackoutControl::DestroyWindow() { m_window.Destroy(); }

CBlackoutControl& GetBlackoutControl() { return CBlackoutControl::Current(); }
