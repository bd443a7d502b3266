/*
 * Shows the player's mail in four tabs and lets him read, write, answer, delete and keep messages.
 * The main window draws rows and bodies from the boxes of the mail manager, and its edits and
 * requests go back through that manager. Marks set on rows are just notes on the messages until
 * the player confirms them; then the saved boxes are changed at once, the server boxes by
 * requests, and the window waits on its timer until none is pending. The edit, address and company
 * windows lie over an owner that is disabled meanwhile and learns of their end by a posted
 * command. The main and edit windows build their contents when the friend and company lists are
 * ready, so code that can run earlier has to allow for controls not yet created.
 */
#include "windows/social/mailwindows.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/wordcheck.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rydrawlink.h"
#include "events/flowmanager.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandrun.h"
#include "net/tern/tern_log.h"
#include "settings/sound/soundsystem.h"
#include "ui/itemparts.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "user/winuser.h"
#include "win32/crt_time.h"
#include "windows/common/primitivetags.h"
#include "windows/social/tavernhelp.h"

IMPLEMENT_DYNAMIC(CMailWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CMailEditWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CMailAddressWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CMailCompanyWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFFA6A6A6;
constexpr D3DCOLOR kBlack = tavernhelp::kBlack;
constexpr DWORD kStyle = 0x10;
constexpr int kSoundClose = 1537;
constexpr int kLayer = 12;
constexpr int kTabBand = 24;
constexpr int kCursorWait = 5;
constexpr DWORD kChildStyle = 0x10010;
constexpr DWORD kEditStyle = 0x68;
constexpr DWORD kLinesStyle = 0x80068;
// Button faces in tab order; the index is the tab number and also the box number given to GetBox.
constexpr DWORD kTabFaces[CMailWindow::TABS] = {300, 302, 332, 334};
// Ids of the window's own primitives.
constexpr DWORD ID_BLUE_LINE = CMailWindow::PRIM_BLUE_LINE;
// Primitives are tagged by how often they are replaced: the frame with the layout, the column
// title with the tab, the count with the box. Each group is removed by its id before it is drawn
// again, so repeated drawing does not stack copies.
constexpr DWORD ID_FRAME = 0x40000002;
constexpr DWORD ID_COLUMN = 0x40000004;
constexpr DWORD ID_COUNT = 0x40000008;

enum : DWORD {
    MSG_TO_FROM_DATE = 760,
    MSG_ADDRESSEES = 809,
    MSG_NEW_TIP = 811,
    MSG_REPLY_TIP = 813,
    MSG_BODY = 814,
    MSG_UNREAD_TIP = 815,
    MSG_UNSENT_TIP = 817,
    MSG_KEEP_TIP = 818,
    MSG_COUNT = 819,
    MSG_SENDER = 821,
    MSG_SUBJECT = 823,
    MSG_DELETE_TIP = 924,
    MSG_FAILED = 1139,
    MSG_ASK_MIXED = 3210,
    MSG_ASK_KEEP = 3211,
    MSG_ASK_KEEP_AND_OTHERS = 3212,
};

// A null primitive is passed over, so the result of an Add call can be handed in directly.
void Tag(CDrawPrimitive* p, DWORD id)
{
    if (p) p->SetId(id);
}

// Tabs 0 and 1 are the received and sent boxes of the server, tabs 2 and 3 the saved received and
// saved sent ones. A tab of -1, when none is checked, fails both this test and the next.
bool IsServerTab(int tab) { return tab == 0 || tab == 1; }
bool IsReceivedTab(int tab) { return tab == 0 || tab == 2; }

}  // namespace

// ---- Address book ------------------------------------------------------------------

void CMailAddressBook::Attach()
{
    // Without the lists there is nothing to listen to, and IsReady then stays FALSE, so a window
    // waiting for the book is not laid out.
    if (!m_services.lists) return;
    m_services.lists->friends.AddSignal(m_friends);
    m_services.lists->members.AddSignal(m_members);
}

void CMailAddressBook::Detach()
{
    if (!m_services.lists) return;
    // A signal with id 0 is left alone, so Detach can also follow a creation that did not get as
    // far as Attach.
    if (m_friends.id) m_services.lists->friends.RemoveSignal(m_friends);
    if (m_members.id) m_services.lists->members.RemoveSignal(m_members);
}

// Drives the loading of both lists from the owner's timer and tells when the window may build
// itself. Both lists have to be ready and both signals have to report a change, so a TRUE answer
// stands for news and not just for loaded lists.
BOOL CMailAddressBook::IsReady(DWORD elapsed)
{
    if (!m_services.lists) return FALSE;
    const BOOL friendsReady = m_services.lists->friends.Poll(elapsed) == 2;
    const CCoreCharacter* own = m_services.core ? m_services.core->GetMyCharacter() : nullptr;
    // A player whose company value is 0, or who has no character yet, counts as ready here; the
    // member list is then not polled at all.
    BOOL membersReady = TRUE;
    if (own && own->GetCompanyValue() != 0) membersReady = m_services.lists->members.Poll(elapsed) == 3;
    if (!friendsReady || !membersReady) return FALSE;
    if (!m_friends.TakeChanged(1)) return FALSE;
    return m_members.TakeChanged(1) ? TRUE : FALSE;
}

// ---- Rows --------------------------------------------------------------------------

CMailListItem::CMailListItem(const CMailMessage& message)
    : m_dwIcon(IconOf(message)), m_dwTip(TipOf(message)), m_strDate(DateOf(message.m_nTime)),
      m_strSubject(message.m_strSubject)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {20, 0, 0}, {108, 0, 0}, {276, 0, 0}};
    SetPrims(kParts, 4);
    // The row keeps the message's local id, not a pointer or an index, so the message can be found
    // again after the box has changed. The texts are copies and need a new row to change.
    SetUserData(DWORD(message.m_nLocalId));
    const CMailAddressList& names = message.m_addressees;
    // With several names the first stands for all: "Anna" and "Ben" give "Anna...". With none the
    // text stays empty.
    if (names.size() > 1)
        m_strAddressee.Format(u"%s...", names.front().GetString());
    else if (names.size() == 1)
        m_strAddressee = names.front();
}

// A mark hides the status: an unread message marked for deletion shows 246, not 153. 0 means no
// icon.
DWORD CMailListItem::IconOf(const CMailMessage& message)
{
    if (message.m_nListMark == CMailMessage::MARK_DELETE) return 246;
    if (message.m_nListMark == CMailMessage::MARK_KEEP) return 272;
    if (message.m_nStatus == CMailMessage::STATUS_UNREAD) return 153;
    if (message.m_nStatus == CMailMessage::STATUS_UNSENT) return 245;
    return 0;
}

