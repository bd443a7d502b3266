/*
 * Reads texture containers: a base class derives pitches and sizes from per-image queries,
 * CXFT2Image answers those queries from a file held in memory, and free functions load and index
 * an MFTF table. CXFT2Image checks the file's offsets once, on construction. A rejected file
 * reports no images, so Header returns null and the per-image getters give their empty answers.
 * Level, palette and name pointers lead into the object's buffer and must not outlive it, while
 * the MFTF table is a separate block that the caller gives back through FreeMFTFHeader.
 */
#include "engine3d/device/textureimage.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine3d/device/pixelformat.h"
#include "engine3d/core/sharedarray.h"

namespace {

DWORD ReadWord(const BYTE* bytes) { return ReadLE32(bytes); }

bool IsBlockDesc(DWORD desc) { return PixelClass(desc) >= PIXEL_CLASS_DXT1 && PixelClass(desc) <= PIXEL_CLASS_DXT5; }

DWORD LevelSide(DWORD side, DWORD level)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such levels go straight to the
    // minimum side of 1. A side of 256 gives 1 at level 8 and stays there.
    const DWORD v = level >= 32 ? 0 : side >> level;
    return v ? v : 1;
}

bool VersionAtLeast(DWORD version, const char* least) { return TagNotAfter(MakeTag(least), version); }

constexpr DWORD kPaletteDesc = PIXEL_DESC_A8B8G8R8;

}  // namespace

// ---------------------------------------------------------------------------
// CTextureImage

CTextureImage::CTextureImage(void* buffer, DWORD size) : m_dwSize(size) { AssignSharedArray(&m_pBuffer, buffer); }

CTextureImage::~CTextureImage() { ReleaseSharedArray(&m_pBuffer); }

const char* CTextureImage::GetImageName(DWORD) const { return ""; }

DWORD CTextureImage::GetPitch(DWORD image, DWORD level) const
{
    const DWORD desc = GetPixelDesc(image);
    DWORD width = GetWidth(image, level);
    // Block formats store whole 4x4 blocks, so a narrower level still takes four pixels across.
    // The result is bytes per pixel row, not per row of blocks.
    if (IsBlockDesc(desc) && width < 4) width = 4;
    // Adding 7 rounds part bytes up: 3 pixels of 4 bits are 12 bits and take 2 bytes. The product
    // is 64-bit so that a large width cannot wrap.
    return static_cast<DWORD>((static_cast<unsigned long long>(width) * GetPixelBits(desc) + 7) / 8);
}

DWORD CTextureImage::GetLevelSize(DWORD image, DWORD level) const
{
    const DWORD desc = GetPixelDesc(image);
    const DWORD width = GetWidth(image, level);
    const DWORD height = GetHeight(image, level);
    if (IsBlockDesc(desc)) {
        // Both sides are padded to a full block: a 1x1 level at 4 bits per pixel takes 4 * 4 * 4 /
        // 8 = 8 bytes.
        const unsigned long long w = width < 4 ? 4 : width;
        const unsigned long long h = height < 4 ? 4 : height;
        return static_cast<DWORD>(w * h * GetPixelBits(desc) / 8);
    }
    return GetPitch(image, level) * height;
}

DWORD CTextureImage::GetPaletteBytes(DWORD image) const { return 4 * GetPaletteSize(image); }

D3DFORMAT CTextureImage::GetD3DFormat(DWORD image) const { return D3DFormatFromPixelDesc(GetPixelDesc(image)); }

int CTextureImage::GetNativeFormat(DWORD image) const
{
    return NativeFormatFromPixelDesc(GetPixelDesc(image), GetCodeFlag(image));
}

int CTextureImage::GetStorageMode(DWORD image) const { return StorageModeFromPixelDesc(GetPixelDesc(image)); }

// ---------------------------------------------------------------------------
// CXFT2Image

CXFT2Image::CXFT2Image(void* buffer, DWORD size) : CTextureImage(buffer, size) { m_bValid = Validate(); }

