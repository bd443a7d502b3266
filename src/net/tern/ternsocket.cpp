/*
 * Wraps a single middleware connection in a socket object whose virtual operations supply the
 * settings and receive the events. SetFraming has to come first, because it makes the binding that
 * Connect and WriteRecord refuse to work without. Connect stores the object's address in the
 * connection's state buffer, and the static callbacks read it back to find the object to notify.
 * After that progress comes from Poll: a heartbeat moves the data and CheckConnect turns a pending
 * connect into one OnConnect call. The started flag and the last error are shared by every socket
 * in the process.
 */
#include "net/tern/ternsocket.h"

#include <cstring>

#include "net/tern/cipher_coders.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"

namespace {

bool g_started = false;
int g_lastError = 0;

// The connection's state buffer holds the owning socket's address.
constexpr int kStateBufferSize = int(sizeof(CTernSocket*));  // NOLINT(bugprone-sizeof-expression): a pointer

}  // namespace

BOOL TernStartup(int maxConnections, int maxCircuits)
{
    // A repeated call keeps the limits of the first one; new values take effect only after
    // TernCleanup.
    if (g_started) return TRUE;
    tern_cipher_install();
    tern_config config;
    tern_init_config(&config);
    config.max_tcpcontexts = 1;
    config.max_tasks = 0;
    config.max_connections = maxConnections;
    config.max_circuits = maxCircuits;
    const int rc = tern_initialize(&config);
    if (rc < 0) {
        // The middleware's own error code is preferred; the return value stands in when that code
        // is 0.
        g_lastError = tern_get_last_error() ? tern_get_last_error() : rc;
        return FALSE;
    }
    g_started = true;
    return TRUE;
}

void TernHeartbeat()
{
    if (g_started) tern_heartbeat();
}

void TernCleanup()
{
    if (!g_started) return;
    tern_finalize();
    g_started = false;
}

BOOL TernIsStarted() { return g_started ? TRUE : FALSE; }

int TernCloseCodeToReason(int closeCode)
{
    switch (closeCode) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    case 3: return 3;
    default: break;
    }
    // Codes 4 to 9 carry their number in the high word over a low word of 4: code 6 gives (3 <<
    // 16) | 4 = 0x30004.
    if (closeCode >= 4 && closeCode <= 9) return ((closeCode - 3) << 16) | 4;
    return -1;
}

int CTernSocket::GetLastError() { return g_lastError; }
void CTernSocket::SetLastError(int code) { g_lastError = code; }

CTernSocket::~CTernSocket()
{
    // A connection outliving the socket must not find it any more.
    ForgetConnection();
    Disconnect();
    // Goes last, since the two calls above still read the connection and serial from the binding.
    delete m_pBinding;
    m_pBinding = nullptr;
}

void CTernSocket::ForgetConnection()
{
    // Zeroing the stored address makes FromConnection answer null, so later callbacks for this
    // connection do nothing. Without a valid connection there is no buffer to reach.
    if (!ConnectionValid()) return;
    int size = 0;
    void* state = tern_conn_get_statebuf(m_pBinding->conn, m_pBinding->serial, &size);
    if (state && size >= kStateBufferSize) std::memset(state, 0, std::size_t(kStateBufferSize));
}

bool CTernSocket::ConnectionValid() const
{
    // The serial is checked along with the pointer, so a handle kept from an earlier connection is
    // not taken for the current one. The started flag comes first, so the middleware is not asked
    // before TernStartup or after TernCleanup.
    return g_started && m_pBinding && m_pBinding->conn && tern_conn_is_valid(m_pBinding->conn, m_pBinding->serial);
}

BOOL CTernSocket::SetFraming(int writerType, int parserType)
{
    // Both types are checked before anything changes, so a bad pair leaves the existing framing as
    // it was.
    if (writerType < 0 || writerType > 3 || parserType < 0 || parserType > 3) return FALSE;
    // An existing binding is reused with its context and connection. A new writer then applies to
    // the next record, while a new parser reaches the context only at the next Connect.
    if (!m_pBinding) m_pBinding = new Binding;
    m_pBinding->writer = tern_framing_writer(writerType);
    m_pBinding->headerSize = tern_framing_header_size(writerType);
    m_pBinding->parser = tern_framing_parser(parserType);
    return TRUE;
}

