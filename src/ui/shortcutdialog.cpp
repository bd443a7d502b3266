/*
 * Edits the function-key slots on a private copy, m_slots, which reaches the shortcut settings
 * only on Apply. CShortcutDialog::Create fills the copy, OnCreate turns it into list rows, and
 * OpenSelectDialog opens the embedded CShortcutSelectDialog to pick an action. That dialog does
 * not touch the slots: it hides itself and posts its result under its own window id.
 * CShortcutDialog::OnCommand then stores the id, rewrites the row and destroys the selection
 * window. Cancelling ends the command without writing the copy back.
 */
#include "ui/shortcutdialog.h"

#include <vector>

#include "data/formatmsg.h"
#include "game/commands/commandrun.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CShortcutSelectDialog, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CShortcutDialog, CCommandBaseWindow)

namespace {

constexpr DWORD kMessageEmpty = 3345;
constexpr DWORD kMessageFirstSlot = 30083;
constexpr int kListStyle = 0x10060;
constexpr int kListSpacing = 4;
constexpr D3DCOLOR kCaptionColour = 0xFF000000;

void AddCaption(CRyBaseWindow& window, LONG width, DWORD message)
{
    if (CRyDrawLink* list = window.GetDrawLink(CRyBaseWindow::LIST_CLIENT))
        list->AddLabelBoxXYWH(16, 16, width, 20, 1, message, 0, 0, kCaptionColour);
}

}  // namespace

// ---- The selection dialog ---------------------------------------------------------------------

CShortcutSelectDialog::~CShortcutSelectDialog() { EndFromDestructor(); }

BOOL CShortcutSelectDialog::Create(int id, CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(324, 286), MODE_TOP, STYLE, id, parent);
}

void CShortcutSelectDialog::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    AddCaption(*this, 288, 3344);
    // A list already in the window tree is kept as it is, so a repeated call does not fill it
    // twice.
    if (m_list.HasParentOrChild()) return;
    if (!m_list.Create(RECT{16, 40, 304, 240}, kListStyle, LIST_ID, this, kListSpacing)) return;
    m_list.ShowWindow(SHOW_NOACTIVATE);
    // The empty choice goes in first with item data 0, the same value an empty slot holds, so
    // choosing it clears the slot without a special case.
    m_list.AddString(FormatGameMessage(kMessageEmpty), 0);
    std::vector<DWORD> ids;
    GetShortcutKeys().GetAvailableShortcuts(ids);
    for (DWORD id : ids) m_list.AddString(CShortcutKeys::GetShortcutName(id).GetString(), id);
    m_list.SetFocus();
    m_list.SetCurSel(0);
}

// The item data, not the row number, is posted, so the receiver gets the shortcut id itself (0 for
// the empty row). The window is only hidden here; the parent destroys it when the posted command
// arrives.
void CShortcutSelectDialog::Accept()
{
    if (!m_pParent) return;
    ShowWindow(SHOW_HIDE);
    m_pParent->PostCommand(m_nId, CODE_CHOSEN, static_cast<int>(m_list.GetItemData(m_list.GetCurSel())));
}

// Posts CODE_CLOSED and leaves the destroying to the parent. Without a parent nobody could act on
// the command, so the window is left as it is.
int CShortcutSelectDialog::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    if (m_pParent) {
        ShowWindow(SHOW_HIDE);
        m_pParent->PostCommand(m_nId, CODE_CLOSED, 0);
    }
    return 1;
}

