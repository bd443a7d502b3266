// Player-to-player trade (16) and its notifications (108).
#include "net/protocol/notify_trade.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

// Packs the outgoing player trade requests and decodes their answers and the trade notices. Most
// builders return the serial of the request, while subtypes 6, 7 and 8 return 1 or 0. ReceiveTrade
// raises an OK or failed event from the result in the answer, and ReceiveTradeNotify uses the OK
// event for what it hands on. Item lists are parsed from the raw buffer by ReadItems, which then
// moves the reader forward, so reader and raw data must describe the same message. Decoded objects
// are locals and live until the handler returns.
constexpr BYTE kTrade = 16;
constexpr BYTE kTradeNotice = 108;
constexpr int kSmallBuffer = 16;
constexpr int kListBuffer = 2048;
constexpr int kNameCap = 63;

// count item records at the reader's position; the reader moves past them
// or takes the item reader's failure.
bool ReadItems(CMsgReader& in, const BYTE* data, int length, SItemRecord* records, int count)
{
    // The position is used for pointer arithmetic next, so a reader that has already failed must
    // stop here.
    if (!in.Ok()) return false;
    // The item reader answers the number of bytes it used, or a negative error that is passed into
    // the message reader so that in.Error() reports it.
    const int used = ReadItemRecordList(data + in.Position(), length - in.Position(), records, count);
    if (used < 0) {
        in.Fail(used);
        return false;
    }
    // Without this step the next list would be parsed from the start of this one.
    return in.Skip(used);
}

// Three count bytes, then that many item records for each list; a count
// above its list's room is a malformed message.
bool ReadContents(CMsgReader& in, const BYTE* data, int length, STradeContents& c)
{
    int k1 = 0, k2 = 0, k3 = 0;
    in.Count8(k1, TRADE_LIST1, -2);
    in.Count8(k2, TRADE_LIST2, -2);
    if (!in.Count8(k3, TRADE_LIST3, -2)) return false;
    c.m_byCount[0] = BYTE(k1);
    c.m_byCount[1] = BYTE(k2);
    c.m_byCount[2] = BYTE(k3);
    // The three lists follow one another on the wire, so their order is fixed, and the && chain
    // stops at the first one that fails.
    return ReadItems(in, data, length, c.m_list1, k1) && ReadItems(in, data, length, c.m_list2, k2) &&
           ReadItems(in, data, length, c.m_list3, k3);
}

bool ReadSide(CMsgReader& in, STradeState::SSide& side)
{
    int n = 0;
    in.Long(side.m_nValue);
    for (WORD& w : side.m_wValue) in.Word(w);
    for (BYTE& b : side.m_byValue) in.Byte(b);
    // The bound keeps the loop inside m_entries. A failure in the fields before it also ends here.
    if (!in.Count8(n, TRADE_SIDE_ENTRIES, -2)) return false;
    side.m_byCount = BYTE(n);
    for (int i = 0; i < n; ++i) {
        in.Long(side.m_entries[i].m_nValue);
        in.Word(side.m_entries[i].m_wValue);
    }
    return in.Ok();
}

// The low byte of a 16-bit count; above room it is a malformed message.
bool ReadLowByteCount(CMsgReader& in, int& count, int room)
{
    WORD v = 0;
    if (!in.Word(v)) return false;
    // The upper byte is ignored before the room check: 0x0103 counts as 3.
    count = v & 0xFF;
    if (count > room) {
        in.Fail(-2);
        return false;
    }
    return true;
}

// Sends a short request and answers its serial, -1 on refusal or 0 when packing fails. The 16
// bytes hold the four-byte head plus up to 12 bytes of fields.
template <class Fields>
int SendTradeMessage(CRySocket& sock, BYTE subtype, Fields&& fields)
{
    return sendrequest::SendSerial<kSmallBuffer>(sock, kTrade, subtype, 0, fields);
}

bool WriteTriples(CMsgWriter& out, const DWORD* values, int count)
{
    // count is in groups of three, so values must hold 3 * count numbers: a count of 2 writes six.
    for (int i = 0; i < 3 * count; ++i) out.Dword(values[i]);
    return out.Ok();
}

}  // namespace

