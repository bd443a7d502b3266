/*
 * Runs a login or game connection on top of CTernSocket and reports its changes through Notify.
 * Connect stores the mode in m_byFlags, and that mode decides the cipher settings, the way Send
 * works and the handler that receives records. Login messages are written one by one, while game
 * messages gather in a batch until the next one does not fit or Flush is called. Init allocates
 * the buffers and has to succeed before game messages can be batched. On errors and closures the
 * connection is dropped before the notice goes out.
 */
#include "net/tern/gamebasesocket.h"

#include <cstdlib>

#include "net/tern/tern_marshal.h"
#include "win32/timeapi.h"

namespace {

constexpr int kLoginKeepAlive = 29;

}  // namespace

CVESKOnlineGameBaseSocket::~CVESKOnlineGameBaseSocket()
{
    Disconnect();
    std::free(m_pUpload);
    m_pUpload = nullptr;
    std::free(m_pBatch);
    m_pBatch = nullptr;
}

BOOL CVESKOnlineGameBaseSocket::Init()
{
    if (!TernStartup(1, 0)) return FALSE;
    // A repeated Init keeps the buffers it already has and only resets their counters.
    if (!m_pUpload) m_pUpload = static_cast<BYTE*>(std::calloc(1, kUploadBufferSize));
    if (!m_pUpload) return FALSE;
    m_nUploadStored = 0;
    m_nUploadSent = 0;
    // The batch buffer is sized once here, while Send and AppendToBatch ask GetBatchSize again, so
    // its answer must not grow afterwards.
    if (!m_pBatch) m_pBatch = static_cast<BYTE*>(std::calloc(1, std::size_t(GetBatchSize())));
    if (!m_pBatch) return FALSE;
    m_nBatchUsed = 0;
    return SetFraming(0, 0);
}

void CVESKOnlineGameBaseSocket::Shutdown()
{
    // The socket is shut down before the middleware it runs on is released.
    CTernSocket::Shutdown();
    TernCleanup();
}

void CVESKOnlineGameBaseSocket::Poll(int count)
{
    CTernSocket::Poll(count);
    // A pending mark therefore lasts only until the end of the next Poll.
    m_byFlags &= BYTE(~FLAG_SEND_PENDING);
}

LPCSTR CVESKOnlineGameBaseSocket::GetHost() { return m_strHost.c_str(); }
int CVESKOnlineGameBaseSocket::GetPort() { return m_wPort; }
int CVESKOnlineGameBaseSocket::GetReceiveSize() { return 0x9000; }
int CVESKOnlineGameBaseSocket::GetSendSize() { return 0x9000; }
int CVESKOnlineGameBaseSocket::GetCipherFlags() { return m_nCipherFlags; }
int CVESKOnlineGameBaseSocket::GetKeyLength() { return m_nKeyLength; }

int CVESKOnlineGameBaseSocket::Connect(LPCSTR host, int port, int mode)
{
    if (mode != MODE_LOGIN && mode != MODE_GAME) return -1;
    // A port outside 16 bits is refused, never cut to another one.
    if (port < 1 || port > 0xFFFF) return -1;
    // Plain assignment, not OR: it also clears the closing and send-pending flags left by an
    // earlier connection.
    m_byFlags = BYTE(mode);
    m_strHost = host ? host : "";
    m_wPort = WORD(port);
    if (mode == MODE_LOGIN) {
        m_nCipherFlags = 0;
        m_nKeyLength = 0;
    } else {
        m_nCipherFlags = GetGameCipherFlags();
        m_nKeyLength = GetGameKeyLength();
    }
    m_bConnectedNotified = FALSE;
    // Messages batched for the previous connection are dropped, so they cannot reach the new one.
    m_nBatchUsed = 0;
    return CTernSocket::Connect() ? 0 : -1;
}

void CVESKOnlineGameBaseSocket::Close()
{
    // Set before Disconnect so that an OnDisconnected from then on sends no second notice; the
    // flag stays until the next Connect.
    m_byFlags |= FLAG_CLOSING;
    m_bConnectedNotified = FALSE;
    Disconnect();
    Notify(EVENT_CLOSED, 0, 0, 3, nullptr);
}

void CVESKOnlineGameBaseSocket::ReleaseContext() { ReleaseBindingContext(); }

void CVESKOnlineGameBaseSocket::SetSendPending(BOOL on)
{
    if (on)
        m_byFlags |= FLAG_SEND_PENDING;
    else
        m_byFlags &= BYTE(~FLAG_SEND_PENDING);
}

int CVESKOnlineGameBaseSocket::SendKeepAlive()
{
    if (GetMode() == MODE_GAME) return SendPing();
    BYTE message[16];
    // Each push returns the next write position or a negative value, so the second is skipped if
    // the first fails and pos ends as the message length.
    int pos = tern_push_u8(message, 0, sizeof message, kLoginKeepAlive);
    if (pos >= 0) pos = tern_push_u32(message, pos, sizeof message, GetTickCount());
    if (pos < 0) return 0;
    return Send(message, pos) ? 1 : 0;
}

