/*
 * Takes the player from web sign-in to a chosen account. The scene's Update handles one state per
 * call: it starts the sign-in and polls its web command, shows the notices one at a time and
 * acknowledges them, then opens the account list or the dialog for having no account. Those
 * dialogs do not call the scene; each leaves a result number, which the scene reads in its wait
 * states and resets when the dialog is to stay in use. The notice dialog reports through a
 * callback instead. List dialog and scene share the last account number kept by the startup
 * services, by which the scene finds the picked account again.
 */
#include "startup/accountscene.h"

#include <algorithm>
#include <cstdio>

#include "data/formatmsg.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/fontmanager.h"
#include "net/tern/loginsite.h"
#include "settings/options.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/rybutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CAccountDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAccountStateDialog, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CAccountNoneDialog, CAccountStateDialog)
IMPLEMENT_DYNAMIC(CAccountLimitDialog, CAccountStateDialog)
IMPLEMENT_DYNAMIC(CAccountStopDialog, CAccountStateDialog)
IMPLEMENT_DYNAMIC(CAccountOverDialog, CAccountStateDialog)
IMPLEMENT_DYNAMIC(CAccountWarningMessageDlg, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CAccountSelectScene, CPrepareScene)

namespace {

constexpr DWORD kListStyle = 0x68;
constexpr DWORD kTextBoxStyle = 0x68;
constexpr DWORD kModalStyle = 0xC0;
constexpr DWORD kOkButtonStyle = 0x100000;
constexpr DWORD kOkFace = 1, kCancelFace = 13, kWebFace = 91, kReloadFace = 154;

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

// Half of the space left over goes before the window on each axis: on a desktop from 0 to 800 a
// width of 464 gives x = (800 - 464) / 2 = 168. A window larger than the desktop gets a negative
// offset and sticks out on both sides.
RECT CentredOnDesktop(LONG w, LONG h)
{
    RECT desktop;
    CDxWindowManager::GetInstance().GetDesktopRect(&desktop);
    const LONG x = desktop.left + (desktop.right - desktop.left - w) / 2;
    const LONG y = desktop.top + (desktop.bottom - desktop.top - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// A null text becomes an empty string, since building a u16string from a null pointer is
// undefined.
std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// Each byte becomes one UTF-16 unit of the same value, with no code page applied. The step through
// unsigned char matters for bytes from 0x80 up: a signed char 0xE9 would otherwise widen to 0xFFE9
// instead of 0x00E9. Null gives an empty string.
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; text && *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

// "%-30s %s    " and "%s %s" of wide texts.
std::u16string PadRight(const std::u16string& text, std::size_t width)
{
    // A text already as long as the width is returned whole, never cut, so an overlong column
    // pushes the following ones to the right.
    std::u16string out = text;
    if (out.size() < width) out.append(width - out.size(), u' ');
    return out;
}

}  // namespace

// ---- the account dialog -------------------------------------------------------------------

CAccountDialog::~CAccountDialog() { EndFromDestructor(); }

// The 32 x 32 rectangle is only a placeholder: Layout computes the real size once the account
// texts have been measured. The result is reset here so that a dialog made again does not report
// its previous answer.
BOOL CAccountDialog::Create()
{
    m_nResult = RESULT_NONE;
    m_pOk = m_pCancel = m_pWeb = m_pReload = nullptr;
    return CDxWindow::Create(RECT{0, 0, 32, 32}, MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

// Decides whether OK may be used for an account, and the order of the tests counts. A lock refuses
// first, and an account that needs no balance passes whatever its dates are. Otherwise the balance
// must reach the required amount, and the validity date matters only at a balance of exactly 0.
// With 0 required and 0 held, an account ending today passes; with 100 required and 0 held it
// fails before the date is looked at. CheckEntry repeats these tests when the choice is acted on.
BOOL CAccountDialog::IsSelectable(const CAccountInfo& account)
{
    if (account.GetLockCode() != 0) return FALSE;
    if (!account.IsBalanceRequired()) return TRUE;
    if (account.GetBalance() < account.GetRequiredBalance()) return FALSE;
    if (account.GetBalance() != 0) return TRUE;
    switch (account.GetValidity()) {
    case ACCOUNT_DATE_LATER:
    case ACCOUNT_DATE_TODAY:
    case ACCOUNT_DATE_TOMORROW:
    case ACCOUNT_DATE_NO_END: return TRUE;
    default: return FALSE;
    }
}

// Builds one list row: the account code padded to 30 characters, the balance, then the status text
// with its colour. The row is not measured here; Fill does that afterwards.
CAccountElement CAccountDialog::BuildElement(const CAccountInfo& account)
{
    CAccountElement element;
    element.info = account;
    char code[9] = {};
    // A number that cannot be encoded leaves the code empty, so the row shows 30 blanks and the
    // balance column stays in place.
    if (EncodeIdCode(account.GetAccountNumber(), code) != 0) code[0] = '\0';
    char balance[32];
    // One decimal is shown and the rest is cut off, not rounded: 12 units and 57 hundredths give
    // 57 / 10 = 5, printed as "  12.5".
    std::snprintf(balance, sizeof balance, "%4d.%01d", account.GetBalanceUnits(), account.GetBalanceHundredths() / 10);
    element.text = PadRight(Widen(code), 30) + u" " + Widen(balance) + u"    ";
    const WCHAR* status = nullptr;
    switch (account.GetLockCode()) {
    case 0: {
        const CParamDigit year(account.m_nYear), month(account.m_nMonth), day(account.m_nDay);
        switch (account.GetValidity()) {
        case ACCOUNT_DATE_LATER: status = FormatGameMessage(33, &year, &month, &day); break;
        case ACCOUNT_DATE_TODAY:
        case ACCOUNT_DATE_TOMORROW:
            status = FormatGameMessage(33, &year, &month, &day);
            element.colour = kEnding;
            break;
        case ACCOUNT_DATE_NO_END: status = FormatGameMessage(34); break;
        // Any validity not listed above counts as expired, the same fallback by which IsSelectable
        // refuses.
        default:
            status = FormatGameMessage(32);
            element.colour = kExpired;
            break;
        }
        break;
    }
    case 1:
    case 2:
        status = FormatGameMessage(31);
        element.colour = kLocked;
        break;
    // Other lock codes add no status text and keep the element's initial colour; IsSelectable
    // still refuses them, as it does every code but 0.
    default: break;
    }
    if (status) element.text += u" " + Text(status);
    // This comes last on purpose: a balance other than 0 turns the row white over the ending,
    // expired and locked colours chosen above, while the status text stays.
    if (account.GetBalance() != 0) element.colour = kWhite;
    return element;
}

// The buttons are made at 0,0 because Layout places them later. They must exist before Fill runs,
// since Fill ends by enabling or disabling OK and by laying out the whole dialog.
void CAccountDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_list.Create(RECT{16, 40, 116, 140}, kListStyle, ID_LIST, this, -1)) m_list.ShowWindow(SHOW_ACTIVATE);
    m_pOk = CStartupWindow::AddButtonAt(*this, kOkFace, ID_OK, 0, 0);
    m_pCancel = CStartupWindow::AddButtonAt(*this, kCancelFace, ID_CANCEL, 0, 0);
    m_pWeb = CStartupWindow::AddButtonAt(*this, kWebFace, ID_WEB, 0, 0);
    m_pReload = CStartupWindow::AddButtonAt(*this, kReloadFace, ID_RELOAD, 0, 0);
    Fill();
    ShowTitleWindow(27, 2001, TRUE);
    m_list.SetFocus();
}

void CAccountDialog::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    // The button pointers are cleared with the window; UpdateSelection and Layout test them for
    // null before use.
    m_pOk = m_pCancel = m_pWeb = m_pReload = nullptr;
    if (m_quitBox.HasParentOrChild()) m_quitBox.Destroy();
    HideTitleWindow();
}

// Rebuilds the rows from the session's sign-in accounts. m_elements and the list box are filled in
// the same order, so a list row is also an index into m_elements; SelectedElement depends on that.
void CAccountDialog::Fill()
{
    m_list.ResetContent();
    m_elements.clear();
    const CArray<CAccountInfo, const CAccountInfo&>& accounts = GetStartupSession().GetSignInAccounts();
    for (INT_PTR i = 0; i < accounts.GetSize(); ++i) {
        CAccountElement element = BuildElement(accounts[i]);
        // The measured rectangle is stored with the element because Layout takes the dialog's
        // width from the widest row.
        GetFontManager().MeasureText(element.text.c_str(), &element.rect, 0, -1, 0);
        m_elements.push_back(element);
        m_list.AddString(element.text.c_str(), element.colour, static_cast<DWORD>(i));
    }
    // Row 0 is the fallback when the remembered account is not in the list or there are no startup
    // services.
    int row = 0;
    IStartupServices* services = GetStartupServices();
    const DWORD last = services ? services->GetLastAccountNumber() : 0;
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i].info.GetAccountNumber() == last) {
            row = static_cast<int>(i);
            break;
        }
    // The row has to be selected before UpdateSelection, which reads it back from the list box.
    // That call also stores the row's account number, so after a fallback to row 0 the first
    // account becomes the remembered one.
    if (!m_elements.empty()) m_list.SetCurSel(row);
    UpdateSelection();
    Layout();
}

