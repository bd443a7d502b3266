// Pixel conversion through the D3DX surface loaders and StretchRect: known
// pixels of every format the engine uses to known values, DXT blocks
// included.
#include <cstring>

#include "d3d9/d3d9_sim.h"
#include "d3d9/d3dx9.h"
#include "d3d9_fixture.h"
#include "heap_watch.h"

namespace {

using d3d9test::DeviceTest;
using Bytes = std::vector<std::uint8_t>;

// Pushes known pixels through the D3DX surface loaders and StretchRect, then compares what comes
// back byte for byte or as ARGB values. Decoding tests go through Decode, which loads source
// memory into an A8R8G8B8 surface of the same size and reads it with ReadArgb. Encoding tests turn
// the path round: they load ARGB into the target format and either read the raw bytes with Read or
// convert the surface back. The StretchRect tests work on render targets created lockable, because
// their results are read through the same helpers. Surfaces are plain counted pointers, so each
// test releases what it creates.
class PixelConversionTest : public DeviceTest {
protected:
    // The caller owns the returned surface and releases it. A failed creation is only recorded as
    // a test failure, so null can come back. The scratch pool is the default because these
    // surfaces are conversion targets and are not drawn with.
    IDirect3DSurface9* Surface(D3DFORMAT format, UINT w, UINT h, D3DPOOL pool = D3DPOOL_SCRATCH)
    {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(dev_->CreateOffscreenPlainSurface(w, h, format, pool, &s, nullptr), D3D_OK) << format;
        return s;
    }
    // Copies the first `bytesPerRow` bytes of each row, so a caller may ask for less than the full
    // width, as the capture test does when it reads one pixel of a 64-wide target. The surface
    // must be lockable.
    static Bytes Read(IDirect3DSurface9* s, UINT bytesPerRow, UINT rows)
    {
        D3DLOCKED_RECT lr;
        EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        Bytes out;
        for (UINT y = 0; y < rows; ++y) {
            // Rows lie lr.Pitch bytes apart, which may be more than the bytes wanted. Stepping by
            // the pitch and copying only `bytesPerRow` keeps padding out of the result.
            const auto* row = static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch;
            out.insert(out.end(), row, row + bytesPerRow);
        }
        s->UnlockRect();
        return out;
    }
    // Pixels come back row by row, so x, y is at index y * w + x. The copy relies on little-endian
    // order: the bytes 44 33 22 11 become 0x11223344.
    static std::vector<DWORD> ReadArgb(IDirect3DSurface9* s, UINT w, UINT h)
    {
        const Bytes b = Read(s, w * 4, h);
        std::vector<DWORD> out(w * h);
        std::memcpy(out.data(), b.data(), b.size());
        return out;
    }
    // Loads `w` x `h` pixels of `format` into a new A8R8G8B8 surface and returns them.
    std::vector<DWORD> Decode(D3DFORMAT format, const Bytes& src, UINT pitch, UINT w, UINT h,
                              const PALETTEENTRY* palette = nullptr)
    {
        IDirect3DSurface9* s = Surface(D3DFMT_A8R8G8B8, w, h);
        // The source rectangle has the size of the new surface, so with no filter each source
        // pixel lands on the destination pixel of the same position and nothing is blended.
        const RECT r{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
        // `palette` describes the source here; the destination palette is null. The last argument,
        // 0, switches colour keying off, so no decoded pixel is cleared. For DXT data the pitch is
        // the size of one row of blocks, not of one row of pixels.
        EXPECT_EQ(
            D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, src.data(), format, pitch, palette, &r, D3DX_FILTER_NONE, 0),
            D3D_OK)
            << format;
        auto out = ReadArgb(s, w, h);
        s->Release();
        return out;
    }
};

// Each case is a 1 x 1 image, so the pixel's own size serves as its pitch.
TEST_F(PixelConversionTest, EveryFormatDecodesKnownPixels)
{
    PALETTEENTRY palette[256] = {};
    // The fields stand in the order red, green, blue, flags, and the loader takes the flags as
    // alpha. Index 2 must therefore decode to 0x40102030.
    palette[2] = {0x10, 0x20, 0x30, 0x40};
    struct Case {
        D3DFORMAT format;
        Bytes pixel;
        DWORD argb;
    };
    // Pixels are written in memory order, low byte first: {0x34, 0x12} is 0x1234, whose four-bit
    // channels 1, 2, 3, 4 each repeat to give 0x11223344. Narrow channels widen by repeating their
    // top bits, so full scale becomes 0xFF: 5-bit 16 is 10000, then 100, which is 0x84. Formats
    // with an unused X field decode as opaque.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0x11223344},
        {D3DFMT_X8R8G8B8, {0x44, 0x33, 0x22, 0x11}, 0xFF223344},
        {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFFFF0000},
        {D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00},
        {D3DFMT_R5G6B5, {0x10, 0x84}, 0xFF848284},  // 5-bit 16 -> 0x84, 6-bit 32 -> 0x82
        {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 0xFFFF0000},
        {D3DFMT_X1R5G5B5, {0x1F, 0x00}, 0xFF0000FF},
        {D3DFMT_A1R5G5B5, {0xE0, 0x03}, 0x0000FF00},
        {D3DFMT_A1R5G5B5, {0xE0, 0x83}, 0xFF00FF00},
        {D3DFMT_A4R4G4B4, {0x34, 0x12}, 0x11223344},
        {D3DFMT_L8, {0x80}, 0xFF808080},
        {D3DFMT_A8L8, {0x40, 0xC0}, 0xC0404040},
        {D3DFMT_A4L4, {0x3C}, 0x33CCCCCC},
        {D3DFMT_P8, {0x02}, 0x40102030},
    };
    for (const auto& c : cases) {
        // The palette goes along with each format, though only the P8 row's expected value comes
        // from it.
        const auto px = Decode(c.format, c.pixel, static_cast<UINT>(c.pixel.size()), 1, 1, palette);
        EXPECT_EQ(px[0], c.argb) << "format " << c.format;
    }
    // A palette format without a palette is refused.
    IDirect3DSurface9* s = Surface(D3DFMT_A8R8G8B8, 1, 1);
    const RECT r{0, 0, 1, 1};
    const std::uint8_t index = 0;
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, &index, D3DFMT_P8, 1, nullptr, &r, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    s->Release();
}

