/*
 * Runs the social windows: chat rooms, the friend list with its memo, and the player's own status
 * with the ignore list. The windows remember ids of what is selected and look the objects up again
 * before acting, since rooms and friends can go away in between. Controls report to OnCommand,
 * which sends requests; answers and timer polling then refill the lists, after which the selection
 * and the buttons are brought in line. A child dialog disables its parent while open and posts a
 * code under its own id, on which the parent ends it and takes input again.
 */
#include "windows/social/circlewindows.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/utf8.h"
#include "community/chatservices.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/wordcheck.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "draw2d/sprite.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/worldtips.h"
#include "net/protocol/rysocket.h"
#include "settings/options.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"
#include "windows/common/primitivetags.h"
#include "windows/social/tavernhelp.h"

IMPLEMENT_DYNAMIC(CChatRoomWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectChatRoomWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CListFriend, CListBaseChild)
IMPLEMENT_DYNAMIC(CFriendMemoWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CFriendListWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CIgnoreNameWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CStatusSettingWindow, CCommandBaseWindow)

static_assert(DETAIL_INFO_PLAYERS == 33, "the player tip of the friend list");

using tavernhelp::kBlack;

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kStyle = 0x10;
constexpr DWORD kChildStyle = 0x10010;
constexpr DWORD kListStyle = 0x10060;
constexpr DWORD kButtonStyle = 0x100000;
// The same number as the 0x601 that the chat room window plays on closing.
constexpr int kSoundClose = 1537;

void EnableControl(CDxWindow& window, int id, BOOL on)
{
    if (CDxWindow* control = window.GetDlgItem(id)) control->EnableWindow(on ? 1 : 0);
}

// A control that does not exist counts as disabled.
BOOL IsControlEnabled(CDxWindow& window, int id)
{
    CDxWindow* control = window.GetDlgItem(id);
    return control && control->IsWindowEnabled();
}

// The window's own id goes along, so the parent picks the case in its OnCommand by the id it gave
// to Create.
void PostToParent(CDxWindow& window, int code, int value)
{
    if (CDxWindow* parent = window.GetParent()) parent->PostCommand(window.GetId(), code, value);
}

// A dialog's report came back: it goes, the window takes input again.
void EndDialog(CCommandBaseWindow& window, CDxWindow& dialog)
{
    // The check lets callers end a dialog that is not open. The parent must be enabled again here,
    // because opening the dialog disabled it.
    if (dialog.HasParentOrChild()) dialog.Destroy();
    window.EnableWindow(1);
    window.SetActiveWindow();
}

// A refused invitation's text: 4521 names the player, the others the
// player and the room.
CString RoomMessage(DWORD message, const CString& name, const CString& room)
{
    const CParamString first(name.GetString());
    const CParamString second(room.GetString());
    if (message == 4521) return CString(FormatGameMessage(message, &first));
    return CString(FormatGameMessage(message, &first, &second));
}

// A room's row index in a list of rooms (user data the room id), -1 none.
int RowOfData(const CListBaseChild& list, DWORD data)
{
    // Also used for the member list, where the user data is a character id.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemAt(i)->GetUserData() == data) return i;
    return -1;
}

// Returns 0 for no selection, the value the windows use for "no room" and "no member".
DWORD SelectedData(const CListBaseChild& list)
{
    const CSelectListItem* row = list.GetSelectedItem();
    return row ? row->GetUserData() : 0;
}

// One row per occupied slot, in slot order, for the rooms the filter takes.
template <class Filter>
void FillRoomRows(CListBaseChild& list, const CChatRoomManager* rooms, Filter take)
{
    list.RemoveAllItems();
    if (!rooms) return;
    for (int slot = 0; slot < rooms->GetSlotCount(); ++slot) {
        const CChatRoom* room = rooms->GetRoomAt(slot);
        if (!room || !take(*room)) continue;
        // The item keeps the slot, not the row, for its number. With slots 0 and 2 occupied, the
        // rows 0 and 1 are labelled 1 and 3.
        auto* row = new CChatRoomListItem(room, slot);
        row->SetUserData(room->GetId());
        list.AddItem(row, 280);
    }
    list.UpdateScrollBars();
}

// A character who is not in the room gives STATE_NONE, so callers can compare the result without
// checking for null.
int MemberState(const CChatRoom& room, DWORD character)
{
    CChatRoomMember* member = nullptr;
    return room.FindMember(character, &member) && member ? member->GetState() : CChatRoomMember::STATE_NONE;
}

}  // namespace

// Gives 0 when there is no core or no character yet.
DWORD OwnCharacterId(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetId()) : 0;
}

CString OwnCharacterName(const CGameCore* core)
{
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? own->GetName() : CString();
}

// ---- Chat rooms -----------------------------------------------------------------------------------

CChatRoomListItem::CChatRoomListItem(const CChatRoom* room, int slot) : m_pRoom(room), m_nSlot(slot)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {48, 0, 0}, {264, 16, 1}};
    SetPrims(kParts, 3);
}

void CChatRoomListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    // Slots count from 0, the shown numbers from 1.
    const CParamDigit number(m_nSlot + 1);
    GetPrim(0).primitive = list->AddTextAt(FormatGameMessage(842, &number), PartAt(*this, 0), 12, kWhite, -1);
    GetPrim(1).primitive = list->AddTextAt(m_pRoom->GetName().GetString(), PartAt(*this, 1), 12, kWhite, -1);
    const CString count = tavernhelp::Printf("%3d", m_pRoom->GetMemberCount());
    GetPrim(2).primitive = list->AddTextBottomRightAt(count.GetString(), PartAt(*this, 2), 12, kWhite, -1);
}

CChatRoomMemberListItem::CChatRoomMemberListItem(const CChatRoomMember* member) : m_pMember(member)
{
    static constexpr SPartDef kParts[] = {{0, 0, 0}, {68, 0, 0}};
    SetPrims(kParts, 2);
}

void CChatRoomMemberListItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const int state = m_pMember->GetState();
    // Picture 1003 marks a person who is invited but has not joined; members and the owner share
    // 1002, and the owner stands out by the name's colour.
    const DWORD still = state == CChatRoomMember::STATE_INVITED ? 1003 : 1002;
    GetPrim(0).primitive = list->AddStillAt(5, 0, still, PartAt(*this, 0), 12, kWhite);
    const D3DCOLOR colour = state == CChatRoomMember::STATE_OWNER ? 0xFF80FFFF : kWhite;
    GetPrim(1).primitive = list->AddTextAt(m_pMember->GetName().GetString(), PartAt(*this, 1), 12, colour, -1);
}

// Goes by the character's state as a member of each room, the same test that FillRoomRows gets for
// the room choice, so count and list agree.
int CountOwnedRooms(const CChatRoomManager& rooms, DWORD character)
{
    int count = 0;
    for (int slot = 0; slot < rooms.GetSlotCount(); ++slot)
        if (const CChatRoom* room = rooms.GetRoomAt(slot))
            if (MemberState(*room, character) == CChatRoomMember::STATE_OWNER) ++count;
    return count;
}

// Returns 0 when the invitation may be sent, else the number of the message to show: 4516 for
// someone already in the room, 4521 for someone already invited. RoomMessage formats the two
// differently.
int CheckRoomInvite(const CChatRoom& room, const CString& name)
{
    CChatRoomMember* member = nullptr;
    if (!room.FindMemberByName(name, &member) || !member) return 0;
    switch (member->GetState()) {
    case CChatRoomMember::STATE_MEMBER:
    case CChatRoomMember::STATE_OWNER: return 4516;
    case CChatRoomMember::STATE_INVITED: return 4521;
    default: return 0;
    }
}

CChatRoomWindow::CChatRoomWindow(const SCircleWindowServices& services) : m_services(services) {}