// Sizes the dialog to its widest row plus 64 pixels: a row of 400 gives a width of 464 and a list
// from 16 to 448. The height stays fixed. With no rows the union remains empty and the width is
// 64.
void CAccountDialog::Layout()
{
    RECT text{0, 0, 0, 0};
    for (const CAccountElement& element : m_elements) UnionRect(&text, &text, &element.rect);
    const int width = static_cast<int>(text.right - text.left) + 64;
    SetWindowRect(CentredOnDesktop(width, HEIGHT));
    m_list.SetWindowRect(RECT{16, 40, width - 16, 40 + 164});
    // Puts a button's right edge at the given x and returns its left edge, so that calls can be
    // chained from right to left. In a dialog 464 wide, a cancel button of 80 covers 368 to 448
    // and OK then ends at 368. A missing button returns the x unchanged and leaves no gap.
    auto placeRight = [](CTextureCacheButton* button, int right, int top) {
        if (!button) return right;
        const LONG w = button->GetRect().right - button->GetRect().left;
        const LONG h = button->GetRect().bottom - button->GetRect().top;
        button->SetWindowRect(RECT{right - w, top, right, top + h});
        return static_cast<int>(right - w);
    };
    const int cancelLeft = placeRight(m_pCancel, width - 16, 220);
    placeRight(m_pOk, cancelLeft, 220);
    if (m_pWeb) {
        const LONG w = m_pWeb->GetRect().right - m_pWeb->GetRect().left;
        const LONG h = m_pWeb->GetRect().bottom - m_pWeb->GetRect().top;
        m_pWeb->SetWindowRect(RECT{16, 220, 16 + w, 220 + h});
    }
    const int reloadLeft = placeRight(m_pReload, width - 16, 16);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The old label is removed first, otherwise every further layout would add another one to
        // the draw list.
        list->RemoveAll(TRUE);
        // The label starts at 16 and stops 24 pixels short of the reload button: with that button
        // at 400 it is 400 - 24 - 16 = 360 wide. The clamp keeps the width from going negative in
        // a narrow dialog.
        list->AddLabelBoxXYWH(16, 16, std::max(0, reloadLeft - 24 - 16), 20, 1, 30, 0, 0, 0xFF000000);
    }
}

