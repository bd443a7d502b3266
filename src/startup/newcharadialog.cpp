/*
 * Runs the steps of making a character as one window that swaps child pages, and then a small
 * question with two buttons. ShowPage replaces the current page, and the page reports back through
 * OnCommand, which moves on, moves back, opens the quit question or refreshes the preview and
 * background. The pages and the preview work from the one CCharaMakeParam the dialog points to, so
 * choices outlive the page that made them. Neither dialog closes itself on an answer: each only
 * sets m_nResult, which its owner reads with GetResult.
 */
#include "startup/newcharadialog.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "settings/sound/soundsystem.h"
#include "startup/startuphost.h"
#include "startup/startupwindow.h"
#include "ui/rybutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CNewCharaDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CNewCharaLoginDialog, CRyBaseWindow)

namespace {

// Id put on every background tile so that DrawBackground can remove its own tiles and leave the
// list's other entries alone.
constexpr DWORD kBackgroundGroup = 0x02000000;
constexpr UINT kBackgroundLayer = 0;
// Title message numbers indexed by m_nPage; the order must follow the page enum.
const int kTitles[CNewCharaDialog::PAGE_NONE] = {2102, 2106, 2105, 2103, 2104, 2101};

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

// Screen rectangle of the given size in the middle of the desktop: on a 1024x768 desktop, 864x664
// gives x = 80 and y = 52.
RECT Centred(int width, int height)
{
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG x = desktop.left + (desktop.right - desktop.left - width) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
    return RECT{x, y, x + width, y + height};
}

}  // namespace

CNewCharaDialog::~CNewCharaDialog() { EndFromDestructor(); }

// Resets the state before the window is made, because OnCreate opens the page m_nPage names. A
// fade value of 2.0 means no fade is running.
BOOL CNewCharaDialog::Create()
{
    m_nResult = RESULT_MAKING;
    m_nPage = PAGE_NATION;
    m_pPage = nullptr;
    m_fFade = 2.0f;
    return CDxWindow::Create(Centred(WIDTH, HEIGHT), MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

DWORD CNewCharaDialog::BackgroundBase(int nation)
{
    // Each nation's pictures start 20 apart: nation 1 at 40, nation 2 at 60, nation 7 at 160. A
    // number outside 1 to 7 gets nation 1's.
    return nation >= 1 && nation <= 7 ? 20u + 20u * DWORD(nation) : 40u;
}

void CNewCharaDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_preview.Create(POINT{480, 80}, ID_PREVIEW, this)) m_preview.ShowWindow(SHOW_NOACTIVATE);
    // Shown from the appearance page on.
    m_enlarge.Create(RECT{626, 600, 822, 632}, ID_ENLARGE, this);
    ShowPage();
    // Both nations start equal, so the first background is one opaque picture without a fade.
    m_nNation = m_nPrevNation = m_pParam->GetNation();
    UpdateMakePreview();
    DrawBackground();
}

// Ends only the page's window. The page objects are members of the dialog and are created again on
// the next visit.
void CNewCharaDialog::DestroyPage()
{
    if (m_pPage && m_pPage->HasParentOrChild()) m_pPage->Destroy();
    m_pPage = nullptr;
}

void CNewCharaDialog::OnDestroy()
{
    DestroyPage();
    if (m_quit.HasParentOrChild()) m_quit.Destroy();
    CRyBaseWindow::OnDestroy();
    HideTitleWindow();
}

