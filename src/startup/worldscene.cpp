/*
 * Lets the user pick a game world and checks that its server can be reached before moving on. The
 * scene connects, requests the world list, closes that connection and opens the dialog; after a
 * choice it stores the world's address in the session and connects once more as a probe. The
 * dialog never changes the scene itself: it leaves a result that the scene polls, and the chosen
 * world's id travels through the startup services. The step methods return TRUE only when the next
 * state may begin; on an error they call Fail, which sets the state itself.
 */
#include "startup/worldscene.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "net/tern/loginsite.h"
#include "settings/options.h"
#include "startup/startuphost.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/itemparts.h"
#include "ui/rybutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

IMPLEMENT_DYNAMIC(CListGmsvWorld, CListBaseChild)
IMPLEMENT_DYNAMIC(CWorldSelectDialog, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CWorldSelectScene, CPrepareScene)

namespace {

constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kOkFace = 1, kCancelFace = 13;
constexpr UINT kIconLayer = 12, kTextLayer = 10;

// Slot 0 state icon, 1 name, 2 locked mark, 3 crowding (bottom right).
const SPartDef kWorldParts[] = {
    {0, 0, 0},
    {52, 6, 0},
    {52, 26, 0},
    {240, 42, CItemParts::PART_BOTTOM_RIGHT},
};

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

// A null message becomes an empty string, because std::u16string must not be built from a null
// pointer.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

// ---- the world rows -----------------------------------------------------------------------

CListGmsvWorldItem::CListGmsvWorldItem(const CWorldInfo& world, const BOOL& showLocked)
    : m_world(world), m_bShowLocked(showLocked)
{
    SetPrims(kWorldParts, 4);
}

// Chooses the crowding line and its colour. An open world with 1200 users gives message 37 in
// 0xFFFFC080; if showLocked and realUsers are both set, message 35 with the number 1200 replaces
// the text but keeps that colour. A world that is not open has its population taken as -1, which
// fails each threshold and leaves message 81 in grey.
std::u16string CListGmsvWorldItem::CrowdingText(const CWorldInfo& world, BOOL showLocked, BOOL realUsers,
                                                D3DCOLOR* colour)
{
    const BOOL open = world.GetState() == CWorldInfo::STATE_OPEN;
    // Only an open world's population counts.
    const int population = open ? world.GetPopulation() : -1;
    DWORD message = 81;
    D3DCOLOR shade = open ? kWhite : kGrey;
    // Tested from the highest limit down, so 3000 itself is already message 38 and 2999 is still
    // 37.
    if (population >= 3000) {
        message = 38;
        shade = 0xFFFF8080;
    } else if (population >= 1000) {
        message = 37;
        shade = 0xFFFFC080;
    } else if (population >= 0) {
        message = 36;
        shade = 0xFF80AAFF;
    }
    if (colour) *colour = shade;
    if (showLocked && population >= 0 && realUsers) {
        const CParamDigit count(population);
        return Text(FormatGameMessage(35, &count));
    }
    return Text(FormatGameMessage(message));
}

void CListGmsvWorldItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // If Place succeeds there is nothing to build. Otherwise the parts are made anew at their slot
    // offsets, and the Place at the end moves them into the row's rectangle.
    if (Place(rect, list)) return;
    ClearPrims();
    const BOOL open = m_world.GetState() == CWorldInfo::STATE_OPEN;
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive =
        list->AddStillAt(STILL_CACHE, STILL_GROUP, open ? ICON_OPEN : ICON_CLOSED, at, kIconLayer, kWhite);
    GetPrimPos(&at, 1);
    GetPrim(1).primitive = list->AddTextAt(m_world.m_strName.GetString(), at, kTextLayer, open ? kWhite : kGrey, -1);
    if (m_bShowLocked && m_world.GetState() == CWorldInfo::STATE_LOCKED) {
        GetPrimPos(&at, 2);
        GetPrim(2).primitive = list->AddTextAt(u"Locked", at, kTextLayer, kLockedMark, -1);
    }
    IStartupServices* services = GetStartupServices();
    D3DCOLOR colour = kWhite;
    // The colour is filled in by this call, so it must come before the text is added below.
    const std::u16string crowding =
        CrowdingText(m_world, m_bShowLocked, services ? services->IsShowRealUsers() : FALSE, &colour);
    GetPrimPos(&at, 3);
    GetPrim(3).primitive = list->AddTextBottomRight(crowding.c_str(), at.x, at.y, kTextLayer, colour, -1);
    Place(rect, list);
}

