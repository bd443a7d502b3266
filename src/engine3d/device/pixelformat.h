// Pixel descriptors: one 32-bit word that names a pixel layout (class in the
// low byte, four 6-bit channel widths above it), the mappings between
// descriptors, Direct3D formats and the native format codes of texture
// files, and the per-channel converter between any two layouts with
// channels. Everything here is a pure function and may run on any thread.
#pragma once

#include "d3d9/d3d9.h"
#include "win32/windef.h"

// Descriptor classes.
enum : DWORD {
    PIXEL_CLASS_RGBA = 1,  // red lowest, with alpha
    PIXEL_CLASS_RGBX = 2,  // red lowest, without alpha
    PIXEL_CLASS_BGRA = 3,  // blue lowest, with alpha
    PIXEL_CLASS_BGRX = 4,  // blue lowest, without alpha
    PIXEL_CLASS_PALETTE = 5,
    PIXEL_CLASS_ALPHA = 6,
    PIXEL_CLASS_LUMINANCE = 7,
    PIXEL_CLASS_LUMINANCE_ALPHA = 9,
    PIXEL_CLASS_DXT1 = 128,  // to 132 for DXT5
    PIXEL_CLASS_DXT5 = 132,
};

// Descriptors the engine names.
enum : DWORD {
    PIXEL_DESC_R8G8B8 = 0x00820804,
    PIXEL_DESC_A8R8G8B8 = 0x20820803,
    PIXEL_DESC_X8R8G8B8 = 0x20820804,
    PIXEL_DESC_R5G6B5 = 0x00518504,
    PIXEL_DESC_X1R5G5B5 = 0x04514504,
    PIXEL_DESC_A1R5G5B5 = 0x04514503,
    PIXEL_DESC_A4R4G4B4 = 0x10410403,
    PIXEL_DESC_R3G3B2 = 0x0030C204,
    PIXEL_DESC_A8 = 0x00000806,
    PIXEL_DESC_A8R3G3B2 = 0x2030C203,
    PIXEL_DESC_X4R4G4B4 = 0x10410404,
    PIXEL_DESC_P8 = 0x00000805,
    PIXEL_DESC_L8 = 0x00000807,
    PIXEL_DESC_A8L8 = 0x00020809,
    PIXEL_DESC_A4L4 = 0x00010409,
    PIXEL_DESC_DXT1 = 0x00000480,
    PIXEL_DESC_DXT2 = 0x00000881,
    PIXEL_DESC_DXT3 = 0x00000882,
    PIXEL_DESC_DXT4 = 0x00000883,
    PIXEL_DESC_DXT5 = 0x00000884,
    PIXEL_DESC_A2R10G10B10 = 0x08A28A03,
    PIXEL_DESC_R6G5B5 = 0x00614504,
    PIXEL_DESC_L16 = 0x00001007,
    PIXEL_DESC_A8B8G8R8 = 0x20820801,
};

inline DWORD PixelClass(DWORD desc) { return desc & 0xFF; }
inline DWORD PixelWidth1(DWORD desc) { return (desc >> 8) & 0x3F; }
inline DWORD PixelWidth2(DWORD desc) { return (desc >> 14) & 0x3F; }
inline DWORD PixelWidth3(DWORD desc) { return (desc >> 20) & 0x3F; }
inline DWORD PixelWidth4(DWORD desc) { return (desc >> 26) & 0x3F; }
DWORD GetPixelBits(DWORD desc);
inline DWORD GetPixelBytes(DWORD desc) { return GetPixelBits(desc) / 8; }
// Entries of a palette-index descriptor: 2 to the index width.
DWORD GetPaletteEntryCount(DWORD desc);

// Red, green, blue and alpha widths; 0 (nothing written) for a class
// without channels. Classes 2 and 4 report their unused bits as alpha.
int GetChannelWidths(DWORD desc, DWORD* red, DWORD* green, DWORD* blue, DWORD* alpha);

DWORD PixelDescFromD3DFormat(D3DFORMAT format);
D3DFORMAT D3DFormatFromPixelDesc(DWORD desc);
DWORD PixelDescFromNativeFormat(int code);
D3DFORMAT D3DFormatFromNativeFormat(int code);
int IsSwizzledNativeFormat(int code);
// -1 when the layout has no native code.
int NativeFormatFromD3DFormat(D3DFORMAT format, int swizzled);
int NativeFormatFromPixelDesc(DWORD desc, int swizzled);
int StorageModeFromPixelDesc(DWORD desc);

// How one channel is taken from a source pixel and scaled to the target.
struct SChannelConversion {
    DWORD shift;
    DWORD sourceWidth;
    DWORD targetWidth;  // all ones: the target has no such channel
    DWORD constant;     // nonzero: value is the channel
    DWORD value;
};

// The four records from source to target; 0 when either side has no
// channels (then the records are not usable).
int SetupPixelConversion(DWORD source, DWORD target, SChannelConversion* red, SChannelConversion* green,
                         SChannelConversion* blue, SChannelConversion* alpha);
DWORD ExtractChannel(const SChannelConversion& record, DWORD pixel);
DWORD PackPixel(DWORD target, DWORD red, DWORD green, DWORD blue, DWORD alpha);
void ReadPixelBytes(DWORD* word, const BYTE* bytes, DWORD count);
void WritePixelBytes(BYTE* bytes, DWORD word, DWORD count);

// A prepared conversion of whole pixels.
class CPixelConverter {
public:
    // 0 when the conversion cannot be made.
    int Setup(DWORD source, DWORD target);
    DWORD Convert(DWORD pixel) const;
    // Converts count pixels from source bytes into target bytes.
    void ConvertRow(const BYTE* source, BYTE* target, DWORD count) const;

private:
    DWORD m_target = 0;
    DWORD m_sourceBytes = 0;
    DWORD m_targetBytes = 0;
    SChannelConversion m_red{}, m_green{}, m_blue{}, m_alpha{};
};