// Returns null when no row is selected or the row lies outside m_elements. The pointer leads into
// the vector, so it must not be kept across a call of Fill, which clears it.
const CAccountElement* CAccountDialog::SelectedElement() const
{
    const int row = m_list.GetCurSel();
    if (row < 0 || static_cast<std::size_t>(row) >= m_elements.size()) return nullptr;
    return &m_elements[static_cast<std::size_t>(row)];
}

// Remembers the account of the selected row even when it cannot be entered; only the OK button
// depends on IsSelectable. With no selection the remembered number is left alone and OK is
// disabled.
void CAccountDialog::UpdateSelection()
{
    const CAccountElement* element = SelectedElement();
    if (element)
        if (IStartupServices* services = GetStartupServices())
            services->SetLastAccountNumber(element->info.GetAccountNumber());
    if (m_pOk) m_pOk->EnableWindow(element && IsSelectable(element->info) ? 1 : 0);
}

// Reached from the OK button but also from a double click or Enter in the list, which the disabled
// OK button does not stop, so selectability is tested again. The account number must be stored
// before the result is set, because the scene looks the account up by that number. The dialog is
// hidden, not destroyed.
void CAccountDialog::Accept()
{
    const CAccountElement* element = SelectedElement();
    if (!element || !IsSelectable(element->info)) return;
    if (IStartupServices* services = GetStartupServices())
        services->SetLastAccountNumber(element->info.GetAccountNumber());
    m_nResult = RESULT_OK;
    ShowWindow(SHOW_HIDE);
}

// Does not close anything itself: it raises the quit question, and only the answer arriving in
// OnCommand as ID_QUIT_BOX can set the cancel result.
int CAccountDialog::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
    return 1;
}

void CAccountDialog::OnCommand(int id, int code, int)
{
    switch (id) {
    case CStartupWindow::ID_QUIT_BOX:
        if (CStartupWindow::OnQuitAnswer(*this, m_quitBox, code)) {
            m_nResult = RESULT_CANCEL;
            ShowWindow(SHOW_HIDE);
        }
        break;
    case ID_LIST:
        if (code == CRyListBox::CODE_SELECT)
            UpdateSelection();
        else if (code == CRyListBox::CODE_DOUBLE_CLICK || code == CRyListBox::CODE_ENTER)
            Accept();
        break;
    case ID_OK:
        if (code == 0) Accept();
        break;
    case ID_CANCEL:
        if (code == 0) CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
        break;
    // Web and reload only set the result and leave the dialog visible; the scene acts on it at its
    // next update.
    case ID_WEB:
        if (code == 0) m_nResult = RESULT_WEB;
        break;
    case ID_RELOAD:
        if (code == 0) m_nResult = RESULT_RELOAD;
        break;
    default: break;
    }
}

