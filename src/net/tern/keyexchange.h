// Diffie-Hellman key exchange of the network middleware: big-number helpers,
// private exponent, key derivation, and the three raw messages exchanged
// before the first cipher record.
#pragma once

#include <cstdint>

// Middleware version; the hello carries the major number.
constexpr int TERN_VERSION_MAJOR = 0;
constexpr int TERN_VERSION_MINOR = 4;
constexpr int TERN_VERSION_BUILD = 137;

// Key exchange states of a connection before it is done (999).
constexpr int TERN_KEYEX_NOT_STARTED = 0;
constexpr int TERN_KEYEX_FIRST_DONE = 1;

// Text capacities of the exchange, with their terminators.
constexpr int TERN_KEYEX_GENERATOR_SIZE = 16;
constexpr int TERN_KEYEX_PRIVATE_SIZE = 128;
constexpr int TERN_KEYEX_NUMBER_SIZE = 512;

// Longest texts accepted from the peer.
constexpr int TERN_KEYEX_MAX_GENERATOR_TEXT = 62;
constexpr int TERN_KEYEX_MAX_NUMBER_TEXT = 1022;

// Status of the parameters message.
constexpr int TERN_KEYEX_STATUS_OK = 0;
constexpr int TERN_KEYEX_STATUS_BAD_VERSION = 3;
constexpr int TERN_KEYEX_STATUS_BAD_KEY_LENGTH = 4;

// Group of the accepting side: generator 2 and the 1024-bit SKIP prime.
extern const char kTernDhGenerator[];
extern const char kTernDhSkipModulus[];  // 256 lower-case hexadecimal digits

int tern_get_version(int* major, int* minor, int* build);

// out = base ^ exponent mod modulus, hexadecimal texts in, upper-case
// hexadecimal out (two digits per byte, no leading zero bytes), cut to
// size - 1 characters and terminated. 0, or -1 when a text is not a number,
// the modulus is 0 or the arithmetic fails.
int tern_modexp(const char* base, const char* modulus, const char* exponent, char* out, int size);

// Writes a private exponent of 40 lower-case hexadecimal digits (160 bits from
// the operating system's random source), cut to size - 1 characters. Sizes of
// 40 or less log warning 4220. 0, or -1 when no random bytes could be had.
int tern_keygen(char* out, int size);

// Reads the hexadecimal text as digit pairs into `length` key bytes: either
// case, a leading "0x"/"0X" skipped, other characters count as 0; stops at the
// end of the text (an odd last digit fills the high half of its byte; bytes
// past the end are left as they were).
void tern_key_from_hex(const char* text, std::uint8_t* key, int length);

// Result codes of the exchange.
constexpr int TERN_KEYEX_ERR_NO_ROOM = -2;      // no room for the hello, or a length above its limit
constexpr int TERN_KEYEX_ERR_STATE = -3;        // a step in an unexpected state
constexpr int TERN_KEYEX_ERR_SEND_SPACE = -18;  // no room for a message in the raw send buffer
constexpr int TERN_KEYEX_ERR_REFUSED = -19;     // refused by the peer, or a bad public value

// --- On a connection ---------------------------------------------------------

struct tern_conn;

// Fills both keys of the connection (key-length bytes) from the text.
void tern_conn_set_key(tern_conn* conn, const char* text);

// Connecting side: queues the hello (version major, key length) and moves to
// state 1; 0, or -2 when the raw send buffer has no room.
int keyex_start_client(tern_conn* conn);
// One step of the connecting side: 0 (waiting or done) or a negative code.
int keyex_client_step(tern_conn* conn);
// One step of the accepting side: 0 (waiting or done) or a negative code; at
// the end the result of the context's accept watcher when it is negative.
int keyex_server_step(tern_conn* conn);
