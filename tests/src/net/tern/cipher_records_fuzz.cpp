// Fuzz target of the record decoders (deciphering side): arbitrary bytes as
// they would arrive after the key exchange, fed to the Blowfish or Rijndael
// decoder of a connection until it stops, with the plain receive buffer
// emptied bit by bit as a parser would. The first input byte picks the
// cipher and the free space of the plain receive buffer, the next 16 the key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net/tern/cipher_coders.h"
#include "net/tern/cipher_record.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"

namespace {

struct Harness {
    tern_conn conn{};
    int pools[2] = {-1, -1};
    Harness()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        tern_initialize(nullptr);
        pools[0] = init_array(36864, 1, "rb");
        pools[1] = init_array(36864 + 8, 1, "erb");
        linbuf_init(&conn.plain_recv, pools[0]);
        linbuf_init(&conn.raw_recv, pools[1]);
        conn.fd = 3;
        conn.keyex_state = TERN_KEYEX_DONE;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness* h = new Harness;
    if (size < 1) return 0;
    tern_conn& c = h->conn;
    const bool rijndael = data[0] & 1;
    // Plain space from nothing up to the whole buffer.
    const int plainSpace = (data[0] >> 1) * 300;
    ++data;
    --size;
    std::uint8_t key[16] = {};
    const std::size_t keyBytes = size < sizeof key ? size : sizeof key;
    std::memcpy(key, data, keyBytes);
    data += keyBytes;
    size -= keyBytes;

    linbuf_shift(&c.plain_recv, nullptr, linbuf_used(&c.plain_recv));
    linbuf_shift(&c.raw_recv, nullptr, linbuf_used(&c.raw_recv));
    c.decoder_ready = 0;
    c.recv_record_open = 0;
    c.recv_record_moved = 0;
    c.cipher_flags = rijndael ? TERN_CIPHER_RIJNDAEL : TERN_CIPHER_BLOWFISH;
    c.key_length = rijndael ? 16 : 8;
    std::memcpy(c.recv_key, key, sizeof key);

    // Leave only plainSpace bytes free in the plain receive buffer.
    const int fill = linbuf_space(&c.plain_recv) - plainSpace;
    if (fill > 0) {
        static std::uint8_t zeros[36864];
        linbuf_push(&c.plain_recv, zeros, fill);
    }
    int rawSize = linbuf_space(&c.raw_recv);
    if (int(size) < rawSize) rawSize = int(size);
    linbuf_push(&c.raw_recv, data, rawSize);

    for (int round = 0; round < 256; ++round) {
        const int before = linbuf_used(&c.raw_recv);
        const int freeBefore = linbuf_space(&c.plain_recv);
        const int usedBefore = linbuf_used(&c.plain_recv);
        const int r = rijndael ? tern_rijndael_decoder(&c) : tern_blowfish_decoder(&c);
        if (r < 0) break;
        const int consumed = before - linbuf_used(&c.raw_recv);
        // A record leaves the raw buffer whole, once its last plain byte has
        // gone across; each call delivers at most the space there was.
        if (r > freeBefore || linbuf_used(&c.plain_recv) != usedBefore + r) std::abort();
        if (consumed != 0 && consumed < TERN_CIPHER_HEADER) std::abort();
        if (consumed == 0 && r == 0) {
            // Waiting: a parser takes some of the plain bytes away.
            const int take = linbuf_used(&c.plain_recv) < 4096 ? linbuf_used(&c.plain_recv) : 4096;
            if (take == 0) break;
            linbuf_shift(&c.plain_recv, nullptr, take);
        }
    }
    return 0;
}