TEST_F(PixelConversionTest, EveryFormatEncodesKnownPixels)
{
    // 0x80FF8040: alpha 128, red 255, green 128, blue 64; channels round to nearest.
    struct Case {
        D3DFORMAT format;
        Bytes bytes;
    };
    // Expected bytes are again low byte first. For R5G6B5, 255 gives 31, 128 gives 128 * 63 / 255
    // = 31.6, so 32, and 64 gives 7.8, so 8; packed, that is 0xFC08. The unused bits of the X
    // formats are expected set. In A4L4 the luminance 150 becomes 8.8, so 9, beside alpha 8.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x40, 0x80, 0xFF, 0x80}},
        {D3DFMT_X8R8G8B8, {0x40, 0x80, 0xFF, 0xFF}},
        {D3DFMT_R5G6B5, {0x08, 0xFC}},    // 31, 32, 8
        {D3DFMT_X1R5G5B5, {0x08, 0xFE}},  // 1, 31, 16, 8
        {D3DFMT_A1R5G5B5, {0x08, 0xFE}},  // alpha 128 sets the bit
        {D3DFMT_A4R4G4B4, {0x84, 0x8F}},  // 8, 15, 8, 4
        {D3DFMT_L8, {0x96}},              // 0.2125 r + 0.7154 g + 0.0721 b = 150
        {D3DFMT_A8L8, {0x96, 0x80}},
        {D3DFMT_A4L4, {0x89}},
    };
    const DWORD source = 0x80FF8040;
    const RECT r{0, 0, 1, 1};
    for (const auto& c : cases) {
        IDirect3DSurface9* s = Surface(c.format, 1, 1);
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, &source, D3DFMT_A8R8G8B8, 4, nullptr, &r,
                                            D3DX_FILTER_NONE, 0),
                  D3D_OK)
            << c.format;
        // Reading exactly as many bytes as the case lists keeps row padding out of the comparison.
        EXPECT_EQ(Read(s, static_cast<UINT>(c.bytes.size()), 1), c.bytes) << "format " << c.format;
        s->Release();
    }
}

