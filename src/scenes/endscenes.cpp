/*
 * Runs the three closing scenes as small state machines, advanced by Update. The end-connect and
 * end-logo scenes share RunEndWait, which leads them from dark through a timed wait to leaving;
 * each then fades out and does its last act once the screen is dark. The error scene turns a
 * queued fatal warning into a box whose callback picks the next scene. Pictures go into the
 * scene's draw list, which is emptied before each layout.
 */
#include "scenes/endscenes.h"

#include <cmath>

#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rydrawlink.h"
#include "scenes/scenehost.h"
#include "settings/options.h"
#include "win32/timeapi.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNCREATE(CEndLogoScene, CBaseScene)
IMPLEMENT_DYNCREATE(CEndConnectScene, CBaseScene)
IMPLEMENT_DYNCREATE(CErrorScene, CBaseScene)

namespace {

constexpr DWORD kMusicFadeMs = 2000;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The glyph alpha of the notice's wave at the phase in degrees.
DWORD WaveAlpha(int degrees) { return DWORD(std::sin(degrees * kDegree) * 255.0) & 0xFF; }

// The common wait of the end scenes: dark at once, then the fade brightens;
// once clear and more than the shortest wait has passed, the scene goes on
// when the connection is down or after the longest wait.
void RunEndWait(int& state, DWORD& start, DWORD minimum, DWORD maximum)
{
    CScreenFade& fade = GetScreenFade();
    switch (state) {
    case CBaseScene::STATE_IDLE:
        // Each call takes one step, so the screen is set dark in one update and the fade in begins
        // in the next.
        state = END_STATE_DARK;
        fade.SetDark();
        break;
    case END_STATE_DARK:
        // The wait counts from the start of the fade in, not from its end.
        start = timeGetTime();
        fade.FadeIn();
        state = END_STATE_WAITING;
        break;
    case END_STATE_WAITING: {
        // Until the fade is clear not even the longest wait is tested.
        if (!fade.IsClear()) break;
        const DWORD elapsed = GetTickSpan(start, timeGetTime());
        if (elapsed <= minimum) break;
        ISceneHost* host = GetSceneHost();
        // The host is asked again on each update after the shortest wait, until it agrees. Without
        // a host only the longest wait ends the scene.
        if ((host && host->CloseConnectionIfIdle()) || elapsed > maximum) state = END_STATE_LEAVING;
        break;
    }
    // Leaving and done belong to the calling scene, which does its own exit.
    default: break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// End connect

int CEndConnectScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_dwStart = 0;
    return CBaseScene::Create(device, frame, parameter);
}

void CEndConnectScene::Start(int parameter)
{
    CBaseScene::Start(parameter);
    GetSoundSystem().StopBgm(kMusicFadeMs);
    m_nTextPhase = 0;
}

int CEndConnectScene::Update(float elapsed)
{
    DrawNotice();
    RunEndWait(m_nState, m_dwStart, MIN_WAIT_MS, MAX_WAIT_MS);
    if (m_nState == END_STATE_LEAVING) {
        CScreenFade& fade = GetScreenFade();
        // The fade out is requested on each update while leaving; moving to done makes the scene
        // change a single request.
        fade.FadeOut();
        if (fade.IsDark()) {
            RequestSceneChange(SCENE_START, 0);
            m_nState = END_STATE_DONE;
        }
    }
    return CBaseScene::Update(elapsed);
}

void CEndConnectScene::DrawNotice()
{
    if (!m_pDrawList) return;
    // The list is rebuilt on each update because the glyph colours change with the phase.
    m_pDrawList->RemoveAll(TRUE);
    RECT screen;
    GetScreenRect(&screen);
    m_pDrawList->AddFlatTile(screen, 0, 0xFF000000);
    CImageFont* text =
        m_pDrawList->AddMessageTextBottomRight(NOTICE_MESSAGE, screen.right - 32, screen.bottom - 32, 1, 0xFFFFFFFF, 0);
    if (text) {
        // The phase stays within 0 to 179 degrees, where the sine is not negative: 0 gives alpha
        // 0, 30 gives 127 and 90 gives 255.
        int f = m_nTextPhase;
        for (int glyph = 0; glyph < text->GetGlyphCount(); ++glyph) {
            D3DCOLOR colours[4];
            const D3DCOLOR first = (WaveAlpha(f) << 24) | 0xFFFFFF;
            // The second colour of a glyph is the first of the next, so the gradient runs on
            // without a seam. At 6 degrees a glyph, one wave spans 30 glyphs.
            f = (f + 6) % 180;
            const D3DCOLOR second = (WaveAlpha(f) << 24) | 0xFFFFFF;
            colours[0] = colours[2] = first;
            colours[1] = colours[3] = second;
            text->SetGlyphColours(glyph, colours);
        }
    }
    // Stepping back 6 degrees gives each glyph the colours its predecessor had, so the wave
    // travels one glyph per update. From 0 the phase wraps to 174.
    m_nTextPhase -= 6;
    if (m_nTextPhase < 0) m_nTextPhase += 180;
}

// ---------------------------------------------------------------------------
// End logo

int CEndLogoScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_dwStart = 0;
    if (!CBaseScene::Create(device, frame, parameter)) return 0;
    CRyGraphicManager* graphics = GetRyGraphicManager();
    // Creation fails without a graphic manager or when the logo's set cannot be selected.
    return graphics && graphics->SetSceneSet(GRAPHIC_SET) ? 1 : 0;
}

int CEndLogoScene::Destroy()
{
    GetWarningQueue().ClearWarnings();
    return CBaseScene::Destroy();
}

void CEndLogoScene::Start(int parameter)
{
    CBaseScene::Start(parameter);
    GetSoundSystem().StopBgm(kMusicFadeMs);
    LayOut();
}

void CEndLogoScene::OnScreenSizeChange(int width, int height)
{
    CBaseScene::OnScreenSizeChange(width, height);
    LayOut();
}

void CEndLogoScene::LayOut()
{
    if (!m_pDrawList) return;
    m_pDrawList->RemoveAll(TRUE);
    RECT screen;
    GetScreenRect(&screen);
    m_pDrawList->AddFlatTile(screen, 0, 0xFFFFFFFF);
    struct SPlace {
        DWORD sprite;
        int x, y;
    };
    // Offsets are in pixels from the logo's origin: the large logo has two rows of three pieces,
    // the small one a single row of two.
    static const SPlace kLarge[] = {{5, 0, 0}, {6, 256, 0}, {7, 512, 0}, {2, 0, 256}, {3, 256, 256}, {4, 512, 256}};
    static const SPlace kSmall[] = {{0, 0, 0}, {1, 256, 0}};
    const int width = screen.right;
    const int height = screen.bottom;
    // Both sizes must be exceeded, so a screen of exactly 800 by 600 gets the small logo.
    const bool large = width > 800 && height > 600;
    // Centres the logo: at 1024 by 768 the large one starts at 214, 249.
    const POINT origin =
        large ? POINT{(width - 596) / 2, (height - 269) / 2} : POINT{(width - 467) / 2, (height - 211) / 2};
    const SPlace* places = large ? kLarge : kSmall;
    const int count = large ? 6 : 2;
    // The set number fills the upper 16 bits of a sprite id, so piece 5 of set 3 is 196613.
    for (int i = 0; i < count; ++i)
        m_pDrawList->AddSprite(DWORD(GRAPHIC_SET) * 65536 + places[i].sprite, origin.x + places[i].x,
                               origin.y + places[i].y, 1, 0xFFFFFFFF);
}

int CEndLogoScene::Update(float)
{
    RunEndWait(m_nState, m_dwStart, MIN_WAIT_MS, MAX_WAIT_MS);
    if (m_nState == END_STATE_LEAVING) {
        CScreenFade& fade = GetScreenFade();
        fade.FadeOut();
        if (fade.IsDark()) {
            // The state turns to done in the same step, so the window is asked to close only once.
            if (ISceneHost* host = GetSceneHost()) host->CloseMainWindow();
            m_nState = END_STATE_DONE;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Error

CErrorScene::~CErrorScene()
{
    // The boxes carry this scene as callback data, so they must not outlive it. The test lets this
    // follow a Destroy that has already removed them.
    if (m_question.HasParentOrChild()) m_question.Destroy();
    if (m_confirm.HasParentOrChild()) m_confirm.Destroy();
}

int CErrorScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    return CBaseScene::Create(device, frame, parameter);
}

int CErrorScene::Destroy()
{
    if (m_question.HasParentOrChild()) m_question.Destroy();
    if (m_confirm.HasParentOrChild()) m_confirm.Destroy();
    // The stills of the background go before their caches.
    ReleaseDrawList();
    CloseStillCaches7To8();
    GetWarningQueue().ClearWarnings();
    return CBaseScene::Destroy();
}

void CErrorScene::Start(int parameter)
{
    CBaseScene::Start(parameter);
    // A cache that does not open shows no stills.
    OpenStillCaches7To8();
    // The background uses stills from cache 7, so it is laid out after the caches open.
    LayOutBackground();
    GetSoundSystem().StopBgm(0);
}

void CErrorScene::LayOutBackground()
{
    if (!m_pDrawList) return;
    m_pDrawList->RemoveAll(TRUE);
    RECT screen;
    GetScreenRect(&screen);
    const int width = screen.right;
    const int height = screen.bottom;
    // Four by three stills fill the screen's height.
    const int roundedHeight = (height + 255) / 256 * 256;
    // The width follows from the height rounded up to a multiple of 256, and is itself a multiple
    // of 4 so that the four columns are whole pixels. A height of 600 gives 768 and then 1024.
    const int pictureWidth = (roundedHeight * 4 / 3 + 3) / 4 * 4;
    const int left = (width - pictureWidth) / 2;
    // On an 800 by 600 screen left is -112 and the picture overhangs both sides; a positive left
    // leaves margins, which the black tile covers.
    if (left != 0) m_pDrawList->AddFlatTile(screen, 0, 0xFF000000);
    // Rounding up keeps the three rows from leaving a gap at the bottom.
    const int rowHeight = (height + 2) / 3;
    for (int i = 0; i < 12; ++i) {
        const int x = left + pictureWidth / 4 * (i % 4);
        const int y = rowHeight * (i / 4);
        const RECT rect{x, y, x + pictureWidth / 4, y + rowHeight};
        // Stills 20 to 31 run row by row: number 26 is the third column of the second row.
        m_pDrawList->AddStillInRect(7, 0, DWORD(20 + i), rect, 1, 0xFFFFFFFF);
    }
}

int CErrorScene::Update(float)
{
    switch (m_nState) {
    case STATE_IDLE: AskTheWarning(); break;
    case ERROR_STATE_LEAVING:
        // With no next scene chosen the machine goes back to idle and asks again.
        if (m_nNextScene == 0) {
            m_nState = STATE_IDLE;
            break;
        }
        GetScreenFade().FadeOut();
        if (GetScreenFade().IsDark()) {
            RequestSceneChange(m_nNextScene, 0);
            // The asking state does nothing in Update, so the change is not requested again while
            // it is pending.
            m_nState = ERROR_STATE_ASKING;
        }
        break;
    default: break;
    }
    return 1;
}

void CErrorScene::AskTheWarning()
{
    m_nNextScene = 0;
    // A screen still dark from a fade would hide the box.
    GetScreenFade().Clear();
    if (m_question.HasParentOrChild()) m_question.Destroy();
    // These defaults serve an empty queue: a question box with a generic text.
    CString text(u"unknown error");
    int kind = CWarningMessageElement::FATAL_QUESTION;
    CWarningMessageElement warning;
    if (GetWarningQueue().TakeFatalWarning(warning)) {
        text = warning.m_strCaption;
        kind = warning.m_nKind;
    }
    CDxWindow* root = CDxWindowManager::GetInstance().GetRootWindow();
    BOOL made = FALSE;
    CDxWindow* box = nullptr;
    if (kind == CWarningMessageElement::FATAL_QUESTION) {
        made = m_question.Create(root, text.GetString(), &CErrorScene::OnQuestionAnswer, this);
        box = &m_question;
    } else if (kind == CWarningMessageElement::FATAL_NOTICE) {
        made = m_confirm.Create(root, text.GetString(), 0, &CErrorScene::OnConfirmAnswer, this);
        box = &m_confirm;
    }
    if (made) {
        box->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = ERROR_STATE_ASKING;
        return;
    }
    // Another kind, or a box that cannot be made: nobody can answer, so the
    // client ends with the logo.
    m_nNextScene = SCENE_END_LOGO;
    m_nState = ERROR_STATE_LEAVING;
}

void CErrorScene::OnQuestionAnswer(int answer, void* user)
{
    auto* scene = static_cast<CErrorScene*>(user);
    // A nonzero answer leads to the end-connect scene, zero to the end logo. Only the state is set
    // here; Update does the fade and the scene change.
    scene->m_nNextScene = answer ? SCENE_END_CONNECT : SCENE_END_LOGO;
    scene->m_nState = ERROR_STATE_LEAVING;
}

void CErrorScene::OnConfirmAnswer(void* user)
{
    auto* scene = static_cast<CErrorScene*>(user);
    scene->m_nNextScene = SCENE_END_LOGO;
    scene->m_nState = ERROR_STATE_LEAVING;
}
