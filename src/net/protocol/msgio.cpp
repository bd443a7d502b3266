/*
 * Reads and writes the fields of a protocol message in a caller's buffer, one after the other, on
 * top of the tern push and pop functions. Reader and writer each keep a position and the first
 * error. A failed step leaves the position where it was, and later reads or writes then return
 * false without touching the buffer, so callers can chain calls and test only the last one. Texts
 * travel as counted byte blocks and are converted to or from wide strings here. Neither class owns
 * the buffer, which must outlive it.
 */
#include "net/protocol/msgio.h"

#include <cstring>
#include <vector>

#include "common/textconv.h"
#include "common/utf8.h"
#include "net/tern/tern_marshal.h"
#include "win32/codepage.h"

namespace {

// Room for a counted block of up to this many bytes on the stack; longer
// capacities use the heap.
constexpr int kStackText = 512;

// Scratch space for one text: up to 512 bytes lie inside the object, 513 and more on the heap. m_p
// may point into the object itself, so a copy would point into the original; use it in place.
class TextBuffer {
public:
    explicit TextBuffer(int bytes)
    {
        if (bytes > kStackText) {
            m_heap.resize(std::size_t(bytes));
            m_p = m_heap.data();
        } else {
            m_p = m_stack;
        }
    }
    char* get() { return m_p; }

private:
    // Not cleared, so users must write the terminator or the zero fill themselves.
    char m_stack[kStackText];
    std::vector<char> m_heap;
    char* m_p;
};

}  // namespace

// ---- CMsgReader -----------------------------------------------------------

CMsgReader::CMsgReader(const void* data, int length, int position)
    : m_pData(static_cast<const BYTE*>(data)), m_nLength(length < 0 ? 0 : length), m_nPosition(position)
{
    if (!data && m_nLength > 0) m_nError = TERN_ERR_SHORT;
    // A position equal to the length is accepted; the next read then finds nothing left. An empty
    // message with start position 1 fails right here.
    if (position < 0 || position > m_nLength) m_nError = TERN_ERR_SHORT;
}

void CMsgReader::Fail(int code)
{
    // The first failure wins. A code that is not negative is stored as -1, since 0 would look like
    // no error.
    if (m_nError == 0) m_nError = code < 0 ? code : -1;
}

// The tern functions return the new position or a negative code, so one number carries both. The
// position moves only on success.
bool CMsgReader::Take(int result)
{
    if (result < 0) {
        Fail(result);
        return false;
    }
    m_nPosition = result;
    return true;
}

bool CMsgReader::Byte(BYTE& out)
{
    if (m_nError) return false;
    return Take(tern_pop_u8(m_pData, m_nLength, m_nPosition, &out));
}

// Goes through a local, so out is unchanged on failure. 0xF0 becomes -16.
bool CMsgReader::Byte(signed char& out)
{
    BYTE v = 0;
    if (!Byte(v)) return false;
    out = static_cast<signed char>(v);
    return true;
}

bool CMsgReader::Word(WORD& out)
{
    if (m_nError) return false;
    return Take(tern_pop_u16(m_pData, m_nLength, m_nPosition, &out));
}

bool CMsgReader::Short(SHORT& out)
{
    WORD v = 0;
    if (!Word(v)) return false;
    out = static_cast<SHORT>(v);
    return true;
}

bool CMsgReader::Dword(DWORD& out)
{
    if (m_nError) return false;
    return Take(tern_pop_u32(m_pData, m_nLength, m_nPosition, &out));
}

bool CMsgReader::Long(LONG& out)
{
    DWORD v = 0;
    if (!Dword(v)) return false;
    out = static_cast<LONG>(v);
    return true;
}

// Widens with the sign: 0x80 becomes -128.
bool CMsgReader::ByteS(LONG& out)
{
    signed char v = 0;
    if (!Byte(v)) return false;
    out = v;  // NOLINT(bugprone-signed-char-misuse): the signed byte's value, sign extended
    return true;
}

// Widens without a sign: 0x80 becomes 128 and 0xFF becomes 255.
bool CMsgReader::ByteU(LONG& out)
{
    BYTE v = 0;
    if (!Byte(v)) return false;
    out = v;  // NOLINT(bugprone-signed-char-misuse): the signed byte's value, sign extended
    return true;
}

bool CMsgReader::ShortS(LONG& out)
{
    SHORT v = 0;
    if (!Short(v)) return false;
    out = v;
    return true;
}

bool CMsgReader::WordU(LONG& out)
{
    WORD v = 0;
    if (!Word(v)) return false;
    out = v;
    return true;
}