// Called from the most derived destructor, while this class's members and overrides still exist;
// from a base destructor virtual calls would no longer reach them.
CChatRoomWindow::~CChatRoomWindow() { EndFromDestructor(); }

BOOL CChatRoomWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(612, 332), MODE_TOP, kStyle, WINDOW_ID, parent);
}

int CChatRoomWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(0x601, 0);
    CommandRun().CancelCommand();
    return 1;
}

// Looks the room up by id on every call, so a room that is gone yields null instead of a stale
// pointer. Id 0 means that none is selected.
CChatRoom* CChatRoomWindow::Room() const
{
    CChatRoom* room = nullptr;
    if (!m_services.rooms || !m_dwRoom || !m_services.rooms->FindRoomById(m_dwRoom, &room)) return nullptr;
    return room;
}

// A non-null member implies that Room() is non-null too, because the search runs inside the
// selected room. UpdateButtons relies on this.
const CChatRoomMember* CChatRoomWindow::Member() const
{
    const CChatRoom* room = Room();
    CChatRoomMember* member = nullptr;
    if (!room || !m_dwMember || !room->FindMember(m_dwMember, &member)) return nullptr;
    return member;
}

int CChatRoomWindow::OwnState(const CChatRoom& room) const
{
    return MemberState(room, OwnCharacterId(m_services.core));
}

BOOL CChatRoomWindow::IsButtonEnabled(int id) { return IsControlEnabled(*this, id); }

// Chooses the starting room, then builds the lists, fills them and restores the selection, and
// sets the buttons last. Filling needs the lists, the selection needs the rows, and the buttons
// need the selection.
void CChatRoomWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    m_dwRoom = 0;
    if (CChatRoomManager* rooms = m_services.rooms) {
        CChatRoom* owned = nullptr;
        // The character's own room comes first, since only there can the player invite, remove or
        // hand over.
        if (rooms->FindRoomByOwner(OwnCharacterId(m_services.core), &owned) && owned) {
            m_dwRoom = owned->GetId();
        } else {
            // Stops at the first slot with an id: the ids 0, 0, 7 select room 7. If all are 0, no
            // room is selected.
            for (int slot = 0; slot < rooms->GetSlotCount() && !m_dwRoom; ++slot) m_dwRoom = rooms->GetRoomIdAt(slot);
        }
    }
    BuildParts();
    m_dwMember = 0;
    FillRooms();
    FillMembers();
    SyncSelection();
    UpdateButtons({ID_LEAVE, ID_CREATE, ID_REMOVE, ID_HAND_OVER, ID_INVITE});
}

void CChatRoomWindow::BuildParts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const struct {
        LONG x, y;
        DWORD message;
        int width;
    } labels[] = {{68, 16, 705, 160}, {236, 16, 835, 64}, {340, 16, 9093, 252}, {16, 206, 706, 32}};
    for (const auto& l : labels) {
        const SLabelBoxEntry entry{l.x, l.y, l.message, 0};
        AddLabelBoxes(*list, &entry, 1, l.width, 1, 16);
    }
    if (m_rooms.CreateEx(RECT{16, 40, 304, 104}, kListStyle, ID_ROOMS, this, 4, 2)) {
        m_rooms.ShowWindow(SHOW_NOACTIVATE);
        m_rooms.SetFocus();
    }
    // Leave and remove sit right after create and hand over.
    const auto rightOf = [&](int id) {
        CDxWindow* button = GetDlgItem(id);
        return short(button ? button->GetRect().right : 0);
    };
    const SButtonDef create[] = {{28, ID_CREATE, 16, 106, FALSE}};
    AddButtons(create, 1, kButtonStyle);
    // Added in a call of its own because its x is the right edge of the create button, which has
    // to exist before it can be measured.
    const SButtonDef leave[] = {{226, ID_LEAVE, rightOf(ID_CREATE), 106, FALSE}};
    AddButtons(leave, 1, kButtonStyle);
    list->AddVerticalLine(320, 16, 4, 154, 1, kWhite);
    if (m_members.CreateEx(RECT{340, 40, 592, 144}, kListStyle, ID_MEMBERS, this, 4, 2))
        m_members.ShowWindow(SHOW_NOACTIVATE);
    const SButtonDef handOver[] = {{289, ID_HAND_OVER, 340, 146, FALSE}};
    AddButtons(handOver, 1, kButtonStyle);
    const SButtonDef remove[] = {{31, ID_REMOVE, rightOf(ID_HAND_OVER), 146, FALSE}};
    AddButtons(remove, 1, kButtonStyle);
    list->AddHorizontalLine(16, 186, 576, 4, 1, kWhite);
    list->AddMessageText(3242, 24, 230, 1, kWhite, -1);
    RECT measured{0, 0, 0, 0};
    GetFontManager().MeasureText(FormatGameMessage(9002), &measured, 0, -1, -1);
    // The name field and the invite button follow the width of the translated label. For a label
    // 50 wide the field runs from 78 to 254 and the button starts at 254.
    const int wt = int(measured.right - measured.left);
    list->AddMessageText(9002, 24, 266, 1, kWhite, -1);
    if (m_name.Create(RECT{wt + 28, 258, wt + 204, 290}, 0x68, ID_NAME, this)) m_name.ShowWindow(SHOW_NOACTIVATE);
    const SButtonDef invite[] = {{2000, ID_INVITE, short(wt + 204), 262, FALSE}};
    AddButtonsFromSet(invite, 1, 6, 0, kButtonStyle);
    tavernhelp::SetToolTip(*this, ID_INVITE, 3240);
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
}

void CChatRoomWindow::FillRooms()
{
    FillRoomRows(m_rooms, m_services.rooms, [](const CChatRoom&) { return true; });
}

// The rows keep pointers to the room's members, so the list has to be filled again when the room
// or its members change. Without a room the list is left empty.
void CChatRoomWindow::FillMembers()
{
    m_members.RemoveAllItems();
    if (const CChatRoom* room = Room()) {
        for (int i = 0; i < room->GetMemberCount(); ++i) {
            const CChatRoomMember* member = room->GetMemberAt(i);
            auto* row = new CChatRoomMemberListItem(member);
            row->SetUserData(member->GetCharacter());
            m_members.AddItem(row, 228);
        }
    }
    m_members.UpdateScrollBars();
}

// Finds the rows of the remembered ids after a refill, when row numbers may have shifted. An id
// that has no row any more is reset to 0, so that Room() and Member() do not go on using it.
void CChatRoomWindow::SyncSelection()
{
    const int room = m_dwRoom ? RowOfData(m_rooms, m_dwRoom) : -1;
    if (room < 0) m_dwRoom = 0;
    m_rooms.SetCurSel(room);
    const int member = m_dwMember ? RowOfData(m_members, m_dwMember) : -1;
    if (member < 0) m_dwMember = 0;
    m_members.SetCurSel(member);
}

void CChatRoomWindow::ReadSelection()
{
    m_dwRoom = SelectedData(m_rooms);
    m_dwMember = SelectedData(m_members);
}

