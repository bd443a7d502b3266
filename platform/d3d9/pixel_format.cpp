/*
 * Converts surfaces between Direct3D's pixel formats and 8-bit RGBA. Decoding and encoding look
 * the format up in one table, refuse what it does not mark convertible, then take one of three
 * paths: packed YUV row by row, DXT in 4x4 blocks through squish, the rest pixel by pixel.
 * Compressing is slow, so finished blocks go into one cache for the process, guarded by a mutex.
 * The encoder asks that cache before it compresses; a caller holding a surface's own bytes can ask
 * it before decoding. On a miss, blocks may be kept only once the target is completely written,
 * because they are copied out of it.
 */
#include "d3d9/pixel_format.h"

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace d3d9sim {
namespace {

// The columns are the format, bits per pixel, bytes per 4x4 block (0 when not block compressed),
// whether it is a depth format, and whether pixels convert. Each convertible row needs its case in
// both DecodeOne and EncodeOne, or a YUV or DXT path: without one, decoding gives transparent
// black and encoding writes nothing.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, 24, 0, false, true},
    {D3DFMT_A8R8G8B8, 32, 0, false, true},
    {D3DFMT_YUY2, 16, 0, false, true},
    {D3DFMT_UYVY, 16, 0, false, true},
    {D3DFMT_X8R8G8B8, 32, 0, false, true},
    {D3DFMT_R5G6B5, 16, 0, false, true},
    {D3DFMT_X1R5G5B5, 16, 0, false, true},
    {D3DFMT_A1R5G5B5, 16, 0, false, true},
    {D3DFMT_A4R4G4B4, 16, 0, false, true},
    {D3DFMT_X4R4G4B4, 16, 0, false, true},
    {D3DFMT_A8, 8, 0, false, true},
    {D3DFMT_A2R10G10B10, 32, 0, false, false},
    {D3DFMT_A2B10G10R10, 32, 0, false, false},
    {D3DFMT_A8B8G8R8, 32, 0, false, false},
    {D3DFMT_X8B8G8R8, 32, 0, false, false},
    {D3DFMT_G16R16, 32, 0, false, false},
    {D3DFMT_A16B16G16R16, 64, 0, false, false},
    {D3DFMT_P8, 8, 0, false, true},
    {D3DFMT_L8, 8, 0, false, true},
    {D3DFMT_A8L8, 16, 0, false, true},
    {D3DFMT_A4L4, 8, 0, false, true},
    {D3DFMT_L16, 16, 0, false, false},
    {D3DFMT_V8U8, 16, 0, false, false},
    {D3DFMT_Q8W8V8U8, 32, 0, false, false},
    {D3DFMT_DXT1, 4, 8, false, true},
    {D3DFMT_DXT2, 8, 16, false, true},
    {D3DFMT_DXT3, 8, 16, false, true},
    {D3DFMT_DXT4, 8, 16, false, true},
    {D3DFMT_DXT5, 8, 16, false, true},
    {D3DFMT_D16_LOCKABLE, 16, 0, true, false},
    {D3DFMT_D32, 32, 0, true, false},
    {D3DFMT_D15S1, 16, 0, true, false},
    {D3DFMT_D24S8, 32, 0, true, false},
    {D3DFMT_D24X8, 32, 0, true, false},
    {D3DFMT_D24X4S4, 32, 0, true, false},
    {D3DFMT_D16, 16, 0, true, false},
    {D3DFMT_D32F_LOCKABLE, 32, 0, true, false},
    {D3DFMT_D24FS8, 32, 0, true, false},
    {D3DFMT_R16F, 16, 0, false, false},
    {D3DFMT_G16R16F, 32, 0, false, false},
    {D3DFMT_A16B16G16R16F, 64, 0, false, false},
    {D3DFMT_R32F, 32, 0, false, false},
    {D3DFMT_G32R32F, 64, 0, false, false},
    {D3DFMT_A32B32G32R32F, 128, 0, false, false},
};

// n-bit channel to 8 bits by replicating the top bits into the bottom.
inline std::uint8_t Expand(unsigned v, unsigned bits)
{
    // Zero stays 0 and the largest value becomes 255: five bits of 31 give 248 | 7 = 255, and 16
    // gives 128 | 4 = 132. Times 17 does the same for four bits, as v * 17 is v << 4 | v. The
    // caller masks v to its width first.
    switch (bits) {
    case 1: return v ? 255 : 0;
    case 4: return static_cast<std::uint8_t>(v * 17);
    case 5: return static_cast<std::uint8_t>((v << 3) | (v >> 2));
    case 6: return static_cast<std::uint8_t>((v << 2) | (v >> 4));
    default: return static_cast<std::uint8_t>(v);
    }
}

// 8 bits to n bits, rounded to nearest.
inline unsigned Reduce(std::uint8_t v, unsigned bits)
{
    // Adding 127, half the divisor, rounds: 132 to five bits is (132 * 31 + 127) / 255 = 16, the
    // value Expand made 132 from. Every 1, 4, 5 or 6 bit value survives that round trip.
    const unsigned max = (1u << bits) - 1;
    return (v * max + 127) / 255;
}

inline std::uint8_t Luminance(const Rgba8& c)
{
    // The weights add up to 10000 and the 5000 rounds, so a grey keeps its value and L8 pixels
    // decoded to RGBA encode back unchanged.
    const unsigned l = (2125u * c.r + 7154u * c.g + 721u * c.b + 5000u) / 10000u;
    return static_cast<std::uint8_t>(std::min(l, 255u));
}

// Read byte by byte, low byte first, so p needs no alignment and the host's byte order does not
// matter.
inline std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Searches all 256 entries for the least squared distance, with peFlags compared as alpha and
// weighing as much as a colour. On a tie the lowest index wins.
int NearestPaletteIndex(const PALETTEENTRY* palette, const Rgba8& c)
{
    int best = 0;
    // Negative means no entry has been measured yet, so entry 0 is taken whatever its distance.
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = palette[i].peRed - c.r, dg = palette[i].peGreen - c.g;
        const long db = palette[i].peBlue - c.b, da = palette[i].peFlags - c.a;
        const long d = dr * dr + dg * dg + db * db + da * da;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

// Direct3D names channels from the highest bit down, so in memory A8R8G8B8 lies as blue, green,
// red, alpha. Formats without alpha decode as opaque. The palette is read for P8 only, and
// DecodePixels has checked by then that there is one.
Rgba8 DecodeOne(D3DFORMAT format, const std::uint8_t* p, const PALETTEENTRY* palette)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return {p[2], p[1], p[0], p[3]};
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return {p[2], p[1], p[0], 255};
    case D3DFMT_R5G6B5: {
        const unsigned v = Load16(p);
        return {Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5), 255};
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const unsigned v = Load16(p);
        // The same bits differ only in alpha here: 0x7C00 is opaque red as X1R5G5B5 and red with
        // alpha 0 as A1R5G5B5.
        const std::uint8_t a = format == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
        return {Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5), a};
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const unsigned v = Load16(p);
        const std::uint8_t a = format == D3DFMT_A4R4G4B4 ? Expand(v >> 12, 4) : 255;
        return {Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4), a};
    }
    case D3DFMT_A8: return {0, 0, 0, p[0]};
    case D3DFMT_L8: return {p[0], p[0], p[0], 255};
    case D3DFMT_A8L8: return {p[0], p[0], p[0], p[1]};
    case D3DFMT_A4L4: {
        // Luminance is the low half of the byte and alpha the high half: 0xF8 gives luminance 8 *
        // 17 = 136 and alpha 255.
        const std::uint8_t l = Expand(p[0] & 15, 4);
        return {l, l, l, Expand(p[0] >> 4, 4)};
    }
    case D3DFMT_P8: {
        const PALETTEENTRY& e = palette[p[0]];
        // The palette entry's flags byte serves as alpha, as in NearestPaletteIndex; both must
        // agree for a P8 image to survive a round trip.
        return {e.peRed, e.peGreen, e.peBlue, e.peFlags};
    }
    default: return {0, 0, 0, 0};
    }
}

