// Fuzz target of the key exchange readers: arbitrary bytes as the first raw
// bytes of a connection, read by the connecting side (the server's parameters
// message) or the accepting side (the hello, then the client's public value).
// The first input byte picks the side and the state (its low bits), the
// cipher and the key length the context asks for (the others).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/tern/keyexchange.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"

namespace {

struct Harness {
    tern_conn conn{};
    int pool = -1;
    Harness()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        tern_initialize(nullptr);
        pool = init_array(4096, 2, "kx");
        linbuf_init(&conn.raw_recv, pool);
        linbuf_init(&conn.raw_send, pool);
        conn.fd = 3;
        conn.cipher_flags = TERN_CIPHER_BLOWFISH;
        conn.key_length = 8;
    }
};

bool Terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Harness* h = new Harness;
    if (size < 1) return 0;
    tern_conn& c = h->conn;
    const int mode = data[0] % 3;
    // Blowfish with keys of 4 to 56 bytes (8, the game's, for the first
    // three values), or Rijndael with 16.
    const int choice = data[0] / 3;
    const bool rijndael = choice % 8 == 7;
    c.cipher_flags = rijndael ? TERN_CIPHER_RIJNDAEL : TERN_CIPHER_BLOWFISH;
    c.key_length = rijndael ? 16 : 4 + (choice + 4) % 53;
    ++data;
    --size;
    linbuf_shift(&c.raw_recv, nullptr, linbuf_used(&c.raw_recv));
    linbuf_shift(&c.raw_send, nullptr, linbuf_used(&c.raw_send));
    std::memset(c.keyex_generator, 0, sizeof c.keyex_generator);
    std::memset(c.keyex_modulus, 0, sizeof c.keyex_modulus);
    std::memset(c.keyex_peer_public, 0, sizeof c.keyex_peer_public);
    int n = linbuf_space(&c.raw_recv);
    if (int(size) < n) n = int(size);
    linbuf_push(&c.raw_recv, data, n);

    int r = 0;
    if (mode == 0) {
        c.keyex_state = TERN_KEYEX_FIRST_DONE;
        r = keyex_client_step(&c);
    } else if (mode == 1) {
        c.keyex_state = TERN_KEYEX_NOT_STARTED;
        r = keyex_server_step(&c);
    } else {
        // The accepting side waiting for the client's public value, with a
        // small group so each input stays quick.
        c.keyex_state = TERN_KEYEX_FIRST_DONE;
        std::strcpy(c.keyex_modulus, "FFFFFFFB");
        std::strcpy(c.keyex_private, "1234567");
        r = keyex_server_step(&c);
    }
    // Every text stays terminated inside its field; a finished exchange
    // consumed its message and moved to the last state.
    if (!Terminated(c.keyex_generator, sizeof c.keyex_generator) ||
        !Terminated(c.keyex_modulus, sizeof c.keyex_modulus) ||
        !Terminated(c.keyex_peer_public, sizeof c.keyex_peer_public))
        std::abort();
    if (r > 0) std::abort();
    return 0;
}
