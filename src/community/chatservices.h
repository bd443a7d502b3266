// The chat line store, the chat room manager and the system message
// display, as start-up, the frame and its shortcuts use them; the main
// frame's chat window (community/chatwindow.h) works over them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "data/gamecoresteps.h"
#include "engine3d/device/device.h"
#include "community/chatlinestore.h"
#include "community/chatwindow.h"
#include "game/affairs/noticetext.h"
#include "mfc/string.h"
#include "win32/windef.h"

// One member of a chat room: a character, its name and its standing.
class CChatRoomMember {
public:
    enum { STATE_NONE = -1, STATE_MEMBER = 0, STATE_OWNER = 1, STATE_INVITED = 2 };
    CChatRoomMember() = default;
    CChatRoomMember(DWORD character, const CString& name, int state)
        : m_dwCharacter(character), m_strName(name), m_nState(state)
    {}
    DWORD GetCharacter() const { return m_dwCharacter; }
    void SetCharacter(DWORD character) { m_dwCharacter = character; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    BOOL IsOwner() const { return m_nState == STATE_OWNER; }
    BOOL IsMember() const { return m_nState == STATE_MEMBER; }
    // Character 0, no name, state not set.
    void Clear() { *this = CChatRoomMember(); }

private:
    DWORD m_dwCharacter = 0;
    CString m_strName;
    int m_nState = STATE_NONE;
};

// A chat room the player takes part in; its members are unique by
// character and owned by the room.
class CChatRoom {
public:
    CChatRoom() = default;
    CChatRoom(DWORD id, const CString& name) : m_dwId(id), m_strName(name) {}
    DWORD GetId() const { return m_dwId; }
    void SetId(DWORD id) { m_dwId = id; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    DWORD GetOwner() const { return m_dwOwner; }
    void SetOwner(DWORD character) { m_dwOwner = character; }

    // 1 and the member, else 0 and null.
    int FindMember(DWORD character, CChatRoomMember** member = nullptr) const;
    int FindMemberByName(const CString& name, CChatRoomMember** member = nullptr) const;
    // Appends the member (1); 0 and the new entry dropped when its character
    // is already a member.
    int AddMember(std::unique_ptr<CChatRoomMember> member);
    void RemoveMember(DWORD character);
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    // The member at 0..count-1 (null outside).
    CChatRoomMember* GetMemberAt(int index) const;
    // The character at 0..count-1, 0 outside.
    DWORD GetMemberCharacterAt(int index) const;
    int IndexOfMember(DWORD character) const;
    // Id 0, no name, owner 0, no members.
    void Clear();

private:
    DWORD m_dwId = 0;
    CString m_strName;
    std::vector<std::unique_ptr<CChatRoomMember>> m_members;
    DWORD m_dwOwner = 0;
};

// Names remembered for the chat input, newest first, with a cursor that
// cycles through them; the cursor may stand on no name.
class CRecentNameList {
public:
    // maximum -1: no limit.
    explicit CRecentNameList(int maximum = -1, BOOL allowDuplicates = FALSE)
        : m_nMaximum(maximum), m_bAllowDuplicates(allowDuplicates)
    {}
    // Empty names are ignored; without duplicates a known name keeps its
    // place; over the maximum the oldest goes.
    void AddHead(const CString& name);
    // n + 1 steps towards older names; a walk that ends on no name gives the
    // newest. Empty list: empty text.
    CString CycleName(int n);
    // The same towards newer names; ending on no name gives the oldest.
    CString CyclePrev(int n);
    void ResetCursor() { m_nCursor = -1; }
    int GetCount() const { return static_cast<int>(m_names.size()); }
    BOOL Contains(const CString& name) const;
    void Clear()
    {
        m_names.clear();
        m_nCursor = -1;
    }
    // The name at 0 (newest) .. count-1; empty outside.
    CString GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_names[static_cast<size_t>(index)] : CString();
    }

private:
    std::vector<CString> m_names;
    int m_nMaximum;
    BOOL m_bAllowDuplicates;
    int m_nCursor = -1;  // -1: no name
};

// The three chat-room slots (the chat window's room tabs and modes 2 to 4)
// and the four recent-name lists of the chat input.
class CChatRoomManager {
public:
    enum { SLOT_COUNT = 3, RECENT_LIST_COUNT = 4 };
    CChatRoomManager();

