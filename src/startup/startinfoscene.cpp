/*
 * Runs one login-server version check as a state machine and then pages through the text that came
 * back. Update advances m_nState; each step method returns TRUE to move on, while on failure it
 * puts up a notice and parks the state itself. The connection is closed before the verdict is
 * judged, so the result has to outlive it in the session and the services. The pages are copied
 * into a dialog whose text child posts its close command up to it, and the scene watches the
 * dialog's open flag to know when to leave.
 */
#include "startup/startinfoscene.h"

#include <algorithm>
#include <cmath>

#include "common/textconv.h"
#include "win32/codepage.h"
#include "data/formatmsg.h"
#include "draw2d/screenfade.h"
#include "engine3d/core/light.h"
#include "engine3d/device/device.h"
#include "settings/options.h"
#include "startup/charapreview.h"
#include "startup/startuphost.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/windowmanager.h"
#include "world/characters/charactermodel.h"

// The three windows get run-time type information only; the scene is DYNCREATE, so it can also be
// created from its run-time class and needs a default constructor.
IMPLEMENT_DYNAMIC(CStartupInformationChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CStatupInfoModelChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CStartupInformationDialog, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CStartInfoScene, CPrepareScene)

namespace {

constexpr int kTitleMusic = 2;
constexpr DWORD kTextBoxStyle = 0x20068;
constexpr DWORD kChildStyle = 32;

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

std::u16string ToWide(const char* text, int length)
{
    CString wide;
    CodePageToWide(text, length, CP_ACP, wide);
    return std::u16string(wide.GetString(), static_cast<std::size_t>(wide.GetLength()));
}

// Adapts the session's item lookup to StartupItemPartLookup; the user pointer is not needed.
int ItemPart(LONG item, void*) { return GetStartupSession().GetItemAppearancePart(item); }

// Packs three bytes with the first one lowest: {0x80, 0x40, 0x20} becomes 0x00204080. A fourth
// byte, such as the one in SStartupEquipPart, is not read.
DWORD Colour(const BYTE* c) { return DWORD(c[0]) | DWORD(c[1]) << 8 | DWORD(c[2]) << 16; }

}  // namespace

// ---- the page child ------------------------------------------------------------------------

CStartupInformationChild::~CStartupInformationChild() { EndFromDestructor(); }

void CStartupInformationChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_textBox.Create(RECT{16, 16, 16 + 424, 16 + 420}, kTextBoxStyle, ID_TEXT, this)) {
        m_textBox.SetText(m_page.c_str());
        m_textBox.ShowWindow(SHOW_ACTIVATE);
    }
    // With a client area of 440 by 476 the button is given 424 and 436, and 436 is also where the
    // text box ends.
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    CStartupWindow::AddButtonRightAligned(*this, CLOSE_FACE, ID_CLOSE, w - 16, h - 40);
}

void CStartupInformationChild::SetPage(const std::u16string& page)
{
    m_page = page;
    // Before the text box exists the page is only stored; OnCreate then puts it into the box.
    if (m_textBox.HasParentOrChild()) m_textBox.SetText(m_page.c_str());
}

void CStartupInformationChild::OnCommand(int id, int code, int)
{
    // The child does not close itself: it posts its own id with code 0, which the dialog's
    // OnCommand takes as a request for the next page.
    if (id == ID_CLOSE && code == 0 && m_pParent) m_pParent->PostCommand(m_nId, 0, 0);
}

// ---- the model child -----------------------------------------------------------------------

CStatupInfoModelChild::~CStatupInfoModelChild()
{
    EndFromDestructor();
    FreeModel();
}

BOOL CStatupInfoModelChild::Create(POINT at, int id, CDxWindow* parent)
{
    // FreeModel also drops the camera, so it must come before the new one is made. The camera in
    // turn must exist before the window is created, because OnCreate returns early without it. The
    // result of Load can be ignored: a failed load leaves no records, and the figure then comes
    // from the built-in models.
    FreeModel();
    m_bBuildPending = TRUE;
    m_models.Load();
    m_figure = ChooseStartupFigure(m_models.GetRecords(), &ItemPart, nullptr);
    m_pCamera = std::make_unique<CCamera>();
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, kChildStyle, id, parent);
}

void CStatupInfoModelChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (!m_pCamera) return;
    constexpr float kPi = 3.14159265358979323846f;
    m_pCamera->SetProjection(kPi / 4.0f, 1.0f, 1.0f, 100000.0f);
    m_pCamera->SetEyeTargetUp(D3DXVECTOR4(0.0f, 0.0f, 340.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                              D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
}

void CStatupInfoModelChild::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    // FreeModel nulls the pointer, so the destructor can call it again without a second delete.
    FreeModel();
    m_models.Clear();
}