// The status is tested before the mark here, the other way round than in IconOf, so an unread
// message marked for deletion has the unread tip under the deletion icon. 0 means no tip.
DWORD CMailListItem::TipOf(const CMailMessage& message)
{
    if (message.m_nStatus == CMailMessage::STATUS_UNREAD) return MSG_UNREAD_TIP;
    if (message.m_nStatus == CMailMessage::STATUS_UNSENT) return MSG_UNSENT_TIP;
    if (message.m_nListMark == CMailMessage::MARK_DELETE) return MSG_DELETE_TIP;
    if (message.m_nListMark == CMailMessage::MARK_KEEP) return MSG_KEEP_TIP;
    return 0;
}

CString CMailListItem::DateOf(LONG time)
{
    SCrtTime local;
    // A time that cannot be converted gives a placeholder of the same ten characters, so the
    // column keeps its form. Year 2024, month 3, day 7 gives "2024/03/07".
    if (!crt_localtime32(time, local)) return CString(u"----/--/--");
    CString date;
    date.Format(u"%4d/%02d/%02d", local.year, local.month, local.day);
    return date;
}

void CMailListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place has dealt with the row nothing is rebuilt; otherwise the old primitives go first,
    // so the new ones do not lie over them.
    if (Place(rect, list)) return;
    ClearPrims();
    if (m_dwIcon) GetPrim(0).primitive = list->AddSpriteAt(m_dwIcon, PartAt(*this, 0), kLayer, kWhite);
    GetPrim(1).primitive = list->AddTextAt(m_strDate.GetString(), PartAt(*this, 1), kLayer, kWhite, -1);
    GetPrim(2).primitive = list->AddTextAt(m_strAddressee.GetString(), PartAt(*this, 2), kLayer, kWhite, -1);
    GetPrim(3).primitive = list->AddTextAt(m_strSubject.GetString(), PartAt(*this, 3), kLayer, kWhite, -1);
}

// The tip belongs to the icon and not to the whole row. A row without an icon has no primitive in
// part 0 and shows none; the right and bottom edges count as outside.
void CMailListItem::OnHover()
{
    const CDrawPrimitive* icon = GetPrim(0).primitive;
    if (!icon || !m_dwTip) return;
    const POINT cursor = tavernhelp::CursorInFrame();
    const RECT r = icon->GetScreenRect();
    if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom)
        ShowTooltip(r, FormatGameMessage(m_dwTip));
}

int CMailListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The first key-down of Delete, not a repeat.
    if (key == VK_DELETE && IsWindowEnabled() && IsSelectable() && !(flags & 0x4000)) {
        const int index = GetCurSel();
        // With no valid row the key goes on to the base list. With one, the parent gets the row's
        // local id and toggles the deletion mark on the selected message, so pressing Delete again
        // takes the mark off.
        if (IsValidIndex(index)) {
            SetCurSel(index);
            if (CDxWindow* parent = GetParent())
                parent->OnCommand(GetId(), CODE_DELETE_KEY, int(GetItemAt(index)->GetUserData()));
            return 1;
        }
    }
    return CListBaseChild::OnKeyDown(key, repeat, flags);
}

// ---- Edit and company mail windows --------------------------------------------------

namespace {

void AddSentence(DWORD message)
{
    SAffairNotice notice;
    notice.kind = EFlowNotice::Sentence;
    notice.text = FormatGameMessage(message);
    GetFlowManager().AddResultNotice(notice);
}

// Creates an edit over its window once, with its text.
void MakeEdit(CRyFrameEdit& edit, const RECT& rect, DWORD style, int id, CDxWindow* parent, const CString& text)
{
    if (!edit.HasParentOrChild() && edit.Create(rect, style, id, parent)) edit.ShowWindow(CDxWindow::SHOW_NOACTIVATE);
    // Runs also for an edit that already exists, so a repeated call replaces what the edit holds
    // with the given text.
    if (edit.HasParentOrChild()) edit.SetText(text.GetString());
}

// A window over its owner closing: the owner hears (its id, 0, 0) and
// destroys it.
int CloseToOwner(CDxWindow& window, int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // The window does not destroy itself, because its own methods are still running here; the
    // posted command leaves that to the owner's OnCommand. Without an owner nothing is posted, and
    // the result is 1 all the same.
    if (CDxWindow* owner = window.GetParent()) owner->PostCommand(window.GetId(), 0, 0);
    return 1;
}

CString EditText(const CRyFrameEdit& edit)
{
    // An edit not yet created reads as empty, which keeps the send buttons off until the layout
    // stands.
    return edit.HasParentOrChild() ? CString(edit.GetText().c_str()) : CString();
}

// The friends, then the company members but the player himself.
CMailAddressArray BuildAddresses(const SMailWindowServices& services)
{
    // Built anew from the current lists at each call. Sending looks names up here again, so a name
    // that has left the lists since it was chosen is noticed.
    CMailAddressArray book;
    const CCoreCharacter* own = services.core ? services.core->GetMyCharacter() : nullptr;
    book.Build(services.lists ? &services.lists->friends : nullptr, services.lists ? &services.lists->members : nullptr,
               own ? DWORD(own->GetId()) : 0);
    return book;
}

}  // namespace

CMailEditWindow::CMailEditWindow(const SMailWindowServices& services) : m_services(services), m_book(services) {}

CMailEditWindow::~CMailEditWindow() { EndFromDestructor(); }

BOOL CMailEditWindow::CreateOver(CDxWindow* owner)
{
    // The main window opens the same edit object again and again, so the flag of the last opening
    // has to be cleared.
    m_bLaidOut = FALSE;
    return CDxWindow::Create(CenteredCommandWindowRect(452, 374), MODE_TOP, kChildStyle, WINDOW_ID, owner);
}

void CMailEditWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_book.Attach();
    // The read-only state decides which buttons exist, so it must be set before the window is
    // created. A read-only window has no send button, and the later code has to look the button up
    // instead of relying on it.
    if (m_bReadOnly) {
        static const SCommandButtonPair kRow[] = {{4, ID_CLOSE}};
        CreateCommandButtons(kRow, 1);
    } else {
        static const SCommandButtonPair kRow[] = {{196, ID_SEND}, {4, ID_CLOSE}};
        CreateCommandButtons(kRow, 2);
        // Off until OnTimer has found the address book ready and UpdateButtons has checked the
        // contents.
        if (CDxWindow* send = GetDlgItem(ID_SEND)) send->EnableWindow(0);
    }
    ShowNetWait(16, 16);
}

