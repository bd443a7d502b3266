// Fuzz target of a connection's whole receive path: bytes arrive on a real
// socket in pieces cut at points the input chooses, and the I/O pass reads
// them, deciphers them, frames them and hands records to the callback, as the
// heartbeat does; then the sender closes its end. The socket is one end of a
// socket pair that the context takes as accepted: it costs a fraction of a
// loopback connect and accept, and hands over what is sent at once, so the
// first pass that moves nothing ends the input. Input layout:
//   byte 0: bits 0-1 the cipher (0 none, 1 and 3 Blowfish, 2 Rijndael),
//           bit 2 set: the rest is plain text that this harness enciphers
//           into records cut at chosen points (else it goes out as it is),
//           bits 3-4 the framing type, bits 5-7 the receive callback's answer
//           to records starting with 0xEE (0: -1, else 0);
//   bytes 1-16: the key; byte 17: seed of the cut points; then the stream.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/tern/cipher_coders.h"
#include "net/tern/cipher_record.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

constexpr int kBuffer = 36864;  // the game connection's buffers

struct Harness {
    tern_tcpcontext* contexts[3] = {};
    Harness()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        tern_cipher_install();
        tern_config config;
        tern_init_config(&config);
        config.max_connections = 8;
        Check(tern_initialize(&config) == 0);
        const int flags[3] = {0, TERN_CIPHER_BLOWFISH, TERN_CIPHER_RIJNDAEL};
        const int keys[3] = {0, 8, 16};
        for (int i = 0; i < 3; ++i) {
            contexts[i] =
                tern_tcpcontext_create(1, "127.0.0.1", 0, 2, kBuffer, kBuffer, 600, flags[i], keys[i], 0, 0, 0);
            Check(contexts[i] != nullptr);
        }
    }
};

std::uint8_t g_refuseAnswer = 0;
int g_records = 0;  // handed to the callback

// The connection's own decoder, called through Decoder below, which notes
// how many bytes the raw receive buffer held when the pass first decoded:
// nothing but the socket's read changes that buffer before it, so the pass
// tells how much the connection took from the socket.
tern_coder_fn g_decoder = nullptr;
bool g_decoded = false;
int g_rawAtDecode = 0;

int Decoder(tern_conn* conn)
{
    if (!g_decoded) {
        g_decoded = true;
        g_rawAtDecode = linbuf_used(&conn->raw_recv);
    }
    return g_decoder(conn);
}

int OnRecord(tern_conn* conn, int, unsigned char* record, int length)
{
    unsigned char* start = nullptr;
    int used = 0;
    linbuf_peek(&conn->plain_recv, &start, &used);
    Check(length >= 0 && record >= start && record + length <= start + used);
    ++g_records;
    return (length > 0 && record[0] == 0xEE && g_refuseAnswer == 0) ? -1 : 0;
}

// A connection of the context on one end of a new socket pair; the other
// end, where the harness writes, goes to *peer.
tern_conn* Connected(tern_tcpcontext* ctx, int* peer)
{
    int ends[2];
    Check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tern_conn* c = tcpcontext_take_accepted(ctx, ends[0], remote);
    *peer = ends[1];
    return c;
}

// A small generator for the cut points.
struct Cuts {
    std::uint32_t state;
    int Next(int most) { return 1 + int((state = state * 1103515245u + 12345u) >> 16) % most; }
};

// The key schedules of the last key of each cipher and direction: a
// schedule takes a thousand block encryptions to make, more than the rest of
// an input, and most inputs keep the key of the one they grew from.
struct CachedSchedule {
    bool made = false;
    std::uint8_t key[16] = {};
    TernCipherState state;
};

CachedSchedule g_schedules[2][2];  // [Rijndael][decoder]

