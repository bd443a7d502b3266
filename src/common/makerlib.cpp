/*
 * Implements an unpadded text codec, a keyed cipher built on it, and a table of hook handles. The
 * numbered functions check raw pointers and sizes, then use the same helpers as the std::string
 * versions, so both forms give the same text. Encipher puts a check value before the plain text,
 * and Decipher verifies it before handing anything out. Only the hook functions touch shared
 * state, under the table's lock.
 */
#include "common/makerlib.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace maker {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// A rest of one or two bytes adds two or three characters: 5 bytes give 4 + 3 = 7.
std::size_t EncodedLength(std::size_t n) { return n / 3 * 4 + (n % 3 == 0 ? 0 : n % 3 + 1); }

// Needs room for EncodedLength(n) + 1 characters, because it also writes the terminating zero.
void EncodeInto(const BYTE* data, std::size_t n, char* out)
{
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t left = n - i;
        const unsigned v = (unsigned{data[i]} << 16) | (left > 1 ? unsigned{data[i + 1]} << 8 : 0u) |
                           (left > 2 ? unsigned{data[i + 2]} : 0u);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        if (left > 1) out[o++] = kAlphabet[(v >> 6) & 63];
        if (left > 2) out[o++] = kAlphabet[v & 63];
    }
    out[o] = '\0';
}

// Decodes n characters; false on a character outside the alphabet or a
// dangling single character.
bool DecodeInto(const char* text, std::size_t n, std::vector<BYTE>& out)
{
    // One left-over character carries 6 bits, too few for a byte.
    if (n % 4 == 1) return false;
    out.clear();
    out.reserve(n / 4 * 3 + 2);
    for (std::size_t i = 0; i < n; i += 4) {
        const std::size_t left = n - i < 4 ? n - i : 4;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Absent characters enter as 0, so v is always 24 bits wide with the first byte on
            // top.
            int d = 0;
            if (k < left) {
                d = ValueOf(static_cast<unsigned char>(text[i + k]));
                if (d < 0) return false;
            }
            v = (v << 6) | static_cast<unsigned>(d);
        }
        // Bits below the last whole byte must be 0: every byte string has
        // exactly one text.
        if ((left == 2 && (v & 0xFFFF) != 0) || (left == 3 && (v & 0xFF) != 0)) return false;
        // "QQ" gives v = 0x410000 and the byte 0x41; "QR" gives 0x411000 and was refused above.
        out.push_back(static_cast<BYTE>(v >> 16));
        if (left > 2) out.push_back(static_cast<BYTE>(v >> 8));
        if (left > 3) out.push_back(static_cast<BYTE>(v));
    }
    return true;
}

// Yields one byte per step from a 32-bit state that wraps on overflow. Both directions must start
// from the same key and call Next once per block byte, check bytes included, or the streams drift
// apart.
class KeyStream {
public:
    explicit KeyStream(DWORD key) : s_(key ^ 0x9E3779B9u) {}
    BYTE Next()
    {
        s_ = s_ * 1664525u + 1013904223u;
        return static_cast<BYTE>(s_ >> 24);
    }

private:
    DWORD s_;
};

// Taken over the plain text and cut to 16 bits at each step; an empty text gives 0x811C.
WORD Check(std::string_view plain)
{
    unsigned h = 0x811C;
    for (unsigned char b : plain) h = ((h ^ b) * 0x0193u) & 0xFFFFu;
    return static_cast<WORD>(h);
}

// Uses malloc because Func0203 releases with free; null when memory runs out.
char* NewText(const std::string& s)
{
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

}  // namespace

int Func0103(int length)
{
    // The bound keeps the growth by a third within an int. Length 0 answers 1, so 0 always means a
    // refused length.
    if (length < 0 || length > INT_MAX / 2) return 0;
    return static_cast<int>(EncodedLength(static_cast<std::size_t>(length)) + 1);
}

int Func0104(int length)
{
    if (length < 0 || length > INT_MAX / 2) return 0;
    // An upper bound: for 7 characters it answers 6, while they decode to 5 bytes.
    return length / 4 * 3 + 3;
}