// The inverse of DecodeOne, with the same byte order. Channels the format lacks are dropped, and
// colour going to a luminance format is weighed into one value.
void EncodeOne(D3DFORMAT format, std::uint8_t* p, const Rgba8& c, const PALETTEENTRY* palette)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
        break;
    case D3DFMT_X8R8G8B8:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        // Unused alpha bits are written as ones in the X formats, so the same bytes read as the
        // matching A format are opaque.
        p[3] = 255;
        break;
    case D3DFMT_R8G8B8:
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        break;
    case D3DFMT_R5G6B5: Store16(p, (Reduce(c.r, 5) << 11) | (Reduce(c.g, 6) << 5) | Reduce(c.b, 5)); break;
    case D3DFMT_X1R5G5B5: Store16(p, 0x8000 | (Reduce(c.r, 5) << 10) | (Reduce(c.g, 5) << 5) | Reduce(c.b, 5)); break;
    case D3DFMT_A1R5G5B5:
        // The cut at 128 is where Reduce to one bit would put it: (128 + 127) / 255 is 1, (127 +
        // 127) / 255 is 0.
        Store16(p, ((c.a >= 128 ? 1u : 0u) << 15) | (Reduce(c.r, 5) << 10) | (Reduce(c.g, 5) << 5) | Reduce(c.b, 5));
        break;
    case D3DFMT_A4R4G4B4:
        Store16(p, (Reduce(c.a, 4) << 12) | (Reduce(c.r, 4) << 8) | (Reduce(c.g, 4) << 4) | Reduce(c.b, 4));
        break;
    case D3DFMT_X4R4G4B4: Store16(p, 0xF000 | (Reduce(c.r, 4) << 8) | (Reduce(c.g, 4) << 4) | Reduce(c.b, 4)); break;
    case D3DFMT_A8: p[0] = c.a; break;
    case D3DFMT_L8: p[0] = Luminance(c); break;
    case D3DFMT_A8L8:
        p[0] = Luminance(c);
        p[1] = c.a;
        break;
    case D3DFMT_A4L4: p[0] = static_cast<std::uint8_t>((Reduce(c.a, 4) << 4) | Reduce(Luminance(c), 4)); break;
    case D3DFMT_P8: p[0] = static_cast<std::uint8_t>(NearestPaletteIndex(palette, c)); break;
    default: break;
    }
}

