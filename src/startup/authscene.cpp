/*
 * Collects the login strings in a dialog that records an answer, while a scene polls for that
 * answer. The dialog's commands open one on-screen keyboard at a time, copy its text back into a
 * field and end in a result word; the dialog requests no scene change itself. The scene's Update
 * reads the word while it waits and either goes back or lets Accept move the strings from the
 * profile to the startup session. The profile is the handover point between the two, so Submit
 * writes it before setting the result, and Accept empties its password after the copy.
 */
#include "startup/authscene.h"

#include <algorithm>
#include <cstring>

#include "common/textconv.h"
#include "win32/codepage.h"
#include "data/formatmsg.h"
#include "draw2d/imagefont.h"
#include "draw2d/rydrawlink.h"
#include "settings/options.h"
#include "startup/startupservices.h"
#include "startup/startupsession.h"
#include "startup/startupwindow.h"
#include "ui/rybutton.h"
#include "ui/titlewindow.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CAuthDialog, CRyBaseWindow)
IMPLEMENT_DYNCREATE(CAuthScene, CPrepareScene)

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kAccountStyle = 0x60;
constexpr DWORD kPasswordStyle = 0x110020;
constexpr DWORD kOkFace = 1, kCancelFace = 13;

CDxWindow* Desktop() { return CDxWindowManager::GetInstance().GetRootWindow(); }

std::u16string FromSystem(const CStringA& text)
{
    CString wide;
    CodePageToWide(text.GetString(), -1, CP_ACP, wide);
    return std::u16string(wide.GetString(), static_cast<std::size_t>(wide.GetLength()));
}

CStringA ToSystem(const std::u16string& text)
{
    CStringA out;
    WideToAnsi(text.c_str(), static_cast<int>(text.size()), out);
    return out;
}

// Overwrites the bytes of a string before it goes.
void Wipe(CStringA& text)
{
    // The bytes are cleared while the string still holds them; emptying it first would give up the
    // storage with the text in it.
    if (text.GetLength() > 0) {
        char* bytes = text.GetBuffer(text.GetLength());
        std::memset(bytes, 0, static_cast<std::size_t>(text.GetLength()));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

}  // namespace

// ---- the dialog ----------------------------------------------------------------------------

CAuthDialog::~CAuthDialog() { EndFromDestructor(); }

// The dialog object is a member of the scene and can be created again, so the answer of an earlier
// run is reset here. The 32 by 32 rectangle is a placeholder: the width is worked out in OnCreate,
// and the scene sets the real rectangle from GetWidth afterwards.
BOOL CAuthDialog::Create()
{
    m_nWidth = 0;
    m_nResult = RESULT_NONE;
    m_pOk = nullptr;
    return CDxWindow::Create(RECT{0, 0, 32, 32}, MODE_TOP, STYLE_CLOSE_BY_USER, ID_DIALOG, Desktop());
}

void CAuthDialog::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_nWidth = 248;
    // The content is at least 248 wide and grows to the widest label. With short labels the window
    // becomes 248 + 32 = 280 wide and the fields run from 12 to 268, which leaves 12 on both
    // sides.
    int content = m_nWidth;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const int labels[2][3] = {{39, 16, 16}, {40, 16, 76}};
        for (const auto& label : labels) {
            CImageFont* text =
                list->AddText(FormatGameMessage(static_cast<DWORD>(label[0])), label[1], label[2], 1, kBlack, 0);
            if (text) content = std::max<int>(content, text->GetRect().right - text->GetRect().left);
        }
    }
    m_nWidth = content + 32;

    IStartupServices* services = GetStartupServices();
    if (m_account.Create(RECT{12, 32, content + 20, 64}, kAccountStyle, ID_ACCOUNT, this)) {
        if (services) m_account.SetText(FromSystem(services->GetProfileAccountId()).c_str());
        m_account.ShowWindow(SHOW_ACTIVATE);
    }
    if (m_password.Create(RECT{12, 92, content + 20, 124}, kPasswordStyle, ID_PASSWORD, this)) {
        if (services) {
            // The local copy is wiped as soon as the field has the text.
            CStringA password = services->GetProfilePassword();
            m_password.SetText(FromSystem(password).c_str());
            Wipe(password);
        }
        m_password.ShowWindow(SHOW_ACTIVATE);
    }
    // Cancel is placed first because its left edge is the right edge of OK. If it could not be
    // made, OK takes the corner position instead.
    CTextureCacheButton* cancel =
        CStartupWindow::AddButtonRightAligned(*this, kCancelFace, ID_CANCEL, m_nWidth - 16, 138);
    const int okRight = cancel ? cancel->GetRect().left : m_nWidth - 16;
    m_pOk = CStartupWindow::AddButtonRightAligned(*this, kOkFace, ID_OK, okRight, 138);
    // The profile may already have filled both fields, in which case OK is enabled from the start.
    UpdateOk();
    m_account.SetFocus();
    ShowTitleWindow(26, 2004, TRUE);
}

