/*
 * Runs the TCP side of the library on pooled records: contexts hold the settings and buffer pools,
 * and connections draw their buffers from the context that made them. tern_initialize has to come
 * first, since it builds the pools the rest uses through the global g. A connection arrives
 * through tcpcontext_connect or tcpcontext_take_accepted, and both build it in make_connection.
 * After that tern_heartbeat drives the work by polling the sockets, moving data, expiring idle
 * connections, accepting new ones and running tasks. Time is read from a cached clock that moves
 * when tern_refresh_clock is called, so idle limits and task periods depend on regular heartbeats.
 */
#include <cstdio>
#include <cstring>

#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"
#include "net/tern/tern_tcp.h"
#include "win32/timeapi.h"

namespace {

// A periodic job kept in g.task_pool and run by task_poll. The period is in milliseconds while the
// last run is in microseconds, so the comparison has to scale one of them.
struct tern_task {
    int period_ms;
    std::int64_t last_run_usec;
    int (*run)(void* argument);
    void* argument;
};

struct tern_circuit {
    int in_use;
    std::int64_t last_activity;
    int timeout;
};

// Pool ids use -1 for "no pool", which the code tests before it uses or ends one. Zero counts as a
// valid id.
struct Settings {
    tern_config config;
    bool initialized = false;
    void* work1 = nullptr;
    void* work2 = nullptr;
    int task_pool = -1;
    int ctx_pool = -1;
    tern_circuit* circuits = nullptr;
    int select_count = 0;
};

Settings g;
std::uint32_t g_heartbeats = 0;

// Clock: a 64-bit millisecond count built from the platform's 32-bit clock.
bool g_clock_started = false;
// The raw 32-bit reading at the last refresh; g_clock_ms grows by the difference from it.
DWORD g_clock_last = 0;
std::int64_t g_clock_ms = 0;

// Hands the code back so that a caller can record the error and return it in one statement.
int set_error(int code)
{
    tern_set_last_error(code);
    return code;
}

// The text of the calling thread's last socket error.
const char* os_error() { return std::strerror(ErrnoFromWSAError(WSAGetLastError())); }

// The result of the call is not passed on. The asynchronous path of tcpcontext_connect makes the
// same call itself because there a failure has to stop the connect.
void set_nonblocking(SOCKET fd)
{
    u_long on = 1;
    ioctlsocket(fd, FIONBIO, &on);
}

// Returns the setsockopt result, nonzero on failure. Both callers log a failure and carry on with
// the socket.
int set_keepalive(SOCKET fd)
{
    int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// Takes the id by reference and resets it to -1, so ending a pool twice, or one that was not yet
// created, does nothing.
void end_pool(int& pool)
{
    if (pool >= 0) tern_end_array(pool);
    pool = -1;
}

// Works on a half-built context too, as long as the ids were set to -1 beforehand; the failure
// path of tern_tcpcontext_create depends on this.
void end_context_pools(tern_tcpcontext* ctx)
{
    end_pool(ctx->state_pool);
    end_pool(ctx->rb_pool);
    end_pool(ctx->erb_pool);
    end_pool(ctx->wb_pool);
    end_pool(ctx->ewb_pool);
}

// A context handed out and not yet cleaned up.
bool is_context(tern_tcpcontext* ctx)
{
    // The range test has to come first, because array_index makes sense only for a pointer that
    // lies in the pool. The second test then asks for the used element at that index and rejects a
    // slot that was given back or a pointer that is not the element itself.
    if (!ctx || g.ctx_pool < 0 || !array_contains(g.ctx_pool, ctx)) return false;
    return array_get_used(g.ctx_pool, array_index(g.ctx_pool, ctx)) == ctx;
}

// A setting of a context: applied to a context handed out (0), refused with
// -6 for anything else.
template <class Apply>
int set_on_context(tern_tcpcontext* ctx, Apply apply)
{
    // Success leaves the last error as it was; only a refusal writes it.
    if (!is_context(ctx)) return set_error(-6);
    apply(*ctx);
    return 0;
}

std::uint32_t bytes_to_u32(const unsigned char* a)
{
    return (static_cast<std::uint32_t>(a[0]) << 24) | (static_cast<std::uint32_t>(a[1]) << 16) |
           (static_cast<std::uint32_t>(a[2]) << 8) | a[3];
}

// Takes a connection element, a zeroed state buffer and the four buffers and
// fills the record from the context. Returns the connection, or none with
// the code in *code (everything taken is given back).
tern_conn* make_connection(tern_tcpcontext* ctx, SOCKET fd, const sockaddr_in& remote, int accepted, int* code)
{
    // An empty connection pool gives -2, while a shortage of state or I/O buffers below gives -7.
    // tcpcontext_take_accepted tells them apart to pick its log line.
    auto* c = static_cast<tern_conn*>(array_alloc(tern_conn_pool()));
    if (!c) {
        *code = -2;
        return nullptr;
    }
    // The slot may hold an earlier connection's data. Zeroing it also gives the fields not set
    // below, such as the buffers that linbuf_init may not reach, a known state if the record is
    // freed early.
    std::memset(c, 0, sizeof *c);
    c->fd = fd;
    c->statebuf_pool = -1;
    c->context = ctx;
    // Counted before the buffers are taken, so the number that callers compare with max_conn, and
    // that the accept watchers see, already includes this connection.
    ++ctx->conns_in_use;
    if (ctx->state_pool >= 0) {
        c->statebuf = array_alloc(ctx->state_pool);
        if (!c->statebuf) {
            tern_log(accepted ? "Bug:7109 state buffer is full.(accept)\n" : "Bug:7112 connect: statebuf shortage\n");
            // The callers close the socket themselves when they get null. Clearing the descriptor
            // keeps tern_conn_free, which also closes it, from closing the same socket twice.
            c->fd = INVALID_SOCKET;
            tern_conn_free(c, 0, 0);
            *code = -7;
            return nullptr;
        }
        if (accepted) tern_log("Note:10342 allocated state buffer for conn.\n");
        c->statebuf_size = ctx->statebuf_size;
        c->statebuf_pool = ctx->state_pool;
        std::memset(c->statebuf, 0, static_cast<size_t>(ctx->statebuf_size));
    }
    c->cipher_flags = ctx->cipher_flags;
    c->closed = 0;
    // Zero only for an outgoing connection on an asynchronous context, where the handshake may
    // still be running. Accepted and blocking connections start as connected.
    c->connected = ctx->async_connect && !accepted ? 0 : 1;
    std::memcpy(c->remote_addr, &remote.sin_addr, 4);
    c->remote_addr_len = 4;
    c->remote_port = ntohs(remote.sin_port);
    c->key_length = ctx->key_length;
    c->last_activity = tern_time_sec();
    c->timeout = ctx->timeout;
    c->context = ctx;
    c->index = array_index(tern_conn_pool(), c);
    c->accepted = accepted;
    // The coders, callbacks and parse count are copied here, so changing them on the context later
    // affects new connections but not the ones already made.
    c->decoder = ctx->decoder;
    c->parser = ctx->parser;
    c->encoder = ctx->encoder;
    c->acceptwatcher = ctx->acceptwatcher;
    c->hiwater_acceptwatcher = ctx->hiwater_acceptwatcher;
    c->closewatcher = ctx->closewatcher;
    c->recv_callback = ctx->recv_callback;
    c->keyex_state = 0;
    c->parse_count = ctx->parse_count;
    c->recv_record_open = 0;
    c->recv_record_moved = 0;
    c->timed_out = 0;
    c->serial = tern_conn_next_serial();
    // The chain stops at the first pool that has nothing left, and the buffers after it stay
    // zeroed. Each connection needs one element from each of the four pools, which are created
    // with max_conn elements.
    if (linbuf_init(&c->plain_recv, ctx->rb_pool) != 0 || linbuf_init(&c->raw_recv, ctx->erb_pool) != 0 ||
        linbuf_init(&c->plain_send, ctx->wb_pool) != 0 || linbuf_init(&c->raw_send, ctx->ewb_pool) != 0) {
        tern_log(accepted ? "accept: cannot allocate send/recv buf\n" : "connect: cannot allocate send/recv buf\n");
        // The descriptor is cleared for the same reason as above: the caller still owns the
        // socket.
        c->fd = INVALID_SOCKET;
        tern_conn_free(c, 0, 0);
        *code = -7;
        return nullptr;
    }
    return c;
}

bool parse_ipv4(const char* text, std::uint32_t* out)
{
    in_addr a{};
    if (!text || inet_aton(text, &a) == 0) return false;
    *out = ntohl(a.s_addr);
    return true;
}

void task_poll()
{
    // With max_tasks set to 0 no task pool exists, and the pass ends here.
    if (g.task_pool < 0) return;
    const std::int64_t now = tern_time_usec();
    for (void* e = array_first(g.task_pool); e;) {
        // The successor is fetched before the task runs, because a task that returns a negative
        // value is freed below and could no longer be used to step on.
        void* next = array_next(g.task_pool, e);
        auto* t = static_cast<tern_task*>(e);
        // Milliseconds are scaled to microseconds, so a period of 50 waits for a difference of
        // 50000. The cast comes before the multiplication because a period of 3000000 ms gives
        // 3000000000, which does not fit a 32-bit int.
        if (t->run && now - t->last_run_usec >= static_cast<std::int64_t>(t->period_ms) * 1000) {
            // Set to the time of this pass rather than advanced by one period, so a late task runs
            // once and does not catch up on the runs it missed.
            t->last_run_usec = now;
            if (t->run(t->argument) < 0) array_free(g.task_pool, t);
        }
        e = next;
    }
}

}  // namespace

// --- Clock ------------------------------------------------------------------

void tern_refresh_clock()
{
    // Moves the cached clock forward by the time since the previous refresh. Between refreshes the
    // time functions keep returning the same value, so code that stamps a connection after a long
    // wait has to refresh first.
    const DWORD now = timeGetTime();
    if (!g_clock_started) {
        g_clock_started = true;
        g_clock_ms = now;
    } else {
        // Unsigned subtraction survives the wrap of the 32-bit counter: from 0xFFFFFFF0 to
        // 0x00000010 the step is 0x20, or 32 ms. A step of 0x80000000 or more is read as a move
        // backwards and dropped.
        const DWORD step = now - g_clock_last;
        if (step < 0x80000000u) g_clock_ms += step;  // a clock set backwards does not move us
    }
    // Updated even when the step was dropped, so counting resumes from the new reading instead of
    // rejecting the following ones as well.
    g_clock_last = now;
}

// Whole seconds, rounded down: 1999 ms reads as 1.
std::int64_t tern_time_sec() { return g_clock_ms / 1000; }
// The unit is microseconds but the resolution is that of the millisecond clock, so values are
// multiples of 1000.
std::int64_t tern_time_usec() { return g_clock_ms * 1000; }
std::uint32_t tern_heartbeat_count() { return g_heartbeats; }

// --- Set-up -----------------------------------------------------------------

void tern_init_config(tern_config* config)
{
    // In these fields -1 means "keep the default" to tern_initialize, so a caller can fill the
    // structure here and then change just the values it cares about.
    config->max_tcpcontexts = -1;
    config->max_tasks = -1;
    config->max_connections = -1;
    config->max_circuits = -1;
    config->pool_table_size = -1;
    config->work_buffer1 = -1;
    config->work_buffer2 = -1;
}

bool tern_is_initialized() { return g.initialized; }

// Merges the caller's values over the defaults, checks them, then builds the work buffers, pools
// and circuit table. A null config takes the defaults throughout. The initialized flag is set
// last, so a failed attempt leaves the library uninitialized.
int tern_initialize(const tern_config* config)
{
    // A second call succeeds without looking at its config; new sizes need tern_finalize first.
    if (g.initialized) return 0;
    tern_config c = {16, 16, 1000, 64, 256, 8192, 8192};
    if (config) {
        if (config->max_tcpcontexts != -1) c.max_tcpcontexts = config->max_tcpcontexts;
        if (config->max_tasks != -1) c.max_tasks = config->max_tasks;
        if (config->max_connections != -1) c.max_connections = config->max_connections;
        if (config->max_circuits != -1) c.max_circuits = config->max_circuits;
        if (config->pool_table_size != -1) c.pool_table_size = config->pool_table_size;
        if (config->work_buffer1 != -1) c.work_buffer1 = config->work_buffer1;
        if (config->work_buffer2 != -1) c.work_buffer2 = config->work_buffer2;
    }
    // Too small a table is raised to 8 rather than refused, unlike the other values, which fail
    // with -6 when out of range. Tasks and circuits may be 0, which leaves that feature without
    // storage.
    if (c.pool_table_size < 8) c.pool_table_size = 8;
    if (c.max_tcpcontexts < 1 || c.max_connections < 1 || c.max_tasks < 0 || c.max_circuits < 0 || c.work_buffer1 < 0 ||
        c.work_buffer2 < 0)
        return set_error(-6);

    WSADATA wsa;
    // A failure here is logged but does not stop the set-up.
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) tern_log("Fatal:1000 cannot initialize winsock\n");