int Func0101(const BYTE* data, int length, char* text, int size)
{
    // The last test catches lengths Func0103 refuses, which the size comparison alone would let
    // through.
    if (length < 0 || !text || (length > 0 && !data) || size < Func0103(length) || Func0103(length) == 0) return 0;
    EncodeInto(data, static_cast<std::size_t>(length), text);
    return static_cast<int>(EncodedLength(static_cast<std::size_t>(length)));
}

int Func0102(const char* text, BYTE* buffer, int size)
{
    if (!text || !buffer || size <= 0) return 0;
    // Decoded aside first, so a bad or oversized text leaves the caller's buffer untouched.
    std::vector<BYTE> bytes;
    if (!DecodeInto(text, std::strlen(text), bytes) || bytes.size() > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

std::string EncodePrintable(const std::vector<BYTE>& bytes)
{
    // The extra character takes the zero EncodeInto writes and is removed again below.
    std::string out(EncodedLength(bytes.size()) + 1, '\0');
    EncodeInto(bytes.data(), bytes.size(), out.data());
    out.pop_back();
    return out;
}

bool DecodePrintable(std::string_view text, std::vector<BYTE>& bytes)
{
    return DecodeInto(text.data(), text.size(), bytes);
}

std::string Encipher(std::string_view plain, DWORD key)
{
    const WORD check = Check(plain);
    std::vector<BYTE> block;
    block.reserve(plain.size() + 2);
    // Low byte first; Decipher puts the value together in the same order.
    block.push_back(static_cast<BYTE>(check));
    block.push_back(static_cast<BYTE>(check >> 8));
    block.insert(block.end(), plain.begin(), plain.end());
    KeyStream ks(key);
    BYTE previous = 0;
    for (BYTE& b : block) {
        // Each byte also depends on the enciphered one before it, so equal plain bytes need not
        // look equal.
        b = static_cast<BYTE>(b ^ ks.Next() ^ previous);
        previous = b;
    }
    return EncodePrintable(block);
}

bool Decipher(std::string_view text, DWORD key, std::string& plain)
{
    std::vector<BYTE> block;
    if (!DecodePrintable(text, block) || block.size() < 2) return false;
    KeyStream ks(key);
    BYTE previous = 0;
    for (BYTE& b : block) {
        // Saved before b is overwritten, because the next byte is chained to the enciphered value,
        // not the plain one.
        const BYTE enciphered = b;
        b = static_cast<BYTE>(b ^ ks.Next() ^ previous);
        previous = enciphered;
    }
    std::string out(block.begin() + 2, block.end());
    // Func0202 returns a zero-terminated text, which an inner zero would cut short.
    if (out.find('\0') != std::string::npos) return false;
    if (Check(out) != static_cast<WORD>(block[0] | (block[1] << 8))) return false;
    // Assigned only after every check, so a failure leaves the caller's string as it was.
    plain = std::move(out);
    return true;
}

BOOL Func0201(const char* text, DWORD key, char** result)
{
    if (!text || !result) return FALSE;
    *result = NewText(Encipher(text, key));
    return *result ? TRUE : FALSE;
}

BOOL Func0202(const char* text, DWORD key, char** result)
{
    if (!text || !result) return FALSE;
    *result = nullptr;
    std::string plain;
    // The result is already null here, so a failed call leaves no stale pointer behind.
    if (!Decipher(text, key, plain)) return FALSE;
    *result = NewText(plain);
    return *result ? TRUE : FALSE;
}

void Func0203(char* text) { std::free(text); }

HHOOK HookFunc0101()
{
    CHookTable& table = CHookTable::Current();
    std::lock_guard<std::mutex> g(table.lock);
    // The counter moves on by 4 from 0x5000, so the next handle is 0x5004 and a forgotten one is
    // not given out again.
    const std::uintptr_t h = table.next;
    table.next += 4;
    table.handles.insert(h);
    return reinterpret_cast<HHOOK>(h);
}

BOOL HookFunc0102(HHOOK hook)
{
    CHookTable& table = CHookTable::Current();
    std::lock_guard<std::mutex> g(table.lock);
    // erase answers how many entries it removed, so forgetting the same handle twice gives FALSE
    // the second time.
    return table.handles.erase(reinterpret_cast<std::uintptr_t>(hook)) ? TRUE : FALSE;
}

}  // namespace maker