void CMailEditWindow::OnDestroy()
{
    // The address window has this window as its parent and goes first; the signals are taken off
    // the lists before the base class ends the window.
    if (m_address.HasParentOrChild()) m_address.Destroy();
    m_book.Detach();
    CCommandBaseWindow::OnDestroy();
}

// The layout comes first, because FillNames needs the name list and UpdateButtons reads the edits
// that BuildLayout creates.
void CMailEditWindow::OnTimer(DWORD ms)
{
    if (m_book.IsReady(ms)) {
        HideNetWait();
        BuildLayout();
        FillNames();
        UpdateButtons();
    }
}

// Can run more than once: the labels are removed by id before they are added, and the controls are
// made just when they are missing. The two edits get the message's texts at each run.
void CMailEditWindow::BuildLayout()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_FRAME, TRUE);
        list->AddLabelBoxXYWH(16, 16, 184, 20, 2, MSG_ADDRESSEES, 16, ID_FRAME, kBlack);
        list->AddLabelBoxXYWH(216, 16, 216, 20, 2, MSG_SUBJECT, 16, ID_FRAME, kBlack);
        list->AddLabelBoxXYWH(216, 80, 216, 20, 2, MSG_BODY, 16, ID_FRAME, kBlack);
    }
    if (!m_names.HasParentOrChild() && m_names.Create(RECT{16, 40, 200, 144}, 0x10068, ID_LIST, this, 4))
        m_names.ShowWindow(SHOW_NOACTIVATE);
    if (!m_bReadOnly && !GetDlgItem(ID_ADDRESS)) {
        static const SButtonDef kRow[] = {{79, ID_ADDRESS, 16, 146, FALSE}, {31, ID_REMOVE, 48, 146, FALSE}};
        AddButtons(kRow, 2, 0x100000);
    }
    const DWORD readOnly = m_bReadOnly ? DWORD(CRyEditBox::STYLE_READONLY) : 0;
    MakeEdit(m_subject, RECT{212, 36, 436, 68}, kEditStyle | readOnly, ID_SUBJECT, this, m_message.m_strSubject);
    MakeEdit(m_body, RECT{212, 100, 436, 332}, kLinesStyle | readOnly, ID_BODY, this, m_message.m_strBody);
    m_bLaidOut = TRUE;
}

void CMailEditWindow::FillNames()
{
    if (!m_names.HasParentOrChild()) return;
    m_names.ResetContent();
    for (const CString& name : m_message.m_addressees) m_names.AddString(name.GetString());
    // Refilling ends with no row selected, so the UpdateButtons call that follows turns the remove
    // button off.
    m_names.DeselectAll();
}

// Names already on the message are passed over, so choosing the same friend twice gives one entry.
// The message holds the list of record; the control is refilled from it. An empty choice changes
// no names.
void CMailEditWindow::AddNames(const CMailAddressList& chosen)
{
    for (const CString& name : chosen)
        if (!m_message.m_addressees.Contains(name)) m_message.m_addressees.push_back(name);
    FillNames();
    UpdateButtons();
}

void CMailEditWindow::RemoveSelectedNames()
{
    if (!m_names.HasParentOrChild()) return;
    // The index moves on just past rows that stay, since a deletion brings the next row to the
    // same index. With A and B selected out of A, B, C, both go at index 0; C then also stands at
    // 0, is kept, and the loop ends at 1. Each name is erased from the message too, so both lists
    // keep in step.
    for (int i = 0; i < m_names.GetCount();) {
        if (!m_names.IsSelected(i)) {
            ++i;
            continue;
        }
        const CString name(m_names.GetText(i));
        auto& names = m_message.m_addressees;
        const auto found = std::find(names.begin(), names.end(), name);
        if (found != names.end()) names.erase(found);
        m_names.DeleteString(i);
    }
}

// Needs a subject, a body and from 1 to MAX_ADDRESSEES names, both ends included. The texts are
// read from the edits, since the message does not have them until TakeEdits.
BOOL CMailEditWindow::CanSend() const
{
    const std::size_t count = m_message.m_addressees.size();
    return !EditText(m_subject).IsEmpty() && !EditText(m_body).IsEmpty() && count >= 1 && count <= MAX_ADDRESSEES;
}

void CMailEditWindow::UpdateButtons()
{
    if (m_bReadOnly) return;
    if (CDxWindow* remove = GetDlgItem(ID_REMOVE))
        remove->EnableWindow(m_names.HasParentOrChild() && m_names.GetSelCount() > 0 ? 1 : 0);
    if (CDxWindow* send = GetDlgItem(ID_SEND)) send->EnableWindow(CanSend() ? 1 : 0);
}

// An edit that does not exist leaves the message's text as it was, instead of emptying it.
void CMailEditWindow::TakeEdits()
{
    if (m_subject.HasParentOrChild()) m_message.m_strSubject = EditText(m_subject);
    if (m_body.HasParentOrChild()) m_message.m_strBody = EditText(m_body);
}

// Checks the texts, turns each name into an id and hands the message to the manager. Returns TRUE
// when it was handed over; on FALSE the window stays open. Needs TakeEdits first, since it reads
// the message and not the edits.
BOOL CMailEditWindow::Send()
{
    if (!m_services.mail) return FALSE;
    DWORD error = 0;
    if (!IsAllowedText(m_message.m_strSubject.GetString()) || !IsAllowedText(m_message.m_strBody.GetString()))
        error = MSG_LISTED_WORD;
    std::vector<DWORD> ids;
    if (!error) {
        const CMailAddressArray book = BuildAddresses(m_services);
        for (const CString& name : m_message.m_addressees) {
            const CMailAddressData* found = book.FindByName(name);
            // The first unknown name ends the search. The ids are complete before SendMail is
            // called, so a message never goes to just a part of its addressees because of a
            // missing name.
            if (!found) {
                error = MSG_NO_ADDRESSEE;
                break;
            }
            ids.push_back(found->id);
        }
    }
    if (!error) {
        m_services.mail->SendMail(ids.data(), int(ids.size()), m_message);
        return TRUE;
    }
    // A refused message is not lost: a copy goes into the sent box as unsent, with the present
    // time. Status and time are set on the copy, so the message in the window stays as it is for
    // another try.
    CMailMessage copy(m_message);
    copy.m_nStatus = CMailMessage::STATUS_UNSENT;
    copy.m_nTime = crt_time32();
    m_services.mail->GetSentBox().Add(copy);
    ShowError(FormatGameMessage(error));
    return FALSE;
}

