// Mail requests and answers (category 15), land battle requests and their
// answers (18) and the signal (115).
#include "data/wordcheck.h"
#include "net/protocol/notify_mail.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

constexpr BYTE kMail = 15;
constexpr BYTE kLandBattleRequest = 18;
constexpr BYTE kSignal = 115;
constexpr int kMailBuffer = 2048;
// The land battle requests carry at most one 32-bit id as their fields, so this small buffer does
// for them.
constexpr int kLandBattleBuffer = 16;

// Reading areas of the answers: larger counts are malformed messages.
constexpr int kMaxMailIds = 200;
constexpr int kMaxHeaders = 13;
// Much lower than for received mail, as each sent header brings a whole addressee array with it.
constexpr int kMaxSentHeaders = 2;
constexpr int kMaxAddressees = 178;

// Text capacities in bytes.
constexpr int kSenderCap = 63;
// These limits count UTF-8 bytes: 36 bytes hold 36 ASCII characters but only 12 that take three
// bytes.
constexpr int kSubjectCap = 36;
constexpr int kBodyCap = 384;

// Common path of the mail requests: fixes the buffer size and the category, while the callback
// writes the fields through the writer and returns whether that worked.
template <class F>
int SendMailMessage(CRySocket& sock, BYTE subtype, F&& fields)
{
    return sendrequest::SendSerial<kMailBuffer>(sock, kMail, subtype, 0, fields);
}

int SendMailId(CRySocket& sock, BYTE subtype, DWORD mailId)
{
    return SendMailMessage(sock, subtype, [&](CMsgWriter& out, SHORT) { return out.Dword(mailId); });
}

// For the requests whose fields are an id list. Unlike SendMail, no separate count byte is written
// ahead of the call to Ids.
int SendMailIds(CRySocket& sock, BYTE subtype, const DWORD* ids, int count)
{
    return SendMailMessage(sock, subtype, [&](CMsgWriter& out, SHORT) { return sendrequest::Ids(out, ids, count); });
}

// The counterpart of SendMailMessage for category 18, with the smaller buffer.
template <class F>
int SendLandBattleMessage(CRySocket& sock, BYTE subtype, F&& fields)
{
    return sendrequest::SendSerial<kLandBattleBuffer>(sock, kLandBattleRequest, subtype, 0, fields);
}

int SendLandBattleId(CRySocket& sock, BYTE subtype, DWORD charaId)
{
    return SendLandBattleMessage(sock, subtype, [&](CMsgWriter& out, SHORT) { return out.Dword(charaId); });
}

}  // namespace

// Fields in order: count byte, addressee ids, subject, body. The && chain stops at the first part
// that fails.
int CRySocket::SendMail(const DWORD* ids, int count, LPCWSTR subject, LPCWSTR body)
{
    return SendMailMessage(*this, 1, [&](CMsgWriter& out, SHORT) {
        // The count has to fit the single byte written next.
        if (count < 0 || count > 255) return false;
        // The result can be ignored: a failed write stays in the writer, and the String calls
        // below then return false.
        out.Byte(count);
        // Listed words of the subject and the body go to the server masked.
        return sendrequest::Ids(out, ids, count) && out.String(MaskBadWords(subject)) && out.String(MaskBadWords(body));
    });
}

// The text goes out as given; the word masking of SendMail is not applied here.
int CRySocket::SendMailListRequest(BYTE value, LPCWSTR text)
{
    return SendMailMessage(*this, 2, [&](CMsgWriter& out, SHORT) { return out.Byte(value) && out.String(text); });
}

// Subtypes 3 and 4 are answered with a single 32-bit value, 5 with headers and 6 with a body;
// ReceiveMail picks the layout by the same number.
int CRySocket::SendMailStateChange(DWORD mailId) { return SendMailId(*this, 3, mailId); }
int CRySocket::SendMailRequest4(DWORD mailId) { return SendMailId(*this, 4, mailId); }
int CRySocket::SendMailHeaderRequest(const DWORD* ids, int count) { return SendMailIds(*this, 5, ids, count); }
int CRySocket::SendMailBodyRequest(DWORD mailId) { return SendMailId(*this, 6, mailId); }

// Has no fields; the subtype says it all.
int CRySocket::SendSentMailListRequest()
{
    return SendMailMessage(*this, 7, [](CMsgWriter&, SHORT) { return true; });
}

// The answers to the sent mail requests share the reading code of received mail (7 with 2, 9 with
// 6, 10 with 3), except 8, which has its own entry layout.
int CRySocket::SendSentMailHeaderRequest(const DWORD* ids, int count) { return SendMailIds(*this, 8, ids, count); }
int CRySocket::SendSentMailBodyRequest(DWORD mailId) { return SendMailId(*this, 9, mailId); }
int CRySocket::SendSentMailStateChange(DWORD mailId) { return SendMailId(*this, 10, mailId); }

// The five land battle requests differ in subtype and in whether they carry a character id; their
// answers come in through ReceiveLandBattleReply.
int CRySocket::SendLandBattleTargetCommand1(DWORD charaId) { return SendLandBattleId(*this, 1, charaId); }
int CRySocket::SendLandBattleTargetCommand2(DWORD charaId) { return SendLandBattleId(*this, 2, charaId); }

