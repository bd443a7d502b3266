// The chat line store, the main frame's chat window, the chat room manager
// and the system message display, as start-up, the frame and its shortcuts
// use them.
// Placeholder: the chat window, the chat room manager and the system message
// display hold the least behaviour their callers need until the chat
// windows are built.
#pragma once

#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "game/affairs/noticetext.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CChatLineStore {
public:
    enum { LINE_BUFFER_SIZE = 0x6000 };
    // Allocates the line buffer; 0 when out of memory.
    int AllocateLineBuffer();
    // Allocates it again; false when out of memory.
    bool ResetBuffer();
    void ReleaseLines()
    {
        m_buffer.reset();
        m_lines.clear();
    }
    const BYTE* GetBuffer() const { return m_buffer.get(); }
    // The chat filter: only lines of this speaker; empty clears it.
    void SetFilterName(const CString& name) { m_strFilter = name; }
    const CString& GetFilterName() const { return m_strFilter; }
    // Adds one message; 0 and nothing added when its text is empty.
    int AddChatLine(const CNoticeTextPair& line);
    // The messages added, oldest first (until the line buffer lays them out).
    const std::vector<CNoticeTextPair>& GetLines() const { return m_lines; }
    void ClearLines() { m_lines.clear(); }

private:
    std::unique_ptr<BYTE[]> m_buffer;
    CString m_strFilter;
    std::vector<CNoticeTextPair> m_lines;
};
CChatLineStore& GetChatLineStore();

// The chat input window of the main frame.
class CChatWindow {
public:
    // Input modes: 0 and 1 need no target, 2 to 4 the chat rooms 0 to 2,
    // 5 the company, 6 whisper, 7 the GM conversation.
    enum { MODE_COUNT = 8, MODE_WHISPER = 6, MODE_GM = 7 };
    // The window command that starts typing in the input line.
    enum { CMD_BEGIN_INPUT = 12010 };
    // How far collapse shrinks the window, from its bottom edge.
    enum { COLLAPSED_HEIGHT = 160 };

    CChatWindow() = default;
    void Reset();

    // Linked into the window tree and visible.
    void Link(BOOL linked) { m_bLinked = linked; }
    void Show(BOOL visible) { m_bVisible = visible; }
    void Enable(BOOL enabled) { m_bEnabled = enabled; }
    BOOL IsShown() const { return m_bLinked && m_bVisible; }
    BOOL IsLinked() const { return m_bLinked; }
    BOOL IsEnabled() const { return m_bEnabled; }

    // Sets the input mode (0 to 7) and its target; other modes are ignored.
    void SetChatMode(int mode, const CString& target);
    int GetChatMode() const { return m_nMode; }
    const CString& GetTarget() const { return m_strTarget; }
    // When shown: activates the window and focuses its input line.
    void FocusInput();
    // When shown: whisper mode to the name, input focused.
    void StartWhisper(const CString& name);
    // One of the two input lines (text, whisper target) has the focus.
    BOOL IsInputFocused() const { return m_nFocusLine != 0; }
    void KillInputFocus() { m_nFocusLine = 0; }
    // No modal window, shown, not disabled and an input line in use.
    BOOL IsInputActive(BOOL modalShown) const;
    void SetInputInUse(BOOL inUse) { m_bInputInUse = inUse; }
    // Puts text into the input line at the caret.
    void InsertText(const CString& text);
    const CString& GetInputText() const { return m_strInput; }
    // A window command (code, value) sent to the window.
    void OnWindowCommand(UINT id, int code, int value);
    // A wheel turn over the scene scrolls the log; the deltas add up until
    // the log is drawn.
    void OnMouseWheel(int delta) { m_nWheel += delta; }
    int GetWheelTotal() const { return m_nWheel; }

    // Position (screen pixels) of the window's top and bottom edges.
    void SetRect(int top, int bottom)
    {
        m_nTop = top;
        m_nBottom = bottom;
    }
    int GetTop() const { return m_nTop; }
    int GetBottom() const { return m_nBottom; }
    // While not collapsed: keeps the height, moves the top to 160 pixels
    // above the bottom and hides the size button.
    void Collapse();
    // Moves the top back up by the kept height (never above the screen top)
    // and shows the size button.
    void Restore();
    BOOL IsCollapsed() const { return m_bCollapsed; }
    BOOL IsSizeButtonShown() const { return !m_bCollapsed; }

private:
    int m_nWheel = 0;
    BOOL m_bLinked = FALSE;
    BOOL m_bVisible = FALSE;
    BOOL m_bEnabled = TRUE;
    BOOL m_bActive = FALSE;
    BOOL m_bInputInUse = FALSE;
    int m_nMode = 0;
    CString m_strTarget;
    CString m_strInput;
    int m_nFocusLine = 0;  // 0 none, 1 the text line, 2 the whisper target
    int m_nTop = 0, m_nBottom = 0;
    int m_nStoredHeight = 0;
    BOOL m_bCollapsed = FALSE;
};

