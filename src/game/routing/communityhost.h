// What the chat, room, party, friend, mail and GM handlers need of the
// parts above them: the chat rooms the player belongs to, the main frame's
// chat window and room window, the emotion texts, the fleet panel, the mail
// manager, the running event script and the application's GM mode. The
// application implements it; tests use recorders.
#pragma once

#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

class CMailNotifyObj;

// One member of a chat room: 0 member, 1 owner, 2 guest.
struct SChatRoomMember {
    DWORD id = 0;
    CString name;
    int role = 0;
};

// The chat rooms the player belongs to, in their slots.
class IChatRooms {
public:
    // The room's slot, -1 when not held.
    virtual int FindRoomSlot(DWORD roomId) = 0;
    virtual CString GetRoomName(DWORD roomId) = 0;
    virtual void SetRoomName(DWORD roomId, const CString& name) = 0;
    virtual void SetRoomOwner(DWORD roomId, DWORD owner) = 0;
    virtual int GetMemberCount(DWORD roomId) = 0;
    virtual BOOL FindMember(DWORD roomId, DWORD id, SChatRoomMember* out) = 0;
    virtual BOOL FindMemberByName(DWORD roomId, const CString& name, SChatRoomMember* out) = 0;
    // FALSE when the room is not held or the character is listed.
    virtual BOOL AddMember(DWORD roomId, const SChatRoomMember& member) = 0;
    virtual void RemoveMember(DWORD roomId, DWORD id) = 0;
    virtual void SetMemberRole(DWORD roomId, DWORD id, int role) = 0;
    // FALSE when a room has the id or no slot is free; nothing is kept then.
    virtual BOOL AddRoom(DWORD roomId, const CString& name, DWORD owner,
                         const std::vector<SChatRoomMember>& members) = 0;
    virtual void RemoveRoom(DWORD roomId) = 0;
    // Recent-name list 0 to 2.
    virtual void AddRecentName(int list, const CString& name) = 0;

protected:
    ~IChatRooms() = default;
};

class ICommunityHost : public IChatRooms {
public:
    // The chat room window (30104) shows the rooms again.
    virtual void RefreshRoomWindow() = 0;
    // The main frame's chat window mode, -1 without a main frame.
    virtual int GetChatWindowMode() = 0;
    virtual void SetChatWindowMode(int mode, const CString& target) = 0;
    virtual BOOL HasMainFrame() = 0;
    virtual BOOL IsMainSceneCurrent() = 0;
    // The emotion text entry's message base; FALSE when there is none.
    virtual BOOL FindEmotionText(DWORD emotionId, LONG& base) = 0;
    virtual void RefreshFleetPanel() = 0;
    virtual void PlaySound(int sound) = 0;
    virtual void ShowErrorNotice(int messageId) = 0;

protected:
    ~ICommunityHost() = default;
};
