// The application's side of the chat, room, party and friend handlers: the
// chat room manager's rooms, the main frame's chat window and the fleet
// panel. No emotion has a text, so emotion lines are dropped: none of the
// data files the client reads holds the emotion text table (the static
// tables' emotion records carry the posture and the action code only); this
// is the one place to change should one come.
#pragma once

#include "game/routing/communityhost.h"
#include "game/routing/servicerouting.h"

class CRyOnlineApp;

class CAppCommunityHost : public ICommunityHost, public IEventScriptAnswers {
public:
    explicit CAppCommunityHost(CRyOnlineApp& app) : m_app(app) {}

    int FindRoomSlot(DWORD roomId) override;
    CString GetRoomName(DWORD roomId) override;
    void SetRoomName(DWORD roomId, const CString& name) override;
    void SetRoomOwner(DWORD roomId, DWORD owner) override;
    int GetMemberCount(DWORD roomId) override;
    BOOL FindMember(DWORD roomId, DWORD id, SChatRoomMember* out) override;
    BOOL FindMemberByName(DWORD roomId, const CString& name, SChatRoomMember* out) override;
    BOOL AddMember(DWORD roomId, const SChatRoomMember& member) override;
    void RemoveMember(DWORD roomId, DWORD id) override;
    void SetMemberRole(DWORD roomId, DWORD id, int role) override;
    BOOL AddRoom(DWORD roomId, const CString& name, DWORD owner, const std::vector<SChatRoomMember>& members) override;
    void RemoveRoom(DWORD roomId) override;
    void AddRecentName(int list, const CString& name) override;

    // The open chat room window shows the rooms again.
    void RefreshRoomWindow() override;
    int GetChatWindowMode() override;
    void SetChatWindowMode(int mode, const CString& target) override;
    BOOL HasMainFrame() override;
    BOOL IsMainSceneCurrent() override;
    // No data file the client reads holds the emotion text table: a
    // received emotion line finds no text.
    BOOL FindEmotionText(DWORD, LONG&) override { return FALSE; }
    // The fleet panel rebuilds at its next update.
    void RefreshFleetPanel() override;
    void PlaySound(int sound) override;
    void ShowErrorNotice(int messageId) override;
    // To the event manager's least answer entry.
    void OnServerAnswer(SHORT kind, LONG value) override;

    int GetRoomWindowRefreshes() const { return m_nRoomWindowRefreshes; }

private:
    CRyOnlineApp& m_app;
    int m_nRoomWindowRefreshes = 0;
};