void CTernSocket::Shutdown()
{
    Disconnect();
    ReleaseBindingContext();
}

void CTernSocket::ReleaseBindingContext()
{
    if (!g_started || !m_pBinding || !m_pBinding->context) return;
    // Done before the clean-up, while the connection is still valid, so that callbacks from here
    // on no longer find this socket.
    ForgetConnection();
    tern_tcpcontext_cleanup(m_pBinding->context);
    m_pBinding->context = nullptr;
    m_pBinding->conn = nullptr;
    m_pBinding->serial = 0;
}

void CTernSocket::Poll(int count)
{
    for (int i = 0; i < count; ++i) {
        TernHeartbeat();
        // Checked after each heartbeat rather than once at the end, so the outcome of a connect is
        // reported in the round that brought it.
        CheckConnect();
    }
}

void CTernSocket::CheckConnect()
{
    // Only a pending connect is examined, and both outcomes leave this state, so each attempt is
    // reported here at most once.
    if (m_nState != STATE_CONNECTING) return;
    if (ConnectionValid()) {
        // Writable once the TCP connect and any key exchange have finished.
        if (tern_conn_writable_length(m_pBinding->conn, m_pBinding->serial) > 0) {
            // The state changes before the callback, so an override of OnConnect already sees
            // STATE_CONNECTED and may send at once.
            m_nState = STATE_CONNECTED;
            OnConnect(GetConnectSuccessCode());
        }
        return;
    }
    m_nState = STATE_ENDED;
    OnConnect(GetConnectFailureCode());
}

LPCSTR CTernSocket::GetHost() { return nullptr; }
int CTernSocket::GetPort() { return 0; }
int CTernSocket::GetTimeout() { return 120; }
int CTernSocket::GetReceiveSize() { return 4096; }
int CTernSocket::GetSendSize() { return 4096; }
int CTernSocket::GetCipherFlags() { return 0; }
int CTernSocket::GetKeyLength() { return 0; }
int CTernSocket::GetParseCount() { return 1; }
void CTernSocket::OnConnecting() {}
void CTernSocket::OnConnect(int) {}
void CTernSocket::OnSocketError(int) {}
int CTernSocket::GetConnectSuccessCode() { return 0; }
int CTernSocket::GetConnectFailureCode() { return -1; }
int CTernSocket::OnReceive(const BYTE*, int) { return 0; }
void CTernSocket::OnClosed(int) { m_nState = STATE_ENDED; }

int CTernSocket::Send(const void* data, int length) { return WriteRecord(data, length); }

BOOL CTernSocket::WriteRecord(const void* data, int length)
{
    if (!m_pBinding || !m_pBinding->writer || !ConnectionValid()) return FALSE;
    // The header counts towards the space: with a 2-byte header, a 100-byte record needs 102
    // writable bytes. Testing this first keeps a record from being cut off in the middle.
    const int needed = length + m_pBinding->headerSize;
    const int writable = tern_conn_writable_length(m_pBinding->conn, m_pBinding->serial);
    if (writable < needed) {
        // Only a negative answer is an error. A buffer that is merely too full returns FALSE and
        // leaves the last error alone, so the caller can try again after a later heartbeat.
        if (writable < 0) SetLastError(tern_get_last_error());
        return FALSE;
    }
    const int written = m_pBinding->writer(m_pBinding->conn, m_pBinding->serial, data, length);
    if (written < needed) {
        if (written < 0) SetLastError(tern_get_last_error());
        return FALSE;
    }
    return TRUE;
}