void CNewCharaDialog::ShowPage()
{
    // The old page goes first, so an m_nPage without a page leaves none open and returns before
    // kTitles is indexed.
    DestroyPage();
    const RECT& r = GetRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    CNewCharaChild* page = nullptr;
    RECT at{};
    int id = 0;
    switch (m_nPage) {
    case PAGE_NATION:
        page = &m_nation;
        at = RECT{48, 124, 472, 436};
        id = CNewCharaNationChild::ID_PAGE;
        break;
    case PAGE_APPEAR:
        page = &m_appear;
        at = CNewCharaAppearChild::PageRect(width, height);
        id = CNewCharaAppearChild::ID_PAGE;
        break;
    case PAGE_JOB:
        page = &m_job;
        at = CNewCharaJobChild::PageRect();
        id = CNewCharaJobChild::ID_PAGE;
        break;
    case PAGE_EQUIP:
        page = &m_equip;
        at = RECT{66, 148, 520, 532};
        id = CNewCharaEquipChild::ID_PAGE;
        break;
    case PAGE_NAME:
        page = &m_name;
        at = CNewCharaNameChild::PageRect();
        id = CNewCharaNameChild::ID_PAGE;
        break;
    case PAGE_END:
        page = &m_end;
        at = RECT{144, 134, 464, 426};
        id = CNewCharaEndChild::ID_PAGE;
        break;
    default: return;
    }
    // m_pPage is set only when creation succeeds; otherwise it stays null, and OnCommand then
    // ignores page commands.
    if (page->Create(at, id, this, m_pParam)) {
        page->ShowWindow(SHOW_ACTIVATE);
        m_pPage = page;
    }
    // Only these two pages change the control; the later ones leave it as it was, shown or hidden.
    if (m_enlarge.HasParentOrChild()) {
        if (m_nPage == PAGE_NATION) m_enlarge.ShowWindow(SHOW_HIDE);
        if (m_nPage == PAGE_APPEAR) m_enlarge.ShowWindow(SHOW_NOACTIVATE);
    }
    UpdateMakePreview();
    ShowTitleWindow(1, kTitles[m_nPage], TRUE);
}

void CNewCharaDialog::SetPage(int page)
{
    // PAGE_NONE is clamped to PAGE_END. m_nResult is not touched, so after FinishMaking it stays
    // RESULT_CREATE until SetResult changes it.
    m_nPage = std::clamp(page, 0, static_cast<int>(PAGE_END));
    ShowPage();
}

void CNewCharaDialog::NextPage()
{
    if (m_nPage >= PAGE_END) {
        FinishMaking();
        return;
    }
    ++m_nPage;
    ShowPage();
}

void CNewCharaDialog::PrevPage()
{
    if (m_nPage <= PAGE_NATION) {
        CancelMaking();
        return;
    }
    --m_nPage;
    ShowPage();
}

// PAGE_NONE keeps the dialog window open without a page; SetPage can bring one back.
void CNewCharaDialog::FinishMaking()
{
    m_nResult = RESULT_CREATE;
    m_nPage = PAGE_NONE;
    DestroyPage();
}

void CNewCharaDialog::CancelMaking() { m_nResult = RESULT_CANCEL; }

void CNewCharaDialog::UpdateMakePreview()
{
    if (!m_preview.HasParentOrChild()) return;
    // The nation page clears the preview, while PAGE_NONE leaves the last model standing.
    if (m_nPage == PAGE_NATION || m_nPage >= PAGE_NONE) {
        if (m_nPage == PAGE_NATION) m_preview.SetPreviewAppearance(nullptr, nullptr);
        return;
    }
    SCharaAppearance look;
    SLookEntry equip[6];
    GetCharaMakeManager().MakeAppearance(look, *m_pParam);
    CCharaMakeManager::MakeEquipAppearance(equip, *m_pParam);
    m_preview.SetPreviewAppearance(&look, equip);
}

// A repeated choice of the same nation makes both values equal, which ends a running fade at the
// next redraw.
void CNewCharaDialog::OnNationChanged()
{
    m_nPrevNation = m_nNation;
    m_nNation = m_pParam->GetNation();
    if (m_nNation != m_nPrevNation) {
        m_fFade = 0.0f;
        DrawBackground();
    }
}

// Rebuilds the picture from twelve 256-pixel tiles, four across and three down; tile 5 lands at
// (256, 256). During a fade the previous nation is added first with the remaining alpha: at
// progress 0.25 it gets 0.75 and the new one 0.25.
void CNewCharaDialog::DrawBackground()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveByMask(kBackgroundGroup, TRUE);
    const float progress = std::min(m_fFade, 1.0f);
    const auto tiles = [&](int nation, float alpha) {
        const DWORD base = BackgroundBase(nation);
        const D3DCOLOR colour = (static_cast<DWORD>(alpha * 255.0f) << 24) | 0x00FFFFFFu;
        for (int i = 0; i < 12; ++i)
            if (CDrawPrimitive* tile =
                    list->AddStill(7, 0, base + DWORD(i), (i % 4) * 256, (i / 4) * 256, kBackgroundLayer, colour))
                tile->SetId(kBackgroundGroup);
    };
    if (m_nPrevNation != m_nNation && progress < 1.0f) tiles(m_nPrevNation, 1.0f - progress);
    tiles(m_nNation, m_nPrevNation != m_nNation ? progress : 1.0f);
}