int CMailEditWindow::Close(int withSound) { return CloseToOwner(*this, withSound); }

void CMailEditWindow::OpenAddressWindow()
{
    // One address window at a time. This window is disabled after the creation has worked, so a
    // failed one does not leave it locked; TakeAddressWindow enables it again.
    if (m_address.HasParentOrChild() || !m_address.CreateBeside(this)) return;
    EnableWindow(0);
    m_address.ShowWindow(SHOW_ACTIVATE);
}

void CMailEditWindow::TakeAddressWindow()
{
    if (!m_address.HasParentOrChild()) return;
    // The names are copied before the window that holds them is destroyed. Closed without OK the
    // list is empty, and AddNames then just refills the rows.
    const CMailAddressList chosen = m_address.GetChosen();
    m_address.Destroy();
    EnableWindow(1);
    SetActiveWindow();
    AddNames(chosen);
}

void CMailEditWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST: UpdateButtons(); return;
    case ID_ADDRESS:
        if (code == 0 && !m_bReadOnly) OpenAddressWindow();
        return;
    case ID_ADDRESS_WINDOW: TakeAddressWindow(); return;
    case ID_REMOVE:
        if (code != 0 || m_bReadOnly) return;
        RemoveSelectedNames();
        FillNames();
        UpdateButtons();
        return;
    case ID_SEND:
        if (code != 0 || m_bReadOnly) return;
        // Send works on the message, so the typed texts have to be moved there first. On failure
        // the window is left open with the texts still in it.
        TakeEdits();
        if (Send()) {
            Close(0);
            AddSentence(MSG_SENT);
        }
        return;
    case ID_SUBJECT:
    case ID_BODY: UpdateButtons(); return;
    default: break;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

CMailAddressWindow::~CMailAddressWindow() { EndFromDestructor(); }

BOOL CMailAddressWindow::CreateBeside(CDxWindow* edit)
{
    RECT at{};
    edit->GetWindowRect(&at);
    // Lies over the right part of the edit window, 220 by 330. An edit window at left 100, top 50
    // gives left 314, top 50, right 534, bottom 380.
    const RECT rect{at.left + 214, at.top, at.left + 214 + 220, at.top + 330};
    return CDxWindow::Create(rect, MODE_TOP, kChildStyle, WINDOW_ID, edit);
}

void CMailAddressWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    // The same object is opened again, so the names of the last choice must go; otherwise closing
    // without OK would hand them over once more.
    m_chosen.clear();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT))
        list->AddLabelBoxXYWH(16, 16, 184, 20, 2, MSG_CHOOSE, 16, ID_FRAME, kBlack);
    if (m_list.Create(RECT{16, 40, 200, 284}, 0x10068, ID_LIST, this, 4)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.DeselectAll();
    }
    static const SCommandButtonPair kRow[] = {{1, ID_OK}, {4, ID_CLOSE}};
    CreateCommandButtons(kRow, 2);
    Fill();
    UpdateOkButton();
}

void CMailAddressWindow::Fill()
{
    if (!m_list.HasParentOrChild()) return;
    m_list.ResetContent();
    // Friends come first, then company members, who are told apart by their colour.
    for (const CMailAddressData& entry : BuildAddresses(m_services))
        m_list.AddString(entry.name.GetString(), entry.isCompanyMember ? kMemberColour : kWhite, entry.id);
}

void CMailAddressWindow::UpdateOkButton()
{
    if (CDxWindow* ok = GetDlgItem(ID_OK))
        ok->EnableWindow(m_list.HasParentOrChild() && m_list.GetSelCount() > 0 ? 1 : 0);
}

int CMailAddressWindow::Close(int withSound) { return CloseToOwner(*this, withSound); }

void CMailAddressWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == 0) UpdateOkButton();
        return;
    // The names, not the ids, are handed on. They are stored before Close posts to the owner, who
    // reads them in TakeAddressWindow.
    case ID_OK:
        if (code != 0) return;
        // Top to bottom.
        for (int i = 0; i < m_list.GetCount(); ++i)
            if (m_list.IsSelected(i)) m_chosen.push_back(CString(m_list.GetText(i)));
        Close(0);
        return;
    default: break;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

CMailCompanyWindow::~CMailCompanyWindow() { EndFromDestructor(); }

BOOL CMailCompanyWindow::CreateOver(CDxWindow* owner)
{
    // The edits take their first texts from the message, so it is emptied before the window is
    // created.
    m_message.Reset();
    return CDxWindow::Create(CenteredCommandWindowRect(252, 374), MODE_TOP, kChildStyle, WINDOW_ID, owner);
}

void CMailCompanyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddLabelBoxXYWH(16, 16, 216, 20, 2, MSG_SUBJECT, 16, ID_FRAME, kBlack);
        list->AddLabelBoxXYWH(16, 80, 216, 20, 2, MSG_BODY, 16, ID_FRAME, kBlack);
    }
    // Company mail needs no address book, so the edits are made at once and not on the timer as in
    // the edit window.
    MakeEdit(m_subject, RECT{12, 36, 236, 68}, kEditStyle, ID_SUBJECT, this, m_message.m_strSubject);
    MakeEdit(m_body, RECT{12, 100, 236, 332}, kLinesStyle, ID_BODY, this, m_message.m_strBody);
    static const SCommandButtonPair kRow[] = {{196, ID_SEND}, {4, ID_CLOSE}};
    CreateCommandButtons(kRow, 2);
    UpdateButtons();
}

void CMailCompanyWindow::UpdateButtons()
{
    if (CDxWindow* send = GetDlgItem(ID_SEND))
        send->EnableWindow(!EditText(m_subject).IsEmpty() && !EditText(m_body).IsEmpty() ? 1 : 0);
}

// Takes the texts from the edits and gives the manager's result, or -1 when there is no manager.
int CMailCompanyWindow::Send()
{
    m_message.m_strSubject = EditText(m_subject);
    m_message.m_strBody = EditText(m_body);
    return m_services.mail ? m_services.mail->SendCompanyMail(m_message) : -1;
}

int CMailCompanyWindow::Close(int withSound) { return CloseToOwner(*this, withSound); }

void CMailCompanyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_SEND:
        if (code != 0) return;
        Send();
        Close(0);
        AddSentence(CMailEditWindow::MSG_SENT);
        return;
    case ID_SUBJECT:
    case ID_BODY: UpdateButtons(); return;
    default: break;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- The window --------------------------------------------------------------------

CMailWindow::CMailWindow(const SMailWindowServices& services) : m_services(services), m_book(services), m_edit(services)
{}

CMailWindow::~CMailWindow() { EndFromDestructor(); }