// The schedule of the key; `hit` tells whether it was made before.
const TernCipherState& Schedule(TernCipherKind kind, const std::uint8_t* key, bool decoder, bool* hit)
{
    const bool rijndael = kind == TernCipherKind::Rijndael;
    CachedSchedule& c = g_schedules[rijndael][decoder];
    const int length = rijndael ? 16 : 8;
    *hit = c.made && std::memcmp(c.key, key, std::size_t(length)) == 0;
    if (!*hit) {
        Check(tern_cipher_state_init(kind, &c.state, key, length, decoder));
        std::memcpy(c.key, key, std::size_t(length));
        c.made = true;
    }
    return c.state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness* h = new Harness;
    if (size < 18 || size > (1 << 16)) return 0;
    const int mode = (data[0] & 3) == 3 ? 1 : (data[0] & 3);
    const bool encipherHere = (data[0] & 4) != 0;
    const int framing = (data[0] >> 3) & 3;
    g_refuseAnswer = data[0] >> 5;
    const std::uint8_t* key = data + 1;
    Cuts cuts{data[17] * 2654435761u + 1};
    const std::uint8_t* body = data + 18;
    const int bodySize = int(size) - 18;

    // The stream as it goes on the wire, in a buffer kept for the run (a
    // fresh one per input cost more than the enciphering).
    static std::vector<std::uint8_t> wire;
    wire.clear();
    if (mode != 0 && encipherHere) {
        const TernCipherKind kind = mode == 1 ? TernCipherKind::Blowfish : TernCipherKind::Rijndael;
        bool hit = false;
        const TernCipherState& state = Schedule(kind, key, false, &hit);
        for (int pos = 0; pos < bodySize;) {
            int n = cuts.Next(tern_cipher_max_plain(kind));
            if (n > bodySize - pos) n = bodySize - pos;
            const std::size_t at = wire.size();
            wire.resize(at +
                        std::size_t(tern_cipher_padded_length(n, tern_cipher_block_size(kind)) + TERN_CIPHER_HEADER));
            Check(tern_cipher_seal(kind, &state, body + pos, n, wire.data() + at) == int(wire.size() - at));
            pos += n;
        }
    } else {
        wire.assign(body, body + bodySize);
    }

    tern_tcpcontext* ctx = h->contexts[mode];
    int fd = -1;
    tern_conn* c = Connected(ctx, &fd);
    Check(c != nullptr);
    const int serial = c->serial;
    // As after a finished key exchange, with the input's key.
    c->keyex_state = TERN_KEYEX_DONE;
    std::memcpy(c->recv_key, key, 16);
    std::memcpy(c->send_key, key, 16);
    c->parser = tern_framing_parser(framing);
    // The connection makes its schedule on the first record as always when
    // the key is new; for a key seen before it starts with the one made then.
    if (mode != 0) {
        bool hit = false;
        const TernCipherState& schedule =
            Schedule(mode == 1 ? TernCipherKind::Blowfish : TernCipherKind::Rijndael, key, true, &hit);
        if (hit) {
            std::memcpy(c->decoder_state, &schedule, sizeof schedule);
            c->decoder_ready = 1;
        }
    }
    c->recv_callback = OnRecord;
    g_decoder = c->decoder;
    c->decoder = Decoder;

    // One pass, with the socket readable as a poll would find it: while it
    // holds bytes the connection has not read (or once the end of the
    // stream waits there). A pass on an empty socket would only meet a read
    // that would block, so only the pass that ends a run of passes reads
    // then: a pass that changed nothing ends the run, since the pair hands
    // over what was sent before the pass and every later pass would find
    // the same. False once the connection is gone, or when nothing moved.
    bool open = true;
    std::size_t unread = 0;  // sent, not yet read by the connection
    bool ended = false;      // the sender has closed its end
    auto once = [&](bool readable) {
        if (!tern_conn_is_valid(c, serial)) return open = false;
        const int raw = linbuf_used(&c->raw_recv), plain = linbuf_used(&c->plain_recv), records = g_records;
        g_decoded = false;
        tern_conn_io(c, readable ? 1 : 0, 0);
        if (!tern_conn_is_valid(c, serial)) return open = false;
        Check(linbuf_used(&c->plain_recv) <= c->plain_recv.capacity);
        Check(linbuf_used(&c->raw_recv) <= c->raw_recv.capacity);
        if (readable) {
            const int read = (g_decoded ? g_rawAtDecode : linbuf_used(&c->raw_recv)) - raw;
            Check(read >= 0 && std::size_t(read) <= unread);
            unread -= std::size_t(read);
        }
        return raw != linbuf_used(&c->raw_recv) || plain != linbuf_used(&c->plain_recv) || records != g_records;
    };
    auto pass = [&] {
        if (unread > 0 || ended) return once(true);
        return once(false) || (open && once(true));
    };
    for (std::size_t pos = 0; pos < wire.size() && open;) {
        std::size_t n = std::size_t(cuts.Next(2 * TERN_IO_CHUNK));
        if (n > wire.size() - pos) n = wire.size() - pos;
        const ssize_t sent = send(fd, wire.data() + pos, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            // The pair is full: it takes more once the connection reads; a
            // connection that no longer reads has stopped for good.
            Check(errno == EAGAIN);
            if (!pass()) break;
            continue;
        }
        pos += std::size_t(sent);
        unread += std::size_t(sent);
        for (int i = 0; i < 3 && pass(); ++i) {}
    }
    // Then until nothing more moves, and the end of the stream.
    while (pass()) {}
    close(fd);
    ended = true;
    if (open) pass();
    if (tern_conn_is_valid(c, serial)) tern_conn_free(c, 0, 0);
    return 0;
}
