// Company requests and answers (category 20) and company notices (117).
#include "data/wordcheck.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_company.h"
#include "net/protocol/notify_mail.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

// Sends the company requests and turns the server's company messages into notify objects for the
// rest of the client. Requests go through SendCompanyRequest, which takes a subtype and a callback
// that writes the fields. Answers enter at ReceiveCompany, which reads the common head and lets
// RunReader pick a reader from kCompanyReaders by subtype; the reader fills a local object and
// passes it to the answer target. Notices carry no serial or result, so ReceiveCompanyNotice
// decodes them itself and calls Notify directly. In both directions the order of the read or write
// calls is the wire layout, so reordering them changes the protocol.
constexpr BYTE kCompany = 20;
constexpr BYTE kCompanyNotice = 117;
constexpr int kCompanyBuffer = 2048;

// Reading areas of the answers: larger counts are malformed messages.
constexpr int kMaxCompanyIds = 200;
constexpr int kMaxCompanies = 200;
constexpr int kMaxLeaders = 2;
// Limits the name, detail and id lists, and also sizes the local id arrays of ReadCompanyMemberID
// and ReadCompanyApplyID. Those loops write up to the received count, so the Count8 limit and the
// array size must stay the same constant.
constexpr int kMaxMembers = 50;
constexpr int kMaxDetailNames = 2;

// Text capacities in bytes.
constexpr int kCompanyNameCap = 72;
constexpr int kCharaNameCap = 63;
constexpr int kApplicantNameCap = 60;
constexpr int kLongTextCap = 120;

// The callback gets the writer and a SHORT that the callers here ignore, and returns false when a
// field could not be written. The callers' lambdas capture their arguments by reference and are
// temporaries, so they are valid only until this call returns and must not be kept for later.
template <class F>
int SendCompanyRequest(CRySocket& sock, BYTE subtype, F&& fields)
{
    return sendrequest::SendSerial<kCompanyBuffer>(sock, kCompany, subtype, 0, fields);
}

// Shared by the requests that carry just a list of ids: subtypes 2, 5, 6, 8 and 9.
int SendIdBatch(CRySocket& sock, BYTE subtype, const DWORD* ids, int count)
{
    return SendCompanyRequest(sock, subtype, [&](CMsgWriter& out, SHORT) { return sendrequest::Ids(out, ids, count); });
}

// Writes the target first, then the id. The && chain fixes that order and stops at the first write
// that fails, which also makes the callback report failure.
int SendTargetAndId(CRySocket& sock, BYTE subtype, DWORD target, DWORD id)
{
    return SendCompanyRequest(sock, subtype,
                              [&](CMsgWriter& out, SHORT) { return out.Dword(target) && out.Dword(id); });
}

// Non-zero ids appended in order.
using sendrequest::AppendNonZero;

// One entry of 20/6 or 20/9: 1 id; 2 name; 3 signed byte; 4 byte; 5 32-bit;
// 6, 7, 8, 9, 10, 11, 12, 13 bytes.
bool ReadPersonDetail(CMsgReader& in, SCompanyPersonDetail& m, int nameCap)
{
    // The numeric fields 1, 3, 5 and 10 are read into LONG locals and assigned afterwards, so the
    // reader calls do not depend on the exact types of the struct's members.
    LONG id = 0;
    LONG f5 = 0;
    LONG f3 = 0;
    LONG f10 = 0;
    in.Long(id);
    in.String(m.m_strName, nameCap);
    // Read with its sign, unlike field 10 below: a byte of 0xFF gives -1 here and 255 there.
    in.ByteS(f3);
    in.Byte(m.m_byField4);
    in.Long(f5);
    in.Byte(m.m_byField6);
    in.Byte(m.m_byField7);
    in.Byte(m.m_byField8);
    in.Byte(m.m_byField9);
    in.ByteU(f10);
    in.Byte(m.m_byField11);
    in.Byte(m.m_byField12);
    in.Byte(m.m_byField13);
    m.m_nCharaID = id;
    m.m_nField5 = f5;
    m.m_nField3 = f3;
    m.m_nField10 = f10;
    // The single reads above are not checked one by one. This relies on the reader remembering an
    // earlier failure, so one test covers the whole entry.
    return in.Ok();
}

// Fills obj.m_list in message order and returns 0, or the reader's error. An error in the middle
// leaves the entries read so far in obj, so callers must return without handing it on. A count of
// 0 is valid and gives an empty list.
template <class Obj>
int ReadDetailList(CMsgReader& in, Obj& obj, int nameCap)
{
    int count = 0;
    if (!in.Count8(count, kMaxMembers)) return in.Error();
    for (int i = 0; i < count; ++i) {
        // Declared inside the loop so that no field of one entry carries over into the next.
        typename Obj::SMember member;
        if (!ReadPersonDetail(in, member, nameCap)) return in.Error();
        obj.m_list.AddTail(member);
    }
    return 0;
}