BOOL CMailWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(780, 366), MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CMailWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_book.Attach();
    if (m_services.mail) m_services.mail->Reset();
    m_bClosing = FALSE;
    m_bLaidOut = FALSE;
    SCommandButtonPair tabs[TABS];
    // Tab ids run on from ID_TAB_FIRST; GetCurrentTab and OnCommand turn an id back into a tab by
    // subtraction or counting, so the ids must stay without gaps.
    for (int t = 0; t < TABS; ++t) tabs[t] = SCommandButtonPair{kTabFaces[t], ID_TAB_FIRST + t};
    AddButtonRow(tabs, TABS, POINT{0, 0}, 0x120000);
    // The tabs stay off until BuildLayout has made the lists they switch between.
    for (int t = 0; t < TABS; ++t) EnableControl(ID_TAB_FIRST + t, FALSE);
    DrawBlueLine(kGrey);
    static const SCommandButtonPair kRow[] = {{1, ID_EXECUTE}, {4, ID_CLOSE}};
    CreateCommandButtons(kRow, 2);
    EnableControl(ID_EXECUTE, FALSE);
    OnSize(0, 1);
    // The first tab is checked directly and not through SelectTab, because the lists do not exist
    // yet; the first timer call with a ready book then applies it.
    if (auto* first = dynamic_cast<CDxButton*>(GetDlgItem(ID_TAB_FIRST))) first->SetCheck(1);
    m_nTab = 0;
    ShowNetWait(16, 40);
}

void CMailWindow::OnDestroy()
{
    for (CMailListCtrl& list : m_lists)
        if (list.HasParentOrChild()) list.Destroy();
    if (m_question.HasParentOrChild()) m_question.Destroy();
    if (m_edit.HasParentOrChild()) m_edit.Destroy();
    m_book.Detach();
    CCommandBaseWindow::OnDestroy();
}

void CMailWindow::OnSize(int moved, int resized)
{
    CCommandBaseWindow::OnSize(moved, resized);
    if (CDrawPrimitive* back = GetListPrimitive(LIST_WINDOW)) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        // Leaves the tab band above and the button row below free of the background. A client area
        // of 780 by 366 gives left 0, top 24, right 776, bottom 336.
        back->SetRect(RECT{0, kTabBand, cw - 4, ch - 30});
    }
}

void CMailWindow::OnEnable(int enabled)
{
    CCommandBaseWindow::OnEnable(enabled);
    // The line shows whether the window takes input, so it turns grey while an edit window or a
    // question lies over it.
    DrawBlueLine(enabled ? kWhite : kGrey);
}

void CMailWindow::DrawBlueLine(D3DCOLOR colour)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_BLUE_LINE, TRUE);
    Tag(list->AddBlueLine(0, 20, 776, 4, 1, colour), ID_BLUE_LINE);
}

void CMailWindow::EnableControl(int id, BOOL on)
{
    if (CDxWindow* control = GetDlgItem(id)) control->EnableWindow(on ? 1 : 0);
}

void CMailWindow::OnTimer(DWORD ms)
{
    // The order matters: ApplyTab shows one of the lists made by BuildLayout, FillList fills it,
    // and the buttons and body follow the selection. The mail lists are requested last, because
    // Refresh ignores an answer that comes before the layout stands.
    if (m_book.IsReady(ms)) {
        HideNetWait();
        BuildLayout();
        ApplyTab();
        FillList();
        UpdateButtons();
        ShowBody();
        if (m_services.mail) m_services.mail->RequestMailLists();
    }
    // A failure shown on the way out closes the window with its OK.
    if (m_bClosing && !IsErrorShown()) {
        GetCursorManager().SetCursorKind(kCursorWait);
        // After the marks are carried out the window stays until no server request is pending. It
        // returns straight after Close, so the base timer does not run for a command that has just
        // been cancelled.
        if (!AnyPending()) {
            Close(0);
            return;
        }
    }
    CCommandBaseWindow::OnTimer(ms);
}

void CMailWindow::BuildLayout()
{
    for (int t = 0; t < TABS; ++t) EnableControl(ID_TAB_FIRST + t, TRUE);
    if (IsWindowEnabled()) DrawBlueLine(kWhite);
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (list) {
        list->RemoveById(ID_FRAME, TRUE);
        list->AddLabelBoxXYWH(40, 40, 80, 20, 2, MSG_TO_FROM_DATE, 16, ID_FRAME, kBlack);
        list->AddLabelBoxXYWH(296, 40, 192, 20, 2, MSG_SUBJECT, 16, ID_FRAME, kBlack);
        Tag(list->AddVerticalLine(524, 40, 4, 280, 1, kWhite), ID_FRAME);
        list->AddLabelBoxXYWH(544, 40, 216, 20, 2, MSG_BODY, 16, ID_FRAME, kBlack);
    }
    // All lists have the same place and the same id; ApplyTab shows the one of the current tab. A
    // command from a list therefore does not tell which it was, and the handlers go by m_nTab.
    for (CMailListCtrl& mails : m_lists) {
        if (mails.HasParentOrChild()) continue;
        if (mails.CreateEx(RECT{16, 64, 508, 288}, 0x10060, ID_LIST, this, 4, 2)) mails.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!GetDlgItem(ID_NEW)) {
        static const SButtonDef kSetSix[] = {{2006, ID_NEW, 16, 296, FALSE}, {2009, ID_REPLY, 56, 296, FALSE}};
        AddButtonsFromSet(kSetSix, 2, 6, 0, 0x100000);
        tavernhelp::SetToolTip(*this, ID_NEW, MSG_NEW_TIP);
        tavernhelp::SetToolTip(*this, ID_REPLY, MSG_REPLY_TIP);
        static const SButtonDef kMarks[] = {{3010, ID_KEEP, 96, 296, FALSE}, {31, ID_DELETE, 128, 296, FALSE}};
        AddButtons(kMarks, 2, 0x100000);
    }
    if (!m_body.HasParentOrChild()) {
        if (m_body.Create(RECT{544, 64, 760, 288}, 0x68, ID_BODY, this)) m_body.ShowWindow(SHOW_NOACTIVATE);
    }
    m_bLaidOut = TRUE;
}

int CMailWindow::GetCurrentTab() const
{
    for (int t = 0; t < TABS; ++t)
        if (const auto* tab = dynamic_cast<const CDxButton*>(GetDlgItem(ID_TAB_FIRST + t)); tab && tab->GetCheck())
            return t;
    // No tab is checked, or the buttons do not exist. Callers must test for -1 before they use the
    // result as an index.
    return -1;
}

