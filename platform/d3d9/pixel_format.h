// Pixel layouts of the surface formats the device stores, and conversion of
// rectangles of pixels to and from 8-bit RGBA. Shared by the device
// (StretchRect, ColorFill, Clear) and the D3DX surface loaders.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/d3d9types.h"

namespace d3d9sim {

struct FormatInfo {
    D3DFORMAT format;
    UINT bitsPerPixel;   // for block formats: bits per pixel of the block average
    UINT blockBytes;     // 8 or 16 for 4 x 4 block formats, 0 otherwise
    bool depth;          // depth-stencil format
    bool convertible;    // DecodePixels / EncodePixels handle it
};

// Null for formats the device does not know.
const FormatInfo* GetFormatInfo(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);
// Bytes of one row of pixels (of blocks for block formats).
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of the memory image: height, or block rows for block formats.
UINT RowCount(D3DFORMAT format, UINT height);

struct Rgba8 {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba8&) const = default;
};

// A rectangle of pixels in memory. For block formats, `bits` is the first
// block and width/height are multiples of 4 (or the full size of a smaller
// surface).
struct PixelRect {
    D3DFORMAT format;
    std::uint8_t* bits;
    UINT pitch;
    UINT width;
    UINT height;
    const PALETTEENTRY* palette;  // 256 entries for D3DFMT_P8
};

// Reads width x height pixels into `out` (row by row). False for a format
// that cannot be converted or a palette format without a palette.
bool DecodePixels(const PixelRect& source, std::vector<Rgba8>& out);
// Writes width x height pixels from `in`. False as above.
bool EncodePixels(const PixelRect& target, const std::vector<Rgba8>& in);

// One colour in 8-bit RGBA from a D3DCOLOR and back.
Rgba8 FromD3DColor(D3DCOLOR color);
D3DCOLOR ToD3DColor(Rgba8 c);

}  // namespace d3d9sim
