/*
 * Turns texture files into pixel data ready to be copied into textures, in a format picked from
 * what the card supports. Init and Update write the card's support and the options into a shared
 * snapshot; ChooseTargetFormat reads a copy under the same lock, so picking the target needs no
 * device call. ReadFileData drives the rest: the base class reads the file, calling back
 * ChooseMFTFEntry for an MFTF table, and the images are then passed on unchanged or rebuilt by
 * ConvertTextureImage, which has ConvertLevel write each level of each frame.
 */
#include "engine3d/resources/rytexturecreator.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine3d/device/pixelformat.h"
#include "engine3d/core/sharedarray.h"

// Holds each value from 0 to 15 once, so over a 4 x 4 block the added amounts spread evenly across
// one step of a 4-bit channel.
const BYTE kTextureDitherMatrix[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// ---------------------------------------------------------------------------
// Format snapshot

namespace {

using SnapshotState = CTextureFormatSnapshot;

SnapshotState& Snapshot() { return CTextureFormatSnapshot::Current(); }

// Entry i belongs to words[1 + i] of the record. Update fills the words and ChooseTargetFormat
// looks them up by this order, so a change here must also match the record's layout.
const D3DFORMAT kSnapshotFormats[5] = {D3DFMT_P8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_DXT3};

}  // namespace

void InitTextureFormatSnapshot(C3DDevice* device, const STextureOptionValues& options)
{
    SnapshotState& s = Snapshot();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.working = {};
        s.published = {};
        s.ready = true;
    }
    // Called after the guard's block has ended, because Update takes the same non-recursive mutex
    // and would otherwise block on itself.
    UpdateTextureFormatSnapshot(device, options);
}

void UpdateTextureFormatSnapshot(C3DDevice* device, const STextureOptionValues& options)
{
    SnapshotState& s = Snapshot();
    s.working.words[0] = options.textureSize;
    // The device is asked before the lock is taken, so readers wait only for the copy into
    // published. A null device records all five formats as unsupported.
    for (int i = 0; i < 5; ++i)
        s.working.words[1 + i] = device && device->CheckTextureFormat(kSnapshotFormats[i], 0) ? 1 : 0;
    s.working.words[6] = options.videoMemoryMB;
    std::lock_guard<std::mutex> guard(s.lock);
    s.published = s.working;
}

void ShutdownTextureFormatSnapshot()
{
    SnapshotState& s = Snapshot();
    std::lock_guard<std::mutex> guard(s.lock);
    // Only the flag changes; the published record stays, so a late reader still gets the last
    // values.
    s.ready = false;
}

bool IsTextureFormatSnapshotReady()
{
    SnapshotState& s = Snapshot();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.ready;
}

STextureFormatSnapshot GetTextureFormatSnapshot()
{
    SnapshotState& s = Snapshot();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.published;
}

D3DFORMAT ChooseTargetFormat()
{
    const STextureFormatSnapshot snapshot = GetTextureFormatSnapshot();
    const DWORD q = snapshot.words[0];
    // Setting 1 counts as full quality only above 32 in words[6]: with 64 the 32-bit format is
    // tried first, with 32 the search starts at A4R4G4B4. Setting 2 takes the reduced order
    // whatever the memory.
    const bool full = q == 0 || (q == 1 && snapshot.words[6] > 32);
    static const D3DFORMAT kFull[3] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
    static const D3DFORMAT kReduced[3] = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5};
    auto supported = [&](D3DFORMAT f) {
        for (int i = 0; i < 5; ++i)
            if (kSnapshotFormats[i] == f) return snapshot.words[1 + i] != 0;
        return false;
    };
    for (D3DFORMAT f : full ? kFull : kReduced)
        if (supported(f)) return f;
    // Also the answer for a record that is still all zeros, since no format is marked as supported
    // there.
    return D3DFMT_A8R8G8B8;
}

// ---------------------------------------------------------------------------
// Conversion