    g.work1 = tern_malloc(static_cast<size_t>(c.work_buffer1));
    g.work2 = tern_malloc(static_cast<size_t>(c.work_buffer2));
    if (!g.work1 || !g.work2) {
        if (g.work1) tern_free(g.work1);
        if (g.work2) tern_free(g.work2);
        g.work1 = g.work2 = nullptr;
        return set_error(-7);
    }

    // Shared exit for failures once both work buffers exist. It resets the pool ids along with the
    // table, because ids left over from this attempt would otherwise look usable to is_context and
    // task_poll.
    auto undo = [&]() {
        tern_array_table_end();
        tern_conn_set_pool(-1);
        g.task_pool = g.ctx_pool = -1;
        if (g.circuits) tern_free(g.circuits);
        g.circuits = nullptr;
        tern_free(g.work1);
        tern_free(g.work2);
        g.work1 = g.work2 = nullptr;
        return set_error(-79);
    };
    // The table has to exist before the first init_array, since the pools are registered in it.
    if (tern_array_table_init(c.pool_table_size) != 0) return undo();
    if (c.max_tasks > 0 && (g.task_pool = init_array(sizeof(tern_task), c.max_tasks, "taskworld")) < 0) return undo();
    const int conn_pool = init_array(sizeof(tern_conn), c.max_connections, "conn");
    if (conn_pool < 0) return undo();
    tern_conn_set_pool(conn_pool);
    if ((g.ctx_pool = init_array(sizeof(tern_tcpcontext), c.max_tcpcontexts, "tcpctx")) < 0) return undo();
    if (c.max_circuits > 0) {
        g.circuits =
            static_cast<tern_circuit*>(tern_malloc(sizeof(tern_circuit) * static_cast<size_t>(c.max_circuits)));
        if (!g.circuits) return undo();
        std::memset(g.circuits, 0, sizeof(tern_circuit) * static_cast<size_t>(c.max_circuits));
    }
    // Gives the clock a current reading before the first connection or task is stamped with it.
    tern_refresh_clock();
    g.config = c;
    // For example, 16 contexts and 1000 connections give 1024.
    g.select_count = c.max_tcpcontexts + c.max_connections + 8;
    g.initialized = true;
    tern_set_last_error(0);
    return 0;
}