int CVESKOnlineGameBaseSocket::Send(const void* data, int length)
{
    if (m_nState != STATE_CONNECTED && m_nState != STATE_ENDED) {
        // Only the first Send on a lost connection reports the error; with the flag cleared, later
        // ones just return 0.
        if (m_bConnectedNotified) {
            m_bConnectedNotified = FALSE;
            OnError(0, 2);
        }
        return 0;
    }
    // After the connection ended a message can never leave: refuse it rather
    // than report it sent.
    if (m_nState == STATE_ENDED) return 0;

    if (GetMode() != MODE_GAME) return WriteRecord(data, length);

    const int batchSize = GetBatchSize();
    // With a batch size of 1024 and 1000 bytes stored, a 100-byte message first sends the 1000 and
    // then starts a new batch. If that write fails, the batch is kept and the new message is
    // refused.
    if (m_nBatchUsed + length > batchSize) {
        if (m_nBatchUsed > 0 && !WriteRecord(m_pBatch, m_nBatchUsed)) return 0;
        m_nBatchUsed = 0;
    }
    // Too large for any batch, so it goes out directly; the stored messages were written just
    // above, which keeps the order.
    if (length > batchSize) return WriteRecord(data, length);

    if (m_nBatchUsed == 0) {
        BeginBatch();
        if (!AppendToBatch(data, length)) {
            // Resetting the count also discards anything BeginBatch may have put in front of the
            // message.
            m_nBatchUsed = 0;
            return 0;
        }
        return 1;
    }
    // Success here means stored, not sent; the bytes leave with a later Send that overflows the
    // batch or with Flush.
    return AppendToBatch(data, length);
}

BOOL CVESKOnlineGameBaseSocket::Flush()
{
    if (m_nBatchUsed <= 0) return TRUE;
    // On failure the batch stays in place, so a later Flush can try it again.
    if (!WriteRecord(m_pBatch, m_nBatchUsed)) return FALSE;
    m_nBatchUsed = 0;
    return TRUE;
}

BOOL CVESKOnlineGameBaseSocket::AppendToBatch(const void* data, int length)
{
    if (!m_pBatch) return FALSE;
    const int pos = tern_push_bytes(m_pBatch, m_nBatchUsed, GetBatchSize(), data, length);
    // The count moves only after a successful push, so a message that does not fit leaves the
    // earlier ones intact.
    if (pos < 0) return FALSE;
    m_nBatchUsed = pos;
    return TRUE;
}

int CVESKOnlineGameBaseSocket::BeginBatch() { return 0; }

void CVESKOnlineGameBaseSocket::OnConnect(int result) { OnConnectResult(result); }

void CVESKOnlineGameBaseSocket::OnConnectResult(int result)
{
    if (result != 0) {
        Disconnect();
        Notify(EVENT_CONNECT_FAILED, 0, 0, result, nullptr);
        return;
    }
    // Set before the notice, so that a handler which closes the connection does not have its
    // change overwritten afterwards.
    m_bConnectedNotified = TRUE;
    Notify(EVENT_CONNECTED, 0, 0, 0, nullptr);
}

void CVESKOnlineGameBaseSocket::OnSocketError(int code) { OnError(code, 0); }

void CVESKOnlineGameBaseSocket::OnError(int code, int detail)
{
    m_bConnectedNotified = FALSE;
    Disconnect();
    Notify(EVENT_CLOSED, 0, 0, code, CNoticeObject::Number(detail));
}

void CVESKOnlineGameBaseSocket::OnClosed(int reason)
{
    CTernSocket::OnClosed(reason);
    OnDisconnected(reason);
}

void CVESKOnlineGameBaseSocket::OnDisconnected(int reason)
{
    m_bConnectedNotified = FALSE;
    Disconnect();
    // After Close the listener already gets EVENT_CLOSED, so this notice is kept for connections
    // that ended without it.
    if (!(m_byFlags & FLAG_CLOSING)) Notify(EVENT_DISCONNECTED, 0, 0, reason, nullptr);
}

int CVESKOnlineGameBaseSocket::OnReceive(const BYTE* record, int length)
{
    switch (GetMode()) {
    case MODE_LOGIN: return OnLoginMessage(record, length);
    case MODE_GAME: return OnGameMessage(record, length);
    default: return -1;
    }
}

// The login-phase switch, OnLoginMessage, is in loginphase.cpp.

int CVESKOnlineGameBaseSocket::OnGameMessage(const BYTE*, int) { return -1; }

// The category is passed on as a signed byte, so 0xFF becomes -1, and any non-zero value is
// reported as 1. A record too short for both bytes returns the negative read code without a
// notice.
int CVESKOnlineGameBaseSocket::ReceiveResult(const BYTE* record, int length)
{
    std::uint8_t category = 0;
    std::uint8_t value = 0;
    int pos = tern_pop_u8(record, length, 0, &category);
    if (pos >= 0) pos = tern_pop_u8(record, length, pos, &value);
    if (pos < 0) return pos;
    Notify(EVENT_RESULT, std::int8_t(category), 0, 0, CNoticeObject::Number(value != 0 ? 1 : 0));
    return 0;
}

// In this class a game-mode keep-alive sends nothing and returns 0.
int CVESKOnlineGameBaseSocket::SendPing() { return 0; }
int CVESKOnlineGameBaseSocket::GetGameCipherFlags() { return 1; }
int CVESKOnlineGameBaseSocket::GetGameKeyLength() { return 8; }
int CVESKOnlineGameBaseSocket::GetBatchSize() { return 1024; }
