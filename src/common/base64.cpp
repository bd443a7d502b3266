/*
 * Converts bytes to padded text and back in buffers the caller supplies, without allocating. The
 * encoder checks the whole size before its first write, while the decoder cannot know the final
 * size because it skips characters, and so checks the room before each byte.
 */
#include "common/base64.h"

#include <climits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: the ranges must follow its order. The padding sign gives -1 as well.
int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int Base64EncodedLength(int count)
{
    if (count <= 0) return 0;
    // Widened before adding, since count + 2 could overflow an int. Four bytes give 6 / 3 * 4 = 8.
    const long long length = (static_cast<long long>(count) + 2) / 3 * 4;
    return length > INT_MAX ? -1 : static_cast<int>(length);
}

int Base64Encode(const unsigned char* data, int count, char* out, int capacity)
{
    if (count < 0 || !out || (!data && count > 0)) return -1;
    const int needed = Base64EncodedLength(count);
    if (needed < 0 || needed > capacity) return -1;
    int o = 0;
    for (int i = 0; i < count; i += 3) {
        const int left = count - i;
        // Missing bytes count as 0. The single byte 0x41 gives v = 0x410000, indexes 16 and 16,
        // and the text "QQ==".
        const unsigned v = (unsigned{data[i]} << 16) | (left > 1 ? unsigned{data[i + 1]} << 8 : 0u) |
                           (left > 2 ? unsigned{data[i + 2]} : 0u);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[v & 63] : '=';
    }
    return o;
}

int Base64Decode(const char* text, int length, unsigned char* out, int capacity)
{
    if (!text || length < 0 || capacity < 0 || (!out && capacity > 0)) return -1;
    int written = 0;
    unsigned group = 0;
    int inGroup = 0;
    auto put = [&](unsigned char b) {
        // This test also keeps a null out, allowed with capacity 0, from being written through.
        if (written >= capacity) return false;
        out[written++] = b;
        return true;
    };
    for (int i = 0; i < length; ++i) {
        const int d = ValueOf(static_cast<unsigned char>(text[i]));
        // Skipped characters leave group and inGroup alone, so a group may run across a line
        // break.
        if (d < 0) continue;
        group = (group << 6) | static_cast<unsigned>(d);
        if (++inGroup == 4) {
            if (!put(static_cast<unsigned char>(group >> 16)) || !put(static_cast<unsigned char>(group >> 8)) ||
                !put(static_cast<unsigned char>(group)))
                return -1;
            group = 0;
            inGroup = 0;
        }
    }
    // Two characters hold 12 bits, of which the low 4 are dropped: "QQ" gives 1040, and 1040 >> 4
    // is 0x41. Three hold 18 bits and lose 2.
    if (inGroup == 2) {
        if (!put(static_cast<unsigned char>(group >> 4))) return -1;
    } else if (inGroup == 3) {
        if (!put(static_cast<unsigned char>(group >> 10)) || !put(static_cast<unsigned char>(group >> 2))) return -1;
    }
    return written;
}