int CRySocket::SendLandBattlePanelCommand()
{
    return SendLandBattleMessage(*this, 3, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendLandBattleCommand4()
{
    return SendLandBattleMessage(*this, 4, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendLandBattleSelectTarget(DWORD charaId) { return SendLandBattleId(*this, 5, charaId); }

// [15][subtype][16-bit serial][16-bit result][fields]; where the result is
// negative (bit 15 set) the lists and the body are absent.
int CRySocket::ReceiveMail(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    if (!sendrequest::ReadAnswerHead(in, subtype, serial, result)) return in.Error();

    const bool carriesData = result >= 0;
    // Captures by reference, so it passes on the head values read above. Each case ends here, with
    // a negative result too, and the receiver then gets an object with empty lists or body.
    auto notify = [&](CResultNotifyObj& obj) {
        return sendrequest::NotifyResult(*this, obj, kMail, subtype, serial, result);
    };

    switch (subtype) {
    case 1:
    case 3:
    case 4:
    case 10: {
        CMailDataNotifyObj obj;
        // Read whatever the sign of the result, unlike the lists below.
        if (!in.Long(obj.m_nValue)) return in.Error();
        return notify(obj);
    }
    case 2:
    case 7: {  // 32-bit count; per entry: mail id; value; a flag byte in 15/2 only
        CMailListNotifyObj obj;
        if (carriesData) {
            int count = 0;
            // Bounds the loop before it starts: a count above 200 fails the reader.
            if (!in.Count32(count, kMaxMailIds)) return in.Error();
            for (int i = 0; i < count; ++i) {
                CMailID mail;
                BYTE flag = 0;
                in.Long(mail.m_nMailID);
                in.Long(mail.m_nValue);
                // Reading a flag for subtype 7 would swallow the first byte of the next entry.
                if (subtype == 2) in.Byte(flag);
                // Checked per entry, so a message cut in the middle is dropped whole and no
                // partial list is announced.
                if (!in.Ok()) return in.Error();
                mail.m_bFlag = flag != 0;
                obj.m_arrMailID.Add(mail);
            }
        }
        return notify(obj);
    }
    case 5: {  // 32-bit count; per entry: mail id; sender id; sender name; subject
        CMailHeaderNotifyObj obj;
        if (carriesData) {
            int count = 0;
            if (!in.Count32(count, kMaxHeaders)) return in.Error();
            for (int i = 0; i < count; ++i) {
                CMailHeader header;
                LONG sender = 0;
                in.Long(header.m_nMailID);
                in.Long(sender);
                in.String(header.m_strSender, kSenderCap);
                in.String(header.m_strSubject, kSubjectCap);
                if (!in.Ok()) return in.Error();
                // The array holds the one sender here, but all the addressees for subtype 8; who
                // reads it must know the subtype.
                header.m_arrCharaID.Add(sender);
                obj.m_arrHeader.Add(header);
            }
        }
        return notify(obj);
    }
    case 8: {  // 32-bit count; per entry: mail id; a value not kept; addressee array; subject
        CMailHeaderNotifyObj obj;
        if (carriesData) {
            int count = 0;
            if (!in.Count32(count, kMaxSentHeaders)) return in.Error();
            for (int i = 0; i < count; ++i) {
                CMailHeader header;
                LONG unused = 0;
                DWORD ids[kMaxAddressees];
                int n = 0;
                in.Long(header.m_nMailID);
                // Read only to move past it to the addressee array.
                in.Long(unused);
                in.DwordArray(ids, kMaxAddressees, &n);
                in.String(header.m_strSubject, kSubjectCap);
                if (!in.Ok()) return in.Error();
                // Only the first n ids were filled; the rest of the stack array is uninitialised.
                for (int k = 0; k < n; ++k) header.m_arrCharaID.Add(LONG(ids[k]));
                obj.m_arrHeader.Add(header);
            }
        }
        return notify(obj);
    }
    case 6:
    case 9: {  // mail id; body when the result is not negative
        CMailBodyNotifyObj obj;
        // The mail id is present even with a negative result, so the receiver can tell which mail
        // failed.
        in.Long(obj.m_nMailID);
        if (carriesData) in.String(obj.m_strBody, kBodyCap);
        if (!in.Ok()) return in.Error();
        return notify(obj);
    }
    default: return -1;
    }
}

// Looks at the subtype with a reader of its own and then passes the untouched message on, so
// ReceiveReply gets it from the category byte. Subtypes outside 1 to 5, the ones sent above,
// return -1.
int CRySocket::ReceiveLandBattleReply(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype < 1 || subtype > 5) return -1;
    return ReceiveReply(data, length);
}

// Accepts subtype 1 alone and announces it as a plain success with result 0 and no object. Bytes
// after the subtype are not looked at.
int CRySocket::ReceiveSignal(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    if (subtype != 1) return -1;
    Notify(EVENT_GAME_OK, kSignal, 1, 0, nullptr);
    return 0;
}