    // The room goes into the lowest free slot (1); 0 and the room dropped
    // when its id is held or every slot is taken.
    int AddRoom(std::unique_ptr<CChatRoom> room);
    // The room leaves its slot; the others keep theirs.
    void RemoveRoom(DWORD id);
    int FindRoomById(DWORD id, CChatRoom** room = nullptr) const;
    int FindRoomByName(const CString& name, CChatRoom** room = nullptr) const;
    int FindRoomByOwner(DWORD owner, CChatRoom** room = nullptr) const;
    int GetSlotCount() const { return SLOT_COUNT; }
    int GetRoomCount() const;
    // The room id in slot 0..2; 0 for an empty slot or another index.
    DWORD GetRoomIdAt(int slot) const;
    // The room in slot 0..2 (null none).
    CChatRoom* GetRoomAt(int slot) const;
    int GetSlotOfRoom(DWORD id) const;
    // No rooms, the four lists empty.
    void Clear();

    // 1: players who whispered to the player; 2: whom the player whispered
    // to; 3: speakers of say and shout lines; 4: the typed lines.
    CRecentNameList* GetRecentNameList(int index = 0)
    {
        return index >= 0 && index < RECENT_LIST_COUNT ? &m_recent[index] : nullptr;
    }
    CRecentNameList* GetRecentNameList2() { return &m_recent[1]; }
    CRecentNameList* GetRecentNameList3() { return &m_recent[2]; }
    CRecentNameList* GetRecentNameList4() { return &m_recent[3]; }

private:
    std::unique_ptr<CChatRoom> m_slots[SLOT_COUNT];
    CRecentNameList m_recent[RECENT_LIST_COUNT];
};
CChatRoomManager& GetChatRoomManager();

// The system message display: lines the game reports to the player.
// Each line keeps the colour it was given (-1 the default colour).
class CSystemMessageDisplay {
public:
    void Draw(C3DDevice&) {}
    void AddLine(const CString& text, int colour = -1)
    {
        m_lines.push_back(text);
        m_colours.push_back(colour);
    }
    const std::vector<CString>& GetLines() const { return m_lines; }
    const std::vector<int>& GetLineColours() const { return m_colours; }
    void Clear()
    {
        m_lines.clear();
        m_colours.clear();
    }

private:
    std::vector<CString> m_lines;
    std::vector<int> m_colours;
};
CSystemMessageDisplay& GetSystemMessageDisplay();

// The chat services of the running client: the line store, the room
// manager and the system message display the accessors above answer. The
// application owns one for its life; the newest one alive is the current one
// (common/currentcontext.h), and with none a default serves, so a test's
// application starts with empty rooms and lines.
class CChatServices : public CCurrentContext<CChatServices> {
public:
    CChatServices() = default;
    // Registers the rooms', the lines' and the chat window's steps in the
    // game core's reset and unload.
    explicit CChatServices(CGameCoreSteps& steps);
    CChatLineStore& GetLineStore() { return m_lines; }
    CChatRoomManager& GetRoomManager() { return m_rooms; }
    CSystemMessageDisplay& GetSystemMessages() { return m_system; }

    // Where the chat window on the screen is found (null: none is open).
    void SetWindowFinder(std::function<CChatWindow*()> finder) { m_findWindow = std::move(finder); }

private:
    std::function<CChatWindow*()> m_findWindow;
    CChatLineStore m_lines;
    CChatRoomManager m_rooms;
    CSystemMessageDisplay m_system;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
