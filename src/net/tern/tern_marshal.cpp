/*
 * Turns integers, byte strings and integer arrays into big-endian bytes and back, checking bounds
 * before it touches the data. The free functions keep no state but the last-error word: each takes
 * a position and returns the next one or a negative code, so a result can be passed on as the
 * following call's position. Counted data goes through push_counted and pop_counted, which deal
 * with prefix and limits and leave the element conversion to their callers. CTernArchive keeps
 * buffer, capacity and position between such calls, and needs a buffer from Attach or SetBuffer
 * before it can read or write.
 */
#include "net/tern/tern_marshal.h"

#include <cstring>

#include "net/tern/tern_buffer.h"

namespace {

int g_last_error = 0;

// Records the code and hands it back, so that a caller can store and return it in one statement.
inline int fail(int code)
{
    g_last_error = code;
    return code;
}

// Clears the last error on the way out, so an earlier failure does not outlive a later success.
inline int ok(int position)
{
    g_last_error = 0;
    return position;
}

// Room for n more bytes between position and limit (64-bit, no overflow).
inline bool fits(int position, int limit, long long n)
{
    // The end may equal the limit: from position 8 with limit 10, two bytes fit and three do not.
    return position >= 0 && static_cast<long long>(position) + n <= static_cast<long long>(limit);
}

// Keeps the low 16 bits, high byte first: 0x1234 becomes 12 34. Shifting gives the same bytes
// whatever the host's byte order.
inline void put16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline void put32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

inline std::uint32_t get32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// A single byte can hold counts up to 252 only, because 0xFD, 0xFE and 0xFF are markers. So 252
// takes 1 byte and 253 takes 5. Must stay in step with write_prefix, since callers reserve room by
// this size.
int prefix_size(std::uint32_t high, std::uint32_t low)
{
    if (high != 0) return 9;
    return low > 252 ? 5 : 1;
}

// Writes exactly prefix_size(high, low) bytes and checks no bounds itself. A count of 300 becomes
// FD 00 00 01 2C.
void write_prefix(unsigned char* out, std::uint32_t high, std::uint32_t low)
{
    if (high != 0) {
        out[0] = 0xFE;
        put32(out + 1, high);
        put32(out + 5, low);
    } else if (low > 252) {
        out[0] = 0xFD;
        put32(out + 1, low);
    } else {
        out[0] = static_cast<unsigned char>(low);
    }
}

// Writes a counted form of count elements of elem bytes each; store copies
// the elements in wire order.
template <typename Store>
int push_counted(void* buffer, int position, int limit, int count, int elem, bool has_data, Store store)
{
    // Null data is accepted for a count of 0, which then writes just the prefix byte 0.
    if (count < 0 || (count > 0 && !has_data)) return fail(TERN_ERR_BADARG);
    const int psize = prefix_size(0, static_cast<std::uint32_t>(count));
    // The product is taken in 64 bits, so a huge count cannot wrap and pass the test. Testing
    // before the first write leaves the buffer unchanged on refusal, and also ensures that the int
    // sum returned below cannot overflow.
    if (!buffer || !fits(position, limit, psize + static_cast<long long>(count) * elem)) return fail(TERN_ERR_NOROOM);
    unsigned char scratch[10];
    write_prefix(scratch, 0, static_cast<std::uint32_t>(count));
    unsigned char* p = static_cast<unsigned char*>(buffer) + position;
    std::memcpy(p, scratch, static_cast<size_t>(psize));
    // Three 16-bit values at position 10 put the prefix at 10 and the data at 11 to 16, and the
    // result is 17.
    store(p + psize);
    return ok(position + psize + count * elem);
}

// Reads the prefix and checks a counted form of elem-byte elements; on
// success sets count and the data's start, and returns the end position.
int pop_counted(const void* data, int length, int position, int elem, int capacity, int* count,
                const unsigned char** start)
{
    // A position equal to the length passes here; tern_pop_varint then sees 0 bytes available and
    // reports TERN_ERR_SHORT.
    if (!data || position < 0 || position > length) return fail(position < 0 ? TERN_ERR_NOROOM : TERN_ERR_SHORT);
    const auto* p = static_cast<const unsigned char*>(data) + position;
    std::uint32_t high = 0, low = 0;
    int psize = tern_pop_varint(p, length - position, &high, &low);
    // psize is already an error code here and is passed on unchanged.
    if (psize < 0) return fail(psize);
    if (high != 0) return fail(TERN_ERR_BADCOUNT);
    const long long need = psize + static_cast<long long>(low) * elem;
    // Tested before the capacity, so a block that is cut short reports TERN_ERR_SHORT even if the
    // caller's buffer is too small as well. It also bounds low by the remaining length, which the
    // narrowing to int below relies on.
    if (need > static_cast<long long>(length - position)) return fail(TERN_ERR_SHORT);
    // Compared as signed 64-bit values, so a negative capacity refuses even an empty block instead
    // of turning into a huge one.
    if (static_cast<long long>(capacity) < static_cast<long long>(low)) return fail(TERN_ERR_NOROOM);
    *count = static_cast<int>(low);
    *start = p + psize;
    // Does not go through ok, because callers still have to check their output pointer before the
    // read counts as a success.
    return position + static_cast<int>(need);
}

}  // namespace