// Tears down in the reverse order of dependence: contexts with their connections and sockets, then
// the pools, then the table, and Winsock last. A pool that fails to end turns the result into -63,
// but the rest is still released.
int tern_finalize()
{
    if (!g.initialized) return set_error(-63);
    int result = 0;
    // Contexts still open are cleaned up first, so nothing outlives its pools.
    while (void* e = array_first(g.ctx_pool))
        if (tern_tcpcontext_cleanup(static_cast<tern_tcpcontext*>(e)) != 0) {
            result = -63;
            break;
        }
    if (g.task_pool >= 0 && tern_end_array(g.task_pool) != 0) result = -63;
    if (tern_end_array(tern_conn_pool()) != 0) result = -63;
    if (tern_end_array(g.ctx_pool) != 0) result = -63;
    tern_array_table_end();
    tern_conn_set_pool(-1);
    g.task_pool = g.ctx_pool = -1;
    if (g.circuits) tern_free(g.circuits);
    g.circuits = nullptr;
    tern_free(g.work1);
    tern_free(g.work2);
    g.work1 = g.work2 = nullptr;
    g.initialized = false;
    WSACleanup();
    tern_log("Note:10400: tern: finalized\n");
    tern_set_last_error(result);
    return result;
}

// --- Socket options -----------------------------------------------------------

int tern_set_so_sndbuf(SOCKET fd, int desired)
{
    // Raises the send buffer to at least the desired size and never lowers it: with 65536 in place
    // and 32768 desired, nothing is changed. Failures return -39 without touching the last error,
    // and the callers in this library treat them as warnings.
    int current = 0;
    socklen_t len = sizeof current;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &current, &len) != 0) {
        tern_log("tern_set_so_sndbuf: cannot getsockopt():%s\n", os_error());
        return -39;
    }
    if (current >= desired) {
        tern_log("tern_set_so_sndbuf: SO_SNDBUF is set %d. desired:%d\n", current, desired);
        return 0;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &desired, sizeof desired) != 0) {
        tern_log("tern_set_so_sndbuf: cannot setsockopt():%s\n", os_error());
        return -39;
    }
    // getsockopt writes the length back, so it is reset before the second query. The value is read
    // again because the system may accept the call and still grant less than was asked.
    len = sizeof current;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &current, &len) != 0) {
        tern_log("tern_set_so_sndbuf: cannot getsockopt():%s\n", os_error());
        return -39;
    }
    if (current < desired) {
        tern_log("tern_set_so_sndbuf: cannot set SO_SNDBUF to %d ( now %d )\n", desired, current);
        return -39;
    }
    return 0;
}

// Unlike the buffer size, the low-water mark must read back exactly as set. Some platforms do not
// let it be changed, so both callers log a failure and continue.
int tern_set_so_sndlowat(SOCKET fd, int bytes)
{
    if (setsockopt(fd, SOL_SOCKET, SO_SNDLOWAT, &bytes, sizeof bytes) != 0) {
        tern_log("cannot setsockopt(SO_SNDLOWAT):%s\n", os_error());
        return -39;
    }
    int now = 0;
    socklen_t len = sizeof now;
    if (getsockopt(fd, SOL_SOCKET, SO_SNDLOWAT, &now, &len) != 0) {
        tern_log("cannot getsockopt(SO_SNDLOWAT):%s\n", os_error());
        return -39;
    }
    if (now != bytes) {
        tern_log("cannot set SO_SNDLOWAT to %d\n", bytes);
        return -39;
    }
    return 0;
}