BOOL CTernSocket::Connect()
{
    if (!m_pBinding) return FALSE;
    SetLastError(0);
    tern_tcpcontext* ctx = m_pBinding->context;
    // A kept context is reused, so the sizes, time-out, cipher flags and key length are asked only
    // when it is made. To change them, release the context first, as Shutdown does; the parser,
    // parse count and watcher are set again on every connect.
    if (!ctx) {
        ctx = tern_tcpcontext_create(0, nullptr, 0, 1, GetReceiveSize(), GetSendSize(), GetTimeout(), GetCipherFlags(),
                                     GetKeyLength(), 1, 0, kStateBufferSize);
        if (!ctx) {
            SetLastError(tern_get_last_error());
            return FALSE;
        }
        m_pBinding->context = ctx;
    }
    tern_tcpcontext_set_conn_parser(ctx, m_pBinding->parser, &CTernSocket::RecvCallback);
    tern_tcpcontext_set_parse_count(ctx, GetParseCount());
    tern_tcpcontext_set_conn_closewatcher(ctx, &CTernSocket::CloseWatcher);

    const tern_conn_handle handle = tcpcontext_connect(ctx, GetHost(), GetPort());
    if (handle.conn) {
        m_pBinding->conn = handle.conn;
        m_pBinding->serial = handle.serial;
        int size = 0;
        void* state = tern_conn_get_statebuf(handle.conn, handle.serial, &size);
        if (state && size >= kStateBufferSize) {
            CTernSocket* self = this;
            // Stores the pointer itself, not the object, so the socket must clear it before it
            // goes away; ForgetConnection does that.
            std::memcpy(state, &self, sizeof self);  // NOLINT(bugprone-sizeof-expression): the pointer itself
        }
        m_nState = STATE_CONNECTING;
        OnConnecting();
        return TRUE;
    }
    // Stored before OnConnect runs, so an override can read the reason through GetLastError.
    SetLastError(tern_get_last_error());
    m_nState = STATE_ENDED;
    OnConnect(GetConnectFailureCode());
    // Read again from the binding instead of the local copy, because OnConnect may have released
    // the context already.
    if (m_pBinding->context) {
        tern_tcpcontext_cleanup(m_pBinding->context);
        m_pBinding->context = nullptr;
    }
    m_pBinding->conn = nullptr;
    m_pBinding->serial = 0;
    return FALSE;
}

BOOL CTernSocket::Disconnect()
{
    if (!m_pBinding) return FALSE;
    if (ConnectionValid()) {
        // Already closed answers -62; either way the connection is on its way out.
        tern_conn_close(m_pBinding->conn, m_pBinding->serial);
        // A time-out of 0 keeps the closing connection from lingering for the period the context
        // was given.
        tern_conn_set_timeout(m_pBinding->conn, m_pBinding->serial, 0);
    }
    return TRUE;
}

CTernSocket* CTernSocket::FromConnection(tern_conn* conn, int serial)
{
    int size = 0;
    void* state = tern_conn_get_statebuf(conn, serial, &size);
    // The size check keeps the copy below from reading past a state buffer too small for a
    // pointer. The result is also null once ForgetConnection has run.
    if (!state || size < kStateBufferSize) return nullptr;
    CTernSocket* socket = nullptr;
    std::memcpy(&socket, state, sizeof socket);  // NOLINT(bugprone-sizeof-expression): the pointer itself
    return socket;
}

int CTernSocket::RecvCallback(tern_conn* conn, int serial, unsigned char* record, int length)
{
    if (!tern_conn_is_valid(conn, serial)) return -1;
    if (length <= 0) return 0;
    CTernSocket* socket = FromConnection(conn, serial);
    // A forgotten connection drops its records quietly; 0 is not negative, so this does not make
    // the middleware close it.
    if (!socket) return 0;
    return socket->OnReceive(record, length);
}

int CTernSocket::CloseWatcher(tern_conn* conn, int serial, int closeCode)
{
    CTernSocket* socket = FromConnection(conn, serial);
    if (socket) socket->OnClosed(TernCloseCodeToReason(closeCode));
    return 0;
}
