// Card poker requests' answers (22) and card poker notifications (116).
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_cardpoker.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

constexpr BYTE kCardPoker = 22;
constexpr BYTE kCardPokerNotice = 116;
// Size of the buffer a poker request is packed in; SendCardPoker gives up the request when the
// writer is not Ok after the fields.
constexpr int kPokerBuffer = 16;

// A signed count byte of per-seat entries: negative reads none, more than
// the seats is a malformed message.
bool ReadSeatCount(CMsgReader& in, int& count, int capacity = POKER_SEATS)
{
    // Read as signed on purpose: the byte 255 is -1 and gives a count of 0, not an error.
    signed char n = 0;
    if (!in.Byte(n)) return false;
    // Refusing here, before an entry is read, is what lets the callers index their per-seat arrays
    // without a test of their own.
    if (n > capacity) {
        in.Fail(-2);
        return false;
    }
    count = n < 0 ? 0 : n;
    return true;
}

bool ReadHand(CMsgReader& in, BYTE* cards)
{
    // The single reads go untested and the reader's state is asked once at the end, so an error
    // has to stay set in the reader after the read that caused it.
    for (int i = 0; i < POKER_HAND; ++i) in.Byte(cards[i]);
    return in.Ok();
}

// ---- notification readers, one per message ----

int ReadCreateField(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerCreateField o;
    BYTE f = 0;
    for (LONG& v : o.m_nValue) in.Long(v);
    // Testing the last read stands for the earlier ones too, as an error stays set in the reader.
    // Most readers below use the same pattern.
    if (!in.Byte(f)) return in.Error();
    o.m_bFlag = f != 0;
    // o is a local object, so the pointer given to Hand is valid only during that call.
    return target.Hand(&o);
}