DWORD CXFT2Image::GetVersion() const { return m_dwSize >= 8 ? ReadWord(static_cast<const BYTE*>(m_pBuffer) + 4) : 0; }

DWORD CXFT2Image::GetCodeSet() const
{
    // The code set picks how format codes are read: 0 for D3DFORMAT values, 1 for native ones. A
    // buffer too short to hold it gives a value that matches neither. It does not depend on
    // m_bValid, because Validate needs it, through IsPaletteImage, before that flag is set.
    return m_dwSize >= 16 ? ReadWord(static_cast<const BYTE*>(m_pBuffer) + 12) : 0xFFFFFFFFu;
}

void CXFT2Image::GetTag(DWORD* tag) const
{
    if (tag) *tag = TEXTURE_TAG_XFTX;
}

// The gate for all per-image access: with a count of 0, Header refuses every index.
DWORD CXFT2Image::GetImageCount() const { return m_bValid ? ReadWord(static_cast<const BYTE*>(m_pBuffer) + 16) : 0; }

DWORD CXFT2Image::HeaderOffset(DWORD image) const
{
    // The offset table follows the 20-byte file head, one word per image. The index is not checked
    // here, so callers go through Header or Validate first.
    return ReadWord(static_cast<const BYTE*>(m_pBuffer) + 20 + 4 * static_cast<std::size_t>(image));
}

const SXFT2ImageHeader* CXFT2Image::Header(DWORD image) const
{
    if (image >= GetImageCount()) return nullptr;
    return reinterpret_cast<const SXFT2ImageHeader*>(static_cast<const BYTE*>(m_pBuffer) + HeaderOffset(image));
}

bool CXFT2Image::IsPaletteImage(const SXFT2ImageHeader& header) const
{
    // Copied out because nothing obliges a header inside the file to start on an aligned byte.
    SXFT2ImageHeader h;
    std::memcpy(&h, &header, sizeof h);
    const DWORD codeSet = GetCodeSet();
    if (codeSet == 0) return h.format == D3DFMT_P8;
    if (codeSet == 1) return D3DFormatFromNativeFormat(static_cast<int>(h.format)) == D3DFMT_P8;
    return false;
}

DWORD CXFT2Image::OffsetCount(const SXFT2ImageHeader& header) const
{
    SXFT2ImageHeader h;
    std::memcpy(&h, &header, sizeof h);
    // The multiplier widens the run of slots kept for one frame.
    const DWORD levelSlots = static_cast<DWORD>(h.levels) * h.multiplier;
    // Palette images hold one set of levels shared by all frames, then one palette slot per frame;
    // other images repeat the whole set for each frame, with 0 frames counting as one. With 3
    // levels, multiplier 1 and 4 frames that is 3 + 4 = 7 slots against 3 * 4 = 12.
    if (IsPaletteImage(header)) return levelSlots + h.frames;
    return h.frames ? levelSlots * h.frames : levelSlots;
}

DWORD CXFT2Image::TableEntry(DWORD image, DWORD slot) const
{
    // The slot table starts 12 bytes into the image header, and its entries are offsets from that
    // header, not from the start of the file. The slot must already be known to lie in the table.
    const std::size_t at = static_cast<std::size_t>(HeaderOffset(image)) + 12 + 4 * static_cast<std::size_t>(slot);
    return ReadWord(static_cast<const BYTE*>(m_pBuffer) + at);
}

