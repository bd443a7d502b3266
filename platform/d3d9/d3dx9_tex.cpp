// Surface loaders of our D3DX: convert a rectangle of pixels from memory or
// from another surface into a surface, scaling with the requested filter.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/d3dx9.h"
#include "d3d9/pixel_format.h"
#include "d3d9/sim_internal.h"

namespace {

using d3d9sim::DecodePixels;
using d3d9sim::EncodePixels;
using d3d9sim::FormatInfo;
using d3d9sim::GetFormatInfo;
using d3d9sim::PixelRect;
using d3d9sim::Rgba8;
using d3d9sim::SampleBilinear;
using d3d9sim::SampleNearest;

// Loads pixels into a surface by decoding them to Rgba8, applying the colour key, scaling and
// encoding them in the destination's format. The two public loaders check their arguments,
// describe source and destination as raw memory and hand over to LoadPixels. Block-compressed
// destinations take extra steps: whole blocks may be reused from an earlier load of the same
// bytes, and partly covered blocks are decoded and merged before they are compressed again.
// Rectangles are half-open, so right and bottom lie one past the last pixel.
bool ValidRect(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= width &&
           static_cast<UINT>(r.bottom) <= height;
}

std::uint8_t* PixelAddress(std::uint8_t* base, const FormatInfo& info, UINT pitch, LONG x, LONG y)
{
    // Block formats are addressed by 4 x 4 blocks: with 8-byte blocks, pixel (8, 4) lies one pitch
    // down and 16 bytes in. Coordinates inside a block give the block's start.
    if (info.blockBytes)
        return base + static_cast<std::size_t>(y / 4) * pitch + static_cast<std::size_t>(x / 4) * info.blockBytes;
    return base + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * (info.bitsPerPixel / 8);
}

// Scales sw x sh pixels to dw x dh with a D3DX filter (its low byte).
std::vector<Rgba8> Resample(const std::vector<Rgba8>& in, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter)
{
    if (sw == dw && sh == dh) return in;
    std::vector<Rgba8> out(static_cast<std::size_t>(dw) * dh, Rgba8{0, 0, 0, 0});
    auto at = [&](UINT x, UINT y) { return in[static_cast<std::size_t>(y) * sw + x]; };
    // The caller has already cut the filter down to its low byte, so plain comparison works even
    // when dither or mirror bits were set.
    if (filter == D3DX_FILTER_NONE) {
        // No scaling: the overlap is copied, the rest is transparent black.
        for (UINT y = 0; y < std::min(sh, dh); ++y)
            for (UINT x = 0; x < std::min(sw, dw); ++x) out[static_cast<std::size_t>(y) * dw + x] = at(x, y);
        return out;
    }
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x) {
            Rgba8 c;
            if (filter == D3DX_FILTER_POINT) {
                c = SampleNearest(in, sw, sh, dw, dh, x, y);
            } else if (dw <= sw && dh <= sh) {
                // Average of the source pixels the destination pixel covers.
                const UINT x0 = static_cast<UINT>(static_cast<std::uint64_t>(x) * sw / dw);
                // At least one source column is taken, which keeps n above zero for the division
                // below.
                const UINT x1 = std::max(x0 + 1, static_cast<UINT>(static_cast<std::uint64_t>(x + 1) * sw / dw));
                const UINT y0 = static_cast<UINT>(static_cast<std::uint64_t>(y) * sh / dh);
                const UINT y1 = std::max(y0 + 1, static_cast<UINT>(static_cast<std::uint64_t>(y + 1) * sh / dh));
                unsigned sum[4] = {0, 0, 0, 0}, n = 0;
                for (UINT sy = y0; sy < y1; ++sy)
                    for (UINT sx = x0; sx < x1; ++sx) {
                        const Rgba8 p = at(sx, sy);
                        sum[0] += p.r;
                        sum[1] += p.g;
                        sum[2] += p.b;
                        sum[3] += p.a;
                        ++n;
                    }
                // Adding n / 2 rounds to the nearest value: a sum of 7 over 2 pixels gives 4
                // rather than 3.
                c = {static_cast<std::uint8_t>((sum[0] + n / 2) / n), static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                     static_cast<std::uint8_t>((sum[2] + n / 2) / n), static_cast<std::uint8_t>((sum[3] + n / 2) / n)};
            } else {
                // Reached when either direction grows, even if the other shrinks.
                c = SampleBilinear(in, sw, sh, dw, dh, x, y);
            }
            out[static_cast<std::size_t>(y) * dw + x] = c;
        }
    return out;
}