// ---- the state dialogs ----------------------------------------------------------------------

CAccountStateDialog::~CAccountStateDialog() { EndFromDestructor(); }

// Prepares a message box with up to three buttons. Message, faces and count are stored before the
// window is made because OnCreate reads them.
BOOL CAccountStateDialog::Create(int windowId, DWORD message, const DWORD* faces, int count, BOOL quitOnFirst)
{
    m_dwMessage = message;
    m_nButtons = std::clamp(count, 0, 3);
    for (int i = 0; i < m_nButtons; ++i) m_faces[i] = faces[i];
    m_bQuitOnFirst = quitOnFirst;
    // The button count serves as the "no answer yet" value, as buttons report 0 to count - 1. With
    // three buttons the answers are 0, 1 and 2, and 3 means unanswered.
    m_nResult = m_nButtons;
    PlaySoundEffect(1540, 0);
    // The box is measured from the same message and faces that OnCreate will use, so a change to
    // one has to be made in both.
    const RECT size = CStartupWindow::MeasureMessageBox(FormatGameMessage(message), m_faces, m_nButtons);
    return CDxWindow::Create(CentredOnDesktop(size.right, size.bottom), MODE_TOP, 0, windowId, Desktop());
}

void CAccountStateDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddText(FormatGameMessage(m_dwMessage), 16, 16, 1, 0xFF000000, 0);
    CStartupWindow::CreateButtonRow(*this, m_faces, m_nButtons);
}

// Closing gives no answer: the window stays and the result is left as it was, so the player has to
// use one of the buttons.
int CAccountStateDialog::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    return 1;
}

// Turns a button press into its position in the row, so ID_FIRST + 2 becomes result 2. If the
// first button needs the quit question, its press sets no result yet; result 0 follows only when
// the question is confirmed.
void CAccountStateDialog::OnCommand(int id, int code, int)
{
    if (id == CStartupWindow::ID_QUIT_BOX) {
        if (CStartupWindow::OnQuitAnswer(*this, m_quitBox, code)) m_nResult = 0;
        return;
    }
    if (code != 0 || id < ID_FIRST || id >= ID_FIRST + m_nButtons) return;
    if (id == ID_FIRST && m_bQuitOnFirst)
        CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
    else
        m_nResult = id - ID_FIRST;
}

// The order of the faces defines the results, as each button reports its index. Face 13 comes
// first and asks the quit question before it yields 0.
BOOL CAccountNoneDialog::Create()
{
    static constexpr DWORD kFaces[] = {13, 85, 88};
    return CAccountStateDialog::Create(ID_DIALOG, 2014, kFaces, 3, TRUE);
}

// TRUE only when 0x20000000 is set and 0x40000000 is clear: flags of 0x60000000 give FALSE. The
// limit and over dialogs use it to choose between two messages.
BOOL CAccountLimitDialog::IsSecondKind(const CAccountInfo& account)
{
    const DWORD flags = account.GetRecordFlags();
    return (flags & 0x20000000) && !(flags & 0x40000000) ? TRUE : FALSE;
}

// Here the first button answers at once, without the quit question, because it is the one that
// goes on into the game.
BOOL CAccountLimitDialog::Create(const CAccountInfo& account)
{
    static constexpr DWORD kFaces[] = {130, 91};
    return CAccountStateDialog::Create(ID_DIALOG, IsSecondKind(account) ? 2019 : 2018, kFaces, 2, FALSE);
}

BOOL CAccountStopDialog::Create()
{
    static constexpr DWORD kFaces[] = {13, 88};
    return CAccountStateDialog::Create(ID_DIALOG, 2015, kFaces, 2, FALSE);
}

BOOL CAccountOverDialog::Create(const CAccountInfo& account)
{
    static constexpr DWORD kFaces[] = {13, 85, 91};
    return CAccountStateDialog::Create(ID_DIALOG, CAccountLimitDialog::IsSecondKind(account) ? 2017 : 2016, kFaces, 3,
                                       TRUE);
}

// ---- the notice dialog ----------------------------------------------------------------------

CAccountWarningMessageDlg::~CAccountWarningMessageDlg() { EndFromDestructor(); }

// A callback is required because it is the only way the dialog tells its owner that it was closed;
// without one nothing is changed and FALSE is returned. The text is copied, so the caller's buffer
// need not outlive the call.
BOOL CAccountWarningMessageDlg::Create(const WCHAR* text, Callback callback, void* user)
{
    if (!callback) return FALSE;
    m_pCallback = callback;
    m_pUser = user;
    m_text = Text(text);
    m_pOk = nullptr;
    return CDxWindow::Create(CentredOnDesktop(WIDTH, HEIGHT), MODE_TOP, kModalStyle, ID_DIALOG, Desktop());
}