// DXT2 has the block layout of DXT3, and DXT4 that of DXT5; they differ only in colours being
// multiplied by alpha, which the callers handle through IsPremultiplied. The default also takes
// any format that is not DXT, so callers check for a block format first.
int SquishFlags(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_DXT1: return squish::kDxt1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return squish::kDxt3;
    default: return squish::kDxt5;
    }
}

// The blocks of the last images compressed, with the source they were made
// from: entering a field again compresses the same ground textures again
// (the search for each block's end colours costs some milliseconds a large
// texture, and tens of microseconds each of its smallest mip levels), and
// then copies them from here. A source is either the decoded pixels or the
// bytes of a surface in its own format (then not even decoded again);
// sources are found by a hash of their bytes.
class BlockCache {
public:
    // All kept sources and blocks, with what keeping an image costs besides,
    // stay within kBudget bytes.
    static constexpr std::size_t kBudget = std::size_t{16} << 20;

    // On a hit the target's blocks are written and true comes back; on a miss the target is
    // untouched. A hit does not make an entry younger: Keep drops entries by the order they were
    // added, not by use.
    bool Find(const PixelRect& t, const BlockSource& in)
    {
        const std::uint64_t hash = Hash(in);
        // Sizes round up to whole blocks: a 10x6 DXT1 image has 3 blocks a row and 2 rows, so 24
        // bytes a row and 48 in all.
        const std::size_t rowBytes = BlockRowBytes(t), rows = (t.height + 3) / 4;
        const std::lock_guard<std::mutex> lock(lock_);
        const auto [first, last] = index_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            const Entry& e = *it->second;
            // The hash only picks candidates; the full comparison keeps two images with equal
            // hashes apart. The source format counts because equal bytes mean different pixels in
            // different formats. The target's pitch is no part of the key, since blocks are kept
            // packed and laid out at the pitch of whoever asks.
            if (e.format != t.format || e.sourceFormat != in.format || e.width != t.width || e.height != t.height ||
                !SameBytes(e.source, in) || e.blocks.size() != rowBytes * rows)
                continue;
            for (std::size_t r = 0; r < rows; ++r)
                std::memcpy(t.bits + r * t.pitch, e.blocks.data() + r * rowBytes, rowBytes);
            return true;
        }
        return false;
    }

    // The target must already hold the finished blocks for this source. Both are copied before the
    // lock is taken, so other threads wait only for the bookkeeping.
    void Keep(const PixelRect& t, const BlockSource& in)
    {
        const std::size_t rowBytes = BlockRowBytes(t), rows = (t.height + 3) / 4;
        Entry e{Hash(in), t.format, in.format, t.width, t.height, {}, {}};
        e.source.resize(in.rowBytes * in.rows);
        for (std::size_t r = 0; r < in.rows; ++r)
            std::memcpy(e.source.data() + r * in.rowBytes, in.bits + r * in.pitch, in.rowBytes);
        e.blocks.resize(rowBytes * rows);
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(e.blocks.data() + r * rowBytes, t.bits + r * t.pitch, rowBytes);
        const std::size_t size = Size(e);
        // An image above the whole budget would empty the cache below and still not fit. A
        // 2048x2048 A8R8G8B8 source is 16 MiB by itself, so with its blocks it is never kept.
        if (size > kBudget) return;
        const std::lock_guard<std::mutex> lock(lock_);
        // Drops the oldest entries until the new one fits. With 4 MiB sources and 1 MiB of blocks
        // each, three images stay and a fourth pushes out the first.
        while (!entries_.empty() && bytes_ + size > kBudget) {
            const Entry& oldest = entries_.front();
            const auto [first, last] = index_.equal_range(oldest.hash);
            for (auto it = first; it != last; ++it)
                if (it->second == &oldest) {
                    // The index node goes before its entry, or it would point at freed memory. It
                    // is matched by address because several entries may share a hash, and the loop
                    // ends here since erasing invalidates the iterator.
                    index_.erase(it);
                    break;
                }
            // Must come before pop_front, which destroys the entry that oldest refers to.
            bytes_ -= Size(oldest);
            entries_.pop_front();
        }
        bytes_ += size;
        // A deque keeps its elements in place when it grows or shrinks at
        // its ends, so the index may point at them.
        entries_.push_back(std::move(e));
        // The pointer is taken from the deque's element, not from e, which is a local already
        // moved from.
        index_.emplace(entries_.back().hash, &entries_.back());
    }

