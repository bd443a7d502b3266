// Party answers (12) and party and recruitment notifications (105).
#include <cstring>

#include "data/mempack.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_party.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

constexpr BYTE kCategory = 12;
constexpr BYTE kNoticeCategory = 105;
// The longest message built in it is 12/15: 4 bytes of header (category, subtype, serial), a
// 4-byte id and 1 value byte, 9 in all.
constexpr int kRequestBuffer = 16;
// The fixed part of the recruitment request is 4 header bytes plus 7 after the texts (three bytes
// and two words), so 390 bytes are left for the name, the comment and their framing.
constexpr int kRecruitBuffer = 401;
// The member records notice 105/1 can carry, and the ids of 105/13.
constexpr int kMaxMembers = 6;
constexpr int kMaxMemberIDs = 5;

using sendrequest::ResultEvent;

// The status block of notice 105/21, little-endian: one value per set bit
// 0..4 of the mask. False when the block ends before the mask's values do.
bool ReadMemberStatus(CCharaStatusNotifyObj& o, const BYTE* block, int size)
{
    // Values lie packed in bit order with no gaps for clear bits, so the order of the tests below
    // is the layout. Mask 0x12 puts m_nGauge[1] in bytes 0 and 1 and m_dwValue4 in bytes 2 to 5.
    // Bits above 0x10 read nothing, and surplus bytes are ignored.
    CMemPack pack(block, DWORD(size));
    const DWORD mask = o.m_dwChangeMask;
    if (mask & 0x01) o.m_nGauge[0] = pack.ReadShort();
    if (mask & 0x02) o.m_nGauge[1] = pack.ReadShort();
    if (mask & 0x04) o.m_wCounter[4] = pack.ReadWord();
    if (mask & 0x08) o.m_wCounter[5] = pack.ReadWord();
    if (mask & 0x10) o.m_dwValue4 = pack.ReadDWord();
    // Failure is asked for once, after all the reads, so on false the object may already hold some
    // values and must not be handed on.
    return !pack.IsFailed();
}

// ---- notification readers, one per message ----

// Subtype 1.
int ReadParty(CMsgReader& in, const SNoticeTarget& target)
{
    // The members are decoded into plain stack records first; the notification object and its
    // array are built only once the whole message has been read without error.
    struct Record {
        DWORD id = 0;
        char name[64] = {};
        int nameLength = 0;
        BYTE flag = 0;
        WORD values[4] = {0, 0, 0, 0};
        DWORD value = 0;
    } records[kMaxMembers];
    int count = 0;
    // The limit is the length of records, which the loop below indexes up to count, so the two
    // have to change together.
    in.Count8(count, kMaxMembers);
    for (int i = 0; i < count; ++i) {
        Record& r = records[i];
        in.Dword(r.id);
        // One less than the array, which leaves room for the terminator.
        in.Text(r.name, 63, &r.nameLength);
        in.Byte(r.flag);
        for (WORD& v : r.values) in.Word(v);
        in.Dword(r.value);
    }
    // One test covers all the reads above, because the reader remembers that a read failed.
    if (!in.Ok()) return in.Error();
    CPartyNotifyObj o;
    o.m_arrMembers.SetSize(count);
    for (int i = 0; i < count; ++i) {
        CRyPartyMember& m = o.m_arrMembers[i];
        m.m_dwID = records[i].id;
        m.SetName(records[i].name, records[i].nameLength);
        m.m_byFlag = records[i].flag;
        // The byte count is taken from the destination, so Record::values must not be smaller than
        // m_wValue.
        std::memcpy(m.m_wValue, records[i].values, sizeof m.m_wValue);
        m.m_dwValue = records[i].value;
    }
    // The object sits on this stack frame, so a receiver that wants the members later has to copy
    // them during the call.
    return target.Hand(&o);
}

// Subtype 2.
int ReadParty2(CMsgReader& in, const SNoticeTarget& target)
{
    CPartyNotifyObj o;
    if (!in.Dword(o.m_dwPartyValue)) return in.Error();
    return target.Hand(&o);
}

// Subtypes 3 and 6.
int ReadReply(CMsgReader& in, const SNoticeTarget& target)
{
    CReplyNotifyObj o;
    LONG id = 0;
    in.Long(id);
    in.String(o.m_strName, 63);
    if (!in.Ok()) return in.Error();
    // The kind is not on the wire but follows from the subtype: 105/3 gives 3 and 105/6 gives 2.
    // Both id fields get the one id of the message.
    o.m_nKind = target.subtype == 3 ? 3 : 2;
    o.m_nID = id;
    o.m_nID2 = id;
    return target.Hand(&o);
}