void CAccountWarningMessageDlg::OnCreate()
{
    CRyBaseWindow::OnCreate();
    if (m_textBox.Create(RECT{16, 16, 424, 424}, kTextBoxStyle, ID_TEXT, this)) {
        m_textBox.SetText(m_text.c_str());
        m_textBox.ShowWindow(SHOW_ACTIVATE);
    }
    SButtonFace face(145);
    face[1] = 146;
    face[2] = 147;
    // The button is anchored by its lower right corner, 16 pixels from both edges, so its size
    // must be known before its position can be worked out.
    const SIZE size = face.GetSize();
    m_pOk = AddFaceButton(POINT{WIDTH - 16 - size.cx, HEIGHT - 16 - size.cy}, kOkButtonStyle, ID_OK, this, face);
    if (m_pOk) m_pOk->SetFocus();
}

void CAccountWarningMessageDlg::BuildFrame() { SetFrameBrush(8, 0xFFFFFFFF); }

int CAccountWarningMessageDlg::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    // Callback and user pointer are copied before Destroy so that the call no longer relies on the
    // dialog's members. The owner is told after the window is gone, which lets it open the next
    // notice.
    const Callback callback = m_pCallback;
    void* user = m_pUser;
    Destroy();
    if (callback) callback(user);
    return 1;
}

void CAccountWarningMessageDlg::OnCommand(int id, int code, int)
{
    // Passing 0 skips the closing sound, which is played only for a close by the user.
    if (id == ID_OK && code == 0) Close(0);
}

// ---- the scene ----------------------------------------------------------------------------

CAccountSelectScene::~CAccountSelectScene() = default;

// The first-visit flag is taken before the base class creates the scene. It decides only which of
// the two sign-in states Update starts with; they differ in their wait text and not in the sign-in
// itself.
int CAccountSelectScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    m_bBackToAuth = FALSE;
    m_bFirstVisit = GetStartupSession().TakeFirstAccountVisit();
    return CPrepareScene::Create(device, frame, parameter);
}

void CAccountSelectScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_PLAIN);
}

// Decides what happens to a picked account, with the tests in the same order as IsSelectable. The
// difference lies at a balance of 0: an account ending today or tomorrow is selectable in the list
// but gives ENTRY_ASK here, which leads to the limit dialog. balanceCheckOff skips just this date
// step; a lock or a balance below the required one still refuses.
int CAccountSelectScene::CheckEntry(const CAccountInfo& account, BOOL balanceCheckOff)
{
    if (account.GetLockCode() != 0) return ENTRY_REFUSED;
    if (!account.IsBalanceRequired()) return ENTRY_ENTER;
    if (account.GetBalance() < account.GetRequiredBalance()) return ENTRY_REFUSED;
    if (account.GetBalance() != 0) return ENTRY_ENTER;
    if (balanceCheckOff) return ENTRY_ENTER;
    switch (account.GetValidity()) {
    case ACCOUNT_DATE_LATER:
    case ACCOUNT_DATE_NO_END: return ENTRY_ENTER;
    case ACCOUNT_DATE_TODAY:
    case ACCOUNT_DATE_TOMORROW: return ENTRY_ASK;
    default: return ENTRY_REFUSED;
    }
}

// Chooses the message for a failed sign-in and puts one number into it. backToAuth may be null;
// otherwise it is cleared first and becomes TRUE for error -101 alone.
std::u16string CAccountSelectScene::SignInFailureText(int error, int detail, BOOL* backToAuth)
{
    if (backToAuth) *backToAuth = FALSE;
    auto message = [](DWORD id, LONG value) {
        const CParamDigit parameter(value);
        return Text(FormatGameMessage(id, &parameter));
    };
    switch (error) {
    case -153: return message(1115, detail);
    // The detail is negated for display, so -5 is shown as 5; error -153 uses the same message
    // with the detail unchanged.
    case -152: return message(1115, -detail);
    case -151: return message(1117, -151);
    case -150:
        // The detail is compared as unsigned because two of the codes have the top bit set: a
        // detail of -1 matches 0xFFFFFFFF.
        switch (static_cast<DWORD>(detail)) {
        case 2: return message(1178, detail);
        case 12037: return message(1177, detail);
        case 12057: return message(1179, detail);
        case 12157: return message(1180, detail);
        case 0x800B0001: return message(1181, detail);
        case 0xFFFFFFFF: return message(1117, -150);
        default: return message(1117, detail);
        }
    case -102: return message(1117, -102);
    case -101:
        if (backToAuth) *backToAuth = TRUE;
        return message(1118, detail);
    case -100: return message(1119, detail);
    // Unlisted errors show -1 rather than their own number. CheckSignIn uses this by passing error
    // 0 when the command has vanished.
    default: return message(1117, -1);
    }
}

