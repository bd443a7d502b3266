/*
 * Runs the title screen and the start menu, each as a scene that owns a full-screen window. The
 * windows only record what the user did, in m_bClicked or m_nChoice; the scenes poll those values
 * in Update, move through their states and request the next scene. Both scenes work with the one
 * global screen fade, so a state that waits for dark or clear depends on fades started in earlier
 * updates. The window objects are members that outlive their on-screen windows, so each Create
 * resets the recorded input first.
 */
#include "startup/titlescenes.h"

#include <cmath>

#include "draw2d/buttonfaces.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/screenfade.h"
#include "draw2d/sprite.h"
#include "settings/options.h"
#include "startup/startuphost.h"
#include "startup/startuplog.h"
#include "ui/windowmanager.h"
#include "user/mfc_wnd.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNAMIC(CStartSceneWindow, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CStartScene, CPrepareScene)
IMPLEMENT_DYNAMIC(CStartSelectWindow, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CStartSelectScene, CPrepareScene)

namespace {

// Sprite numbers carry the image set in the upper 16 bits and the image in the lower ones: set 1
// with image 14 gives 0x1000E.
constexpr DWORD kStartupSet = 1u << 16;
constexpr int kTitleMusic = 2;
constexpr DWORD kMusicStopMs = 400;

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

RECT ScreenRect()
{
    RECT screen;
    GetScreenRect(&screen);
    return screen;
}

}  // namespace

// ---- the title window ----------------------------------------------------------------------

CStartSceneWindow::~CStartSceneWindow() { EndFromDestructor(); }

BOOL CStartSceneWindow::Create(const RECT& screen)
{
    // Reset before the window exists: a click left from an earlier showing would make the scene
    // leave in its first waiting update.
    m_bClicked = FALSE;
    m_pPulse = nullptr;
    return CDxWindow::Create(screen, MODE_TOP, STYLE_FOCUSABLE, ID_WINDOW, Desktop());
}

void CStartSceneWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    BuildSprites();
    SetFocus();
}

void CStartSceneWindow::OnScreenSizeChange()
{
    SetWindowRect(ScreenRect());
    BuildSprites();
}

void CStartSceneWindow::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    // The pulse sprite belongs to the draw list, so the pointer is dropped with the links;
    // UpdatePulse then does nothing until BuildSprites runs again.
    m_pPulse = nullptr;
}

void CStartSceneWindow::BuildSprites()
{
    // Cleared first, so that neither the early return nor RemoveAll leaves a pointer to a sprite
    // of the old list.
    m_pPulse = nullptr;
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    // Centres a 256 by 288 block and puts the prompt 302 below its top: a 1024 by 768 client area
    // gives x = 384 and y = 240 + 302 = 542.
    const int x = (w - 256) / 2, y = (h - 288) / 2 + 302;
    list->AddSprite(kStartupSet | PROMPT_SPRITE, x, y, 1, 0xFFFFFFFF);
    // The same image again in the same place, starting at alpha 0. Its additive blend brightens
    // the plain prompt beneath by the amount of its alpha.
    m_pPulse = list->AddSprite(kStartupSet | PROMPT_SPRITE, x, y, 1, 0x00FFFFFF);
    if (m_pPulse) m_pPulse->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    UpdatePulse();
}

// Maps one second to half a sine wave. At 250 ms the angle is 45 degrees and the alpha 90; at 999
// ms it is 179 degrees and the alpha 2. The angle stays below 180, so the result is never negative
// and can be shifted into the top byte of a colour.
int CStartSceneWindow::PulseAlpha(DWORD time)
{
    constexpr double kPi = 3.14159265358979323846;
    const DWORD t = time % 1000;
    const double degrees = std::floor(static_cast<double>(t) * 0.18);
    return static_cast<int>(std::sin(degrees * kPi / 180.0) * 128.0);
}

void CStartSceneWindow::UpdatePulse()
{
    if (!m_pPulse) return;
    const DWORD alpha = static_cast<DWORD>(PulseAlpha(timeGetTime()));
    m_pPulse->SetColour(alpha << 24 | 0xFFFFFF);
}

// The tick's own argument is not needed: the alpha comes from the clock, so late or missed ticks
// do not change the speed of the glow.
void CStartSceneWindow::OnTimer(DWORD) { UpdatePulse(); }

void CStartSceneWindow::OnInput()
{
    // A click while the picture darkens for the opening movie is too late.
    if (!GetScreenFade().IsFadingOut()) m_bClicked = TRUE;
}

int CStartSceneWindow::OnLButtonDown(UINT, POINT)
{
    OnInput();
    return 1;
}

int CStartSceneWindow::OnRButtonDown(UINT, POINT)
{
    OnInput();
    return 1;
}

int CStartSceneWindow::OnKeyDown(UINT, UINT, UINT)
{
    OnInput();
    return 1;
}

// ---- the title scene -----------------------------------------------------------------------

CStartScene::~CStartScene() = default;

void CStartScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    CSoundSystem& sound = GetSoundSystem();
    sound.PlayBgm(kTitleMusic, 1.0f);
    sound.UnloadEffectBanksExcept(6, 7);
    sound.FadeMaster(1.0f, 0);
    SetBackground(BACKGROUND_TITLE);
    GetScreenFade().SetDark();
    m_bShownLogged = FALSE;
}

BOOL CStartScene::IsMainWindowMinimized()
{
    IStartupHost* host = GetStartupHost();
    CWnd* main = host ? host->GetMainFrameWindow() : nullptr;
    // Without a host or a main window the answer is FALSE, and the idle time then leads to the
    // movie as usual.
    return main && main->IsIconic() ? TRUE : FALSE;
}

