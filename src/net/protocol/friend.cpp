// Friends, ignore list and player search (category 19).
#include "data/wordcheck.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_friend.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

constexpr BYTE kFriend = 19;
// The size passed to SendSerial for every request of this category, so the fields of the longest
// one have to fit in it.
constexpr int kFriendBuffer = 2048;

// Reading areas of the answers: larger counts are malformed messages.
constexpr int kMaxListIds = 128;
// Also the template argument of ReadNonZeroIds in ReadIds. The capacities passed there, 128 and
// 200, do not exceed it.
constexpr int kMaxSearchIds = 200;
constexpr int kMaxFriendData = 128;
constexpr int kMaxPlayerNames = 14;
constexpr int kMaxPlayerComments = 13;
constexpr int kMaxPlayerData = 85;

// Text capacities in bytes.
constexpr int kNameCap = 63;
constexpr int kFriendNameCap = 72;
constexpr int kCommentCap = 72;
constexpr int kMemoCap = 120;
constexpr int kRecruitShortCap = 60;
constexpr int kRecruitLongCap = 120;

// All senders of this category go through here. The callback writes the fields of the subtype and
// answers whether that worked; its second parameter is the serial, which no friend request needs.
// The callbacks capture their arguments by reference, so they are valid only while the sending
// call runs.
template <class F>
int SendFriendRequest(CRySocket& sock, BYTE subtype, F&& fields)
{
    return sendrequest::SendSerial<kFriendBuffer>(sock, kFriend, subtype, 0, fields);
}

// For requests without fields: nothing is written after the head, so the callback cannot fail.
int SendBare(CRySocket& sock, BYTE subtype)
{
    return SendFriendRequest(sock, subtype, [](CMsgWriter&, SHORT) { return true; });
}

int SendId(CRySocket& sock, BYTE subtype, DWORD id)
{
    return SendFriendRequest(sock, subtype, [&](CMsgWriter& out, SHORT) { return out.Dword(id); });
}

// Subtypes 2, 8 and 12 send their ids through this form.
int SendIdArray(CRySocket& sock, BYTE subtype, const DWORD* ids, int count)
{
    return SendFriendRequest(sock, subtype, [&](CMsgWriter& out, SHORT) { return sendrequest::Ids(out, ids, count); });
}

// Subtypes 17, 18 and 19 put their ids through ByteCountedIds instead of Ids. A new list request
// has to pick the form its subtype uses.
int SendByteCountedIds(CRySocket& sock, BYTE subtype, const DWORD* ids, int count)
{
    return SendFriendRequest(sock, subtype,
                             [&](CMsgWriter& out, SHORT) { return sendrequest::ByteCountedIds(out, ids, count); });
}

// Works for every notify object with an m_listID. The callers treat a non-zero answer as a failure
// and return it before handing the object on, so a partly read list never reaches a handler.
template <class Obj>
int ReadIds(CMsgReader& in, Obj& obj, int capacity)
{
    return sendrequest::ReadNonZeroIds<kMaxSearchIds>(in, obj.m_listID, capacity);
}

// Entries of (32-bit character id, text) after a byte count of at most
// capacity; a negative capacity reads the count as signed and takes 128 and
// above as an empty list.
template <class Obj, class Entry, CString Entry::*Text>
int ReadTextList(CMsgReader& in, Obj& obj, int capacity, int textCap)
{
    int count = 0;
    if (capacity < 0) {
        // A count byte of 127 gives 127 entries, while 200 reads as -56 and gives none. The list
        // therefore never exceeds 127 entries without a separate limit.
        signed char n = 0;
        if (!in.Byte(n)) return in.Error();
        count = n < 0 ? 0 : n;
    } else if (!in.Count8(count, capacity)) {
        return in.Error();
    }
    for (int i = 0; i < count; ++i) {
        Entry entry;
        // The result needs no check here: the reader keeps its first failure, so the String call
        // below fails too and the entry is not added.
        in.Long(entry.m_nCharaID);
        if (!in.String(entry.*Text, textCap)) return in.Error();
        obj.m_list.AddTail(entry);
    }
    return 0;
}

// ---- answer readers, one per message ----

// Subtype 1.
int ReadFriendID(CMsgReader& in, const SAnswerTarget& target)
{
    CFriendIDNotifyObj obj;
    if (const int error = ReadIds(in, obj, kMaxListIds)) return error;
    return target.Hand(obj);
}