// Touches only the buttons named in ids, so each caller lists those that its change can affect.
// Room, member and own state are read once and serve all of them.
void CChatRoomWindow::UpdateButtons(std::initializer_list<int> ids)
{
    const DWORD own = OwnCharacterId(m_services.core);
    const CChatRoom* room = Room();
    const CChatRoomMember* member = Member();
    const int ownState = room ? OwnState(*room) : CChatRoomMember::STATE_NONE;
    const BOOL otherMember = member && member->GetCharacter() != own;
    for (const int id : ids) {
        BOOL on = FALSE;
        switch (id) {
        case ID_LEAVE: on = m_services.rooms && m_services.rooms->GetRoomCount() > 0 && room; break;
        // Needs a player who owns no room yet and a free slot: with 4 rooms in 4 slots the button
        // stays off.
        case ID_CREATE:
            on = m_services.rooms && !m_services.rooms->FindRoomByOwner(own) &&
                 m_services.rooms->GetRoomCount() < m_services.rooms->GetSlotCount();
            break;
        case ID_REMOVE:
            // The room needs no null check here: otherMember is true only for a member found in
            // it. Invited persons pass as well, because the same button withdraws an invitation.
            on = otherMember && member->GetCharacter() != room->GetOwner() && !member->IsOwner() &&
                 ownState == CChatRoomMember::STATE_OWNER;
            break;
        case ID_HAND_OVER:
            // Unlike removal, this asks for STATE_MEMBER, so a room cannot be handed to someone
            // who is only invited.
            on = otherMember && ownState == CChatRoomMember::STATE_OWNER &&
                 member->GetState() == CChatRoomMember::STATE_MEMBER;
            break;
        case ID_INVITE: on = !m_name.GetText().empty() && room && ownState == CChatRoomMember::STATE_OWNER; break;
        default: continue;
        }
        EnableControl(*this, id, on);
    }
}

void CChatRoomWindow::Refresh()
{
    // A room that went shows no members: its rows and its member go too.
    FillRooms();
    FillMembers();
    SyncSelection();
    UpdateButtons({ID_LEAVE, ID_CREATE, ID_REMOVE, ID_HAND_OVER, ID_INVITE});
}

BOOL CChatRoomWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::strcmp(answer.operation, "RefreshChatRoom") == 0) {
        Refresh();
        return TRUE;
    }
    return CCommandBaseWindow::OnWindowAnswer(answer);
}

// One button does two things, chosen by the member's state: someone who has joined is kicked by
// name, while an open invitation is withdrawn by character id and name.
void CChatRoomWindow::KickOrCancel()
{
    const CChatRoom* room = Room();
    const CChatRoomMember* member = Member();
    if (!room || !member || !m_services.socket) return;
    const LONG id = LONG(room->GetId());
    switch (member->GetState()) {
    case CChatRoomMember::STATE_MEMBER:
    case CChatRoomMember::STATE_OWNER: m_services.socket->SendRoomKick(id, member->GetName().GetString()); break;
    case CChatRoomMember::STATE_INVITED:
        m_services.socket->SendRoomWithdrawInvite(id, LONG(member->GetCharacter()), member->GetName().GetString());
        break;
    default: break;
    }
}

void CChatRoomWindow::Invite()
{
    const CString name(m_name.GetText().c_str());
    const CChatRoom* room = Room();
    if (name.IsEmpty() || !room) return;
    // An owner who enters the own name is answered here with 4516, without a search through the
    // members.
    if (OwnState(*room) == CChatRoomMember::STATE_OWNER && name == OwnCharacterName(m_services.core)) {
        PostSystemMessage(RoomMessage(4516, name, room->GetName()), 2);
        return;
    }
    const int refused = CheckRoomInvite(*room, name);
    if (refused) {
        PostSystemMessage(RoomMessage(DWORD(refused), name, room->GetName()), 2);
        return;
    }
    if (m_services.socket) m_services.socket->SendRoomInvite(LONG(room->GetId()), name.GetString());
}

void CChatRoomWindow::CreateRoom()
{
    CDxWindow* button = GetDlgItem(ID_CREATE);
    if (!button || !button->IsWindowVisible() || !button->IsWindowEnabled()) return;
    // Disabled at once so that a second click cannot send a second request; the next Refresh
    // decides anew whether the button is on. The new room's text is the character's name.
    button->EnableWindow(0);
    CommandSends().SendChatRoomText(OwnCharacterName(m_services.core));
}

// Sends flag 1 for the selected member. The lists here stay unchanged until a RefreshChatRoom
// answer arrives.
void CChatRoomWindow::HandOver()
{
    const CChatRoom* room = Room();
    const CChatRoomMember* member = Member();
    if (room && member && m_services.socket)
        m_services.socket->SendRoomMemberFlag(LONG(room->GetId()), LONG(member->GetCharacter()), 1);
}

void CChatRoomWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ROOMS:
        // The old member is cleared after ReadSelection, since that call still reads it from the
        // previous room's rows. FillMembers then uses the new m_dwRoom. The create button is left
        // out because it does not depend on the selected room.
        if (code == CListBaseChild::CODE_SELECT) {
            ReadSelection();
            m_dwMember = 0;
            FillMembers();
            SyncSelection();
            UpdateButtons({ID_LEAVE, ID_REMOVE, ID_HAND_OVER, ID_INVITE});
        }
        return;
    case ID_MEMBERS:
        if (code == CListBaseChild::CODE_SELECT) {
            ReadSelection();
            UpdateButtons({ID_REMOVE, ID_HAND_OVER});
        }
        return;
    case ID_LEAVE:
        if (code == 0 && m_services.socket && Room()) m_services.socket->SendRoomExit(LONG(m_dwRoom));
        return;
    case ID_REMOVE:
        if (code == 0) KickOrCancel();
        return;
    case ID_INVITE:
        if (code == 0) Invite();
        return;
    case ID_CREATE:
        if (code == 0) CreateRoom();
        return;
    case ID_HAND_OVER:
        if (code == 0) HandOver();
        return;
    case ID_NAME:
        if (code == CRyEditBox::CODE_CHANGED) UpdateButtons({ID_INVITE});
        // Enter follows the same condition as the button, so it cannot invite when the button is
        // off.
        if (code == CRyEditBox::CODE_ENTER && IsControlEnabled(*this, ID_INVITE)) Invite();
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

CSelectChatRoomWindow::~CSelectChatRoomWindow() { EndFromDestructor(); }

BOOL CSelectChatRoomWindow::Create(int id, CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(324, 150), MODE_TOP, kChildStyle, id, parent);
}

void CSelectChatRoomWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_list.CreateEx(RECT{16, 40, 304, 104}, kListStyle, ID_LIST, this, 4, 2)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        m_list.SetFocus();
    }
    const DWORD own = OwnCharacterId(m_services.core);
    FillRoomRows(m_list, m_services.rooms,
                 [own](const CChatRoom& room) { return MemberState(room, own) == CChatRoomMember::STATE_OWNER; });
    // Preselects the first own room so that OK works at once; with no rows, -1 clears the
    // selection and OK stays off.
    m_list.SetCurSel(m_list.GetCount() > 0 ? 0 : -1);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 288, 20, 1, 9094, 16, 0, kBlack);
    UpdateOkButton();
}

void CSelectChatRoomWindow::UpdateOkButton()
{
    const CSelectListItem* row = m_list.GetSelectedItem();
    // A row that carries flag 0x20000 does not count as a choice.
    EnableControl(*this, ID_OK, row && !(row->GetFlags() & 0x20000));
}

// Reports code 2, while OK reports code 1 with the room id as the value. The window only hides
// itself; the parent destroys it on either code.
int CSelectChatRoomWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    PostToParent(*this, 2, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CSelectChatRoomWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_LIST && code == CListBaseChild::CODE_SELECT) UpdateOkButton();
    if (id == ID_OK && code == 0) {
        PostToParent(*this, 1, int(SelectedData(m_list)));
        ShowWindow(SHOW_HIDE);
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Friends ----------------------------------------------------------------------------------------

SPersonRow FriendRow(const CFriendElement& e)
{
    // The row holds a pointer to the element's name, so it must not outlive the element. In
    // detailBytes, 0 is the nation, 1 to 3 the levels and 4 and 5 the flags; the hover tip also
    // uses 7 for the job and 8 for the level.
    SPersonRow row;
    row.name = &e.name;
    row.nameKnown = e.IsInfoLoaded();
    row.statusKnown = e.IsDetailLoaded();
    row.presence = e.state;
    row.nation = e.detailBytes[0];
    for (int k = 0; k < 3; ++k) row.levels[k] = e.detailBytes[1 + k];
    row.flagsA = e.detailBytes[4];
    row.flagsB = e.detailBytes[5];
    // Comes last because it asks the row itself whether the friend is online, after the presence
    // and the known marks have been set.
    row.nameColour = GetNameColour(3, row.nameKnown, row.statusKnown, row.IsOnline());
    return row;
}

CListFriendItem::CListFriendItem(const CFriendElement* element) : m_pElement(element) { SetPersonRowParts(*this); }

void CListFriendItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    BuildPersonRowParts(*this, list, FriendRow(*m_pElement));
}

