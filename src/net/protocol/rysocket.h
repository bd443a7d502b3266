// CRySocket: the game client's connection to the game server. It adds to the
// socket base the game message header and request serial, the sending entry
// of every request builder, the category-99 container that opens every send
// batch, the game-phase receive switch by category byte, the generic reply
// decoder, the pending request list, the game-phase latency ping and the
// hand-off of decoded notification objects to the application.
//
// Game message (both directions): [category][subtype][16-bit serial][fields],
// big-endian. Category 2 carries the serial at offset 1 (no subtype), 3 one
// 32-bit value at offset 1, 80 and 255 one byte at offset 1. Container
// (category 99): one or more entries, each a count prefix of the marshalling
// layer and that many bytes holding one complete game message.
//
// Message handlers answer 0 or a positive value for a consumed message, the
// negative code of the failing read for a malformed one and -1 for a subtype
// the category does not define; any negative result closes the connection.
// Request builders answer either the serial (family A: the serial, -1 when
// the send was refused, 0 when packing failed) or the send result (family B:
// nonzero when accepted, 0 otherwise).
//
// Each message group declares its builders and handlers in its own
// rysocket_<group>.inc, included inside the class body below, and defines
// them in its own source files. The fragments hold member function
// declarations only; the hosts and records the groups use have their own
// headers, named inside the class through aliases, and the members that
// hold the hosts live here.
#pragma once

#include <cstdint>

#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/protocol/cardpokerstate.h"
#include "net/protocol/charahost.h"
#include "net/protocol/chatcommandhost.h"
#include "net/protocol/rysocket_records.h"
#include "net/protocol/uifields.h"
#include "net/tern/gamebasesocket.h"
#include "win32/windef.h"

class CLatencyMonitor;
class CRyCharaCache;

// The receiver of every socket event: the application implements it and
// registers itself with CRySocket::SetNotifySink. The notice's object is a
// notification object (a CObject), a plain record, a small value or none, as
// each message says, held with its type; it is valid only during the call.
class ISocketNotifySink {
public:
    virtual void OnSocketNotify(const SGameNotice& notice) = 0;

protected:
    ~ISocketNotifySink() = default;
};

class CRySocket : public CVESKOnlineGameBaseSocket {
public:
    // The values a request remembers until its answer arrives.
    struct CCmdParams {
        LONG m_nParam[3] = {0, 0, 0};
        CString m_strParam[3];
    };

    // One remembered request.
    class CCmdRequest {
    public:
        SHORT m_nSerial = 0;
        BYTE m_byCategory = 0;
        BYTE m_bySubtype = 0;
        CCmdParams m_params;
    };

    enum : int {
        CATEGORY_CONTAINER = 99,
        CATEGORY_RESULT = 255,
        // A container may hold containers, at most this many levels deep.
        MAX_CONTAINER_DEPTH = 4,
        // The longest container entry accepted from the server.
        MAX_ENTRY_SIZE = 8192,
        BATCH_SIZE = 1024,
        // Seconds without traffic before the middleware drops the connection.
        CONNECTION_TIMEOUT = 600,
        // Requests waiting for an answer; past this the oldest is forgotten.
        MAX_PENDING_REQUESTS = 256,
    };

    using ICharaHost = ::ICharaHost;
    using IChatCommandHost = ::IChatCommandHost;
    using ICardPokerState = ::ICardPokerState;
    using SCharaCreateRecord = ::SCharaCreateRecord;
    using SClientSettings = ::SClientSettings;
    using STradeOfferEntry = ::STradeOfferEntry;

    CRySocket();
    ~CRySocket() override;

    // Seeds the request serial (0..32767 from the run-time's generator), then
    // starts the socket base.
    BOOL Init() override;
    int GetTimeout() override;
    int GetBatchSize() override;
    // Opens a batch as a category-99 container; 1.
    int BeginBatch() override;
    // Writes the pending batch; 1 when empty or written, 0 when refused (the
    // batch is kept for the next tick).
    BOOL Flush() override;
    // The game-phase receive switch.
    int OnGameMessage(const BYTE* data, int length) override;
    // Message 3 with the multimedia timer; 1 when sent, else 0.
    int SendPing() override;
    // Passes every event to the registered sink.
    void Notify(int nEvent, int nCategory, int nSubtype, int nValue, const CNoticeObject& object) override;

    // Whether the messages of a category are raised for its handler: the
    // answer and notice categories of the receive switch, not the check
    // byte (80), the container or the result message.
    static bool IsHandlerCategory(int category);