// Subtype 11.
int ReadIgnoreID(CMsgReader& in, const SAnswerTarget& target)
{
    CIgnoreIDNotifyObj obj;
    if (const int error = ReadIds(in, obj, kMaxListIds)) return error;
    return target.Hand(obj);
}

// Subtype 16.
int ReadPlayerID(CMsgReader& in, const SAnswerTarget& target)
{
    CPlayerIDNotifyObj obj;
    if (const int error = ReadIds(in, obj, kMaxSearchIds)) return error;
    return target.Hand(obj);
}

// Subtype 2.
int ReadFriendName(CMsgReader& in, const SAnswerTarget& target)
{
    CFriendNameNotifyObj obj;
    using E = CFriendNameNotifyObj::SFriend;
    // The capacity of -1 selects the signed count; kNameCap limits each name, not the number of
    // entries.
    if (const int error = ReadTextList<CFriendNameNotifyObj, E, &E::m_strName>(in, obj, -1, kNameCap)) return error;
    return target.Hand(obj);
}

// Subtype 12.
int ReadIgnoreName(CMsgReader& in, const SAnswerTarget& target)
{
    CIgnoreNameNotifyObj obj;
    using E = CIgnoreNameNotifyObj::SIgnore;
    if (const int error = ReadTextList<CIgnoreNameNotifyObj, E, &E::m_strName>(in, obj, -1, kNameCap)) return error;
    return target.Hand(obj);
}

// Subtype 8: byte count; per entry: id; state; when on line: byte; 32-bit; 8 bytes; name
int ReadFriendData(CMsgReader& in, const SAnswerTarget& target)
{
    CFriendDataNotifyObj obj;
    int count = 0;
    if (!in.Count8(count, kMaxFriendData)) return in.Error();
    for (int i = 0; i < count; ++i) {
        CFriendDataNotifyObj::SData entry;
        in.Long(entry.m_nCharaID);
        in.Byte(entry.m_byState);
        // The state byte decides the layout of the entry. A state of 1 is followed by the other
        // fields, while 0 and 255, which is -1 when signed, end the entry after the state. Reading
        // the fields in the wrong case would shift every later entry.
        if (static_cast<signed char>(entry.m_byState) > 0) {
            in.Byte(entry.m_byValue);
            in.Long(entry.m_nValue);
            for (BYTE& b : entry.m_byValues) in.Byte(b);
            in.String(entry.m_strName, kFriendNameCap);
        }
        // One check covers all reads of the entry, whichever branch ran. It comes before AddTail,
        // so an entry cut off by the end of the message is not added.
        if (!in.Ok()) return in.Error();
        obj.m_list.AddTail(entry);
    }
    return target.Hand(obj);
}

// Subtype 17.
int ReadPlayerName(CMsgReader& in, const SAnswerTarget& target)
{
    CPlayerNameNotifyObj obj;
    using E = CPlayerNameNotifyObj::SName;
    // A positive capacity selects the checked count: 15 entries reject the whole message here,
    // where subtypes 2 and 12 accept up to 127.
    if (const int error = ReadTextList<CPlayerNameNotifyObj, E, &E::m_strName>(in, obj, kMaxPlayerNames, kNameCap))
        return error;
    return target.Hand(obj);
}

// Subtype 18.
int ReadPlayerComment(CMsgReader& in, const SAnswerTarget& target)
{
    CPlayerCommentNotifyObj obj;
    using E = CPlayerCommentNotifyObj::SComment;
    if (const int error =
            ReadTextList<CPlayerCommentNotifyObj, E, &E::m_strComment>(in, obj, kMaxPlayerComments, kCommentCap))
        return error;
    return target.Hand(obj);
}

// Subtype 19: byte count; per entry: id; bytes 1 to 9
int ReadPlayerData(CMsgReader& in, const SAnswerTarget& target)
{
    CPlayerDataNotifyObj obj;
    int count = 0;
    if (!in.Count8(count, kMaxPlayerData)) return in.Error();
    for (int i = 0; i < count; ++i) {
        CPlayerDataNotifyObj::SData entry;
        in.Long(entry.m_nCharaID);
        in.Byte(entry.m_byByte1);
        in.Byte(entry.m_byByte2);
        in.Byte(entry.m_byByte3);
        in.Byte(entry.m_byByte4);
        // The length of the array sets how many bytes are taken from the wire, so resizing
        // m_byByte5to9 would move the start of the next entry.
        for (BYTE& b : entry.m_byByte5to9) in.Byte(b);
        if (!in.Ok()) return in.Error();
        obj.m_list.AddTail(entry);
    }
    return target.Hand(obj);
}