// ---- the dialog ---------------------------------------------------------------------------

CWorldSelectDialog::~CWorldSelectDialog() { EndFromDestructor(); }

// The one rule for what may be entered, shared by the OK button, Accept and the scene's check
// before it opens the dialog, so that they cannot disagree.
BOOL CWorldSelectDialog::IsSelectable(const CWorldInfo& world, BOOL showLocked)
{
    return world.GetState() == CWorldInfo::STATE_OPEN || (showLocked && world.GetState() == CWorldInfo::STATE_LOCKED)
               ? TRUE
               : FALSE;
}

std::vector<CWorldInfo> CWorldSelectDialog::SortedWorlds(const CWorldInfoArray& worlds)
{
    std::vector<CWorldInfo> out;
    for (INT_PTR i = 0; i < worlds.GetSize(); ++i)
        if (worlds[i].IsValid()) out.push_back(worlds[i]);
    // Higher order values come first, and the stable sort keeps worlds of equal order in the
    // sequence of the session's list: orders 1, 3, 3 become 3, 3, 1.
    std::stable_sort(out.begin(), out.end(),
                     [](const CWorldInfo& a, const CWorldInfo& b) { return a.GetOrder() > b.GetOrder(); });
    return out;
}

BOOL CWorldSelectDialog::Create(BOOL showLocked)
{
    m_bShowLocked = showLocked;
    m_nResult = RESULT_NONE;
    m_bTimerRunning = FALSE;
    m_pOk = nullptr;
    // Filled before the window is created, because OnCreate builds the rows from this copy.
    m_worlds = SortedWorlds(GetStartupSession().GetWorldList());
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG x = desktop.left + (desktop.right - desktop.left - WIDTH) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - HEIGHT) / 2;
    return CDxWindow::Create(RECT{x, y, x + WIDTH, y + HEIGHT}, MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

void CWorldSelectDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_list.Create(RECT{16, 40, 292, 328}, kListStyle, ID_LIST, this)) m_list.ShowWindow(SHOW_ACTIVATE);
    // Cancel is made first because its left edge is the right edge for OK. If it could not be
    // made, OK takes its place at the margin.
    CTextureCacheButton* cancel =
        CStartupWindow::AddButtonRightAligned(*this, kCancelFace, ID_CANCEL, WIDTH - 16, HEIGHT - 40);
    const int okRight = cancel ? static_cast<int>(cancel->GetRect().left) : WIDTH - 16;
    m_pOk = CStartupWindow::AddButtonRightAligned(*this, kOkFace, ID_OK, okRight, HEIGHT - 40);
    for (const CWorldInfo& world : m_worlds) {
        // The name starts 52 from the row's left, as in kWorldParts, so a text 200 wide needs 252,
        // while one 100 wide gets the minimum of 244.
        const int width = std::max(244, MeasureTextWidth(world.m_strName.GetString()) + 52);
        // Rows are added in the order of m_worlds, which lets SelectedWorld use the row number as
        // an index.
        m_list.AddItem(new CListGmsvWorldItem(world, m_bShowLocked), width);
    }
    IStartupServices* services = GetStartupServices();
    const DWORD last = services ? services->GetLastWorldId() : 0;
    // Preselects the world used last, or the first row if that world is no longer listed; an empty
    // list selects nothing.
    int row = m_worlds.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_worlds.size(); ++i)
        if (static_cast<DWORD>(m_worlds[i].m_nWorldId) == last) {
            row = static_cast<int>(i);
            break;
        }
    if (row >= 0) m_list.SetCurSel(row);
    // Sets the OK button for the preselected row. It also stores that row's world as the last one,
    // so a fallback to the first row replaces the remembered id.
    UpdateSelection();
    m_list.SetFocus();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddLabelBoxXYWH(16, 16, WIDTH - 32, 20, 1, 82, 0, 0, 0xFF000000);
    ShowTitleWindow(28, 2005, TRUE);
    RestartTimer();
}