bool CXFT2Image::Validate() const
{
    using U64 = unsigned long long;
    // Reads the bytes directly instead of using Header or GetImageCount, which rely on the flag
    // this result is about to set.
    const BYTE* bytes = static_cast<const BYTE*>(m_pBuffer);
    if (!bytes || m_dwSize < 20) return false;
    const DWORD codeSet = ReadWord(bytes + 12);
    if (codeSet > 1) return false;
    const DWORD count = ReadWord(bytes + 16);
    // Summed in 64 bits: in 32 bits, 4 * 0x40000000 would wrap to 0 and let a huge count pass.
    if (20 + 4 * static_cast<U64>(count) > m_dwSize) return false;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD offset = ReadWord(bytes + 20 + 4 * static_cast<std::size_t>(i));
        if (static_cast<U64>(offset) + sizeof(SXFT2ImageHeader) > m_dwSize) return false;
        SXFT2ImageHeader h;
        std::memcpy(&h, bytes + offset, sizeof h);
        if (h.levels == 0 || h.levels > TEXTURE_MAX_LEVELS || h.multiplier == 0) return false;
        const DWORD desc = codeSet == 0 ? PixelDescFromD3DFormat(static_cast<D3DFORMAT>(h.format))
                                        : PixelDescFromNativeFormat(static_cast<int>(h.format));
        if (desc == 0 || GetPixelBits(desc) == 0) return false;
        const bool palette = IsPaletteImage(h);
        const DWORD slots = OffsetCount(h);
        const U64 tableEnd = static_cast<U64>(offset) + 12 + 4 * static_cast<U64>(slots);
        // Must come before the first use of slot, which reads the table without a check of its
        // own.
        if (tableEnd > m_dwSize) return false;
        auto slot = [&](DWORD s) { return ReadWord(bytes + offset + 12 + 4 * static_cast<std::size_t>(s)); };
        // Every level of every frame.
        const DWORD frames = palette || h.frames == 0 ? 1 : h.frames;
        // Each frame starts levelSlots after the one before, but just its first h.levels slots are
        // checked. GetLevelData keeps to the same slots, so a change to its range must be matched
        // here.
        const DWORD levelSlots = static_cast<DWORD>(h.levels) * h.multiplier;
        for (DWORD f = 0; f < frames; ++f) {
            for (DWORD l = 0; l < h.levels; ++l) {
                const DWORD width = LevelSide(h.width, l);
                const DWORD height = LevelSide(h.height, l);
                U64 size;
                // Same size rule as GetLevelSize, repeated in 64 bits; the two have to stay in
                // step, or callers may read past what was checked.
                if (IsBlockDesc(desc)) {
                    size = static_cast<U64>(width < 4 ? 4 : width) * (height < 4 ? 4 : height) * GetPixelBits(desc) / 8;
                } else {
                    size = (static_cast<U64>(width) * GetPixelBits(desc) + 7) / 8 * height;
                }
                if (static_cast<U64>(offset) + slot(f * levelSlots + l) + size > m_dwSize) return false;
            }
        }
        // Every palette.
        if (palette) {
            // Each step of the code halves the palette: 0 gives 256 entries, 3 gives 32, and a
            // higher code gives none.
            const DWORD entries = h.paletteCode <= 3 ? 256u >> h.paletteCode : 0;
            for (DWORD f = 0; f < h.frames; ++f)
                if (static_cast<U64>(offset) + slot(levelSlots + f) + 4 * static_cast<U64>(entries) > m_dwSize)
                    return false;
        }
    }
    return true;
}

const char* CXFT2Image::GetImageName(DWORD image) const
{
    const SXFT2ImageHeader* header = Header(image);
    if (!header) return "";
    // The name sits right after the last table slot, so its place depends on OffsetCount.
    const std::size_t at = static_cast<std::size_t>(HeaderOffset(image)) + 12 + 4 * std::size_t{OffsetCount(*header)};
    const char* name = static_cast<const char*>(m_pBuffer) + at;
    // A name that does not end inside the file is no name.
    if (at >= m_dwSize || !std::memchr(name, 0, m_dwSize - at)) return "";
    return name;
}

DWORD CXFT2Image::GetLevelCount(DWORD image) const
{
    const SXFT2ImageHeader* h = Header(image);
    return h ? h->levels : 0;
}

DWORD CXFT2Image::GetFrameCount(DWORD image) const
{
    const SXFT2ImageHeader* h = Header(image);
    // Returned as stored, so it can be 0 for an image whose single frame GetLevelData still serves
    // as frame 0.
    return h ? h->frames : 0;
}