// Starts the web command and moves on to the wait state, where CheckSignIn polls it. Only a return
// of 1 counts as started; missing startup services count as -1, which then appears in the failure
// message.
void CAccountSelectScene::StartSignIn()
{
    IStartupServices* services = GetStartupServices();
    const int started = services ? services->StartWebSignIn() : -1;
    m_nState = STATE_SIGN_IN_WAIT;
    if (started == 1) return;
    // A sign-in that cannot start ends like a failed one: back to the start
    // menu.
    if (services) services->DropWebCommand();
    m_nState = STATE_DONE;
    const CParamDigit code(started);
    ShowFailure(FormatGameMessage(1114, &code), &CAccountSelectScene::StartFailed);
}

void CAccountSelectScene::StartFailed(void* user)
{
    auto* scene = static_cast<CAccountSelectScene*>(user);
    scene->m_nState = STATE_DONE;
    scene->RequestSceneChange(4, 0);
}

void CAccountSelectScene::SignInFailed(void* user)
{
    auto* scene = static_cast<CAccountSelectScene*>(user);
    scene->m_nState = STATE_DONE;
    // The flag was set by CheckSignIn before the message went up, so the choice between scenes 6
    // and 4 is already made when the player closes it.
    scene->RequestSceneChange(scene->m_bBackToAuth ? 6 : 4, 0);
}

void CAccountSelectScene::FailSignIn(const WCHAR* text)
{
    m_nState = STATE_DONE;
    ShowFailure(text, &CAccountSelectScene::SignInFailed);
}

// Called on every update while the sign-in is pending, and returns without waiting as long as the
// command is unfinished.
void CAccountSelectScene::CheckSignIn()
{
    IStartupServices* services = GetStartupServices();
    if (!services || !services->HasWebCommand()) {
        // An abandoned command brings no answer: it counts as a failed
        // sign-in.
        m_bBackToAuth = FALSE;
        FailSignIn(SignInFailureText(0, 0, nullptr).c_str());
        return;
    }
    if (!services->IsWebCommandFinished()) return;
    // Error and detail are read before the command is dropped, since they belong to it.
    const int error = services->GetWebError();
    const int detail = services->GetWebDetail();
    services->DropWebCommand();
    if (error == 0) {
        SetWaitText(-1);
        m_nState = STATE_NOTICES_BEGIN;
        return;
    }
    BOOL back = FALSE;
    const std::u16string text = SignInFailureText(error, detail, &back);
    m_bBackToAuth = back;
    FailSignIn(text.c_str());
}

// Resumes the notices: the next update calls ShowNextNotice again for the following one or for the
// end of the list.
void CAccountSelectScene::NoticeClosed(void* user)
{
    static_cast<CAccountSelectScene*>(user)->m_nState = STATE_NOTICES;
}

// Shows one notice per call, with m_nNoticesShown as the index of the next. With two notices the
// counter goes 0, 1, 2; the third call finds 2 >= 2 and goes on to the acknowledgement. With no
// notices it goes straight to the accounts, as there is nothing to acknowledge.
void CAccountSelectScene::ShowNextNotice()
{
    const CArray<CAccountInfo, const CAccountInfo&>& notices = GetStartupSession().GetSignInNotices();
    const INT_PTR count = notices.GetSize();
    if (m_nNoticesShown >= count) {
        m_nState = m_nNoticesShown > 0 ? STATE_NOTICE_ACK : STATE_ACCOUNTS;
        m_nNoticesShown = 0;
        return;
    }
    if (m_noticeDialog.HasParentOrChild()) m_noticeDialog.Destroy();
    const CString& text = notices[m_nNoticesShown].GetNoticeText();
    // A dialog that cannot be made is tried again on the next update.
    if (!m_noticeDialog.Create(text.GetString(), &CAccountSelectScene::NoticeClosed, this)) return;
    m_noticeDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // The scene rests until NoticeClosed wakes it. State and counter change only after the dialog
    // was made, so a failed attempt neither skips a notice nor leaves the scene waiting for a
    // close that cannot come.
    m_nState = STATE_DONE;
    ++m_nNoticesShown;
}

// The account is handed to the session before the scene change is requested, so that it is in
// place for whatever follows.
void CAccountSelectScene::Enter(const CAccountInfo& account)
{
    GetStartupSession().SetChosenAccount(account);
    m_nState = STATE_DONE;
    RequestSceneChange(8, 0);
}

void CAccountSelectScene::EnterChosen()
{
    if (!m_bHasChosen) {
        m_nState = STATE_DIALOG;
        return;
    }
    Enter(m_chosen);
}

