/*
 * Carries pooled TCP connections from handle checks and record framing through a single I/O pass
 * to their release. Received bytes go from the socket into raw_recv, through the decoder into
 * plain_recv, and the parser cuts them into records for the receive callback. In the other
 * direction conn_write queues into plain_send, the encoder moves the bytes to raw_send, and a
 * later pass sends them. The pool index, serial counter and cipher hooks are shared by all
 * connections, and the pool must be set first because handle checks look addresses up in it. Once
 * tern_conn_io returns -1 the connection is gone and its pointer must not be used.
 */
#include <cstdio>
#include <cstring>

#include "net/tern/tern_connection.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"

namespace {

int g_conn_pool = -1;
std::uint32_t g_serial_counter = 0;
tern_cipher_hooks g_hooks{};
bool g_hooks_set = false;

int set_error(int code)
{
    tern_set_last_error(code);
    return code;
}

int min3(int a, int b, int c)
{
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// Moves up to limit bytes from one buffer to the other.
int move_bytes(tern_linbuf* from, tern_linbuf* to, int limit)
{
    // The smallest of free space, waiting bytes and limit decides: with 100 bytes free, 300
    // waiting and a limit of 8192, 100 move and 200 stay for a later call.
    const int n = min3(linbuf_space(to), linbuf_used(from), limit);
    if (n <= 0) return 0;
    unsigned char* src = nullptr;
    int used = 0;
    linbuf_peek(from, &src, &used);
    // The source is shifted only after the push has taken the bytes, because src points into the
    // source buffer and a refused push must lose nothing.
    if (linbuf_push(to, src, n) != n) return 0;
    linbuf_shift(from, nullptr, n);
    return n;
}

void trace_io(const char* what, int fd, const unsigned char* data, int result, int requested)
{
    if (!tern_get_trace()) return;
    // The socket error is saved here and put back at the end, since logging may change it and the
    // I/O pass reads WSAGetLastError again after this call.
    const int err = WSAGetLastError();
    const char* text = result < 0 ? std::strerror(ErrnoFromWSAError(err)) : "ok";
    if (std::strcmp(what, "read") == 0)
        tern_log("\nread() %d bytes from %d (%s)\n", result, fd, text);
    else
        tern_log("\nwrite(%d,...,%d) returns %d (%s)\n", fd, requested, result, text);
    if (result > 0) tern_log_hexdump(data, result);
    WSASetLastError(err);
}

// The record has reached its end: delivers it to the receive callback and
// removes consumed bytes.
int deliver(tern_conn* c, unsigned char* record, int length, int consumed)
{
    // The record points straight into plain_recv, so it is valid only during the callback; the
    // bytes are removed afterwards, and they are removed even when the callback fails.
    int r = c->recv_callback ? c->recv_callback(c, c->serial, record, length) : 0;
    linbuf_shift(&c->plain_recv, nullptr, consumed);
    return r;
}

int parse_length_prefixed(tern_conn* c, int header, std::int64_t max_length)
{
    unsigned char* p = nullptr;
    int used = 0;
    linbuf_peek(&c->plain_recv, &p, &used);
    if (used < header) return 0;
    // The length is big-endian and built in 64 bits, so four bytes with the top bit set stay
    // positive and fail the limit check. With a two-byte header, 01 2C gives 300, and the record
    // waits until 302 bytes are there.
    std::int64_t length = 0;
    for (int i = 0; i < header; ++i) length = (length << 8) | p[i];
    // A record that can never fit the receive buffer would stall the
    // connection for good: refuse it as a protocol error.
    if (length > max_length || length + header > c->plain_recv.capacity) return -45;
    if (used < length + header) return 0;
    // A length of zero still reaches the callback as an empty record, and only the header is
    // consumed.
    return deliver(c, p + header, static_cast<int>(length), static_cast<int>(length) + header);
}

void record_local_address(tern_conn* c)
{
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // When the lookup fails or gives another address family, the local address fields keep their
    // earlier values.
    if (getsockname(c->fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET) {
        std::memcpy(c->local_addr, &local.sin_addr, 4);
        c->local_addr_len = 4;
        c->local_port = ntohs(local.sin_port);
    }
}

// Frees the connection after an I/O failure: silently while a configured
// cipher has not finished its key exchange, else with close code 1.
void free_after_io_error(tern_conn* c)
{
    const bool silent = tern_conn_has_cipher(c) && c->keyex_state != TERN_KEYEX_DONE;
    tern_conn_free(c, silent ? 0 : 1, TERN_CLOSE_EOF);
}

}  // namespace

void tern_set_cipher_hooks(const tern_cipher_hooks* hooks)
{
    // The table is copied, so the caller's need not outlive the call. Passing null clears the
    // hooks, after which a connection still in its key exchange fails with -3 in its next pass
    // that has received bytes.
    g_hooks_set = hooks != nullptr;
    g_hooks = hooks ? *hooks : tern_cipher_hooks{};
}

const tern_cipher_hooks* tern_get_cipher_hooks() { return g_hooks_set ? &g_hooks : nullptr; }

int tern_plain_decoder(tern_conn* conn) { return move_bytes(&conn->raw_recv, &conn->plain_recv, TERN_IO_CHUNK); }
int tern_plain_encoder(tern_conn* conn) { return move_bytes(&conn->plain_send, &conn->raw_send, TERN_IO_CHUNK); }

int tern_conn_pool() { return g_conn_pool; }
void tern_conn_set_pool(int pool) { g_conn_pool = pool; }

int tern_conn_next_serial()
{
    // The counter is unsigned so that overflow is well defined: 0xFFFFFFFF goes to 0, which is
    // skipped for 1. Serials above 0x7FFFFFFF come out negative, so callers must test for 0 and
    // not for a sign.
    ++g_serial_counter;
    if (g_serial_counter == 0) g_serial_counter = 1;
    return static_cast<int>(g_serial_counter);
}

int tern_conn_is_valid(tern_conn* conn, int serial)
{
    if (serial == 0 || !conn) return 0;
    // Membership in the pool is tested before conn is read, because a stale or wrong pointer may
    // not point at a connection at all.
    if (!array_contains(g_conn_pool, conn)) {
        tern_log("conn.c : bad pointer %p\n", static_cast<void*>(conn));
        return 0;
    }
    // A slot used again for a new connection has a new serial, so this comparison is what rejects
    // a handle to the earlier one.
    return conn->serial == serial ? 1 : 0;
}

int conn_write(tern_conn* conn, int serial, const void* data, int length)
{
    if (!conn || !data || length <= 0) return set_error(-6);
    // The two codes tell the cases apart: -28 is a real pool slot with the wrong serial, -6 an
    // address that is no slot or a serial that does not fit it.
    if (!tern_conn_is_valid(conn, serial)) return set_error(array_contains(g_conn_pool, conn) ? -28 : -6);
    if (tern_get_trace()) tern_log("\nconn_write(serial:%d len:%d)\n", serial, length);
    // Data is refused until the key exchange is over and an asynchronous connect has completed, so
    // nothing is queued before the connection can carry it. After a close new data gets -64, while
    // what was queued earlier still drains.
    if (tern_conn_has_cipher(conn) && conn->keyex_state != TERN_KEYEX_DONE) return set_error(-21);
    if (conn->context && conn->context->async_connect && !conn->connected) return set_error(-20);
    if (conn->closed) return set_error(-64);
    if (linbuf_push(&conn->plain_send, data, length) != length) return set_error(-2);
    tern_set_last_error(0);
    return length;
}

int tern_conn_writable_length(tern_conn* conn, int serial)
{
    if (!tern_conn_is_valid(conn, serial)) return set_error(-6);
    // A connection that is not ready reports no room instead of an error, so the framing writers
    // answer -44 here where conn_write itself would give -20 or -21. The closed flag is not looked
    // at; conn_write refuses that case.
    if (conn->context && conn->context->async_connect && !conn->connected) return 0;
    if (tern_conn_has_cipher(conn) && conn->keyex_state != TERN_KEYEX_DONE) return 0;
    return linbuf_space(&conn->plain_send);
}

int tern_conn_close(tern_conn* conn, int serial)
{
    if (!tern_conn_is_valid(conn, serial)) return set_error(-6);
    if (conn->closed) {
        tern_log("tern_conn_close: already closed serial: %d\n", serial);
        return set_error(-62);
    }
    conn->closed = 1;
    // The drain of what is still queued counts from the close.
    conn->last_activity = tern_time_sec();
    return 0;
}

int tern_conn_idle_limit(const tern_conn* conn)
{
    // The drain time only raises short timeouts: a closed connection with a timeout of 2 gets 5
    // seconds, one with 30 keeps 30, and an open one with 2 keeps 2.
    if (!conn->closed || conn->timeout >= TERN_CLOSE_DRAIN_SECONDS) return conn->timeout;
    return TERN_CLOSE_DRAIN_SECONDS;
}

tern_conn* tern_conn_set_timeout(tern_conn* conn, int serial, int seconds)
{
    if (!tern_conn_is_valid(conn, serial)) {
        set_error(-6);
        return nullptr;
    }
    conn->timeout = seconds;
    return conn;
}

void* tern_conn_get_statebuf(tern_conn* conn, int serial, int* size)
{
    if (!tern_conn_is_valid(conn, serial)) {
        set_error(-6);
        return nullptr;
    }
    // A connection without a state buffer also returns null, but sets no error and leaves size
    // untouched.
    if (!conn->statebuf) return nullptr;
    if (size) *size = conn->statebuf_size;
    return conn->statebuf;
}

int tern_conn_get_remote_addr(tern_conn* conn, int serial, unsigned char* address, std::uint16_t* port)
{
    if (!tern_conn_is_valid(conn, serial)) return set_error(-6);
    // At most four bytes are copied, whatever length is stored, so the caller's address array
    // needs room for four.
    const int n = conn->remote_addr_len < 4 ? conn->remote_addr_len : 4;
    if (address && n > 0) std::memcpy(address, conn->remote_addr, static_cast<size_t>(n));
    if (port) *port = conn->remote_port;
    return n;
}

const char* tern_conn_addr_text(const tern_conn* c, char* buffer, int size)
{
    char ip[20];
    std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", c->remote_addr[0], c->remote_addr[1], c->remote_addr[2],
                  c->remote_addr[3]);
    std::snprintf(buffer, static_cast<size_t>(size), "%s:%d", ip, c->remote_port);
    return buffer;
}

char* tern_conn_get_remote_addr_string(tern_conn* conn, int serial, char* buffer, int size)
{
    // The buffer is checked before the handle, so a short buffer gives -46 even when the handle is
    // stale too.
    if (!buffer || size < 32) {
        set_error(-46);
        return nullptr;
    }
    if (!tern_conn_is_valid(conn, serial)) {
        set_error(-6);
        return nullptr;
    }
    tern_conn_addr_text(conn, buffer, size);
    return buffer;
}

// --- Record framing ---------------------------------------------------------

namespace {

int write_length_prefixed(tern_conn* conn, int serial, const void* record, int length, int header,
                          std::int64_t max_length)
{
    if (!tern_conn_is_valid(conn, serial) || length < 0 || (length > 0 && !record)) return set_error(-6);
    if (length > max_length) return set_error(-45);
    // Room for header and body is checked together before either is queued. Otherwise a header
    // could go out without its body, and the peer would read the next record's bytes as the
    // missing ones.
    const int writable = tern_conn_writable_length(conn, serial);
    if (writable < 0) return writable;
    if (writable < length + header) return set_error(-44);
    unsigned char head[4];
    // The high byte goes first, matching the parser: a length of 300 with a two-byte header
    // becomes 01 2C.
    for (int i = 0; i < header; ++i)
        head[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(length) >> (8 * (header - 1 - i)));
    int r = conn_write(conn, serial, head, header);
    if (r < 0) return r;
    if (length > 0 && (r = conn_write(conn, serial, record, length)) < 0) return r;
    return length + header;
}

}  // namespace

int tern_conn_write_type0(tern_conn* conn, int serial, const void* record, int length)
{
    return write_length_prefixed(conn, serial, record, length, 2, 65535);
}

int tern_conn_write_type1(tern_conn* conn, int serial, const void* record, int length)
{
    return write_length_prefixed(conn, serial, record, length, 4, 1LL << 30);
}

int tern_conn_write_type2(tern_conn* conn, int serial, const void* record, int length)
{
    if (!tern_conn_is_valid(conn, serial) || length < 0 || (length > 0 && !record)) return set_error(-6);
    const int writable = tern_conn_writable_length(conn, serial);
    if (writable < 0) return writable;
    if (writable < length + 1) return set_error(-44);
    int r = 0;
    if (length > 0 && (r = conn_write(conn, serial, record, length)) < 0) return r;
    if ((r = conn_write(conn, serial, "\n", 1)) < 0) return r;
    return length + 1;
}

int tern_conn_write_type3(tern_conn* conn, int serial, const void* record, int length)
{
    // No framing is added and an empty record is refused with -6, because conn_write takes only
    // positive lengths; the other three writers accept a length of 0.
    return conn_write(conn, serial, record, length);
}

int tern_conn_parse_type0(tern_conn* conn) { return parse_length_prefixed(conn, 2, 65535); }
int tern_conn_parse_type1(tern_conn* conn) { return parse_length_prefixed(conn, 4, 1LL << 30); }

int tern_conn_parse_type2(tern_conn* conn)
{
    unsigned char* p = nullptr;
    int used = 0;
    linbuf_peek(&conn->plain_recv, &p, &used);
    const void* nl = used > 0 ? std::memchr(p, '\n', static_cast<size_t>(used)) : nullptr;
    if (!nl) return used >= conn->plain_recv.capacity ? -45 : 0;  // a line that can never end
    const int at = static_cast<int>(static_cast<const unsigned char*>(nl) - p);
    // One carriage return before the newline is dropped from the record but still consumed. For
    // "ab\r\n" the newline is at 3, so the callback gets 2 bytes and 4 are removed; a bare newline
    // delivers an empty record.
    const int length = (at > 0 && p[at - 1] == '\r') ? at - 1 : at;
    return deliver(conn, p, length, at + 1);
}

int tern_conn_parse_type3(tern_conn* conn)
{
    unsigned char* p = nullptr;
    int used = 0;
    linbuf_peek(&conn->plain_recv, &p, &used);
    if (used <= 0) return 0;
    // There are no record borders here: the callback gets whatever has arrived, so one write by
    // the peer may come in several pieces or joined with others.
    return deliver(conn, p, used, used);
}

tern_parser_fn tern_framing_parser(int type)
{
    static const tern_parser_fn parsers[] = {tern_conn_parse_type0, tern_conn_parse_type1, tern_conn_parse_type2,
                                             tern_conn_parse_type3};
    return type >= 0 && type < 4 ? parsers[type] : nullptr;
}

tern_writer_fn tern_framing_writer(int type)
{
    static const tern_writer_fn writers[] = {tern_conn_write_type0, tern_conn_write_type1, tern_conn_write_type2,
                                             tern_conn_write_type3};
    return type >= 0 && type < 4 ? writers[type] : nullptr;
}

int tern_framing_header_size(int type)
{
    // The 1 for type 2 counts the newline written after the record, so these are the bytes added
    // per record and not always a prefix.
    static const int sizes[] = {2, 4, 1, 0};
    return type >= 0 && type < 4 ? sizes[type] : -6;
}

// --- I/O pass ---------------------------------------------------------------

int tern_conn_io(tern_conn* c, int readable, int writable)
{
    char addr[48];
    tern_tcpcontext* ctx = c->context;

    // A pending asynchronous connect: the socket's own error tells whether it
    // failed; a failed attempt is freed without the close watcher, so the
    // owner sees a connect that never completed.
    if (ctx && ctx->async_connect && !c->connected && (readable || writable)) {
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(c->fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
            err = ErrnoFromWSAError(WSAGetLastError());
        if (err != 0) {
            tern_log("conn_t connect failed on fd %d addr:%s (%s)\n", c->fd, tern_conn_addr_text(c, addr, sizeof addr),
                     std::strerror(err));
            tern_conn_free(c, 0, TERN_CLOSE_EOF);
            return -1;
        }
        // Writability is what marks the connect as complete. The flag is then cleared, so this
        // pass sends nothing and the first send waits for the next one.
        if (writable) {
            c->connected = 1;
            record_local_address(c);
            writable = 0;
        }
    }

    if (readable) {
        // The unread bytes move to the front only when the free end cannot
        // take a whole chunk: a read is the same either way, and moving them
        // on every pass cost about as much as deciphering them.
        int room = c->raw_recv.capacity - c->raw_recv.write_pos;
        if (room < TERN_IO_CHUNK) room = linbuf_compact(&c->raw_recv);
        if (room > 0) {
            // When even compacting leaves no room, the read is skipped and the bytes stay in the
            // socket, which slows the peer until the decoder has emptied some of raw_recv.
            const int want = room < TERN_IO_CHUNK ? room : TERN_IO_CHUNK;
            unsigned char* dst = c->raw_recv.data + c->raw_recv.write_pos;
            const ssize_t n = recv(c->fd, dst, static_cast<size_t>(want), 0);
            trace_io("read", c->fd, dst, static_cast<int>(n), want);
            // At least one byte was asked for, so 0 can only mean that the peer ended its stream.
            if (n == 0) {
                tern_log("Note:10320 conn_t detected EOF on fd %d addr:%s\n", c->fd,
                         tern_conn_addr_text(c, addr, sizeof addr));
                free_after_io_error(c);
                return -1;
            }
            if (n < 0) {
                const int e = WSAGetLastError();
                // A call that would block or was interrupted is no failure; the next pass simply
                // tries again.
                if (e != WSAEWOULDBLOCK && e != WSAEINTR) {
                    tern_log("Note:10321 conn_t detected read error on fd %d addr:%s\n", c->fd,
                             tern_conn_addr_text(c, addr, sizeof addr));
                    free_after_io_error(c);
                    return -1;
                }
            } else {
                linbuf_commit(&c->raw_recv, static_cast<int>(n));
                // Without a context a read always counts as activity, whereas a send counts only
                // when a context asks for it.
                if (!ctx || ctx->refresh_on_read) c->last_activity = tern_time_sec();
            }
        }
    }

    // This runs before the encoder below, so bytes encoded in this pass leave in the next one at
    // the earliest.
    if (writable && linbuf_used(&c->raw_send) > 0) {
        unsigned char* src = nullptr;
        int used = 0;
        linbuf_peek(&c->raw_send, &src, &used);
        const int want = used < TERN_IO_CHUNK ? used : TERN_IO_CHUNK;
        const ssize_t n = send(c->fd, src, static_cast<size_t>(want), 0);
        trace_io("write", c->fd, src, static_cast<int>(n), want);
        if (n < 0) {
            const int e = WSAGetLastError();
            const int err = ErrnoFromWSAError(e);
            if (e != WSAEWOULDBLOCK && e != WSAEINTR) {
                char detail[128];
                std::snprintf(detail, sizeof detail, "errno:'%s' WSAGetLastError:%d", std::strerror(err), e);
                tern_log("conn.c: os error is '%s' writelen is %d\n", std::strerror(err), want);
                tern_log("Note:10322 conn_t detected write error on fd %d (%s) addr:%s\n", c->fd, detail,
                         tern_conn_addr_text(c, addr, sizeof addr));
                free_after_io_error(c);
                return -1;
            }
        } else if (n > 0) {
            // The socket may take fewer bytes than offered; only those it took are removed, and
            // the rest are offered again.
            linbuf_shift(&c->raw_send, nullptr, static_cast<int>(n));
            if (ctx && ctx->refresh_on_write) c->last_activity = tern_time_sec();
        }
    }

    if (linbuf_used(&c->raw_recv) > 0) {
        // During the key exchange the raw bytes belong to the step function and the decoder must
        // not see them. When a step completes the exchange, bytes behind it wait for the next
        // pass.
        if (tern_conn_has_cipher(c) && c->keyex_state != TERN_KEYEX_DONE) {
            const tern_cipher_hooks* hooks = tern_get_cipher_hooks();
            auto step = hooks ? (c->accepted ? hooks->keyex_server_step : hooks->keyex_client_step) : nullptr;
            const int r = step ? step(c) : -3;
            if (r < 0) {
                tern_log("Note:10323 conn_t detected encryption negotiation error on fd %d error code:%d\n", c->fd, r);
                // The close watcher is not told of a failed negotiation, but the context's
                // finalizer still runs.
                tern_conn_free(c, 0, 0);
                return -1;
            }
        } else if (c->decoder) {
            // The decoder runs once more than the parser, so with a parse_count of 0 bytes are
            // still decoded though no record is parsed.
            for (int i = 0; i < c->parse_count + 1; ++i) {
                const int r = c->decoder(c);
                if (r < 0) {
                    tern_log("Note:10324 conn_t detected decoding error on fd %d error code: %d\n", c->fd, r);
                    tern_conn_free(c, 1, TERN_CLOSE_DECODE);
                    return -1;
                }
            }
        }
    }

    const int pending = linbuf_used(&c->plain_send);
    // The encoder waits until raw_send can hold everything pending and 8 bytes more: with 100
    // bytes pending it needs 108 free.
    if (pending > 0 && c->encoder && linbuf_space(&c->raw_send) >= pending + 8) {
        const int r = c->encoder(c);
        if (r < 0) {
            tern_log("Note:10325 conn_t detected encoding error on fd %d error code: %d\n", c->fd, r);
            tern_conn_free(c, 1, TERN_CLOSE_ENCODE);
            return -1;
        }
    }

    if (linbuf_used(&c->plain_recv) > 0) {
        if (!c->parser) {
            tern_log(
                "Warning:4300 tern_conn_io: conn does not have parser function. use tern_tcpcontext_set_conn_parser\n");
            return 0;
        }
        // Records wait in plain_recv until the send buffer has the context's minimum room, so
        // callbacks start with space for their replies. This is checked once before the loop and
        // not between records.
        if (ctx && linbuf_space(&c->plain_send) < ctx->min_send_space) return 0;
        // At most parse_count records are handled per pass, which keeps one busy connection from
        // holding up the rest. A result of 0 does not end the loop, and a negative one, from the
        // framing or the callback, closes the connection.
        for (int i = 0; i < c->parse_count; ++i) {
            const int r = c->parser(c);
            if (r < 0) {
                tern_log("Note:10326 conn_t detected protocol error on fd %d error code: %d\n", c->fd, r);
                tern_conn_free(c, 1, TERN_CLOSE_PROTOCOL);
                return -1;
            }
        }
    }
    return 0;
}

void tern_conn_free(tern_conn* c, int notify, int close_code)
{
    const int serial = c->serial;
    tern_tcpcontext* ctx = c->context;
    // The watcher and then the finalizer run while the serial, buffers and state buffer are still
    // in place, so both can use the handle. Anything they write is only queued and goes with the
    // buffers below.
    if (notify && c->closewatcher) c->closewatcher(c, serial, close_code);
    if (ctx && ctx->finalizer) {
        tern_log("tern_conn_free: calling finalizer serial: %d\n", serial);
        ctx->finalizer(c, serial);
    }
    if (c->fd != INVALID_SOCKET) {
        shutdown(c->fd, SD_BOTH);
        closesocket(c->fd);
        c->fd = INVALID_SOCKET;
    }
    linbuf_free(&c->plain_recv);
    linbuf_free(&c->plain_send);
    linbuf_free(&c->raw_recv);
    linbuf_free(&c->raw_send);
    // Clearing the serial makes tern_conn_is_valid reject handles that are still held elsewhere.
    c->serial = 0;
    c->closed = 1;
    void* statebuf = c->statebuf;
    c->statebuf = nullptr;
    array_free(g_conn_pool, c);
    if (statebuf) {
        array_free(c->statebuf_pool, statebuf);
        tern_log("Note:10347 freed state buffer for conn\n");
    }
    // The count is kept from going below zero.
    if (ctx && ctx->conns_in_use > 0) --ctx->conns_in_use;
}