int CStartScene::Update(float elapsed)
{
    switch (m_nState) {
    case STATE_IDLE: GetScreenFade().SetDark(); [[fallthrough]];
    case STATE_SHOW:
        GetScreenFade().FadeIn();
        // Without a window no click could ever arrive, so a failed creation goes straight on to
        // the start menu.
        if (!m_window.Create(ScreenRect())) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
            break;
        }
        m_window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_fIdleTime = 0.0f;
        m_nState = STATE_WAIT;
        break;
    case STATE_WAIT:
        // The title starts dark: it is shown once the fade has cleared.
        if (!m_bShownLogged && GetScreenFade().IsClear()) {
            m_bShownLogged = TRUE;
            StartupLog("title shown");
        }
        m_fIdleTime += elapsed;
        // The click is tested before the idle limit, so a click seen in the update that passes 44
        // seconds still opens the menu.
        if (m_window.IsClicked()) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
        } else if (m_fIdleTime > kIdleSeconds) {
            if (IsMainWindowMinimized()) {
                // A minimized program does not start the movie; the full idle time is counted
                // again from zero.
                m_fIdleTime = 0.0f;
            } else {
                GetSoundSystem().StopBgm(kMusicStopMs);
                m_nState = STATE_FADE_OUT;
            }
        }
        break;
    case STATE_FADE_OUT:
        GetScreenFade().FadeOut();
        // The scene change waits until the picture is fully dark. Clicks are no longer read in
        // this state, so the way to scene 2 cannot be turned back.
        if (GetScreenFade().IsDark()) {
            m_nState = STATE_DONE;
            RequestSceneChange(2, 0);
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

void CStartScene::End()
{
    CPrepareScene::End();
    // End and Destroy may both run; the test makes the second one skip a window that is already
    // gone.
    if (m_window.HasParentOrChild()) m_window.Destroy();
}

int CStartScene::Destroy()
{
    if (m_window.HasParentOrChild()) m_window.Destroy();
    return CPrepareScene::Destroy();
}

// ---- the start menu window -----------------------------------------------------------------

CStartSelectWindow::~CStartSelectWindow() { EndFromDestructor(); }

BOOL CStartSelectWindow::Create(const RECT& screen)
{
    // CHOICE_NONE is 3, just outside the range 0 to 2 that the scene accepts as a choice.
    m_nChoice = CHOICE_NONE;
    return CDxWindow::Create(screen, MODE_TOP, 0, ID_WINDOW, Desktop());
}

void CStartSelectWindow::OnCreate()
{
    CRyBaseWindow::OnCreate();
    // Play, credits, quit: normal, hovered and pressed images of each.
    constexpr DWORD kFirstImage[3] = {6, 3, 9};
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    const int x = (w - 256) / 2, y = (h - 288) / 2 + 268;
    for (int i = 0; i < 3; ++i) {
        const DWORD f = kStartupSet | kFirstImage[i];
        // For i = 1, f is 0x10003, so the button uses images 3, 4 and 5, and its last two faces
        // repeat the normal image. The ids rise with i, and OnCommand and the scene's kNext table
        // rely on that order.
        AddTextureButton(POINT{x, y + 36 * i}, 32, ID_PLAY + i, this, STextureButtonFace(f, f + 1, f + 2, f, f));
    }
}

void CStartSelectWindow::OnCommand(int id, int code, int)
{
    if (code != 0 || id < ID_PLAY || id > ID_QUIT) return;
    m_nChoice = id - ID_PLAY;
    // Hiding the window once a choice is made keeps the buttons from being pressed again while the
    // scene fades out.
    ShowWindow(SHOW_HIDE);
}

// ---- the start menu scene ------------------------------------------------------------------

CStartSelectScene::~CStartSelectScene() = default;

void CStartSelectScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    GetSoundSystem().PlayBgm(kTitleMusic, 1.0f);
    SetBackground(BACKGROUND_TITLE);
    GetScreenFade().FadeIn();
}

int CStartSelectScene::Update(float elapsed)
{
    CScreenFade& fade = GetScreenFade();
    switch (m_nState) {
    case STATE_IDLE:
        m_nState = STATE_FADE_IN;
        fade.FadeIn();
        // Both fall-throughs run in the same update, so the menu window is created at once and can
        // be used while the picture is still brightening.
        [[fallthrough]];
    case STATE_FADE_IN:
        if (fade.IsClear())
            m_nState = STATE_SHOW;
        else if (!fade.IsFadingIn())
            fade.FadeIn();
        [[fallthrough]];
    case STATE_SHOW:
        if (!m_window.Create(ScreenRect())) {
            m_nState = STATE_DONE;
            RequestSceneChange(5, 0);
            break;
        }
        m_window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_CHOOSE;
        break;
    case STATE_CHOOSE: {
        // Indexed by the button's place: play 0, credits 1, quit 2. ID_CREDITS, 12001, becomes
        // choice 1 and so scene 16.
        constexpr int kNext[3] = {5, 16, 15};
        const int choice = m_window.GetChoice();
        if (choice >= 0 && choice < 3) {
            m_nNextScene = kNext[choice];
            m_nState = STATE_FADE_OUT;
        }
        break;
    }
    case STATE_FADE_OUT:
        fade.FadeOut();
        if (fade.IsDark()) {
            m_nState = STATE_DONE;
            RequestSceneChange(m_nNextScene, 0);
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

void CStartSelectScene::End()
{
    CPrepareScene::End();
    if (m_window.HasParentOrChild()) m_window.Destroy();
}

int CStartSelectScene::Destroy()
{
    if (m_window.HasParentOrChild()) m_window.Destroy();
    return CPrepareScene::Destroy();
}