int tern_get_last_error() { return g_last_error; }
void tern_set_last_error(int code) { g_last_error = code; }

int tern_push_u8(void* buffer, int position, int limit, int value)
{
    if (!buffer || !fits(position, limit, 1)) return fail(TERN_ERR_NOROOM);
    // Only the low byte of value is kept, so -1 is written as FF.
    static_cast<unsigned char*>(buffer)[position] = static_cast<unsigned char>(value);
    return ok(position + 1);
}

int tern_push_u16(void* buffer, int position, int limit, int value)
{
    if (!buffer || !fits(position, limit, 2)) return fail(TERN_ERR_NOROOM);
    put16(static_cast<unsigned char*>(buffer) + position, static_cast<std::uint32_t>(value));
    return ok(position + 2);
}

int tern_push_u32(void* buffer, int position, int limit, std::uint32_t value)
{
    if (!buffer || !fits(position, limit, 4)) return fail(TERN_ERR_NOROOM);
    put32(static_cast<unsigned char*>(buffer) + position, value);
    return ok(position + 4);
}

int tern_push_bytes(void* buffer, int position, int limit, const void* data, int length)
{
    return push_counted(buffer, position, limit, length, 1, data != nullptr, [&](unsigned char* out) {
        // An empty block may come with a null pointer, which memcpy must not be given.
        if (length > 0) std::memcpy(out, data, static_cast<size_t>(length));
    });
}

int tern_push_u16_array(void* buffer, int position, int limit, const std::uint16_t* values, int count)
{
    return push_counted(buffer, position, limit, count, 2, values != nullptr, [&](unsigned char* out) {
        // Each element is converted on its own, since a plain memcpy would send the host's byte
        // order.
        for (int i = 0; i < count; ++i) put16(out + 2 * static_cast<std::size_t>(i), values[i]);
    });
}

int tern_push_u32_array(void* buffer, int position, int limit, const std::uint32_t* values, int count)
{
    return push_counted(buffer, position, limit, count, 4, values != nullptr, [&](unsigned char* out) {
        for (int i = 0; i < count; ++i) put32(out + 4 * static_cast<std::size_t>(i), values[i]);
    });
}

int tern_pop_u8(const void* data, int length, int position, std::uint8_t* out)
{
    // Running past the end gives TERN_ERR_NOROOM in the fixed-width readers, while the counted
    // readers answer TERN_ERR_SHORT.
    if (!data || position < 0 || position >= length) return fail(TERN_ERR_NOROOM);
    // With a null out the value is skipped, but the position still moves on.
    if (out) *out = static_cast<const unsigned char*>(data)[position];
    return ok(position + 1);
}