void CAuthDialog::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    m_pOk = nullptr;
    HideTitleWindow();
}

// Closing does not destroy the dialog; it puts the quit question up, and the result changes in
// OnCommand once that is answered with yes.
int CAuthDialog::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
    return 1;
}

void CAuthDialog::OpenKeyboard(int id, BOOL masked, const std::u16string& text)
{
    // One keyboard object serves both fields, so a call while it is up does nothing. Moving from
    // one field to the other therefore has to close it before opening it again.
    if (m_keyboard.HasParentOrChild()) return;
    const DWORD title = id == ID_KEYBOARD_ACCOUNT ? 29006 : 29007;
    const std::u16string initial = text.substr(0, CRySoftwareKeyboardDlg::MAX_TEXT);
    // The dialog is disabled after the keyboard exists, so a failed creation leaves it usable.
    // CloseKeyboard enables it again.
    if (!m_keyboard.Create(id, masked, FormatGameMessage(title), initial.c_str(), this)) return;
    m_keyboard.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CAuthDialog::CloseKeyboard()
{
    if (m_keyboard.HasParentOrChild()) m_keyboard.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

void CAuthDialog::TakeKeyboardText(CRySoftwareKeyboardInput& field)
{
    // The text is read before CloseKeyboard destroys the window that holds it.
    field.SetText(m_keyboard.GetText().c_str());
    CloseKeyboard();
    UpdateOk();
}

void CAuthDialog::UpdateOk()
{
    if (m_pOk) m_pOk->EnableWindow(!m_account.GetText().empty() && !m_password.GetText().empty() ? 1 : 0);
}

void CAuthDialog::Submit()
{
    // Checked here as well as in UpdateOk, because confirming on the password keyboard gets here
    // without the OK button. With an empty account the dialog simply stays open.
    if (m_account.GetText().empty() || m_password.GetText().empty()) return;
    CStringA account = ToSystem(m_account.GetText());
    CStringA password = ToSystem(m_password.GetText());
    if (IStartupServices* services = GetStartupServices()) {
        services->SetProfileAccountId(account.GetString());
        services->SetProfilePassword(password.GetString());
    }
    Wipe(password);
    // Set last: the scene acts on this word and then reads the strings back from the profile.
    m_nResult = RESULT_OK;
}

void CAuthDialog::OnCommand(int id, int code, int)
{
    switch (id) {
    case CStartupWindow::ID_QUIT_BOX:
        if (code != 0 && code != 1) break;
        // A result is recorded only if OnQuitAnswer returns true; otherwise the dialog goes on
        // waiting.
        if (CStartupWindow::OnQuitAnswer(*this, m_quitBox, code)) {
            m_nResult = RESULT_CANCEL;
            ShowWindow(SHOW_HIDE);
        }
        break;
    case ID_ACCOUNT:
        if (code == 0) OpenKeyboard(ID_KEYBOARD_ACCOUNT, FALSE, m_account.GetText());
        break;
    case ID_PASSWORD:
        if (code == 0) OpenKeyboard(ID_KEYBOARD_PASSWORD, TRUE, m_password.GetText());
        break;
    case ID_KEYBOARD_ACCOUNT:
        if (code == 0) {
            CloseKeyboard();
        } else if (code == 1 || code == 2) {
            // Codes 1 and 2 both store the account and go straight on to the password keyboard.
            // Code 0 drops what was typed.
            TakeKeyboardText(m_account);
            OpenKeyboard(ID_KEYBOARD_PASSWORD, TRUE, m_password.GetText());
        }
        break;
    case ID_KEYBOARD_PASSWORD:
        if (code == 0) {
            CloseKeyboard();
        } else if (code == 2) {
            // Code 2 leads back to the account keyboard, so the player can switch between the
            // fields; code 1 stores the password and submits.
            TakeKeyboardText(m_password);
            OpenKeyboard(ID_KEYBOARD_ACCOUNT, FALSE, m_account.GetText());
        } else if (code == 1) {
            TakeKeyboardText(m_password);
            Submit();
        }
        break;
    case ID_OK:
        if (code == 0) Submit();
        break;
    case ID_CANCEL:
        if (code == 0) CStartupWindow::ShowQuitQuestion(*this, m_quitBox);
        break;
    default: break;
    }
}

// ---- the scene -----------------------------------------------------------------------------

CAuthScene::~CAuthScene() = default;

void CAuthScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_PLAIN);
}