class CChatRoomMember {
public:
    enum { STATE_ACTIVE = 1, STATE_INVITED = 2 };
    // Roles the server gives: 0 member, 1 owner, 2 a guest (invited).
    enum { ROLE_MEMBER = 0, ROLE_OWNER = 1, ROLE_GUEST = 2 };
    CChatRoomMember(const CString& name, DWORD state, DWORD character = 0)
        : m_strName(name), m_dwState(state), m_dwCharacter(character)
    {}
    DWORD GetState() const { return m_dwState; }
    const CString& GetName() const { return m_strName; }
    // The member's character id.
    DWORD GetCharacter() const { return m_dwCharacter; }
    int GetRole() const { return m_nRole; }
    // A guest counts as invited, the other roles as active.
    void SetRole(int role)
    {
        m_nRole = role;
        m_dwState = role == ROLE_GUEST ? STATE_INVITED : STATE_ACTIVE;
    }

private:
    CString m_strName;
    DWORD m_dwState;
    DWORD m_dwCharacter;
    int m_nRole = ROLE_MEMBER;
};

class CChatRoom {
public:
    CChatRoom(DWORD id, const CString& name) : m_dwId(id), m_strName(name) {}
    DWORD GetId() const { return m_dwId; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    void AddMember(const CString& name, DWORD state, DWORD character = 0)
    {
        m_members.emplace_back(name, state, character);
    }
    // A member of a character and role; FALSE when the character is listed.
    BOOL AddMemberWithRole(DWORD character, const CString& name, int role);
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    const CChatRoomMember& GetMemberAt(int index) const { return m_members[static_cast<size_t>(index)]; }
    // 1 and the first member of that name, else 0 and null.
    int FindMemberByName(const CString& name, const CChatRoomMember** member) const;
    // The member of a character (null none).
    CChatRoomMember* FindMemberById(DWORD character);
    void RemoveMember(DWORD character);
    // The owner's character id (0 none).
    DWORD GetOwner() const { return m_dwOwner; }
    void SetOwner(DWORD character) { m_dwOwner = character; }

private:
    DWORD m_dwId;
    DWORD m_dwOwner = 0;
    CString m_strName;
    std::vector<CChatRoomMember> m_members;
};

// Names of players who whispered to the player, newest first, with a cursor
// that the whisper shortcuts cycle through.
class CRecentNameList {
public:
    void AddName(const CString& name);
    int GetCount() const { return static_cast<int>(m_names.size()); }
    // The newest name; empty when the list is empty.
    CString GetNewestName() const { return m_names.empty() ? CString() : m_names.front(); }
    void ResetCursor() { m_nCursor = 0; }
    // The name at the cursor (empty when the list is empty); the cursor then
    // moves to the next name, from the last back to the first.
    CString CycleName(int);

private:
    std::vector<CString> m_names;
    int m_nCursor = 0;
};

class CChatRoomManager {
public:
    enum { RECENT_LIST_COUNT = 3 };
    // The room slots: the chat window's modes 2 to 4 address them.
    enum { ROOM_SLOTS = 3 };
    // Appends a room (the server's order); the returned room stays valid
    // until it is removed. Null when a room has the id or every slot is
    // taken.
    CChatRoom* AddRoom(DWORD id, const CString& name);
    // The slot (list position) of a room, -1 when not held.
    int FindSlot(DWORD id) const;
    CChatRoom* FindRoom(DWORD id);
    void RemoveRoom(DWORD id);
    void Clear();
    int FindRoomById(DWORD id, const CChatRoom** room) const;
    // The first room in list order with that name.
    int FindRoomByName(const CString& name, const CChatRoom** room) const;
    // The room id at a 0-based position; 0 out of range.
    DWORD GetRoomIdAt(int position) const;
    // Recent-name list 0 to 2 (null otherwise).
    CRecentNameList* GetRecentNameList(int index = 0);

private:
    std::vector<std::unique_ptr<CChatRoom>> m_rooms;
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
    CChatLineStore& GetLineStore() { return m_lines; }
    CChatRoomManager& GetRoomManager() { return m_rooms; }
    CSystemMessageDisplay& GetSystemMessages() { return m_system; }

private:
    CChatLineStore m_lines;
    CChatRoomManager m_rooms;
    CSystemMessageDisplay m_system;
};