// An entry list of (32-bit character id, name) pairs.
template <class Obj>
int ReadNameList(CMsgReader& in, Obj& obj)
{
    int count = 0;
    if (!in.Count8(count, kMaxMembers)) return in.Error();
    for (int i = 0; i < count; ++i) {
        typename Obj::SMember member;
        in.Long(member.m_nCharaID);
        // Also catches a failed id read on the line before, since the reader keeps its error
        // state.
        if (!in.String(member.m_strName, kCharaNameCap)) return in.Error();
        obj.m_list.AddTail(member);
    }
    return 0;
}

// ---- answer readers, one per message ----

// Subtype 1: 32-bit array of company ids
int ReadCompanyID(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyIDNotifyObj obj;
    // A non-zero return is the reader's error and ends the function before anything is handed on.
    if (const int error = sendrequest::ReadNonZeroIds<kMaxCompanyIds>(in, obj.m_listID)) return error;
    // The object lives on this function's stack, as in the other readers here, so whoever receives
    // it must copy what it wants to keep.
    return target.Hand(obj);
}

// Subtype 2: byte count; per entry: 1 16-bit id (signed); 2, 3, 4 bytes; 5 name; 6 16-bit; 7 byte
int ReadCompanyData(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyDataNotifyObj obj;
    int count = 0;
    if (!in.Count8(count, kMaxCompanies)) return in.Error();
    for (int i = 0; i < count; ++i) {
        CCompanyDataNotifyObj::SCompany c;
        LONG field4 = 0;
        in.ShortS(c.m_nCompanyID);
        in.ByteU(c.m_nField2);
        in.ByteU(c.m_nField3);
        in.ByteU(field4);
        in.String(c.m_strName, kCompanyNameCap);
        in.WordU(c.m_nField6);
        in.ByteU(c.m_nField7);
        if (!in.Ok()) return in.Error();
        // Only the lowest bit of the fourth field is kept: a byte of 3 gives 1, a byte of 2 gives
        // 0.
        c.m_bFlag = field4 & 1;
        obj.m_list.AddTail(c);
    }
    return target.Hand(obj);
}

// Subtype 4: company id; n (<= 2) ids; m (<= 50) member ids; byte A; 16-bit B; name
int ReadCompanyMemberID(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyMemberIDNotifyObj obj;
    int leaders = 0;
    int members = 0;
    // Left uninitialised, so its contents count only for the first `members` slots and only once
    // in.Ok() has confirmed the reads.
    DWORD memberIds[kMaxMembers];
    in.Long(obj.m_nCompanyID);
    if (!in.Count8(leaders, kMaxLeaders)) return in.Error();
    // Leader ids are stored by position and zeros are kept, unlike the member ids, which are
    // filtered below. Slots past the received count keep the value the object was constructed
    // with.
    for (int i = 0; i < leaders; ++i) in.Long(obj.m_nLeaderID[i]);
    if (!in.Count8(members, kMaxMembers)) return in.Error();
    for (int i = 0; i < members; ++i) in.Dword(memberIds[i]);
    in.ByteU(obj.m_nValueA);
    in.ShortS(obj.m_nValueB);
    in.String(obj.m_strCompanyName, kCompanyNameCap);
    if (!in.Ok()) return in.Error();
    // Runs after the whole message has been checked. Zero ids are dropped, so the list can be
    // shorter than the received count: 7, 0, 9 becomes 7, 9.
    AppendNonZero(obj.m_listID, memberIds, members);
    return target.Hand(obj);
}

// Subtype 5.
int ReadCompanyMemberName(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyMemberNameNotifyObj obj;
    if (const int error = ReadNameList(in, obj)) return error;
    return target.Hand(obj);
}

// Subtype 6.
int ReadCompanyMemberDetail(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyMemberDetailNotifyObj obj;
    // Same entry layout as the applicant details of subtype 9, but with a name limit of 72 bytes
    // instead of 60.
    if (const int error = ReadDetailList(in, obj, kCompanyNameCap)) return error;
    return target.Hand(obj);
}

// Subtype 7: byte count (<= 50); ids; byte; byte
int ReadCompanyApplyID(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyApplyIDNotifyObj obj;
    int count = 0;
    DWORD ids[kMaxMembers];
    if (!in.Count8(count, kMaxMembers)) return in.Error();
    for (int i = 0; i < count; ++i) in.Dword(ids[i]);
    in.ByteU(obj.m_nValue1);
    in.ByteU(obj.m_nValue2);
    if (!in.Ok()) return in.Error();
    // As in ReadCompanyMemberID, the zero ids are removed only after the two trailing bytes have
    // been read successfully.
    AppendNonZero(obj.m_listID, ids, count);
    return target.Hand(obj);
}

