// Outer layer of the network middleware: set-up and shut-down, TCP contexts
// (a configuration plus the pools their connections draw from, optionally
// with a listening socket), connecting, accepting and the heartbeat that
// makes everything progress. There is no thread: nothing happens between
// heartbeats, and a heartbeat never waits.
#pragma once

#include <cstdint>

#include "net/tern/tern_connection.h"

// Set-up values; -1 keeps the default.
struct tern_config {
    int max_tcpcontexts;  // 16
    int max_tasks;        // 16
    int max_connections;  // 1000
    int max_circuits;     // 64
    int pool_table_size;  // 256, at least 8
    int work_buffer1;     // 8192
    int work_buffer2;     // 8192
};

// Sockets placed in each select set per heartbeat.
inline constexpr int TERN_FD_SET_MAX = 64;
inline constexpr int TERN_MAX_IPV4FILTER = 16;

struct tern_ipv4filter_entry {
    int flags;              // bit 0 accept, bit 1 log
    std::uint32_t address;  // a.b.c.d as 0xaabbccdd
    std::uint32_t mask;
};

enum : int { TERN_IPV4FILTER_ACCEPT = 1, TERN_IPV4FILTER_LOG = 2 };

struct tern_tcpcontext {
    int listening;
    int timeout;
    int cipher_flags;
    int key_length;
    int max_conn;
    int conns_in_use;
    int recv_size;
    int send_size;
    int statebuf_size;
    int state_pool;            // -1 for none
    int rb_pool;               // plain receive
    int erb_pool;              // raw receive
    int wb_pool;               // plain send
    int ewb_pool;              // raw send
    std::uint16_t local_port;  // network order
    int accepting;
    SOCKET listen_fd;
    int index;
    int async_connect;
    int nodelay;
    tern_coder_fn decoder;
    tern_parser_fn parser;
    tern_coder_fn encoder;
    tern_acceptwatcher_fn acceptwatcher;
    tern_hiwater_acceptwatcher_fn hiwater_acceptwatcher;
    tern_closewatcher_fn closewatcher;
    tern_recv_fn recv_callback;
    tern_finalizer_fn finalizer;
    int hiwater;
    int ipv4filter_count;
    tern_ipv4filter_entry ipv4filter[TERN_MAX_IPV4FILTER];
    int min_send_space;
    int parse_count;
    int refresh_on_read;
    int refresh_on_write;
    int circuit_pool;
    int task_pool;
    int latency_ms;
};

struct tern_conn_handle {
    tern_conn* conn;
    int serial;
};

void tern_init_config(tern_config* config);
int tern_initialize(const tern_config* config);
int tern_finalize();
bool tern_is_initialized();
void tern_heartbeat();
std::uint32_t tern_heartbeat_count();

// Middleware clock: whole seconds and microseconds, taken from the
// platform's millisecond clock (timeGetTime) and refreshed at set-up, after
// each heartbeat and when a connection is made or accepted. Every forward
// step of that clock counts as elapsed time, so a test that installs a
// manual clock with live connections should do it before they are made;
// a step backwards is ignored.
void tern_refresh_clock();
std::int64_t tern_time_sec();
std::int64_t tern_time_usec();

tern_tcpcontext* tern_tcpcontext_create(int listening, const char* bind_address, int port, int max_conn, int recv_size,
                                        int send_size, int timeout, int cipher_flags, int key_length, int async_connect,
                                        int nodelay, int statebuf_size);
int tern_tcpcontext_set_conn_parser(tern_tcpcontext* ctx, tern_parser_fn parser, tern_recv_fn recv_callback);
int tern_tcpcontext_set_conn_closewatcher(tern_tcpcontext* ctx, tern_closewatcher_fn watcher);
int tern_tcpcontext_set_parse_count(tern_tcpcontext* ctx, int count);
int tern_tcpcontext_set_conn_acceptwatcher(tern_tcpcontext* ctx, tern_acceptwatcher_fn watcher,
                                           tern_hiwater_acceptwatcher_fn hiwater_watcher, int hiwater);
int tern_tcpcontext_set_conn_finalizer(tern_tcpcontext* ctx, tern_finalizer_fn finalizer);
int tern_tcpcontext_set_min_send_space(tern_tcpcontext* ctx, int bytes);
int tern_tcpcontext_set_refresh(tern_tcpcontext* ctx, int on_read, int on_write);
int tern_tcpcontext_set_accepting(tern_tcpcontext* ctx, int accepting);
// Appends an entry (address and mask as dotted texts); -2 when full, -6 bad.
int tern_tcpcontext_add_ipv4filter(tern_tcpcontext* ctx, int flags, const char* address, const char* mask);
// The bound local port in host order (the real one after binding port 0).
int tern_tcpcontext_get_local_port(const tern_tcpcontext* ctx);
int tern_conn_close_tcpcontext_all(tern_tcpcontext* ctx);
int tern_tcpcontext_cleanup(tern_tcpcontext* ctx);

tern_conn_handle tcpcontext_connect(tern_tcpcontext* ctx, const char* host, int port);
// Accepts one pending connection: 1 accepted, 0 nothing to accept or
// refused, negative on error.
int tcpcontext_try_accept(tern_tcpcontext* ctx);
// The rest of an accept, on a socket that is already connected (accepted, or
// one end of a socket pair): the connection made of it, or none when the
// context refuses it, and then the socket is closed.
tern_conn* tcpcontext_take_accepted(tern_tcpcontext* ctx, SOCKET fd, const sockaddr_in& remote);
// 0 accept, 1 deny.
int ipv4filter_check(const tern_ipv4filter_entry* entries, int count, const unsigned char* address, int address_length,
                     const char* label);

// Raises SO_SNDBUF to at least desired; 0, or -39.
int tern_set_so_sndbuf(SOCKET fd, int desired);
// Sets SO_SNDLOWAT; 0, or -39 (Linux does not let it be set).
int tern_set_so_sndlowat(SOCKET fd, int bytes);