// --- Contexts ---------------------------------------------------------------

tern_tcpcontext* tern_tcpcontext_create(int listening, const char* bind_address, int port, int max_conn, int recv_size,
                                        int send_size, int timeout, int cipher_flags, int key_length, int async_connect,
                                        int nodelay, int statebuf_size)
{
    // Builds a context in three stages: check the arguments and choose the coders, fill a pool
    // record, then open the listening socket and create the buffer pools. Until the record is
    // taken a failure just sets the error; after that it has to go through fail so that what was
    // acquired is released.
    if (!g.initialized || max_conn < 1 || recv_size < 1 || send_size < 1 || port < 0 || port > 65535) {
        set_error(-6);
        return nullptr;
    }
    // Every socket of a context has to fit one select set.
    if (max_conn > TERN_FD_SET_MAX) max_conn = TERN_FD_SET_MAX;

    tern_coder_fn decoder = tern_plain_decoder;
    tern_coder_fn encoder = tern_plain_encoder;
    if (cipher_flags & TERN_CIPHER_TWOFISH) {
        tern_log("Fatal: Twofish algorithm is not supported now\n");
        set_error(-26);
        return nullptr;
    }
    if (cipher_flags & (TERN_CIPHER_BLOWFISH | TERN_CIPHER_RIJNDAEL)) {
        const tern_cipher_hooks* hooks = tern_get_cipher_hooks();
        // If both cipher flags are given, Blowfish wins, and the key length is checked against its
        // range.
        const bool blowfish = (cipher_flags & TERN_CIPHER_BLOWFISH) != 0;
        decoder = hooks ? (blowfish ? hooks->blowfish_decoder : hooks->rijndael_decoder) : nullptr;
        encoder = hooks ? (blowfish ? hooks->blowfish_encoder : hooks->rijndael_encoder) : nullptr;
        // Both directions need an installed coder, even when a one-way flag below will replace one
        // of them with the plain coder.
        if (!decoder || !encoder) {
            tern_log("Fatal: cipher coders are not installed\n");
            set_error(-26);
            return nullptr;
        }
        // Blowfish takes 4 to 56 and Rijndael exactly 16, 24 or 32, so 20 passes for the first and
        // fails for the second.
        const bool ok = blowfish ? (key_length >= 4 && key_length <= 56)
                                 : (key_length == 16 || key_length == 24 || key_length == 32);
        if (!ok) {
            tern_log("Fatal:1201 tcp: bad secret key length: %d\n", key_length);
            set_error(-37);
            return nullptr;
        }
    }
    if ((cipher_flags & TERN_BLOCK_CIPHER_ONLY_RECV) && (cipher_flags & TERN_BLOCK_CIPHER_ONLY_SEND)) {
        tern_log("Fatal: cannot use TERN_BLOCK_CIPHER_ONLY_RECV and TERN_BLOCK_CIPHER_ONLY_SEND at the same time\n");
        set_error(-6);
        return nullptr;
    }
    // A one-way flag swaps the coder of the other direction for the plain one: encrypting only
    // what is received leaves sending plain, and the reverse. This must follow the cipher choice
    // above, which would otherwise overwrite it.
    if (cipher_flags & TERN_BLOCK_CIPHER_ONLY_RECV) encoder = tern_plain_encoder;
    if (cipher_flags & TERN_BLOCK_CIPHER_ONLY_SEND) decoder = tern_plain_decoder;

    auto* ctx = static_cast<tern_tcpcontext*>(array_alloc(g.ctx_pool));
    if (!ctx) {
        set_error(-2);
        return nullptr;
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->listening = listening;
    ctx->timeout = timeout;
    ctx->cipher_flags = cipher_flags;
    ctx->key_length = key_length;
    ctx->max_conn = max_conn;
    ctx->recv_size = recv_size;
    ctx->send_size = send_size;
    // A size of zero or less becomes -1, and then no state pool is made and connections carry no
    // state buffer.
    ctx->statebuf_size = statebuf_size > 0 ? statebuf_size : -1;
    // These must be -1 and listen_fd invalid before fail can run, because the zero left by memset
    // would be taken for a real pool id or socket.
    ctx->state_pool = ctx->rb_pool = ctx->erb_pool = ctx->wb_pool = ctx->ewb_pool = -1;
    // Kept in network order, as getsockname returns it; readers convert it with ntohs.
    ctx->local_port = htons(static_cast<std::uint16_t>(port));
    ctx->accepting = 1;
    ctx->listen_fd = INVALID_SOCKET;
    ctx->index = array_index(g.ctx_pool, ctx);
    ctx->async_connect = async_connect;
    ctx->nodelay = nodelay;
    ctx->decoder = decoder;
    ctx->encoder = encoder;
    // High enough that the high-water branch of the accept path stays out of reach until a real
    // mark is set.
    ctx->hiwater = 999999999;
    ctx->parse_count = 1;
    ctx->refresh_on_read = 1;
    ctx->refresh_on_write = 0;
    ctx->circuit_pool = ctx->task_pool = -1;

    // Undoes whatever exists so far. The context goes back to the pool last, since the socket and
    // pool ids are read from it.
    auto fail = [&](int code) -> tern_tcpcontext* {
        if (ctx->listen_fd != INVALID_SOCKET) closesocket(ctx->listen_fd);
        end_context_pools(ctx);
        array_free(g.ctx_pool, ctx);
        set_error(code);
        return nullptr;
    };

    if (listening) {
        const char* addr_text = bind_address ? bind_address : "";
        ctx->listen_fd = socket(AF_INET, SOCK_STREAM, 0);
        if (ctx->listen_fd == INVALID_SOCKET) {
            tern_log("Fatal:1204 socket() fail addr:%s port:%d os_err:%s\n", addr_text, port, os_error());
            return fail(-10);
        }
        int on = 1;
        // Without address reuse the server can fail to bind after a restart while old connections
        // linger, so this failure is fatal, whereas the one for keep-alive is not.
        if (setsockopt(ctx->listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            tern_log("Fatal:1277 setsockopt(SO_REUSEADDR) fail:%s\n", os_error());
            return fail(-39);
        }
        if (set_keepalive(ctx->listen_fd) != 0) tern_log("warning: tern_socket_set_keepalive fail (%s)\n", os_error());
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        std::uint32_t a = 0;
        // A null or empty address leaves INADDR_ANY in place and listens on all interfaces.
        if (bind_address && *bind_address) {
            if (!parse_ipv4(bind_address, &a)) {
                tern_log("Fatal:1207 bind() error. os_err:%s addr:%s port:%d\n", "bad address", addr_text, port);
                return fail(-11);
            }
            local.sin_addr.s_addr = htonl(a);
        }
        if (bind(ctx->listen_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            tern_log("Fatal:1207 bind() error. os_err:%s addr:%s port:%d\n", os_error(), addr_text, port);
            return fail(-11);
        }
        socklen_t len = sizeof local;
        // With port 0 the system picks the port, and this is where the real number is learned. It
        // ends up in the pool names and in tern_tcpcontext_get_local_port.
        if (getsockname(ctx->listen_fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
            ctx->local_port = local.sin_port;
        tern_log("tern_tcpcontext bound to local port %d\n", ntohs(ctx->local_port));
        if (listen(ctx->listen_fd, 5) != 0) {
            tern_log("Fatal:1208 listen() error. os_err:%s addr:%s port:%d\n", os_error(), addr_text, port);
            return fail(-13);
        }
        // The heartbeat runs on one thread of control, so accept must return at once when a client
        // has already gone away between the poll and the call.
        set_nonblocking(ctx->listen_fd);
        if (ctx->listen_fd >= FD_SETSIZE) {
            tern_log("error: cannot over max conn, conn_in_use=%d, max_conn=%d\n", 0, max_conn);
            return fail(-2);
        }
        // Accepted sockets take their send buffer size from the listening socket;
        // tcpcontext_take_accepted does not set one itself.
        if (tern_set_so_sndbuf(ctx->listen_fd, 32768) != 0)
            tern_log("tern_tcpcontext_create warning: cannot set SNDBUF size. ignoring.\n");
    }

    // Names the pools after the port, so port 7000 gives "rb7000", "erb7000" and so on. A context
    // that does not listen uses the port passed in, which may be 0.
    const int lport = ntohs(ctx->local_port);
    char name[32];
    if (ctx->statebuf_size > 0) {
        std::snprintf(name, sizeof name, "stateb%d", lport);
        ctx->state_pool = init_array(ctx->statebuf_size, max_conn, name);
        if (ctx->state_pool < 0) {
            tern_log("Fatal:1265 Memory shortage when creating tcpcontext state buffer\n");
            return fail(-79);
        }
        tern_log("Note:10345 tern_tcpcontext_create could allocate state buffer.\n");
    }
    struct PoolSpec {
        const char* format;
        int size;
        int* pool;
    };
    // The entries point at the fields of the context, so a pool is recorded as soon as it is
    // created and fail can end those made before a later one failed. The erb and ewb elements are
    // 8 bytes larger than the requested size: 8192 gives 8200.
    const PoolSpec pools[] = {
        {"rb%d", recv_size, &ctx->rb_pool},
        {"erb%d", recv_size + 8, &ctx->erb_pool},
        {"wb%d", send_size, &ctx->wb_pool},
        {"ewb%d", send_size + 8, &ctx->ewb_pool},
    };
    for (const auto& p : pools) {
        std::snprintf(name, sizeof name, p.format, lport);
        *p.pool = init_array(p.size, max_conn, name);
        if (*p.pool < 0) return fail(-79);
    }
    tern_set_last_error(0);
    return ctx;
}

// Takes effect for connections made afterwards, because make_connection copies both pointers.
int tern_tcpcontext_set_conn_parser(tern_tcpcontext* ctx, tern_parser_fn parser, tern_recv_fn recv_callback)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) {
        c.parser = parser;
        c.recv_callback = recv_callback;
    });
}

int tern_tcpcontext_set_conn_closewatcher(tern_tcpcontext* ctx, tern_closewatcher_fn watcher)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) { c.closewatcher = watcher; });
}