namespace {

using U64 = unsigned long long;

void WriteWord(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// A pixel as its four 8-bit channels.
struct Argb {
    DWORD a, r, g, b;
};

DWORD Clamp255(DWORD v) { return v > 255 ? 255 : v; }

// Adds the dither value (0 to 15) before dropping the low four bits. A channel of 100 gives 6 for
// values below 12 and 7 for the four values from 12 up, which averages 6.25, exactly 100 / 16. The
// clamp keeps bright channels from carrying into the next field.
WORD To4444(const Argb& c, DWORD d)
{
    return static_cast<WORD>((Clamp255(c.a + d) >> 4) << 12 | (Clamp255(c.r + d) >> 4) << 8 |
                             (Clamp255(c.g + d) >> 4) << 4 | (Clamp255(c.b + d) >> 4));
}

// Each field's dither is scaled to the bits it loses. Colours drop three bits, so they get 0 to 7;
// alpha drops seven, so it gets 0 to 120 in steps of 8. An alpha of 64 thus sets its bit where d
// is 8 or more, in half the pixels.
WORD To1555(const Argb& c, DWORD d)
{
    const DWORD half = d / 2;
    return static_cast<WORD>((Clamp255(c.a + 8 * d) >> 7) << 15 | (Clamp255(c.r + half) >> 3) << 10 |
                             (Clamp255(c.g + half) >> 3) << 5 | (Clamp255(c.b + half) >> 3));
}

WORD To16(D3DFORMAT target, const Argb& c, DWORD d) { return target == D3DFMT_A4R4G4B4 ? To4444(c, d) : To1555(c, d); }

// One level of the source into the target bytes (rows packed, no padding).
void ConvertLevel(const CTextureImage& image, DWORD i, DWORD l, DWORD f, D3DFORMAT target, BYTE* out)
{
    const DWORD width = image.GetWidth(i, l);
    const DWORD height = image.GetHeight(i, l);
    const DWORD pitch = image.GetPitch(i, l);
    const BYTE* source = image.GetLevelData(i, l, f);
    const bool palette = image.GetD3DFormat(i) == D3DFMT_P8;
    // A palette source maps through its entries (0 past the palette).
    Argb colours[256] = {};
    if (palette) {
        PALETTEENTRY entries[256] = {};
        const DWORD count = std::min<DWORD>(image.GetPaletteSize(i), 256);
        if (image.CopyPalette(entries, i, f, 256))
            for (DWORD e = 0; e < count; ++e)
                colours[e] = {entries[e].peFlags, entries[e].peRed, entries[e].peGreen, entries[e].peBlue};
    }
    if (target == D3DFMT_A8R8G8B8) {
        for (DWORD y = 0; y < height; ++y) {
            const BYTE* row = source + static_cast<std::size_t>(y) * pitch;
            BYTE* dest = out + static_cast<std::size_t>(y) * width * 4;
            if (!palette) {
                // The source is already in the target format here; going row by row drops the
                // padding when the pitch is wider than the pixels.
                std::memcpy(dest, row, static_cast<std::size_t>(width) * 4);
                continue;
            }
            for (DWORD x = 0; x < width; ++x) {
                const Argb& c = colours[row[x]];
                WriteWord(dest + 4 * static_cast<std::size_t>(x), c.a << 24 | c.r << 16 | c.g << 8 | c.b);
            }
        }
        return;
    }
    // 16-bit targets: each pixel dithered by its place in the 4 x 4 matrix
    // (a palette source through its entry's colour).
    for (DWORD y = 0; y < height; ++y) {
        // Counts matrix rows upwards: for a height of 8, image rows 0, 1, 2, 3 use matrix rows 0,
        // 3, 2, 1.
        const DWORD ditherRow = (height - y) % 4;
        const BYTE* row = source + static_cast<std::size_t>(y) * pitch;
        BYTE* dest = out + static_cast<std::size_t>(y) * width * 2;
        for (DWORD x = 0; x < width; ++x) {
            const DWORD dither = kTextureDitherMatrix[ditherRow][x % 4];
            WORD v;
            if (palette) {
                v = To16(target, colours[row[x]], dither);
            } else {
                const BYTE* p = row + 4 * static_cast<std::size_t>(x);
                // A8R8G8B8 lies in memory as blue, green, red, alpha, hence the reversed indices.
                v = To16(target, Argb{p[3], p[2], p[1], p[0]}, dither);
            }
            std::memcpy(dest + 2 * static_cast<std::size_t>(x), &v, 2);
        }
    }
}

}  // namespace

// Works in two passes: the first computes every offset and the total size, the second fills a
// buffer of exactly that size. The outputs are cleared first and set only at the end, so a failure
// leaves null and 0.
int ConvertTextureImage(void* source, DWORD sourceSize, void** out, DWORD* outSize, D3DFORMAT target)
{
    if (out) *out = nullptr;
    if (outSize) *outSize = 0;
    if (!out || !outSize) return 0;
    DWORD bytesPerPixel;
    switch (target) {
    case D3DFMT_A8R8G8B8: bytesPerPixel = 4; break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A1R5G5B5: bytesPerPixel = 2; break;
    default: return 0;
    }
    CXFT2Image image(source, sourceSize);
    if (!image.IsValid()) return 0;
    const DWORD count = image.GetImageCount();
    for (DWORD i = 0; i < count; ++i) {
        const D3DFORMAT format = image.GetD3DFormat(i);
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_P8) return 0;
    }
    // The header part: file header, offset table, then each image header
    // with its offset table.
    struct Layout {
        DWORD levels, frames, header;
        std::vector<DWORD> offsets;
    };
    std::vector<Layout> layout(count);
    // Kept in 64 bits so that the sums cannot wrap before the limit checks. Example: one 4 x 4
    // image of three levels without frames, 16-bit target. Its header is at 24 and takes 12 + 12
    // bytes, so the pixels start at 48.
    U64 at = 20 + 4 * static_cast<U64>(count);
    for (DWORD i = 0; i < count; ++i) {
        Layout& li = layout[i];
        li.levels = image.GetLevelCount(i);
        // Only a palette source keeps its frames. Any other is written as a single frame with a
        // count of 0, and the loops below treat 0 as one pass.
        li.frames = image.GetD3DFormat(i) == D3DFMT_P8 ? image.GetFrameCount(i) : 0;
        li.header = static_cast<DWORD>(at);
        at += 12 + 4 * static_cast<U64>(li.levels) * (li.frames ? li.frames : 1);
        if (at > 0x7FFFFFFFull) return 0;
    }
    const U64 headerBytes = at;
    // The levels, frame by frame, each followed by a zero byte.
    for (DWORD i = 0; i < count; ++i) {
        Layout& li = layout[i];
        const DWORD frames = li.frames ? li.frames : 1;
        for (DWORD f = 0; f < frames; ++f) {
            for (DWORD l = 0; l < li.levels; ++l) {
                // Offsets count from the image's own header, not from the file's start. In the
                // example above the levels take 33, 9 and 3 bytes, giving offsets 24, 57 and 66
                // and a total of 93.
                li.offsets.push_back(static_cast<DWORD>(at - li.header));
                at += static_cast<U64>(bytesPerPixel) * image.GetWidth(i, l) * image.GetHeight(i, l) + 1;
                if (at > 0x7FFFFFFFull) return 0;
            }
        }
    }
    const DWORD total = static_cast<DWORD>(at);
    void* buffer = nullptr;
    if (!AllocateSharedArray(&buffer, total)) return 0;
    BYTE* bytes = static_cast<BYTE*>(buffer);
    // Only the header part is cleared; the second pass writes every byte after it, pixels and
    // closing zeros alike.
    std::memset(bytes, 0, static_cast<std::size_t>(headerBytes));
    const char tag[8] = {'X', 'F', 'T', 'X', '0', '2', '0', '0'};
    std::memcpy(bytes, tag, sizeof tag);
    WriteWord(bytes + 8, total);
    WriteWord(bytes + 12, 0);
    WriteWord(bytes + 16, count);
    for (DWORD i = 0; i < count; ++i) {
        const Layout& li = layout[i];
        WriteWord(bytes + 20 + 4 * static_cast<std::size_t>(i), li.header);
        SXFT2ImageHeader h{};
        h.width = static_cast<WORD>(image.GetWidth(i, 0));
        h.height = static_cast<WORD>(image.GetHeight(i, 0));
        h.format = static_cast<DWORD>(target);
        h.paletteCode = 0;
        h.levels = static_cast<BYTE>(li.levels);
        h.multiplier = 1;
        h.frames = static_cast<BYTE>(li.frames);
        std::memcpy(bytes + li.header, &h, sizeof h);
        for (std::size_t s = 0; s < li.offsets.size(); ++s) WriteWord(bytes + li.header + 12 + 4 * s, li.offsets[s]);
    }
    for (DWORD i = 0; i < count; ++i) {
        const Layout& li = layout[i];
        const DWORD frames = li.frames ? li.frames : 1;
        for (DWORD f = 0; f < frames; ++f) {
            for (DWORD l = 0; l < li.levels; ++l) {
                // Offsets were pushed frame by frame, so level l of frame f is at f * levels + l;
                // both passes must keep this loop order.
                BYTE* level = bytes + li.header + li.offsets[f * li.levels + l];
                ConvertLevel(image, i, l, f, target, level);
                level[static_cast<std::size_t>(bytesPerPixel) * image.GetWidth(i, l) * image.GetHeight(i, l)] = 0;
            }
        }
    }
    *out = buffer;
    *outSize = total;
    return 1;
}

