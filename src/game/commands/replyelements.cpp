/*
 * Answers, ages and limits the player's pending invitations. An element's type picks its three
 * game texts and the request that accepts or declines it, and the first DWORD of its payload is
 * the value sent back. The list is in order of arrival, so its head is the oldest; Trim and Tick
 * decline an element towards the server before they drop it.
 */
#include "game/commands/replyelements.h"

#include "data/formatmsg.h"
#include "net/protocol/rysocket.h"

namespace {

struct SReplyTexts {
    int menu, question, notice;
};
// Rows are indexed by type - 1 and hold menu, question and notice: the question of type 1 is
// message 2505.
constexpr SReplyTexts kTexts[5] = {
    {2515, 2505, 2510}, {2512, 2502, 2507}, {2514, 2504, 2509}, {2511, 2501, 2506}, {2513, 2503, 2508},
};

CString TextOf(DWORD type, const CString& name, int SReplyTexts::*which)
{
    // Keeps the index inside the table; a default element has type 6 and so gets an empty text.
    if (type < 1 || type > 5) return CString();
    const CParamString param(name);
    return CString(FormatGameMessage(DWORD(kTexts[type - 1].*which), &param));
}

}  // namespace

CString CReplyElement::MenuText(DWORD type, const CString& name) { return TextOf(type, name, &SReplyTexts::menu); }
CString CReplyElement::QuestionText(DWORD type, const CString& name)
{
    return TextOf(type, name, &SReplyTexts::question);
}
CString CReplyElement::NoticeText(DWORD type, const CString& name) { return TextOf(type, name, &SReplyTexts::notice); }

int CReplyElement::SendAnswer(CRySocket* socket, BOOL accept) const
{
    if (!socket) return -1;
    const DWORD value = GetValue();
    switch (m_dwType) {
    case TYPE_TRADE: return accept ? socket->SendTradeAccept(value) : socket->SendTradeRefuse(value);
    case TYPE_PARTY_INVITE: return accept ? socket->SendParty10(value) : socket->SendParty7(value);
    case TYPE_PARTY_APPLY: return accept ? socket->SendParty9(value) : socket->SendParty4(value);
    case TYPE_ROOM: return socket->SendRoomInviteAnswer(LONG(value), accept);
    case TYPE_FRIEND: return accept ? socket->SendFriendInviteAccept(value) : socket->SendFriendInviteDecline(value);
    default: return -1;
    }
}

DWORD CReplyElementList::NextKey()
{
    const DWORD key = m_dwNextKey;
    // 65535 is still handed out and 1 follows it, so 0 is never a key.
    m_dwNextKey = key >= 65535 ? 1 : key + 1;
    return key;
}

BOOL CReplyElementList::FindByKey(DWORD key, CReplyElement& out) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CReplyElement& element = GetNext(pos);
        if (element.m_dwKey == key) {
            out = element;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CReplyElementList::RemoveByKey(DWORD key)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        // GetNext moves pos on before the removal, so the walk does not step from a deleted node.
        POSITION at = pos;
        if (GetNext(pos).m_dwKey == key) {
            RemoveAt(at);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CReplyElementList::RemoveHeadElement(CReplyElement& out)
{
    if (IsEmpty()) return FALSE;
    out = RemoveHead();
    return TRUE;
}

int CReplyElementList::Trim(CRySocket* socket)
{
    if (GetCount() <= MAX_PENDING) return 0;
    int declined = 0;
    CReplyElement oldest;
    // Starts only above eight but runs down to seven: with nine pending, two are declined, which
    // leaves room for the next arrival.
    while (GetCount() >= MAX_PENDING && RemoveHeadElement(oldest)) {
        // The result is ignored: without a socket nothing is sent, yet the element is gone and
        // counted.
        oldest.SendAnswer(socket, FALSE);
        ++declined;
    }
    return declined;
}

int CReplyElementList::Tick(float elapsedSeconds, CRySocket* socket)
{
    int removed = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION at = pos;
        CReplyElement& element = GetNext(pos);
        element.m_fAge += elapsedSeconds;
        if (element.m_fAge >= float(EXPIRY_SECONDS)) {
            // Must come before RemoveAt, which ends the life of the element this reference names.
            element.SendAnswer(socket, FALSE);
            RemoveAt(at);
            ++removed;
        }
    }
    return removed;
}