// Progress grows by 0.002 per millisecond, so 100 ms adds 0.2 and 500 ms completes the fade. The
// step that reaches 1.0 still redraws, which drops the previous nation's tiles. Values already at
// 1.0 or above are put back, so an idle dialog redraws nothing.
void CNewCharaDialog::OnTimer(DWORD ms)
{
    const float before = m_fFade;
    m_fFade = std::min(m_fFade + 2.0f * static_cast<float>(ms) * 0.001f, 1.0f);
    if (before < 1.0f && m_fFade != before) DrawBackground();
    if (before >= 1.0f) m_fFade = before;
}

// Asks instead of closing, and returns 1 on every path. Without a visible page, as after
// FinishMaking, no question appears.
int CNewCharaDialog::Close(int byUser)
{
    if (!m_pPage || !m_pPage->IsWindowVisible()) return 1;
    if (byUser) PlaySoundEffect(1537, 0);
    if (m_quit.HasParentOrChild()) m_quit.Destroy();
    if (!m_quit.Create(ID_QUIT_BOX, this, FormatGameMessage(QUIT_QUESTION))) return 1;
    const RECT& r = m_quit.GetRect();
    // The box's size is known only once it has been created, so it is centred afterwards.
    const RECT at = Centred(r.right - r.left, r.bottom - r.top);
    m_quit.MoveWindow(at.left, at.top, at.right - at.left, at.bottom - at.top);
    // Disabled only after the box exists, so a failed creation can't lock the dialog; the box's
    // answer in OnCommand enables it again.
    EnableWindow(0);
    m_quit.ShowWindow(SHOW_ACTIVATE);
    return 1;
}

void CNewCharaDialog::OnCommand(int id, int code, int value)
{
    if (id == ID_QUIT_BOX) {
        if (m_quit.HasParentOrChild()) m_quit.Destroy();
        EnableWindow(1);
        SetActiveWindow();
        // Code 0 confirms quitting; any other code returns to the page as it was.
        if (code == 0) CancelMaking();
        return;
    }
    if (id == ID_ENLARGE) {
        if (code == CCharaEnlargeFace::CODE_FACE) m_preview.ShowPreviewFace(value != 0 ? TRUE : FALSE);
        if (code == CCharaEnlargeFace::CODE_TURN) m_preview.SetPreviewTurning(value != 0 ? TRUE : FALSE);
        return;
    }
    // Only the page now open is heard. Next and back destroy that page's window while its command
    // is being handled.
    if (!m_pPage || id != m_pPage->GetId()) return;
    switch (code) {
    case CNewCharaChild::CODE_QUIT: Close(1); break;
    case CNewCharaChild::CODE_NEXT: NextPage(); break;
    case CNewCharaChild::CODE_BACK: PrevPage(); break;
    case CNewCharaChild::CODE_NATION: OnNationChanged(); break;
    case CNewCharaChild::CODE_PREVIEW: UpdateMakePreview(); break;
    case CNewCharaChild::CODE_MOTION:
        if (m_enlarge.HasParentOrChild()) m_enlarge.ShowWindow(SHOW_HIDE);
        m_preview.ResetPreviewTurn();
        m_preview.SetPreviewMotion(value);
        break;
    default: break;
    }
}

// ---- the question after the create ---------------------------------------------------

namespace {
const DWORD kLoginFaces[2] = {190, 16};
}

CNewCharaLoginDialog::~CNewCharaLoginDialog() { EndFromDestructor(); }

BOOL CNewCharaLoginDialog::Create()
{
    m_nResult = RESULT_OPEN;
    // Measured with the same message and faces that OnCreate uses; change them together or the
    // contents won't fit the window.
    const RECT size = CStartupWindow::MeasureMessageBox(FormatGameMessage(2111), kLoginFaces, 2);
    return CDxWindow::Create(Centred(size.right - size.left, size.bottom - size.top), MODE_TOP, 0, ID_DIALOG,
                             Desktop());
}

void CNewCharaLoginDialog::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

void CNewCharaLoginDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddText(FormatGameMessage(2111), 16, 16, 10, 0xFF000000, -1);
    CStartupWindow::CreateButtonRow(*this, kLoginFaces, 2);
}

void CNewCharaLoginDialog::OnCommand(int id, int code, int)
{
    // Only code 0 from one of the two buttons counts; anything else leaves the result at
    // RESULT_OPEN.
    if (code != 0) return;
    if (id == ID_ENTER) m_nResult = RESULT_ENTER;
    if (id == ID_LIST) m_nResult = RESULT_LIST;
}
