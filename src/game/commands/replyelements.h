// Pending invitations: a trade, a party, a chat room or a friendship that
// another player offered and the player has not answered yet. The command
// controller keeps them in order of arrival and shows them as the reply
// button.
#pragma once

#include <cstring>

#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CRySocket;

class CReplyElement {
public:
    enum { PAYLOAD_SIZE = 128 };
    // Types 1 trade, 2 and 3 party, 4 chat room, 5 friend.
    enum { TYPE_TRADE = 1, TYPE_PARTY_INVITE = 2, TYPE_PARTY_APPLY = 3, TYPE_ROOM = 4, TYPE_FRIEND = 5 };

    CReplyElement() = default;
    CReplyElement(const CReplyElement&) = default;
    CReplyElement& operator=(const CReplyElement&) = default;

    // The invitation value that accept and decline send back.
    DWORD GetValue() const
    {
        DWORD value;
        std::memcpy(&value, m_payload, sizeof value);
        return value;
    }
    // The target id the removals compare (0 unless the target is a character).
    DWORD GetCharacterId() const { return m_target.kind == 0 ? m_target.id : 0; }

    // The element's texts by type (empty outside 1 to 5).
    static CString MenuText(DWORD type, const CString& name);
    static CString QuestionText(DWORD type, const CString& name);
    static CString NoticeText(DWORD type, const CString& name);
    // The accept or decline request of the element's type: the serial, -1
    // when nothing was sent (no socket, or a type without requests).
    int SendAnswer(CRySocket* socket, BOOL accept) const;

    DWORD m_dwKey = 0;
    DWORD m_dwType = 6;
    float m_fAge = 0.0f;
    struct {
        DWORD kind = 2;
        DWORD id = 0;
    } m_target;
    CString m_strName;
    CString m_strMenuText;
    CString m_strQuestionText;
    BYTE m_payload[PAYLOAD_SIZE] = {};
};

class CReplyElementList : public CList<CReplyElement> {
public:
    enum { MAX_PENDING = 8, EXPIRY_SECONDS = 180 };

    CReplyElementList() : CList<CReplyElement>(10) {}

    // The next key: 1 to 65535, then 1 again.
    DWORD NextKey();
    void AddElement(const CReplyElement& element) { AddTail(element); }
    BOOL FindByKey(DWORD key, CReplyElement& out) const;
    BOOL RemoveByKey(DWORD key);
    BOOL RemoveHeadElement(CReplyElement& out);
    // Above eight pending: declines the oldest until seven remain. The count
    // declined.
    int Trim(CRySocket* socket);
    // Ages every element; those reaching 180 seconds are declined and
    // removed. The count removed.
    int Tick(float elapsedSeconds, CRySocket* socket);

private:
    DWORD m_dwNextKey = 1;
};
