// Connections of the network middleware: one TCP socket with four linear
// buffers, a record framing, an optional stream cipher with its key exchange,
// an idle timeout and a serial. The socket is only touched by the heartbeat
// (tern_tcp.h), one bounded non-blocking I/O pass per connection.
//
// A handle is a connection address plus its serial; every operation checks
// it, so a handle kept after its connection was freed stops working.
#pragma once

#include <cstdint>

#include "net/tern/tern_buffer.h"
#include "winsock/winsock2.h"

struct tern_conn;
struct tern_tcpcontext;

// Coders move bytes between the raw and plain buffers: negative on failure,
// 0 when waiting for data or room, else a count.
using tern_coder_fn = int (*)(tern_conn* conn);
// Parsers take records out of the plain receive buffer and hand them to the
// receive callback; they return the callback's result, 0 while waiting.
using tern_parser_fn = int (*)(tern_conn* conn);
using tern_recv_fn = int (*)(tern_conn* conn, int serial, unsigned char* record, int length);
using tern_closewatcher_fn = int (*)(tern_conn* conn, int serial, int close_code);
using tern_acceptwatcher_fn = int (*)(tern_conn* conn, int serial);
using tern_hiwater_acceptwatcher_fn = int (*)(tern_conn* conn, int serial, int count);
using tern_finalizer_fn = int (*)(tern_conn* conn, int serial);

// Cipher flags of a context and its connections.
enum : int {
    TERN_CIPHER_BLOWFISH = 1,
    TERN_CIPHER_RIJNDAEL = 2,
    TERN_CIPHER_TWOFISH = 4,
    TERN_BLOCK_CIPHER_ONLY_RECV = 0x2000,
    TERN_BLOCK_CIPHER_ONLY_SEND = 0x4000,
};

// Close codes given to the close watcher.
enum : int {
    TERN_CLOSE_EOF = 1,      // end of stream or socket error while open
    TERN_CLOSE_ORDERLY = 2,  // closed with both send buffers empty
    TERN_CLOSE_TIMEOUT = 3,  // closed with data unsent when the idle time ran out
    TERN_CLOSE_DECODE = 4,
    TERN_CLOSE_ENCODE = 5,
    TERN_CLOSE_PROTOCOL = 6,  // the parser or the receive callback failed
};

enum : int { TERN_KEYEX_DONE = 999 };

// Most bytes moved each way per connection and I/O pass.
inline constexpr int TERN_IO_CHUNK = 8192;

// A connection closed with output still queued keeps writing it for its idle
// timeout, and for at least this many seconds, counted from the close; a
// close with an idle timeout of 0 (the socket's Disconnect) thus still sends
// what was accepted before it.
inline constexpr int TERN_CLOSE_DRAIN_SECONDS = 5;

struct tern_conn {
    int cipher_flags;
    SOCKET fd;
    int closed;
    int connected;
    unsigned char remote_addr[16];
    int remote_addr_len;
    std::uint16_t remote_port;  // host order
    unsigned char local_addr[16];
    int local_addr_len;
    std::uint16_t local_port;  // host order
    int key_length;
    unsigned char recv_key[64];
    unsigned char send_key[64];
    int encoder_ready;
    int decoder_ready;
    alignas(16) unsigned char encoder_state[5000];
    alignas(16) unsigned char decoder_state[5000];
    char keyex_generator[16];
    char keyex_private[128];
    char keyex_modulus[512];
    char keyex_public[512];
    char keyex_peer_public[512];
    std::int64_t last_activity;  // seconds of the middleware clock
    int timeout;                 // idle timeout in seconds
    tern_linbuf plain_recv;
    tern_linbuf plain_send;
    tern_linbuf raw_recv;
    tern_linbuf raw_send;
    tern_tcpcontext* context;
    int index;
    int accepted;
    void* statebuf;
    int statebuf_size;
    int statebuf_pool;
    tern_coder_fn decoder;
    tern_parser_fn parser;
    tern_coder_fn encoder;
    tern_acceptwatcher_fn acceptwatcher;
    tern_hiwater_acceptwatcher_fn hiwater_acceptwatcher;
    tern_closewatcher_fn closewatcher;
    tern_recv_fn recv_callback;
    int keyex_state;
    int serial;
    int parse_count;
    // A cipher record whose plain bytes did not all fit the plain receive
    // buffer at once: it stays, deciphered, at the head of the raw receive
    // buffer until the last of them has gone across.
    int recv_record_open;
    int recv_record_moved;  // its plain bytes already moved
    int timed_out;          // closed by the idle timeout rather than by a side
};