void CStatupInfoModelChild::FreeModel()
{
    delete m_pModel;
    m_pModel = nullptr;
    m_pCamera.reset();
}

void CStatupInfoModelChild::BuildModel()
{
    // Cleared before the allocation, so a failed one is not tried again on every tick; the window
    // then simply stays without a figure.
    m_bBuildPending = FALSE;
    auto* model = new (std::nothrow) CRyCharacterModel(FALSE);
    if (!model) return;
    const SCharaAppearance& look = m_figure.appearance;
    model->SetBody(look.m_entry[0].wNumber, Colour(look.m_entry[0].byColour));
    model->SetPart(0, look.m_entry[1].wNumber, Colour(look.m_entry[1].byColour));
    model->SetPart(1, look.m_entry[2].wNumber, Colour(look.m_entry[2].byColour));
    // The body and parts 0 and 1 come from the appearance; the four equipment entries go to parts
    // 2 to 5. Entries 2 and 3 still hold their default part id, 255.
    for (int i = 0; i < 4; ++i) model->SetPart(2 + i, m_figure.equip[i].wPart, Colour(m_figure.equip[i].byColour));
    model->PlayMotion(0, FALSE, TRUE);
    m_pModel = model;
}

void CStatupInfoModelChild::OnTimer(DWORD ms)
{
    // The model is built on the first tick, not in Create, so until then GetModel returns null and
    // DrawModel draws nothing.
    if (m_bBuildPending) BuildModel();
    if (!m_pModel) return;
    m_pModel->SetPositionRotation(D3DXVECTOR4(-2.0f, -96.0f, 58.0f, 1.0f), D3DXVECTOR4(-0.407f, 0.0f, 0.914f, 0.0f));
    // Milliseconds to seconds: a tick of 16 ms advances the model by 0.016.
    m_pModel->Update(static_cast<float>(ms) * 0.001f);
}

void CStatupInfoModelChild::DrawModel()
{
    if (!m_pModel || !m_pCamera) return;
    // A key light from the front left above, a fill from the right and one
    // from behind.
    const D3DCOLORVALUE white{1.0f, 1.0f, 1.0f, 1.0f}, grey{0.4f, 0.4f, 0.4f, 1.0f}, ambient{0.35f, 0.35f, 0.35f, 1.0f};
    const CParallelLight lights[3] = {
        CParallelLight(D3DXVECTOR4(0.5f, -0.5f, -1.0f, 0.0f), white, ambient),
        CParallelLight(D3DXVECTOR4(-1.0f, 0.0f, -0.5f, 0.0f), grey, ambient),
        CParallelLight(D3DXVECTOR4(0.0f, 0.5f, 1.0f, 0.0f), grey, ambient),
    };
    CRyCharacterModel* const models[1] = {m_pModel};
    CCharaMakeModelChild::DrawModelsInWindow(*this, m_pCamera.get(), models, 1, 0, lights);
}

void CStatupInfoModelChild::OnDraw()
{
    // The figure goes first, so that whatever the base class draws comes after it.
    DrawModel();
    CRyBaseWindow::OnDraw();
}

// ---- the dialog ----------------------------------------------------------------------------

CStartupInformationDialog::~CStartupInformationDialog() { EndFromDestructor(); }

BOOL CStartupInformationDialog::Create(const std::vector<std::u16string>& pages)
{
    // Stored before the window is created, because OnCreate takes the first page from this list.
    // It is a copy, so using up pages here leaves the scene's own list alone.
    m_pages = pages;
    m_bOpen = TRUE;
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    // Centres the dialog: on a desktop of 1024 by 768 at the origin the corner is 112, 84.
    const LONG x = desktop.left + (desktop.right - desktop.left - WIDTH) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - HEIGHT) / 2;
    return CDxWindow::Create(RECT{x, y, x + WIDTH, y + HEIGHT}, MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

void CStartupInformationDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_model.Create(POINT{426, 24}, ID_MODEL_CHILD, this)) m_model.ShowWindow(SHOW_ACTIVATE);
    if (m_text.Create(RECT{32, 40, 32 + 440, 40 + 476}, MODE_CHILD, 0, ID_TEXT_CHILD, this))
        m_text.ShowWindow(SHOW_ACTIVATE);
    ShowNextPage();
}

BOOL CStartupInformationDialog::ShowNextPage()
{
    if (m_pages.empty()) return FALSE;
    m_text.SetPage(m_pages.front());
    m_pages.erase(m_pages.begin());
    return TRUE;
}