// Subtypes 4, 5, 7, 8, 11, 12 and 20.
int ReadCharaBaseInfo(CMsgReader& in, const SNoticeTarget& target)
{
    // Seven subtypes share this body because they carry just the character id; the receiver tells
    // them apart by the subtype in the target.
    CCharaBaseInfoNotifyObj o;
    if (!in.Long(o.m_nCharaID)) return in.Error();
    return target.Hand(&o);
}

// Subtype 9.
int ReadCharaStatus(CMsgReader& in, const SNoticeTarget& target)
{
    // Carries the five values that ReadMemberStatus can fill, but all of them unconditionally and
    // in the byte order of the message, not that of the block. The change mask is not set here, so
    // it does not tell which values arrived.
    CCharaStatusNotifyObj o;
    in.Long(o.m_nCharaID);
    in.String(o.m_strName, 63);
    in.Byte(o.m_byCodeLow);
    in.Short(o.m_nGauge[0]);
    in.Short(o.m_nGauge[1]);
    in.Word(o.m_wCounter[4]);
    in.Word(o.m_wCounter[5]);
    in.Dword(o.m_dwValue4);
    in.Byte(o.m_byState4);
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 10.
int ReadPartyRecruit10(CMsgReader& in, const SNoticeTarget& target)
{
    DWORD value = 0;
    if (!in.Dword(value)) return in.Error();
    // Hands on the address of a bare DWORD, not of a notification object, so the receiver of
    // 105/10 must treat it as such.
    return target.Hand(&value);
}

// Subtype 13.
int ReadParty13(CMsgReader& in, const SNoticeTarget& target)
{
    DWORD ids[kMaxMemberIDs];
    int count = 0;
    if (!in.DwordArray(ids, kMaxMemberIDs, &count)) return in.Error();
    CPartyNotifyObj o;
    o.m_arrMembers.SetSize(count);
    // Just the ids are on the wire; the other fields of each member keep what the array gave them
    // and say nothing about the party.
    for (int i = 0; i < count; ++i) o.m_arrMembers[i].m_dwID = ids[i];
    return target.Hand(&o);
}

// Subtype 14.
int ReadPartyRecruit(CMsgReader& in, const SNoticeTarget& target)
{
    CPartyRecruitNotifyObj o;
    BYTE flag = 0;
    in.Dword(o.m_dwValue1);
    in.Dword(o.m_dwValue2);
    in.Byte(flag);
    if (!in.Ok()) return in.Error();
    // Reduced to 0 or 1, so a wire byte of 5 arrives as 1.
    o.m_dwFlag = flag != 0 ? 1 : 0;
    return target.Hand(&o);
}

// Subtype 15.
int ReadCharaStatus15(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaStatusNotifyObj o;
    in.Long(o.m_nCharaID);
    in.Byte(o.m_byCodeLow);
    if (!in.Ok()) return in.Error();
    return target.Hand(&o);
}

// Subtype 21.
int ReadCharaStatus21(CMsgReader& in, const SNoticeTarget& target)
{
    CCharaStatusNotifyObj o;
    BYTE mask = 0;
    BYTE block[127];
    int size = 0;
    in.Long(o.m_nCharaID);
    in.Byte(mask);
    in.Block(block, int(sizeof block), &size);
    if (!in.Ok()) return in.Error();
    // Has to come before ReadMemberStatus, which takes the mask from the object and not as an
    // argument. A mask of 0x1F needs a block of 12 bytes: four 16-bit values and one of 32 bits.
    o.m_dwChangeMask = mask;
    // A block shorter than its mask asks for is malformed.
    if (!ReadMemberStatus(o, block, size)) return -1;
    return target.Hand(&o);
}

// The party and recruitment notifications (105) by subtype.
constexpr SNoticeReaderEntry kPartyRecruitReaders[] = {
    {1, ReadParty},          {2, ReadParty2},          {3, ReadReply},          {4, ReadCharaBaseInfo},
    {5, ReadCharaBaseInfo},  {6, ReadReply},           {7, ReadCharaBaseInfo},  {8, ReadCharaBaseInfo},
    {9, ReadCharaStatus},    {10, ReadPartyRecruit10}, {11, ReadCharaBaseInfo}, {12, ReadCharaBaseInfo},
    {13, ReadParty13},       {14, ReadPartyRecruit},   {15, ReadCharaStatus15}, {20, ReadCharaBaseInfo},
    {21, ReadCharaStatus21},
};

}  // namespace

// ---- Requests of category 12 ----------------------------------------------