void CMailWindow::ApplyTab()
{
    m_nTab = GetCurrentTab();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_COLUMN, TRUE);
        // In a received box the name column holds the sender, in a sent box the addressees, though
        // both come from the same field of the message.
        list->AddLabelBoxXYWH(128, 40, 160, 20, 2, IsReceivedTab(m_nTab) ? MSG_SENDER : MSG_ADDRESSEES, 16, ID_COLUMN,
                              kBlack);
    }
    for (int t = 0; t < TABS; ++t) {
        CMailListCtrl& mails = m_lists[std::size_t(t)];
        if (mails.HasParentOrChild()) mails.ShowWindow(t == m_nTab ? SHOW_NOACTIVATE : SHOW_HIDE);
    }
    // The shown list takes the keys.
    if (m_nTab >= 0 && m_lists[std::size_t(m_nTab)].HasParentOrChild() && IsWindowEnabled())
        m_lists[std::size_t(m_nTab)].SetFocus();
    ShowCount();
}

void CMailWindow::ShowCount()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list || !m_services.mail) return;
    list->RemoveById(ID_COUNT, TRUE);
    // The saved boxes show no count; the old one has already been removed. This test also keeps a
    // tab of -1 away from GetBox.
    if (!IsServerTab(m_nTab)) return;
    const CMailBox& box = *m_services.mail->GetBox(m_nTab);
    // The received tab counts all its messages, the sent tab just the settled ones, each against
    // its own limit.
    const CParamDigit count(LONG(m_nTab == 0 ? box.GetCount() : box.CountSettled()));
    const CParamDigit limit(LONG(m_nTab == 0 ? CMailManager::RECEIVED_KEEP : CMailManager::SENT_SETTLED_KEEP));
    Tag(list->AddTextAt(FormatGameMessage(MSG_COUNT, &count, &limit), POINT{544, 296}, 2, kWhite, -1), ID_COUNT);
}

void CMailWindow::FillList()
{
    if (m_nTab < 0 || !m_services.mail) return;
    CMailListCtrl& mails = m_lists[std::size_t(m_nTab)];
    if (!mails.HasParentOrChild()) return;
    // Remembers the row number, not the message. That does while the order stays the same;
    // Refresh, where messages may have come or gone, selects again by local id.
    const int selected = mails.GetCurSel();
    RefillItems(mails, ERefillSelection::Keep, [&] {
        const CMailBox& box = *m_services.mail->GetBox(m_nTab);
        const int oldest = std::max(0, box.GetCount() - int(SHOWN_MESSAGES));
        // New messages stand at the end of the box and are shown at the top, so it is read
        // backwards and cut at SHOWN_MESSAGES. With 10 messages and a limit of 4, oldest is 6 and
        // the rows show 9, 8, 7, 6.
        for (int i = box.GetCount() - 1; i >= oldest; --i) mails.AddItem(new CMailListItem(*box.GetAt(i)), 468);
        mails.UpdateScrollBars();
    });
    // The list can have become shorter, and the old row may no longer exist.
    if (mails.IsValidIndex(selected)) mails.SetCurSel(selected);
}

// Goes from the selected row through its local id to the message in the box. Gives null without a
// tab, a manager or a selection, or when the message has left the box; the pointer belongs to the
// box.
CMailMessage* CMailWindow::GetSelectedMessage()
{
    if (m_nTab < 0 || !m_services.mail) return nullptr;
    const CSelectListItem* row = m_lists[std::size_t(m_nTab)].GetSelectedItem();
    return row ? m_services.mail->GetBox(m_nTab)->FindByLocalId(LONG(row->GetUserData())) : nullptr;
}

BOOL CMailWindow::AnyMarks()
{
    if (!m_services.mail) return FALSE;
    for (int t = 0; t < TABS; ++t)
        if (m_services.mail->GetBox(t)->HasMarks()) return TRUE;
    return FALSE;
}

BOOL CMailWindow::AnyPending()
{
    if (!m_services.mail) return FALSE;
    // Looks at the two server boxes, the ones whose messages are changed by requests.
    for (int t = 0; t < 2; ++t) {
        const CMailBox& box = *m_services.mail->GetBox(t);
        for (int i = 0; i < box.GetCount(); ++i)
            if (box.GetAt(i)->m_nPending != CMailMessage::PENDING_NONE) return TRUE;
    }
    return FALSE;
}

void CMailWindow::UpdateButtons()
{
    const CMailMessage* selected = GetSelectedMessage();
    EnableControl(ID_EXECUTE, AnyMarks());
    EnableControl(ID_REPLY, IsReceivedTab(m_nTab) && selected);
    EnableControl(ID_DELETE, selected != nullptr);
    // Keeping needs a message that is complete here: its body has arrived, it has been read and no
    // request for it is under way.
    EnableControl(ID_KEEP, IsServerTab(m_nTab) && selected && !selected->m_strBody.IsEmpty() &&
                               selected->m_nPending == CMailMessage::PENDING_NONE &&
                               selected->m_nStatus == CMailMessage::STATUS_READ);
    CDxWindow* keep = GetDlgItem(ID_KEEP);
    if (keep) keep->ShowWindow(IsServerTab(m_nTab) ? SHOW_NOACTIVATE : SHOW_HIDE);
    if (CDxWindow* mark = GetDlgItem(ID_DELETE)) {
        RECT r = {0, 0, 0, 0};
        mark->GetWindowRect(&r);
        RECT k = {0, 0, 0, 0};
        if (keep) keep->GetWindowRect(&k);
        // The delete button moves into the place of the keep button when that is hidden. With a
        // keep button 32 wide it stands at 128 on the server tabs and at 96 on the saved ones.
        const LONG x = IsServerTab(m_nTab) ? 96 + (k.right - k.left) : 96;
        mark->MoveWindow(x, 296, r.right - r.left, r.bottom - r.top);
    }
}

void CMailWindow::ShowBody()
{
    if (!m_body.HasParentOrChild()) return;
    const CMailMessage* selected = GetSelectedMessage();
    if (selected)
        m_body.SetText(selected->m_strBody.GetString());
    else
        m_body.ClearText();
    if (selected && !selected->m_strBody.IsEmpty())
        tern_log("Note: mail from %s shown\n",
                 selected->m_addressees.empty() ? "" : CStringA(selected->m_addressees.front()).GetString());
}

void CMailWindow::SelectTab(int tab)
{
    // The checks are set first, since ApplyTab learns the tab from them through GetCurrentTab.
    for (int t = 0; t < TABS; ++t)
        if (auto* button = dynamic_cast<CDxButton*>(GetDlgItem(ID_TAB_FIRST + t))) button->SetCheck(t == tab ? 1 : 0);
    ApplyTab();
    FillList();
    UpdateButtons();
    ShowBody();
}