// ---------------------------------------------------------------------------
// The creator

int CRyTextureCreator::ChooseMFTFEntry(const BYTE* table)
{
    if (!m_pDevice || GetMFTFReservedWord(table) != 0) return -1;
    const DWORD count = GetMFTFEntryCount(table);
    if (!m_bNoCompression) {
        for (DWORD i = 0; i < count; ++i) {
            const DWORD format = GetMFTFEntry(table, i).format;
            if ((format & 0x00545844u) == 0x00545844u &&
                m_pDevice->CheckTextureFormat(static_cast<D3DFORMAT>(format), 0))
                return static_cast<int>(i);
        }
    }
    for (DWORD i = 0; i < count; ++i)
        if (GetMFTFEntry(table, i).format == D3DFMT_P8) return static_cast<int>(i);
    for (DWORD i = 0; i < count; ++i)
        if (GetMFTFEntry(table, i).format == D3DFMT_A8R8G8B8) return static_cast<int>(i);
    return -1;
}

int CRyTextureCreator::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    *buffer = nullptr;
    *size = 0;
    void* local = nullptr;
    DWORD localSize = 0;
    if (!CTextureCreator::ReadFileData(file, &local, &localSize)) return 0;
    int result = 0;
    {
        CXFT2Image image(local, localSize);
        if (image.IsValid() && image.GetImageCount() > 0) {
            bool convertible = true;
            bool taken = m_pDevice != nullptr;
            // One image is enough to clear either flag, so a file is converted or passed on as a
            // whole. Without a device, taken starts out false.
            for (DWORD i = 0; i < image.GetImageCount(); ++i) {
                const D3DFORMAT format = image.GetD3DFormat(i);
                if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_P8) convertible = false;
                if (taken && !m_pDevice->CheckTextureFormat(format, 0)) taken = false;
            }
            // A first image in DXT3 passes even when the card does not take it. Data that is
            // neither convertible nor taken matches no branch and the result stays 0.
            if (image.GetD3DFormat(0) == D3DFMT_DXT3 || (!convertible && taken)) {
                // Block-compressed images (and others the card takes that
                // cannot be converted) go on as they are.
                AssignSharedArray(buffer, local);
                *size = localSize;
                result = 1;
            } else if (convertible) {
                result = ConvertTextureImage(local, localSize, buffer, size, ChooseTargetFormat());
            }
        }
    }
    ReleaseSharedArray(&local);
    return result;
}
