#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

int EncodedSize(WCHAR u)
{
    if (u <= 0x7F) return 1;
    if (u <= 0x7FF) return 2;
    return 3;
}

}  // namespace

WCHAR Utf8SubstituteUnit(WCHAR unit)
{
    if (unit == 0x301C) return 0xFF5E;  // wave dash -> fullwidth tilde
    if (unit == 0x2212) return 0xFF0D;  // minus sign -> fullwidth hyphen-minus
    return unit;
}

int Utf8TrailCount(BYTE lead)
{
    if ((lead & 0xE0) == 0xE0) return 2;
    if ((lead & 0xC0) == 0xC0) return 1;
    return 0;
}

int WideToUtf8Bytes(char* out, int capacity, const WCHAR* text, int count)
{
    if (!out) capacity = 0;
    int produced = 0;
    if (!text) {
        if (out && capacity > 0) out[0] = 0;
        return 0;
    }
    int remaining = count;
    for (const WCHAR* p = text; *p != 0; ++p) {
        if (count >= 0 && remaining <= 0) break;
        const WCHAR u = *p;
        const int size = EncodedSize(u);
        if (out) {
            if (produced >= capacity) return produced;
            // The caller sizes the buffer for three bytes a unit; a smaller
            // buffer ends the text before a character that would not fit whole.
            if (produced + size > capacity) break;
            unsigned char* o = reinterpret_cast<unsigned char*>(out) + produced;
            if (size == 1) {
                o[0] = static_cast<unsigned char>(u);
            } else if (size == 2) {
                o[0] = static_cast<unsigned char>(0xC0 | ((u >> 6) & 0x1F));
                o[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else {
                o[0] = static_cast<unsigned char>(0xE0 | ((u >> 12) & 0x0F));
                o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            }
        }
        --remaining;
        produced += size;
    }
    if (out && produced < capacity) out[produced] = 0;
    return produced;
}

int Utf8ToWideChars(WCHAR* out, int capacity, const char* bytes, int count)
{
    if (!out) capacity = 0;
    int produced = 0;
    if (!bytes) {
        if (out && capacity > 0) out[0] = 0;
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    int remaining = count;
    for (;;) {
        // A run of ASCII, which needs neither decoding nor substitution.
        if (out && count >= 0) {
            const int run = remaining < capacity - produced ? remaining : capacity - produced;
            int i = 0;
            // Eight bytes at a time while none is zero or above 0x7F.
            constexpr std::uint64_t kHigh = 0x8080808080808080u;
            constexpr std::uint64_t kOnes = 0x0101010101010101u;
            for (std::uint64_t v = 0; i + 8 <= run; i += 8) {
                std::memcpy(&v, p + i, sizeof v);
                if (((v | (v - kOnes)) & kHigh) != 0) break;
                for (int k = 0; k < 8; ++k) out[produced + i + k] = static_cast<WCHAR>(p[i + k]);
            }
            while (i < run && p[i] - 1u < 0x7Fu) {
                out[produced + i] = static_cast<WCHAR>(p[i]);
                ++i;
            }
            produced += i;
            remaining -= i;
            p += i;
        }
        if (count >= 0 && remaining <= 0) break;
        const unsigned b = p[0];
        if (b == 0) break;
        int size;
        unsigned unit;
        if (b <= 0xBF) {
            // ASCII, or a continuation byte where a lead is expected.
            size = 1;
            unit = b;
        } else {
            size = b >= 0xE0 ? 3 : 2;
            // A sequence cut short by the end of the range or by a zero byte
            // ends the text: its bytes are never read past the input.
            if (count >= 0 && remaining < size) break;
            if (p[1] == 0 || (size == 3 && p[2] == 0)) break;
            if (size == 3)
                unit = (b << 12) | ((p[1] ^ 0x80u) << 6) | (p[2] ^ 0x80u);
            else
                unit = ((b ^ 0xC0u) << 6) | (p[1] ^ 0x80u);
        }
        const WCHAR w = Utf8SubstituteUnit(static_cast<WCHAR>(unit & 0xFFFF));
        if (out) {
            if (produced >= capacity) return produced;
            out[produced] = w;
        }
        remaining -= size;
        p += size;
        ++produced;
    }
    if (out && produced < capacity) out[produced] = 0;
    return produced;
}

BOOL EncodeUtf8(LPCWSTR text, CStringA& out, int length)
{
    if (length < 0) {
        length = 0;
        if (text)
            while (text[length]) ++length;
    }
    const int capacity = 3 * length + 1;
    char* buffer = out.GetBuffer(capacity);
    const int produced = WideToUtf8Bytes(buffer, capacity, text, length);
    out.ReleaseBuffer(produced);
    return TRUE;
}

BOOL DecodeUtf8(LPCSTR bytes, CString& out, int length)
{
    if (length < 0) {
        length = 0;
        if (bytes)
            while (bytes[length]) ++length;
    }
    const int capacity = length + 1;
    WCHAR* buffer = out.GetBuffer(capacity);
    const int produced = Utf8ToWideChars(buffer, capacity, bytes, length);
    out.ReleaseBuffer(produced);
    return TRUE;
}