    void SetNotifySink(ISocketNotifySink* sink) { m_pSink = sink; }
    ISocketNotifySink* GetNotifySink() const { return m_pSink; }
    // The monitor that records pings and their echoes (none: not recorded).
    void SetLatencyMonitor(CLatencyMonitor* monitor) { m_pLatency = monitor; }
    CLatencyMonitor* GetLatencyMonitor() const { return m_pLatency; }
    // The application's text code page, which builders use to turn narrow
    // text into wide text.
    void SetCodePage(UINT codePage) { m_nCodePage = codePage; }
    UINT GetCodePage() const;

    // The next request serial: 1..32767, 32767 followed by 1.
    SHORT NextRequestSerial();
    SHORT GetRequestSerial() const { return m_nSerial; }
    void SetRequestSerial(SHORT serial) { m_nSerial = serial; }
    // The sending entry of every builder: with stamp, the current time becomes
    // the last request time; with urgent and an accepted message, the next
    // network tick flushes and polls at once. The base send's result.
    int SendGameMessage(const void* buffer, int length, int urgent, int stamp);
    // Seconds since 1970 of the last stamped request; 0 before any.
    std::int64_t GetLastRequestTime() const { return m_nLastRequestTime; }
    void SetLastRequestTime(std::int64_t seconds) { m_nLastRequestTime = seconds; }

    // [category][subtype][16-bit serial][16-bit result]: event 4 for result
    // 1, else 5, with the result as the value; 0 or the read error.
    int ReceiveReply(const BYTE* data, int length);

    // Remembers a request's values under its serial, category and subtype; 1.
    int AddPendingRequest(SHORT serial, BYTE category, BYTE subtype, const CCmdParams& params);
    // Copies the first matching request's values out and forgets it; 1, or 0
    // with params untouched when none matches.
    int TakePendingRequest(SHORT serial, BYTE category, BYTE subtype, CCmdParams& params);
    INT_PTR GetPendingRequestCount() const { return m_listPending.GetCount(); }

    // Splits a land-battle unit code: group bits 13..15, mode bits 11..12,
    // number bits 0..9; first nibble bits 0..3 when the group is below 2,
    // else -1; second nibble bits 4..7 when also the mode is 1 or 2, else -1.
    static void DecodeUnitCode(WORD code, LONG& group, LONG& mode, LONG& number, LONG& firstNibble, LONG& secondNibble);

    // The own character's side of the character messages (none: no own
    // character).
    void SetCharaHost(ICharaHost* host) { m_pCharaHost = host; }
    ICharaHost* GetCharaHost() const { return m_pCharaHost; }
    // The outline caches that answers 10/43 and 10/44 fill and fall back to.
    void SetCharaCache(CRyCharaCache* cache) { m_pCharaCache = cache; }
    CRyCharaCache* GetCharaCache() const { return m_pCharaCache; }
    // The chat commands' side of the game (none: nothing known or shown).
    void SetChatCommandHost(IChatCommandHost* host) { m_pChatHost = host; }
    IChatCommandHost* GetChatCommandHost() const { return m_pChatHost; }
    // The card poker state the poker commands record themselves in.
    void SetCardPokerState(ICardPokerState* state) { m_pCardPokerState = state; }
    ICardPokerState* GetCardPokerState() const { return m_pCardPokerState; }

    // Message groups.
#include "net/protocol/rysocket_login.inc"
#include "net/protocol/rysocket_chara.inc"
#include "net/protocol/rysocket_field.inc"
#include "net/protocol/rysocket_party.inc"
#include "net/protocol/rysocket_chat.inc"
#include "net/protocol/rysocket_company.inc"
#include "net/protocol/rysocket_friend.inc"
#include "net/protocol/rysocket_mail.inc"
#include "net/protocol/rysocket_gm.inc"
#include "net/protocol/rysocket_seabattle.inc"
#include "net/protocol/rysocket_landbattle.inc"
#include "net/protocol/rysocket_trade.inc"
#include "net/protocol/rysocket_datalist.inc"
#include "net/protocol/rysocket_event.inc"
#include "net/protocol/rysocket_cardpoker.inc"
#include "net/protocol/rysocket_discovery.inc"
#include "net/protocol/rysocket_ui.inc"

private:
    int DispatchGameMessage(const BYTE* data, int length, int depth);
    int ReceiveContainer(const BYTE* data, int length, int depth);

    SHORT m_nSerial = 0;
    std::int64_t m_nLastRequestTime = 0;
    CList<CCmdRequest, const CCmdRequest&> m_listPending{10};
    ISocketNotifySink* m_pSink = nullptr;
    CLatencyMonitor* m_pLatency = nullptr;
    UINT m_nCodePage = 0;
    ICharaHost* m_pCharaHost = nullptr;
    CRyCharaCache* m_pCharaCache = nullptr;
    IChatCommandHost* m_pChatHost = nullptr;
    ICardPokerState* m_pCardPokerState = nullptr;
};
