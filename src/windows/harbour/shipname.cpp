/*
 * Holds a typed ship name from the edit box to the parent window. The edit's notifications and the
 * OK button lead to CheckName, which either opens the confirm box or posts the named code. The
 * popup does not destroy itself here: it posts a code, and the prompt object that owns it takes it
 * down in Close.
 */
#include "windows/harbour/shipname.h"

#include "data/formatmsg.h"
#include "settings/sound/soundsystem.h"
#include "windows/common/namecheck.h"

IMPLEMENT_DYNAMIC(CShipNameBaseWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CShipNamePopupWindow, CShipNameBaseWindow)

// ---- The checks --------------------------------------------------------------------------------

CShipNameBaseWindow::~CShipNameBaseWindow() { EndFromDestructor(); }

DWORD CShipNameBaseWindow::RefusalOf(const CString& name)
{
    switch (CheckTypedName(name, MAX_NAME_BYTES, MAX_NAME_WIDTH, MAX_NAME_HEIGHT)) {
    case ETypedName::Passes: return 0;
    case ETypedName::TooLong: return MESSAGE_TOO_LONG;
    // Any result other than Passes and TooLong ends here, so a value added to the enum later
    // refuses the name too.
    default: return MESSAGE_REFUSED;
    }
}

void CShipNameBaseWindow::GetName(CString& out) const
{
    const std::u16string text = m_edit.GetText();
    out = text.c_str();
}

void CShipNameBaseWindow::CreateEdit(int x, int y)
{
    if (!m_edit.Create(RECT{x, y, x + 176, y + 32}, 0x68, ID_EDIT, this)) return;
    m_edit.ShowWindow(SHOW_NOACTIVATE);
    m_edit.SetFocus();
    m_edit.Clear();
}

void CShipNameBaseWindow::UpdateOkButton()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(m_edit.GetText().empty() ? 0 : 1);
}

void CShipNameBaseWindow::PostToParent(int code)
{
    // Sent under the popup's window id even from this base class, so the parent tells the outcomes
    // apart by the code: 0 for named, 1 for closed.
    if (CDxWindow* parent = GetParent()) parent->PostCommand(CShipNamePopupWindow::WINDOW_ID, code, 0);
}

void CShipNameBaseWindow::CheckName()
{
    CString name;
    GetName(name);
    if (name.IsEmpty()) return;
    if (const DWORD refusal = RefusalOf(name)) {
        if (!m_confirm.HasParentOrChild() && m_confirm.Create(ID_CONFIRM, this, FormatGameMessage(refusal), 1))
            m_confirm.ShowWindow(SHOW_ACTIVATE);
        PlaySoundEffect(REFUSED_SOUND, 0);
        EnableWindow(0);
        return;
    }
    // The post carries no text, so the parent has to read the name with GetName while the popup
    // still exists.
    PostToParent(CShipNamePopupWindow::CODE_NAMED);
}

void CShipNameBaseWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_EDIT:
        if (code == CRyEditBox::CODE_CHANGED)
            UpdateOkButton();
        else if (code == CRyEditBox::CODE_ENTER)
            CheckName();
        return;
    case ID_CONFIRM:
        if (code == 0) {
            // The box has to be destroyed here, since CheckName creates it for the next refusal
            // only while it has no parent or child.
            if (m_confirm.HasParentOrChild()) m_confirm.Destroy();
            EnableWindow(1);
            SetFocus();
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- The popup --------------------------------------------------------------------------------

CShipNamePopupWindow::~CShipNamePopupWindow() { EndFromDestructor(); }

BOOL CShipNamePopupWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, STYLE, WINDOW_ID, parent);
}

void CShipNamePopupWindow::OnCreate()
{
    CShipNameBaseWindow::OnCreate();
    CreateEdit(12, 12);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    UpdateOkButton();
}

void CShipNamePopupWindow::OnCommand(int id, int code, int value)
{
    if (code == 0 && id == ID_OK) CheckName();
    CShipNameBaseWindow::OnCommand(id, code, value);
}

int CShipNamePopupWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    PostToParent(CODE_CLOSED);
    return 1;
}

CShipNamePrompt::~CShipNamePrompt() { Close(); }

BOOL CShipNamePrompt::Open(CDxWindow* owner, const CString& current)
{
    if (m_pPopup || !owner) return FALSE;
    auto popup = std::make_unique<CShipNamePopupWindow>();
    // When creation fails the local pointer frees the popup and m_pPopup stays null, so a later
    // Open can try again.
    if (!popup->CreateCentered(owner)) return FALSE;
    // The current name goes in after creation because CreateEdit clears the edit.
    popup->GetEdit().SetText(current.GetString());
    popup->ShowWindow(CDxWindow::SHOW_ACTIVATE);
    m_pPopup = std::move(popup);
    return TRUE;
}

CString CShipNamePrompt::GetName() const
{
    CString name;
    if (m_pPopup) m_pPopup->GetName(name);
    return name;
}

void CShipNamePrompt::Close()
{
    // The window is destroyed before its object is freed. A repeated Close finds a null pointer
    // and does nothing, which lets the destructor call it after an explicit one.
    if (m_pPopup && m_pPopup->HasParentOrChild()) m_pPopup->Destroy();
    m_pPopup.reset();
}