// Runs on each update while the list dialog is open. A result that keeps the dialog in use must be
// set back to RESULT_NONE, or the same action, such as opening the web page, would repeat on every
// update.
void CAccountSelectScene::OnDialogResult()
{
    IStartupServices* services = GetStartupServices();
    switch (m_dialog.GetResult()) {
    case CAccountDialog::RESULT_NONE:
        // Accept hides the dialog before the entry is checked, so after a refusal resets the
        // result this brings it back on the next update.
        if (!m_dialog.IsWindowVisible()) m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        break;
    case CAccountDialog::RESULT_OK: {
        const DWORD number = services ? services->GetLastAccountNumber() : 0;
        const CAccountInfo* found = nullptr;
        // An account number of 0 stands for none and is not searched for; the dialog then simply
        // returns to waiting.
        if (number != 0) {
            const CArray<CAccountInfo, const CAccountInfo&>& accounts = GetStartupSession().GetSignInAccounts();
            for (INT_PTR i = 0; i < accounts.GetSize() && !found; ++i)
                if (accounts[i].GetAccountNumber() == number) found = &accounts[i];
        }
        if (!found) {
            m_dialog.SetResult(CAccountDialog::RESULT_NONE);
            break;
        }
        switch (CheckEntry(*found, GetStartupSession().IsBalanceCheckOff())) {
        case ENTRY_ENTER:
            m_chosen = *found;
            m_bHasChosen = TRUE;
            Enter(m_chosen);
            break;
        // The account is kept in m_chosen for the limit dialog. The list dialog is only hidden,
        // with its result cleared, so it can be shown again without being rebuilt.
        case ENTRY_ASK:
            m_chosen = *found;
            m_bHasChosen = TRUE;
            m_dialog.SetResult(CAccountDialog::RESULT_NONE);
            m_dialog.ShowWindow(CDxWindow::SHOW_HIDE);
            m_nState = STATE_LIMIT;
            break;
        default: m_dialog.SetResult(CAccountDialog::RESULT_NONE); break;
        }
        break;
    }
    case CAccountDialog::RESULT_CANCEL:
        m_nState = STATE_DONE;
        RequestSceneChange(4, 0);
        break;
    case CAccountDialog::RESULT_WEB:
        m_dialog.SetResult(CAccountDialog::RESULT_NONE);
        if (services) services->OpenWebPage(3);
        break;
    case CAccountDialog::RESULT_RELOAD:
        // The dialogs are destroyed because their rows come from the old sign-in; the list is
        // filled afresh when it is created after the new one.
        DestroyDialogs();
        m_nState = STATE_SIGN_IN_AGAIN;
        break;
    default: break;
    }
}

// Polled like the list dialog. Entering goes ahead with the account kept in m_chosen and does not
// run CheckEntry again, which would only ask once more. Opening the web page leaves the question
// on screen.
void CAccountSelectScene::OnLimitResult()
{
    switch (m_limitDialog.GetResult()) {
    case CAccountLimitDialog::RESULT_NONE:
        if (!m_limitDialog.IsWindowVisible()) m_limitDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        break;
    case CAccountLimitDialog::RESULT_ENTER:
        m_limitDialog.ShowWindow(CDxWindow::SHOW_HIDE);
        m_limitDialog.SetResult(CAccountLimitDialog::RESULT_NONE);
        EnterChosen();
        break;
    case CAccountLimitDialog::RESULT_WEB:
        m_limitDialog.SetResult(CAccountLimitDialog::RESULT_NONE);
        if (IStartupServices* services = GetStartupServices()) services->OpenWebPage(3);
        break;
    default: break;
    }
}

void CAccountSelectScene::OnNoAccountResult()
{
    switch (m_noneDialog.GetResult()) {
    case CAccountNoneDialog::RESULT_NONE:
        if (!m_noneDialog.IsWindowVisible()) m_noneDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        break;
    case CAccountNoneDialog::RESULT_QUIT:
        m_noneDialog.ShowWindow(CDxWindow::SHOW_HIDE);
        m_nState = STATE_DONE;
        RequestSceneChange(4, 0);
        break;
    case CAccountNoneDialog::RESULT_RELOAD:
        m_noneDialog.SetResult(CAccountNoneDialog::RESULT_NONE);
        m_noneDialog.ShowWindow(CDxWindow::SHOW_HIDE);
        // This also destroys the dialog just hidden, so a new sign-in that again finds no account
        // creates it anew.
        DestroyDialogs();
        m_nState = STATE_SIGN_IN_AGAIN;
        break;
    case CAccountNoneDialog::RESULT_WEB:
        m_noneDialog.SetResult(CAccountNoneDialog::RESULT_NONE);
        if (IStartupServices* services = GetStartupServices()) services->OpenWebPage(1);
        break;
    default: break;
    }
}