void CListFriendItem::OnHover() { ShowPersonRowTooltip(*this); }

// This overload and the width below supply the friend versions of the row functions for
// CListCompanyRows.
CSelectListItem* MakeListRow(const CFriendElement* e) { return new CListFriendItem(e); }
int ListRowWidth(const CFriendElement*) { return 646; }

// Emits the row list's members for friends in this translation unit.
template class CListCompanyRows<CFriendElement>;

CListFriend::~CListFriend()
{
    // The tip manager was given the address of m_tipOwner as owner slot, so the tip is closed
    // while that field still exists.
    if (m_tipOwner) GetDetailInfoManager().CloseForOwner(&m_tipOwner);
    EndFromDestructor();
}

// Only an online friend gets a tip. For an empty spot, a foreign row type or an offline friend,
// the open tip is closed and the owner is set to 0, so that a second such call has nothing to
// close.
void CListFriend::OnHoverItem(CSelectListItem* row)
{
    const auto* item = dynamic_cast<CListFriendItem*>(row);
    const CFriendElement* e = item ? item->GetElement() : nullptr;
    if (!e || !FriendRow(*e).IsOnline()) {
        if (m_tipOwner) GetDetailInfoManager().CloseForOwner(&m_tipOwner);
        m_tipOwner = 0;
        return;
    }
    RECT screen{};
    if (!row->GetScreenRect(&screen)) return;
    SPlayersTipData data;
    data.nation = e->detailBytes[0];
    data.name = e->name;
    data.jobId = e->detailBytes[7];
    data.level = e->detailBytes[8];
    data.placeKey = LONG(e->detailValue);
    // An empty comment is not copied, which leaves the tip's comment at its default.
    if (!e->detailText.IsEmpty()) data.comment = e->detailText;
    // Set before opening, because the manager receives the address of this field; a nonzero value
    // also marks that a tip is to be closed later.
    m_tipOwner = e->id;
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_PLAYERS, screen, data, &m_tipOwner);
}

CFriendMemoWindow::~CFriendMemoWindow() { EndFromDestructor(); }

BOOL CFriendMemoWindow::Create(DWORD friendId, CDxWindow* parent)
{
    // The same window object is opened again for other friends, so the state of the last opening
    // is cleared here, before OnCreate sets the buttons from m_nState.
    m_dwFriend = friendId;
    m_nState = STATE_WAITING;
    m_bAsked = FALSE;
    m_dwWaited = 0;
    return CDxWindow::Create(CenteredCommandWindowRect(220, 190), MODE_TOP, kChildStyle, WINDOW_ID, parent);
}

void CFriendMemoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 184, 20, 1, 824, 16, 0, kBlack);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    UpdateButtons();
}

void CFriendMemoWindow::UpdateButtons()
{
    EnableControl(*this, ID_OK, m_nState == STATE_SHOWN);
    EnableControl(*this, ID_CANCEL, TRUE);
}

// Takes the window from waiting to shown. It closes if the friend has gone and stands still while
// an error is displayed. Until the memo is loaded it asks once and counts the wait; when it is
// loaded, it builds the edit field a single time.
void CFriendMemoWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    CFriendElement* e = m_pFriends && m_dwFriend ? m_pFriends->FindElement(m_dwFriend) : nullptr;
    if (!e) {
        Close(0);
        return;
    }
    if (IsErrorShown()) return;
    if (!e->IsMemoLoaded()) {
        m_nState = STATE_WAITING;
        ShowNetWait(16, 36);
        // One request per opening; the memo's notice ends the wait.
        if (!m_bAsked) {
            if (m_pFriends->RequestMemo(*e) == -1) {
                ShowError(FormatGameMessage(1139));
                return;
            }
            m_bAsked = TRUE;
            m_dwWaited = 0;
        } else if ((m_dwWaited += ms) > kTimeout) {
            ShowError(FormatGameMessage(1176));
            return;
        }
    } else if (m_nState != STATE_SHOWN) {
        m_nState = STATE_SHOWN;
        // Kept as the text to compare with, so that OK on an unchanged memo sends nothing.
        m_memo = e->memo;
        HideNetWait();
        if (m_edit.Create(RECT{12, 36, 204, 148}, 0x80068, ID_EDIT, this)) {
            m_edit.ShowWindow(SHOW_NOACTIVATE);
            m_edit.SetFocus();
            m_edit.SetText(m_memo.GetString());
        }
    }
    UpdateButtons();
}

// The checks run from cheap to final: no edit field yet closes the window, a text over the limits
// shows a message, and an unchanged one closes without sending. Only then is the memo sent. If
// sending fails, the error stays in this window and the friend's stored memo is left as it was.
void CFriendMemoWindow::CheckMemo()
{
    if (!m_edit.HasParentOrChild()) {
        Close(0);
        return;
    }
    const CString text(m_edit.GetText().c_str());
    // Allows 40 characters and 120 bytes, so 40 characters of 3 bytes each just fit. A pixel limit
    // of 0 switches measuring off, and FALSE skips the word check.
    if (CheckCircleText(text, 40, 120, 0, FALSE)) {
        if (!m_tooLong.HasParentOrChild() && m_tooLong.Create(ID_TOO_LONG, this, FormatGameMessage(861), 1))
            m_tooLong.ShowWindow(SHOW_ACTIVATE);
        EnableWindow(0);
        return;
    }
    if (text == m_memo) {
        Close(0);
        return;
    }
    if (!m_pFriends || !m_pFriends->SetMemo(m_dwFriend, text)) {
        ShowError(FormatGameMessage(1139));
        return;
    }
    if (CFriendElement* e = m_pFriends->FindElement(m_dwFriend)) e->memo = text;
    Close(0);
}

// Code 0 tells the friend list to destroy this window and enable itself again; until then it is
// just hidden.
int CFriendMemoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    PostToParent(*this, 0, 0);
    ShowWindow(SHOW_HIDE);
    return 1;
}

void CFriendMemoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) CheckMemo();
        return;
    case ID_TOO_LONG:
        if (code == 0) EndDialog(*this, m_tooLong);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// The memo window gets a pointer into the shared lists, or null without them, in which case its
// timer closes it.
CFriendListWindow::CFriendListWindow(const SCircleWindowServices& services)
    : m_services(services), m_memo(services.lists ? &services.lists->friends : nullptr), m_roomChoice(services)
{}

CFriendListWindow::~CFriendListWindow() { EndFromDestructor(); }

BOOL CFriendListWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(706, 362), MODE_TOP, kStyle, WINDOW_ID, parent);
}

int CFriendListWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    CommandRun().CancelCommand();
    return 1;
}

BOOL CFriendListWindow::IsButtonEnabled(int id) { return IsControlEnabled(*this, id); }