void CWorldSelectDialog::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    // The button goes with the dialog; a null pointer makes a later UpdateSelection skip it.
    m_pOk = nullptr;
    m_bTimerRunning = FALSE;
    if (m_quitBox.HasParentOrChild()) m_quitBox.Destroy();
    HideTitleWindow();
}

void CWorldSelectDialog::RestartTimer()
{
    m_bTimerRunning = TRUE;
    m_dwTimerStart = timeGetTime();
}

void CWorldSelectDialog::OnTimer(DWORD)
{
    // The unsigned difference stays right when the millisecond clock wraps: a start of 0xFFFFFF00
    // and a time of 0x100 give 512 ms.
    if (!m_bTimerRunning || timeGetTime() - m_dwTimerStart <= IDLE_LIMIT_MS) return;
    m_bTimerRunning = FALSE;
    m_nResult = RESULT_CANCEL;
}

// Null without a valid row. The pointer refers into m_worlds and holds only until Create fills
// that list again.
const CWorldInfo* CWorldSelectDialog::SelectedWorld() const
{
    const int row = m_list.GetCurSel();
    if (row < 0 || static_cast<std::size_t>(row) >= m_worlds.size()) return nullptr;
    return &m_worlds[static_cast<std::size_t>(row)];
}

// Remembers the marked world even if it cannot be entered; only the OK button depends on
// IsSelectable. Each change of selection also starts the idle time anew.
void CWorldSelectDialog::UpdateSelection()
{
    const CWorldInfo* world = SelectedWorld();
    if (world)
        if (IStartupServices* services = GetStartupServices())
            services->SetLastWorldId(static_cast<DWORD>(world->m_nWorldId));
    if (m_pOk) m_pOk->EnableWindow(world && IsSelectable(*world, m_bShowLocked) ? 1 : 0);
    RestartTimer();
}

void CWorldSelectDialog::Accept()
{
    const CWorldInfo* world = SelectedWorld();
    // Checked again here because a double click or Enter in the list arrives without passing the
    // OK button, which may be disabled.
    if (!world || !IsSelectable(*world, m_bShowLocked)) return;
    if (IStartupServices* services = GetStartupServices()) {
        // The scene finds the chosen world by this id, so it is stored before the result is set.
        services->SetLastWorldId(static_cast<DWORD>(world->m_nWorldId));
        GetStartupSession().SetWorldName(world->m_strName.GetString());
    }
    m_bTimerRunning = FALSE;
    m_nResult = RESULT_OK;
}

// Does not close anything: it only asks the quit question, and the answer comes back to OnCommand
// as ID_QUIT_BOX.
int CWorldSelectDialog::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
    return 1;
}

void CWorldSelectDialog::OnCommand(int id, int code, int)
{
    switch (id) {
    case CStartupWindow::ID_QUIT_BOX:
        if (CStartupWindow::OnQuitAnswer(*this, m_quitBox, code)) {
            m_bTimerRunning = FALSE;
            m_nResult = RESULT_CANCEL;
        }
        break;
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT)
            UpdateSelection();
        else if (code == CListBaseChild::CODE_DOUBLE_CLICK || code == CListBaseChild::CODE_ENTER)
            Accept();
        break;
    case ID_OK:
        if (code == 0) {
            // Restarted first: if Accept refuses, the user has the full idle time again; if it
            // succeeds, it stops the timer.
            RestartTimer();
            Accept();
        }
        break;
    case ID_CANCEL:
        if (code == 0) CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
        break;
    default: break;
    }
}

// ---- the scene ----------------------------------------------------------------------------

CWorldSelectScene::~CWorldSelectScene() = default;

int CWorldSelectScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    // The old session data is cleared before the base class creates the scene, so nothing from an
    // earlier login is left when the steps begin.
    if (IStartupHost* host = GetStartupHost()) host->ResetSessionData();
    return CPrepareScene::Create(device, frame, parameter);
}

void CWorldSelectScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_PLAIN);
}

BOOL CWorldSelectScene::IsShowLockedFor(DWORD accountNumber, BOOL lockedWorldsEnabled)
{
    char code[9] = {};
    // Locked worlds are shown only if the account number can be encoded, its code begins with S
    // and the option is on.
    return EncodeIdCode(accountNumber, code) == 0 && code[0] == 'S' && lockedWorldsEnabled ? TRUE : FALSE;
}

void CWorldSelectScene::ExitToStart(void* user) { static_cast<CWorldSelectScene*>(user)->LeaveTo(4); }

void CWorldSelectScene::Fail(const WCHAR* text)
{
    // Update has no case for this state, so no further step runs while the message is up;
    // ExitToStart then leads to scene 4.
    m_nState = STATE_IDLE_WAIT;
    ShowFailure(text, &CWorldSelectScene::ExitToStart);
}

BOOL CWorldSelectScene::ConnectStep()
{
    CStartupSession& session = GetStartupSession();
    int error = 0;
    session.BeginConnect();
    // Starts the time against which the waiting for this connection is measured.
    StampTime();
    if (session.ConnectLoginServer(&error)) return TRUE;
    const CParamDigit code(error);
    Fail(FormatGameMessage(1120, &code));
    return FALSE;
}

// TRUE once the connection stands. FALSE means either that it is still pending or that Fail has
// already changed the state, so callers must leave m_nState alone then. They pass the state they
// are called from as resumeState.
BOOL CWorldSelectScene::ConnectionWait(int resumeState)
{
    const CStartupSession& session = GetStartupSession();
    switch (session.GetConnectionState()) {
    case 1:
        if (session.IsConnectionFailed())
            Fail(FormatGameMessage(1121));
        else
            CheckWaitTimeout(resumeState, STATE_IDLE_WAIT, FormatGameMessage(1168));
        return FALSE;
    case 3: return TRUE;
    default: Fail(FormatGameMessage(1122)); return FALSE;
    }
}

BOOL CWorldSelectScene::RequestStep()
{
    if (!ConnectionWait(STATE_REQUEST)) return FALSE;
    // Stamped anew, so the time spent connecting does not count against the wait for the list.
    StampTime();
    if (GetStartupSession().RequestWorldList()) return TRUE;
    Fail(FormatGameMessage(1123));
    return FALSE;
}

BOOL CWorldSelectScene::ListWaitStep()
{
    const CStartupSession& session = GetStartupSession();
    // Tested before the failure and the timeout, so a finished list is still used if the
    // connection drops just afterwards.
    if (session.GetLoginState() == 9) return TRUE;
    if (session.IsConnectionFailed())
        Fail(FormatGameMessage(1124));
    else if (IsStampOlderThanTimeout())
        Fail(FormatGameMessage(1125));
    return FALSE;
}

BOOL CWorldSelectScene::DialogStep()
{
    IStartupServices* services = GetStartupServices();
    CStartupSession& session = GetStartupSession();
    const BOOL showLocked = services && IsShowLockedFor(session.GetAccountNumber(), services->IsLockedWorldEnabled());
    // At least one world must be open to this user. If there are only locked ones and showLocked
    // is FALSE, the failure message appears instead of a dialog whose OK button could never be
    // enabled.
    BOOL any = FALSE;
    const CWorldInfoArray& worlds = session.GetWorldList();
    for (INT_PTR i = 0; i < worlds.GetSize() && !any; ++i)
        any = worlds[i].IsValid() && CWorldSelectDialog::IsSelectable(worlds[i], showLocked);
    if (!any) {
        Fail(FormatGameMessage(1126));
        return FALSE;
    }
    CloseDialog();
    if (!m_dialog.Create(showLocked)) {
        Fail(FormatGameMessage(1126));
        return FALSE;
    }
    m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // The list takes the keys once the dialog is on screen.
    m_dialog.GetList().SetFocus();
    return TRUE;
}