private:
    // Source and blocks are stored without row padding. The hash is kept so that eviction finds
    // the index node without hashing the source again.
    struct Entry {
        std::uint64_t hash;
        D3DFORMAT format, sourceFormat;
        UINT width, height;
        std::vector<std::uint8_t> source;
        std::vector<std::uint8_t> blocks;
    };
    static std::size_t BlockRowBytes(const PixelRect& t)
    {
        // The lookup is dereferenced unchecked: FindKeptBlocks, KeepBlocks and EncodePixels let
        // only formats with blocks through to the cache.
        return static_cast<std::size_t>((t.width + 3) / 4) * GetFormatInfo(t.format)->blockBytes;
    }
    static bool SameBytes(const std::vector<std::uint8_t>& kept, const BlockSource& in)
    {
        // Compares row by row, because the source may have padding between its rows, which must
        // not decide a match.
        if (kept.size() != in.rowBytes * in.rows) return false;
        for (std::size_t r = 0; r < in.rows; ++r)
            if (std::memcmp(kept.data() + r * in.rowBytes, in.bits + r * in.pitch, in.rowBytes) != 0) return false;
        return true;
    }
    // An image's source and blocks, and about what its entry, its two
    // allocations and its index node take.
    static std::size_t Size(const Entry& e) { return e.source.size() + e.blocks.size() + 160; }
    // Four words at a time in four lanes, so that a large image's hash is not
    // one long chain of multiplies.
    static std::uint64_t Hash(const BlockSource& in)
    {
        // An odd multiplier loses no information modulo 2^64, but it carries differences only
        // upward; the xor with the shifted value after it brings the high bits back down.
        constexpr std::uint64_t kMul = 0xFF51AFD7ED558CCDull;
        std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ (in.rowBytes * in.rows) ^ (std::uint64_t{in.format} << 40),
                                 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
        // Padding past rowBytes is skipped. The lanes start again with each row, so the split into
        // rows can change the hash: a source must be described with the same rowBytes and rows
        // each time to be found.
        for (std::size_t r = 0; r < in.rows; ++r) {
            const std::uint8_t* p = in.bits + r * in.pitch;
            std::size_t i = 0;
            // A row of 44 bytes goes as 32 bytes over the four lanes, then one word of 8 and four
            // single bytes into lane 0.
            for (; i + 32 <= in.rowBytes; i += 32)
                for (int k = 0; k < 4; ++k) {
                    std::uint64_t w;
                    // Copied rather than read through a cast pointer, as a row may start at any
                    // alignment.
                    std::memcpy(&w, p + i + 8 * static_cast<std::size_t>(k), 8);
                    lane[k] = (lane[k] ^ w) * kMul;
                    lane[k] ^= lane[k] >> 29;
                }
            for (; i + 8 <= in.rowBytes; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                lane[0] = (lane[0] ^ w) * kMul;
                lane[0] ^= lane[0] >> 29;
            }
            for (; i < in.rowBytes; ++i) lane[0] = (lane[0] ^ p[i]) * 0x100000001B3ull;
        }
        std::uint64_t h = lane[0];
        // Each lane is mixed in after a multiply, so the order of the lanes matters and equal
        // lanes do not cancel out.
        for (int k = 1; k < 4; ++k) {
            h = (h ^ lane[k]) * kMul;
            h ^= h >> 29;
        }
        return h;
    }

    // Guards the three members below; they change together, so that each entry has one index node
    // and its size is counted once.
    std::mutex lock_;
    std::deque<Entry> entries_;  // oldest first
    std::unordered_multimap<std::uint64_t, const Entry*> index_;
    std::size_t bytes_ = 0;
};