int CRySocket::SendPartySimple(BYTE subtype, const DWORD* id, const BYTE* value)
{
    // A null pointer leaves its field off the wire instead of sending a zero, so the message is 4
    // bytes long without fields, 8 with an id and 9 with both. The id goes first.
    return sendrequest::SendSerial<kRequestBuffer>(*this, kCategory, subtype, 0, [&](CMsgWriter& out, SHORT) {
        if (id) out.Dword(*id);
        if (value) out.Byte(*value);
        return true;
    });
}

int CRySocket::SendPartyRecruit(const SPartyRecruitRecord& record)
{
    // The fields go out in the order in which ReceiveParty reads them back from answer 12/16; a
    // change of layout concerns both.
    return sendrequest::SendSerial<kRecruitBuffer>(*this, kCategory, 1, 0, [&](CMsgWriter& out, SHORT) {
        out.String(record.strName);
        out.String(record.strComment);
        out.Byte(record.byOptionFlags);
        out.Byte(record.byConditionBits[0]);
        out.Byte(record.byConditionBits[1]);
        out.Word(record.wValue1);
        out.Word(record.wValue2);
        return true;
    });
}

// In these builders the first argument is the subtype on the wire, and ReceiveParty raises the
// answer under the same number.
int CRySocket::SendPartyRecruitCancel() { return SendPartySimple(2, nullptr); }
int CRySocket::SendParty3(DWORD charaId) { return SendPartySimple(3, &charaId); }
int CRySocket::SendParty4(DWORD id) { return SendPartySimple(4, &id); }
int CRySocket::SendParty5(DWORD charaId) { return SendPartySimple(5, &charaId); }
int CRySocket::SendParty6(DWORD id) { return SendPartySimple(6, &id); }
int CRySocket::SendParty7(DWORD id) { return SendPartySimple(7, &id); }
int CRySocket::SendParty8(DWORD charaId) { return SendPartySimple(8, &charaId); }
int CRySocket::SendParty9(DWORD id) { return SendPartySimple(9, &id); }
int CRySocket::SendParty10(DWORD id) { return SendPartySimple(10, &id); }
int CRySocket::SendParty11() { return SendPartySimple(11, nullptr); }
int CRySocket::SendParty12(DWORD id) { return SendPartySimple(12, &id); }
int CRySocket::SendParty13() { return SendPartySimple(13, nullptr); }
int CRySocket::SendParty14(DWORD id) { return SendPartySimple(14, &id); }
// The one request of this group with a byte after its id.
int CRySocket::SendParty15(DWORD id, BYTE value) { return SendPartySimple(15, &id, &value); }
int CRySocket::SendPartyRecruitRequest() { return SendPartySimple(16, nullptr); }

// ---- Answers of category 12 -----------------------------------------------

int CRySocket::ReceiveParty(const BYTE* data, int length)
{
    // Starts at offset 1, since DispatchGameMessage has already used the category byte.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    if (!sendrequest::ReadAnswerHead(in, subtype, serial, result)) return in.Error();
    // Of these answers only the head is decoded, so serial and result are all the receiver gets;
    // the pair lives on this stack frame.
    if (subtype >= 1 && subtype <= 15) {
        SPartyReplyPair pair = {serial, result};
        Notify(ResultEvent(result), kCategory, subtype, result, &pair);
        return 0;
    }
    // Subtype 0 and those above 16 are malformed, and the negative answer closes the connection.
    if (subtype != 16) return -1;

    SPartyRecruitData record;
    // Clearing by bytes is valid only while the record holds plain arrays and numbers; a member
    // such as a CString would be corrupted by it.
    std::memset(&record, 0, sizeof record);
    // The record is on the wire only with result 1. With another result the receiver still gets a
    // non-null m_pRecruit, but to an all-zero record, so it has to look at the result first.
    if (result == 1) {
        in.Text(record.szName, SPartyRecruitData::NAME_SIZE);
        in.Text(record.szComment, SPartyRecruitData::COMMENT_SIZE);
        in.Byte(record.byOptionFlags);
        in.Byte(record.byConditionBits[0]);
        in.Byte(record.byConditionBits[1]);
        in.Word(record.wValue1);
        in.Word(record.wValue2);
        if (!in.Ok()) return in.Error();
    }
    CPartyNotifyObj o;
    o.m_nSerial = serial;
    // Borrowed from this stack frame and valid only until Notify returns.
    o.m_pRecruit = &record;
    Notify(ResultEvent(result), kCategory, subtype, result, &o);
    return 0;
}

// ---- Notifications of category 105 ----------------------------------------

int CRySocket::ReceivePartyRecruit(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    // The reader continues right after the subtype byte. Subtypes 16 to 19 have no entry in the
    // table.
    return RunReader(kPartyRecruitReaders, in, SNoticeTarget{*this, kNoticeCategory, subtype});
}