// Selecting a message is what loads it: on a server tab a missing body is requested, unless a
// request for the message is already pending, and it appears when the answer leads to Refresh. On
// a saved tab an unread message becomes read and the box is written.
void CMailWindow::OnSelectionChanged()
{
    CMailMessage* message = GetSelectedMessage();
    if (message && m_services.mail) {
        if (message->m_strBody.IsEmpty()) {
            if (message->m_nPending == CMailMessage::PENDING_NONE && IsServerTab(m_nTab) &&
                m_services.mail->RequestBody(m_nTab, *message) <= 0)
                // The request did not go out: nothing to wait for.
                ShowError(FormatGameMessage(MSG_FAILED));
        } else if (!IsServerTab(m_nTab) && message->m_nStatus == CMailMessage::STATUS_UNREAD) {
            // Set before Save, so the new status is in what is written.
            message->m_nStatus = CMailMessage::STATUS_READ;
            // The file keeps the old box when it cannot be written.
            if (CMailBox& box = *m_services.mail->GetBox(m_nTab); !box.Save()) {
                ShowError(FormatGameMessage(MSG_FAILED));
                PostNotSavedMessage(CMailBox::kMailBoxNotSaved, box.GetPath());
            }
        }
    }
    // The rows hold copies of icon and tip, so they are rebuilt to show a changed status.
    FillList();
    UpdateButtons();
    ShowBody();
}

void CMailWindow::ToggleMark(int mark)
{
    // The same mark twice takes it off, another replaces it: a message marked to be kept becomes
    // marked for deletion with Delete, and unmarked with a second Delete. Nothing is sent or
    // removed here.
    if (CMailMessage* message = GetSelectedMessage())
        message->m_nListMark = message->m_nListMark == mark ? CMailMessage::MARK_NONE : mark;
    FillList();
    EnableControl(ID_EXECUTE, AnyMarks());
}

// Picks the question from the marks in all tabs, not just the shown one. Bit 1 is a deletion on a
// server tab, 2 a deletion on a saved tab, 4 a message to keep. Keep marks alone give 4 and
// MSG_ASK_KEEP; one with a server deletion gives 5 and MSG_ASK_KEEP_AND_OTHERS; deletions alone
// give 1 to 3 and MSG_ASK_MIXED. 0 means no marks.
int CMailWindow::MarkQuestion()
{
    if (!m_services.mail) return 0;
    int bits = 0;
    for (int t = 0; t < TABS; ++t) {
        const CMailBox& box = *m_services.mail->GetBox(t);
        for (int i = 0; i < box.GetCount(); ++i) {
            const int mark = box.GetAt(i)->m_nListMark;
            if (mark == CMailMessage::MARK_DELETE) bits |= IsServerTab(t) ? 1 : 2;
            if (mark == CMailMessage::MARK_KEEP) bits |= 4;
        }
    }
    if (bits == 0) return 0;
    if (bits == 4) return MSG_ASK_KEEP;
    return (bits & 4) ? MSG_ASK_KEEP_AND_OTHERS : MSG_ASK_MIXED;
}

void CMailWindow::Confirm()
{
    const int question = MarkQuestion();
    // Without marks there is nothing to ask, and the button just closes the window.
    if (question == 0) {
        Close(0);
        return;
    }
    if (IsErrorShown() || m_question.HasParentOrChild()) return;
    if (!m_question.Create(ID_QUESTION, this, FormatGameMessage(DWORD(question)))) return;
    m_question.ShowWindow(SHOW_ACTIVATE);
    // Disabled last, so a question that could not be created does not leave the window locked
    // without anything to answer.
    EnableWindow(0);
}

// Called after a yes to the question, and needs a mail manager, which OnCommand checks before the
// call. Saved boxes are changed and written here; for server boxes requests are made, and OnTimer
// waits for them.
void CMailWindow::CarryOutMarks()
{
    CMailManager& mail = *m_services.mail;
    BOOL written = TRUE;
    for (int t = 2; t < TABS; ++t) {
        CMailBox& saved = *mail.GetBox(t);
        // Backwards, so that a removal does not shift the rows still to be looked at. In a saved
        // box either mark removes the message.
        for (int i = saved.GetCount() - 1; i >= 0; --i)
            if (saved.GetAt(i)->m_nListMark != CMailMessage::MARK_NONE) saved.RemoveAt(i);
        if (!saved.Save()) {
            written = FALSE;
            PostNotSavedMessage(CMailBox::kMailBoxNotSaved, saved.GetPath());
        }
    }
    for (int t = 0; t < 2; ++t) {
        CMailBox& box = *mail.GetBox(t);
        // The marked messages are gathered first and handled after the loop, since removing them
        // while counting through the box would shift the indices.
        std::vector<std::pair<DWORD, BOOL>> marked;
        std::vector<LONG> local;
        for (int i = 0; i < box.GetCount(); ++i) {
            const CMailMessage& m = *box.GetAt(i);
            if (m.m_nListMark == CMailMessage::MARK_NONE) continue;
            // An unsent message is only here: it goes without a request.
            if (m.m_dwServerId == 0)
                local.push_back(m.m_nLocalId);
            else
                marked.push_back({m.m_dwServerId, m.m_nListMark == CMailMessage::MARK_KEEP});
        }
        for (LONG id : local) box.RemoveByLocalId(id);
        for (const auto& [serverId, keep] : marked) {
            if (t == 0)
                mail.DeleteReceived(serverId, keep);
            else
                mail.DeleteSent(serverId, keep);
        }
    }
    // From here OnTimer closes the window, once no error is shown and no request is pending.
    m_bClosing = TRUE;
    ClearAllMarks();
    // A saved box whose file kept the old box: the error's OK closes.
    if (!written) ShowError(FormatGameMessage(MSG_FAILED));
}

void CMailWindow::ClearAllMarks()
{
    if (!m_services.mail) return;
    for (int t = 0; t < TABS; ++t) m_services.mail->GetBox(t)->ClearMarks();
}

int CMailWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // The marks lie on the messages in the manager's boxes, not in the window's rows, so closing
    // without confirming has to take them off.
    ClearAllMarks();
    CommandRun().CancelCommand();
    return 1;
}