void CFriendListWindow::OnCreate()
{
    m_nSelected = -1;
    m_dwSelected = 0;
    CCommandBaseWindow::OnCreate();
    if (CFriendData* friends = Friends()) {
        // Registered ahead of the refresh, so that changes from it are not missed. OnDestroy
        // removes it again.
        friends->AddSignal(m_signal);
        // Names stay known; every status is fetched again.
        friends->Refresh();
    }
    static const SCommandButtonPair kClose[] = {{4, ID_CLOSE}};
    CreateCommandButtons(kClose, 1);
    static const SButtonDef kSetSix[] = {{2027, ID_TELL, 16, 292, FALSE},
                                         {2000, ID_INVITE, 56, 292, FALSE},
                                         {2006, ID_MAIL, 104, 292, FALSE},
                                         {2003, ID_MEMO, 144, 292, FALSE}};
    AddButtonsFromSet(kSetSix, 4, 6, 0, kButtonStyle);
    static const struct {
        int id;
        DWORD message;
    } kTips[] = {{ID_TELL, 9089}, {ID_INVITE, 3240}, {ID_MAIL, 811}, {ID_MEMO, 786}};
    for (const auto& tip : kTips) tavernhelp::SetToolTip(*this, tip.id, tip.message);
    static const SButtonDef kRemove[] = {{31, ID_REMOVE, 192, 292, FALSE}};
    AddButtons(kRemove, 1, kButtonStyle);
    UpdateButtons();
}

// Takes the signal out before the window goes, because the friend data belongs to the services and
// lives on without it. An open mail window is destroyed before its pointer is released.
void CFriendListWindow::OnDestroy()
{
    if (CFriendData* friends = Friends()) friends->RemoveSignal(m_signal);
    if (m_mail) m_mail->DestroyWindow();
    m_mail.reset();
    CCommandBaseWindow::OnDestroy();
}

const CFriendElement* CFriendListWindow::Selected() const { return m_list.ElementAt(m_nSelected); }

void CFriendListWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    CFriendData* friends = Friends();
    if (IsErrorShown() || !friends) return;
    // The poll drives the display: 0 is still loading, 1 and 2 have something to show, -1 is a
    // failed request and -2 a timeout. Once ShowError has run, the check above stops further
    // polling.
    switch (friends->Poll(ms)) {
    case 0: ShowLoading(); break;
    case 1:
    case 2: Rebuild(); break;
    case -1: ShowError(FormatGameMessage(1139)); break;
    case -2: ShowError(FormatGameMessage(1176)); break;
    default: break;
    }
}

// Removes list and caption, so that no old rows stand behind the wait sign. Rebuild creates both
// again.
void CFriendListWindow::ShowLoading()
{
    ShowNetWait(16, 16);
    if (m_list.HasParentOrChild()) m_list.Destroy();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->RemoveById(CAPTION, TRUE);
}

// Called on every tick with a finished poll, so the costly part runs only if the signal reports a
// change. Creating the list comes before that test, because ShowLoading may have destroyed it.
void CFriendListWindow::Rebuild()
{
    HideNetWait();
    if (!m_list.HasParentOrChild() && m_list.CreateEx(RECT{16, 40, 686, 284}, kListStyle, ID_LIST, this, 4, 2)) {
        m_list.ShowWindow(SHOW_NOACTIVATE);
        // While a dialog is open this window is disabled, and taking the focus would pull it away
        // from the dialog.
        if (IsWindowEnabled()) m_list.SetFocus();
    }
    if (!m_signal.TakeChanged(1)) return;
    CFriendData* friends = Friends();
    m_list.SetFriends(friends->GetElements());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The label and the count share the id CAPTION, so one call removes both before they are
        // drawn anew.
        list->RemoveById(CAPTION, TRUE);
        list->AddLabelBoxXYWH(16, 16, 670, 20, 1, 789, 16, CAPTION, kBlack);
        const CParamDigit count(LONG(friends->GetElements().size()));
        const CString caption(FormatGameMessage(787));
        const CString value(FormatGameMessage(788, &count));
        AddCaptionValueRowRight(
            *list, SCaptionValueRow{caption.GetString(), value.GetString(), CAPTION, 0, kWhite, kWhite}, 686, 304, 2);
    }
    SyncSelection();
}

void CFriendListWindow::SyncSelection()
{
    m_dwSelected = m_list.SyncSelection(m_nSelected);
    UpdateButtons();
}

// Each button waits for the data it needs: telling and inviting need an online friend, inviting
// also an own room, mail and memo the loaded details, and removal the name for its question.
// Without a selection all of them go off.
void CFriendListWindow::UpdateButtons()
{
    const CFriendElement* e = Selected();
    const SPersonRow row = e ? FriendRow(*e) : SPersonRow{};
    const BOOL owns = m_services.rooms && CountOwnedRooms(*m_services.rooms, OwnCharacterId(m_services.core)) > 0;
    EnableControl(*this, ID_TELL, e && row.IsOnline());
    EnableControl(*this, ID_INVITE, e && row.IsOnline() && owns);
    EnableControl(*this, ID_MAIL, e && row.statusKnown);
    EnableControl(*this, ID_MEMO, e && row.statusKnown);
    EnableControl(*this, ID_REMOVE, e && row.nameKnown);
}

// Checks everything again, since room and selection may have changed while the choice was open.
// The own state then decides: outside the room gives 4514, a member or invited person who is not
// the owner gets 4523, and for the owner CheckRoomInvite has the last word. Only a result of 0
// sends the invitation.
void CFriendListWindow::InviteToRoom(DWORD roomId)
{
    CChatRoom* room = nullptr;
    const CFriendElement* e = Selected();
    if (!roomId || !m_services.rooms || !m_services.rooms->FindRoomById(roomId, &room) || !room || !e ||
        e->name.IsEmpty())
        return;
    int message = 0;
    switch (MemberState(*room, OwnCharacterId(m_services.core))) {
    case CChatRoomMember::STATE_NONE: message = 4514; break;
    case CChatRoomMember::STATE_OWNER: message = CheckRoomInvite(*room, e->name); break;
    default: message = 4523; break;
    }
    if (message) {
        PostSystemMessage(RoomMessage(DWORD(message), e->name, room->GetName()), -1);
        return;
    }
    if (m_services.socket) m_services.socket->SendRoomInvite(LONG(room->GetId()), e->name.GetString());
}

// With exactly one own room there is nothing to choose and the invitation goes out directly. With
// two or more the choice window opens, and with none it opens too, with an empty list.
void CFriendListWindow::Invite()
{
    if (!m_services.rooms) return;
    const DWORD own = OwnCharacterId(m_services.core);
    if (CountOwnedRooms(*m_services.rooms, own) != 1) {
        OpenRoomChoice();
        return;
    }
    for (int slot = 0; slot < m_services.rooms->GetSlotCount(); ++slot)
        if (const CChatRoom* room = m_services.rooms->GetRoomAt(slot);
            room && MemberState(*room, own) == CChatRoomMember::STATE_OWNER)
            InviteToRoom(room->GetId());
}