int tern_pop_u16(const void* data, int length, int position, std::uint16_t* out)
{
    // Subtracting from length avoids an overflow of position + 2. With a length of 1 the bound is
    // -1, so even position 0 is refused.
    if (!data || position < 0 || position > length - 2) return fail(TERN_ERR_NOROOM);
    if (out) *out = get16(static_cast<const unsigned char*>(data) + position);
    return ok(position + 2);
}

int tern_pop_u32(const void* data, int length, int position, std::uint32_t* out)
{
    if (!data || position < 0 || position > length - 4) return fail(TERN_ERR_NOROOM);
    if (out) *out = get32(static_cast<const unsigned char*>(data) + position);
    return ok(position + 4);
}

int tern_pop_bytes(const void* data, int length, int position, void* out, int* capacity)
{
    if (!capacity) return fail(TERN_ERR_NOROOM);
    int count = 0;
    const unsigned char* start = nullptr;
    // Count and start go to locals first, so *capacity keeps the caller's value if this or the
    // next check fails.
    int end = pop_counted(data, length, position, 1, *capacity, &count, &start);
    if (end < 0) return end;
    // A null out is accepted for an empty block only.
    if (count > 0 && !out) return fail(TERN_ERR_NOROOM);
    if (count > 0) std::memcpy(out, start, static_cast<size_t>(count));
    *capacity = count;
    return ok(end);
}

// The returned pointer aims into data and is valid only as long as that memory is. For an empty
// block it is not null but points just past the prefix.
int tern_pop_bytes_view(const void* data, int length, int position, int capacity, const std::uint8_t** bytes,
                        int* count)
{
    if (!bytes || !count) return fail(TERN_ERR_NOROOM);
    int n = 0;
    const unsigned char* start = nullptr;
    const int end = pop_counted(data, length, position, 1, capacity, &n, &start);
    if (end < 0) return end;
    *bytes = start;
    *count = n;
    return ok(end);
}

int tern_pop_u16_array(const void* data, int length, int position, std::uint16_t* out, int* capacity)
{
    if (!capacity) return fail(TERN_ERR_NOROOM);
    int count = 0;
    const unsigned char* start = nullptr;
    // *capacity counts elements; the element size 2 lets pop_counted work out the bytes needed.
    int end = pop_counted(data, length, position, 2, *capacity, &count, &start);
    if (end < 0) return end;
    if (count > 0 && !out) return fail(TERN_ERR_NOROOM);
    // Elements are put together from single bytes, so start need not be aligned, as it often is
    // not after a 1-byte prefix.
    for (int i = 0; i < count; ++i) out[i] = get16(start + 2 * static_cast<std::size_t>(i));
    *capacity = count;
    return ok(end);
}

int tern_pop_u32_array(const void* data, int length, int position, std::uint32_t* out, int* capacity)
{
    if (!capacity) return fail(TERN_ERR_NOROOM);
    int count = 0;
    const unsigned char* start = nullptr;
    int end = pop_counted(data, length, position, 4, *capacity, &count, &start);
    if (end < 0) return end;
    if (count > 0 && !out) return fail(TERN_ERR_NOROOM);
    for (int i = 0; i < count; ++i) out[i] = get32(start + 4 * static_cast<std::size_t>(i));
    *capacity = count;
    return ok(end);
}

int tern_push_varint(void* output, int capacity, std::uint32_t high, std::uint32_t low)
{
    const int size = prefix_size(high, low);
    // Comes before the capacity test, so a call that only asks for the size may pass any capacity.
    if (!output) return ok(size);
    if (capacity < size) return fail(TERN_ERR_NOROOM);
    write_prefix(static_cast<unsigned char*>(output), high, low);
    return ok(size);
}

