/*
 * Routes each received game message to its handler by the first byte, and supplies what the
 * request builders share: serials, stamped sends, batches and the list of requests awaiting an
 * answer. Received data enters at OnGameMessage and goes through DispatchGameMessage; a container
 * goes on to ReceiveContainer, which dispatches its entries through the same switch. A negative
 * result from a handler travels back up that path and ends the container it came from. Decoded
 * events leave through Notify to the sink, if one is set.
 */
#include "net/protocol/rysocket.h"

#include <cstring>
#include <ctime>

#include "net/protocol/msgio.h"
#include "net/protocol/sendrequest.h"
#include "net/tern/latency.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "win32/codepage.h"
#include "win32/crt_rand.h"
#include "win32/timeapi.h"

CRySocket::CRySocket() = default;

CRySocket::~CRySocket() = default;

BOOL CRySocket::Init()
{
    // The seed itself is not used for a request, because NextRequestSerial advances before it
    // answers; a seed of 32767 gives 1 as the first serial.
    m_nSerial = static_cast<SHORT>(crt_rand());
    return CVESKOnlineGameBaseSocket::Init();
}

int CRySocket::GetTimeout() { return CONNECTION_TIMEOUT; }

int CRySocket::GetBatchSize() { return BATCH_SIZE; }

// Zero means that no code page was set; the system's ANSI code page then stands in.
UINT CRySocket::GetCodePage() const { return m_nCodePage ? m_nCodePage : GetACP(); }

SHORT CRySocket::NextRequestSerial()
{
    // Tested before the increment, so the SHORT cannot overflow: 32766 gives 32767, then 1. A
    // negative value from SetRequestSerial also restarts at 1. Staying above 0 keeps serials apart
    // from the 0 and -1 with which builders report failure.
    if (m_nSerial >= 32767 || m_nSerial < 0)
        m_nSerial = 1;
    else
        ++m_nSerial;
    return m_nSerial;
}

int CRySocket::SendGameMessage(const void* buffer, int length, int urgent, int stamp)
{
    // Stamped before the send, so a refused request also moves the last request time.
    if (stamp) m_nLastRequestTime = static_cast<std::int64_t>(std::time(nullptr));
    const int sent = Send(buffer, length);
    if (sent && urgent) SetSendPending(TRUE);
    return sent;
}

int CRySocket::BeginBatch()
{
    if (!m_pBatch) return 0;
    // The container's category byte takes offset 0, and the used count of 1 makes the first entry
    // follow it.
    m_pBatch[0] = CATEGORY_CONTAINER;
    m_nBatchUsed = 1;
    return 1;
}

BOOL CRySocket::Flush()
{
    if (m_nBatchUsed <= 0) return TRUE;
    if (!WriteRecord(m_pBatch, m_nBatchUsed)) return FALSE;
    // Zero and not 1: the category byte went out with the batch, so BeginBatch must write it again
    // before the next entry.
    m_nBatchUsed = 0;
    return TRUE;
}

void CRySocket::Notify(int nEvent, int nCategory, int nSubtype, int nValue, const CNoticeObject& object)
{
    // Without a sink the event is dropped, yet the handler still counts the message as consumed.
    if (m_pSink) m_pSink->OnSocketNotify(SGameNotice{nEvent, nCategory, nSubtype, nValue, object});
}

bool CRySocket::IsHandlerCategory(int category)
{
    // This list is kept by hand beside the switch in DispatchGameMessage, so a new handler
    // category belongs in both. Ping (3) is left out as well.
    switch (category) {
    case 1:
    case 2:
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 60:
    case 101:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
    case 111:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    case 120: return true;
    default: return false;
    }
}

int CRySocket::SendPing()
{
    const DWORD now = timeGetTime();
    BYTE message[8];
    CMsgWriter out(message, sizeof message);
    out.Byte(3);
    out.Dword(now);
    if (!out.Ok()) return 0;
    // Neither urgent nor stamped, so a ping does not count as a request in the last request time.
    if (!SendGameMessage(message, out.Length(), 0, 0)) return 0;
    // The monitor gets the very tick value that was sent, and only once the send was accepted.
    if (m_pLatency) m_pLatency->OnPingSent(now);
    return 1;
}

int CRySocket::OnGameMessage(const BYTE* data, int length) { return DispatchGameMessage(data, length, 0); }