BlockCache& Blocks()
{
    // Built on first use; the language makes that safe when several threads arrive at once.
    static BlockCache cache;
    return cache;
}

bool IsPremultiplied(D3DFORMAT format) { return format == D3DFMT_DXT2 || format == D3DFMT_DXT4; }

bool IsPackedYuv(D3DFORMAT format) { return format == D3DFMT_YUY2 || format == D3DFMT_UYVY; }

// Adding a half before the cut to an integer rounds to nearest, and clamping first keeps the
// conversion in range: 254.7 becomes 255.2, then 255.
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Video levels (Y 16 to 235), BT.601: two pixels share one U and one V.
Rgba8 YuvToRgb(int y, int u, int v)
{
    // The factor 1.164 is about 255 / 219 and stretches video levels to full range: with u and v
    // at 128, y 16 gives 0 and y 235 gives 255.
    const double c = 1.164 * (y - 16), d = u - 128, e = v - 128;
    return {Clamp8(c + 1.596 * e), Clamp8(c - 0.391 * d - 0.813 * e), Clamp8(c + 2.018 * d), 255};
}

void DecodeYuvRow(D3DFORMAT format, const std::uint8_t* row, UINT width, Rgba8* out)
{
    const bool yuy2 = format == D3DFMT_YUY2;
    for (std::size_t x = 0; x < width; ++x) {
        // Each group of four bytes holds two pixels. Pixel 5 is the second of the group at byte 8,
        // so its luma is at byte 10 in YUY2 and at byte 11 in UYVY.
        const std::uint8_t* pair = row + (x / 2) * 4;
        const int y = yuy2 ? pair[(x & 1) * 2] : pair[1 + (x & 1) * 2];
        const int u = yuy2 ? pair[1] : pair[0];
        const int v = yuy2 ? pair[3] : pair[2];
        out[x] = YuvToRgb(y, u, v);
    }
}