int CAuthScene::Update(float elapsed)
{
    switch (m_nState) {
    case STATE_IDLE: m_nState = STATE_CREATE; [[fallthrough]];
    case STATE_CREATE: {
        if (!m_dialog.Create()) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
            break;
        }
        RECT screen;
        GetScreenRect(&screen);
        const int w = m_dialog.GetWidth();
        const int x = (screen.right - screen.left - w) / 2;
        // 218 is 40 more than the dialog's HEIGHT, which puts the window 20 above the middle: on a
        // screen 480 high it runs from 131 to 309.
        const int y = (screen.bottom - screen.top - 218) / 2;
        m_dialog.SetWindowRect(RECT{x, y, x + w, y + CAuthDialog::HEIGHT});
        m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        m_nState = STATE_WAIT;
        break;
    }
    case STATE_WAIT:
        // A dialog that has disappeared without an answer is built again on the next update.
        if (!m_dialog.HasParentOrChild()) {
            m_nState = STATE_CREATE;
            break;
        }
        if (!m_dialog.IsWindowVisible()) m_dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        if (m_dialog.GetResult() == CAuthDialog::RESULT_CANCEL) {
            m_nState = STATE_DONE;
            RequestSceneChange(4, 0);
        } else if (m_dialog.GetResult() == CAuthDialog::RESULT_OK) {
            Accept();
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}

// The password is copied to the session before the profile's copy is emptied; the other order
// would pass on an empty string. The dialog is just hidden here, and End or Destroy takes it down.
void CAuthScene::Accept()
{
    m_dialog.ShowWindow(CDxWindow::SHOW_HIDE);
    m_dialog.SetResult(CAuthDialog::RESULT_NONE);
    SetWaitText(2033);
    if (IStartupServices* services = GetStartupServices()) {
        const CStringA account = services->GetProfileAccountId();
        CStringA password = services->GetProfilePassword();
        GetStartupSession().SetLoginStrings(account.GetString(), password.GetString());
        Wipe(password);
        services->SetProfilePassword("");
        GetStartupSession().ClearFirstAccountVisit();
    }
    m_nState = STATE_DONE;
    RequestSceneChange(7, 0);
}

void CAuthScene::End()
{
    CPrepareScene::End();
    if (m_dialog.HasParentOrChild()) m_dialog.Destroy();
}

int CAuthScene::Destroy()
{
    // End may already have destroyed the dialog, hence the test; it also covers a Destroy without
    // End.
    if (m_dialog.HasParentOrChild()) m_dialog.Destroy();
    return CPrepareScene::Destroy();
}