// Reads the form the first byte names and does not insist on the shortest one: FD 00 00 00 05
// gives 5 with size 5, just as 05 gives 5 with size 1. Either output may be null. When bytes are
// lacking the outputs stay as they were, but a first byte of 0xFF zeroes them.
int tern_pop_varint(const void* data, int available, std::uint32_t* high, std::uint32_t* low)
{
    if (!data || available < 1) return fail(TERN_ERR_SHORT);
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t h = 0, l = 0;
    int size = 1;
    switch (p[0]) {
    case 0xFF:
        if (high) *high = 0;
        if (low) *low = 0;
        return fail(TERN_ERR_BADCOUNT);
    case 0xFE:
        if (available < 9) return fail(TERN_ERR_SHORT);
        h = get32(p + 1);
        l = get32(p + 5);
        size = 9;
        break;
    case 0xFD:
        if (available < 5) return fail(TERN_ERR_SHORT);
        l = get32(p + 1);
        size = 5;
        break;
    default: l = p[0]; break;
    }
    if (high) *high = h;
    if (low) *low = l;
    return ok(size);
}

// ---------------------------------------------------------------------------
// CTernArchive

CTernArchive::CTernArchive(std::uint32_t value) : m_nValue(value) {}

CTernArchive::~CTernArchive() { Release(); }

// Frees the buffer only if Attach allocated it, then forgets it, so a second call does nothing.
// Capacity and position are left alone; Attach and SetBuffer set them right afterwards.
void CTernArchive::Release()
{
    if (m_bOwned && m_pBuffer) tern_free(m_pBuffer);
    m_pBuffer = nullptr;
    m_bOwned = false;
}

// Turns the next position returned by a free function into the archive's 0 for success. After a
// failure the position has not moved, so the same item can be tried again, for example with a
// larger output buffer.
int CTernArchive::Advance(int result)
{
    if (result < 0) return result;
    m_nPosition = result;
    return 0;
}

int CTernArchive::Attach(int capacity, void* buffer, int position)
{
    // Must come before the new values are stored, because it looks at the old pointer and
    // ownership flag.
    Release();
    m_nCapacity = capacity;
    m_nPosition = position;
    // A caller's buffer stays the caller's: Release has cleared the ownership flag, and this path
    // leaves it so.
    if (buffer) {
        m_pBuffer = static_cast<unsigned char*>(buffer);
        return 0;
    }
    if (capacity > 0) m_pBuffer = static_cast<unsigned char*>(tern_malloc(static_cast<size_t>(capacity)));
    // Reached both when allocation yields nothing and when capacity is 0 or less. The -1 is
    // returned directly and does not set the last-error word.
    if (!m_pBuffer) {
        m_nCapacity = 0;
        return -1;
    }
    m_bOwned = true;
    return 0;
}

// Unlike Attach it never allocates: a null buffer is stored as it is, and later reads and writes
// then fail.
int CTernArchive::SetBuffer(void* buffer, int capacity, int position)
{
    Release();
    m_pBuffer = static_cast<unsigned char*>(buffer);
    m_nCapacity = capacity;
    m_nPosition = position;
    return 0;
}

int CTernArchive::PutString(const char* text) { return PutString(text, -1); }

int CTernArchive::PutString(const char* text, int length)
{
    // A null text with length -1 is written as an empty string. The terminator is not sent, so
    // "abc" becomes 03 61 62 63. Other negative lengths go on to push_counted, which refuses them.
    if (length == -1) length = text ? static_cast<int>(std::strlen(text)) : 0;
    // The cast selects the void overload, which does the work; the char one would only forward to
    // it.
    return PutBytes(static_cast<const void*>(text), length);
}

int CTernArchive::PutWString(const std::uint16_t* text, int length)
{
    // Counts 16-bit units rather than bytes, and leaves the zero unit out. A null text counts as
    // empty.
    if (length == -1) {
        length = 0;
        if (text)
            while (text[length] != 0) ++length;
    }
    return PutShortArray(text, length);
}

int CTernArchive::GetString(unsigned char* buffer, int capacity)
{
    return GetString(reinterpret_cast<char*>(buffer), capacity);
}

int CTernArchive::GetString(char* buffer, int capacity)
{
    int n = capacity;
    // n goes in as the capacity and comes back as the number of bytes read, which is also the
    // index of the terminator. On failure the buffer is left untouched.
    int r = GetBytes(static_cast<void*>(buffer), &n);
    if (r < 0) return r;
    buffer[n] = '\0';
    return 0;
}