// Closing means turning the page while pages are left. With three pages, OnCreate shows the first,
// two closes bring up the others and the third close hides the dialog. The window is only hidden,
// not destroyed: the scene takes a missing window in STATE_SHOW_PAGES as a reason to build the
// pages again.
int CStartupInformationDialog::Close(int byUser)
{
    if (ShowNextPage()) return 1;
    if (byUser) PlaySoundEffect(1537, 0);
    ShowWindow(SHOW_HIDE);
    m_bOpen = FALSE;
    return 1;
}

void CStartupInformationDialog::OnCommand(int id, int code, int)
{
    // Passes 0 for byUser, so the page button ends the dialog without the sound effect played here
    // for a user's close.
    if (id == ID_TEXT_CHILD && code == 0) Close(0);
}

// ---- the scene -----------------------------------------------------------------------------

CStartInfoScene::~CStartInfoScene() = default;

void CStartInfoScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    GetSoundSystem().PlayBgm(kTitleMusic, 1.0f);
    SetBackground(BACKGROUND_PLAIN);
}

// Callback for ShowFailure; the user pointer must be the scene, as the cast is unchecked.
void CStartInfoScene::ExitToTitle(void* user) { static_cast<CStartInfoScene*>(user)->LeaveTo(3); }

void CStartInfoScene::ExitToEnd(void* user) { static_cast<CStartInfoScene*>(user)->LeaveTo(15); }

void CStartInfoScene::FailToTitle(const WCHAR* text)
{
    // Update does nothing of its own in this state, so no step runs again behind the notice.
    // Callers must return FALSE afterwards, or Update would overwrite the state with the next one.
    m_nState = STATE_IDLE_WAIT;
    ShowFailure(text, &CStartInfoScene::ExitToTitle);
}

void CStartInfoScene::FailToEnd(const WCHAR* text)
{
    m_nState = STATE_IDLE_WAIT;
    ShowFailure(text, &CStartInfoScene::ExitToEnd);
}

BOOL CStartInfoScene::ConnectStep()
{
    CStartupSession& session = GetStartupSession();
    if (!GetStartupServices()) {
        FailToTitle(FormatGameMessage(1101));
        return FALSE;
    }
    session.BeginConnect();
    DWORD version = 0;
    if (!session.ReadClientVersion(&version)) {
        FailToTitle(FormatGameMessage(1101));
        return FALSE;
    }
    // Emptied first, so that a repeated attempt does not list the client component twice.
    m_checks.RemoveAll();
    m_checks.Add(CCheckVerInfo{COMPONENT_CLIENT, version});
    if (!session.PrepareVersionCheck(m_checks)) {
        FailToTitle(FormatGameMessage(1102));
        return FALSE;
    }
    // Stamped before the attempt starts, so that the time spent connecting counts towards the
    // timeout.
    StampTime();
    int error = 0;
    if (!session.ConnectLoginServer(&error)) {
        const CParamDigit code(error);
        FailToTitle(FormatGameMessage(1103, &code));
        return FALSE;
    }
    return TRUE;
}

BOOL CStartInfoScene::RequestStep()
{
    CStartupSession& session = GetStartupSession();
    // The server answered, but not in a form the client reads: not a failed
    // connection.
    if (session.IsAnswerNotUnderstood()) {
        FailToTitle(FormatGameMessage(1113));
        return FALSE;
    }
    // State 1 keeps the scene in this step until the connection changes, fails or times out; state
    // 3 is the one in which the check can be sent. Any other state is a failure.
    switch (session.GetConnectionState()) {
    case 1:
        if (session.IsConnectionFailed())
            FailToTitle(FormatGameMessage(1103));
        else
            CheckWaitTimeout(STATE_REQUEST, STATE_IDLE_WAIT, FormatGameMessage(1167));
        return FALSE;
    case 3:
        if (!session.SendVersionCheck(m_checks)) {
            FailToTitle(FormatGameMessage(1105));
            return FALSE;
        }
        return TRUE;
    default: FailToTitle(FormatGameMessage(1104)); return FALSE;
    }
}

BOOL CStartInfoScene::VerdictWaitStep()
{
    if (!GetStartupServices()) return FALSE;
    const CStartupSession& session = GetStartupSession();
    // Tested before the failure checks, so a verdict that has arrived still counts even if the
    // connection has failed since.
    if (session.GetLoginState() != 1) return TRUE;
    if (session.IsAnswerNotUnderstood())
        FailToTitle(FormatGameMessage(1113));
    else if (session.IsConnectionFailed())
        FailToTitle(FormatGameMessage(1106));
    else if (IsStampOlderThanTimeout())
        FailToTitle(FormatGameMessage(1107));
    return FALSE;
}

