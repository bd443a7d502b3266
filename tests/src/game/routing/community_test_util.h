// What the chat, room and party handler tests share: the affair fixture
// with message templates for the ids those handlers show, a party, a
// command controller, and a community host that keeps rooms in memory and
// records what it is asked.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../affairs/affair_test_util.h"
#include "game/routing/communityhost.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"

namespace communitytest {

using affairtest::Calls;
using affairtest::Narrow;

// "#<id>(s1,s2,d1,d2)" for the ids of the chat, room and party messages.
inline const CFormatMessageMap& CommunityMessages()
{
    // Each pair is the first and last id of a range, both included. The map is built at the first
    // call and kept until the process ends. The ids from 10005 up are a thousands base plus the
    // text number 5 that the emotion tests register.
    static const CFormatMessageMap* const map = affairtest::MakeShowingMessages({
        {1139, 1139},
        {1184, 1184},
        {2200, 2231},
        {2800, 2813},
        {3218, 3236},
        {4500, 4525},
        {4900, 4900},
        {10005, 10005},
        {11005, 11005},
        {12005, 12005},
        {13005, 13005},
    });
    return *map;
}

// Rooms in slots, as the chat room manager keeps them, and a record of the
// window and panel refreshes.
class RecordingCommunityHost : public ICommunityHost {
public:
    struct Room {
        DWORD id;
        CString name;
        DWORD owner;
        std::vector<SChatRoomMember> members;
    };
    // The index is the slot. Removing a room moves the later ones down, so a slot number holds
    // only until the next removal.
    std::vector<Room> rooms;
    std::map<DWORD, LONG> emotionTexts;
    std::vector<std::string> calls;
    // One list for each list number, 0 to 2; names are appended as they come, repeats included.
    std::vector<CString> recent[3];
    int chatMode = 0;
    BOOL mainFrame = TRUE;
    BOOL mainScene = TRUE;