// Subtype 20: only on success: short text; long text; byte; 2 bytes; 2 x 16-bit
int ReadPlayerRecruit(CMsgReader& in, const SAnswerTarget& target)
{
    CPlayerRecruitNotifyObj obj;
    // With any other result no field is read, and the object is still handed over with its fields
    // as constructed.
    if (target.result == 1) {
        in.String(obj.m_strShort, kRecruitShortCap);
        in.String(obj.m_strLong, kRecruitLongCap);
        in.Byte(obj.m_byValue);
        in.Byte(obj.m_byValues[0]);
        in.Byte(obj.m_byValues[1]);
        in.Word(obj.m_wValues[0]);
        in.Word(obj.m_wValues[1]);
        if (!in.Ok()) return in.Error();
    }
    return target.Hand(obj);
}

// Subtype 21.
int ReadStatusSetting(CMsgReader& in, const SAnswerTarget& target)
{
    CStatusSettingNotifyObj obj;
    in.Byte(obj.m_byValue1);
    in.Byte(obj.m_byValue2);
    in.String(obj.m_strComment, kCommentCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 9.
int ReadFriendMemo(CMsgReader& in, const SAnswerTarget& target)
{
    // The same class as for subtype 10, but only the id is filled; m_strMemo stays as constructed.
    CFriendMemoNotifyObj obj;
    if (!in.Long(obj.m_nCharaID)) return in.Error();
    return target.Hand(obj);
}

// Subtype 10.
int ReadFriendMemo10(CMsgReader& in, const SAnswerTarget& target)
{
    CFriendMemoNotifyObj obj;
    in.Long(obj.m_nCharaID);
    in.String(obj.m_strMemo, kMemoCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 13: id; name; byte value
int ReadIgnoreAdd(CMsgReader& in, const SAnswerTarget& target)
{
    CIgnoreAddNotifyObj obj;
    in.Long(obj.m_nCharaID);
    in.String(obj.m_strName, kNameCap);
    in.ByteU(obj.m_nValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 14.
int ReadIgnoreDel(CMsgReader& in, const SAnswerTarget& target)
{
    CIgnoreDelNotifyObj obj;
    if (!in.Long(obj.m_nCharaID)) return in.Error();
    return target.Hand(obj);
}

// Subtypes 3, 4, 5, 6 and 22.
int ReadFriendReply(CMsgReader& /*in*/, const SAnswerTarget& target)
{
    // The reply consists of the serial and result from the head, so the reader is not used. The
    // record is a local variable: its address is valid only until this function returns.
    SFriendReply reply{target.serial, target.result};
    target.HandRecord(&reply);
    return 0;
}

// Subtype 7.
int ReadFriendRemoveReply(CMsgReader& in, const SAnswerTarget& target)
{
    SFriendRemoveReply reply{target.serial, target.result, 0};
    // The id is read before the record is handed over, so a message that ends too early produces
    // an error and no reply.
    if (!in.Long(reply.m_nCharaID)) return in.Error();
    target.HandRecord(&reply);
    return 0;
}

// The friend, ignore list and player search answers (19) by subtype.
constexpr SAnswerReaderEntry kFriendReaders[] = {
    {1, ReadFriendID},       {2, ReadFriendName},    {3, ReadFriendReply},       {4, ReadFriendReply},
    {5, ReadFriendReply},    {6, ReadFriendReply},   {7, ReadFriendRemoveReply}, {8, ReadFriendData},
    {9, ReadFriendMemo},     {10, ReadFriendMemo10}, {11, ReadIgnoreID},         {12, ReadIgnoreName},
    {13, ReadIgnoreAdd},     {14, ReadIgnoreDel},    {16, ReadPlayerID},         {17, ReadPlayerName},
    {18, ReadPlayerComment}, {19, ReadPlayerData},   {20, ReadPlayerRecruit},    {21, ReadStatusSetting},
    {22, ReadFriendReply},
};

}  // namespace

// The senders below fix the subtype and the form of the fields. The answer comes in later through
// ReceiveFriend under its subtype: this request sends 1, which kFriendReaders gives to
// ReadFriendID.
int CRySocket::SendFriendIdRequest() { return SendBare(*this, 1); }
int CRySocket::SendFriendNameRequest(const DWORD* ids, int count) { return SendIdArray(*this, 2, ids, count); }
int CRySocket::SendFriendInvite(DWORD charaId) { return SendId(*this, 3, charaId); }
int CRySocket::SendFriendInviteAccept(DWORD charaId) { return SendId(*this, 4, charaId); }
int CRySocket::SendFriendInviteDecline(DWORD charaId) { return SendId(*this, 5, charaId); }
int CRySocket::SendFriendCommand(DWORD charaId) { return SendId(*this, 6, charaId); }
// Unlike subtypes 3 to 6, the answer names the character again, and ReadFriendRemoveReply passes
// that id on.
int CRySocket::SendFriendRemove(DWORD charaId) { return SendId(*this, 7, charaId); }
int CRySocket::SendFriendDataRequest(const DWORD* ids, int count) { return SendIdArray(*this, 8, ids, count); }

// Sends the id, then the memo. The answer to subtype 9 is read as an id alone; the text is read
// only from answers of subtype 10, which SendFriendMemoRequest asks for.
int CRySocket::SendFriendMemo(DWORD charaId, LPCWSTR memo)
{
    // Listed words of the player's texts go to the server masked.
    return SendFriendRequest(
        *this, 9, [&](CMsgWriter& out, SHORT) { return out.Dword(charaId) && out.String(MaskBadWords(memo)); });
}

int CRySocket::SendFriendMemoRequest(DWORD charaId) { return SendId(*this, 10, charaId); }
int CRySocket::SendIgnoreIdRequest() { return SendBare(*this, 11); }
int CRySocket::SendIgnoreNameRequest(const DWORD* ids, int count) { return SendIdArray(*this, 12, ids, count); }

// Adds by name, and the name goes out as given, without the masking of memos and comments. The id
// arrives in the answer that ReadIgnoreAdd reads, and SendIgnoreDelete works with an id.
int CRySocket::SendIgnoreAdd(LPCWSTR name)
{
    return SendFriendRequest(*this, 13, [&](CMsgWriter& out, SHORT) { return out.String(name); });
}

int CRySocket::SendIgnoreDelete(DWORD charaId) { return SendId(*this, 14, charaId); }

// The fields take 4 + 1 + 1 + 2 + 2 = 10 bytes in this order, and && stops at the first failed
// write. ReadPlayerID accepts up to 200 ids in the answer.
int CRySocket::SendPlayerSearch(DWORD value, BYTE byte1, BYTE byte2, WORD value1, WORD value2)
{
    return SendFriendRequest(*this, 16, [&](CMsgWriter& out, SHORT) {
        return out.Dword(value) && out.Byte(byte1) && out.Byte(byte2) && out.Word(value1) && out.Word(value2);
    });
}

// The answer readers accept fewer entries than a search can return: 14 names, 13 comments or 85
// data entries. For 200 ids answered in full, that means 15 name requests, 16 comment requests and
// 3 data requests.
int CRySocket::SendPlayerNameRequest(const DWORD* ids, int count) { return SendByteCountedIds(*this, 17, ids, count); }
int CRySocket::SendPlayerCommentRequest(const DWORD* ids, int count)
{
    return SendByteCountedIds(*this, 18, ids, count);
}
int CRySocket::SendPlayerDataRequest(const DWORD* ids, int count) { return SendByteCountedIds(*this, 19, ids, count); }
int CRySocket::SendPlayerRecruitRequest(DWORD charaId) { return SendId(*this, 20, charaId); }
int CRySocket::SendStatusSettingRequest() { return SendBare(*this, 21); }

// The field order matches what ReadStatusSetting reads for subtype 21. The answer to this request,
// subtype 22, carries only serial and result.
int CRySocket::SendStatusSetting(BYTE value1, BYTE value2, LPCWSTR comment)
{
    return SendFriendRequest(*this, 22, [&](CMsgWriter& out, SHORT) {
        return out.Byte(value1) && out.Byte(value2) && out.String(MaskBadWords(comment));
    });
}

// [19][subtype][16-bit serial][16-bit result][fields of the subtype]
int CRySocket::ReceiveFriend(const BYTE* data, int length)
{
    // Reading starts at offset 1, behind the category byte.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    if (!sendrequest::ReadAnswerHead(in, subtype, serial, result)) return in.Error();
    // The serial and result from the head travel in the target, so a reader starts directly at the
    // fields of its subtype. The table has no row for subtype 15.
    return RunReader(kFriendReaders, in, SAnswerTarget{*this, kFriend, subtype, serial, result});
}