// Each call handles the state it finds, and a state set in a case takes effect on the next call.
// The base class is updated in every state, including those without a case here.
int CAccountSelectScene::Update(float elapsed)
{
    IStartupServices* services = GetStartupServices();
    switch (m_nState) {
    case STATE_IDLE: m_nState = m_bFirstVisit ? STATE_SIGN_IN_AGAIN : STATE_SIGN_IN; break;
    case STATE_SIGN_IN:
        SetWaitText(2033);
        StartSignIn();
        break;
    case STATE_SIGN_IN_AGAIN:
        SetWaitText(2028);
        StartSignIn();
        break;
    case STATE_SIGN_IN_WAIT:
        SetWaitText(2028);
        CheckSignIn();
        break;
    case STATE_NOTICES_BEGIN:
        m_nNoticesShown = 0;
        m_nState = STATE_NOTICES;
        break;
    case STATE_NOTICES: ShowNextNotice(); break;
    case STATE_NOTICE_ACK:
        if (services && services->StartNoticeAck() == 1) {
            m_nState = STATE_NOTICE_ACK_WAIT;
        } else {
            // An acknowledgement that cannot start does not hold the player up: the command is
            // dropped, the notices are cleared and the scene goes on to the accounts.
            if (services) {
                services->DropWebCommand();
                GetStartupSession().ClearNoticeList();
            }
            m_nState = STATE_ACCOUNTS;
        }
        break;
    case STATE_NOTICE_ACK_WAIT:
        // Its outcome is not read; an abandoned one is not waited for.
        if (!services || !services->HasWebCommand() || services->IsWebCommandFinished()) {
            if (services) {
                services->DropWebCommand();
                GetStartupSession().ClearNoticeList();
            }
            m_nState = STATE_ACCOUNTS;
        }
        break;
    case STATE_ACCOUNTS:
        // Without startup services this gives the no-account state even if the session holds
        // accounts.
        m_nState = services && GetStartupSession().GetSignInAccounts().GetSize() > 0 ? STATE_DIALOG : STATE_NO_ACCOUNT;
        break;
    case STATE_DIALOG:
        if (!m_dialog.HasParentOrChild() && !m_dialog.Create()) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
            break;
        }
        m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_DIALOG_WAIT;
        break;
    case STATE_DIALOG_WAIT:
        // The dialog can have been destroyed in the meantime; going back one state creates and
        // shows it again. The other two dialog waits do the same.
        if (!m_dialog.HasParentOrChild())
            m_nState = STATE_DIALOG;
        else
            OnDialogResult();
        break;
    case STATE_LIMIT:
        if (!m_bHasChosen) {
            m_nState = STATE_DIALOG;
            break;
        }
        if (!m_limitDialog.HasParentOrChild() && !m_limitDialog.Create(m_chosen)) {
            EnterChosen();
            break;
        }
        m_limitDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_LIMIT_WAIT;
        break;
    case STATE_LIMIT_WAIT:
        if (!m_limitDialog.HasParentOrChild())
            m_nState = STATE_LIMIT;
        else
            OnLimitResult();
        break;
    case STATE_NO_ACCOUNT:
        if (!m_noneDialog.HasParentOrChild() && !m_noneDialog.Create()) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
            break;
        }
        m_noneDialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_NO_ACCOUNT_WAIT;
        break;
    case STATE_NO_ACCOUNT_WAIT:
        if (!m_noneDialog.HasParentOrChild())
            m_nState = STATE_NO_ACCOUNT;
        else
            OnNoAccountResult();
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

// Each dialog is tested first, so this can be called at any time and more than once: reloading,
// End and Destroy all use it.
void CAccountSelectScene::DestroyDialogs()
{
    if (m_dialog.HasParentOrChild()) m_dialog.Destroy();
    if (m_limitDialog.HasParentOrChild()) m_limitDialog.Destroy();
    if (m_noneDialog.HasParentOrChild()) m_noneDialog.Destroy();
    if (m_stopDialog.HasParentOrChild()) m_stopDialog.Destroy();
    if (m_overDialog.HasParentOrChild()) m_overDialog.Destroy();
    if (m_noticeDialog.HasParentOrChild()) m_noticeDialog.Destroy();
}

void CAccountSelectScene::End()
{
    CPrepareScene::End();
    DestroyDialogs();
}

int CAccountSelectScene::Destroy()
{
    DestroyDialogs();
    if (IStartupServices* services = GetStartupServices())
        if (m_nState == STATE_SIGN_IN_WAIT || m_nState == STATE_NOTICE_ACK_WAIT) services->DropWebCommand();
    return CPrepareScene::Destroy();
}