// Subtype 8.
int ReadCompanyApplyName(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyApplyNameNotifyObj obj;
    if (const int error = ReadNameList(in, obj)) return error;
    return target.Hand(obj);
}

// Subtype 9.
int ReadCompanyApplyDetail(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyApplyDetailNotifyObj obj;
    if (const int error = ReadDetailList(in, obj, kApplicantNameCap)) return error;
    return target.Hand(obj);
}

// Subtypes 10 and 17.
int ReadCompany(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyNotifyObj obj;
    if (!in.Long(obj.m_nValue)) return in.Error();
    return target.Hand(obj);
}

// Subtype 11: byte flag; 32-bit value
int ReadCompanyPermit(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyPermitNotifyObj obj;
    in.ByteU(obj.m_nFlag);
    in.Long(obj.m_nValue);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 12.
int ReadCompanyLayoff(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyLayoffNotifyObj obj;
    if (!in.Long(obj.m_nValue)) return in.Error();
    return target.Hand(obj);
}

// Subtypes 13, 18 and 19.
int ReadCompanyLeader(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyLeaderNotifyObj obj;
    if (!in.Long(obj.m_nValue)) return in.Error();
    return target.Hand(obj);
}

// Subtype 14: a byte read and not kept
int ReadCompanyChange(CMsgReader& in, const SAnswerTarget& target)
{
    // The value is dropped, but the byte must be present: a message without it returns an error
    // and no object is handed on.
    BYTE unused = 0;
    if (!in.Byte(unused)) return in.Error();
    CCompanyChangeNotifyObj obj;
    return target.Hand(obj);
}

// Subtype 15.
int ReadMailData(CMsgReader& in, const SAnswerTarget& target)
{
    CMailDataNotifyObj obj;
    if (!in.Long(obj.m_nValue)) return in.Error();
    return target.Hand(obj);
}

// Subtype 16: 16-bit; 32-bit; byte n (<= 2); name; n names; long text
int ReadCompanyDetail(CMsgReader& in, const SAnswerTarget& target)
{
    CCompanyDetailNotifyObj obj;
    int names = 0;
    in.WordU(obj.m_nValue1);
    in.Long(obj.m_nValue2);
    // The count comes before the main name, while the names it counts come after it, so it has to
    // be held until the loop.
    if (!in.Count8(names, kMaxDetailNames)) return in.Error();
    in.String(obj.m_strName, kCharaNameCap);
    for (int i = 0; i < names; ++i) in.String(obj.m_strNames[i], kCharaNameCap);
    in.String(obj.m_strText, kLongTextCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 20.
int ReadCompanyDetail20(CMsgReader& in, const SAnswerTarget& target)
{
    // Uses the same object type as subtype 16 but fills only the text; the other members keep
    // their constructed values. Receivers have to go by the subtype to know which fields are
    // meaningful.
    CCompanyDetailNotifyObj obj;
    if (!in.String(obj.m_strText, kLongTextCap)) return in.Error();
    return target.Hand(obj);
}

// The company answers (20) by subtype.
constexpr SAnswerReaderEntry kCompanyReaders[] = {
    {1, ReadCompanyID},         {2, ReadCompanyData},         {4, ReadCompanyMemberID},
    {5, ReadCompanyMemberName}, {6, ReadCompanyMemberDetail}, {7, ReadCompanyApplyID},
    {8, ReadCompanyApplyName},  {9, ReadCompanyApplyDetail},  {10, ReadCompany},
    {11, ReadCompanyPermit},    {12, ReadCompanyLayoff},      {13, ReadCompanyLeader},
    {14, ReadCompanyChange},    {15, ReadMailData},           {16, ReadCompanyDetail},
    {17, ReadCompany},          {18, ReadCompanyLeader},      {19, ReadCompanyLeader},
    {20, ReadCompanyDetail20},
};

}  // namespace

int CRySocket::SendCompanyIdRequest()
{
    // The request has no fields of its own; the callback returns true to report that writing
    // nothing succeeded.
    return SendCompanyRequest(*this, 1, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendCompanyDataRequest(const DWORD* ids, int count) { return SendIdBatch(*this, 2, ids, count); }

int CRySocket::SendCompanyMemberIdRequest()
{
    return SendCompanyRequest(*this, 4, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendCompanyMemberNameRequest(const DWORD* ids, int count) { return SendIdBatch(*this, 5, ids, count); }

int CRySocket::SendCompanyMemberDetailRequest(const DWORD* ids, int count) { return SendIdBatch(*this, 6, ids, count); }

int CRySocket::SendCompanyApplyIdRequest()
{
    return SendCompanyRequest(*this, 7, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendCompanyApplyNameRequest(const DWORD* ids, int count) { return SendIdBatch(*this, 8, ids, count); }

int CRySocket::SendCompanyApplyDetailRequest(const DWORD* ids, int count) { return SendIdBatch(*this, 9, ids, count); }

int CRySocket::SendCompanyApply(DWORD target, DWORD entry, LPCWSTR comment)
{
    return SendCompanyRequest(*this, 10, [&](CMsgWriter& out, SHORT) {
        // Listed words of the player's texts go to the server masked.
        return out.Dword(target) && out.Dword(entry) && out.String(MaskBadWords(comment));
    });
}

int CRySocket::SendCompanyPermit(DWORD target, DWORD applicant, BYTE permit)
{
    // The permit byte is sent exactly as passed, after the target and the applicant.
    return SendCompanyRequest(*this, 11, [&](CMsgWriter& out, SHORT) {
        return out.Dword(target) && out.Dword(applicant) && out.Byte(permit);
    });
}

int CRySocket::SendCompanyLayoff(DWORD target, DWORD member) { return SendTargetAndId(*this, 12, target, member); }

int CRySocket::SendCompanyLeader(DWORD target, DWORD member) { return SendTargetAndId(*this, 13, target, member); }

int CRySocket::SendCompanyChange(DWORD target, BYTE flag, LPCWSTR text)
{
    return SendCompanyRequest(
        *this, 14, [&](CMsgWriter& out, SHORT) { return out.Dword(target) && out.Byte(flag) && out.String(text); });
}

int CRySocket::SendCompanyMail(LPCWSTR text1, LPCWSTR text2)
{
    return SendCompanyRequest(*this, 15,
                              [&](CMsgWriter& out, SHORT) { return out.String(text1) && out.String(text2); });
}

int CRySocket::SendCompanyDetailRequest(WORD companyId)
{
    return SendCompanyRequest(*this, 16, [&](CMsgWriter& out, SHORT) { return out.Word(companyId); });
}

int CRySocket::SendCompanyCommand(DWORD target, WORD value)
{
    return SendCompanyRequest(*this, 17, [&](CMsgWriter& out, SHORT) { return out.Dword(target) && out.Word(value); });
}

int CRySocket::SendCompanyMemberOrder18(DWORD target, DWORD member)
{
    return SendTargetAndId(*this, 18, target, member);
}

int CRySocket::SendCompanyMemberOrder19(DWORD target, DWORD member)
{
    return SendTargetAndId(*this, 19, target, member);
}

int CRySocket::SendCompanyNotice(DWORD target, LPCWSTR text)
{
    // The text passes through MaskBadWords before it is written, as the comment of
    // SendCompanyApply does.
    return SendCompanyRequest(
        *this, 20, [&](CMsgWriter& out, SHORT) { return out.Dword(target) && out.String(MaskBadWords(text)); });
}

// [20][subtype][16-bit serial][16-bit result][fields of the subtype]
int CRySocket::ReceiveCompany(const BYTE* data, int length)
{
    // Reading starts at offset 1, past the category byte, so the first value read is the subtype.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    if (!sendrequest::ReadAnswerHead(in, subtype, serial, result)) return in.Error();
    // The result code is not tested here; it travels in the target together with the subtype and
    // serial. The table has no entry for subtype 3.
    return RunReader(kCompanyReaders, in, SAnswerTarget{*this, kCompany, subtype, serial, result});
}

// [117][subtype][fields]; event 4, value 0.
int CRySocket::ReceiveCompanyNotice(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    switch (subtype) {
    case 1: {  // 32-bit character id; name; byte value
        CCompanyMemberNameNotifyObj::SMember member;
        in.Long(member.m_nCharaID);
        in.String(member.m_strName, kCharaNameCap);
        in.Byte(member.m_byValue);
        if (!in.Ok()) return in.Error();
        // Reuses the list object of answer 20/5 with exactly one entry. Here m_byValue is filled
        // from the message, whereas ReadNameList does not set it.
        CCompanyMemberNameNotifyObj obj;
        obj.m_list.AddTail(member);
        Notify(EVENT_GAME_OK, kCompanyNotice, 1, 0, &obj);
        return 0;
    }
    case 2: {  // 16-bit value, handed on by address
        WORD value = 0;
        if (!in.Word(value)) return in.Error();
        // The receiver gets a pointer to a plain 16-bit local, not to a notify object as in
        // subtype 1. It must check the subtype before interpreting the pointer, and must not keep
        // it after the call.
        Notify(EVENT_GAME_OK, kCompanyNotice, 2, 0, &value);
        return 0;
    }
    // An unknown subtype returns -1 without notifying anyone.
    default: return -1;
    }
}