bool CMsgReader::Float(float& out)
{
    DWORD bits = 0;
    if (!Dword(bits)) return false;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

// size goes in as the capacity and comes back as the number of bytes read. No terminator is added,
// so the caller needs read to know where the data ends.
bool CMsgReader::Block(void* out, int capacity, int* read)
{
    if (m_nError) return false;
    int size = capacity;
    if (!Take(tern_pop_bytes(m_pData, m_nLength, m_nPosition, out, &size))) return false;
    if (read) *read = size;
    return true;
}

// out must have room for capacity + 1 bytes, and all of them are written. With capacity 72 and a
// 5-byte block, 68 zero bytes follow the text. The detour through the buffer leaves out unchanged
// when the read fails.
bool CMsgReader::Text(char* out, int capacity, int* read)
{
    if (m_nError) return false;
    if (capacity < 0) {
        Fail(TERN_ERR_BADARG);
        return false;
    }
    TextBuffer buffer(capacity + 1);
    int size = capacity;
    if (!Take(tern_pop_bytes(m_pData, m_nLength, m_nPosition, buffer.get(), &size))) return false;
    std::memset(buffer.get() + size, 0, static_cast<std::size_t>(capacity) + 1 - static_cast<std::size_t>(size));
    std::memcpy(out, buffer.get(), static_cast<std::size_t>(capacity) + 1);
    if (read) *read = size;
    return true;
}

bool CMsgReader::String(CString& out, int capacity)
{
    if (m_nError) return false;
    if (capacity < 0) {
        Fail(TERN_ERR_BADARG);
        return false;
    }
    // Decoded where it lies: the decoder reads no more than the block's
    // bytes and stops at a zero byte, as it would in a terminated copy.
    const std::uint8_t* bytes = nullptr;
    int size = 0;
    if (!Take(tern_pop_bytes_view(m_pData, m_nLength, m_nPosition, capacity, &bytes, &size))) return false;
    // bytes points into the message itself and has no terminator, so the size must go along.
    DecodeUtf8(reinterpret_cast<const char*>(bytes), out, size);
    return true;
}

bool CMsgReader::AnsiString(CString& out, int capacity, UINT codePage)
{
    if (m_nError) return false;
    if (capacity < 0) {
        Fail(TERN_ERR_BADARG);
        return false;
    }
    TextBuffer buffer(capacity + 1);
    int size = capacity;
    if (!Take(tern_pop_bytes(m_pData, m_nLength, m_nPosition, buffer.get(), &size))) return false;
    // size is at most capacity and the buffer has one byte more, so the index is in range.
    buffer.get()[size] = 0;
    // The text ends at the first zero byte, even if the block goes on behind it.
    const int bytes = static_cast<int>(std::strlen(buffer.get()));
    CString text;
    CodePageToWide(buffer.get(), bytes, codePage ? codePage : CP_ACP, text);
    out = text;
    return true;
}

// capacity and count are in elements, not bytes; count may be null.
bool CMsgReader::WordArray(WORD* out, int capacity, int* count)
{
    if (m_nError) return false;
    int n = capacity;
    if (!Take(tern_pop_u16_array(m_pData, m_nLength, m_nPosition, out, &n))) return false;
    if (count) *count = n;
    return true;
}

bool CMsgReader::DwordArray(DWORD* out, int capacity, int* count)
{
    if (m_nError) return false;
    int n = capacity;
    if (!Take(tern_pop_u32_array(m_pData, m_nLength, m_nPosition, out, &n))) return false;
    if (count) *count = n;
    return true;
}

bool CMsgReader::AcceptCount(DWORD value, int& count, int capacity, int failCode)
{
    // Compared unsigned, so 0xFFFFFFFF is refused instead of turning into -1. The negative test
    // comes first because the cast would make such a capacity huge.
    if (capacity < 0 || value > DWORD(capacity)) {
        Fail(failCode);
        return false;
    }
    count = int(value);
    return true;
}

bool CMsgReader::Count8(int& count, int capacity, int failCode)
{
    BYTE v = 0;
    return Byte(v) && AcceptCount(v, count, capacity, failCode);
}

bool CMsgReader::Count16(int& count, int capacity, int failCode)
{
    WORD v = 0;
    return Word(v) && AcceptCount(v, count, capacity, failCode);
}

// The bound protects the caller's loop and arrays. When it refuses, the count bytes are already
// consumed, but the error stops further reading.
bool CMsgReader::Count32(int& count, int capacity, int failCode)
{
    DWORD v = 0;
    return Dword(v) && AcceptCount(v, count, capacity, failCode);
}

// Two 24-bit values, most significant byte first: 01 02 03 gives 0x010203 = 66051. The value
// PACKED_COORD_NONE is returned as -1.
bool CMsgReader::PackedPosition(LONG& x, LONG& z)
{
    if (m_nError) return false;
    // Both coordinates are checked at once, so x is not set without z.
    if (m_nLength - m_nPosition < 6) {
        Fail(TERN_ERR_NOROOM);
        return false;
    }
    const BYTE* p = m_pData + m_nPosition;
    const LONG px = (LONG(p[0]) << 16) | (LONG(p[1]) << 8) | LONG(p[2]);
    const LONG pz = (LONG(p[3]) << 16) | (LONG(p[4]) << 8) | LONG(p[5]);
    x = px == PACKED_COORD_NONE ? -1 : px;
    z = pz == PACKED_COORD_NONE ? -1 : pz;
    m_nPosition += 6;
    return true;
}

bool CMsgReader::Direction(signed char& out) { return Byte(out); }

bool CMsgReader::Skip(int bytes)
{
    if (m_nError) return false;
    // Compared with what is left rather than added to the position, which could overflow. Skipping
    // 0 bytes is allowed.
    if (bytes < 0 || bytes > m_nLength - m_nPosition) {
        Fail(TERN_ERR_NOROOM);
        return false;
    }
    m_nPosition += bytes;
    return true;
}

// ---- CMsgWriter -----------------------------------------------------------

CMsgWriter::CMsgWriter(void* buffer, int capacity)
    : m_pBuffer(static_cast<BYTE*>(buffer)), m_nCapacity(capacity < 0 ? 0 : capacity)
{
    // With no buffer the capacity is 0, so PackedPosition, which writes directly, fails for lack
    // of room before it touches the pointer.
    if (!buffer) m_nCapacity = 0;
}

void CMsgWriter::Fail(int code)
{
    if (m_nError == 0) m_nError = code < 0 ? code : -1;
}

bool CMsgWriter::Take(int result)
{
    if (result < 0) {
        Fail(result);
        return false;
    }
    m_nPosition = result;
    return true;
}

bool CMsgWriter::Byte(int value)
{
    if (m_nError) return false;
    return Take(tern_push_u8(m_pBuffer, m_nPosition, m_nCapacity, value));
}

bool CMsgWriter::Word(int value)
{
    if (m_nError) return false;
    return Take(tern_push_u16(m_pBuffer, m_nPosition, m_nCapacity, value));
}

bool CMsgWriter::Dword(DWORD value)
{
    if (m_nError) return false;
    return Take(tern_push_u32(m_pBuffer, m_nPosition, m_nCapacity, value));
}

bool CMsgWriter::Float(float value)
{
    DWORD bits = 0;
    // The bits are sent unchanged, the reverse of CMsgReader::Float.
    std::memcpy(&bits, &value, sizeof bits);
    return Dword(bits);
}

bool CMsgWriter::Block(const void* data, int length)
{
    if (m_nError) return false;
    return Take(tern_push_bytes(m_pBuffer, m_nPosition, m_nCapacity, data, length));
}

// The text is converted to UTF-8 first, so the block's length counts bytes, not characters.
bool CMsgWriter::String(LPCWSTR text, int length)
{
    if (m_nError) return false;
    CStringA utf8;
    EncodeUtf8(text, utf8, length);
    return Block(utf8.GetString(), utf8.GetLength());
}

// Goes through wide text to UTF-8, so the wire form is that of String whatever the code page of
// the input.
bool CMsgWriter::AnsiString(LPCSTR text, UINT codePage)
{
    if (m_nError) return false;
    CString wide;
    AnsiToWide(text, wide, codePage);
    return String(wide);
}

bool CMsgWriter::WordArray(const WORD* values, int count)
{
    if (m_nError) return false;
    return Take(tern_push_u16_array(m_pBuffer, m_nPosition, m_nCapacity, values, count));
}

bool CMsgWriter::DwordArray(const DWORD* values, int count)
{
    if (m_nError) return false;
    return Take(tern_push_u32_array(m_pBuffer, m_nPosition, m_nCapacity, values, count));
}

bool CMsgWriter::PackedPosition(LONG x, LONG z)
{
    if (m_nError) return false;
    if (m_nCapacity - m_nPosition < 6) {
        Fail(TERN_ERR_NOROOM);
        return false;
    }
    // A negative or too large coordinate is sent as PACKED_COORD_NONE, not cut to 24 bits. So -1
    // comes back from the reader as -1, and 66051 goes out as 01 02 03.
    const DWORD px = (x < 0 || x > PACKED_COORD_NONE) ? DWORD(PACKED_COORD_NONE) : DWORD(x);
    const DWORD pz = (z < 0 || z > PACKED_COORD_NONE) ? DWORD(PACKED_COORD_NONE) : DWORD(z);
    BYTE* p = m_pBuffer + m_nPosition;
    p[0] = BYTE(px >> 16);
    p[1] = BYTE(px >> 8);
    p[2] = BYTE(px);
    p[3] = BYTE(pz >> 16);
    p[4] = BYTE(pz >> 8);
    p[5] = BYTE(pz);
    m_nPosition += 6;
    return true;
}