int ReadDestroyField(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerDestroyField o;
    if (!in.Long(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

int ReadGameReady(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameReady o;
    if (!in.Long(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

int ReadGameStart(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameStart o;
    int n = 0;
    in.Long(o.m_nValue);
    // A wrong count has to stop the method here, because n steers the loop over the seat arrays.
    if (!ReadSeatCount(in, n)) return in.Error();
    for (int i = 0; i < n; ++i) {
        in.Long(o.m_nID[i]);
        in.Long(o.m_nSeatValue[i]);
        ReadHand(in, o.m_byCard[i]);
    }
    if (!in.Ok()) return in.Error();
    // Set only after all seats were read, so the count handed on matches the entries that are
    // filled. n is at most POKER_SEATS here.
    o.m_byCount = BYTE(n);
    return target.Hand(&o);
}

int ReadMember(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerMember o;
    int n = 0;
    in.Long(o.m_nValue);
    if (!ReadSeatCount(in, n)) return in.Error();
    for (int i = 0; i < n; ++i) {
        in.Long(o.m_nID[i]);
        in.Long(o.m_nSeatValue1[i]);
        in.Long(o.m_nSeatValue2[i]);
        in.Byte(o.m_bySeatByte[i]);
    }
    if (!in.Ok()) return in.Error();
    o.m_byCount = BYTE(n);
    return target.Hand(&o);
}

int ReadWinGold(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerWinGold o;
    for (LONG& v : o.m_nValue) in.Long(v);
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

int ReadGameEnter(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameEnter o;
    in.Long(o.m_nValue1);
    in.Long(o.m_nValue2);
    if (!in.Byte(o.m_byValue)) return in.Error();
    return target.Hand(&o);
}

int ReadReward(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerReward o;
    int n = 0;
    for (LONG& v : o.m_nValue) in.Long(v);
    if (!ReadSeatCount(in, n)) return in.Error();
    for (int i = 0; i < n; ++i) {
        in.Long(o.m_nID[i]);
        in.Long(o.m_nSeatValue[i]);
    }
    if (!in.Ok()) return in.Error();
    o.m_byCount = BYTE(n);
    return target.Hand(&o);
}

int ReadPlayMember(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerPlayMember o;
    int n = 0;
    in.Long(o.m_nValue);
    if (!ReadSeatCount(in, n)) return in.Error();
    // Only the ids are sent for each seat, without further values.
    for (int i = 0; i < n; ++i) in.Long(o.m_nID[i]);
    if (!in.Ok()) return in.Error();
    o.m_byCount = BYTE(n);
    return target.Hand(&o);
}

int ReadPlayerCard(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerPlayerCard o;
    in.Long(o.m_nValue1);
    in.Long(o.m_nValue2);
    in.Byte(o.m_byValue);
    if (!ReadHand(in, o.m_byCard)) return in.Error();
    return target.Hand(&o);
}

int ReadGameOrderPlayer(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameOrderPlayer o;
    in.Long(o.m_nValue1);
    if (!in.Long(o.m_nValue2)) return in.Error();
    return target.Hand(&o);
}

int ReadGameThinkingTime(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameThinkingTime o;
    in.Long(o.m_nValue1);
    in.Long(o.m_nValue2);
    in.Byte(o.m_byValue1);
    if (!in.Byte(o.m_byValue2)) return in.Error();
    return target.Hand(&o);
}

int ReadBaseValue(CMsgReader& in, const SNoticeTarget& target)
{
    // Serves the subtypes 40, 50 and 51, which share this form; the subtype in target tells them
    // apart.
    CCardPokerBase o;
    if (!in.Long(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

int ReadBetCommand(CMsgReader& in, const SNoticeTarget& target)
{
    // Serves the subtypes 41 and 52 with the same fields.
    CCardPokerBetCmd o;
    in.Long(o.m_nValue1);
    in.Long(o.m_nValue2);
    if (!in.Byte(o.m_byValue)) return in.Error();
    return target.Hand(&o);
}

int ReadGameStartResult(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameStartResult o;
    if (!in.Long(o.m_nValue)) return in.Error();
    return target.Hand(&o);
}

int ReadGameResult(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerGameResult o;
    int n = 0;
    in.Long(o.m_nValue);
    if (!ReadSeatCount(in, n)) return in.Error();
    for (int i = 0; i < n; ++i) {
        BYTE f = 0;
        in.Long(o.m_nID[i]);
        in.Word(o.m_wSeatValue[i]);
        in.Byte(o.m_bySeatByte[i]);
        in.Byte(f);
        // Any nonzero byte counts as true.
        o.m_bSeatFlag[i] = f != 0;
    }
    if (!in.Ok()) return in.Error();
    o.m_byCount = BYTE(n);
    return target.Hand(&o);
}

int ReadReconnect(CMsgReader& in, const SNoticeTarget& target)
{
    CCardPokerReconnect o;
    BYTE f = 0;
    // The message holds three lists with separate counts. The first two are per seat but may
    // differ in length, so each has its own id array and the index of one says nothing about the
    // other.
    int k1 = 0, k2 = 0, k3 = 0;
    for (LONG& v : o.m_nValue) in.Long(v);
    in.Byte(o.m_byValue1);
    in.Byte(f);
    in.Byte(o.m_byValue2);
    in.Byte(o.m_byValue3);
    o.m_bFlag = f != 0;
    if (!ReadSeatCount(in, k1)) return in.Error();
    for (int i = 0; i < k1; ++i) {
        in.Long(o.m_nID1[i]);
        in.Long(o.m_nValueA1[i]);
        in.Long(o.m_nValueB1[i]);
        in.Byte(o.m_byByte1[i]);
    }
    if (!ReadSeatCount(in, k2)) return in.Error();
    for (int i = 0; i < k2; ++i) {
        BYTE seatFlag = 0;
        in.Long(o.m_nID2[i]);
        in.Long(o.m_nValueA2[i]);
        in.Word(o.m_wValue2[i]);
        in.Byte(o.m_byByteA2[i]);
        in.Byte(o.m_byByteB2[i]);
        in.Byte(seatFlag);
        // The hand stands inside the seat's record, behind the flag byte, and has to be read
        // before the next seat starts.
        ReadHand(in, o.m_byCard[i]);
        o.m_bFlag2[i] = seatFlag != 0;
    }
    // The third list is not per seat and so passes its own capacity in place of the default.
    if (!ReadSeatCount(in, k3, CCardPokerReconnect::MAX_EXTRA)) return in.Error();
    for (int i = 0; i < k3; ++i) in.Byte(o.m_byExtra[i]);
    if (!in.Ok()) return in.Error();
    // The counts are stored last, when all three lists are known to be complete.
    o.m_byCount1 = BYTE(k1);
    o.m_byCount2 = BYTE(k2);
    o.m_byCount3 = BYTE(k3);
    return target.Hand(&o);
}

// The card poker notifications (116) by subtype.
constexpr SNoticeReaderEntry kCardPokerReaders[] = {
    {1, ReadCreateField}, {2, ReadDestroyField},     {10, ReadGameReady},       {11, ReadGameStart},
    {20, ReadMember},     {21, ReadWinGold},         {22, ReadGameEnter},       {23, ReadReward},
    {24, ReadPlayMember}, {30, ReadPlayerCard},      {31, ReadGameOrderPlayer}, {32, ReadGameThinkingTime},
    {40, ReadBaseValue},  {41, ReadBetCommand},      {50, ReadBaseValue},       {51, ReadBaseValue},
    {52, ReadBetCommand}, {60, ReadGameStartResult}, {61, ReadGameResult},      {70, ReadReconnect},
};

}  // namespace

template <class Fields>
int CRySocket::SendCardPoker(BYTE subtype, Fields&& fields)
{
    // The fields are packed first; if that fails the lambda returns false before the command is
    // recorded, so the state does not wait for a request that was never built. Subtype 1, the
    // join, is not recorded.
    return sendrequest::SendResult<kPokerBuffer>(*this, kCardPoker, subtype, 0, [&](CMsgWriter& out, SHORT) {
        if (!fields(out) || !out.Ok()) return false;
        // The command is recorded once it is packed, whether or not it leaves.
        if (subtype >= 2 && subtype <= 8 && m_pCardPokerState) m_pCardPokerState->RecordPokerCommand(subtype);
        return true;
    });
}

int CRySocket::SendCardPokerJoin(DWORD targetID)
{
    return SendCardPoker(1, [&](CMsgWriter& out) { return out.Dword(targetID); });
}

int CRySocket::SendCardPokerCommand(int subtype)
{
    // These commands have no body. 5 and 7 carry cards or a bet and 1 a target, so they have their
    // own methods; any other number returns 0 and sends nothing.
    if (subtype != 2 && subtype != 3 && subtype != 4 && subtype != 6 && subtype != 8) return 0;
    return SendCardPoker(BYTE(subtype), [](CMsgWriter&) { return true; });
}

int CRySocket::SendCardPokerCards(const BYTE* cards, int count)
{
    return SendCardPoker(5, [&](CMsgWriter& out) {
        // The count travels in one byte, hence the limit of 255. A null pointer is accepted only
        // with a count of 0, which sends an empty list.
        if (count < 0 || count > 255 || (count > 0 && !cards)) return false;
        out.Byte(count);
        for (int i = 0; i < count; ++i) out.Byte(cards[i]);
        return out.Ok();
    });
}

int CRySocket::SendCardPokerBet(DWORD value)
{
    return SendCardPoker(7, [&](CMsgWriter& out) { return out.Dword(value); });
}

int CRySocket::ReceiveCardPokerReply(const BYTE* data, int length)
{
    // Without a second byte there is no subtype to test, so a short message is left to
    // ReceiveReply.
    if (length < 2) return ReceiveReply(data, length);
    // The range matches the subtypes that the send methods above use; anything else is refused
    // with -1.
    if (data[1] < 1 || data[1] > 8) return -1;
    return ReceiveReply(data, length);
}

int CRySocket::ReceiveCardPoker(const BYTE* data, int length)
{
    // Reading starts at 1, behind the category byte. The subtype then picks the reader from the
    // table, and the body follows directly.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    return RunReader(kCardPokerReaders, in, SNoticeTarget{*this, kCardPokerNotice, subtype});
}