void CShortcutSelectDialog::OnCommand(int id, int code, int value)
{
    if ((id == ID_OK && code == 0) ||
        (id == LIST_ID && (code == CRyListBox::CODE_DOUBLE_CLICK || code == CRyListBox::CODE_ENTER))) {
        Accept();
        return;
    }
    if (id == ID_CANCEL && code == 0) {
        Close(0);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- The slot list -------------------------------------------------------------------------------

CShortcutDialog::~CShortcutDialog() { EndFromDestructor(); }

// Slots count from 0, so slot 3 uses message 30083 + 3 = 30086. The slot is not range-checked
// here; callers pass 0 to SLOTS - 1.
CStringW CShortcutDialog::SlotText(int slot, DWORD id)
{
    const CParamString name(id ? CShortcutKeys::GetShortcutName(id).GetString()
                               : CStringW(FormatGameMessage(kMessageEmpty)).GetString());
    return CStringW(FormatGameMessage(kMessageFirstSlot + static_cast<DWORD>(slot), &name));
}

BOOL CShortcutDialog::Create(CDxWindow* parent)
{
    // The copy must be filled before the window is created, because OnCreate builds the rows from
    // it.
    for (int i = 0; i < SLOTS; ++i) m_slots[i] = GetShortcutKeys().GetSlot(i);
    return CDxWindow::Create(CenteredCommandWindowRect(356, 314), MODE_TOP, STYLE, WINDOW_ID, parent);
}

// Compares with the live settings instead of keeping a changed flag, so an edit that is later
// undone by hand counts as no difference.
BOOL CShortcutDialog::DiffersFromSettings() const
{
    for (int i = 0; i < SLOTS; ++i)
        if (m_slots[i] != GetShortcutKeys().GetSlot(i)) return TRUE;
    return FALSE;
}

void CShortcutDialog::UpdateApplyButton()
{
    if (CDxWindow* apply = GetDlgItem(ID_APPLY)) apply->EnableWindow(DiffersFromSettings());
}

void CShortcutDialog::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_APPLY}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kChange[] = {{178, ID_CHANGE, 16, 244, FALSE}};
    AddButtons(kChange, 1, 0x100000);
    AddCaption(*this, 320, 3343);
    if (!m_list.HasParentOrChild() && m_list.Create(RECT{16, 40, 336, 240}, kListStyle, LIST_ID, this, kListSpacing)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        // Rows are added in slot order, so row number and slot number are the same; OnCommand
        // relies on this when it uses GetCurSel as a slot index.
        for (int i = 0; i < SLOTS; ++i) m_list.AddString(SlotText(i, m_slots[i]).GetString(), static_cast<DWORD>(i));
        m_list.SetFocus();
        m_list.SetCurSel(0);
    }
    UpdateApplyButton();
}

void CShortcutDialog::OpenSelectDialog()
{
    // The selection dialog is a single embedded object, so a second request while it is still in
    // the window tree is ignored.
    if (m_select.HasParentOrChild()) return;
    if (m_select.Create(CShortcutSelectDialog::WINDOW_ID, this)) m_select.ShowWindow(SHOW_ACTIVATE);
}

int CShortcutDialog::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    ShowWindow(SHOW_HIDE);
    // Ending the command closes (and may delete) this window: nothing after.
    CommandRun().EndCommand();
    return 1;
}

void CShortcutDialog::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_APPLY:
        // The difference is tested again here, so an Apply command with nothing changed sends
        // nothing and leaves the dialog open.
        if (code != 0 || !DiffersFromSettings()) return;
        ShowWindow(SHOW_HIDE);
        // All slots are written first and then sent with one call, not one message per changed
        // slot.
        for (int i = 0; i < SLOTS; ++i) GetShortcutKeys().SetSlot(i, m_slots[i]);
        GetShortcutKeys().SendSlots();
        // Ending the command closes (and may delete) this window: nothing after.
        CommandRun().EndCommand();
        return;
    case ID_CANCEL:
        if (code == 0) Close(0);
        return;
    case ID_CHANGE:
        if (code == 0) OpenSelectDialog();
        return;
    case LIST_ID:
        if (code == CRyListBox::CODE_DOUBLE_CLICK || code == CRyListBox::CODE_ENTER) OpenSelectDialog();
        return;
    case CShortcutSelectDialog::WINDOW_ID:
        if (code == CShortcutSelectDialog::CODE_CHOSEN) {
            // The choice goes to the row selected now, when the command is handled. The range
            // check drops the choice if no valid row is selected.
            const int slot = m_list.GetCurSel();
            if (slot >= 0 && slot < SLOTS) {
                m_slots[slot] = static_cast<DWORD>(value);
                m_list.SetString(slot, SlotText(slot, m_slots[slot]).GetString());
                UpdateApplyButton();
            }
        }
        // Both results end the selection dialog. It has to leave the window tree here, or
        // OpenSelectDialog would refuse to open it again.
        if (code == CShortcutSelectDialog::CODE_CLOSED || code == CShortcutSelectDialog::CODE_CHOSEN)
            m_select.Destroy();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