    // Null for an unknown id. The pointer goes into the vector, so adding or removing a room makes
    // it invalid.
    Room* Find(DWORD id)
    {
        for (Room& r : rooms)
            if (r.id == id) return &r;
        return nullptr;
    }
    SChatRoomMember* FindIn(DWORD roomId, DWORD id)
    {
        Room* r = Find(roomId);
        if (!r) return nullptr;
        for (SChatRoomMember& m : r->members)
            if (m.id == id) return &m;
        return nullptr;
    }
    int FindRoomSlot(DWORD roomId) override
    {
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i].id == roomId) return int(i);
        return -1;
    }
    CString GetRoomName(DWORD roomId) override { return Find(roomId) ? Find(roomId)->name : CString(); }
    void SetRoomName(DWORD roomId, const CString& name) override
    {
        if (Room* r = Find(roomId)) r->name = name;
    }
    void SetRoomOwner(DWORD roomId, DWORD owner) override
    {
        if (Room* r = Find(roomId)) r->owner = owner;
    }
    // An unknown room counts 0, the same as a room without members.
    int GetMemberCount(DWORD roomId) override { return Find(roomId) ? int(Find(roomId)->members.size()) : 0; }
    // Gives a copy, so changing it does not change the room; roles go through SetMemberRole. A
    // null out just asks whether the member is there, and a miss leaves out untouched.
    BOOL FindMember(DWORD roomId, DWORD id, SChatRoomMember* out) override
    {
        SChatRoomMember* m = FindIn(roomId, id);
        if (m && out) *out = *m;
        return m != nullptr;
    }
    BOOL FindMemberByName(DWORD roomId, const CString& name, SChatRoomMember* out) override
    {
        Room* r = Find(roomId);
        if (!r) return FALSE;
        for (SChatRoomMember& m : r->members)
            if (m.name == name) {
                if (out) *out = m;
                return TRUE;
            }
        return FALSE;
    }
    // Refuses an unknown room and an id already present. A refused member keeps the old role, so a
    // handler that wants it reset must call SetMemberRole.
    BOOL AddMember(DWORD roomId, const SChatRoomMember& member) override
    {
        Room* r = Find(roomId);
        if (!r || FindIn(roomId, member.id)) return FALSE;
        r->members.push_back(member);
        return TRUE;
    }
    // The room stays even when its last member goes; closing it takes a separate RemoveRoom.
    void RemoveMember(DWORD roomId, DWORD id) override
    {
        if (Room* r = Find(roomId))
            r->members.erase(std::remove_if(r->members.begin(), r->members.end(),
                                            [id](const SChatRoomMember& m) { return m.id == id; }),
                             r->members.end());
    }
    void SetMemberRole(DWORD roomId, DWORD id, int role) override
    {
        if (SChatRoomMember* m = FindIn(roomId, id)) m->role = role;
    }
    // Holds three rooms at most: with slots 0 to 2 taken, a fourth is refused, as is an id already
    // in use. The refusal lets tests follow what a handler does when no slot is free.
    BOOL AddRoom(DWORD roomId, const CString& name, DWORD owner, const std::vector<SChatRoomMember>& members) override
    {
        if (Find(roomId) || rooms.size() >= 3) return FALSE;
        rooms.push_back({roomId, name, owner, members});
        return TRUE;
    }
    void RemoveRoom(DWORD roomId) override
    {
        rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [roomId](const Room& r) { return r.id == roomId; }),
                    rooms.end());
    }
    void AddRecentName(int list, const CString& name) override { recent[list].push_back(name); }
    void RefreshRoomWindow() override { calls.push_back("room window"); }
    // Without a main frame there is no chat window to ask, which reads as -1.
    int GetChatWindowMode() override { return mainFrame ? chatMode : -1; }
    void SetChatWindowMode(int mode, const CString& target) override
    {
        chatMode = mode;
        calls.push_back("chat mode " + std::to_string(mode) + " " + Narrow(target));
    }
    BOOL HasMainFrame() override { return mainFrame; }
    BOOL IsMainSceneCurrent() override { return mainScene; }
    // With 9 mapped to 5, id 9 sets base to 5; an id without an entry leaves base as it was.
    BOOL FindEmotionText(DWORD id, LONG& base) override
    {
        const auto found = emotionTexts.find(id);
        if (found == emotionTexts.end()) return FALSE;
        base = found->second;
        return TRUE;
    }
    void RefreshFleetPanel() override { calls.push_back("fleet"); }
    void PlaySound(int sound) override { calls.push_back("sound " + std::to_string(sound)); }
    void ShowErrorNotice(int id) override { calls.push_back("error " + std::to_string(id)); }
};

// Common ground for the routing tests: a derived fixture builds its routing on the party, host and
// controller here, which are constructed before it and outlive it. Tests send notices, then read
// the results from Played or from the host's records.
class CommunityFixture : public affairtest::AffairFixture {
protected:
    CommunityFixture() { context.SetGameMessageMap(0, &CommunityMessages()); }
    // The lines and reactions queued so far, played.
    Calls Played()
    {
        // Queued lines show up only once the queue has run; taking the calls without this would
        // miss them and return just the immediate ones, such as balloons.
        stack.ProcessAffairs();
        return Take();
    }
    // The same without the sounds of the display kinds.
    Calls PlayedLines()
    {
        Calls lines;
        for (std::string& call : Played())
            if (call.rfind("SE ", 0) != 0) lines.push_back(call);
        return lines;
    }
    CRyPartyMember Member(DWORD id, const char16_t* name)
    {
        CRyPartyMember m;
        m.m_dwID = id;
        m.m_strName = name;
        return m;
    }

    CRyParty party;
    RecordingCommunityHost host;
    // The socket is null: the tests bring the answers themselves.
    CCommandController controller{nullptr, &core};
};

}  // namespace communitytest