// The coders and key exchange steps of the stream ciphers. The cipher module
// installs them (tern_set_cipher_hooks) before contexts with cipher flags are
// created; without them such contexts are refused.
struct tern_cipher_hooks {
    tern_coder_fn blowfish_decoder;
    tern_coder_fn blowfish_encoder;
    tern_coder_fn rijndael_decoder;
    tern_coder_fn rijndael_encoder;
    int (*keyex_start_client)(tern_conn* conn);
    int (*keyex_client_step)(tern_conn* conn);
    int (*keyex_server_step)(tern_conn* conn);
};
void tern_set_cipher_hooks(const tern_cipher_hooks* hooks);
const tern_cipher_hooks* tern_get_cipher_hooks();

// Plain coders: move min(free space, used bytes, 8192) bytes across.
int tern_plain_decoder(tern_conn* conn);
int tern_plain_encoder(tern_conn* conn);

// True when a stream cipher (Blowfish or Rijndael) is configured.
inline bool tern_conn_has_cipher(const tern_conn* conn) { return (conn->cipher_flags & 3) != 0; }

// The connection pool ("conn"); -1 before set-up.
int tern_conn_pool();
void tern_conn_set_pool(int pool);
// The next serial: counter + 1, wrapping from -1 to 1 (0 means none).
int tern_conn_next_serial();

int tern_conn_is_valid(tern_conn* conn, int serial);
int conn_write(tern_conn* conn, int serial, const void* data, int length);
int tern_conn_writable_length(tern_conn* conn, int serial);
// Marks the connection closed; the heartbeat writes what is queued, then
// frees it.
int tern_conn_close(tern_conn* conn, int serial);
// How long a connection may go without activity: its idle timeout, or once
// closed the drain time (at least TERN_CLOSE_DRAIN_SECONDS).
int tern_conn_idle_limit(const tern_conn* conn);
tern_conn* tern_conn_set_timeout(tern_conn* conn, int serial, int seconds);
void* tern_conn_get_statebuf(tern_conn* conn, int serial, int* size);
int tern_conn_get_remote_addr(tern_conn* conn, int serial, unsigned char* address, std::uint16_t* port);
char* tern_conn_get_remote_addr_string(tern_conn* conn, int serial, char* buffer, int size);

// Record framings 0..3: 16-bit length, 32-bit length, line, raw.
int tern_conn_write_type0(tern_conn* conn, int serial, const void* record, int length);
int tern_conn_write_type1(tern_conn* conn, int serial, const void* record, int length);
int tern_conn_write_type2(tern_conn* conn, int serial, const void* record, int length);
int tern_conn_write_type3(tern_conn* conn, int serial, const void* record, int length);
int tern_conn_parse_type0(tern_conn* conn);
int tern_conn_parse_type1(tern_conn* conn);
int tern_conn_parse_type2(tern_conn* conn);
int tern_conn_parse_type3(tern_conn* conn);

using tern_writer_fn = int (*)(tern_conn* conn, int serial, const void* record, int length);
// Parser, writer and header size of a framing type; none / -6 for others.
tern_parser_fn tern_framing_parser(int type);
tern_writer_fn tern_framing_writer(int type);
int tern_framing_header_size(int type);

// One I/O pass (run by the heartbeat). Returns 0, or -1 when the pass freed
// the connection.
int tern_conn_io(tern_conn* conn, int readable, int writable);
// Releases the connection: with notify the close watcher gets the code first;
// the context's finalizer runs either way.
void tern_conn_free(tern_conn* conn, int notify, int close_code);
// The remote address as "a.b.c.d:port" (for log notes).
const char* tern_conn_addr_text(const tern_conn* conn, char* buffer, int size);