// The palette is passed as the destination's, second argument, and the source has none; the result
// read back is a row of palette indexes.
TEST_F(PixelConversionTest, PaletteTargetsTakeTheNearestEntry)
{
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), 0, 0, 0xFF};
    // Entry 200 leaves the red ramp and becomes the only blue one. Pure blue 255 has no exact
    // match and must settle on it, 5 away, while red 127 matches entry 127 exactly.
    palette[200] = {0, 0, 250, 0xFF};
    IDirect3DSurface9* s = Surface(D3DFMT_P8, 2, 1);
    const DWORD src[2] = {0xFF0000FF, 0xFF7F0000};
    const RECT r{0, 0, 2, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, palette, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(Read(s, 2, 1), (Bytes{200, 127}));
    s->Release();
}

// One compressed block with the decoded pixels worth checking. Pixels not listed are not compared,
// so a case names just those its mode decides.
struct DxtCase {
    const char* name;
    D3DFORMAT format;
    // Eight bytes for DXT1, sixteen for the others, whose first eight hold the alpha. The test
    // takes the source pitch from this size.
    Bytes block;
    std::vector<std::pair<int, DWORD>> pixels;  // index in the 4 x 4 block -> ARGB
};

TEST_F(PixelConversionTest, DxtBlocksDecodeToKnownPixels)
{
    // A colour block is two little-endian R5G6B5 end points, then 2-bit indexes from the lowest
    // bits up: 0xE4 is 11 10 01 00, so pixels 0 to 3 take indexes 0, 1, 2, 3. DXT5 alpha is two
    // end points, then 3-bit indexes: 0x3A gives pixel 0 index 2 and pixel 1 index 7, so with 112
    // and 0 they get 96 (0x60) and 16 (0x10). The premultiplied formats divide colour by alpha:
    // 0x42 * 255 / 0x88 is 123.75, so 0x7C.
    const DxtCase cases[] = {
        // Four colours: red, blue, two thirds red, one third red.
        {"dxt1 four colours",
         D3DFMT_DXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00},
         {{0, 0xFFFF0000}, {1, 0xFF0000FF}, {2, 0xFFAA0055}, {3, 0xFF5500AA}, {4, 0xFFFF0000}}},
        // colour 0 <= colour 1: index 3 is transparent black.
        {"dxt1 transparent",
         D3DFMT_DXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0x03, 0x00, 0x00, 0x00},
         {{0, 0x00000000}, {1, 0xFF0000FF}}},
        // Explicit 4-bit alpha 8 -> 0x88, then 0; colour 5-bit red 8 -> 0x42.
        {"dxt3",
         D3DFMT_DXT3,
         {0x08, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0},
         {{0, 0x88420000}, {1, 0x00420000}}},
        // The same block premultiplied: red 0x42 at alpha 0x88 is 0x7C.
        {"dxt2",
         D3DFMT_DXT2,
         {0x08, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0},
         {{0, 0x887C0000}, {1, 0x00000000}}},
        // Eight alpha values: index 0 and 1 are the end points 255 and 0.
        {"dxt5 eight alphas",
         D3DFMT_DXT5,
         {0xFF, 0x00, 0x08, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0},
         {{0, 0xFF0000FF}, {1, 0x000000FF}}},
        // Six alpha values: index 6 is 0 and index 7 is 255.
        {"dxt5 six alphas",
         D3DFMT_DXT5,
         {0x00, 0xFF, 0x3E, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0},
         {{0, 0x000000FF}, {1, 0xFF0000FF}}},
        // Three-colour mode: index 2 is the midpoint of blue 0x84 and red 0x84.
        {"dxt1 midpoint",
         D3DFMT_DXT1,
         {0x10, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00},
         {{0, 0xFF420042}, {1, 0xFF000084}}},
        // Interpolated alphas, 112 and 0: index 2 is 6/7 of 112, index 7 is 1/7.
        {"dxt5 interpolated eight",
         D3DFMT_DXT5,
         {0x70, 0x00, 0x3A, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0},
         {{0, 0x600000FF}, {1, 0x100000FF}}},
        // 0 and 160: index 2 is 1/5 of 160, index 5 is 4/5.
        {"dxt5 interpolated six",
         D3DFMT_DXT5,
         {0x00, 0xA0, 0x2A, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0},
         {{0, 0x200000FF}, {1, 0x800000FF}}},
        // DXT4 is DXT5 premultiplied: red 0x42 at alpha 0x80 is 0x83; alpha 0 is black.
        {"dxt4",
         D3DFMT_DXT4,
         {0x80, 0x00, 0x08, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0},
         {{0, 0x80830000}, {1, 0x00000000}, {2, 0x80830000}}},
    };
    for (const auto& c : cases) {
        // A 4 x 4 image is a single block, so one row of blocks is exactly the block's bytes.
        const auto px = Decode(c.format, c.block, static_cast<UINT>(c.block.size()), 4, 4);
        for (const auto& [i, argb] : c.pixels) EXPECT_EQ(px[i], argb) << c.name << " pixel " << i;
    }
}

