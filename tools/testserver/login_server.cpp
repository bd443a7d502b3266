/*
 * Plays the server end of the login phase: three static callbacks on one listening context reach
 * the running object through g_login. OnAccept remembers the connection and its serial, OnRecord
 * stores each record from that connection and hands it to Answer, and Answer builds the replies
 * with the Put helpers and sends them through Push. The callbacks do nothing until Start has
 * succeeded, nor after Stop has cleared the pointer.
 */
#include "login_server.h"

#include "net/tern/tern_connection.h"
#include "net/tern/tern_marshal.h"

namespace testserver {

namespace {

CTestLoginServer* g_login = nullptr;

using Bytes = CTestLoginServer::Bytes;

void PutU8(Bytes& b, int v) { b.push_back(std::uint8_t(v)); }
// High byte first, keeping the low 16 bits: 300 goes out as 1, 44 and -1 as 255, 255.
void PutU16(Bytes& b, int v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void PutU32(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}
// The length prefix counts bytes, not characters, so a two-byte UTF-8 letter adds 2.
void PutCounted(Bytes& b, const std::string& s)
{
    std::uint8_t prefix[9];
    const int n = tern_push_varint(prefix, sizeof prefix, 0, std::uint32_t(s.size()));
    b.insert(b.end(), prefix, prefix + n);
    b.insert(b.end(), s.begin(), s.end());
}

// Reads the high byte first and moves at past the four bytes; on short input at and v stay as they
// were.
bool PopU32(const Bytes& b, std::size_t& at, std::uint32_t& v)
{
    if (at + 4 > b.size()) return false;
    v = (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
    at += 4;
    return true;
}

}  // namespace

CTestLoginServer::~CTestLoginServer() { Stop(); }

bool CTestLoginServer::Start(int port)
{
    // Refuses a restart without Stop, and a second server, which would take over the first one's
    // callbacks through g_login.
    if (m_context || g_login) return false;
    if (!tern_is_initialized() && tern_initialize(nullptr) != 0) return false;
    m_context = tern_tcpcontext_create(1, "127.0.0.1", port, 4, 0x9000, 0x9000, 600, 0, 0, 0, 0, 0);
    if (!m_context) return false;
    tern_tcpcontext_set_conn_parser(m_context, tern_framing_parser(0), &CTestLoginServer::OnRecord);
    tern_tcpcontext_set_conn_acceptwatcher(m_context, &CTestLoginServer::OnAccept, nullptr, 999999999);
    tern_tcpcontext_set_conn_closewatcher(m_context, &CTestLoginServer::OnClose);
    m_port = tern_tcpcontext_get_local_port(m_context);
    g_login = this;
    return true;
}

void CTestLoginServer::Stop()
{
    if (g_login == this) g_login = nullptr;
    // The context is closed only while the middleware runs, but the pointers are dropped either
    // way. The port, the accept count and the recorded requests outlast Stop.
    if (m_context && tern_is_initialized()) {
        tern_conn_close_tcpcontext_all(m_context);
        tern_tcpcontext_cleanup(m_context);
    }
    m_context = nullptr;
    m_conn = nullptr;
}

bool CTestLoginServer::HasClient() const { return m_conn && tern_conn_is_valid(m_conn, m_connSerial); }

bool CTestLoginServer::Push(const Bytes& record)
{
    if (!HasClient()) return false;
    return tern_conn_write_type0(m_conn, m_connSerial, record.data(), int(record.size())) >= 0;
}

Bytes CTestLoginServer::WorldEntry(const LoginWorld& w)
{
    Bytes b;
    PutU8(b, 30);
    PutU16(b, w.id);
    PutU16(b, 0);
    PutU32(b, 0);
    PutCounted(b, w.name);
    PutU8(b, 0);
    PutCounted(b, w.address);
    PutU16(b, w.port);
    PutU8(b, w.kind);
    PutU16(b, w.population);
    PutCounted(b, "");
    // Comes last, so leaving it out shifts no other field.
    if (w.group >= 0) PutU8(b, w.group);
    return b;
}

Bytes CTestLoginServer::VersionNotice(std::uint32_t key1, std::uint32_t key2, std::uint32_t status, int chunkCount,
                                      int chunkNumber, const std::string& data, const std::string& text)
{
    Bytes b;
    PutU8(b, 34);
    PutU32(b, key1);
    PutU32(b, key2);
    PutU32(b, status);
    PutU8(b, chunkCount);
    PutU8(b, chunkNumber);
    PutCounted(b, data);
    PutCounted(b, text);
    return b;
}

void CTestLoginServer::Answer(const Bytes& request)
{
    if (request.empty()) return;
    std::size_t at = 1;
    switch (request[0]) {
    case 21: {
        std::uint32_t count = 0;
        if (!PopU32(request, at, count)) return;
        bool first = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t value = 0, key2 = 0, version = 0;
            // The count is the client's claim: with a count of 3 and only two whole entries, two
            // are answered and the third ends the loop.
            if (!PopU32(request, at, value) || !PopU32(request, at, key2) || !PopU32(request, at, version)) return;
            // Silence covers only this request; the world request is still answered.
            if (m_silent) continue;
            if (m_versionStatus == -100) {
                Push(VersionNotice(value, key2, std::uint32_t(m_versionStatus), 0, 0, m_serverText, ""));
                continue;
            }
            // Sent once per request under the first entry's keys, so two entries give three
            // notices: text, status, status.
            if (first && !m_serverText.empty()) Push(VersionNotice(value, key2, 0, 0, 0, m_serverText, m_webAddress));
            first = false;
            Push(VersionNotice(value, key2, std::uint32_t(m_versionStatus), 1, 1, "", ""));
        }
        break;
    }
    case 20: {
        // The braces make one byte of value 31, not 31 bytes.
        Bytes count{31};
        PutU16(count, int(m_worlds.size()));
        Push(count);
        for (const LoginWorld& w : m_worlds) Push(WorldEntry(w));
        Push(Bytes{32});
        break;
    }
    default: break;
    }
}

int CTestLoginServer::OnAccept(tern_conn* conn, int serial)
{
    if (!g_login) return 0;
    // A newer connection replaces the earlier one, whose records are then ignored.
    g_login->m_conn = conn;
    g_login->m_connSerial = serial;
    ++g_login->m_nAccepts;
    return 0;
}

int CTestLoginServer::OnRecord(tern_conn* conn, int serial, unsigned char* record, int length)
{
    if (!g_login || conn != g_login->m_conn || serial != g_login->m_connSerial) return 0;
    Bytes request(record, record + length);
    g_login->m_requests.push_back(request);
    g_login->Answer(request);
    return 0;
}

int CTestLoginServer::OnClose(tern_conn* conn, int serial, int)
{
    // The close of a replaced connection must not drop the current one.
    if (g_login && conn == g_login->m_conn && serial == g_login->m_connSerial) {
        g_login->m_conn = nullptr;
        g_login->m_connSerial = 0;
    }
    return 0;
}

}  // namespace testserver
