// Feeds arbitrary bytes to the pop primitives, the archive cursor and the
// four record parsers. Nothing may read outside the input or the buffers,
// and every result must stay within its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "net/tern/tern_buffer.h"
#include "net/tern/tern_connection.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_marshal.h"

namespace {

// Aborts rather than using assert, so that a broken rule ends the run as a crash in builds with
// NDEBUG too.
void Check(bool ok)
{
    if (!ok) std::abort();
}

void Quiet(void*, const char*, int) {}

// Index of the buffer pool, -1 until the first input sets it up; every later input in the process
// reuses it.
int g_pool = -1;
int g_records = 0;
int g_record_bytes = 0;

// Called from inside parse() in Frame, while the record is still in plain_recv, so the peeked
// range is the one the parser worked on.
int CountRecord(tern_conn* conn, int, unsigned char* record, int length)
{
    unsigned char* start = nullptr;
    int used = 0;
    linbuf_peek(&conn->plain_recv, &start, &used);
    // The record lies inside the buffer's used bytes.
    Check(length >= 0 && record >= start && record + length <= start + used);
    ++g_records;
    g_record_bytes += length;
    return 0;
}

// Each round takes one byte to choose a pop and reads the value from the bytes after it: a byte of
// 9 gives 9 % 7 = 2, a 32-bit pop. When the choosing byte is the last one, pos equals size and the
// pop has to fail.
void PopChain(const std::uint8_t* data, int size)
{
    int pos = 0;
    while (pos < size) {
        const int op = data[pos++] % 7;
        std::uint8_t u8;
        std::uint16_t u16;
        std::uint32_t u32, hi, lo;
        unsigned char bytes[64];
        std::uint16_t shorts[16];
        std::uint32_t longs[8];
        int cap = 0;
        int r = -1;
        switch (op) {
        case 0: r = tern_pop_u8(data, size, pos, &u8); break;
        case 1: r = tern_pop_u16(data, size, pos, &u16); break;
        case 2: r = tern_pop_u32(data, size, pos, &u32); break;
        case 3:
            cap = sizeof bytes;
            r = tern_pop_bytes(data, size, pos, bytes, &cap);
            // cap goes in as the capacity and comes out as the count stored; a failed pop must
            // leave it as it was.
            Check(r < 0 ? cap == static_cast<int>(sizeof bytes) : (cap >= 0 && cap <= static_cast<int>(sizeof bytes)));
            break;
        case 4:
            cap = 16;
            r = tern_pop_u16_array(data, size, pos, shorts, &cap);
            Check(r < 0 ? cap == 16 : cap <= 16);
            break;
        case 5:
            cap = 8;
            r = tern_pop_u32_array(data, size, pos, longs, &cap);
            Check(r < 0 ? cap == 8 : cap <= 8);
            break;
        default:
            // This call gets the remaining bytes instead of an offset, so its result is a length
            // and pos is added to compare it with the others. A result of 0 stays 0 and fails the
            // r > pos check below.
            r = tern_pop_varint(data + pos, size - pos, &hi, &lo);
            if (r > 0) r += pos;
            break;
        }
        Check(r == tern_get_last_error() || r >= 0);
        if (r < 0) {
            Check(r == -2 || r == -26 || r == -46);
            break;
        }
        // Strict growth is also what makes the loop end.
        Check(r > pos && r <= size);
        pos = r;
    }
}

// Alternates wide and narrow string reads. A failed read must leave the cursor in place; one byte
// is then skipped to try from the next position, and the archive is done when even that byte is
// missing.
void Archive(const std::uint8_t* data, int size)
{
    CTernArchive ar;
    ar.SetBuffer(const_cast<std::uint8_t*>(data), size, 0);
    char text[33];
    std::uint16_t wide[8];
    for (int guard = 0; guard < size + 1; ++guard) {
        const int before = ar.Position();
        int r = (guard & 1) ? ar.GetString(text, 32) : ar.GetWString(wide, 8);
        if (r < 0) {
            Check(ar.Position() == before);
            std::uint8_t b;
            if (ar.GetByte(&b) < 0) break;
        }
        Check(ar.Position() <= size);
    }
}

// Runs one framing type on a fresh zeroed connection, so no parser state passes from one type to
// the next.
void Frame(int type, const std::uint8_t* data, int size)
{
    auto* conn = static_cast<tern_conn*>(std::calloc(1, sizeof(tern_conn)));
    Check(linbuf_init(&conn->plain_recv, g_pool) == 0);
    conn->recv_callback = CountRecord;
    conn->serial = 1;
    tern_parser_fn parse = tern_framing_parser(type);
    // Feed the input in chunks whose sizes come from the input itself.
    int pos = 0;
    bool failed = false;
    while (pos < size && !failed) {
        // A byte of 200 gives 1 + 200 % 97 = 7 bytes, then cut to what is left of the input and to
        // the free space.
        int chunk = 1 + data[pos] % 97;
        if (chunk > size - pos) chunk = size - pos;
        if (chunk > linbuf_space(&conn->plain_recv)) chunk = linbuf_space(&conn->plain_recv);
        // The buffer is full and the parser is still waiting for more, so no further progress is
        // possible.
        if (chunk <= 0) break;
        Check(linbuf_push(&conn->plain_recv, data + pos, chunk) == chunk);
        pos += chunk;
        // One chunk can hold several records, so parsing repeats until nothing more is consumed.
        // Records left after eight rounds wait for the next chunk.
        for (int i = 0; i < 8; ++i) {
            const int before = linbuf_used(&conn->plain_recv);
            const int r = parse(conn);
            Check(r <= 0);
            if (r < 0) {
                failed = true;
                break;
            }
            Check(linbuf_used(&conn->plain_recv) <= before);
            if (linbuf_used(&conn->plain_recv) == before) break;
        }
    }
    linbuf_free(&conn->plain_recv);
    std::free(conn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (g_pool < 0) {
        tern_set_log_sink(Quiet, nullptr);
        tern_array_table_init(8);
        g_pool = init_array(256, 1, "fuzz");
    }
    // The shift binds tighter than the comparison, so inputs up to and including 65536 bytes run.
    if (size > 1 << 16) return 0;
    const int n = static_cast<int>(size);
    PopChain(data, n);
    Archive(data, n);
    for (int type = 0; type < 4; ++type) Frame(type, data, n);
    return 0;
}