// Loads a one-colour 8 x 8 image, four blocks, into a compressed texture and back. It can demand
// exact equality only because the colours survive compression.
TEST_F(PixelConversionTest, DxtEncodingKeepsRepresentableColours)
{
    struct Case {
        D3DFORMAT format;
        DWORD colour;
    };
    // Channels of 0 or 255 are exact in 5 and 6 bits. Alpha 0x88 is the 4-bit value 8 repeated,
    // which DXT3 stores whole; 0x40 can be a DXT5 alpha end point. The premultiplied formats get
    // alpha 0xFF, where multiplying changes nothing. DXT1 can hold 0x00000000 through its
    // transparent index.
    const Case cases[] = {
        {D3DFMT_DXT1, 0xFF0000FF}, {D3DFMT_DXT1, 0x00000000}, {D3DFMT_DXT2, 0xFFFF0000},
        {D3DFMT_DXT3, 0x88FF0000}, {D3DFMT_DXT4, 0xFF00FF00}, {D3DFMT_DXT5, 0x40FFFFFF},
    };
    for (const auto& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, c.format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        tex->GetSurfaceLevel(0, &level);
        const std::vector<DWORD> src(64, c.colour);
        const RECT r{0, 0, 8, 8};
        // The pitch is 8 pixels of 4 bytes. The default filter cannot alter the image, since all
        // its pixels are equal.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, src.data(), D3DFMT_A8R8G8B8, 32, nullptr, &r,
                                            D3DX_DEFAULT, 0),
                  D3D_OK);
        IDirect3DSurface9* back = Surface(D3DFMT_A8R8G8B8, 8, 8);
        ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        for (DWORD p : ReadArgb(back, 8, 8)) ASSERT_EQ(p, c.colour) << "format " << c.format;
        back->Release();
        level->Release();
        tex->Release();
    }
}