void EncodeYuvRow(D3DFORMAT format, std::uint8_t* row, UINT width, const Rgba8* in)
{
    const bool yuy2 = format == D3DFMT_YUY2;
    for (std::size_t x = 0; x < width; x += 2) {
        const Rgba8& a = in[x];
        const Rgba8& b = in[x + 1 < width ? x + 1 : x];
        // The inverse scaling: white gives 16 + 0.859 * 255, which rounds to 235.
        auto luma = [](const Rgba8& c) { return Clamp8(16 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b); };
        // The pair shares one U and one V, so they come from the average colour. Each set of
        // chroma weights adds up to zero, which leaves any grey at 128.
        const double r = (a.r + b.r) / 2.0, g = (a.g + b.g) / 2.0, bl = (a.b + b.b) / 2.0;
        const std::uint8_t u = Clamp8(128 - 0.148 * r - 0.291 * g + 0.439 * bl);
        const std::uint8_t v = Clamp8(128 + 0.439 * r - 0.368 * g - 0.071 * bl);
        std::uint8_t* pair = row + (x / 2) * 4;
        if (yuy2) {
            pair[0] = luma(a);
            pair[1] = u;
            pair[2] = luma(b);
            pair[3] = v;
        } else {
            pair[0] = u;
            pair[1] = luma(a);
            pair[2] = v;
            pair[3] = luma(b);
        }
    }
}

}  // namespace