// This window stays disabled until the report under ID_ROOM_CHOICE arrives, so the selected friend
// cannot be changed by a click meanwhile.
void CFriendListWindow::OpenRoomChoice()
{
    if (m_roomChoice.HasParentOrChild() || !m_roomChoice.Create(ID_ROOM_CHOICE, this)) return;
    m_roomChoice.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CFriendListWindow::OpenMemoWindow()
{
    if (m_memo.HasParentOrChild() || m_nSelected < 0 || !m_dwSelected) return;
    if (!m_memo.Create(m_dwSelected, this)) return;
    m_memo.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

// The mail window comes from the factory by its class name, and its unique owner is m_mail, which
// also prevents a second one. This window is disabled only after creation succeeded; otherwise no
// report would come to enable it.
void CFriendListWindow::OpenMailWindow()
{
    if (m_mail || !m_services.factory) return;
    SCommandWindowInit init;
    init.windowClass = "CMailEditWindow";
    init.windowId = ID_MAIL_WINDOW;
    init.commandCode = CommandRun().GetCommandCode();
    init.owner = this;
    init.values = {452, 374};
    m_mail = m_services.factory->Create(init);
    if (!m_mail) return;
    EnableWindow(0);
    m_mail->ShowWindow();
}

void CFriendListWindow::AskRemoveFriend()
{
    // A question still open may name another friend, so it is ended before a new one is asked.
    if (m_question.HasParentOrChild()) EndDialog(*this, m_question);
    const CFriendElement* e = Friends() && m_dwSelected ? Friends()->FindElement(m_dwSelected) : nullptr;
    if (!e || !e->IsInfoLoaded()) return;
    const CParamString name(e->name.GetString());
    if (!m_question.Create(ID_QUESTION, this, FormatGameMessage(3209, &name))) return;
    EnableWindow(0);
    m_question.ShowWindow(SHOW_ACTIVATE);
}

// The friend leaves the local list only after the request went out; with -1 the list stays as it
// was.
void CFriendListWindow::RemoveSelectedFriend()
{
    if (m_nSelected < 0 || !m_dwSelected || !m_services.socket) return;
    if (m_services.socket->SendFriendRemove(m_dwSelected) == -1) return;
    if (CFriendData* friends = Friends()) friends->RemoveFriend(m_dwSelected);
}

// Reports of own controls return at once, whereas those of the child windows go on to the base
// class after their dialog has ended.
void CFriendListWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_LIST:
        if (code == CListBaseChild::CODE_SELECT) {
            // The index finds the row and the id names the friend in requests, so both are set
            // together.
            m_nSelected = m_list.GetCurSel();
            const CFriendElement* e = Selected();
            m_dwSelected = e ? e->id : 0;
            UpdateButtons();
        }
        return;
    case ID_ROOM_CHOICE:
        if (code == 1) InviteToRoom(DWORD(value));
        // Runs for any code, so a cancelled choice also gives the input back to this window.
        EndDialog(*this, m_roomChoice);
        break;
    case ID_TELL:
        if (code == 0 && Friends() && Selected() && Selected()->IsInfoLoaded()) Friends()->ChatTo(m_dwSelected);
        return;
    case ID_INVITE:
        if (code == 0) Invite();
        return;
    case ID_MAIL:
        if (code == 0) OpenMailWindow();
        return;
    case ID_MEMO:
        if (code == 0) OpenMemoWindow();
        return;
    case ID_REMOVE:
        if (code == 0) AskRemoveFriend();
        return;
    case ID_QUESTION:
        if (code == 0) RemoveSelectedFriend();
        EndDialog(*this, m_question);
        break;
    case ID_MEMO_WINDOW:
        if (code == 0) EndDialog(*this, m_memo);
        break;
    case ID_MAIL_WINDOW:
        // Any report of the mail window ends it, whatever its code.
        if (m_mail) {
            m_mail->DestroyWindow();
            m_mail.reset();
            EnableWindow(1);
            SetActiveWindow();
        }
        break;
    default: break;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

// ---- Status and ignore list -------------------------------------------------------------------

DWORD CheckCircleText(const CString& text, int characters, int bytes, int pixels, BOOL words)
{
    // Returns 0 for an accepted text, 861 for one that cannot be encoded or is too long, and 862
    // for one that is too tall or holds refused words. Characters, bytes and pixels are separate
    // limits: with 24 and 72, a text of 24 three-byte characters passes, and one more character
    // fails.
    CStringA utf8;
    if (!EncodeUtf8(text.GetString(), utf8, text.GetLength())) return 861;
    if (text.GetLength() > characters || utf8.GetLength() > bytes) return 861;
    // A limit of 0 turns measuring off, and an empty text has nothing to measure. Width beyond the
    // limit counts as too long; height above 16 gets the other message.
    if (pixels > 0 && !text.IsEmpty()) {
        RECT r{0, 0, 0, 0};
        GetFontManager().MeasureText(text.GetString(), &r, 0, -1, -1);
        if (r.right - r.left > pixels) return 861;
        if (r.bottom - r.top > 16) return 862;
    }
    if (words && !IsAllowedText(text.GetString())) return 862;
    return 0;
}

CIgnoreNameWindow::~CIgnoreNameWindow() { EndFromDestructor(); }

BOOL CIgnoreNameWindow::Create(int id, CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(204, 106), MODE_TOP, kChildStyle, id, parent);
}

void CIgnoreNameWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddMessageText(9002, 16, 16, 1, kWhite, -1);
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_edit.Create(RECT{12, 32, 188, 64}, 0x68, ID_EDIT, this)) {
        m_edit.ShowWindow(SHOW_NOACTIVATE);
        m_edit.SetFocus();
    }
    UpdateOkButton();
}

void CIgnoreNameWindow::UpdateOkButton() { EnableControl(*this, ID_OK, !m_edit.GetText().empty()); }

// INT_MAX lifts the limit on characters, so 60 bytes and 160 pixels decide. A refused name shows
// its message and leaves the text in the field.
void CIgnoreNameWindow::Submit()
{
    const CString name = GetName();
    if (name.IsEmpty()) return;
    // Names are measured but not checked for words.
    if (const DWORD refused = CheckCircleText(name, INT_MAX, 60, 160, FALSE)) {
        if (!m_message.HasParentOrChild() && m_message.Create(ID_MESSAGE, this, FormatGameMessage(refused), 1))
            m_message.ShowWindow(SHOW_ACTIVATE);
        EnableWindow(0);
        return;
    }
    PostToParent(*this, 1, 0);
    // The window is hidden, not destroyed, because the parent still reads the name from it when
    // code 1 arrives.
    ShowWindow(SHOW_HIDE);
}

int CIgnoreNameWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    PostToParent(*this, 0, 0);
    return 1;
}

void CIgnoreNameWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_OK:
        if (code == 0) Submit();
        return;
    case ID_EDIT:
        if (code == CRyEditBox::CODE_CHANGED) UpdateOkButton();
        // Enter does not look at the OK button; Submit itself turns an empty name away.
        if (code == CRyEditBox::CODE_ENTER) Submit();
        return;
    case ID_MESSAGE:
        if (code == 0 && m_message.HasParentOrChild()) {
            m_message.Destroy();
            SetActiveWindow();
        }
        EnableWindow(1);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

namespace {

// One line of the status form: a control, the bit it stands for, its position, and what is drawn
// beside it. An icon, text or description of 0 means there is none; only the radio choices have a
// description.
struct SStatusRow {
    int id;
    BYTE bit;
    short x, y;
    DWORD icon;
    DWORD text;
    DWORD description;
};
// Independent check boxes that share one byte with the radio choices below; their bits 0x01 to
// 0x10 must not overlap with 0x40 and 0x80.
constexpr SStatusRow kFlagsB[] = {{12040, 0x01, 24, 40, 131267, 0, 0},
                                  {12041, 0x02, 24, 60, 277, 9090, 0},
                                  {12042, 0x04, 24, 80, 278, 9092, 0},
                                  {12043, 0x08, 24, 100, 279, 9091, 0},
                                  {12044, 0x10, 24, 136, 294, 9098, 0}};
// The ids have to stay consecutive and in this order, since OnCommand recognises a choice by the
// range from the first to the last.
constexpr SStatusRow kChoices[] = {{12030, 0x00, 236, 40, 0, 30010, 30013},
                                   {12031, 0x40, 236, 60, 131268, 30011, 30014},
                                   {12032, 0x80, 236, 80, 131268, 30012, 30015}};
constexpr SStatusRow kFlagsA[] = {{12049, 0x01, 236, 204, 0, 3248, 0}, {12050, 0x02, 236, 224, 0, 3249, 0}};

}  // namespace

CStatusSettingWindow::~CStatusSettingWindow() { EndFromDestructor(); }

BOOL CStatusSettingWindow::Create(CDxWindow* parent)
{
    // Each opening starts with the ignore list, and OnTimer moves on from there to the status.
    m_nState = STATE_IGNORE_LIST;
    m_dwRemoveId = 0;
    return CDxWindow::Create(CenteredCommandWindowRect(600, 386), MODE_TOP, kStyle, WINDOW_ID, parent);
}

int CStatusSettingWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    CommandRun().CancelCommand();
    return 1;
}

BOOL CStatusSettingWindow::IsButtonEnabled(int id) { return IsControlEnabled(*this, id); }

BOOL CStatusSettingWindow::IsChecked(int id)
{
    // A missing control or one that is no button yields null and reads as unchecked.
    const auto* box = dynamic_cast<CDxButton*>(GetDlgItem(id));
    return box && box->GetCheck();
}

void CStatusSettingWindow::SetChecked(int id, BOOL on)
{
    if (auto* box = dynamic_cast<CDxButton*>(GetDlgItem(id))) box->SetCheck(on ? 1 : 0);
}

void CStatusSettingWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    UpdateButtons();
}

// These values fill the controls and later serve Ok as the reference for "nothing changed".
void CStatusSettingWindow::SetStatus(BYTE flagsB, BYTE flagsA, const CString& comment)
{
    m_byFlagsB = flagsB;
    m_byFlagsA = flagsA;
    m_comment0 = comment;
}

// The first value is flagsB, the second flagsA, and the first record is the comment, read as empty
// if it is not a CString. With fewer than two values the stored status is kept. The values are
// stored before the request is marked as answered, because the timer then builds the form from
// them.
BOOL CStatusSettingWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::strcmp(answer.operation, "DeliverStatusSetting") == 0) {
        const CString* comment = answer.records.empty() ? nullptr : std::any_cast<CString>(&answer.records.front());
        if (answer.values.size() >= 2)
            SetStatus(BYTE(answer.values[0]), BYTE(answer.values[1]), comment ? *comment : CString());
    }
    OnRequestAnswer(answer.result, answer.serial);
    return TRUE;
}

// Works in three steps: wait for the ignore list, request the status, then show the form and keep
// the list current. All of it pauses while an error, a message or the name window is open.
void CStatusSettingWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsErrorShown() || m_message.HasParentOrChild() || m_nameWindow.HasParentOrChild()) return;
    switch (m_nState) {
    case STATE_IGNORE_LIST:
        // Without ignore data the result is POLL_UNSENT, which ends in the default case with
        // message 1139.
        switch (m_services.ignore ? m_services.ignore->Poll(ms) : int(CIgnoreData::POLL_UNSENT)) {
        case CIgnoreData::POLL_IDS:
        case CIgnoreData::POLL_NAMES: ShowNetWait(16, 16); break;
        case CIgnoreData::POLL_DONE: m_nState = STATE_STATUS; break;
        case CIgnoreData::POLL_TIMED_OUT: ShowError(FormatGameMessage(1176)); break;
        default: ShowError(FormatGameMessage(1139)); break;
        }
        return;
    case STATE_STATUS:
        // Sent once: afterwards the request is either pending or done, and both keep this branch
        // closed.
        if (!IsRequestPending() && !IsRequestDone()) {
            const int serial = m_services.socket ? m_services.socket->SendStatusSettingRequest() : -1;
            if (serial == -1) {
                Close(0);
                return;
            }
            BeginRequest(serial);
            ShowNetWait(16, 16);
        }
        if (IsRequestPending()) {
            CheckRequestTimeout();
        } else if (IsRequestDone()) {
            HideNetWait();
            // Set before Build, because UpdateButtons enables OK, add and remove only in this
            // state.
            m_nState = STATE_SHOWN;
            Build();
        }
        return;
    default:
        HideNetWait();
        // The flag is cleared after the refill, so the list is not rebuilt on every tick and the
        // selected row is left alone.
        if (m_services.ignore && m_services.ignore->IsChanged()) {
            FillIgnoreList();
            UpdateButtons();
            m_services.ignore->ClearChanged();
        }
        return;
    }
}

// The controls must exist before ShowStatus sets the check marks and the description, and the list
// must be filled before UpdateButtons asks for its selected row.
void CStatusSettingWindow::Build()
{
    BuildParts();
    static const SButtonDef kListButtons[] = {{79, ID_ADD, 424, 276, FALSE}, {31, ID_REMOVE, 424, 304, FALSE}};
    AddButtons(kListButtons, 2, kButtonStyle);
    CreateControls();
    ShowStatus();
    FillIgnoreList();
    UpdateButtons();
}

void CStatusSettingWindow::BuildParts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    static const SLabelBoxEntry kLabels[] = {{16, 16, 3243, 0}, {16, 168, 9022, 0}, {228, 16, 9088, 0}};
    AddLabelBoxes(*list, kLabels, 3, 94, 1, 16);
    list->AddMessageText(3247, 236, 184, 1, kWhite, -1);
    list->AddMessageText(707, 236, 256, 1, kWhite, -1);
    list->AddVerticalLine(208, 16, 4, 318, 1, kWhite);
    list->AddHorizontalLine(24, 124, 168, 4, 1, kWhite);
    // The text moves right by the icon's width. For x 24 and an icon 16 wide, the icon stands at
    // 44 and the text at 62; without an icon the text itself starts at 44.
    const auto row = [&](const SStatusRow& r, BOOL radio) {
        if (radio)
            AddRadioButton(POINT{r.x, r.y}, 0x120000, r.id, this);
        else
            AddCheckBox(POINT{r.x, r.y}, 0x10000, r.id, this);
        int x = r.x + 20;
        if (r.icon) {
            list->AddSprite(r.icon, x, r.y, 1, kWhite);
            x += int(GetGraphicSize(r.icon).cx) + 2;
        }
        if (r.text) list->AddMessageText(r.text, x, r.y, 1, kWhite, -1);
    };
    for (const SStatusRow& r : kFlagsB) row(r, FALSE);
    for (const SStatusRow& r : kChoices) row(r, TRUE);
    for (const SStatusRow& r : kFlagsA) row(r, FALSE);
}

// Creates only those fields that do not exist yet. The edit field starts with the comment stored
// for the player's own character.
void CStatusSettingWindow::CreateControls()
{
    if (!m_comment.HasParentOrChild() && m_comment.Create(RECT{20, 192, 196, 224}, 0x68, ID_COMMENT, this))
        m_comment.ShowWindow(SHOW_NOACTIVATE);
    if (const CCoreCharacter* own = m_services.core ? m_services.core->GetMyCharacter() : nullptr)
        m_comment.SetText(own->m_values.strComment.GetString());
    if (!m_description.HasParentOrChild() && m_description.Create(RECT{236, 104, 580, 168}, 0x68, ID_DESCRIPTION, this))
        m_description.ShowWindow(SHOW_NOACTIVATE);
    if (!m_ignoreList.HasParentOrChild() &&
        m_ignoreList.Create(RECT{236, 276, 420, 340}, 0x68, ID_IGNORE_LIST, this, 4))
        m_ignoreList.ShowWindow(SHOW_NOACTIVATE);
}

// The upper bits of the byte select one radio choice, and 0x40 is tested first. For 0x41 the first
// check box is set together with the second choice; with neither bit the first choice is taken.
void CStatusSettingWindow::ShowStatus()
{
    for (const SStatusRow& r : kFlagsB) SetChecked(r.id, (m_byFlagsB & r.bit) != 0);
    int choice = kChoices[0].id;
    if (m_byFlagsB & 0x40)
        choice = kChoices[1].id;
    else if (m_byFlagsB & 0x80)
        choice = kChoices[2].id;
    SelectStatusChoice(choice);
    for (const SStatusRow& r : kFlagsA) SetChecked(r.id, (m_byFlagsA & r.bit) != 0);
}