// Images compressed again (a field entered again), large ones and the
// smallest mip levels alike, come from what was compressed before only when
// every pixel is the same.
TEST_F(PixelConversionTest, ImagesCompressedInTurnEachKeepTheirOwnPixels)
{
    // 64 and 8 are whole blocks; 2 and 1 are smaller than the 4 x 4 block that still has to hold
    // them.
    for (const UINT side : {64u, 8u, 2u, 1u}) {
        SCOPED_TRACE(side);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(dev_->CreateTexture(side, side, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        tex->GetSurfaceLevel(0, &level);
        IDirect3DSurface9* back = Surface(D3DFMT_A8R8G8B8, side, side);
        const std::vector<DWORD> red(side * side, 0xFFFF0000);
        // The image's last pixel blue (the whole 1 x 1 image green).
        std::vector<DWORD> marking = red;
        // Only the last pixel differs, so a comparison of images that stopped early would take
        // this one for the red one. Red and blue can both be end points of the last block, so the
        // image still comes back exactly. At side 1 the last pixel is the whole image.
        marking.back() = side == 1 ? 0xFF00FF00 : 0xFF0000FF;
        // The const reference gives &marked the same pointer type as &red; the braced list in the
        // loop below needs one type for all its elements.
        const std::vector<DWORD>& marked = marking;
        const RECT all{0, 0, static_cast<LONG>(side), static_cast<LONG>(side)};
        // Both images go into the same level in turn and each comes twice, so an earlier result
        // reused for the wrong image shows up as a wrong pixel.
        for (const std::vector<DWORD>* image : {&red, &marked, &red, &marked}) {
            ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, image->data(), D3DFMT_A8R8G8B8, side * 4,
                                                nullptr, &all, D3DX_FILTER_NONE, 0),
                      D3D_OK);
            ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                      D3D_OK);
            const auto px = ReadArgb(back, side, side);
            // Checked first because the loop below indexes both by the same counter.
            ASSERT_EQ(px.size(), image->size());
            for (std::size_t i = 0; i < px.size(); ++i)
                ASSERT_EQ(px[i], (*image)[i])
                    << "pixel " << i << (image == &red ? " of the red image" : " of the marked");
        }
        back->Release();
        level->Release();
        tex->Release();
    }
}

// DXT1 stores 16 pixels together, so writing the inner 2 x 2 pixels means the block is made anew,
// and the other twelve must come out as they were.
TEST_F(PixelConversionTest, PartialDxtUpdateKeepsTheRestOfTheBlock)
{
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    tex->GetSurfaceLevel(0, &level);
    const std::vector<DWORD> red(16, 0xFFFF0000), blue(4, 0xFF0000FF);
    // `two` is the source rectangle and `inner` the destination. Both are 2 x 2, so nothing is
    // scaled; `inner` touches no edge of the block. Right and bottom are exclusive, so it covers x
    // and y 1 to 2.
    const RECT all{0, 0, 4, 4}, two{0, 0, 2, 2}, inner{1, 1, 3, 3};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, red.data(), D3DFMT_A8R8G8B8, 16, nullptr, &all,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &inner, blue.data(), D3DFMT_A8R8G8B8, 8, nullptr, &two,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    IDirect3DSurface9* back = Surface(D3DFMT_A8R8G8B8, 4, 4);
    D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0);
    const auto px = ReadArgb(back, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Red and blue can be the block's two end points, so exact colours are expected on
            // both sides of the border.
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(px[y * 4 + x], inside ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
        }
    back->Release();
    level->Release();
    tex->Release();
}

