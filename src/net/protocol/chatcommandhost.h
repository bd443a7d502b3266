// What the game socket's chat command interpreter needs of the game above
// it; CRySocket::IChatCommandHost names it too.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

// What the chat command interpreter needs of the game above it: the command
// target, the recent whisper senders, the player's own character, the
// emotion table, the chat rooms, the chat line store and the chat display.
// The application implements it and registers it with
// CRySocket::SetChatCommandHost; without one nothing is known (no target, no
// rooms, no own character) and nothing is shown.
class IChatCommandHost {
public:
    // Colours of system chat lines.
    enum { COLOUR_DEFAULT = -1, COLOUR_NOTICE = 2 };

    // Name of the command controller's current target character; empty when
    // there is none.
    virtual CString GetTargetName() = 0;
    // Newest name of the players who whispered to the player; empty when none.
    virtual CString GetRecentWhisperName() = 0;

    // The player's own character: whether it exists, its name, its company
    // membership value (0: in no company), and its action code.
    virtual BOOL HasOwnCharacter() = 0;
    virtual CString GetOwnName() = 0;
    virtual LONG GetOwnCompanyValue() = 0;
    virtual void SetOwnActionCode(int code) = 0;
    // The two 16-bit values of the game core's emotion record with that id
    // (the first below 61 for postures, the second the action code); FALSE
    // when the table has no such record.
    virtual BOOL FindEmotion(DWORD id, WORD& first, WORD& second) = 0;

    // Chat rooms of the chat room manager, in list order: the id at a 0-based
    // position (0 out of range), the first room of a name (0 none), a room's
    // name, whether a name is the room owner's.
    virtual LONG GetRoomIdAt(int index) = 0;
    virtual LONG FindRoomByName(const CString& name) = 0;
    virtual CString GetRoomName(LONG roomId) = 0;
    virtual BOOL IsRoomOwner(LONG roomId, const CString& name) = 0;
    // State of the member of that name (0 member, 1 owner, 2 invited), -1 when the
    // room does not list it; the same for the player.
    virtual int GetRoomMemberState(LONG roomId, const CString& name) = 0;
    virtual int GetRoomOwnState(LONG roomId) = 0;

    // The chat line store's filter name (empty clears it).
    virtual void SetChatFilterName(const CString& name) = 0;
    // Shows a system line in the chat window.
    virtual void ShowSystemLine(const CString& text, int colour) = 0;

protected:
    ~IChatCommandHost() = default;
};