int CRySocket::SendTradeRequest(DWORD targetID)
{
    return SendTradeMessage(*this, 1, [&](CMsgWriter& out, SHORT) { return out.Dword(targetID); });
}

int CRySocket::SendTradeAccept(DWORD requesterID)
{
    // ReceiveTrade drops the answer to subtype 3 without calling Notify, so this serial does not
    // come back in an event from there.
    return SendTradeMessage(*this, 3, [&](CMsgWriter& out, SHORT) { return out.Dword(requesterID); });
}

int CRySocket::SendTradeRefuse(DWORD requesterID)
{
    return SendTradeMessage(*this, 5, [&](CMsgWriter& out, SHORT) { return out.Dword(requesterID); });
}

int CRySocket::SendTradeAction(int subtype)
{
    const auto none = [](CMsgWriter&, SHORT) { return true; };
    // The return value depends on the subtype: 2 answers the serial or -1, while 7 and 8 answer 1
    // or 0. A plain nonzero test would therefore take a refused 2 for a success. Other subtypes
    // answer 0 and use up no serial.
    if (subtype == 2) return SendTradeMessage(*this, 2, none);
    if (subtype == 7 || subtype == 8)
        return sendrequest::SendResult<kSmallBuffer>(*this, kTrade, BYTE(subtype), 0, none);
    return 0;
}

int CRySocket::SendTradeContents(const DWORD* list1, int count1, const DWORD* list2, int count2, const DWORD* list3,
                                 int count3)
{
    return sendrequest::SendSerial<kListBuffer>(*this, kTrade, 4, 0, [&](CMsgWriter& out, SHORT) {
        const int counts[3] = {count1, count2, count3};
        const DWORD* lists[3] = {list1, list2, list3};
        // A null list is accepted as long as its count is 0. A violation answers 0, but the serial
        // has already been taken.
        for (int i = 0; i < 3; ++i)
            if (counts[i] < 0 || counts[i] > 255 || (counts[i] > 0 && !lists[i])) return false;
        out.Byte(count1);
        out.Byte(count2);
        out.Byte(count3);
        // The three counts come before any list. Entries of the first two lists take 12 bytes and
        // those of the third take 4, so passing the range check does not mean the request fits:
        // 255 triples need 3060 bytes against a buffer of 2048.
        WriteTriples(out, list1, count1);
        WriteTriples(out, list2, count2);
        for (int i = 0; i < count3; ++i) out.Dword(list3[i]);
        return out.Ok();
    });
}

int CRySocket::SendTradeOffer(DWORD value, const WORD* values, const BYTE* bytes, int n,
                              const STradeOfferEntry* entries, int m)
{
    return sendrequest::SendResult<kListBuffer>(*this, kTrade, 6, 0, [&](CMsgWriter& out, SHORT) {
        // values must be present because four of them are always written; bytes and entries may be
        // null when their counts are 0.
        if (!values || n < 0 || n > 255 || m < 0 || m > 255 || (n > 0 && !bytes) || (m > 0 && !entries)) return false;
        out.Dword(value);
        for (int i = 0; i < 4; ++i) out.Word(values[i]);
        out.Byte(n);
        for (int i = 0; i < n; ++i) out.Byte(bytes[i]);
        out.Byte(m);
        for (int i = 0; i < m; ++i) {
            // Entries are written field by field, 14 bytes apiece, because the struct in memory
            // also has padding. With n = 2 and m = 3 the message is 4 + 4 + 8 + 1 + 2 + 1 + 42 =
            // 62 bytes.
            for (DWORD v : entries[i].m_dwValue) out.Dword(v);
            out.Word(entries[i].m_wValue);
        }
        return out.Ok();
    });
}