// A count below 1 is refused with -6 before the context is looked at, and the old value stays.
int tern_tcpcontext_set_parse_count(tern_tcpcontext* ctx, int count)
{
    if (count < 1) return set_error(-6);
    return set_on_context(ctx, [&](tern_tcpcontext& c) { c.parse_count = count; });
}

int tern_tcpcontext_set_conn_acceptwatcher(tern_tcpcontext* ctx, tern_acceptwatcher_fn watcher,
                                           tern_hiwater_acceptwatcher_fn hiwater_watcher, int hiwater)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) {
        c.acceptwatcher = watcher;
        c.hiwater_acceptwatcher = hiwater_watcher;
        // A mark of zero or less keeps the previous one, although both watchers are still
        // replaced.
        if (hiwater > 0) c.hiwater = hiwater;
    });
}

// The finalizer stays on the context and is not copied into the connections.
int tern_tcpcontext_set_conn_finalizer(tern_tcpcontext* ctx, tern_finalizer_fn finalizer)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) { c.finalizer = finalizer; });
}

int tern_tcpcontext_set_min_send_space(tern_tcpcontext* ctx, int bytes)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) { c.min_send_space = bytes; });
}

int tern_tcpcontext_set_refresh(tern_tcpcontext* ctx, int on_read, int on_write)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) {
        c.refresh_on_read = on_read;
        c.refresh_on_write = on_write;
    });
}

// Turning this off does not stop the listening socket. tcpcontext_take_accepted still receives the
// clients and closes them at once.
int tern_tcpcontext_set_accepting(tern_tcpcontext* ctx, int accepting)
{
    return set_on_context(ctx, [&](tern_tcpcontext& c) { c.accepting = accepting; });
}

// The first entry changes the behavior of the context: an empty filter admits everybody, while a
// filled one admits only peers that match an accepting entry.
int tern_tcpcontext_add_ipv4filter(tern_tcpcontext* ctx, int flags, const char* address, const char* mask)
{
    if (!is_context(ctx)) return set_error(-6);
    // Parsed into a local entry first, so a bad address or mask leaves the table and its count
    // unchanged.
    tern_ipv4filter_entry e{flags, 0, 0};
    if (!parse_ipv4(address, &e.address) || !parse_ipv4(mask, &e.mask)) return set_error(-6);
    if (ctx->ipv4filter_count >= TERN_MAX_IPV4FILTER) return set_error(-2);
    ctx->ipv4filter[ctx->ipv4filter_count++] = e;
    return 0;
}

