// Fuzz target: pixel data of any format, size, pitch and rectangle through
// the D3DX surface loaders (the path texture files take into textures).
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "d3d9/d3dx9.h"
#include "d3d9/pixel_format.h"

namespace {

// Each input picks a pair of formats, sizes, rectangles, a filter and a colour key from its first
// 12 bytes, and the bytes after them serve as both palette and pixels. Those pixels are loaded
// from memory into a scratch surface, which is then loaded into a second surface of another shape.
// One device, made on first use, serves all inputs of the process. The last two table entries can
// be sources but not destinations, so the order matters.
const D3DFORMAT kFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                              D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,     D3DFMT_P8,     D3DFMT_L8,
                              D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_DXT1,   D3DFMT_DXT2,   D3DFMT_DXT3,
                              D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_D16,    D3DFMT_UNKNOWN};

IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* device = [] {
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(1));
        IDirect3DDevice9* dev = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, 0x44, &pp, &dev);
        // The device holds its own reference to its parent, so this one can go.
        d3d->Release();
        return dev;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12) return 0;
    const std::size_t formatCount = sizeof kFormats / sizeof kFormats[0];
    const D3DFORMAT srcFormat = kFormats[data[0] % formatCount];
    // With 19 entries the index runs from 0 to 16, which leaves out D16 as well as UNKNOWN.
    const D3DFORMAT dstFormat = kFormats[data[1] % (formatCount - 2)];  // a surface needs a known format
    const UINT sw = 1 + data[2] % 24, sh = 1 + data[3] % 24;
    const UINT dw = 1 + data[4] % 24, dh = 1 + data[5] % 24;
    // 0x4B, for example, gives filter 3 plus dither, and its 0x40 bit also turns on the opaque
    // black colour key below.
    const DWORD filter = (data[6] & 0x80) ? D3DX_DEFAULT : ((data[6] & 7) | ((data[6] & 8) ? D3DX_FILTER_DITHER : 0));
    // Never empty, but may reach past sw: bytes 7 and 9 of 10 and 30 give left 2 and right 9.
    const RECT srcRect{data[7] % 8, data[8] % 8, static_cast<LONG>(data[7] % 8 + 1 + data[9] % 24),
                       static_cast<LONG>(data[8] % 8 + 1 + data[10] % 24)};
    const RECT dstRect{0, 0, static_cast<LONG>(1 + data[11] % dw), static_cast<LONG>(dh)};
    const D3DCOLOR colorKey = (data[6] & 0x40) ? 0xFF000000 : 0;
    data += 12;
    size -= 12;

    PALETTEENTRY palette[256] = {};
    // data is not advanced afterwards, so the pixels start with these same bytes; a short input
    // leaves the remaining entries zero.
    const std::size_t paletteBytes = std::min<std::size_t>(size, sizeof palette);
    std::memcpy(palette, data, paletteBytes);

    // The caller of the loader owns memory for the whole source rectangle.
    const UINT rowsNeeded = static_cast<UINT>(srcRect.bottom);
    // With sw 5 and right 9, rows are 9 pixels wide, so the rectangle stays inside the buffer.
    const UINT colsNeeded = std::max<UINT>(sw, static_cast<UINT>(srcRect.right));
    UINT pitch = std::max(1u, d3d9sim::RowPitch(srcFormat, colsNeeded));
    std::vector<std::uint8_t> src(static_cast<std::size_t>(pitch) *
                                  std::max(1u, d3d9sim::RowCount(srcFormat, rowsNeeded)));
    if (!src.empty()) std::memcpy(src.data(), data, std::min(size, src.size()));
    (void)sh;

    IDirect3DDevice9* dev = Device();
    IDirect3DSurface9* dst = nullptr;
    if (FAILED(dev->CreateOffscreenPlainSurface(dw, dh, dstFormat, D3DPOOL_SCRATCH, &dst, nullptr))) return 0;
    D3DXLoadSurfaceFromMemory(dst, palette, &dstRect, src.data(), srcFormat, pitch, palette, &srcRect, filter,
                              colorKey);
    IDirect3DSurface9* copy = nullptr;
    // Width and height are swapped, so the second load usually has to rescale.
    if (SUCCEEDED(dev->CreateOffscreenPlainSurface(dh, dw, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &copy, nullptr))) {
        D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, dst, palette, &dstRect, filter, 0);
        copy->Release();
    }
    dst->Release();
    return 0;
}