BOOL CStartInfoScene::VerdictStep()
{
    IStartupServices* services = GetStartupServices();
    // Without services the state becomes 7, which falls to the default case; the cases that use
    // the services pointer are therefore reached only when it is not null.
    const int state = services ? GetStartupSession().GetLoginState() : 7;
    switch (state) {
    case 2:
        if (services->IsClientUpdateReceived()) {
            FailToEnd(FormatGameMessage(1108));
            return FALSE;
        }
        return TRUE;
    case 3:
    case 4: {
        const CStringA text = services->GetInformationText();
        if (!text.IsEmpty()) {
            const std::u16string notice = ToWide(text.GetString(), text.GetLength());
            FailToTitle(notice.c_str());
        } else {
            // The server's own text takes precedence; these messages serve when it sent none.
            FailToTitle(FormatGameMessage(state == 3 ? 1109 : 1110));
        }
        return FALSE;
    }
    case 5: FailToTitle(FormatGameMessage(1111)); return FALSE;
    case 6: FailToTitle(FormatGameMessage(1112)); return FALSE;
    default: FailToEnd(FormatGameMessage(1113)); return FALSE;
    }
}

void CStartInfoScene::BuildPages()
{
    m_pages.clear();
    IStartupServices* services = GetStartupServices();
    if (!services) return;
    CArray<CStringA, const CStringA&> pages;
    services->SplitInformationPages(pages);
    for (INT_PTR i = 0; i < pages.GetSize(); ++i) m_pages.push_back(ToWide(pages[i].GetString(), pages[i].GetLength()));
    // Added after the server's pages, so a first visit has at least one page even when the server
    // sent no text. A missing message gives an empty page.
    if (GetStartupSession().IsFirstInformationVisit()) {
        const WCHAR* text = FormatGameMessage(2012);
        m_pages.emplace_back(text ? text : u"");
    }
}

void CStartInfoScene::CloseDialog()
{
    // Lets End and Destroy both call this: the second call finds no window and returns.
    if (!m_dialog.HasParentOrChild()) return;
    m_dialog.SetOpen(TRUE);
    m_dialog.Destroy();
}

int CStartInfoScene::Update(float elapsed)
{
    IStartupHost* host = GetStartupHost();
    switch (m_nState) {
    case STATE_IDLE:
        GetScreenFade().FadeIn();
        if (GetScreenFade().IsClear()) m_nState = STATE_BEGIN;
        break;
    case STATE_BEGIN: m_nState = STATE_CONNECT; break;
    case STATE_CONNECT:
        SetWaitText(2027);
        if (ConnectStep()) m_nState = STATE_REQUEST;
        break;
    case STATE_REQUEST:
        SetWaitText(2027);
        if (RequestStep()) m_nState = STATE_WAIT_VERDICT;
        break;
    case STATE_WAIT_VERDICT:
        if (VerdictWaitStep()) {
            // Asked once, on leaving the wait; STATE_CLOSE then polls FinishDisconnect on each
            // update. Without a host both are skipped.
            if (host) host->BeginDisconnect();
            m_nState = STATE_CLOSE;
        }
        break;
    case STATE_CLOSE:
        if (!host || host->FinishDisconnect()) {
            SetWaitText(-1);
            m_nState = STATE_VERDICT;
        }
        break;
    case STATE_VERDICT:
        if (VerdictStep()) m_nState = STATE_PAGES;
        break;
    case STATE_PAGES:
        BuildPages();
        // With nothing to show, or no window to show it in, the scene goes straight on to scene 6.
        if (m_pages.empty() || !m_dialog.Create(m_pages)) {
            m_nState = STATE_IDLE_WAIT;
            RequestSceneChange(6, 0);
            break;
        }
        m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_SHOW_PAGES;
        break;
    case STATE_SHOW_PAGES:
        // The window is gone although the reader did not finish, so the pages are built and shown
        // from the start.
        if (!m_dialog.HasParentOrChild()) {
            m_nState = STATE_PAGES;
        } else if (!m_dialog.IsOpen()) {
            CloseDialog();
            m_nState = STATE_IDLE_WAIT;
            RequestSceneChange(6, 0);
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

void CStartInfoScene::End()
{
    CPrepareScene::End();
    CloseDialog();
}

int CStartInfoScene::Destroy()
{
    if (IStartupServices* services = GetStartupServices()) {
        services->DropVersionCheck();
        CloseDialog();
        // The first visit ends here and not in BuildPages, so pages rebuilt within the same scene
        // still include the extra one.
        GetStartupSession().EndFirstInformationVisit();
    } else {
        CloseDialog();
    }
    return CPrepareScene::Destroy();
}
