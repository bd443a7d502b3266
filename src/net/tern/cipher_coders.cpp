#include "net/tern/cipher_coders.h"

#include <new>

#include "net/tern/cipher_record.h"
#include "net/tern/keyexchange.h"
#include "net/tern/tern_connection.h"
#include "net/tern/tern_log.h"

namespace {

static_assert(sizeof(TernCipherState) <= sizeof(tern_conn::encoder_state), "cipher state must fit the connection");
static_assert(alignof(TernCipherState) <= 16, "the connection's state areas are 16-byte aligned");

TernCipherState* StateOf(unsigned char* area) { return std::launder(reinterpret_cast<TernCipherState*>(area)); }

// The cipher state of one direction, built from its key on the first record
// (with its note); null when the key is refused.
TernCipherState* ReadyState(tern_conn* conn, TernCipherKind kind, bool decoder)
{
    TernCipherState* state = StateOf(decoder ? conn->decoder_state : conn->encoder_state);
    int& ready = decoder ? conn->decoder_ready : conn->encoder_ready;
    if (ready) return state;
    static const char* const kNotes[2][2] = {
        {"Note:10011 init blowfish encoder on fd:%d\n", "Note:10013 init rijndael encoder on fd:%d\n"},
        {"Note:10010 init blowfish decoder on fd:%d\n", "Note:10012 init rijindael decoder on fd:%d\n"},
    };
    tern_log(kNotes[decoder ? 1 : 0][kind == TernCipherKind::Rijndael ? 1 : 0], int(conn->fd));
    if (!tern_cipher_state_init(kind, state, decoder ? conn->recv_key : conn->send_key, conn->key_length, decoder))
        return nullptr;
    ready = 1;
    return state;
}

int Decode(tern_conn* conn, TernCipherKind kind)
{
    unsigned char* raw = nullptr;
    int used = 0;
    linbuf_peek(&conn->raw_recv, &raw, &used);
    int padded = 0;
    int plain = 0;
    const int check = tern_cipher_record_check(raw, used, tern_cipher_block_size(kind), tern_cipher_max_padded(kind),
                                               &padded, &plain);
    if (check <= 0) return check;
    unsigned char* body = raw + TERN_CIPHER_HEADER;
    const int space = linbuf_space(&conn->plain_recv);

    if (!conn->recv_record_open) {
        if (space == 0 && plain > 0) return 0;
        const TernCipherState* state = ReadyState(conn, kind, true);
        if (!state) return TERN_ERR_RIJNDAEL;
        // With room for the whole padded record, it is deciphered straight
        // into the plain buffer: no second pass over its bytes.
        tern_linbuf* to = &conn->plain_recv;
        int room = to->capacity - to->write_pos;
        if (room < padded && space >= padded) room = linbuf_compact(to);
        if (room >= padded) {
            tern_cipher_decipher_to(kind, state, body, to->data + to->write_pos, padded);
            linbuf_commit(to, plain);
            linbuf_shift(&conn->raw_recv, nullptr, check);
            return plain;
        }
        // Deciphered in place; the record leaves the raw buffer once all of
        // its plain bytes have gone across.
        tern_cipher_decipher(kind, state, body, padded);
        conn->recv_record_open = 1;
        conn->recv_record_moved = 0;
    }
    // What fits goes now and the rest on a later pass: waiting for room for
    // the whole record could wait for ever when the plain buffer holds the
    // first part of a frame whose end is in this very record.
    const int left = plain - conn->recv_record_moved;
    const int n = left < space ? left : space;
    if (n > 0 && linbuf_push(&conn->plain_recv, body + conn->recv_record_moved, n) != n) return TERN_ERR_TOO_LONG;
    conn->recv_record_moved += n;
    if (conn->recv_record_moved < plain) return n;
    conn->recv_record_open = 0;
    conn->recv_record_moved = 0;
    linbuf_shift(&conn->raw_recv, nullptr, check);
    return n;
}

int Encode(tern_conn* conn, TernCipherKind kind)
{
    int plain = linbuf_used(&conn->plain_send);
    if (plain > tern_cipher_max_plain(kind)) plain = tern_cipher_max_plain(kind);
    const int total = tern_cipher_padded_length(plain, tern_cipher_block_size(kind)) + TERN_CIPHER_HEADER;
    if (linbuf_space(&conn->raw_send) < total) return 0;

    const TernCipherState* state = ReadyState(conn, kind, false);
    if (!state) return TERN_ERR_RIJNDAEL;
    // The record is sealed straight into the free end of the raw buffer.
    if (linbuf_compact(&conn->raw_send) < total) return 0;
    unsigned char* source = nullptr;
    int used = 0;
    linbuf_peek(&conn->plain_send, &source, &used);
    unsigned char* out = conn->raw_send.data + conn->raw_send.write_pos;
    const int written = tern_cipher_seal(kind, state, source, plain, out);
    if (written != total) return TERN_ERR_TOO_LONG;
    linbuf_commit(&conn->raw_send, total);
    linbuf_shift(&conn->plain_send, nullptr, plain);
    return total;
}

}  // namespace

int tern_blowfish_decoder(tern_conn* conn) { return Decode(conn, TernCipherKind::Blowfish); }
int tern_blowfish_encoder(tern_conn* conn) { return Encode(conn, TernCipherKind::Blowfish); }
int tern_rijndael_decoder(tern_conn* conn) { return Decode(conn, TernCipherKind::Rijndael); }
int tern_rijndael_encoder(tern_conn* conn) { return Encode(conn, TernCipherKind::Rijndael); }

void tern_cipher_install()
{
    static const tern_cipher_hooks hooks = {
        tern_blowfish_decoder, tern_blowfish_encoder, tern_rijndael_decoder, tern_rijndael_encoder,
        keyex_start_client,    keyex_client_step,     keyex_server_step,
    };
    tern_set_cipher_hooks(&hooks);
}