DWORD CXFT2Image::GetPixelDesc(DWORD image) const
{
    const SXFT2ImageHeader* h = Header(image);
    if (!h) return 0;
    DWORD format;
    std::memcpy(&format, &h->format, 4);
    switch (GetCodeSet()) {
    case 0: return PixelDescFromD3DFormat(static_cast<D3DFORMAT>(format));
    case 1: return PixelDescFromNativeFormat(static_cast<int>(format));
    default: return 0;
    }
}

// Answers for any image in range, with or without a palette; GetPaletteSize tells whether there
// are entries.
DWORD CXFT2Image::GetPaletteDesc(DWORD image) const { return Header(image) && GetCodeSet() <= 1 ? kPaletteDesc : 0; }

DWORD CXFT2Image::GetWidth(DWORD image, DWORD level) const
{
    const SXFT2ImageHeader* h = Header(image);
    return h ? LevelSide(h->width, level) : 0;
}

DWORD CXFT2Image::GetHeight(DWORD image, DWORD level) const
{
    const SXFT2ImageHeader* h = Header(image);
    return h ? LevelSide(h->height, level) : 0;
}

const BYTE* CXFT2Image::GetLevelData(DWORD image, DWORD level, DWORD frame) const
{
    const SXFT2ImageHeader* h = Header(image);
    if (!h || level >= h->levels) return nullptr;
    const DWORD levelSlots = static_cast<DWORD>(h->levels) * h->multiplier;
    DWORD slot = level;
    // Palette images ignore frame, since their frames share the same indices and differ in palette
    // alone.
    if (!IsPaletteImage(*h)) {
        if (frame >= (h->frames ? h->frames : 1u)) return nullptr;
        slot += frame * levelSlots;
    }
    return static_cast<const BYTE*>(m_pBuffer) + HeaderOffset(image) + TableEntry(image, slot);
}

const BYTE* CXFT2Image::GetPaletteData(DWORD image, DWORD frame) const
{
    const SXFT2ImageHeader* h = Header(image);
    if (!h || !IsPaletteImage(*h) || frame >= h->frames) return nullptr;
    // Palette slots come after all level slots, including those the multiplier adds.
    const DWORD levelSlots = static_cast<DWORD>(h->levels) * h->multiplier;
    return static_cast<const BYTE*>(m_pBuffer) + HeaderOffset(image) + TableEntry(image, levelSlots + frame);
}

DWORD CXFT2Image::GetPaletteSize(DWORD image) const
{
    // Only a palette image has entries: a converted image keeps code 0 but no
    // palette.
    const SXFT2ImageHeader* h = Header(image);
    return h && IsPaletteImage(*h) && h->paletteCode <= 3 ? 256u >> h->paletteCode : 0;
}

int CXFT2Image::CopyPalette(PALETTEENTRY* destination, DWORD image, DWORD frame, DWORD capacity) const
{
    const DWORD entries = GetPaletteSize(image);
    // Capacity counts entries, not bytes. If it is too small nothing is copied, not even part of
    // the palette.
    if (!destination || capacity < entries) return 0;
    const BYTE* source = GetPaletteData(image, frame);
    if (!source) return 0;
    // Code set 1 keeps blue in the first byte and red in the third, so they trade places here.
    // GetPaletteData returns the bytes in file order, without this swap.
    const bool swap = GetCodeSet() == 1;
    for (DWORD e = 0; e < entries; ++e) {
        const BYTE* p = source + std::size_t{4} * e;
        destination[e].peRed = swap ? p[2] : p[0];
        destination[e].peGreen = p[1];
        destination[e].peBlue = swap ? p[0] : p[2];
        destination[e].peFlags = p[3];
    }
    return 1;
}

int CXFT2Image::GetCodeFlag(DWORD image) const
{
    const SXFT2ImageHeader* h = Header(image);
    if (!h || GetCodeSet() != 1) return 0;
    DWORD format;
    std::memcpy(&format, &h->format, 4);
    return IsSwizzledNativeFormat(static_cast<int>(format));
}

