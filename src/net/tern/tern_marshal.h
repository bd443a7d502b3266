// Marshalling primitives of the network middleware: fixed-width integers,
// counted byte strings and counted integer arrays at a caller-chosen position
// of a caller-owned buffer. Everything on the wire is big-endian.
//
// Writers take (buffer, position, limit, value...), readers take
// (data, length, position, out...). Both return the next position, or a
// negative code; on failure nothing is written to the buffer or the outputs.
// Every call sets the process-wide last-error word (0 after success).
//
// Codes: -2 no room (or a caller's capacity smaller than a received count),
// -6 a negative length or count given to a writer, -26 a count prefix
// starting with 0xFF or a received count with a non-zero high half, -46 a
// count prefix cut short or counted data reaching past the length.
//
// Count prefix: 0..252 in one byte; 0xFD + 4 bytes; 0xFE + high + low
// halves (9 bytes); the writer always picks the shortest form.
#pragma once

#include <cstdint>

enum : int {
    TERN_ERR_NOROOM = -2,
    TERN_ERR_BADARG = -6,
    TERN_ERR_BADCOUNT = -26,
    TERN_ERR_SHORT = -46,
};

int tern_get_last_error();
void tern_set_last_error(int code);

int tern_push_u8(void* buffer, int position, int limit, int value);
int tern_push_u16(void* buffer, int position, int limit, int value);
int tern_push_u32(void* buffer, int position, int limit, std::uint32_t value);
int tern_push_bytes(void* buffer, int position, int limit, const void* data, int length);
int tern_push_u16_array(void* buffer, int position, int limit, const std::uint16_t* values, int count);
int tern_push_u32_array(void* buffer, int position, int limit, const std::uint32_t* values, int count);

int tern_pop_u8(const void* data, int length, int position, std::uint8_t* out);
int tern_pop_u16(const void* data, int length, int position, std::uint16_t* out);
int tern_pop_u32(const void* data, int length, int position, std::uint32_t* out);
// capacity: in, the buffer's size in bytes; out, the bytes read.
int tern_pop_bytes(const void* data, int length, int position, void* out, int* capacity);
// The same checks and result as tern_pop_bytes without the copy: *bytes
// points at the block inside data and *count gets its size.
int tern_pop_bytes_view(const void* data, int length, int position, int capacity, const std::uint8_t** bytes,
                        int* count);
// capacity in and out in elements.
int tern_pop_u16_array(const void* data, int length, int position, std::uint16_t* out, int* capacity);
int tern_pop_u32_array(const void* data, int length, int position, std::uint32_t* out, int* capacity);

// Signed forms of the same readers and writers.
inline int tern_pop_u8(const void* d, int n, int p, std::int8_t* o)
{
    return tern_pop_u8(d, n, p, reinterpret_cast<std::uint8_t*>(o));
}
inline int tern_pop_u8(const void* d, int n, int p, char* o)
{
    return tern_pop_u8(d, n, p, reinterpret_cast<std::uint8_t*>(o));
}
inline int tern_pop_u16(const void* d, int n, int p, std::int16_t* o)
{
    return tern_pop_u16(d, n, p, reinterpret_cast<std::uint16_t*>(o));
}
inline int tern_pop_u32(const void* d, int n, int p, std::int32_t* o)
{
    return tern_pop_u32(d, n, p, reinterpret_cast<std::uint32_t*>(o));
}
inline int tern_push_u16_array(void* b, int p, int l, const std::int16_t* v, int c)
{
    return tern_push_u16_array(b, p, l, reinterpret_cast<const std::uint16_t*>(v), c);
}
inline int tern_push_u32_array(void* b, int p, int l, const std::int32_t* v, int c)
{
    return tern_push_u32_array(b, p, l, reinterpret_cast<const std::uint32_t*>(v), c);
}
inline int tern_pop_u16_array(const void* d, int n, int p, std::int16_t* o, int* c)
{
    return tern_pop_u16_array(d, n, p, reinterpret_cast<std::uint16_t*>(o), c);
}
inline int tern_pop_u32_array(const void* d, int n, int p, std::int32_t* o, int* c)
{
    return tern_pop_u32_array(d, n, p, reinterpret_cast<std::uint32_t*>(o), c);
}