TEST_F(PixelConversionTest, FiltersScaleAndColourKeysClear)
{
    // Black and blue on the top row, green and red below.
    const DWORD src[4] = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};  // 2 x 2
    const RECT r{0, 0, 2, 2};
    IDirect3DSurface9* big = Surface(D3DFMT_A8R8G8B8, 4, 4);
    ASSERT_EQ(
        D3DXLoadSurfaceFromMemory(big, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_NONE, 0),
        D3D_OK);
    auto px = ReadArgb(big, 4, 4);
    // Without a filter the 2 x 2 source keeps its size in the top left corner: index 1 is the blue
    // pixel, index 2 is already beyond the source.
    EXPECT_EQ(px[1], 0xFF0000FFu);
    EXPECT_EQ(px[2], 0u) << "no filter: outside the source is transparent black";
    EXPECT_EQ(px[15], 0u);
    // Point sampling doubles each source pixel to 2 x 2. Index 5 (x 1, y 1) still shows the black
    // pixel, index 2 shows the blue one, which equals the key and is cleared. The key includes
    // alpha, and opaque black does not match it.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(big, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_POINT,
                                        0xFF0000FF),
              D3D_OK);
    px = ReadArgb(big, 4, 4);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[5], 0xFF000000u);
    EXPECT_EQ(px[2], 0u) << "the colour key became transparent black";
    EXPECT_EQ(px[15], 0xFFFF0000u);

    IDirect3DSurface9* one = Surface(D3DFMT_A8R8G8B8, 1, 1);
    // Each colour channel is 255 in one of the four pixels, so the average is 63.75, rounded to
    // 0x40; alpha is 255 in all four.
    ASSERT_EQ(
        D3DXLoadSurfaceFromMemory(one, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_BOX, 0),
        D3D_OK);
    EXPECT_EQ(ReadArgb(one, 1, 1)[0], 0xFF404040u) << "the box average of black, blue, green and red";
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(one, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, nullptr,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL)
        << "the source rectangle is required";
    one->Release();
    big->Release();
}

// The source is two pixels stretched over four, so the outer results show the clamping at the
// edges and the inner two the blend.
TEST_F(PixelConversionTest, LoadersBlendWhenEnlargingWithALinearFilter)
{
    const DWORD src[2] = {0xFF000000, 0xFFFFFFFF};  // 2 x 1
    const RECT r{0, 0, 2, 1};
    IDirect3DSurface9* wide = Surface(D3DFMT_A8R8G8B8, 4, 1);
    ASSERT_EQ(
        D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, src, D3DFMT_A8R8G8B8, 8, nullptr, &r, D3DX_FILTER_LINEAR, 0),
        D3D_OK);
    const auto px = ReadArgb(wide, 4, 1);
    // Destination centres map to (x + 0.5) * 2 / 4 - 0.5, that is -0.25, 0.25, 0.75 and 1.25. The
    // outer two clamp to the end pixels; the inner two give 0.25 * 255 = 63.75, so 0x40, and 0.75
    // * 255 = 191.25, so 0xBF.
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[1] & 0xFF, 0x40u) << "a quarter of the way from black to white";
    EXPECT_EQ(px[2] & 0xFF, 0xBFu);
    EXPECT_EQ(px[3], 0xFFFFFFFFu);
    wide->Release();
}

