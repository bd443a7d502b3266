// Pixel layouts of the surface formats the device stores, and conversion of
// rectangles of pixels to and from 8-bit RGBA. Shared by the device
// (StretchRect, ColorFill, Clear) and the D3DX surface loaders.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "d3d9/d3d9types.h"

namespace d3d9sim {

struct FormatInfo {
    D3DFORMAT format;
    UINT bitsPerPixel;  // for block formats: bits per pixel of the block average
    UINT blockBytes;    // 8 or 16 for 4 x 4 block formats, 0 otherwise
    bool depth;         // depth-stencil format
    bool convertible;   // DecodePixels / EncodePixels handle it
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
bool EncodePixels(const PixelRect& target, std::span<const Rgba8> in);

// Compressed blocks are kept with the source they were made from, so that
// compressing the same source again copies them. A source: rows of
// `rowBytes` bytes `pitch` apart, pixels of `format` (D3DFMT_UNKNOWN for
// decoded pixels, Rgba8).
struct BlockSource {
    D3DFORMAT format;
    const std::uint8_t* bits;
    std::size_t rowBytes;
    std::size_t pitch;
    std::size_t rows;
};
// For a target of a block format: its blocks from those kept for the same
// source, size and format; false when none are kept.
bool FindKeptBlocks(const PixelRect& target, const BlockSource& source);
// Keeps the target's blocks as made from the source.
void KeepBlocks(const PixelRect& target, const BlockSource& source);

// Samples of an image of sw x sh pixels (row by row) for the pixel (x, y) of
// its scaling to dw x dh: the nearest pixel, and the bilinear blend of the
// four pixels around the destination pixel's centre.
inline Rgba8 SampleNearest(const std::vector<Rgba8>& in, UINT sw, UINT sh, UINT dw, UINT dh, UINT x, UINT y)
{
    const UINT px = static_cast<UINT>((2ull * x + 1) * sw / (2ull * dw));
    const UINT py = static_cast<UINT>((2ull * y + 1) * sh / (2ull * dh));
    return in[static_cast<std::size_t>(py) * sw + px];
}
inline Rgba8 SampleBilinear(const std::vector<Rgba8>& in, UINT sw, UINT sh, UINT dw, UINT dh, UINT x, UINT y)
{
    const float fx = std::max(0.0f, (x + 0.5f) * sw / dw - 0.5f);
    const float fy = std::max(0.0f, (y + 0.5f) * sh / dh - 0.5f);
    const UINT x0 = std::min(static_cast<UINT>(fx), sw - 1), y0 = std::min(static_cast<UINT>(fy), sh - 1);
    const UINT x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    const float tx = fx - x0, ty = fy - y0;
    auto at = [&](UINT px, UINT py) { return in[static_cast<std::size_t>(py) * sw + px]; };
    auto mix = [&](std::uint8_t Rgba8::*ch) {
        const float top = at(x0, y0).*ch * (1 - tx) + at(x1, y0).*ch * tx;
        const float bottom = at(x0, y1).*ch * (1 - tx) + at(x1, y1).*ch * tx;
        return static_cast<std::uint8_t>(top * (1 - ty) + bottom * ty + 0.5f);
    };
    return {mix(&Rgba8::r), mix(&Rgba8::g), mix(&Rgba8::b), mix(&Rgba8::a)};
}

// One colour in 8-bit RGBA from a D3DCOLOR and back.
Rgba8 FromD3DColor(D3DCOLOR color);
D3DCOLOR ToD3DColor(Rgba8 c);

}  // namespace d3d9sim