void CWorldSelectScene::CloseDialog()
{
    if (m_dialog.HasParentOrChild()) m_dialog.Destroy();
    // Reset even without a window, so an old OK or cancel cannot be read as the answer of the next
    // dialog.
    m_dialog.SetResult(CWorldSelectDialog::RESULT_NONE);
}

int CWorldSelectScene::Update(float elapsed)
{
    IStartupHost* host = GetStartupHost();
    switch (m_nState) {
    case STATE_IDLE: LeaveTo(-1); break;
    case STATE_CONNECT:
        SetWaitText(2035);
        if (ConnectStep()) m_nState = STATE_REQUEST;
        break;
    case STATE_REQUEST:
        SetWaitText(2035);
        if (RequestStep()) m_nState = STATE_LIST_WAIT;
        break;
    case STATE_LIST_WAIT:
        if (ListWaitStep()) {
            // The list is already in the session, so the connection is no longer needed; the next
            // state waits until it is closed before the dialog opens.
            if (host) host->BeginDisconnect();
            m_nState = STATE_LIST_CLOSE;
        }
        break;
    case STATE_LIST_CLOSE:
        if (!host || host->FinishDisconnect()) {
            SetWaitText(-1);
            m_nState = STATE_DIALOG;
        }
        break;
    case STATE_DIALOG:
        if (DialogStep()) m_nState = STATE_DIALOG_WAIT;
        break;
    case STATE_DIALOG_WAIT: {
        // If the window has gone without a result being handled, the dialog is opened again from
        // the list already held.
        if (!m_dialog.HasParentOrChild()) {
            m_nState = STATE_DIALOG;
            break;
        }
        if (m_dialog.GetResult() == CWorldSelectDialog::RESULT_CANCEL) {
            CloseDialog();
            LeaveTo(4);
            break;
        }
        IStartupServices* services = GetStartupServices();
        if (m_dialog.GetResult() != CWorldSelectDialog::RESULT_OK || !services) break;
        const DWORD id = services->GetLastWorldId();
        CStartupSession& session = GetStartupSession();
        const CWorldInfoArray& worlds = session.GetWorldList();
        // Searched by id, because the dialog shows a filtered and sorted copy whose row numbers do
        // not match the session's list.
        for (INT_PTR i = 0; i < worlds.GetSize(); ++i) {
            if (!worlds[i].IsValid() || static_cast<DWORD>(worlds[i].m_nWorldId) != id) continue;
            // Must be set before the probe states run. The break below leaves only this loop; the
            // new state takes effect in the next update.
            session.SetGameServer(worlds[i].m_strAddress.GetString(), worlds[i].m_nPort);
            CloseDialog();
            m_nState = STATE_PROBE_CLOSE;
            break;
        }
        break;
    }
    case STATE_PROBE_CLOSE:
        // Any connection still open is ended first, and the probe starts only after
        // FinishDisconnect reports success.
        if (host) host->BeginDisconnect();
        m_nState = STATE_PROBE_CLOSE_WAIT;
        break;
    case STATE_PROBE_CLOSE_WAIT:
        if (!host || host->FinishDisconnect()) m_nState = STATE_PROBE_CONNECT;
        break;
    case STATE_PROBE_CONNECT:
        if (ConnectStep()) m_nState = STATE_PROBE_WAIT;
        break;
    case STATE_PROBE_WAIT:
        // The probe passes as soon as the connection stands, with nothing requested over it; a
        // failed or overlong attempt is handled inside ConnectionWait.
        if (ConnectionWait(STATE_PROBE_WAIT)) LeaveTo(9);
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

void CWorldSelectScene::End()
{
    CPrepareScene::End();
    // Also called from Destroy; CloseDialog may run twice, as it destroys the window only while it
    // exists.
    CloseDialog();
}

int CWorldSelectScene::Destroy()
{
    CloseDialog();
    return CPrepareScene::Destroy();
}