int tern_tcpcontext_get_local_port(const tern_tcpcontext* ctx) { return ctx ? ntohs(ctx->local_port) : -6; }

// Only marks the connections; their records and sockets are released by a later heartbeat, which
// first gives unsent data a chance to leave, or at once by tern_tcpcontext_cleanup. The result
// counts those newly marked, not ones that were already closed.
int tern_conn_close_tcpcontext_all(tern_tcpcontext* ctx)
{
    int closed = 0;
    const int pool = tern_conn_pool();
    for (void* e = array_first(pool); e; e = array_next(pool, e)) {
        auto* c = static_cast<tern_conn*>(e);
        if (c->context != ctx || c->closed) continue;
        c->closed = 1;
        tern_log("tern_conn_close_tcpcontext_all: closed serial %d\n", c->serial);
        ++closed;
    }
    tern_log("tern_conn_close_tcpcontext_all: closed %d connections\n", closed);
    return closed;
}

// Releases the context immediately, so data still waiting to be sent on its connections is lost.
// The pointer is dead afterwards, and the pools can be ended only once the connections have
// returned their buffers.
int tern_tcpcontext_cleanup(tern_tcpcontext* ctx)
{
    if (!is_context(ctx)) return set_error(-6);
    tern_conn_close_tcpcontext_all(ctx);
    // The connections draw their buffers from this context's pools, so none
    // may outlive it: they are released here, without the close watcher.
    const int pool = tern_conn_pool();
    for (void* e = array_first(pool); e;) {
        // Fetched before the free, since a released element can no longer be used to step on.
        void* next = array_next(pool, e);
        auto* c = static_cast<tern_conn*>(e);
        if (c->context == ctx) tern_conn_free(c, 0, 0);
        e = next;
    }
    if (ctx->listen_fd != INVALID_SOCKET) closesocket(ctx->listen_fd);
    ctx->listen_fd = INVALID_SOCKET;
    end_context_pools(ctx);
    array_free(g.ctx_pool, ctx);
    tern_set_last_error(0);
    return 0;
}

// --- Connecting and accepting ---------------------------------------------------

tern_conn_handle tcpcontext_connect(tern_tcpcontext* ctx, const char* host, int port)
{
    // Opens the socket, resolves the host, connects and then builds the record. Until
    // make_connection succeeds a failure has to close fd directly; after that the connection owns
    // the socket and undo releases both. A failure returns a handle with a null pointer and serial
    // 0.
    tern_conn_handle none{nullptr, 0};
    if (!is_context(ctx) || !host || port < 0 || port > 65535) {
        set_error(-6);
        return none;
    }
    SOCKET fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET) {
        set_error(-10);
        return none;
    }
    // An asynchronous socket must be non-blocking before connect, or the call would wait for the
    // handshake. A synchronous one stays blocking until the connect is done.
    if (ctx->async_connect) {
        u_long on = 1;
        if (ioctlsocket(fd, FIONBIO, &on) != 0) {
            tern_log("osdep.c: cannot ioctlsocket for FIONBIO\n");
            closesocket(fd);
            set_error(-39);
            return none;
        }
    }
    if (set_keepalive(fd) != 0) tern_log("warning: failed to set KEEPALIVE socket option\n");
    // The descriptor itself is compared with FD_SETSIZE, because the heartbeat could not put a
    // higher one in its select sets.
    if (ctx->conns_in_use >= ctx->max_conn || fd >= FD_SETSIZE) {
        closesocket(fd);
        tern_log("error: cannot over max conn, conn_in_use=%d, max_conn=%d\n", ctx->conns_in_use, ctx->max_conn);
        set_error(-2);
        return none;
    }

    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    std::uint32_t a = 0;
    bool resolved = parse_ipv4(host, &a);
    if (resolved) {
        remote.sin_addr.s_addr = htonl(a);
    } else {
        // Used when the host is not a numeric address. The lookup blocks even on an asynchronous
        // context, and the first IPv4 address is the one taken.
        hostent* he = gethostbyname(host);
        if (he && he->h_addrtype == AF_INET && he->h_addr_list && he->h_addr_list[0]) {
            std::memcpy(&remote.sin_addr, he->h_addr_list[0], 4);
            resolved = true;
        } else {
            tern_log("Fatal:1260 win32 fatal: gethostbyname() error:%s\n", hstrerror(h_errno));
        }
    }
    int err = 0;
    if (resolved && connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        err = WSAGetLastError();
        // Would-block means the handshake is under way, so it counts as success. The heartbeat
        // then watches the socket for writing until the connection is marked connected.
        if (err == WSAEWOULDBLOCK)
            err = 0;
        else
            resolved = false;
    }
    if (!resolved) {
        closesocket(fd);
        tern_log("tcp.c : connect: returning null_ct %p, %d\n", static_cast<void*>(nullptr), err);
        set_error(-17);
        return none;
    }

    tern_log("Note:10202 connect ok on %d\n", fd);
    // The I/O pass reads and writes only what is there and what fits, as on an
    // accepted socket.
    if (!ctx->async_connect) set_nonblocking(fd);
    // The lookup and a blocking connect may have taken seconds. Without a refresh the connection
    // would be stamped with the old time and seem idle for longer than it was.
    tern_refresh_clock();
    int code = 0;
    tern_conn* c = make_connection(ctx, fd, remote, 0, &code);
    if (!c) {
        closesocket(fd);
        set_error(code);
        return none;
    }
    {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
            std::memcpy(c->local_addr, &local.sin_addr, 4);
            c->local_addr_len = 4;
            c->local_port = ntohs(local.sin_port);
        }
    }
    auto undo = [&](int result) {
        tern_conn_free(c, 0, 0);  // closes the socket too
        set_error(result);
        return none;
    };
    // A failure here gives up the connection, while the accept path only logs it.
    if (ctx->nodelay) {
        int on = 1;
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
            tern_log("Fatal:1213 setsockopt() fail: %s\n", os_error());
            return undo(-39);
        }
    }
    if (tern_set_so_sndbuf(fd, 32768) != 0) tern_log("tcpcontext_connect: cannot set so_sndbuf. ignoring.\n");
    if (tern_set_so_sndlowat(fd, 16384) != 0) tern_log("tcpcontext_connect: cannot set so_sndlowat. ignoring.\n");
    // The client side starts the key exchange. Without installed hooks the result is -3, and an
    // error from the hook is passed on as the last error.
    if (tern_conn_has_cipher(c)) {
        const tern_cipher_hooks* hooks = tern_get_cipher_hooks();
        const int r = hooks && hooks->keyex_start_client ? hooks->keyex_start_client(c) : -3;
        if (r < 0) {
            tern_log("Fatal:1214 keyex_start_client fail on fd:%d\n", fd);
            return undo(r);
        }
    }
    tern_set_last_error(0);
    // The serial travels with the pointer because records are reused from a pool; a later
    // connection in the same slot is given a serial of its own.
    return tern_conn_handle{c, c->serial};
}