D3DFORMAT CXFT2Image::GetD3DFormat(DWORD image) const
{
    // The stored code is used directly, where the base class goes by way of the pixel description.
    const SXFT2ImageHeader* h = Header(image);
    if (!h) return D3DFMT_UNKNOWN;
    DWORD format;
    std::memcpy(&format, &h->format, 4);
    switch (GetCodeSet()) {
    case 0: return static_cast<D3DFORMAT>(format);
    case 1: return D3DFormatFromNativeFormat(static_cast<int>(format));
    default: return D3DFMT_UNKNOWN;
    }
}

int CXFT2Image::GetNativeFormat(DWORD image) const
{
    const SXFT2ImageHeader* h = Header(image);
    if (!h) return -1;
    DWORD format;
    std::memcpy(&format, &h->format, 4);
    switch (GetCodeSet()) {
    case 0: return NativeFormatFromD3DFormat(static_cast<D3DFORMAT>(format), 0);
    // Already a native code, so it is passed on unchanged; -1 marks an image that cannot be
    // answered for.
    case 1: return static_cast<int>(format);
    default: return -1;
    }
}

int IsEngineXFTXFile(const void* buffer, DWORD size)
{
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    if (!bytes || size < 16) return 0;
    // Tests the tag and version, which Validate does not look at, and takes code set 0 only. A
    // match covers the first 16 bytes and says nothing about the offsets behind them.
    return ReadWord(bytes) == TEXTURE_TAG_XFTX && VersionAtLeast(ReadWord(bytes + 4), "0200") &&
                   ReadWord(bytes + 12) == 0
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// MFTF

BYTE* ReadMFTFHeader(IFile& file, bool* truncated)
{
    // Cleared first so that a null result can be told apart: true means the table runs past the
    // end of the file, false means another format or a failed allocation.
    if (truncated) *truncated = false;
    BYTE head[20];
    const DWORD read = file.Read(head, sizeof head);
    if (read != sizeof head || ReadWord(head) != TEXTURE_TAG_MFTF || ReadWord(head + 4) != MakeTag("0100")) {
        // Rewound so that the caller can try the file as another format; the later failures leave
        // the position where it is.
        file.Rewind();
        return nullptr;
    }
    const DWORD count = ReadWord(head + 16);
    // The head plus 16 bytes per entry, so 3 entries make 68 bytes. The 64-bit product cannot wrap
    // for any 32-bit count.
    const unsigned long long bytes = 20 + 16ull * count;
    // A table longer than the file cannot be read in full.
    if (bytes > file.GetSize()) {
        if (truncated) *truncated = true;
        return nullptr;
    }
    BYTE* table = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(bytes)));
    if (!table) return nullptr;
    // The head has already been read from the file, so it is copied in and the rest is read after
    // it. The block then has the file's own layout, which the accessors below index by fixed
    // offsets.
    std::memcpy(table, head, sizeof head);
    const DWORD rest = static_cast<DWORD>(bytes - 20);
    if (rest && file.Read(table + 20, rest) != rest) {
        std::free(table);
        if (truncated) *truncated = true;
        return nullptr;
    }
    return table;
}

void FreeMFTFHeader(BYTE* table) { std::free(table); }

DWORD GetMFTFEntryCount(const BYTE* table) { return table ? ReadWord(table + 16) : 0; }

DWORD GetMFTFReservedWord(const BYTE* table) { return table ? ReadWord(table + 12) : 0; }

SMFTFEntry GetMFTFEntry(const BYTE* table, DWORD index)
{
    // Starts zeroed, so a null table or an index past the end yields an all-zero entry. Entry 2 is
    // copied from byte 20 + 32 = 52.
    SMFTFEntry entry{};
    if (table && index < GetMFTFEntryCount(table))
        std::memcpy(&entry, table + 20 + 16 * static_cast<std::size_t>(index), sizeof entry);
    return entry;
}
