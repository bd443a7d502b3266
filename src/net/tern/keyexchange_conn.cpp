// The three raw messages of the key exchange, read from and written to a
// connection's raw buffers before the first cipher record.
//
//   hello       client -> server: version major, key length
//   parameters  server -> client: status, generator, modulus, server public
//   public      client -> server: client public
// Integers are 32-bit big-endian; numbers travel as hexadecimal texts
// preceded by their length, without terminator.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

#include "net/tern/keyexchange.h"
#include "net/tern/tern_connection.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"

namespace {

// The texts are kept in fixed fields of the connection; a longer text from
// the peer is refused rather than cut, so a key is never made from a
// different number than the peer's.
constexpr int kMaxGeneratorText = TERN_KEYEX_GENERATOR_SIZE - 1;  // 15
constexpr int kMaxNumberText = TERN_KEYEX_NUMBER_SIZE - 1;        // 511
static_assert(kMaxGeneratorText <= TERN_KEYEX_MAX_GENERATOR_TEXT);
static_assert(kMaxNumberText <= TERN_KEYEX_MAX_NUMBER_TEXT);

std::int32_t LoadBE32(const unsigned char* p)
{
    return std::int32_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
                        std::uint32_t(p[3]));
}

unsigned char* StoreBE32(unsigned char* p, std::int32_t value)
{
    const auto v = std::uint32_t(value);
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
    return p + 4;
}

unsigned char* StoreText(unsigned char* p, const char* text, int length)
{
    p = StoreBE32(p, length);
    std::memcpy(p, text, std::size_t(length));
    return p + length;
}

void CopyText(char* field, const unsigned char* text, int length)
{
    std::memcpy(field, text, std::size_t(length));
    field[length] = '\0';
}

// Secret = peer ^ private mod modulus; both keys from its text.
bool DeriveKeys(tern_conn* conn)
{
    char secret[TERN_KEYEX_NUMBER_SIZE];
    if (tern_modexp(conn->keyex_peer_public, conn->keyex_modulus, conn->keyex_private, secret, sizeof secret) != 0)
        return false;
    tern_conn_set_key(conn, secret);
    OPENSSL_cleanse(secret, sizeof secret);
    return true;
}

// Private exponent and own public value from the stored generator and modulus.
bool MakeOwnValues(tern_conn* conn)
{
    if (tern_keygen(conn->keyex_private, 64) != 0) return false;
    return tern_modexp(conn->keyex_generator, conn->keyex_modulus, conn->keyex_private, conn->keyex_public,
                       sizeof conn->keyex_public) == 0;
}

}  // namespace

void tern_conn_set_key(tern_conn* conn, const char* text)
{
    if (!conn || !text) return;
    int length = conn->key_length;
    if (length < 0) length = 0;
    if (length > int(sizeof conn->recv_key)) length = int(sizeof conn->recv_key);
    tern_key_from_hex(text, conn->recv_key, length);
    tern_key_from_hex(text, conn->send_key, length);
}

int keyex_start_client(tern_conn* conn)
{
    unsigned char hello[8];
    StoreBE32(StoreBE32(hello, TERN_VERSION_MAJOR), conn->key_length);
    if (linbuf_push(&conn->raw_send, hello, sizeof hello) != int(sizeof hello)) return TERN_KEYEX_ERR_NO_ROOM;
    conn->keyex_state = TERN_KEYEX_FIRST_DONE;
    return 0;
}

int keyex_client_step(tern_conn* conn)
{
    if (conn->keyex_state != TERN_KEYEX_FIRST_DONE) return TERN_KEYEX_ERR_STATE;
    unsigned char* raw = nullptr;
    int used = 0;
    linbuf_peek(&conn->raw_recv, &raw, &used);
    if (used < 16) return 0;
    if (LoadBE32(raw) != TERN_KEYEX_STATUS_OK) return TERN_KEYEX_ERR_REFUSED;

    // status, generator, modulus, public value: each length is checked as
    // soon as it is buffered, the texts once the whole message is.
    const int genLength = LoadBE32(raw + 4);
    if (genLength < 0 || genLength > kMaxGeneratorText) return TERN_KEYEX_ERR_NO_ROOM;
    int pos = 8 + genLength;
    if (used < pos + 4) return 0;
    const int modLength = LoadBE32(raw + pos);
    if (modLength < 0 || modLength > kMaxNumberText) return TERN_KEYEX_ERR_NO_ROOM;
    const int modPos = pos + 4;
    pos = modPos + modLength;
    if (used < pos + 4) return 0;
    const int pubLength = LoadBE32(raw + pos);
    if (pubLength < 0 || pubLength > kMaxNumberText) return TERN_KEYEX_ERR_NO_ROOM;
    const int pubPos = pos + 4;
    const int total = pubPos + pubLength;
    if (used < total) return 0;

    CopyText(conn->keyex_generator, raw + 8, genLength);
    CopyText(conn->keyex_modulus, raw + modPos, modLength);
    CopyText(conn->keyex_peer_public, raw + pubPos, pubLength);
    if (!MakeOwnValues(conn) || !DeriveKeys(conn)) return TERN_KEYEX_ERR_REFUSED;

    const int ownLength = int(std::strlen(conn->keyex_public));
    if (linbuf_space(&conn->raw_send) < 4 + ownLength) return TERN_KEYEX_ERR_SEND_SPACE;
    unsigned char message[4 + TERN_KEYEX_NUMBER_SIZE];
    StoreText(message, conn->keyex_public, ownLength);
    linbuf_shift(&conn->raw_recv, nullptr, total);
    linbuf_push(&conn->raw_send, message, 4 + ownLength);
    conn->keyex_state = TERN_KEYEX_DONE;
    tern_log("Note:10332 key exchange: encryption negotiation is done on fd %d\n", int(conn->fd));
    return 0;
}

