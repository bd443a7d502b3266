// GM calls and reports (category 60) and game master notices (107).
#include <cstring>

#include "common/utf8.h"
#include "net/protocol/notify_gm.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"
#include "net/tern/tern_log.h"

namespace {

constexpr BYTE kGMCall = 60;
constexpr BYTE kGameMaster = 107;
constexpr int kReportBuffer = 8192;
constexpr int kChatBuffer = 4096;
constexpr int kCallBuffer = 32;
// Room kept free at the end of a report message: the count prefix of the
// part's block.
constexpr int kPartLimit = kReportBuffer - 5;
// [60][3][16-bit serial][32-bit upload id]
constexpr int kPartHeader = 8;

// Text capacities in bytes.
constexpr int kAnswerTextCap = 255;
constexpr int kGMNameCap = 63;
constexpr int kNoticeTextCap = 511;

}  // namespace

// Sends the report with as much of the attachment as fits and keeps the rest in m_pUpload.
// ReceiveGMCall then sends the rest piece by piece, each after a successful answer.
int CRySocket::SendGMReport(LONG kind, LPCWSTR text, LPCWSTR attached)
{
    CStringA attachment;
    EncodeUtf8(attached, attachment);
    // Counted in UTF-8 bytes, not characters. A split can fall inside a character, so the parts
    // only make valid text once joined.
    const int total = attachment.GetLength();
    // A new report replaces whatever an earlier upload left, so a later
    // answer never sends a stale part of another report.
    m_nUploadStored = 0;
    m_nUploadSent = 0;
    return sendrequest::SendResult<kReportBuffer>(*this, kGMCall, 1, 0, [&](CMsgWriter& out, SHORT) {
        out.Long(kind);
        out.String(text);
        if (!out.Ok()) return false;
        // What is left for the attachment after the fields written so far. If the message is 187
        // bytes long here, the limit is 8187 - 187 = 8000, and a 10000-byte attachment sends 8000
        // bytes now and stores 2000.
        const int limit = kPartLimit - out.Length();
        if (limit < 0) return false;
        int first = total;
        if (total > limit) {
            const int rest = total - limit;
            if (!m_pUpload || rest > kUploadBufferSize) {
                tern_log("Warning:4910 GM report attachment of %d bytes does not fit the upload buffer; not sent\n",
                         total);
                return false;
            }
            first = limit;
        }
        if (!out.Block(attachment.GetString(), first)) return false;
        // Stored only after the first block was written, so a report refused above leaves no parts
        // waiting.
        if (first < total) {
            std::memcpy(m_pUpload, attachment.GetString() + first, std::size_t(total - first));
            m_nUploadStored = total - first;
        }
        return true;
    });
}

int CRySocket::SendGMReportPart()
{
    const int remaining = m_nUploadStored - m_nUploadSent;
    if (!m_pUpload || remaining <= 0) return 0;
    // A part holds at most 8187 - 8 = 8179 bytes: 20000 remaining bytes go out as 8179, 8179 and
    // 3642.
    const int part = remaining < kPartLimit - kPartHeader ? remaining : kPartLimit - kPartHeader;
    const BYTE* from = m_pUpload + m_nUploadSent;
    // The counter moves on before the message is built, which is why the start of the part is
    // taken first.
    m_nUploadSent += part;
    return sendrequest::SendResult<kReportBuffer>(
        *this, kGMCall, 3, 0, [&](CMsgWriter& out, SHORT) { return out.Dword(m_dwUploadId) && out.Block(from, part); });
}

int CRySocket::SendGMChat(LONG value, LPCWSTR text)
{
    return sendrequest::SendResult<kChatBuffer>(*this, kGMCall, 2, 0, [&](CMsgWriter& out, SHORT serial) {
        if (!out.Long(value) || !out.String(text)) return false;
        // The answer to a chat message carries no text, so the text is remembered under the
        // serial, which is known only inside this callback.
        CCmdParams params;
        params.m_strParam[0] = text;
        AddPendingRequest(serial, kGMCall, 2, params);
        return true;
    });
}

int CRySocket::SendGMCallCommand()
{
    return sendrequest::SendResult<kCallBuffer>(*this, kGMCall, 4, 0, [](CMsgWriter&, SHORT) { return true; });
}

int CRySocket::SendGMCallPoll()
{
    return sendrequest::SendResult<kCallBuffer>(*this, kGMCall, 5, 0, [](CMsgWriter&, SHORT) { return true; });
}

// [60][subtype][16-bit serial][16-bit result][fields]
int CRySocket::ReceiveGMCall(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    in.Byte(subtype);
    if (!in.Ok()) return in.Error();
    // This subtype is handed on from its first byte, before a serial and result are read from it.
    if (subtype == 6) return ReceiveReply(data, length);
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();

    const int event = sendrequest::ResultEvent(result);
    switch (subtype) {
    case 1: {  // 32-bit A; 32-bit B; text
        CGameMasterNotifyObj obj;
        in.Long(obj.m_nValueA);
        in.Long(obj.m_nValueB);
        in.String(obj.m_strText, kAnswerTextCap);
        if (!in.Ok()) return in.Error();
        // The answer to the report releases the first stored part, and the answers of subtype 3
        // release the next ones, so the parts go out one at a time.
        if (result == 1 && GetGMUploadRemaining() > 0) SendGMReportPart();
        Notify(event, kGMCall, subtype, result, &obj);
        return 0;
    }
    case 2: {  // the remembered chat text
        CCmdParams params;
        // Category, subtype and serial must match those SendGMChat stored.
        TakePendingRequest(serial, kGMCall, 2, params);
        CGameMasterNotifyObj obj;
        obj.m_nKind = 0;
        obj.m_strText = params.m_strParam[0];
        Notify(event, kGMCall, subtype, result, &obj);
        return 0;
    }
    // Answers to attachment parts raise no notice; with another result than 1, no further part is
    // sent from here.
    case 3:
        if (result == 1 && GetGMUploadRemaining() > 0) SendGMReportPart();
        return 0;
    case 4: {
        CGameMasterNotifyObj obj;
        Notify(event, kGMCall, subtype, result, &obj);
        return 0;
    }
    case 5: {
        CGameMasterNotifyObj obj;
        if (!in.Long(obj.m_nValueA)) return in.Error();
        Notify(event, kGMCall, subtype, result, &obj);
        return 0;
    }
    default: return -1;
    }
}

// [107][subtype][fields]; event 4, value 0.
int CRySocket::ReceiveGameMaster(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    CGameMasterNotifyObj obj;
    switch (subtype) {
    case 1:  // id; name; text
        in.Long(obj.m_nID);
        in.String(obj.m_strName, kGMNameCap);
        in.String(obj.m_strText, kNoticeTextCap);
        if (!in.Ok()) return in.Error();
        obj.m_nKind = 1;
        break;
    // Carries a text alone, so id, name and kind stay as constructed.
    case 2:
        if (!in.String(obj.m_strText, kNoticeTextCap)) return in.Error();
        break;
    default: return -1;
    }
    Notify(EVENT_GAME_OK, kGameMaster, subtype, 0, &obj);
    return 0;
}