int CRySocket::ReceiveTrade(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    switch (subtype) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 8: {
        STradeReply reply;
        in.Short(reply.m_nSerial);
        if (!in.Short(reply.m_nResult)) return in.Error();
        Notify(sendrequest::ResultEvent(reply.m_nResult), kTrade, subtype, reply.m_nResult, &reply);
        return 0;
    }
    // Accepted and ignored: 0 marks the message as handled, and no event is raised.
    case 3: return 0;
    case 4: {
        SHORT serial = 0;
        SHORT result = 0;
        STradeContents contents;
        in.Short(serial);
        in.Short(result);
        // The contents are read whatever the result is, so a failed answer must carry the three
        // counts as well. The serial above is read to move past it and is not passed on.
        if (!ReadContents(in, data, length, contents)) return in.Error();
        Notify(sendrequest::ResultEvent(result), kTrade, 4, result, &contents);
        return 0;
    }
    default: return -1;
    }
}

int CRySocket::ReceiveTradeNotify(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    // Notices have no result of their own, so they go out with result 0. The 0 returned lets each
    // case end with its hand call.
    const auto hand = [&](const CNoticeObject& object) {
        Notify(EVENT_GAME_OK, kTradeNotice, subtype, 0, object);
        return 0;
    };

    switch (subtype) {
    case 1: {
        CReplyNotifyObj o;
        in.Long(o.m_nID);
        if (!in.String(o.m_strName, kNameCap)) return in.Error();
        o.m_nKind = 1;
        // The message carries one id, which fills both id fields.
        o.m_nID2 = o.m_nID;
        return hand(&o);
    }
    case 2: {
        STradeSummary summary;
        STradeSummary* s = &summary;
        int k[3] = {0, 0, 0};
        in.Long(s->m_nA);
        in.Long(s->m_nB);
        in.Word(s->m_wC);
        in.Word(s->m_wD);
        in.Word(s->m_wE);
        in.Long(s->m_nF);
        for (WORD& w : s->m_wValue) in.Word(w);
        // The first two outcomes can go unchecked because a failed reader makes the third call
        // answer false too.
        ReadLowByteCount(in, k[0], TRADE_LIST1);
        ReadLowByteCount(in, k[1], TRADE_LIST2);
        if (!ReadLowByteCount(in, k[2], TRADE_LIST3)) return in.Error();
        for (int i = 0; i < 3; ++i) s->m_byCount[i] = BYTE(k[i]);
        for (int i = 0; i < k[0]; ++i)
            for (DWORD& v : s->m_list1[i].m_dwValue) in.Dword(v);
        for (int i = 0; i < k[1]; ++i)
            for (DWORD& v : s->m_list2[i].m_dwValue) in.Dword(v);
        for (int i = 0; i < k[2]; ++i) in.Dword(s->m_list3[i]);
        for (BYTE& b : s->m_byValue) in.Byte(b);
        if (!in.Ok()) return in.Error();
        return hand(s);
    }
    case 3: {
        STradeContents contents;
        if (!ReadContents(in, data, length, contents)) return in.Error();
        return hand(&contents);
    }
    case 5:
    case 6: {
        LONG value = 0;
        if (!in.Long(value)) return in.Error();
        return hand(&value);
    }
    // This notice has no body, so receivers get a null object.
    case 9: return hand(nullptr);
    case 10: {
        BYTE value = 0;
        if (!in.Byte(value)) return in.Error();
        return hand(&value);
    }
    case 11: {
        STradeState state;
        STradeState* s = &state;
        int n = 0;
        in.Long(s->m_nValue);
        // Both sides have the same layout and follow each other directly; the second is not tried
        // when the first fails.
        if (!ReadSide(in, s->m_side[0]) || !ReadSide(in, s->m_side[1])) return in.Error();
        in.Long(s->m_nValue2);
        for (WORD& w : s->m_wValue) in.Word(w);
        if (!in.Count8(n, TRADE_STATE_ITEMS, -2)) return in.Error();
        s->m_byCount = BYTE(n);
        // The items start at the reader's current position, so the fields above must be consumed
        // first.
        if (!ReadItems(in, data, length, s->m_items, n)) return in.Error();
        return hand(s);
    }
    default: return -1;
    }
}