// Sets all three buttons, so that exactly the given one is checked, and shows its description. It
// serves both the loading of the status and a click.
void CStatusSettingWindow::SelectStatusChoice(int id)
{
    for (const SStatusRow& r : kChoices) {
        SetChecked(r.id, r.id == id);
        if (r.id == id && m_description.HasParentOrChild()) m_description.SetText(FormatGameMessage(r.description));
    }
}

int CStatusSettingWindow::GetChoice()
{
    for (const SStatusRow& r : kChoices)
        if (IsChecked(r.id)) return r.id;
    return 0;
}

// The reverse of ShowStatus. The first and third boxes with the last choice give 0x01 | 0x04 |
// 0x80 = 0x85. The loop over the choices stops at the first checked one, so two of their bits
// cannot be combined.
BYTE CStatusSettingWindow::ReadFlagsB()
{
    BYTE bits = 0;
    for (const SStatusRow& r : kFlagsB)
        if (IsChecked(r.id)) bits |= r.bit;
    for (const SStatusRow& r : kChoices)
        if (IsChecked(r.id)) {
            bits |= r.bit;
            break;
        }
    return bits;
}

BYTE CStatusSettingWindow::ReadFlagsA()
{
    BYTE bits = 0;
    for (const SStatusRow& r : kFlagsA)
        if (IsChecked(r.id)) bits |= r.bit;
    return bits;
}

// Keeps the selected row near its place over a refill: row 4 becomes row 2 if three entries
// remain, and no selection becomes row 0. An empty list gets no selection, so UpdateButtons turns
// the remove button off. The entry's id is stored as item data for AskRemoveIgnore.
void CStatusSettingWindow::FillIgnoreList()
{
    if (!m_ignoreList.HasParentOrChild()) return;
    const int remembered = m_ignoreList.GetCurSel();
    m_ignoreList.ResetContent();
    CList<CIgnoreElement> elements;
    if (m_services.ignore && m_services.ignore->CopyTo(elements) > 0) {
        for (POSITION pos = elements.GetHeadPosition(); pos;) {
            const CIgnoreElement& e = elements.GetNext(pos);
            m_ignoreList.AddString(e.name.GetString(), e.id);
        }
        const int count = m_ignoreList.GetCount();
        m_ignoreList.SetCurSel(std::min(remembered < 0 ? 0 : remembered, count - 1));
        m_ignoreList.EnsureVisible();
    }
}

// Closing stays possible in every state, even while the data is still loading.
void CStatusSettingWindow::UpdateButtons()
{
    const BOOL shown = m_nState == STATE_SHOWN;
    EnableControl(*this, ID_OK, shown);
    EnableControl(*this, ID_CLOSE, TRUE);
    EnableControl(*this, ID_ADD, shown);
    EnableControl(*this, ID_REMOVE, shown && m_ignoreList.HasParentOrChild() && m_ignoreList.GetCurSel() >= 0);
}

void CStatusSettingWindow::ShowMessageBox(const WCHAR* text)
{
    if (m_message.HasParentOrChild() || !m_message.Create(ID_MESSAGE, this, text, 1)) return;
    m_message.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

// Before the form is shown there is nothing to save, so OK just closes. A refused comment keeps
// the window open with a message. If comment and both flag bytes equal the values from the answer,
// it closes without sending; otherwise the new status is submitted.
void CStatusSettingWindow::Ok()
{
    if (m_nState != STATE_SHOWN || !m_comment.HasParentOrChild()) {
        Close(0);
        return;
    }
    const CString comment(m_comment.GetText().c_str());
    if (const DWORD refused = CheckCircleText(comment, 24, 72, 160, TRUE)) {
        ShowMessageBox(FormatGameMessage(refused));
        return;
    }
    const BYTE flagsB = ReadFlagsB();
    const BYTE flagsA = ReadFlagsA();
    if (comment == m_comment0 && flagsB == m_byFlagsB && flagsA == m_byFlagsA) {
        Close(0);
        return;
    }
    CommandSubmissions().SubmitStatusSetting(flagsB, flagsA, comment);
}

void CStatusSettingWindow::AskRemoveIgnore()
{
    if (!m_ignoreList.HasParentOrChild() || m_ignoreList.GetCurSel() < 0) return;
    const int row = m_ignoreList.GetCurSel();
    // Remembered when the question is asked, so the answer removes this entry even if the list is
    // filled again in the meantime.
    m_dwRemoveId = m_ignoreList.GetItemData(row);
    if (!m_dwRemoveId || m_question.HasParentOrChild()) return;
    const CParamString name(m_ignoreList.GetText(row));
    if (!m_question.Create(ID_QUESTION, this, FormatGameMessage(3213, &name))) return;
    m_question.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CStatusSettingWindow::OpenIgnoreNameWindow()
{
    if (m_nameWindow.HasParentOrChild() || !m_nameWindow.Create(ID_NAME_WINDOW, this)) return;
    m_nameWindow.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CStatusSettingWindow::TakeIgnoreName()
{
    // The name is copied before EndDialog destroys the window that holds it. EndDialog also has to
    // run before ShowMessageBox, which disables this window again; the other way round, the window
    // would take input behind the message.
    const CString name = m_nameWindow.GetName();
    EndDialog(*this, m_nameWindow);
    if (name.IsEmpty()) return;
    if (!m_services.socket || m_services.socket->SendIgnoreAdd(name.GetString()) == -1)
        ShowMessageBox(FormatGameMessage(1139));
}

void CStatusSettingWindow::OnCommand(int id, int code, int value)
{
    if (id >= kChoices[0].id && id <= kChoices[2].id) {
        if (code == 0) SelectStatusChoice(id);
        return;
    }
    switch (id) {
    case ID_OK:
        if (code == 0) Ok();
        return;
    case ID_ADD:
        if (code == 0) OpenIgnoreNameWindow();
        return;
    case ID_REMOVE:
        if (code == 0) AskRemoveIgnore();
        return;
    case ID_QUESTION:
        // Ended first for any answer, so that the error message below can disable the window
        // again.
        EndDialog(*this, m_question);
        if (code == 0 && m_dwRemoveId &&
            (!m_services.socket || m_services.socket->SendIgnoreDelete(m_dwRemoveId) == -1))
            ShowMessageBox(FormatGameMessage(1139));
        return;
    case ID_MESSAGE:
        if (code == 0) {
            if (m_message.HasParentOrChild()) m_message.Destroy();
            SetActiveWindow();
        }
        EnableWindow(1);
        return;
    case ID_NAME_WINDOW:
        if (code == 1) TakeIgnoreName();
        if (code == 0) EndDialog(*this, m_nameWindow);
        return;
    // The comment is read only on OK, so its changes need no action.
    case ID_COMMENT: return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

namespace {

template <class Window>
void RegisterCircleWindow(CCommandWindowFactory& factory, const char* windowClass,
                          const SCircleWindowServices& services)
{
    // The services are captured by value, so the registered function does not depend on the
    // caller's object; the pointers inside them must still be valid when a window is made. If
    // Create fails, the unique pointer destroys the window and the caller gets null.
    factory.Register(windowClass, [services](const SCommandWindowInit&) -> std::unique_ptr<ICommandWindow> {
        auto window = std::make_unique<Window>(services);
        if (!window->Create(CDxWindowManager::GetInstance().GetRootWindow())) return nullptr;
        return window;
    });
}

}  // namespace

// The strings are the keys by which the factory is asked for a window, as with windowClass in
// OpenMailWindow, so they have to match those requests exactly.
void RegisterCircleWindows(CCommandWindowFactory& factory, const SCircleWindowServices& services)
{
    RegisterCircleWindow<CChatRoomWindow>(factory, "CChatRoomWindow", services);
    RegisterCircleWindow<CFriendListWindow>(factory, "CFriendListWindow", services);
    RegisterCircleWindow<CStatusSettingWindow>(factory, "CStatusSettingWindow", services);
}