// Writes the count prefix into output (or, with no output, only sizes it);
// returns its size 1, 5 or 9, or -2 when capacity is smaller than that.
int tern_push_varint(void* output, int capacity, std::uint32_t high, std::uint32_t low);
// Reads a count prefix from available bytes; returns its size, -46 when the
// form needs more bytes than available, -26 for a first byte 0xFF (both
// halves then set to 0).
int tern_pop_varint(const void* data, int available, std::uint32_t* high, std::uint32_t* low);

// A cursor over one buffer. Writing stops at the capacity; reading treats
// the capacity as the length of the data.
class CTernArchive {
public:
    explicit CTernArchive(std::uint32_t value = 0);
    virtual ~CTernArchive();
    CTernArchive(const CTernArchive&) = delete;
    CTernArchive& operator=(const CTernArchive&) = delete;

    // With no buffer, allocates capacity bytes and owns them; 0, or -1 when
    // no buffer results.
    virtual int Attach(int capacity, void* buffer, int position);
    // Attaches without ownership; 0.
    virtual int SetBuffer(void* buffer, int capacity, int position);
    virtual int PutString(const char* text);
    // length -1: up to the terminator.
    virtual int PutString(const char* text, int length);
    // length in units; -1: up to a zero unit.
    virtual int PutWString(const std::uint16_t* text, int length);
    virtual int GetString(unsigned char* buffer, int capacity);
    // Reads up to capacity bytes and stores a terminator after them; the
    // buffer holds capacity + 1 bytes.
    virtual int GetString(char* buffer, int capacity);
    // capacity in units; adds no terminator.
    virtual int GetWString(std::uint16_t* buffer, int capacity);
    virtual int PutLongArray(const std::int32_t* values, int count);
    virtual int PutLongArray(const std::uint32_t* values, int count);
    virtual int PutShortArray(const std::int16_t* values, int count);
    virtual int PutShortArray(const std::uint16_t* values, int count);
    virtual int PutBytes(const char* data, int length);
    virtual int PutBytes(const void* data, int length);
    virtual int GetLongArray(std::int32_t* values, int* capacity);
    virtual int GetLongArray(std::uint32_t* values, int* capacity);
    virtual int GetShortArray(std::int16_t* values, int* capacity);
    virtual int GetShortArray(std::uint16_t* values, int* capacity);
    virtual int GetBytes(char* buffer, int* capacity);
    virtual int GetBytes(void* buffer, int* capacity);

    int PutByte(std::uint8_t value);
    int PutByte(std::int8_t value) { return PutByte(static_cast<std::uint8_t>(value)); }
    int PutShort(std::uint16_t value);
    int PutShort(std::int16_t value) { return PutShort(static_cast<std::uint16_t>(value)); }
    int PutLong(std::uint32_t value);
    int PutLong(std::int32_t value) { return PutLong(static_cast<std::uint32_t>(value)); }
    int GetByte(std::uint8_t* value);
    int GetByte(std::int8_t* value) { return GetByte(reinterpret_cast<std::uint8_t*>(value)); }
    int GetShort(std::uint16_t* value);
    int GetShort(std::int16_t* value) { return GetShort(reinterpret_cast<std::uint16_t*>(value)); }
    int GetLong(std::uint32_t* value);
    int GetLong(std::int32_t* value) { return GetLong(reinterpret_cast<std::uint32_t*>(value)); }

    unsigned char* Buffer() const { return m_pBuffer; }
    int Capacity() const { return m_nCapacity; }
    int Position() const { return m_nPosition; }
    void SetPosition(int position) { m_nPosition = position; }
    std::uint32_t Value() const { return m_nValue; }

private:
    // Advances on success (result >= 0) and answers 0, else the code.
    int Advance(int result);
    void Release();

    unsigned char* m_pBuffer = nullptr;
    int m_nCapacity = 0;
    int m_nPosition = 0;
    std::uint32_t m_nValue;
    bool m_bOwned = false;
};