// The common path of both loaders. The source rectangle has no upper bound to be checked against
// here, so the caller answers for the memory it covers.
HRESULT LoadPixels(const d3d9sim::internal::SurfaceAccess& dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                   const std::uint8_t* src, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY* srcPalette,
                   const RECT& srcRect, DWORD filter, D3DCOLOR colorKey)
{
    if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    // The low byte selects the filter; the flag bits above it have no effect on the result.
    const DWORD kind = filter & 0xFF;
    if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
    const FormatInfo* si = GetFormatInfo(srcFormat);
    const FormatInfo* di = GetFormatInfo(dest.format);
    if (!si || !di || !si->convertible || !di->convertible) return E_NOTIMPL;
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.left >= srcRect.right || srcRect.top >= srcRect.bottom)
        return D3DERR_INVALIDCALL;
    // A block can only be decoded from its start, so the rectangle must begin on a block boundary.
    // Its right and bottom edges may fall inside a block.
    if (si->blockBytes && ((srcRect.left % 4) || (srcRect.top % 4))) return D3DERR_INVALIDCALL;
    RECT dr{0, 0, static_cast<LONG>(dest.width), static_cast<LONG>(dest.height)};
    if (destRect) dr = *destRect;
    if (!ValidRect(dr, dest.width, dest.height)) return D3DERR_INVALIDCALL;

    const UINT sw = static_cast<UINT>(srcRect.right - srcRect.left);
    const UINT sh = static_cast<UINT>(srcRect.bottom - srcRect.top);
    const UINT dw = static_cast<UINT>(dr.right - dr.left), dh = static_cast<UINT>(dr.bottom - dr.top);
    // Whole blocks compressed from a source of the same size, as it is: the
    // blocks made from the same bytes before are copied, without decoding
    // the source again (a field's ground textures at every entry).
    const bool wholeBlocks = di->blockBytes && (dr.left & 3) == 0 && (dr.top & 3) == 0 &&
                             ((dr.right & 3) == 0 || static_cast<UINT>(dr.right) == dest.width) &&
                             ((dr.bottom & 3) == 0 || static_cast<UINT>(dr.bottom) == dest.height);
    // A colour key or a palette changes the pixels without changing the source bytes, so such
    // loads may not share blocks that are found by those bytes.
    const bool asItIs = wholeBlocks && sw == dw && sh == dh && colorKey == 0 && srcFormat != D3DFMT_P8;
    const PixelRect blockTarget{
        dest.format, PixelAddress(dest.bits, *di, dest.pitch, dr.left, dr.top), dest.pitch, dw, dh, nullptr};
    // Describes the source as bytes per row, pitch and rows. A 10 pixel wide block source has (10
    // + 3) / 4 = 3 blocks in a row.
    const d3d9sim::BlockSource source{
        srcFormat, PixelAddress(const_cast<std::uint8_t*>(src), *si, srcPitch, srcRect.left, srcRect.top),
        si->blockBytes ? static_cast<std::size_t>((sw + 3) / 4) * si->blockBytes
                       : static_cast<std::size_t>(sw) * (si->bitsPerPixel / 8),
        srcPitch, si->blockBytes ? (sh + 3) / 4 : sh};
    if (asItIs && d3d9sim::FindKeptBlocks(blockTarget, source)) return D3D_OK;
    std::vector<Rgba8> pixels;
    PixelRect from{srcFormat, PixelAddress(const_cast<std::uint8_t*>(src), *si, srcPitch, srcRect.left, srcRect.top),
                   srcPitch,  sw,
                   sh,        srcPalette};
    if (!DecodePixels(from, pixels)) return D3DERR_INVALIDCALL;
    // The key is applied before scaling, because filtering would mix key pixels with their
    // neighbours and they would no longer match. A key of zero means no key.
    if (colorKey != 0) {
        const Rgba8 key = d3d9sim::FromD3DColor(colorKey);
        for (Rgba8& p : pixels)
            if (p == key) p = Rgba8{0, 0, 0, 0};
    }
    if (sw != dw || sh != dh) pixels = Resample(pixels, sw, sh, dw, dh, kind);

    if (!di->blockBytes) {
        PixelRect to{dest.format, PixelAddress(dest.bits, *di, dest.pitch, dr.left, dr.top), dest.pitch, dw, dh,
                     destPalette};
        return EncodePixels(to, pixels) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    // Block formats: read back the whole blocks the rectangle touches, put the
    // new pixels in and compress the blocks again.
    const LONG bl = dr.left & ~3L, bt = dr.top & ~3L;
    // The rectangle grows outward to block edges: left 5 and right 10 become 4 and 12. The limit
    // to the surface size matters for surfaces whose sides are no multiple of four.
    const LONG br = std::min<LONG>((dr.right + 3) & ~3L, static_cast<LONG>(dest.width));
    const LONG bb = std::min<LONG>((dr.bottom + 3) & ~3L, static_cast<LONG>(dest.height));
    const UINT bw = static_cast<UINT>(br - bl), bh = static_cast<UINT>(bb - bt);
    PixelRect blocks{dest.format, PixelAddress(dest.bits, *di, dest.pitch, bl, bt), dest.pitch, bw, bh, nullptr};
    // A rectangle that covers its blocks whole leaves nothing of them to keep.
    if (dr.left == bl && dr.top == bt && dr.right == br && dr.bottom == bb) {
        if (!EncodePixels(blocks, pixels)) return D3DERR_INVALIDCALL;
        // Kept only after the encoding succeeded, and under the same conditions as the look-up
        // above.
        if (asItIs) d3d9sim::KeepBlocks(blockTarget, source);
        return D3D_OK;
    }
    std::vector<Rgba8> merged;
    if (!DecodePixels(blocks, merged)) return D3DERR_INVALIDCALL;
    // The offsets move from the rectangle to the enlarged area: with dr.left 5 and bl 4, the first
    // new pixel lands in column 1 and column 0 keeps its old content.
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x)
            merged[static_cast<std::size_t>(y + dr.top - bt) * bw + (x + dr.left - bl)] =
                pixels[static_cast<std::size_t>(y) * dw + x];
    return EncodePixels(blocks, merged) ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE9 destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  LPCVOID srcMemory, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY* srcPalette,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    d3d9sim::internal::SurfaceAccess dest;
    // Plain memory has no size of its own, so the source rectangle is required here, unlike in the
    // surface loader.
    if (!destSurface || !srcMemory || !srcRect || srcPitch == 0 || !d3d9sim::internal::AccessSurface(destSurface, dest))
        return D3DERR_INVALIDCALL;
    return LoadPixels(dest, destPalette, destRect, static_cast<const std::uint8_t*>(srcMemory), srcFormat, srcPitch,
                      srcPalette, *srcRect, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE9 destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, LPDIRECT3DSURFACE9 srcSurface, const PALETTEENTRY* srcPalette,
                                   const RECT* srcRect, DWORD filter, D3DCOLOR colorKey)
{
    d3d9sim::internal::SurfaceAccess dest, src;
    if (!destSurface || !srcSurface || !d3d9sim::internal::AccessSurface(destSurface, dest) ||
        !d3d9sim::internal::AccessSurface(srcSurface, src))
        return D3DERR_INVALIDCALL;
    RECT sr{0, 0, static_cast<LONG>(src.width), static_cast<LONG>(src.height)};
    if (srcRect) sr = *srcRect;
    if (!ValidRect(sr, src.width, src.height)) return D3DERR_INVALIDCALL;
    // Loading a surface onto itself reads the old pixels from a copy; other
    // surfaces are read where they are.
    const std::size_t bytes = static_cast<std::size_t>(src.pitch) * d3d9sim::RowCount(src.format, src.height);
    const std::size_t destBytes = static_cast<std::size_t>(dest.pitch) * d3d9sim::RowCount(dest.format, dest.height);
    // The addresses are compared as integers, since ordering pointers into different blocks is not
    // defined. The ranges are apart when one ends at or before the start of the other.
    const auto from = reinterpret_cast<std::uintptr_t>(src.bits), to = reinterpret_cast<std::uintptr_t>(dest.bits);
    if (from + bytes <= to || to + destBytes <= from)
        return LoadPixels(dest, destPalette, destRect, src.bits, src.format, src.pitch, srcPalette, sr, filter,
                          colorKey);
    std::vector<std::uint8_t> copy(src.bits, src.bits + bytes);
    return LoadPixels(dest, destPalette, destRect, copy.data(), src.format, src.pitch, srcPalette, sr, filter,
                      colorKey);
}