TEST_F(PixelConversionTest, StretchRectConvertsTheBackBufferForCapture)
{
    // One colour over the whole back buffer means scaling into the target cannot change the
    // result, only the format conversion can.
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* bb = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    struct Case {
        D3DFORMAT format;
        Bytes pixel;
    };
    // Red 0x33, green 0x66 and blue 0x99 round to the nearest step: in R5G6B5 that is 6.2, 25.2
    // and 18.6, so 6, 25, 19, packed as 0x3333. With 5 bits green is 12.4, so 12.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x99, 0x66, 0x33, 0xFF}},
        {D3DFMT_R5G6B5, {0x33, 0x33}},    // 6, 25, 19
        {D3DFMT_X1R5G5B5, {0x93, 0x99}},  // 1, 6, 12, 19
    };
    for (const auto& c : cases) {
        IDirect3DSurface9* rt = nullptr;
        // TRUE makes the target lockable, which Read needs.
        ASSERT_EQ(dev_->CreateRenderTarget(64, 48, c.format, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr), D3D_OK);
        ASSERT_EQ(dev_->StretchRect(bb, nullptr, rt, nullptr, D3DTEXF_NONE), D3D_OK) << c.format;
        EXPECT_EQ(Read(rt, static_cast<UINT>(c.pixel.size()), 1), c.pixel) << "format " << c.format;
        rt->Release();
    }
    // Sources and targets outside the default pool, and overlapping copies, are refused.
    IDirect3DSurface9* sys = Surface(D3DFMT_X8R8G8B8, 64, 48, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(dev_->StretchRect(bb, nullptr, sys, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The rectangles share the square from 5,5 to 10,10 on one surface.
    const RECT a{0, 0, 10, 10}, b{5, 5, 15, 15};
    EXPECT_EQ(dev_->StretchRect(bb, &a, bb, &b, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    sys->Release();
    bb->Release();
}

TEST_F(PixelConversionTest, CopiesOfEveryFrameAskNothingFromTheHeap)
{
    if (!testheap::HeapWatch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    // A part of the back buffer reduced into a small target every frame, as
    // the glare of the sun reads the screen; no command log kept.
    d3d9sim::GetRecorder(dev_)->SetCommandsEnabled(false);
    IDirect3DSurface9* bb = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(16, 12, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &small, nullptr), D3D_OK);
    const RECT part{8, 8, 72, 56};
    // One copy before counting starts, so that anything set up on the first use is not charged to
    // the frames.
    ASSERT_EQ(dev_->StretchRect(bb, &part, small, nullptr, D3DTEXF_NONE), D3D_OK);
    long long asked = 0;
    // A new colour each time, so a copy that left the previous frame in the target would fail the
    // comparison.
    for (const DWORD colour : {0xFF336699u, 0xFF102030u, 0xFFC0FFEEu}) {
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        {
            // The watch lives only in this inner block. ReadArgb and the expected vector below
            // allocate, so they have to stay outside it.
            const testheap::HeapWatch watch;
            ASSERT_EQ(dev_->StretchRect(bb, &part, small, nullptr, D3DTEXF_NONE), D3D_OK);
            asked += watch.Allocations();
        }
        EXPECT_EQ(ReadArgb(small, 16, 12), std::vector<DWORD>(16 * 12, colour));
    }
    EXPECT_EQ(asked, 0);
    small->Release();
    bb->Release();
}

// Fills a two-pixel target with black and white and stretches it to four, once per filter, into
// the same destination.
TEST_F(PixelConversionTest, StretchRectScalesWithItsFilter)
{
    IDirect3DSurface9* src = nullptr;
    IDirect3DSurface9* dst = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(2, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &src, nullptr), D3D_OK);
    ASSERT_EQ(dev_->CreateRenderTarget(4, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &dst, nullptr), D3D_OK);
    const RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
    ASSERT_EQ(dev_->ColorFill(src, &left, 0xFF000000), D3D_OK);
    ASSERT_EQ(dev_->ColorFill(src, &right, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(dev_->StretchRect(src, nullptr, dst, nullptr, D3DTEXF_POINT), D3D_OK);
    // Point sampling repeats each source pixel twice, with no grey between.
    EXPECT_EQ(ReadArgb(dst, 4, 1), (std::vector<DWORD>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
    ASSERT_EQ(dev_->StretchRect(src, nullptr, dst, nullptr, D3DTEXF_LINEAR), D3D_OK);
    // The same values as the D3DX loaders give for this stretch with their linear filter, so both
    // paths must place pixel centres alike.
    const auto px = ReadArgb(dst, 4, 1);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_EQ(px[1] & 0xFF, 0x40u) << "a quarter of the way from black to white";
    EXPECT_EQ(px[2] & 0xFF, 0xBFu);
    EXPECT_EQ(px[3], 0xFFFFFFFFu);
    src->Release();
    dst->Release();
}

}  // namespace