int keyex_server_step(tern_conn* conn)
{
    unsigned char* raw = nullptr;
    int used = 0;
    linbuf_peek(&conn->raw_recv, &raw, &used);

    if (conn->keyex_state == TERN_KEYEX_NOT_STARTED) {
        if (used < 8) return 0;
        if (linbuf_space(&conn->raw_send) < 800) return TERN_KEYEX_ERR_SEND_SPACE;
        const int version = LoadBE32(raw);
        const int keyLength = LoadBE32(raw + 4);
        int status = TERN_KEYEX_STATUS_OK;
        if (version != TERN_VERSION_MAJOR) {
            tern_log("Note:10333 key exchange: bad encryption version %d\n", version);
            status = TERN_KEYEX_STATUS_BAD_VERSION;
        } else if (keyLength != conn->key_length) {
            tern_log("Note:10334 key exchange: bad secret key length: %d\n", keyLength);
            status = TERN_KEYEX_STATUS_BAD_KEY_LENGTH;
        }
        std::snprintf(conn->keyex_generator, sizeof conn->keyex_generator, "%s", kTernDhGenerator);
        std::snprintf(conn->keyex_modulus, sizeof conn->keyex_modulus, "%s", kTernDhSkipModulus);
        if (!MakeOwnValues(conn)) return TERN_KEYEX_ERR_REFUSED;

        const int genLength = int(std::strlen(conn->keyex_generator));
        const int modLength = int(std::strlen(conn->keyex_modulus));
        const int pubLength = int(std::strlen(conn->keyex_public));
        const int size = 16 + genLength + modLength + pubLength;
        if (linbuf_space(&conn->raw_send) < size) return TERN_KEYEX_ERR_SEND_SPACE;
        unsigned char message[16 + TERN_KEYEX_GENERATOR_SIZE + 2 * TERN_KEYEX_NUMBER_SIZE];
        unsigned char* p = StoreBE32(message, status);
        p = StoreText(p, conn->keyex_generator, genLength);
        p = StoreText(p, conn->keyex_modulus, modLength);
        StoreText(p, conn->keyex_public, pubLength);
        linbuf_shift(&conn->raw_recv, nullptr, 8);
        linbuf_push(&conn->raw_send, message, size);
        conn->keyex_state = TERN_KEYEX_FIRST_DONE;
        return 0;
    }

    if (conn->keyex_state != TERN_KEYEX_FIRST_DONE) return TERN_KEYEX_ERR_STATE;
    if (used < 4) return 0;
    const int length = LoadBE32(raw);
    if (length < 0 || length > kMaxNumberText) {
        tern_log("Note:10330 key exchange: bad client public key length: %d\n", length);
        return TERN_KEYEX_ERR_REFUSED;
    }
    if (used < 4 + length) return 0;
    CopyText(conn->keyex_peer_public, raw + 4, length);
    if (!DeriveKeys(conn)) return TERN_KEYEX_ERR_REFUSED;
    linbuf_shift(&conn->raw_recv, nullptr, 4 + length);
    conn->keyex_state = TERN_KEYEX_DONE;
    tern_log("Note:10331 key exchange: encryption negotiation is done on fd %d\n", int(conn->fd));

    // Accepted connections with a cipher meet their accept watcher only now.
    const int serial = conn->serial;
    const tern_tcpcontext* ctx = conn->context;
    int rc = 0;
    if (ctx && conn->hiwater_acceptwatcher && ctx->conns_in_use >= ctx->hiwater - 1)
        rc = conn->hiwater_acceptwatcher(conn, serial, ctx->conns_in_use);
    else if (conn->acceptwatcher)
        rc = conn->acceptwatcher(conn, serial);
    if (rc < 0) return rc;
    return 0;
}