// Returns 1 for a new connection, 0 when there is none or it was turned away, and a negative code
// on error. One call takes at most one client.
int tcpcontext_try_accept(tern_tcpcontext* ctx)
{
    if (!is_context(ctx) || ctx->listen_fd == INVALID_SOCKET) return set_error(-6);
    sockaddr_in remote{};
    socklen_t len = sizeof remote;
    SOCKET fd = accept(ctx->listen_fd, reinterpret_cast<sockaddr*>(&remote), &len);
    if (fd == INVALID_SOCKET) {
        const int e = WSAGetLastError();
        // These are normal on a non-blocking listener: nobody is waiting, the call was
        // interrupted, or the client left before it was accepted. The last error is not changed.
        if (e == WSAEWOULDBLOCK || e == WSAEINTR || e == WSAECONNABORTED) return 0;
        tern_log("Warning:4101 tcp: accept() error. os_err:%s port:%d\n", os_error(), ntohs(ctx->local_port));
        return set_error(-38);
    }
    return tcpcontext_take_accepted(ctx, fd, remote) ? 1 : 0;
}

// Takes over fd: on refusal the socket is closed here, and on success it belongs to the returned
// connection. The cheap checks come before the record is allocated, so a refused peer uses no pool
// elements.
tern_conn* tcpcontext_take_accepted(tern_tcpcontext* ctx, SOCKET fd, const sockaddr_in& remote)
{
    const int lport = ntohs(ctx->local_port);
    if (!ctx->accepting) {
        tern_log("Warning:4312 tcpcontext_try_accept: no more accept\n");
        closesocket(fd);
        return nullptr;
    }
    if (ctx->conns_in_use >= ctx->max_conn || fd >= FD_SETSIZE) {
        tern_log("Warning:4225 tern_tcpcontext_create: reached max connection num %d\n", ctx->max_conn);
        closesocket(fd);
        return nullptr;
    }
    const auto* peer = reinterpret_cast<const unsigned char*>(&remote.sin_addr);
    if (ipv4filter_check(ctx->ipv4filter, ctx->ipv4filter_count, peer, 4, "accept") != 0) {
        closesocket(fd);
        return nullptr;
    }
    set_nonblocking(fd);
    // The connection's activity time comes from the cached clock, which may be as old as the
    // previous heartbeat.
    tern_refresh_clock();
    int code = 0;
    tern_conn* c = make_connection(ctx, fd, remote, 1, &code);
    if (!c) {
        if (code == -2)
            tern_log("Warning:4102 tcp: conn_alloc fail no more accept. max:%d port:%d\n", ctx->max_conn, lport);
        closesocket(fd);
        return nullptr;
    }
    tern_log("Note:10200 new connection fd:%d I:%d sbuflen:%d\n", fd, c->index, ctx->send_size);
    if (ctx->nodelay) {
        int on = 1;
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            tern_log("Fatal:1209 setsockopt() fail. os_err:%s\n", os_error());
    }
    if (tern_set_so_sndlowat(fd, 16384) != 0) tern_log("try_accept: cannot set sndlowat. ignoring.\n");
    if (c->statebuf) std::memset(c->statebuf, 0, static_cast<size_t>(c->statebuf_size));
    {
        sockaddr_in local{};
        socklen_t l = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &l) == 0) {
            std::memcpy(c->local_addr, &local.sin_addr, 4);
            c->local_addr_len = 4;
            c->local_port = ntohs(local.sin_port);
        }
    }
    // A connection with a cipher gets no accept watcher call here, since its key exchange has yet
    // to take place.
    if (!tern_conn_has_cipher(c)) {
        int r = 0;
        bool hiwater = false;
        // The count already includes this connection. With a mark of 10 the branch is taken from
        // the ninth connection on. It replaces the normal watcher rather than adding to it, and
        // with no high-water watcher set the connection is simply accepted.
        if (ctx->conns_in_use >= ctx->hiwater - 1) {
            tern_log("try_accept: hiwater (now:%d hiw:%d)\n", ctx->conns_in_use, ctx->hiwater);
            hiwater = true;
            if (c->hiwater_acceptwatcher) r = c->hiwater_acceptwatcher(c, c->serial, ctx->conns_in_use);
        } else if (c->acceptwatcher) {
            r = c->acceptwatcher(c, c->serial);
        }
        // A negative result from a watcher refuses the connection. It is freed without calling the
        // close watcher, and that also closes the socket.
        if (r < 0) {
            if (hiwater)
                tern_log("Warning: 4106 tcp: hiwater acceptwatcher fail fd:%d\n", fd);
            else
                tern_log("Warning:4103 tcp: acceptwatcher fail fd:%d\n", fd);
            tern_conn_free(c, 0, 0);
            return nullptr;
        }
    }
    tern_set_last_error(0);
    return c;
}

// Returns 0 to admit the peer and 1 to refuse it. Entries are tried in order up to the first
// match, and a peer that matches none is refused.
int ipv4filter_check(const tern_ipv4filter_entry* entries, int count, const unsigned char* address, int address_length,
                     const char* label)
{
    if (count <= 0) return 0;
    if (address_length != 4 || !address) {
        tern_log("ipv4filter_check: fatal: only ipv4 is supported\n");
        return 1;
    }
    const std::uint32_t peer = bytes_to_u32(address);
    for (int i = 0; i < count; ++i) {
        const tern_ipv4filter_entry& e = entries[i];
        if ((e.address & e.mask) != (peer & e.mask) || !(e.flags & TERN_IPV4FILTER_ACCEPT)) continue;
        if (e.flags & TERN_IPV4FILTER_LOG) tern_log("IP filter: ACCEPT %s %08x\n", label ? label : "", peer);
        return 0;
    }
    tern_log("ipv4filter_check: no match: %08x\n", peer);
    return 1;
}