int CTernArchive::GetWString(std::uint16_t* buffer, int capacity)
{
    int n = capacity;
    // A string of more units than capacity is refused with TERN_ERR_NOROOM, not shortened.
    return GetShortArray(buffer, &n);
}

int CTernArchive::PutLongArray(const std::int32_t* values, int count)
{
    // The signed forms pass the same bits to the unsigned ones. The call is virtual, so a derived
    // class that overrides the unsigned form receives these values too.
    return PutLongArray(reinterpret_cast<const std::uint32_t*>(values), count);
}

int CTernArchive::PutLongArray(const std::uint32_t* values, int count)
{
    return Advance(tern_push_u32_array(m_pBuffer, m_nPosition, m_nCapacity, values, count));
}

int CTernArchive::PutShortArray(const std::int16_t* values, int count)
{
    return PutShortArray(reinterpret_cast<const std::uint16_t*>(values), count);
}

int CTernArchive::PutShortArray(const std::uint16_t* values, int count)
{
    return Advance(tern_push_u16_array(m_pBuffer, m_nPosition, m_nCapacity, values, count));
}

int CTernArchive::PutBytes(const char* data, int length) { return PutBytes(static_cast<const void*>(data), length); }

int CTernArchive::PutBytes(const void* data, int length)
{
    // Writers take position before limit, with the capacity as the limit.
    return Advance(tern_push_bytes(m_pBuffer, m_nPosition, m_nCapacity, data, length));
}

int CTernArchive::GetLongArray(std::int32_t* values, int* capacity)
{
    return GetLongArray(reinterpret_cast<std::uint32_t*>(values), capacity);
}

int CTernArchive::GetLongArray(std::uint32_t* values, int* capacity)
{
    // Readers take the length before the position, the reverse of the writers' order. Both are
    // ints, so the compiler would not notice a swap.
    return Advance(tern_pop_u32_array(m_pBuffer, m_nCapacity, m_nPosition, values, capacity));
}

int CTernArchive::GetShortArray(std::int16_t* values, int* capacity)
{
    return GetShortArray(reinterpret_cast<std::uint16_t*>(values), capacity);
}

int CTernArchive::GetShortArray(std::uint16_t* values, int* capacity)
{
    return Advance(tern_pop_u16_array(m_pBuffer, m_nCapacity, m_nPosition, values, capacity));
}

int CTernArchive::GetBytes(char* buffer, int* capacity) { return GetBytes(static_cast<void*>(buffer), capacity); }

int CTernArchive::GetBytes(void* buffer, int* capacity)
{
    // On success *capacity becomes the number of bytes read, so it must be set again before it is
    // reused for the next read.
    return Advance(tern_pop_bytes(m_pBuffer, m_nCapacity, m_nPosition, buffer, capacity));
}

int CTernArchive::PutByte(std::uint8_t value)
{
    // Single values carry no prefix, so the reader has to ask for the same widths in the same
    // order as they were written.
    return Advance(tern_push_u8(m_pBuffer, m_nPosition, m_nCapacity, value));
}
int CTernArchive::PutShort(std::uint16_t value)
{
    return Advance(tern_push_u16(m_pBuffer, m_nPosition, m_nCapacity, value));
}
int CTernArchive::PutLong(std::uint32_t value)
{
    return Advance(tern_push_u32(m_pBuffer, m_nPosition, m_nCapacity, value));
}
int CTernArchive::GetByte(std::uint8_t* value)
{
    // A null value skips the byte, as in tern_pop_u8; GetShort and GetLong behave alike.
    return Advance(tern_pop_u8(m_pBuffer, m_nCapacity, m_nPosition, value));
}
int CTernArchive::GetShort(std::uint16_t* value)
{
    return Advance(tern_pop_u16(m_pBuffer, m_nCapacity, m_nPosition, value));
}
int CTernArchive::GetLong(std::uint32_t* value)
{
    return Advance(tern_pop_u32(m_pBuffer, m_nCapacity, m_nPosition, value));
}