int CRySocket::DispatchGameMessage(const BYTE* data, int length, int depth)
{
    // Guards the read of data[0]; an empty message counts as malformed.
    if (!data || length < 1) return -1;
    switch (data[0]) {
    case 1: return ReceiveLogin(data, length);
    case 2: return ReceiveLogout(data, length);
    case 3: return ReceivePing(data, length);
    case 4: return ReceiveLoginNM(data, length);
    case 10: return ReceiveChara(data, length);
    case 11: return ReceiveChatReply(data, length);
    case 12: return ReceiveParty(data, length);
    case 13: return ReceiveSeaBattleReply(data, length);
    case 14: return ReceiveField(data, length);
    case 15: return ReceiveMail(data, length);
    case 16: return ReceiveTrade(data, length);
    case 17: return DecodeUIAnswer(data, length);
    case 18: return ReceiveLandBattleReply(data, length);
    case 19: return ReceiveFriend(data, length);
    case 20: return ReceiveCompany(data, length);
    case 21: return ReceiveEventReply(data, length);
    case 22: return ReceiveCardPokerReply(data, length);
    case 60: return ReceiveGMCall(data, length);
    case 80: return ReceiveCheck(data, length);
    // A container straight from the connection has depth 1, and each one inside another adds 1, so
    // the fifth level is refused.
    case CATEGORY_CONTAINER: return ReceiveContainer(data, length, depth + 1);
    case 101: return ReceiveCharaNotify(data, length);
    case 103: return ReceiveFieldObject(data, length);
    case 104: return ReceiveChatNotify(data, length);
    case 105: return ReceivePartyRecruit(data, length);
    case 106: return ReceiveSeaBattle(data, length);
    case 107: return ReceiveGameMaster(data, length);
    case 108: return ReceiveTradeNotify(data, length);
    case 109: return DecodeUINotify(data, length);
    case 111: return DecodeUserNotify(data, length);
    case 112: return ReceiveEventData(data, length);
    case 113: return ReceiveBaseInfo(data, length);
    case 114: return ReceiveLandBattle(data, length);
    case 115: return ReceiveSignal(data, length);
    case 116: return ReceiveCardPoker(data, length);
    case 117: return ReceiveCompanyNotice(data, length);
    case 120: return ReceiveAnnounce(data, length);
    case CATEGORY_RESULT: return ReceiveResult(data, length);
    default: break;
    }
    tern_log("Warning:4900 game message of unknown category %d (%d bytes)\n", int(data[0]), length);
    return -1;
}

// Each entry is dispatched where it lies in the container: the decoders read
// no further than the length they are given, so a copy would add nothing. An
// entry longer than the largest accepted entry size fails before any of it is
// dispatched.
int CRySocket::ReceiveContainer(const BYTE* data, int length, int depth)
{
    if (depth > MAX_CONTAINER_DEPTH) {
        tern_log("Warning:4901 game message containers nested deeper than %d levels\n", MAX_CONTAINER_DEPTH);
        return -1;
    }
    // A lone category byte is an empty container and is accepted.
    if (length == 1) return 1;
    int position = 1;
    while (position < length) {
        const BYTE* entry = nullptr;
        int size = 0;
        const int next = tern_pop_bytes_view(data, length, position, MAX_ENTRY_SIZE, &entry, &size);
        if (next < 0) return next;
        position = next;
        // Skipped here, because DispatchGameMessage would answer -1 for an empty entry and so end
        // the whole container.
        if (size <= 0) continue;
        const int result = DispatchGameMessage(entry, size, depth);
        // The rest of the container is abandoned, but the entries before this one have already
        // taken effect.
        if (result < 0) return result;
    }
    return 1;
}

int CRySocket::ReceiveReply(const BYTE* data, int length)
{
    CMsgReader in(data, length);
    BYTE category = 0;
    signed char subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    in.Byte(category);
    in.Byte(subtype);
    in.Short(serial);
    in.Short(result);
    if (!in.Ok()) return in.Error();
    // Category and subtype are passed on as signed bytes: 12 stays 12, but a wire byte of 200
    // would reach the sink as -56.
    Notify(sendrequest::ResultEvent(result), static_cast<signed char>(category), subtype, result, nullptr);
    return 0;
}

int CRySocket::AddPendingRequest(SHORT serial, BYTE category, BYTE subtype, const CCmdParams& params)
{
    // Makes room before the append, so the list never exceeds the limit. A late answer to a
    // dropped request finds nothing in TakePendingRequest.
    while (m_listPending.GetCount() >= MAX_PENDING_REQUESTS) {
        const CCmdRequest dropped = m_listPending.RemoveHead();
        tern_log("Warning:4902 no answer to request %d (%d/%d); forgotten\n", int(dropped.m_nSerial),
                 int(dropped.m_byCategory), int(dropped.m_bySubtype));
    }
    CCmdRequest request;
    request.m_nSerial = serial;
    request.m_byCategory = category;
    request.m_bySubtype = subtype;
    request.m_params = params;
    m_listPending.AddTail(request);
    return 1;
}

int CRySocket::TakePendingRequest(SHORT serial, BYTE category, BYTE subtype, CCmdParams& params)
{
    for (POSITION pos = m_listPending.GetHeadPosition(); pos;) {
        // GetNext moves pos on to the following node, so the position of this one is kept for
        // RemoveAt.
        const POSITION at = pos;
        const CCmdRequest& request = m_listPending.GetNext(pos);
        if (request.m_nSerial == serial && request.m_byCategory == category && request.m_bySubtype == subtype) {
            // Copied before the removal, because request refers into the node that RemoveAt
            // destroys.
            params = request.m_params;
            m_listPending.RemoveAt(at);
            return 1;
        }
    }
    return 0;
}

void CRySocket::DecodeUnitCode(WORD code, LONG& group, LONG& mode, LONG& number, LONG& firstNibble, LONG& secondNibble)
{
    // Code 0x2A35 gives group 1, mode 1, number 565 (0x235), first nibble 5 and second nibble 3.
    // The nibbles are the low eight bits of the number read a second time, and bit 10 is ignored.
    group = (code >> 13) & 0x7;
    mode = (code >> 11) & 0x3;
    number = code & 0x3FF;
    firstNibble = group < 2 ? LONG(code & 0xF) : -1;
    secondNibble = (group < 2 && (mode == 1 || mode == 2)) ? LONG((code >> 4) & 0xF) : -1;
}
