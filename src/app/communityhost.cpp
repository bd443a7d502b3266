/*
 * Carries out the community code's requests on the chat rooms, the chat window and the notices of
 * the running client. Rooms are named by id and looked up in the room manager on each call, so no
 * room pointer is held here between calls. An unknown room gives an empty, zero or FALSE answer,
 * and changes to it are dropped. Members go in and out as plain records, while the room and member
 * objects built from them are handed over to the manager and the room.
 */
#include "app/communityhost.h"

#include <memory>

#include "app/mainframe.h"
#include "community/chatservices.h"
#include "data/formatmsg.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commanddeliveries.h"
#include "hud/hudmanagers.h"
#include "scenes/warningqueue.h"

namespace {

CChatRoom* Room(DWORD roomId)
{
    // The lookup's own result is not used, so the pointer has to start as null: that is what tells
    // the callers that the room was not found.
    CChatRoom* room = nullptr;
    GetChatRoomManager().FindRoomById(roomId, &room);
    return room;
}

// The member's state travels as the record's role; SetMemberRole writes a role back through
// SetState. The values are given by position, so they depend on the record's field order.
SChatRoomMember ToMember(const CChatRoomMember& m) { return {m.GetCharacter(), m.GetName(), m.GetState()}; }

}  // namespace

int CAppCommunityHost::FindRoomSlot(DWORD roomId) { return GetChatRoomManager().GetSlotOfRoom(roomId); }

CString CAppCommunityHost::GetRoomName(DWORD roomId)
{
    const CChatRoom* room = Room(roomId);
    return room ? room->GetName() : CString();
}

void CAppCommunityHost::RefreshFleetPanel() { GetOperationManager().SendPartCommand(PARTS_FLEET, 0, 0); }

void CAppCommunityHost::SetRoomName(DWORD roomId, const CString& name)
{
    if (CChatRoom* room = Room(roomId)) room->SetName(name);
}

void CAppCommunityHost::SetRoomOwner(DWORD roomId, DWORD owner)
{
    if (CChatRoom* room = Room(roomId)) room->SetOwner(owner);
}

int CAppCommunityHost::GetMemberCount(DWORD roomId)
{
    const CChatRoom* room = Room(roomId);
    return room ? room->GetMemberCount() : 0;
}

// A caller that only wants to know whether the member exists may pass null for the record. On
// FALSE the record is left untouched.
BOOL CAppCommunityHost::FindMember(DWORD roomId, DWORD id, SChatRoomMember* out)
{
    CChatRoom* room = Room(roomId);
    CChatRoomMember* member = nullptr;
    if (!room || !room->FindMember(id, &member)) return FALSE;
    if (out) *out = ToMember(*member);
    return TRUE;
}

BOOL CAppCommunityHost::FindMemberByName(DWORD roomId, const CString& name, SChatRoomMember* out)
{
    const CChatRoom* room = Room(roomId);
    CChatRoomMember* member = nullptr;
    if (!room || !room->FindMemberByName(name, &member) || !member) return FALSE;
    if (out) *out = ToMember(*member);
    return TRUE;
}

// FALSE stands both for an unknown room and for a member the room did not accept.
BOOL CAppCommunityHost::AddMember(DWORD roomId, const SChatRoomMember& member)
{
    CChatRoom* room = Room(roomId);
    return room && room->AddMember(std::make_unique<CChatRoomMember>(member.id, member.name, member.role)) ? TRUE
                                                                                                           : FALSE;
}

void CAppCommunityHost::RemoveMember(DWORD roomId, DWORD id)
{
    if (CChatRoom* room = Room(roomId)) room->RemoveMember(id);
}

void CAppCommunityHost::SetMemberRole(DWORD roomId, DWORD id, int role)
{
    CChatRoom* room = Room(roomId);
    CChatRoomMember* member = nullptr;
    if (room && room->FindMember(id, &member)) member->SetState(role);
}

// The room gets its owner and members before the manager receives it, so it is never listed half
// filled. The result speaks only for the manager taking the room, not for the single members.
BOOL CAppCommunityHost::AddRoom(DWORD roomId, const CString& name, DWORD owner,
                                const std::vector<SChatRoomMember>& members)
{
    auto room = std::make_unique<CChatRoom>(roomId, name);
    room->SetOwner(owner);
    for (const SChatRoomMember& member : members)
        room->AddMember(std::make_unique<CChatRoomMember>(member.id, member.name, member.role));
    // The move gives up ownership, so the local pointer must not be used after this call.
    return GetChatRoomManager().AddRoom(std::move(room)) ? TRUE : FALSE;
}

void CAppCommunityHost::RemoveRoom(DWORD roomId) { GetChatRoomManager().RemoveRoom(roomId); }

void CAppCommunityHost::AddRecentName(int list, const CString& name)
{
    // A list number for which the manager has no list is ignored.
    if (CRecentNameList* names = GetChatRoomManager().GetRecentNameList(list)) names->AddHead(name);
}

void CAppCommunityHost::RefreshRoomWindow()
{
    // Counted before the controller is told, so the number stands for refreshes asked for,
    // whatever the controller does with them.
    ++m_nRoomWindowRefreshes;
    if (ICommandDeliveries* controller = &CommandDeliveries()) controller->RefreshChatRoom({});
}

// -1 means that there is no frame or no chat window, so callers must test for it before using the
// answer as a mode.
int CAppCommunityHost::GetChatWindowMode()
{
    CMainFrame* frame = GetMainFrame();
    CChatWindow* chat = frame ? frame->GetChatWindow() : nullptr;
    return chat ? chat->GetChatMode() : -1;
}

// The mode goes straight to the chat window, without the availability test that
// CMainFrame::SetChatRoomMode makes first; the caller chooses both the mode and its target.
void CAppCommunityHost::SetChatWindowMode(int mode, const CString& target)
{
    CMainFrame* frame = GetMainFrame();
    if (CChatWindow* chat = frame ? frame->GetChatWindow() : nullptr) chat->SetChatMode(mode, target);
}

BOOL CAppCommunityHost::HasMainFrame() { return GetMainFrame() ? TRUE : FALSE; }

BOOL CAppCommunityHost::IsMainSceneCurrent()
{
    CMainFrame* frame = GetMainFrame();
    return frame && frame->GetMainScene() ? TRUE : FALSE;
}

void CAppCommunityHost::PlaySound(int sound) { GetAffairStack().GetCues().PlaySoundEffect(sound, 0); }

// The error notice is a fatal warning, as the user notices' are.
void CAppCommunityHost::ShowErrorNotice(int messageId)
{
    GetWarningQueue().PostFatalWarning(FormatGameMessage(DWORD(messageId)));
}

void CAppCommunityHost::OnServerAnswer(SHORT kind, LONG value)
{
    // An answer that arrives while there is no event manager is dropped, not kept for later.
    if (CEventManager* events = m_events) events->OnServerAnswer(kind, value);
}