// Brings the window up to date after an answer while each tab keeps its selected message. Does
// nothing before the layout stands, since the lists do not exist until then.
void CMailWindow::Refresh()
{
    if (!m_bLaidOut) return;
    // Local ids are remembered because rows move. If message 7 is selected in row 0 and a new one
    // arrives above it, 7 is found in row 1 and selected there. 0 stands for no selection and is
    // not searched for.
    LONG remembered[TABS] = {};
    for (int t = 0; t < TABS; ++t)
        if (const CSelectListItem* row = m_lists[std::size_t(t)].GetSelectedItem())
            remembered[t] = LONG(row->GetUserData());
    FillList();
    for (int t = 0; t < TABS; ++t) {
        CMailListCtrl& mails = m_lists[std::size_t(t)];
        int found = -1;
        for (int i = 0; i < mails.GetCount() && remembered[t]; ++i)
            if (LONG(mails.GetItemAt(i)->GetUserData()) == remembered[t]) found = i;
        // A message that is gone leaves found at -1, which is passed on as no selection. The
        // buttons and the body are updated afterwards, because they read the selection.
        mails.SetCurSel(found);
    }
    UpdateButtons();
    ShowBody();
    ShowCount();
}

BOOL CMailWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // The lists are refreshed for a failed request too, before the error is shown.
    Refresh();
    OnRequestAnswer(answer.result, answer.serial);
    return TRUE;
}

int CMailWindow::OnRequestAnswer(int result, int serial)
{
    // A result of 1 is left to the base class; for other results the failure is shown and the
    // answer counts as handled.
    if (result == 1) return CCommandBaseWindow::OnRequestAnswer(result, serial);
    ShowError(FormatGameMessage(MSG_FAILED));
    return 1;
}

CString CMailWindow::ReplySubject(const CString& subject)
{
    CString reply = subject;
    // A subject already starting with "Re:" gets no second one; the comparison heeds case, so
    // "re:" does. "Hello" becomes "Re:Hello".
    if (subject.Left(3) != CString(u"Re:")) reply = CString(u"Re:") + subject;
    // A subject over the limit is cut to 9 characters and three dots, 12 in all: "Re:Meeting
    // tomorrow", if too long, becomes "Re:Meetin...".
    if (reply.GetLength() > CMailMessage::SUBJECT_CHARS) reply = reply.Left(9) + u"...";
    return reply;
}

void CMailWindow::OpenEdit(const CMailMessage& message, BOOL readOnly)
{
    if (m_edit.HasParentOrChild()) return;
    // Message and read-only state are set before CreateOver, because the edit window chooses its
    // buttons by them while it is created.
    m_edit.SetMessage(message);
    m_edit.SetReadOnly(readOnly);
    if (!m_edit.CreateOver(this)) return;
    EnableWindow(0);
    m_edit.ShowWindow(SHOW_ACTIVATE);
}

void CMailWindow::CloseEdit()
{
    if (m_edit.HasParentOrChild()) m_edit.Destroy();
    EnableWindow(1);
    SetActiveWindow();
    // A refused message may have put an unsent copy into the sent box, so the rows are filled
    // again.
    FillList();
}

void CMailWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        // A message whose body has not arrived is not opened. Apart from an unsent one on the sent
        // tab, messages open read-only.
        if (code == CListBaseChild::CODE_DOUBLE_CLICK) {
            // An unsent message of the sent box can be changed and sent again.
            if (const CMailMessage* message = GetSelectedMessage(); message && !message->m_strBody.IsEmpty())
                OpenEdit(*message, !(message->m_nStatus == CMailMessage::STATUS_UNSENT && m_nTab == 1));
        }
        if (code == CListBaseChild::CODE_SELECT) OnSelectionChanged();
        if (code == CMailListCtrl::CODE_DELETE_KEY) ToggleMark(CMailMessage::MARK_DELETE);
        return;
    case ID_KEEP:
        if (code == 0) ToggleMark(CMailMessage::MARK_KEEP);
        return;
    case ID_DELETE:
        if (code == 0) ToggleMark(CMailMessage::MARK_DELETE);
        return;
    case ID_EXECUTE:
        if (code == 0) Confirm();
        return;
    case ID_NEW:
        if (code == 0) OpenEdit(CMailMessage(), FALSE);
        return;
    case ID_REPLY:
        if (const CMailMessage* selected = GetSelectedMessage(); code == 0 && selected) {
            CMailMessage reply;
            // On the received tabs, where replying is enabled, the address field holds the sender,
            // so copying it addresses the answer. The body starts empty.
            reply.m_addressees.Copy(selected->m_addressees);
            reply.m_strSubject = ReplySubject(selected->m_strSubject);
            OpenEdit(reply, FALSE);
        }
        return;
    case ID_EDIT_WINDOW: CloseEdit(); return;
    case ID_QUESTION:
        // The question goes first, whatever the answer was. Code 0 is yes.
        if (m_question.HasParentOrChild()) m_question.Destroy();
        if (code == 0 && m_services.mail) {
            CarryOutMarks();
            // The window stays disabled after a yes, so no new marks or requests are made while
            // OnTimer waits to close it. After a no it takes input again, with the marks still
            // set.
            EnableWindow(0);
        } else {
            EnableWindow(1);
            SetActiveWindow();
        }
        return;
    default: break;
    }
    // The tab ids are a range and are tested after the switch; what is left over goes to the base
    // class.
    if (id >= ID_TAB_FIRST && id < ID_TAB_FIRST + TABS) {
        if (code == 0) SelectTab(id - ID_TAB_FIRST);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

void RegisterMailWindows(CCommandWindowFactory& factory, const SMailWindowServices& services)
{
    // Each factory function holds its own copy of the services, so the argument need not live on,
    // but what its pointers refer to must. A window that cannot be created is destroyed on return
    // and the caller gets null.
    factory.Register("CMailWindow", [services](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        auto window = std::make_unique<CMailWindow>(services);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
    // The member window's edit and company mail windows, over their owner.
    factory.Register("CMailEditWindow", [services](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
        // These two windows need an owner to lie over and to report their closing to. A missing
        // owner, or one that is no CDxWindow, gives null here and ends in a null result.
        auto* owner = dynamic_cast<CDxWindow*>(init.owner);
        auto window = std::make_unique<CMailEditWindow>(services);
        if (!owner || !window->CreateOver(owner)) return nullptr;
        return window;
    });
    factory.Register("CMailCompanyWindow",
                     [services](const SCommandWindowInit& init) -> std::unique_ptr<ICommandWindow> {
                         auto* owner = dynamic_cast<CDxWindow*>(init.owner);
                         auto window = std::make_unique<CMailCompanyWindow>(services);
                         if (!owner || !window->CreateOver(owner)) return nullptr;
                         return window;
                     });
}
