/*
 * Translates pixel descriptors, Direct3D formats and native codes into each other by scanning
 * small constant tables, where a miss gives 0, D3DFMT_UNKNOWN or -1. The second half converts
 * pixels: SetupPixelConversion turns two descriptors into four channel records, ExtractChannel
 * cuts and scales one channel by its record, and PackPixel joins the four results in the target
 * layout. CPixelConverter keeps the records between calls, so Setup has to succeed before Convert
 * or ConvertRow gives useful pixels.
 */
#include "engine3d/device/pixelformat.h"

namespace {

struct FormatRow {
    D3DFORMAT format;
    DWORD desc;
    bool reverse;  // the descriptor maps back to the format
};

// Format 31 (A2B10G10R10) keeps red in its lowest ten bits, so it pairs with
// the red-lowest class.
constexpr DWORD kDescA2B10G10R10 = 0x08A28A01;

// Both directions scan from the top and stop at the first match. A4L4 is one-way: the format gives
// a descriptor, but that descriptor gives D3DFMT_UNKNOWN.
const FormatRow kFormats[] = {
    {D3DFMT_R8G8B8, PIXEL_DESC_R8G8B8, true},
    {D3DFMT_A8R8G8B8, PIXEL_DESC_A8R8G8B8, true},
    {D3DFMT_X8R8G8B8, PIXEL_DESC_X8R8G8B8, true},
    {D3DFMT_R5G6B5, PIXEL_DESC_R5G6B5, true},
    {D3DFMT_X1R5G5B5, PIXEL_DESC_X1R5G5B5, true},
    {D3DFMT_A1R5G5B5, PIXEL_DESC_A1R5G5B5, true},
    {D3DFMT_A4R4G4B4, PIXEL_DESC_A4R4G4B4, true},
    {D3DFMT_R3G3B2, PIXEL_DESC_R3G3B2, true},
    {D3DFMT_A8, PIXEL_DESC_A8, true},
    {D3DFMT_A8R3G3B2, PIXEL_DESC_A8R3G3B2, true},
    {D3DFMT_X4R4G4B4, PIXEL_DESC_X4R4G4B4, true},
    {D3DFMT_A2B10G10R10, kDescA2B10G10R10, true},
    {D3DFMT_P8, PIXEL_DESC_P8, true},
    {D3DFMT_L8, PIXEL_DESC_L8, true},
    {D3DFMT_A8L8, PIXEL_DESC_A8L8, true},
    {D3DFMT_A4L4, PIXEL_DESC_A4L4, false},
    {D3DFMT_DXT1, PIXEL_DESC_DXT1, true},
    {D3DFMT_DXT2, PIXEL_DESC_DXT2, true},
    {D3DFMT_DXT3, PIXEL_DESC_DXT3, true},
    {D3DFMT_DXT4, PIXEL_DESC_DXT4, true},
    {D3DFMT_DXT5, PIXEL_DESC_DXT5, true},
};

bool IsBlockClass(DWORD cls) { return cls >= PIXEL_CLASS_DXT1 && cls <= PIXEL_CLASS_DXT5; }

// Descriptors are matched whole, block-compressed ones on their class.
bool SameDesc(DWORD a, DWORD b) { return IsBlockClass(PixelClass(a)) ? PixelClass(a) == PixelClass(b) : a == b; }

struct NativeRow {
    int code;
    DWORD desc;
    D3DFORMAT format;
    int swizzled;
};

// The descriptor and format columns are independent answers for one code. Code 14 gives the DXT2
// descriptor but D3DFMT_DXT3, so going through the descriptor does not lead to the same format as
// asking directly.
const NativeRow kNative[] = {
    {0, PIXEL_DESC_L8, D3DFMT_L8, 1},
    {2, PIXEL_DESC_A1R5G5B5, D3DFMT_A1R5G5B5, 1},
    {3, PIXEL_DESC_X1R5G5B5, D3DFMT_X1R5G5B5, 1},
    {4, PIXEL_DESC_A4R4G4B4, D3DFMT_A4R4G4B4, 1},
    {5, PIXEL_DESC_R5G6B5, D3DFMT_R5G6B5, 1},
    {6, PIXEL_DESC_A8R8G8B8, D3DFMT_A8R8G8B8, 1},
    {7, PIXEL_DESC_X8R8G8B8, D3DFMT_X8R8G8B8, 1},
    {11, PIXEL_DESC_P8, D3DFMT_P8, 1},
    {12, PIXEL_DESC_DXT1, D3DFMT_DXT1, 0},
    {14, PIXEL_DESC_DXT2, D3DFMT_DXT3, 0},
    {15, PIXEL_DESC_DXT4, D3DFMT_DXT5, 0},
    {16, PIXEL_DESC_A1R5G5B5, D3DFMT_A1R5G5B5, 0},
    {17, PIXEL_DESC_R5G6B5, D3DFMT_R5G6B5, 0},
    {18, PIXEL_DESC_A8R8G8B8, D3DFMT_A8R8G8B8, 0},
    {19, PIXEL_DESC_L8, D3DFMT_L8, 0},
    {25, 0, D3DFMT_A8, 1},
    {26, PIXEL_DESC_A8L8, D3DFMT_A8L8, 1},
    {28, PIXEL_DESC_X1R5G5B5, D3DFMT_X1R5G5B5, 0},
    {29, PIXEL_DESC_A4R4G4B4, D3DFMT_A4R4G4B4, 0},
    {30, PIXEL_DESC_X8R8G8B8, D3DFMT_X8R8G8B8, 0},
    {31, 0, D3DFMT_A8, 0},
    {32, PIXEL_DESC_A8L8, D3DFMT_A8L8, 0},
    {39, PIXEL_DESC_R6G5B5, D3DFMT_UNKNOWN, 1},
    {42, 0, D3DFMT_UNKNOWN, 1},
    {44, 0, D3DFMT_UNKNOWN, 1},
    {50, PIXEL_DESC_L16, D3DFMT_UNKNOWN, 0},
    {51, 0, D3DFMT_UNKNOWN, 1},
    {53, PIXEL_DESC_L16, D3DFMT_UNKNOWN, 0},
    {55, PIXEL_DESC_R6G5B5, D3DFMT_UNKNOWN, 0},
    {58, PIXEL_DESC_A8B8G8R8, D3DFMT_UNKNOWN, 0},
    {63, PIXEL_DESC_A8B8G8R8, D3DFMT_UNKNOWN, 0},
};

// Null means the code has no row; the three lookups built on this turn it into 0 or
// D3DFMT_UNKNOWN.
const NativeRow* FindNative(int code)
{
    for (const NativeRow& r : kNative)
        if (r.code == code) return &r;
    return nullptr;
}

struct IntoNative {
    D3DFORMAT format;
    int swizzled;
    int linear;
};

// -1 marks a layout without a code: P8 has no linear one and the DXT formats no swizzled one. DXT2
// and DXT3 share code 14, so DXT2 comes back from it as DXT3.
const IntoNative kIntoNative[] = {
    {D3DFMT_A8R8G8B8, 6, 18}, {D3DFMT_X8R8G8B8, 7, 30}, {D3DFMT_R5G6B5, 5, 17}, {D3DFMT_X1R5G5B5, 3, 28},
    {D3DFMT_A1R5G5B5, 2, 16}, {D3DFMT_A4R4G4B4, 4, 29}, {D3DFMT_A8, 25, 31},    {D3DFMT_P8, 11, -1},
    {D3DFMT_DXT1, -1, 12},    {D3DFMT_DXT2, -1, 14},    {D3DFMT_DXT3, -1, 14},  {D3DFMT_DXT4, -1, 15},
    {D3DFMT_DXT5, -1, 15},
};

struct DescIntoNative {
    DWORD desc;
    int swizzled;
    int linear;
};

// Rows are matched with SameDesc, so a block-compressed descriptor finds its row by class even
// when its width bits differ.
const DescIntoNative kDescIntoNative[] = {
    {PIXEL_DESC_A8B8G8R8, 58, -1}, {PIXEL_DESC_A8R8G8B8, 6, 18}, {PIXEL_DESC_X8R8G8B8, 7, 30},
    {PIXEL_DESC_A1R5G5B5, 2, 16},  {PIXEL_DESC_X1R5G5B5, 3, 28}, {PIXEL_DESC_A4R4G4B4, 4, 29},
    {PIXEL_DESC_R5G6B5, 5, 17},    {PIXEL_DESC_R6G5B5, 39, 55},  {PIXEL_DESC_P8, 11, -1},
    {PIXEL_DESC_A8, 25, 31},       {PIXEL_DESC_L8, 0, 19},       {PIXEL_DESC_A8L8, 26, 32},
    {PIXEL_DESC_DXT1, -1, 12},     {PIXEL_DESC_DXT2, -1, 14},    {PIXEL_DESC_DXT3, -1, 14},
    {PIXEL_DESC_DXT4, -1, 15},     {PIXEL_DESC_DXT5, -1, 15},
};

// Target width of a record that the source did not fill. ExtractChannel returns before using it,
// because such a record has source width 0 or a constant.
constexpr DWORD kNoChannel = 0xFFFFFFFFu;

// A shift by 32 is undefined in C++, hence the separate case. Mask(5) is 31.
DWORD Mask(DWORD width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

}  // namespace

// Unused bits count too: X8R8G8B8 gives 8+8+8+8 = 32. DXT1 gives 4, which GetPixelBytes rounds
// down to 0.
DWORD GetPixelBits(DWORD desc) { return PixelWidth1(desc) + PixelWidth2(desc) + PixelWidth3(desc) + PixelWidth4(desc); }

// Masking with 31 keeps the shift defined for any 6-bit width; P8 gives 1 << 8 = 256.
DWORD GetPaletteEntryCount(DWORD desc) { return 1u << (PixelWidth1(desc) & 31); }

// Width 1 belongs to the lowest bits, so red and blue trade places between the RGB and BGR
// classes. R5G6B5 has widths 5, 6, 5 and reports green 6. Null outputs are skipped.
int GetChannelWidths(DWORD desc, DWORD* red, DWORD* green, DWORD* blue, DWORD* alpha)
{
    const DWORD w1 = PixelWidth1(desc), w2 = PixelWidth2(desc), w3 = PixelWidth3(desc), w4 = PixelWidth4(desc);
    DWORD r = 0, g = 0, b = 0, a = 0;
    switch (PixelClass(desc)) {
    case PIXEL_CLASS_RGBA:
    case PIXEL_CLASS_RGBX: r = w1, g = w2, b = w3, a = w4; break;
    case PIXEL_CLASS_BGRA:
    case PIXEL_CLASS_BGRX: r = w3, g = w2, b = w1, a = w4; break;
    case PIXEL_CLASS_ALPHA: a = w1; break;
    // One field stands for three colours, so red, green and blue report the same width.
    case PIXEL_CLASS_LUMINANCE: r = g = b = w1; break;
    case PIXEL_CLASS_LUMINANCE_ALPHA: r = g = b = w1, a = w2; break;
    default: return 0;
    }
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
    if (alpha) *alpha = a;
    return 1;
}

// The 0 for an unlisted format has no valid class, so GetChannelWidths and SetupPixelConversion
// refuse it.
DWORD PixelDescFromD3DFormat(D3DFORMAT format)
{
    for (const FormatRow& r : kFormats)
        if (r.format == format) return r.desc;
    return 0;
}

D3DFORMAT D3DFormatFromPixelDesc(DWORD desc)
{
    for (const FormatRow& r : kFormats)
        if (r.reverse && SameDesc(r.desc, desc)) return r.format;
    return D3DFMT_UNKNOWN;
}

// 0 comes back for an unknown code and also for listed codes without a descriptor, such as 25,
// which still has a Direct3D format.
DWORD PixelDescFromNativeFormat(int code)
{
    const NativeRow* r = FindNative(code);
    return r ? r->desc : 0;
}

D3DFORMAT D3DFormatFromNativeFormat(int code)
{
    const NativeRow* r = FindNative(code);
    return r ? r->format : D3DFMT_UNKNOWN;
}

int IsSwizzledNativeFormat(int code)
{
    const NativeRow* r = FindNative(code);
    return r ? r->swizzled : 0;
}

int NativeFormatFromD3DFormat(D3DFORMAT format, int swizzled)
{
    for (const IntoNative& r : kIntoNative)
        if (r.format == format) return swizzled ? r.swizzled : r.linear;
    return -1;
}

int NativeFormatFromPixelDesc(DWORD desc, int swizzled)
{
    for (const DescIntoNative& r : kDescIntoNative)
        if (SameDesc(r.desc, desc)) return swizzled ? r.swizzled : r.linear;
    return -1;
}

// The three red-lowest layouts (widths 8-8-8-8, 8-8-8-0 and 5-5-5-1) must match in every bit;
// palettes are told apart by index width.
int StorageModeFromPixelDesc(DWORD desc)
{
    switch (desc) {
    case 0x20820801: return 0;
    case 0x00820802: return 1;
    case 0x04514501: return 2;
    default: break;
    }
    if (PixelClass(desc) == PIXEL_CLASS_PALETTE && PixelWidth2(desc) == 0 && PixelWidth3(desc) == 0 &&
        PixelWidth4(desc) == 0) {
        if (PixelWidth1(desc) == 8) return 19;
        if (PixelWidth1(desc) == 4) return 20;
    }
    return -1;
}

// Shifts are running sums of the widths below a channel: A4R4G4B4 to A8R8G8B8 gives red shift 8,
// source width 4, target width 8. Alpha is probed with an all-ones pixel to see whether the source
// can supply it. Outputs are written on success alone, and null ones are skipped.
int SetupPixelConversion(DWORD source, DWORD target, SChannelConversion* red, SChannelConversion* green,
                         SChannelConversion* blue, SChannelConversion* alpha)
{
    DWORD tr = 0, tg = 0, tb = 0, ta = 0;
    // A target without channel widths has nothing to convert into.
    if (!GetChannelWidths(target, &tr, &tg, &tb, &ta)) return 0;
    const DWORD w1 = PixelWidth1(source), w2 = PixelWidth2(source), w3 = PixelWidth3(source), w4 = PixelWidth4(source);
    const SChannelConversion none{0, 0, kNoChannel, 0, 0};
    SChannelConversion r = none, g = none, b = none, a = none;
    switch (PixelClass(source)) {
    // Only alpha differs between the two classes, so this case sets it and falls through to the
    // shared colours.
    case PIXEL_CLASS_RGBA: a = {w1 + w2 + w3, w4, ta, 0, 0}; [[fallthrough]];
    case PIXEL_CLASS_RGBX:
        r = {0, w1, tr, 0, 0};
        g = {w1, w2, tg, 0, 0};
        b = {w1 + w2, w3, tb, 0, 0};
        break;
    case PIXEL_CLASS_BGRA: a = {w1 + w2 + w3, w4, ta, 0, 0}; [[fallthrough]];
    case PIXEL_CLASS_BGRX:
        r = {w1 + w2, w3, tr, 0, 0};
        g = {w1, w2, tg, 0, 0};
        b = {0, w1, tb, 0, 0};
        break;
    case PIXEL_CLASS_ALPHA: a = {0, w1, ta, 0, 0}; break;
    case PIXEL_CLASS_LUMINANCE_ALPHA: a = {w1, w2, ta, 0, 0}; [[fallthrough]];
    case PIXEL_CLASS_LUMINANCE:
        r = {0, w1, tr, 0, 0};
        g = {0, w1, tg, 0, 0};
        b = {0, w1, tb, 0, 0};
        break;
    default: return 0;
    }
    // A source without alpha gives opaque pixels.
    if (ExtractChannel(a, 0xFFFFFFFFu) == 0 && ta != 0) a = {0, 0, kNoChannel, 1, Mask(ta)};
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = b;
    if (alpha) *alpha = a;
    return 1;
}

// Narrowing keeps the channel's top bits; widening shifts them up and fills the gap from the
// value's own top bits.
DWORD ExtractChannel(const SChannelConversion& record, DWORD pixel)
{
    if (record.constant) return record.value;
    const DWORD s = record.sourceWidth, t = record.targetWidth;
    if (s == 0) return 0;
    if (t < s) {
        // From 8 bits to 5 the shift grows by 3, so 255 becomes 31.
        const DWORD shift = record.shift + s - t;
        return shift >= 32 ? 0 : (pixel >> shift) & Mask(t);
    }
    if (record.shift >= 32 || t >= 32) return 0;
    const DWORD v = ((pixel >> record.shift) & Mask(s)) << (t - s);
    // From 5 bits to 8, 31 becomes 248, and adding 248 >> 5 = 7 gives 255; a plain shift would
    // never reach full white. With equal widths the added part is 0.
    return v + (v >> s);
}

// Channel values are added without masking, so each must already fit its target width, as
// ExtractChannel's results do.
DWORD PackPixel(DWORD target, DWORD red, DWORD green, DWORD blue, DWORD alpha)
{
    const DWORD w1 = PixelWidth1(target), w2 = PixelWidth2(target), w3 = PixelWidth3(target);
    auto shl = [](DWORD v, DWORD n) { return n >= 32 ? 0u : v << n; };
    // The weights add up to 1000, so a grey keeps its value, while pure green 255 gives 149. The
    // sum is 64-bit so that wide channels do not overflow.
    const DWORD luminance = static_cast<DWORD>((299ull * red + 587ull * green + 114ull * blue) / 1000);
    switch (PixelClass(target)) {
    case PIXEL_CLASS_RGBA:
    case PIXEL_CLASS_RGBX: return red + shl(green, w1) + shl(blue, w1 + w2) + shl(alpha, w1 + w2 + w3);
    case PIXEL_CLASS_BGRA:
    case PIXEL_CLASS_BGRX: return blue + shl(green, w1) + shl(red, w1 + w2) + shl(alpha, w1 + w2 + w3);
    case PIXEL_CLASS_ALPHA: return alpha;
    case PIXEL_CLASS_LUMINANCE: return luminance;
    case PIXEL_CLASS_LUMINANCE_ALPHA: return luminance + shl(alpha, w1);
    default: return 0;
    }
}

// The first byte is the lowest, whatever the machine's byte order. A count outside 1 to 4 leaves
// the word untouched, so callers set it beforehand.
void ReadPixelBytes(DWORD* word, const BYTE* bytes, DWORD count)
{
    if (count < 1 || count > 4) return;
    DWORD v = 0;
    for (DWORD i = 0; i < count; ++i) v |= static_cast<DWORD>(bytes[i]) << (8 * i);
    *word = v;
}

void WritePixelBytes(BYTE* bytes, DWORD word, DWORD count)
{
    if (count < 1 || count > 4) return;
    for (DWORD i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(word >> (8 * i));
}

// The records are written only on success, so a failed call leaves the previous conversion
// working.
int CPixelConverter::Setup(DWORD source, DWORD target)
{
    if (!SetupPixelConversion(source, target, &m_red, &m_green, &m_blue, &m_alpha)) return 0;
    m_target = target;
    m_sourceBytes = GetPixelBytes(source);
    m_targetBytes = GetPixelBytes(target);
    return 1;
}

// Before any successful Setup the target is 0, which PackPixel answers with 0.
DWORD CPixelConverter::Convert(DWORD pixel) const
{
    return PackPixel(m_target, ExtractChannel(m_red, pixel), ExtractChannel(m_green, pixel),
                     ExtractChannel(m_blue, pixel), ExtractChannel(m_alpha, pixel));
}

// Pixels are packed without padding. Source and target may be the same buffer when target pixels
// are no larger, since each pixel is read before the write reaches it.
void CPixelConverter::ConvertRow(const BYTE* source, BYTE* target, DWORD count) const
{
    for (DWORD i = 0; i < count; ++i) {
        DWORD pixel = 0;
        ReadPixelBytes(&pixel, source, m_sourceBytes);
        WritePixelBytes(target, Convert(pixel), m_targetBytes);
        source += m_sourceBytes;
        target += m_targetBytes;
    }
}