// Null for a format outside the table, and callers rely on that to refuse it. The pointer refers
// to the static table, so it may be kept.
const FormatInfo* GetFormatInfo(D3DFORMAT format)
{
    for (const auto& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

bool IsBlockFormat(D3DFORMAT format)
{
    const FormatInfo* f = GetFormatInfo(format);
    return f && f->blockBytes != 0;
}

UINT RowPitch(D3DFORMAT format, UINT width)
{
    const FormatInfo* f = GetFormatInfo(format);
    if (!f) return 0;
    // Blocks come first because bits per pixel cannot serve here: DXT1's 4 bits divide to 0 bytes.
    // A DXT5 row 10 pixels wide is 3 * 16 = 48 bytes, and the smallest mip levels still take a
    // whole block.
    if (f->blockBytes) return std::max(1u, (width + 3) / 4) * f->blockBytes;
    return width * (f->bitsPerPixel / 8);
}

// Counts the rows that lie one pitch apart: for DXT these are rows of blocks, so a height of 10
// has 3.
UINT RowCount(D3DFORMAT format, UINT height) { return IsBlockFormat(format) ? std::max(1u, (height + 3) / 4) : height; }

// Fills out with width * height pixels without padding. On false, for a format that does not
// convert or P8 without a palette, out is left as it was.
bool DecodePixels(const PixelRect& s, std::vector<Rgba8>& out)
{
    const FormatInfo* f = GetFormatInfo(s.format);
    if (!f || !f->convertible) return false;
    if (s.format == D3DFMT_P8 && !s.palette) return false;
    out.assign(static_cast<std::size_t>(s.width) * s.height, Rgba8{0, 0, 0, 0});
    if (IsPackedYuv(s.format)) {
        for (UINT y = 0; y < s.height; ++y)
            DecodeYuvRow(s.format, s.bits + static_cast<std::size_t>(y) * s.pitch, s.width,
                         out.data() + static_cast<std::size_t>(y) * s.width);
        return true;
    }
    if (f->blockBytes) {
        const int flags = SquishFlags(s.format);
        for (UINT by = 0; by < (s.height + 3) / 4; ++by) {
            // The pitch here spans a row of blocks, four pixel rows high.
            const std::uint8_t* row = s.bits + static_cast<std::size_t>(by) * s.pitch;
            for (UINT bx = 0; bx < (s.width + 3) / 4; ++bx) {
                squish::u8 rgba[64];
                squish::Decompress(rgba, row + static_cast<std::size_t>(bx) * f->blockBytes, flags);
                for (UINT y = 0; y < 4; ++y)
                    for (UINT x = 0; x < 4; ++x) {
                        const UINT px = bx * 4 + x, py = by * 4 + y;
                        // Blocks at the right and bottom edges reach past an image whose size is
                        // no multiple of four; those texels are dropped.
                        if (px >= s.width || py >= s.height) continue;
                        const squish::u8* q = rgba + static_cast<std::size_t>(y * 4 + x) * 4;
                        Rgba8 c{q[0], q[1], q[2], q[3]};
                        if (IsPremultiplied(s.format)) {
                            // Without alpha the original colour is lost, and the division below
                            // would be by zero.
                            if (c.a == 0) {
                                c.r = c.g = c.b = 0;
                            } else {
                                // Undoes the multiplication by alpha, rounded: 64 at alpha 128
                                // gives (16320 + 64) / 128 = 128. Lossy blocks can hold a colour
                                // above its alpha, such as 200 at alpha 100, which would give 510;
                                // hence the limit.
                                c.r = static_cast<std::uint8_t>(std::min(255, (c.r * 255 + c.a / 2) / c.a));
                                c.g = static_cast<std::uint8_t>(std::min(255, (c.g * 255 + c.a / 2) / c.a));
                                c.b = static_cast<std::uint8_t>(std::min(255, (c.b * 255 + c.a / 2) / c.a));
                            }
                        }
                        out[static_cast<std::size_t>(py) * s.width + px] = c;
                    }
            }
        }
        return true;
    }
    const UINT bpp = f->bitsPerPixel / 8;
    for (UINT y = 0; y < s.height; ++y) {
        const std::uint8_t* row = s.bits + static_cast<std::size_t>(y) * s.pitch;
        for (UINT x = 0; x < s.width; ++x)
            out[static_cast<std::size_t>(y) * s.width + x] =
                DecodeOne(s.format, row + static_cast<std::size_t>(x) * bpp, s.palette);
    }
    return true;
}

// True means the target already holds its blocks and the caller can skip both decoding and
// compressing. Formats without blocks always miss.
bool FindKeptBlocks(const PixelRect& target, const BlockSource& source)
{
    const FormatInfo* f = GetFormatInfo(target.format);
    return f && f->blockBytes && Blocks().Find(target, source);
}

void KeepBlocks(const PixelRect& target, const BlockSource& source)
{
    const FormatInfo* f = GetFormatInfo(target.format);
    if (f && f->blockBytes) Blocks().Keep(target, source);
}

bool EncodePixels(const PixelRect& t, std::span<const Rgba8> in)
{
    const FormatInfo* f = GetFormatInfo(t.format);
    if (!f || !f->convertible) return false;
    if (t.format == D3DFMT_P8 && !t.palette) return false;
    // Checked before anything is written, so a refused call leaves the target alone.
    if (in.size() < static_cast<std::size_t>(t.width) * t.height) return false;
    if (IsPackedYuv(t.format)) {
        for (UINT y = 0; y < t.height; ++y)
            EncodeYuvRow(t.format, t.bits + static_cast<std::size_t>(y) * t.pitch, t.width,
                         in.data() + static_cast<std::size_t>(y) * t.width);
        return true;
    }
    if (f->blockBytes) {
        const std::size_t pixels = static_cast<std::size_t>(t.width) * t.height;
        // The pixels are packed, so they pass as one long row. D3DFMT_UNKNOWN marks them as
        // decoded and keeps them apart from a surface's own bytes kept through KeepBlocks.
        const BlockSource decoded{D3DFMT_UNKNOWN, reinterpret_cast<const std::uint8_t*>(in.data()),
                                  pixels * sizeof(Rgba8), pixels * sizeof(Rgba8), 1};
        if (Blocks().Find(t, decoded)) return true;
        const int flags = SquishFlags(t.format);
        for (UINT by = 0; by < (t.height + 3) / 4; ++by) {
            std::uint8_t* row = t.bits + static_cast<std::size_t>(by) * t.pitch;
            for (UINT bx = 0; bx < (t.width + 3) / 4; ++bx) {
                squish::u8 rgba[64];
                // One bit for each texel inside the image; squish leaves the others out of its
                // search for the block's colours. A 2x2 mip level sets bits 0, 1, 4 and 5, so the
                // mask is 0x33.
                int mask = 0;
                for (UINT y = 0; y < 4; ++y)
                    for (UINT x = 0; x < 4; ++x) {
                        const UINT px = bx * 4 + x, py = by * 4 + y;
                        squish::u8* q = rgba + static_cast<std::size_t>(y * 4 + x) * 4;
                        if (px >= t.width || py >= t.height) {
                            q[0] = q[1] = q[2] = q[3] = 0;
                            continue;
                        }
                        mask |= 1 << (y * 4 + x);
                        Rgba8 c = in[static_cast<std::size_t>(py) * t.width + px];
                        if (IsPremultiplied(t.format)) {
                            // Multiplied before compressing, on a copy, as the input is const: 128
                            // at alpha 128 becomes (16384 + 127) / 255 = 64, which DecodePixels
                            // turns back into 128.
                            c.r = static_cast<std::uint8_t>((c.r * c.a + 127) / 255);
                            c.g = static_cast<std::uint8_t>((c.g * c.a + 127) / 255);
                            c.b = static_cast<std::uint8_t>((c.b * c.a + 127) / 255);
                        }
                        q[0] = c.r;
                        q[1] = c.g;
                        q[2] = c.b;
                        q[3] = c.a;
                    }
                squish::CompressMasked(rgba, mask, row + static_cast<std::size_t>(bx) * f->blockBytes, flags);
            }
        }
        // Only now are all blocks in the target, from which the cache copies them.
        Blocks().Keep(t, decoded);
        return true;
    }
    const UINT bpp = f->bitsPerPixel / 8;
    for (UINT y = 0; y < t.height; ++y) {
        std::uint8_t* row = t.bits + static_cast<std::size_t>(y) * t.pitch;
        for (UINT x = 0; x < t.width; ++x)
            EncodeOne(t.format, row + static_cast<std::size_t>(x) * bpp, in[static_cast<std::size_t>(y) * t.width + x],
                      t.palette);
    }
    return true;
}

Rgba8 FromD3DColor(D3DCOLOR color)
{
    // A D3DCOLOR is 0xAARRGGBB, and each cast keeps the low eight bits: 0x80FF4020 gives red 255,
    // green 64, blue 32 and alpha 128.
    return {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
}

D3DCOLOR ToD3DColor(Rgba8 c)
{
    // The casts come before the shifts because a byte would otherwise widen to a signed int, which
    // an alpha of 128 or more shifted by 24 does not fit.
    return (static_cast<D3DCOLOR>(c.a) << 24) | (static_cast<D3DCOLOR>(c.r) << 16) | (static_cast<D3DCOLOR>(c.g) << 8) |
           c.b;
}

}  // namespace d3d9sim