// --- Heartbeat --------------------------------------------------------------

void tern_heartbeat()
{
    // One pass without waiting: gather the sockets and release closed connections, poll, do the
    // I/O, accept, then run tasks. Releasing comes before the poll so that a freed connection's
    // socket is not in the sets.
    if (!g.initialized) return;
    ++g_heartbeats;
    const int pool = tern_conn_pool();

    fd_set rset, wset;
    FD_ZERO(&rset);
    FD_ZERO(&wset);
    int rcount = 0, wcount = 0;
    SOCKET maxfd = -1;
    auto add = [&](fd_set& set, int& count, SOCKET fd) {
        // A socket that does not fit is left out and simply reads as not ready in this pass.
        // Listening sockets are added first, so they get their places before the connections.
        if (fd == INVALID_SOCKET || fd >= FD_SETSIZE || count >= TERN_FD_SET_MAX) return;
        FD_SET(fd, &set);
        ++count;
        if (fd > maxfd) maxfd = fd;
    };

    for (void* e = array_first(g.ctx_pool); e; e = array_next(g.ctx_pool, e)) {
        auto* ctx = static_cast<tern_tcpcontext*>(e);
        if (ctx->listening) add(rset, rcount, ctx->listen_fd);
    }

    // One reading serves both connection loops. The clock was last moved at the end of the
    // previous pass or by a connect or accept since then.
    const std::int64_t now = tern_time_sec();
    for (void* e = array_first(pool); e;) {
        void* next = array_next(pool, e);
        auto* c = static_cast<tern_conn*>(e);
        e = next;
        if (!c->closed) {
            const bool pending_connect = c->context && c->context->async_connect && !c->connected;
            // An unfinished connect is watched for writing even with nothing to send, because that
            // is how its completion shows.
            if (linbuf_used(&c->raw_send) > 0 || pending_connect) add(wset, wcount, c->fd);
            // A full receive buffer takes the socket out of the read set, so the data waits in the
            // system and the peer is slowed down.
            if (linbuf_space(&c->raw_recv) > 0) add(rset, rcount, c->fd);
            continue;
        }
        // A closed connection with unsent data stays until the data is out or the idle limit
        // passes. If only plain_send holds data, it joins no set in this pass, but tern_conn_io is
        // still called for it below.
        if (linbuf_used(&c->plain_send) > 0 || linbuf_used(&c->raw_send) > 0) {
            // With now at 1000 and a limit of 60, activity at 939 is too old, while 940 still
            // counts as in time.
            if (c->last_activity < now - tern_conn_idle_limit(c)) {
                tern_log("tcp.c: absolute close_timeout for ser:%d! calling closewatcher 2.\n", c->serial);
                tern_conn_free(c, 1, TERN_CLOSE_TIMEOUT);
            } else if (linbuf_used(&c->raw_send) > 0) {
                add(rset, rcount, c->fd);
                add(wset, wcount, c->fd);
            }
            continue;
        }
        // The close watcher is left out if the key exchange did not finish, which matches the
        // accept path, where such a connection is not announced to the accept watcher either.
        const bool silent = tern_conn_has_cipher(c) && c->keyex_state != TERN_KEYEX_DONE;
        tern_conn_free(c, silent ? 0 : 1, c->timed_out ? TERN_CLOSE_TIMEOUT : TERN_CLOSE_ORDERLY);
    }

    bool any_readable = false;
    if (maxfd >= 0) {
        timeval zero{0, 0};
        const int nr = rcount > 0 ? select(maxfd + 1, &rset, nullptr, nullptr, &zero) : 0;
        // After an error the contents of the set are not defined, so it is cleared and the
        // FD_ISSET tests below read as not ready.
        if (nr <= 0) FD_ZERO(&rset);
        any_readable = nr > 0;
        // Some systems write the remaining time back into the structure, so it is set to zero
        // again before the second call.
        zero = timeval{0, 0};
        const int nw = wcount > 0 ? select(maxfd + 1, nullptr, &wset, nullptr, &zero) : 0;
        if (nw <= 0) FD_ZERO(&wset);
    }

    for (void* e = array_first(pool); e;) {
        void* next = array_next(pool, e);
        auto* c = static_cast<tern_conn*>(e);
        e = next;
        // Expiry only marks the connection here. The gathering loop of the next heartbeat frees
        // it, and timed_out makes it report TERN_CLOSE_TIMEOUT instead of an orderly close.
        if (c->last_activity < now - tern_conn_idle_limit(c)) {
            if (!c->closed) {
                tern_log("Warning:4105 connection timeout. fd:%d sec:%d\n", c->fd, c->timeout);
                c->closed = 1;
                c->timed_out = 1;
            }
            continue;
        }
        // Testing a descriptor outside the set's range would read past its storage, so such a
        // connection is passed on as neither readable nor writable.
        const bool in_sets = c->fd != INVALID_SOCKET && c->fd < FD_SETSIZE;
        tern_conn_io(c, in_sets && FD_ISSET(c->fd, &rset), in_sets && FD_ISSET(c->fd, &wset));
    }

    // Accepting after the I/O loop means a new connection has its first I/O in the next heartbeat,
    // when its socket has been polled. Each ready listener takes one client per pass.
    if (any_readable) {
        for (void* e = array_first(g.ctx_pool); e; e = array_next(g.ctx_pool, e)) {
            auto* ctx = static_cast<tern_tcpcontext*>(e);
            if (ctx->listening && ctx->listen_fd != INVALID_SOCKET && ctx->listen_fd < FD_SETSIZE &&
                FD_ISSET(ctx->listen_fd, &rset))
                tcpcontext_try_accept(ctx);
        }
    }

    // Tasks are timed with the clock as last refreshed. The refresh that follows includes the time
    // spent in this pass, for the next one to use.
    task_poll();
    tern_refresh_clock();
}
