// The OpenGL 4.5 backend of the Direct3D 9 device.
//
// Why 4.5 core: glClipControl (core since 4.5) gives Direct3D's clip-space
// depth range 0..1 and an upper-left window origin, so surfaces keep
// Direct3D's row order in memory (no flips on upload or read-back) and the
// viewport and scissor take Direct3D's rectangles as they are; direct state
// access keeps the per-draw binding work small. Mesa's llvmpipe offers 4.5,
// so headless machines render the same way as desktops.
//
// Every surface and texture level keeps its memory in the device; the
// backend holds a GL copy, uploads it when the memory changed and reads it
// back when the device is about to read memory that was rendered into.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "d3d9/backend.h"
#include "d3d9/gl/ff_program.h"
#include "d3d9/gl/gl_context.h"
#include "d3d9/gl/shader_program.h"
#include "d3d9/pixel_format.h"
#include "d3d9/shader_code.h"
#include "d3d9/sim_internal.h"
#include "win32/runlog.h"

namespace d3d9sim::internal {
namespace {

using gl::FfKey;
using gl::FfPixelUniforms;
using gl::FfUniforms;

// Direct3D 9 hands over float render states, such as the fog start or the depth bias, as the bits
// of a DWORD. Copying the bytes keeps those bits, where a cast would convert the integer:
// 0x3F800000 comes out as 1.0, not as 1065353216.
float F(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A D3DCOLOR is 0xAARRGGBB, while `out` runs red, green, blue, alpha. 0x80FF0000 gives {1, 0, 0,
// 0.502}, the last being the alpha byte 128 over 255.
void ColorOf(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// The float form is copied without clamping, so light and material colours above 1 or below 0
// reach the programs as they were set.
void ColorOf(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Calls visit(rect) for each area a clear touches: the viewport, or each
// rectangle given within it, cut to the viewport; empty ones are skipped.
template <class Visit>
void ForEachClearArea(const ClearInputs& in, Visit&& visit)
{
    const D3DVIEWPORT9& vp = in.viewport;
    // Right and bottom are exclusive: a viewport at 10, 20 of 100 x 50 becomes the edges 10, 20,
    // 110, 70.
    const RECT whole{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                     static_cast<LONG>(vp.Y + vp.Height)};
    // Without rectangles the loop still runs once, for the viewport itself, and `in.rects` is not
    // read.
    const DWORD areas = in.count == 0 ? 1 : in.count;
    for (DWORD i = 0; i < areas; ++i) {
        // The cut takes the larger of the left and top edges and the smaller of the right and
        // bottom ones. With a viewport of 800 x 600 at the origin, the rectangle 700, 500 to 900,
        // 700 becomes 700, 500 to 800, 600.
        const RECT r = in.count == 0
                           ? whole
                           : RECT{std::max(whole.left, in.rects[i].x1), std::max(whole.top, in.rects[i].y1),
                                  std::min(whole.right, in.rects[i].x2), std::min(whole.bottom, in.rects[i].y2)};
        // A rectangle beside the viewport comes out of the cut with crossed edges: x from 150 to
        // 200 against a viewport 100 wide gives left 150 and right 100. Passed on, that would be a
        // negative width, which glScissor refuses.
        if (r.left >= r.right || r.top >= r.bottom) continue;
        visit(r);
    }
}

// ------------------------------------------------------------ matrices
// Direct3D's row-vector matrices, row by row.
using Mat = std::array<float, 16>;

// Relies on D3DMATRIX being sixteen floats in a row, so index row * 4 + column here is element
// (row, column) there and a translation sits at 12, 13 and 14.
Mat ToMat(const D3DMATRIX& m)
{
    Mat r;
    std::memcpy(r.data(), &m, sizeof r);
    return r;
}

// The product for row vectors: v * Mul(a, b) applies `a` first and `b` second. World times view is
// therefore Mul(world, view); swapping the arguments gives a different transform.
Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    return r;
}

// Inverts by cofactors: `inv` is filled with the adjugate, then divided by the determinant. The
// result is built in a local array, so `out` may be the same matrix as `m`.
bool Invert(const Mat& m, Mat& out)
{
    Mat inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // The first column of the adjugate holds the cofactors of the first row of `m`, so the
    // determinant costs four products more instead of an expansion of its own.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A singular matrix, or one with infinite or NaN entries, leaves `out` as it was. Callers must
    // look at the result before they read it.
    if (det == 0.0f || !std::isfinite(det)) return false;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}

// The matrix that takes normals along with `m` (its inverse transposed,
// upper 3 x 3 only).
Mat NormalMatrix(const Mat& m)
{
    Mat inv;
    Mat r{};
    r[15] = 1.0f;
    // With no inverse the upper 3 x 3 stays zero and only the corner is 1, so the program is still
    // sent defined values.
    if (!Invert(m, inv)) return r;
    // Reading the inverse with its indices swapped is the transposition. For a world matrix that
    // doubles x, the inverse has 0.5 there, so normals shrink along x where positions grow and
    // stay perpendicular to the surface.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 4 + j] = inv[j * 4 + i];
    return r;
}

// ------------------------------------------------------------ formats

struct TexFormat {
    // The defaults describe the decoded path: RGBA8 storage filled with 8-bit RGBA pixels. Formats
    // that ChooseFormat has no case for build on them.
    GLenum internal = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    // For these, `format` and `type` are 0 and the blocks go up through the compressed upload
    // call, which takes `internal` instead.
    bool compressed = false;
    bool direct = false;  // the memory uploads as it is (else it is decoded to RGBA first)
    bool floating = false;
};

// Formats listed here get storage without alpha. GL then samples their alpha as 1, whatever the
// unused bits in memory hold, which is what Direct3D gives for them.
bool HasAlpha(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R8G8B8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_L8:
    case D3DFMT_L16:
    case D3DFMT_R3G3B2: return false;
    default: return true;
    }
}

// Picks the GL storage and the upload path in one step. TextureFor calls it once when a texture is
// made; SyncLevel and ReadBack then branch on the flags, so a new case must set them to match how
// its memory is laid out.
TexFormat ChooseFormat(D3DFORMAT f, bool s3tc)
{
    TexFormat t;
    switch (f) {
    // In memory an A8R8G8B8 pixel is the bytes blue, green, red, alpha on a little-endian machine,
    // which is GL_BGRA with unsigned bytes, so no conversion is needed.
    case D3DFMT_A8R8G8B8: t = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true, false}; break;
    case D3DFMT_X8R8G8B8: t = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, true, false}; break;
    case D3DFMT_DXT1:
        // Without the S3TC extension `t` keeps its defaults, so the blocks are decoded to RGBA8 on
        // the processor before the upload. The same holds for the other DXT formats below.
        if (s3tc) t = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, true, false};
        break;
    case D3DFMT_DXT2:
    // DXT2 and DXT3 store the same blocks and differ only in whether the colour counts as already
    // multiplied by alpha, so one GL format serves both. DXT4 and DXT5 pair up in the same way.
    case D3DFMT_DXT3:
        if (s3tc) t = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, true, false};
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (s3tc) t = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, true, false};
        break;
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F: t = {GL_RGBA16F, GL_RGBA, GL_FLOAT, false, false, true}; break;
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F: t = {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false, true}; break;
    default: t.internal = HasAlpha(f) ? GL_RGBA8 : GL_RGB8; break;
    }
    return t;
}

// Triangle lists have no case of their own and take the default, as does a value that is none of
// the Direct3D types.
GLenum Primitive(D3DPRIMITIVETYPE t)
{
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// D3DCMP_ALWAYS takes the default, and so does 0 or another value outside the enumeration: an
// unset function lets everything pass.
GLenum Compare(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The names cross over: Direct3D's plain INCR and DECR wrap around, while GL's plain GL_INCR and
// GL_DECR saturate. At 255, D3DSTENCILOP_INCR must give 0 and D3DSTENCILOP_INCRSAT must stay at
// 255.
GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// D3DBLEND_ONE falls to the default. The two "both" factors must not come here, since one value of
// theirs stands for a source and a destination factor; BlendPair deals with them first.
GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Source and destination factors; the "both" factors set the destination too.
void BlendPair(DWORD src, DWORD dst, GLenum& s, GLenum& d)
{
    // `dst` is ignored in these two cases, since the source factor alone decides both sides.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        s = GL_SRC_ALPHA;
        d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        s = GL_ONE_MINUS_SRC_ALPHA;
        d = GL_SRC_ALPHA;
    } else {
        s = BlendFactor(src);
        d = BlendFactor(dst);
    }
}

GLenum BlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// D3DTADDRESS_WRAP takes the default, as does a value outside the enumeration.
GLenum Address(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// ------------------------------------------------------------ vertex layout

struct Element {
    // One vertex attribute: the stream it is read from, its D3DDECLTYPE, the attribute location in
    // the programs and its byte offset within a vertex. Two layouts share a vertex array object
    // when all of their elements are equal in all four and come in the same order.
    std::uint8_t stream, type, location;
    std::uint16_t offset;
    bool operator==(const Element&) const = default;
};

// The elements of a layout, one per attribute location at most; kept in
// place so that a change of vertex format allocates nothing.
class Elements {
public:
    void push_back(const Element& e)
    {
        // An element past the capacity is dropped without a word. Both layout functions note used
        // locations in `has`, and DeclarationLayout skips a location that is taken, which keeps
        // the count within kAttrCount.
        if (count_ < items_.size()) items_[count_++] = e;
    }
    const Element* begin() const { return items_.data(); }
    const Element* end() const { return items_.data() + count_; }
    bool operator==(const Elements& o) const { return count_ == o.count_ && std::equal(begin(), end(), o.begin()); }
    std::size_t Hash() const
    {
        // The count is mixed in first, then each element as one 40-bit number: stream in bits 0 to
        // 7, type in 8 to 15, location in 16 to 23, offset from 24 on. Equal layouts always hash
        // alike, since the fields are packed one by one and padding is never read.
        std::uint64_t h = 1469598103934665603ull ^ count_;
        for (const Element& e : *this)
            h = (h ^ (std::uint64_t{e.stream} | std::uint64_t{e.type} << 8 | std::uint64_t{e.location} << 16 |
                      std::uint64_t{e.offset} << 24)) *
                1099511628211ull;
        return static_cast<std::size_t>(h);
    }

private:
    std::array<Element, gl::kAttrCount> items_{};
    std::size_t count_ = 0;
};

struct ElementsHash {
    std::size_t operator()(const Elements& e) const { return e.Hash(); }
};

// What a draw needs to know of its vertex format: the elements for the vertex array object, and
// the facts BuildKey turns into the program key. `rhw` marks pretransformed positions, `weights`
// counts blend weights, `texSize` holds the components of each texture coordinate set (0: none),
// and `has` is indexed by attribute location.
struct Layout {
    Elements elements;
    bool rhw = false;
    std::uint8_t weights = 0;
    std::uint8_t texSize[8] = {};
    bool has[gl::kAttrCount] = {};
};

// The elements a flexible vertex format describes, in stream 0.
void FvfLayout(DWORD fvf, Layout& l)
{
    // The format names no offsets; they follow from the fixed order of the fields, so the
    // additions below must stay in that order. XYZ, NORMAL and one set of two floats give the
    // position at 0, the normal at 12 and the texture coordinate at 24, 32 bytes in all.
    std::uint16_t off = 0;
    auto add = [&](std::uint8_t type, int location, std::uint16_t size) {
        l.elements.push_back({0, type, static_cast<std::uint8_t>(location), off});
        l.has[location] = true;
        off = static_cast<std::uint16_t>(off + size);
    };
    // The position kinds share a few bits as an enumeration, not as flags, so they are compared
    // whole after masking.
    const DWORD pos = fvf & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZRHW) {
        add(D3DDECLTYPE_FLOAT4, gl::kAttrPosition, 16);
        l.rhw = true;
    } else if (pos == D3DFVF_XYZW) {
        add(D3DDECLTYPE_FLOAT4, gl::kAttrPosition, 16);
    } else if (pos) {
        add(D3DDECLTYPE_FLOAT3, gl::kAttrPosition, 12);
        if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5) {
            // XYZB1 to XYZB5 carry one to five floats after the position.
            int betas = static_cast<int>((pos - D3DFVF_XYZB1) / 2 + 1);
            const bool lastIndices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
            // When the last beta holds packed matrix indices it is no weight. XYZB4 with
            // LASTBETA_UBYTE4 has four betas and three weights, so a FLOAT3 is added at 12; one
            // beta is left over, and the next field starts at 12 + 12 + 4 = 28.
            int weights = lastIndices ? betas - 1 : betas;
            // An attribute has four components at most, so the fifth beta of XYZB5 cannot be part
            // of the weights.
            weights = std::min(weights, 4);
            if (weights > 0) {
                add(static_cast<std::uint8_t>(D3DDECLTYPE_FLOAT1 + weights - 1), gl::kAttrBlendWeight,
                    static_cast<std::uint16_t>(weights * 4));
                l.weights = static_cast<std::uint8_t>(weights);
            }
            // Betas that did not become weights still take four bytes each in the vertex. Without
            // this step every field after them would be read from the wrong place.
            const int extra = betas - weights;
            off = static_cast<std::uint16_t>(off + extra * 4);
        }
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, gl::kAttrNormal, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, gl::kAttrPointSize, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, gl::kAttrColor0, 4);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, gl::kAttrColor1, 4);
    const int sets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int i = 0; i < sets && i < 8; ++i) {
        static const int sizes[] = {2, 3, 4, 1};
        // Two bits for each set, from bit 16 on, give its size in an order of its own: 0 means two
        // floats, 1 three, 2 four and 3 one. A format that leaves the bits at zero thus has the
        // usual two.
        const int n = sizes[(fvf >> (16 + i * 2)) & 3];
        // The FLOAT1 to FLOAT4 types are consecutive, so adding n - 1 gives the type with n
        // components.
        add(static_cast<std::uint8_t>(D3DDECLTYPE_FLOAT1 + n - 1), gl::kAttrTexCoord0 + i,
            static_cast<std::uint16_t>(n * 4));
        l.texSize[i] = static_cast<std::uint8_t>(n);
    }
}

// Counts the components an element really supplies, for `texSize` and `weights`. This may differ
// from the size GL is told: UDEC3 supplies three here, while ShapeOf must declare four for GL's
// packed format.
int DeclComponents(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2: return 2;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: return 3;
    default: return 4;
    }
}

// Maps each usage and index to the attribute location the programs read. Elements without a
// location, such as a second normal or a ninth texture coordinate set, stay at -1 and are left
// out; their bytes are skipped because every offset comes from the declaration.
void DeclarationLayout(const std::vector<D3DVERTEXELEMENT9>& decl, Layout& l)
{
    for (const auto& e : decl) {
        int location = -1;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT:
            if (e.UsageIndex == 0) location = gl::kAttrPosition;
            // POSITIONT is the declaration's way of saying what D3DFVF_XYZRHW says in a vertex
            // format: the positions are already in screen space.
            if (e.Usage == D3DDECLUSAGE_POSITIONT) l.rhw = true;
            break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            location = gl::kAttrBlendWeight;
            l.weights = static_cast<std::uint8_t>(DeclComponents(e.Type));
            break;
        case D3DDECLUSAGE_BLENDINDICES: location = gl::kAttrBlendIndices; break;
        case D3DDECLUSAGE_NORMAL: location = e.UsageIndex == 0 ? gl::kAttrNormal : -1; break;
        case D3DDECLUSAGE_PSIZE: location = gl::kAttrPointSize; break;
        case D3DDECLUSAGE_COLOR:
            location = e.UsageIndex == 0 ? gl::kAttrColor0 : e.UsageIndex == 1 ? gl::kAttrColor1 : -1;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e.UsageIndex < 8) {
                location = gl::kAttrTexCoord0 + e.UsageIndex;
                l.texSize[e.UsageIndex] = static_cast<std::uint8_t>(DeclComponents(e.Type));
            }
            break;
        default: break;
        }
        // The first element for a location wins. A second one would put two entries for the same
        // location into the layout.
        if (location < 0 || l.has[location]) continue;
        l.has[location] = true;
        l.elements.push_back(
            {static_cast<std::uint8_t>(e.Stream), e.Type, static_cast<std::uint8_t>(location), e.Offset});
    }
}

// How GL reads an element: components, type, normalised.
struct AttribShape {
    GLint size = 0;  // 0: no GL format
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
};

// Translates a Direct3D element type for glVertexArrayAttribFormat. It serves the vertex array
// objects and the capture alike, so both describe an element in the same way.
AttribShape ShapeOf(const Element& e)
{
    switch (e.type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4: return {e.type - D3DDECLTYPE_FLOAT1 + 1, GL_FLOAT, GL_FALSE};
    // GL_BGRA in place of a component count makes GL swap red and blue while it fetches, so a
    // D3DCOLOR arrives as red, green, blue, alpha. GL allows this for normalised attributes only.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // GL's packed 2_10_10_10 types must be declared with four components, although Direct3D
    // defines three for these two.
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {};
    }
}

// Sets the format part of an attribute only. Which buffer it reads and from where belongs to the
// binding point, which Draw changes without touching the format.
void AttribFormat(GLuint vao, const Element& e)
{
    const AttribShape shape = ShapeOf(e);
    if (shape.size) glVertexArrayAttribFormat(vao, e.location, shape.size, shape.type, shape.normalized, e.offset);
}

// ------------------------------------------------------------ streaming

// A persistently mapped buffer written front to back in two halves; moving
// into a half waits until the GPU is done with what was drawn from it. When
// that half is still in use (a frame writes more than a half) or a block is
// larger than a half, the ring moves to a buffer twice the size instead, up
// to kMaxSize: after the first frames a steady frame neither waits nor
// allocates. The buffer left behind is deleted by ReleaseRetired, before the
// next draw binds anything.
class Ring {
public:
    static constexpr std::size_t kMaxSize = std::size_t{64} << 20;

    // Creates and maps a buffer of `size` bytes and starts at its front. It does not free an
    // earlier buffer: Grow has to put that one aside first. A GL context must be current.
    void Init(std::size_t size)
    {
        size_ = size;
        pos_ = 0;
        current_ = 0;
        glCreateBuffers(1, &name_);
        // Persistent lets the pointer stay mapped while the GPU reads the buffer; coherent makes
        // what is written visible to draws issued later, with no flush call. Keeping writes off
        // bytes that are still being read is left to the fences.
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glNamedBufferStorage(name_, static_cast<GLsizeiptr>(size), nullptr, flags);
        map_ = static_cast<std::uint8_t*>(glMapNamedBufferRange(name_, 0, static_cast<GLsizeiptr>(size), flags));
    }
    void Destroy()
    {
        // The order matters little to GL, but `name_` must be 0 afterwards, since ReleaseRetired
        // below deletes only the buffers in the retired list.
        DeleteFences();
        if (name_) {
            glUnmapNamedBuffer(name_);
            glDeleteBuffers(1, &name_);
        }
        name_ = 0;
        ReleaseRetired();
    }
    // Copies `bytes` in and answers their offset in the buffer name() gives
    // after the call; -1 for a block larger than half the largest ring.
    std::size_t Put(const void* data, std::size_t bytes, std::size_t align)
    {
        std::size_t half = size_ / 2;
        // Rounds up to a multiple of `align`, which need not be a power of two: position 100
        // becomes 256 for an alignment of 256, and 108 for vertices of 12 bytes.
        std::size_t at = (pos_ + align - 1) / align * align;
        // A block never spans the two halves. In a ring of 2 MiB, 512 bytes at 1048320 would end
        // at 1048832, past the first half's 1048576, so the block goes to the start of the second
        // half instead.
        if (at + bytes > (current_ + 1) * half) {
            // The half left is fenced after the draw being prepared, which
            // may read what was put there (Drawn); leaving twice in one draw
            // fences the first at once.
            if (left_ >= 0) Fence(left_);
            left_ = current_;
            const int next = current_ ^ 1;
            const GLsync f = fences_[next];
            // A timeout of 0 only asks whether the fence has been reached. No fence means that
            // nothing drawn is still reading that half.
            const bool busy = f && glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED;
            // Raised before either way on, since a change of half and a change of buffer both end
            // the life of what callers remembered.
            ++epoch_;
            // Growing is preferred to waiting. At kMaxSize only the other half is left, and a
            // block larger than a half is refused below.
            if ((busy || bytes > half) && size_ < kMaxSize) {
                Grow(bytes);
                half = size_ / 2;
                at = 0;
            } else {
                current_ = next;
                if (f) {
                    // The timeout is in nanoseconds, so this waits ten seconds at most. The fence
                    // is deleted afterwards, since the half is about to be filled anew and gets a
                    // new fence when it is left.
                    glClientWaitSync(f, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000 * 1000 * 1000);
                    DeleteFence(next);
                }
                at = current_ * half;
            }
        }
        // Comes before the copy: a block larger than a half would run over the other half, or past
        // the end of the mapping.
        if (bytes > half) return static_cast<std::size_t>(-1);
        std::memcpy(map_ + at, data, bytes);
        pos_ = at + bytes;
        return at;
    }
    // Deletes the buffers the ring grew out of; true when there were any, so
    // that bindings remembered by name are made again.
    bool ReleaseRetired()
    {
        // Called at the start of a draw and not from Grow, because the draw being prepared when
        // the ring grew may already have bound the old buffer by name for its uniform blocks or
        // streams.
        if (retired_.empty()) return false;
        glDeleteBuffers(static_cast<GLsizei>(retired_.size()), retired_.data());
        retired_.clear();
        return true;
    }
    GLuint name() const { return name_; }
    std::size_t size() const { return size_; }
    // After each draw: a half left during the draw's puts is fenced, so
    // that its fence covers the draw that reads what was put there.
    void Drawn()
    {
        if (left_ < 0) return;
        Fence(left_);
        left_ = -1;
    }
    // Changes whenever the ring moves to another half or buffer: what was
    // put in before may then be written over.
    std::uint64_t epoch() const { return epoch_; }

private:
    void DeleteFence(int i)
    {
        if (fences_[i]) glDeleteSync(fences_[i]);
        fences_[i] = nullptr;
    }
    // The new fence covers all commands issued so far, which is why Drawn places it after the draw
    // call. An older fence of the same half is covered by the new one and is dropped.
    void Fence(int i)
    {
        DeleteFence(i);
        fences_[i] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    void DeleteFences()
    {
        DeleteFence(0);
        DeleteFence(1);
    }
    // A buffer at least twice the size whose half holds `bytes`; the draws
    // already made from the old one keep it alive in the driver.
    void Grow(std::size_t bytes)
    {
        // For a ring of 2 MiB and a block of 3 MiB: 4 MiB has halves of only 2 MiB, so the size
        // doubles again to 8 MiB, whose halves of 4 MiB hold the block.
        std::size_t size = size_ * 2;
        while (size / 2 < bytes && size < kMaxSize) size *= 2;
        // The fences guarded halves of the old buffer. Kept, they would make the new one wait for
        // draws that never read it.
        DeleteFences();
        // The draws made from the old buffer keep it alive; nothing waits on it.
        left_ = -1;
        glUnmapNamedBuffer(name_);
        // The name must be saved before Init, which overwrites `name_` with the new buffer.
        retired_.push_back(name_);
        Init(std::min(size, kMaxSize));
    }

    GLuint name_ = 0;
    // Write-only memory: it was mapped without the read flag, so nothing may be read back through
    // this pointer.
    std::uint8_t* map_ = nullptr;
    // `pos_` is the first free byte counted from the start of the whole buffer, not of the current
    // half.
    std::size_t size_ = 0, pos_ = 0;
    int current_ = 0;
    int left_ = -1;  // the half left since the last draw
    std::uint64_t epoch_ = 0;
    // One fence for each half, null when no draw has to be waited for before the half is written
    // again.
    GLsync fences_[2] = {nullptr, nullptr};
    std::vector<GLuint> retired_;
};

// ------------------------------------------------------------ the backend

struct GlTexture {
    GLuint name = 0;
    TexFormat format;
    UINT width = 0, height = 0, levels = 1;
    // For each level, the version of the device's image that the GL copy holds. SyncLevel uploads
    // when they differ, and drawing into a level sets the two equal, so that rendered pixels are
    // not overwritten from memory.
    std::vector<std::uint64_t> versions;
};

constexpr std::size_t kWorldFloats = std::size_t{16} * gl::kMaxWorldMatrices;

// The world matrices of a program with fixed-function vertices: where they
// are and what the program was last sent, since a program keeps its
// uniforms from draw to draw.
struct WorldUniforms {
    // -1 when the program has no such uniform, for instance when it does not use normals; the
    // matrices are then not sent.
    GLint worldViewAt = -1, normalAt = -1;
    int sentCount = 0;  // matrices last sent, 0: none yet
    std::array<float, kWorldFloats> sent{};
    // The normal matrices last sent: a move alone leaves them as they were.
    int sentNormalCount = 0;
    std::array<float, kWorldFloats> sentNormals{};

    void Find(GLuint program)
    {
        worldViewAt = glGetUniformLocation(program, gl::kWorldViewUniform);
        normalAt = glGetUniformLocation(program, gl::kNormalMatrixUniform);
    }
};

// A linked program whose vertex and pixel sides are both fixed-function. The name is 0 when
// compiling or linking failed, and that result is kept as well.
struct Program {
    GLuint name = 0;
    WorldUniforms world;
};

// A shader's byte code compiled as a GL shader object, once per shader.
struct CompiledShader {
    GLuint object = 0;                               // 0: the code did not translate or compile
    // Pairs a Direct3D register with its place in the packed array of the GL shader, which need
    // not have the same number.
    std::vector<std::pair<int, int>> constantSlots;  // register, array slot
    int constantCount = 0;
    std::string constantArray;
    std::vector<internal::GlslShader::Sampler> samplers;
    std::string text;  // as compiled
};

// A program of a vertex and a pixel side, either of them a shader or
// fixed-function (its key then says which).
struct ShaderPairKey {
    // 0 stands for the fixed-function side. Code ids start at 1, so a real shader never has it.
    std::uint64_t vertex = 0, pixel = 0;
    FfKey ff{};
    bool operator==(const ShaderPairKey& o) const { return vertex == o.vertex && pixel == o.pixel && ff == o.ff; }
};
struct ShaderPairHash {
    std::size_t operator()(const ShaderPairKey& k) const
    {
        // The two ids are multiplied by different constants before they are combined. Without
        // that, swapping the vertex and pixel id, or equal ids on both sides, would fall together.
        return gl::FfKeyHash{}(k.ff) ^ (k.vertex * 0x9E3779B97F4A7C15ull) ^ (k.pixel * 0xC2B2AE3D27D4EB4Full);
    }
};
// A program with a shader on at least one side, with the uniform locations looked up once at link
// time and copies of the values it was last sent. A location of -1 means the program lacks that
// uniform.
struct ShaderProgram {
    GLuint name = 0;  // 0: did not link
    // Its shaders (null for a fixed-function side); kept as long as it is.
    const CompiledShader* vertex = nullptr;
    const CompiledShader* pixel = nullptr;
    GLint vertexConstants = -1, pixelConstants = -1, fixup = -1, alphaTest = -1;
    // The constant arrays' elements sit at consecutive locations, so that a
    // changed run of registers can be sent alone.
    bool vertexRuns = false, pixelRuns = false;
    // What the program was last sent; empty until its first draw.
    std::vector<float> vertexLast, pixelLast;
    std::array<float, 2> alphaTestLast{};
    std::array<float, 4> fixupLast{};
    bool alphaTestSent = false, fixupSent = false;
    WorldUniforms world;  // fixed-function vertices only
};

// Draws for the device through one GL context. Most calls go through Enter, which takes the
// context and restores the GL state this class counts on. Resources are made on first use, found
// by the device's keys, and let go through the Forget calls. Caches of what GL has bound save
// calls, so code that changes GL behind them must also reset the matching cache or call
// ForceState.
class GlBackend final : public DrawBackend {
public:
    explicit GlBackend(std::unique_ptr<gl::Context> context) : context_(std::move(context))
    {
        // Every GL and epoxy query below needs a current context, so this comes first.
        context_->MakeCurrent();
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        d3d9sim::internal::NoteDrawingRenderer(renderer_);
        s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46;
        if (std::getenv("RYO_GL_DEBUG")) {
            // Every message of the driver to standard error.
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            glDebugMessageCallback(
                [](GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
                    platform::LogFormat(platform::LogLevel::Notice, "GL: %s", message);
                },
                nullptr);
        }
        // Depth 0..1 as Direct3D. The programs negate y, so Direct3D's top
        // row is row 0 in memory while the rasteriser keeps its lower-left
        // rules, which then include a top edge and exclude a bottom one as
        // Direct3D's top-left rule does.
        GLint align = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
        // The offset of a uniform block in the ring must be a multiple of what the driver asks
        // for, and is kept to at least 16.
        uniformAlign_ = static_cast<std::size_t>(std::max(align, 16));
        ring_.Init(2u << 20);
        // A pattern no filled block is expected to have, so the first draw sees a difference and
        // sends both blocks. The epochs alone would not do it: the ring and the remembered epoch
        // both start at 0.
        std::memset(lastUniforms_, 0xFF, sizeof *lastUniforms_);
        std::memset(lastPixelUniforms_, 0xFF, sizeof *lastPixelUniforms_);
        // Likewise for the samplers: unlikely states, so the first use of a stage binds its
        // sampler object.
        for (auto& s : samplerStates_) s.fill(0xFFFFFFFFu);
        Adopt();
    }

    // The GL state that stays as it is between draws.
    void Adopt()
    {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        // Direct3D takes the colour of a flat-shaded triangle from its first vertex, while GL by
        // default takes it from the last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Point sizes come from the vertex programs; without this GL would use one fixed size and
        // ignore what they write.
        glEnable(GL_PROGRAM_POINT_SIZE);
        glDisable(GL_DITHER);
        // Decoded rows and client memory need not end on GL's default boundary of four bytes. Row
        // lengths that differ from the width are given separately by the calls that need them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        vertexArray_ = nullptr;  // bound again by the next draw
        // The sampler objects are bound again by the next draws.
        for (GLuint& bound : boundSamplers_) bound = 0;
        // Clears bindings made by others, so that GL matches the zeros just written to the cache.
        for (GLuint i = 0; i < kStages; ++i) glBindSampler(i, 0);
        // Direct3D's front face is the clockwise one on the screen; the
        // negated y of the programs mirrors the winding GL sees.
        glFrontFace(GL_CCW);
    }

    // Several threads: who holds the context, and who waits for it.
    void SetMultithreaded(bool on) override
    {
        std::lock_guard lock(ownerLock_);
        multithreaded_ = on;
        // The calling thread counts as the one that made the device and holds the context from now
        // on.
        creator_ = owner_ = std::this_thread::get_id();
    }

    void AwaitContext() override
    {
        if (!multithreaded_) return;
        std::unique_lock lock(ownerLock_);
        const std::thread::id me = std::this_thread::get_id();
        // Noted even when the context is free, because Leave uses the time to decide whether the
        // device's own thread may go on keeping the context.
        if (me != creator_) lastForeign_ = std::chrono::steady_clock::now();
        // An empty id means that nobody holds the context. Taking it is left to Enter; this call
        // only waits until that can succeed.
        if (owner_ == std::thread::id() || owner_ == me) return;
        ++waiting_;
        // Waits 200 ms at most and reports nothing. If the holder has not let go by then, Enter
        // answers false and the caller's work is dropped. `waiting_` is raised around the wait,
        // which tells Leave to give the context up.
        ownerFree_.wait_for(lock, std::chrono::milliseconds(200), [this] { return owner_ == std::thread::id(); });
        --waiting_;
    }

    void Leave() override
    {
        if (!multithreaded_) return;
        std::lock_guard lock(ownerLock_);
        const std::thread::id me = std::this_thread::get_id();
        // The thread that made the device keeps the context unless another
        // thread waits for it or drew within the last second.
        if (owner_ != me) return;
        // Releasing a context and making it current again costs time at every call, so a device
        // used by one thread alone skips it. A thread other than the creator always lets go.
        if (me == creator_ && waiting_ == 0 &&
            std::chrono::steady_clock::now() - lastForeign_ > std::chrono::seconds(1))
            return;
        // The context must be released on this thread before the owner is cleared; a waiting
        // thread may make it current as soon as it sees the empty id.
        context_->Release();
        owner_ = std::thread::id();
        ownerFree_.notify_all();
    }

    // Every entry point starts here: our context, and our state back when
    // someone else drew in it. False while another thread holds the context.
    bool Enter()
    {
        if (multithreaded_) {
            std::lock_guard lock(ownerLock_);
            const std::thread::id me = std::this_thread::get_id();
            // Making the context current here while another thread has it would fail, so the
            // caller has to return without touching GL.
            if (owner_ != std::thread::id() && owner_ != me) return false;
            owner_ = me;
        }
        context_->MakeCurrent();
        if (!foreign_) return true;
        foreign_ = false;
        Adopt();
        ForceState();
        // Zeros no longer match what the last draw used, so the target, the program and the
        // textures are all bound again. Draw notices the target because `boundFbo_` then differs
        // from `drawFbo_`.
        boundFbo_ = boundProgram_ = 0;
        for (GLuint& t : boundTextures_) t = 0;
        ForgetStreams();
        // The uniform buffer bindings may have been changed as well, and they are only made again
        // when a block is sent.
        std::memset(lastUniforms_, 0xFF, sizeof *lastUniforms_);
        std::memset(lastPixelUniforms_, 0xFF, sizeof *lastPixelUniforms_);
        // ApplySampler stops early when a stage's states are unchanged. Without this the sampler
        // objects Adopt has just unbound would stay unbound.
        for (auto& st : samplerStates_) st.fill(0xFFFFFFFFu);
        return true;
    }

    // Names of 0, left by shaders or programs that failed, are ignored by the GL delete calls. The
    // context outlives this body: it is a member and is destroyed only afterwards.
    ~GlBackend() override
    {
        context_->MakeCurrent();
        for (auto& [k, t] : textures_) glDeleteTextures(1, &t.name);
        for (const GlTexture& t : spareTextures_) glDeleteTextures(1, &t.name);
        for (auto& [k, r] : depths_) glDeleteRenderbuffers(1, &r.name);
        for (const SpareDepth& d : spareDepths_) glDeleteRenderbuffers(1, &d.name);
        if (depthClearFbo_) glDeleteFramebuffers(1, &depthClearFbo_);
        for (auto& [k, f] : fbos_) glDeleteFramebuffers(1, &f);
        for (auto& [k, b] : buffers_) glDeleteBuffers(1, &b.name);
        for (auto& [k, p] : programs_) glDeleteProgram(p.name);
        for (auto& [k, p] : shaderPrograms_) glDeleteProgram(p.name);
        for (auto& [k, c] : shaders_) glDeleteShader(c.object);
        for (auto& [k, so] : samplerObjects_) glDeleteSamplers(1, &so);
        for (auto& [k, a] : vertexArrays_) glDeleteVertexArrays(1, &a.name);
        ring_.Destroy();
        glFinish();
    }

    std::string Describe() const override
    {
        return std::string("OpenGL ") + version_ + " on " + renderer_ + " (" + context_->Kind() + ")";
    }

    BackendStats Stats() const override { return stats_; }
    void MakeCurrent() override
    {
        context_->MakeCurrent();
        // Whoever draws next to us leaves GL as it likes.
        foreign_ = true;
    }

    // ---------------------------------------------------------- resources

    GlTexture& TextureFor(const Image& img)
    {
        // Textures are found by the key of the owner, so all mip levels of a texture, each an
        // image of its own, share one GL texture.
        auto it = textures_.find(img.ownerKey);
        if (it != textures_.end()) return it->second;
        GlTexture t;
        t.format = ChooseFormat(img.format, s3tc_);
        // Level 0's size: the image is level `img.level` of its owner.
        t.width = img.width << img.level;
        t.height = img.height << img.level;
        t.levels = img.ownerLevels;
        t.versions.assign(t.levels, 0);
        // A texture of the same kind let go before gives its storage: the
        // driver then neither allocates nor fills new memory. What it holds
        // is never shown, since no level of it is current yet (each is
        // uploaded, or cleared whole, before it is drawn or drawn into).
        const auto spare = std::find_if(spareTextures_.begin(), spareTextures_.end(), [&](const GlTexture& s) {
            return s.width == t.width && s.height == t.height && s.levels == t.levels &&
                   s.format.internal == t.format.internal;
        });
        if (spare != spareTextures_.end()) {
            t.name = spare->name;
            spareBytes_ -= StorageBytes(*spare);
            spareTextures_.erase(spare);
        } else {
            glCreateTextures(GL_TEXTURE_2D, 1, &t.name);
            glTextureStorage2D(t.name, static_cast<GLsizei>(t.levels), t.format.internal, static_cast<GLsizei>(t.width),
                               static_cast<GLsizei>(t.height));
            // The storage has exactly this many levels, and a mipmapped filter must not look for
            // more.
            glTextureParameteri(t.name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t.levels - 1));
        }
        // References into the map stay valid when other textures are added, and Draw relies on
        // that for `drawTexture_`. Removing the entry ends them.
        return textures_.emplace(img.ownerKey, t).first->second;
    }

    // Brings the GL copy of one level up to the image's memory.
    void SyncLevel(GlTexture& t, const Image& img)
    {
        if (img.level >= t.levels || t.versions[img.level] == img.version) return;
        // Marked as current before the work is done, so a level that cannot be decoded is not
        // tried again at each draw until its memory changes.
        t.versions[img.level] = img.version;
        const GLint level = static_cast<GLint>(img.level);
        const GLsizei w = static_cast<GLsizei>(img.width), h = static_cast<GLsizei>(img.height);
        // Memory that nothing wrote since it was made holds zero bytes: the
        // level is cleared to what they decode to instead of uploaded (a
        // render target or depth-only pass target of megabytes, whose
        // memory then stays untouched).
        if (img.version == kFirstImageVersion && !t.format.compressed && !t.format.floating &&
            img.format != D3DFMT_P8) {
            ++stats_.uploads;
            if (t.format.direct) {
                // A null pointer clears to zeros, which for these formats is what an upload of
                // zero bytes would give.
                glClearTexSubImage(t.name, level, 0, 0, 0, w, h, 1, t.format.format, t.format.type, nullptr);
            } else {
                // One pixel is decoded from 16 zero bytes, enough for a whole DXT block where
                // those formats are decoded. The result then fills the level: zero bytes do not
                // mean the same colour in every format.
                std::uint8_t zero[16] = {};
                std::vector<Rgba8>& pixel = scratch_;
                if (!DecodePixels(PixelRect{img.format, zero, 16, 1, 1, nullptr}, pixel) || pixel.empty()) return;
                glClearTexSubImage(t.name, level, 0, 0, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            }
            return;
        }
        ++stats_.uploads;
        if (t.format.compressed) {
            glCompressedTextureSubImage2D(t.name, level, 0, 0, w, h, t.format.internal,
                                          static_cast<GLsizei>(img.bits.size()), img.bits.data());
        } else if (t.format.direct) {
            // The row length is counted in pixels, and both formats that upload directly without
            // compression have four bytes each. A pitch of 1024 bytes is a row of 256 pixels, even
            // when the image is only 250 wide.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(img.pitch / 4));
            glTextureSubImage2D(t.name, level, 0, 0, w, h, t.format.format, t.format.type, img.bits.data());
            // Back to 0, since the decoded pixels uploaded elsewhere are packed without gaps.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else if (!t.format.floating) {
            PixelRect from{img.format, const_cast<std::uint8_t*>(img.bits.data()), img.pitch, img.width, img.height,
                           nullptr};
            if (img.format == D3DFMT_P8) return;  // palette textures are not drawn
            if (!DecodePixels(from, scratch_)) return;
            glTextureSubImage2D(t.name, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
        }
    }

    // Finds or makes the renderbuffer for a depth image. Reusing a spare changes the scissor test
    // and the write masks, so in a draw this must happen before ApplyRasterState; Draw binds its
    // target first for that reason.
    GLuint DepthFor(const Image& img)
    {
        auto it = depths_.find(img.key);
        if (it != depths_.end()) return it->second.name;
        // Decides between the two renderbuffer formats and has to agree with the same test in
        // CapturedDepth.
        const bool floating = img.format == D3DFMT_D32F_LOCKABLE || img.format == D3DFMT_D24FS8;
        GLuint rb = 0;
        // A depth buffer of the same kind let go before gives its storage,
        // cleared to what new storage holds (depth 0, stencil 0).
        const auto spare = std::find_if(spareDepths_.begin(), spareDepths_.end(), [&](const SpareDepth& d) {
            return d.floating == floating && d.width == img.width && d.height == img.height;
        });
        if (spare != spareDepths_.end()) {
            rb = spare->name;
            spareDepths_.erase(spare);
            if (!depthClearFbo_) glCreateFramebuffers(1, &depthClearFbo_);
            glNamedFramebufferRenderbuffer(depthClearFbo_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
            // Clears obey the scissor test and the write masks that the last draw left, so all
            // three are opened first. Otherwise part of the old contents would survive.
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glStencilMask(0xFF);
            glClearNamedFramebufferfi(depthClearFbo_, GL_DEPTH_STENCIL, 0, 0.0f, 0);
            // Detached again, so this helper framebuffer does not hold on to a renderbuffer that
            // may be deleted later.
            glNamedFramebufferRenderbuffer(depthClearFbo_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            // The scissor test and the masks now differ from what the state cache believes.
            ForceState();
        } else {
            glCreateRenderbuffers(1, &rb);
            glNamedRenderbufferStorage(rb, floating ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8,
                                       static_cast<GLsizei>(img.width), static_cast<GLsizei>(img.height));
        }
        depths_[img.key] = {rb, floating, img.width, img.height};
        return rb;
    }

    GLuint FramebufferFor(Image& color, const Image* depth)
    {
        // Keyed by the colour image and the depth image, with 0 for no depth. The colour key is
        // the level's own, so drawing into two levels of one texture uses two framebuffers.
        const auto key = std::make_pair(color.key, depth ? depth->key : 0);
        auto it = fbos_.find(key);
        if (it != fbos_.end()) return it->second;
        GlTexture& t = TextureFor(color);
        GLuint fbo = 0;
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, t.name, static_cast<GLint>(color.level));
        if (depth) glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, DepthFor(*depth));
        const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
        // An incomplete framebuffer is reported once: it is stored all the same, and later
        // look-ups find it without a new check.
        if (status != GL_FRAMEBUFFER_COMPLETE)
            platform::LogFormat(platform::LogLevel::Error, "render target incomplete: 0x%x", status);
        fbos_[key] = fbo;
        return fbo;
    }

    // Binds the target for drawing into it, its memory first uploaded when
    // the device changed it.
    void BindTarget(Image& target, const Image* depth)
    {
        GlTexture& t = TextureFor(target);
        // Before the framebuffer is bound, since a draw that covers only part of the target must
        // find the rest of the device's pixels there.
        SyncLevel(t, target);
        const GLuint fbo = FramebufferFor(target, depth);
        if (fbo != boundFbo_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            boundFbo_ = fbo;
        }
    }

    // Records that GL now has the newer pixels. `gpuNewer` tells the device to read back before it
    // uses the memory, and the equal version keeps SyncLevel from uploading the old memory over
    // the result.
    void Rendered(Image& target)
    {
        target.gpuNewer = true;
        GlTexture& t = TextureFor(target);
        if (target.level < t.levels) t.versions[target.level] = target.version;
    }

    void ForgetImage(const Image& img) override
    {
        // Done before Enter, which may answer false: the image is going away, and a later one at
        // the same address must not be taken for the target that is still bound.
        if (&img == drawTarget_ || &img == drawDepth_) drawTarget_ = nullptr;
        if (!Enter()) return;
        for (auto it = fbos_.begin(); it != fbos_.end();) {
            if (it->first.first == img.key || it->first.second == img.key) {
                // Deleting the bound framebuffer makes GL fall back to framebuffer 0, and the
                // cache follows.
                if (boundFbo_ == it->second) boundFbo_ = 0;
                glDeleteFramebuffers(1, &it->second);
                it = fbos_.erase(it);
            } else {
                ++it;
            }
        }
        if (auto it = depths_.find(img.key); it != depths_.end()) {
            // Kept for a depth buffer of the same kind, as textures are.
            spareDepths_.push_back(it->second);
            depths_.erase(it);
            if (spareDepths_.size() > kSpareDepths) {
                glDeleteRenderbuffers(1, &spareDepths_.front().name);
                spareDepths_.pop_front();
            }
        }
        // A key equal to the owner's means the image owns the texture itself, so the GL texture
        // goes with it.
        if (img.ownerKey == img.key) ForgetTexture(img.key);
    }

    void ForgetTexture(std::uint64_t key) override
    {
        // `drawTexture_` points into the map entry that is about to go. Clearing the target makes
        // the next draw look it up again.
        drawTarget_ = nullptr;
        if (!Enter()) return;
        auto it = textures_.find(key);
        if (it == textures_.end()) return;
        // The texture may be deleted below, and GL may give its name to a new one. A remembered
        // name would then make ApplySampler skip a bind that is needed.
        for (GLuint& bound : boundTextures_)
            if (bound == it->second.name) bound = 0;
        // Kept for a texture of the same kind (a scene change lets go of
        // render targets and the swap chain and makes the same again); the
        // oldest go first beyond the budget.
        spareBytes_ += StorageBytes(it->second);
        spareTextures_.push_back(std::move(it->second));
        textures_.erase(it);
        // A single texture above the budget is deleted at once, as the loop goes on until the sum
        // fits and can empty the list. The subtraction uses the same estimate as the addition, so
        // the sum returns to exactly 0.
        while (spareBytes_ > kSpareTextureBytes) {
            spareBytes_ -= StorageBytes(spareTextures_.front());
            glDeleteTextures(1, &spareTextures_.front().name);
            spareTextures_.pop_front();
        }
    }

    // About what the driver keeps for a texture: four bytes a pixel, a
    // third more with mip levels.
    static std::size_t StorageBytes(const GlTexture& t)
    {
        // 1024 x 1024 counts as 4 MiB, or about 5.3 MiB with mip levels, so twelve such textures
        // without levels fill the budget of 48 MiB. Compressed and floating formats are counted
        // the same way, which makes this a measure for the budget rather than a true size.
        const std::size_t base = std::size_t{t.width} * t.height * 4;
        return t.levels > 1 ? base + base / 3 : base;
    }

    void ForgetBuffer(std::uint64_t key) override
    {
        if (!Enter()) return;
        auto it = buffers_.find(key);
        if (it == buffers_.end()) return;
        if (it->second.name) {
            // Before the deletion, since GL may give the same name to the next buffer and the
            // cached bindings would then look right by chance.
            Unbind(it->second.name);
            glDeleteBuffers(1, &it->second.name);
        }
        buffers_.erase(it);
    }

    // The compiled shader and its programs stay, kept by the code's bytes:
    // a scene made again makes the same shaders again, and then neither
    // compiles nor links anything.
    bool Capture(GlCapture* into) override
    {
        // Null ends a capture. The capture is written to until the next call, so it must live that
        // long. The index tables start empty, because their numbers are places in the tables of
        // one capture.
        capture_ = into;
        capturedPrograms_.clear();
        capturedTextures_.clear();
        capturedDepths_.clear();
        return true;
    }

    void ForgetShader(std::uint64_t key) override
    {
        if (!Enter()) return;
        // Drops only the link from this shader's key to its code. If the key is used again with
        // other code, CodeId compares the bytes anew instead of finding the old id.
        codeIds_.erase(key);
        if (lastVertexKey_ == key) lastVertexKey_ = lastVertexCode_ = 0;
        if (lastPixelKey_ == key) lastPixelKey_ = lastPixelCode_ = 0;
    }

    // Copies one level from GL into the device's memory. It leaves `gpuNewer` set; clearing the
    // flag is up to the caller, as Present does.
    void ReadBack(Image& img) override
    {
        if (!Enter()) return;
        auto it = textures_.find(img.ownerKey);
        // No GL texture means nothing was ever drawn into the image, so its memory is already
        // right.
        if (it == textures_.end()) return;
        GlTexture& t = it->second;
        if (t.format.floating || t.format.compressed) return;
        // Without a depth image, so reading back neither makes a depth buffer nor changes the
        // raster state.
        const GLuint fbo = FramebufferFor(img, nullptr);
        // The read binding is separate from the draw binding that `boundFbo_` tracks, so the cache
        // stays true.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        ++stats_.readBacks;
        if (img.format == D3DFMT_A8R8G8B8 || img.format == D3DFMT_X8R8G8B8) {
            // Rows are written at the image's own pitch; the bytes between the end of a row and
            // the next are left alone.
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(img.pitch / 4));
            glReadPixels(0, 0, static_cast<GLsizei>(img.width), static_cast<GLsizei>(img.height), GL_BGRA,
                         GL_UNSIGNED_BYTE, img.bits.data());
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            // The fourth byte of X8R8G8B8 has no meaning in Direct3D; it is set to 255 here, so
            // memory holds the same value whatever the driver returns.
            if (img.format == D3DFMT_X8R8G8B8)
                for (UINT y = 0; y < img.height; ++y)
                    for (UINT x = 0; x < img.width; ++x)
                        img.bits[static_cast<std::size_t>(y) * img.pitch + static_cast<std::size_t>(x) * 4 + 3] = 255;
        } else {
            // Other formats come back as RGBA in the scratch pixels and are then encoded into the
            // image's format. SyncLevel uses the same vector, so its contents do not last from one
            // call to the next.
            scratch_.resize(static_cast<std::size_t>(img.width) * img.height);
            glReadPixels(0, 0, static_cast<GLsizei>(img.width), static_cast<GLsizei>(img.height), GL_RGBA,
                         GL_UNSIGNED_BYTE, scratch_.data());
            PixelRect to{img.format, img.bits.data(), img.pitch, img.width, img.height, nullptr};
            EncodePixels(to, scratch_);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    // ---------------------------------------------------------- clear

    void Clear(const ClearInputs& in) override
    {
        if (!Enter()) return;
        if (!in.target) return;
        // Without a depth buffer the depth and stencil flags are dropped and the colour is still
        // cleared.
        const bool depth = in.depth && (in.flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
        if (ClearsWhole(in)) {
            // Every pixel of the target is written over: what the device's
            // memory holds is not uploaded first.
            GlTexture& t = TextureFor(*in.target);
            // Setting the version first makes the SyncLevel inside BindTarget find the level
            // current and skip the upload.
            if (in.target->level < t.levels) t.versions[in.target->level] = in.target->version;
        }
        BindTarget(*in.target, in.depth);
        ForceState();
        // GL applies the write masks and the scissor to clears, while Direct3D's Clear ignores the
        // colour, depth and stencil write states. Hence the masks are opened here and the scissor
        // is used for the areas alone.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glEnable(GL_SCISSOR_TEST);
        float color[4];
        ColorOf(in.color, color);
        // Before the clears themselves, though the step is built from the inputs and not from GL.
        if (capture_) CaptureClear(in, depth);
        ForEachClearArea(in, [&](const RECT& r) {
            glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
            if (in.flags & D3DCLEAR_TARGET) glClearBufferfv(GL_COLOR, 0, color);
            if (depth) {
                if ((in.flags & D3DCLEAR_ZBUFFER) && (in.flags & D3DCLEAR_STENCIL)) {
                    // Depth and stencil share one packed buffer; clearing both in one call spares
                    // the driver from keeping the other half of each value.
                    glClearBufferfi(GL_DEPTH_STENCIL, 0, in.z, static_cast<GLint>(in.stencil));
                } else if (in.flags & D3DCLEAR_ZBUFFER) {
                    glClearBufferfv(GL_DEPTH, 0, &in.z);
                } else {
                    const GLint s = static_cast<GLint>(in.stencil);
                    glClearBufferiv(GL_STENCIL, 0, &s);
                }
            }
        });
        // A clear of depth alone leaves the colour as it was, so the target's memory does not
        // become outdated.
        if (in.flags & D3DCLEAR_TARGET) Rendered(*in.target);
        // The masks and the scissor set above are not those of any draw; the next draw sends its
        // state in full.
        ForceState();
    }

    // Whether a clear writes every pixel of its target's colour.
    static bool ClearsWhole(const ClearInputs& in)
    {
        const Image& t = *in.target;
        const D3DVIEWPORT9& vp = in.viewport;
        // The viewport limits a clear, so it has to start at the origin and be at least as large
        // as the target before the rectangles matter.
        if (!(in.flags & D3DCLEAR_TARGET) || vp.X != 0 || vp.Y != 0 || vp.Width < t.width || vp.Height < t.height)
            return false;
        if (in.count == 0) return true;
        for (DWORD i = 0; i < in.count; ++i) {
            const D3DRECT& r = in.rects[i];
            // One rectangle must cover the target alone: 0, 0 to 800, 600 does for a target of 800
            // x 600. Several that cover it only together are not recognised, and the cost is an
            // upload that was not needed.
            if (r.x1 <= 0 && r.y1 <= 0 && r.x2 >= static_cast<LONG>(t.width) && r.y2 >= static_cast<LONG>(t.height))
                return true;
        }
        return false;
    }

    // ---------------------------------------------------------- draw

    void Draw(const DrawInputs& in) override;

    // Shows the back buffer by the best way the context has: a copy to the window's GL surface and
    // a swap, a read-back shown through SDL when the window has no such surface, or just a flush
    // without a window.
    void Present(Image& back, HWND, UINT interval) override
    {
        if (!Enter()) return;
        // A window that is gone shows nothing more.
        SDL_Window* window = context_->Window();
        if (window && context_->HasWindowSurface()) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            GlTexture& t = TextureFor(back);
            SyncLevel(t, back);
            const GLuint fbo = FramebufferFor(back, nullptr);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The scissor also cuts the destination of a framebuffer copy, so one left by a draw
            // would show only part of the picture.
            glDisable(GL_SCISSOR_TEST);
            // The window's rows run bottom-up; a window of the back buffer's
            // size takes its pixels as they are.
            const bool sameSize = w == static_cast<int>(back.width) && h == static_cast<int>(back.height);
            // The destination runs from h down to 0, which turns the picture over: row 0 of the
            // back buffer, its top, lands in the window's highest row.
            glBlitNamedFramebuffer(fbo, 0, 0, 0, static_cast<GLint>(back.width), static_cast<GLint>(back.height), 0, h,
                                   w, 0, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
            // The window's framebuffer is bound for drawing now. With 0 here the next draw sees
            // that its own is not bound and binds it again.
            boundFbo_ = 0;
            ForceState();
            // Any interval other than IMMEDIATE waits for one refresh, including those that ask
            // for two or more.
            context_->Swap(interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        } else if (window) {
            // When GL did not draw since the last read-back, the memory already holds the picture.
            if (back.gpuNewer) {
                ReadBack(back);
                back.gpuNewer = false;
            }
            ShowInWindow(window, back);
        } else {
            // Nothing swaps here, so the commands are handed to the driver explicitly and do not
            // pile up over frames.
            glFlush();
        }
        ++stats_.presents;
        // BufferFor compares this number to see whether a buffer was drawn from since the last
        // present, so it must go up in all three cases.
        ++frame_;
    }

    void ShowInWindow(SDL_Window* window, const Image& back)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface || (back.format != D3DFMT_X8R8G8B8 && back.format != D3DFMT_A8R8G8B8)) return;
        // The surface wraps the back buffer's memory without copying it, so it must be freed
        // before that memory goes, as happens below. Only formats of 32 bits fit the masks, hence
        // the test above.
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(back.bits.data()), static_cast<int>(back.width), static_cast<int>(back.height),
            32, static_cast<int>(back.pitch), SDL_PIXELFORMAT_ARGB8888);
        if (!frame) return;
        // With blending on, the alpha left in the back buffer would mix the frame with what the
        // window showed before.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        // Scales when the window and the back buffer differ in size.
        SDL_BlitScaled(frame, nullptr, surface, nullptr);
        SDL_FreeSurface(frame);
        SDL_UpdateWindowSurface(window);
    }

private:
    // One buffer binding of a vertex array object as GL has it. A zero buffer means unknown or
    // unbound and differs from any real binding, so the next draw sets it.
    struct BoundStream {
        GLuint buffer = 0;
        GLintptr offset = 0;
        GLsizei stride = 0;
    };

    // Forgets what the GL state cache knows, so the next draw sets it all.
    void ForceState()
    {
        stateValid_ = false;
        blendValid_ = false;
    }

    Program& ProgramFor(const FfKey& key);
    void SendWorldMatrices(const DrawInputs& in, const FfKey& key, GLuint program, WorldUniforms& w);
    void ApplyRasterState(const DrawInputs& in, bool rhw);
    void ApplySamplers(const DrawInputs& in, const FfKey& key, const ShaderProgram* program);
    void ApplySampler(const DrawInputs& in, int stage);
    std::uint64_t CodeId(const ShaderView& view);
    const CompiledShader& ShaderFor(const ShaderView& view);
    ShaderProgram* ShaderProgramFor(const DrawInputs& in, const FfKey& key);
    void SetShaderUniforms(const DrawInputs& in, ShaderProgram& p);
    void FillUniforms(const DrawInputs& in, const FfKey& key, FfUniforms& u, FfPixelUniforms& pixel);
    GLuint BufferFor(BufferSync& sync, const std::uint8_t* bytes, std::size_t length, std::size_t from,
                     std::size_t used, std::size_t align, std::size_t& at);
    void Unbind(GLuint buffer);
    void BindLayout(const Layout& layout);
    void BuildKey(const DrawInputs& in, const Layout& layout, FfKey& key);
    int CapturedTexture(const GlTexture& t);
    int CapturedDepth(const Image& depth);
    void CaptureTarget(GlCapture::Step& step, Image& target, const Image* depth);
    void CaptureClear(const ClearInputs& in, bool depth);
    void CaptureDraw(const DrawInputs& in, const Layout& layout, GLuint program);

    std::unique_ptr<gl::Context> context_;
    std::string renderer_, version_;
    bool s3tc_ = false, anisotropy_ = false;
    // A sampler object for each set of sampler states drawn with, bound
    // where a stage's states change: one bind instead of a parameter call
    // for each state.
    std::map<std::array<DWORD, 10>, GLuint> samplerObjects_;
    // The sampler object bound to each unit, by name. Different state sets can lead to the same
    // object, and this then spares the bind.
    GLuint boundSamplers_[kStages] = {};
    // All sampler states each stage was last set up with, compared as a whole before anything else
    // is looked up.
    std::array<std::array<DWORD, kSamplerStates>, kStages> samplerStates_{};
    std::size_t uniformAlign_ = 256;
    Ring ring_;
    // Each block in two places: the one last sent, and the one a draw fills
    // (they change places when it is sent, instead of a copy).
    FfUniforms uniformSlots_[2];
    FfPixelUniforms pixelUniformSlots_[2];
    FfUniforms* lastUniforms_ = &uniformSlots_[0];
    FfUniforms* uniforms_ = &uniformSlots_[1];
    FfPixelUniforms* lastPixelUniforms_ = &pixelUniformSlots_[0];
    FfPixelUniforms* pixelUniforms_ = &pixelUniformSlots_[1];
    std::unordered_map<std::uint64_t, GlTexture> textures_;
    // Textures let go of, for new ones of the same size, format and levels.
    static constexpr std::size_t kSpareTextureBytes = std::size_t{48} << 20;
    std::deque<GlTexture> spareTextures_;
    // Kept equal to the sum of StorageBytes over the spare textures: added to in ForgetTexture,
    // taken from there and in TextureFor.
    std::size_t spareBytes_ = 0;
    struct SpareDepth {
        GLuint name = 0;
        bool floating = false;
        UINT width = 0, height = 0;
    };
    std::unordered_map<std::uint64_t, SpareDepth> depths_;
    // Depth buffers let go of, for new ones of the same size and kind.
    static constexpr std::size_t kSpareDepths = 4;
    std::deque<SpareDepth> spareDepths_;
    GLuint depthClearFbo_ = 0;
    // Framebuffers by colour key and depth key, with 0 for none. ForgetImage removes those that
    // contain the image.
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> fbos_;
    struct GlBuffer {
        GLuint name = 0;
        // The version of the device buffer this entry has taken note of. With a pending part, the
        // buffer object itself is still behind it.
        std::uint64_t version = 0;
        std::size_t size = 0;
        // Written whole again after its first upload: each version is put
        // into the streaming ring (which never waits on the draws in
        // flight, where giving a buffer object new contents would), and
        // put again once the ring has moved on from it.
        bool streamed = false;
        GLuint ringName = 0;
        std::size_t ringAt = 0;
        std::uint64_t ringVersion = 0, ringEpoch = 0;
        // A buffer object partly written again while this frame's draws
        // may read it: the part it lacks, and the bytes of the draws that
        // read it in the meantime, in the ring at `ringAt` (from `ringFrom`
        // of the buffer, `ringUsed` long).
        std::size_t pendingBegin = 0, pendingEnd = 0;
        std::size_t ringFrom = 0, ringUsed = 0;
        // The last frame in which a draw read the buffer object itself; the starting value is no
        // frame's number.
        std::uint64_t drawnFrame = ~std::uint64_t{0};
    };
    std::unordered_map<std::uint64_t, GlBuffer> buffers_;
    std::unordered_map<FfKey, Program, gl::FfKeyHash> programs_;
    // Each shader's code has an id of its own, the same for the same bytes
    // whichever shader object brings them; shaders and programs are kept
    // by those ids.
    std::unordered_map<std::uint64_t, std::uint64_t> codeIds_;  // shader key -> code id
    // Keyed by the whole byte code, not by a hash of it, so two different shaders can never share
    // an id.
    std::unordered_map<std::string, std::uint64_t> codeByBytes_;
    std::uint64_t lastCodeId_ = 0;
    // The last draw's shader keys with their ids, which spares two map look-ups while the shaders
    // stay the same.
    std::uint64_t lastVertexKey_ = 0, lastVertexCode_ = 0, lastPixelKey_ = 0, lastPixelCode_ = 0;
    std::unordered_map<std::uint64_t, CompiledShader> shaders_;  // by code id
    std::unordered_map<ShaderPairKey, ShaderProgram, ShaderPairHash> shaderPrograms_;
    // Shared room for pixels that are decoded or encoded; it is valid only within one call and
    // keeps its capacity.
    std::vector<Rgba8> scratch_;
    std::vector<float> constantScratch_;
    // The text of every program linked, by name, for a capture.
    std::unordered_map<GLuint, std::pair<std::string, std::string>> programTexts_;
    // The capture going on (null: none) and its tables' indices by GL name.
    GlCapture* capture_ = nullptr;
    std::unordered_map<GLuint, int> capturedPrograms_, capturedTextures_, capturedDepths_;
    BackendStats stats_;

    // What GL is set to, so unchanged state is not sent again.
    bool stateValid_ = false;
    bool blendValid_ = false;
    bool foreign_ = false;
    bool multithreaded_ = false;
    std::mutex ownerLock_;
    std::condition_variable ownerFree_;
    // `creator_` is the thread that called SetMultithreaded; `owner_` is the one holding the
    // context, an empty id when it is free. Both are guarded by `ownerLock_`, as are the two
    // members below.
    std::thread::id creator_, owner_;
    int waiting_ = 0;
    std::chrono::steady_clock::time_point lastForeign_{};
    Layout lastLayout_;
    bool layoutSourceValid_ = false;
    const std::vector<D3DVERTEXELEMENT9>* layoutDeclaration_ = nullptr;
    // A copy of the last declaration, since the same pointer may come back with other elements in
    // it. Comparing the address alone would then serve an outdated layout.
    std::vector<D3DVERTEXELEMENT9> layoutElements_;
    DWORD layoutFvf_ = 0;
    FfKey lastKey_{};
    // Points into `programs_`, whose entries are not removed before the backend goes and do not
    // move when others are added.
    Program* lastProgram_ = nullptr;
    GLuint boundFbo_ = 0;
    GLuint boundProgram_ = 0;
    // The last draw's target, bound and up to date while it stays the same
    // images at the same version and its framebuffer stays bound.
    const Image* drawTarget_ = nullptr;
    const Image* drawDepth_ = nullptr;
    std::uint64_t drawTargetVersion_ = 0;
    GLuint drawFbo_ = 0;
    GlTexture* drawTexture_ = nullptr;
    GLuint boundTextures_[kStages] = {};
    // A vertex array object per vertex layout, with the buffers bound to it.
    struct VertexArray {
        GLuint name = 0;
        // Indexed by stream number. GL keeps these bindings in the vertex array object, so each
        // layout needs a record of its own.
        BoundStream streams[16];
        GLuint indices = 0;
    };
    std::unordered_map<Elements, VertexArray, ElementsHash> vertexArrays_;
    VertexArray* vertexArray_ = nullptr;  // the bound one
    Elements layout_;                     // its layout

    // Forgets which buffers the vertex arrays have, and which is bound.
    void ForgetStreams()
    {
        for (auto& [k, a] : vertexArrays_) {
            for (auto& b : a.streams) b = {};
            a.indices = 0;
        }
        vertexArray_ = nullptr;
    }
    // The render states of the last draw, compared one by one in ApplyRasterState; meaningful only
    // while `stateValid_` is set.
    std::array<DWORD, kRenderStates> rsCache_{};
    D3DVIEWPORT9 viewportCache_{};
    bool rhwCache_ = false;
    RECT scissorCache_{};
    bool hasDepthCache_ = false;
    // The planes switched on in GL. This is kept apart from the render states because
    // pretransformed vertices turn the planes off whatever the state says.
    DWORD clipCache_ = 0;
    // The ring's epoch when each block was put in. A later epoch means the bytes may be written
    // over, so the block is sent again even when unchanged.
    std::uint64_t uniformEpoch_ = 0, pixelUniformEpoch_ = 0;
    std::uint64_t frame_ = 0;  // presents so far

    bool EqualRectangles(const RECT& r) const
    {
        return r.left == scissorCache_.left && r.top == scissorCache_.top && r.right == scissorCache_.right &&
               r.bottom == scissorCache_.bottom;
    }
};

// ------------------------------------------------------------ programs

GLuint Compile(GLenum type, const std::string& text)
{
    // Answers 0 for text that does not compile, after logging the driver's message and the text.
    // The caller owns the shader object and deletes it or keeps it.
    const GLuint s = glCreateShader(type);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        platform::LogFormat(platform::LogLevel::Error, "program did not compile: %s\n%s", log, text.c_str());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// A program of the two shader objects (which stay the caller's), 0 when it
// does not link.
GLuint Link(GLuint vs, GLuint fs)
{
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Once linked, the program needs its shaders no longer. Detaching lets a deleted shader go at
    // once and leaves a kept one free for other programs.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        platform::LogFormat(platform::LogLevel::Error, "program did not link: %s", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Gives a shader the id of its code, so shader objects with the same bytes share one compiled
// shader. The first call for a key compares the bytes; later ones find the key. 0 means that no
// shader is set.
std::uint64_t GlBackend::CodeId(const ShaderView& view)
{
    if (!view.key) return 0;
    if (auto known = codeIds_.find(view.key); known != codeIds_.end()) return known->second;
    // The token count is in DWORDs. The string holds raw bytes, zeros included, because the length
    // is given.
    std::string bytes(reinterpret_cast<const char*>(view.code), view.tokens * sizeof(DWORD));
    auto found = codeByBytes_.find(bytes);
    // Counting up before use makes the first id 1 and leaves 0 for fixed function.
    if (found == codeByBytes_.end()) found = codeByBytes_.emplace(std::move(bytes), ++lastCodeId_).first;
    codeIds_[view.key] = found->second;
    return found->second;
}

// Translates and compiles on first use. Entries are not removed while the backend lives, and map
// entries do not move, so programs may keep pointers to them.
const CompiledShader& GlBackend::ShaderFor(const ShaderView& view)
{
    const std::uint64_t id = CodeId(view);
    auto it = shaders_.find(id);
    if (it != shaders_.end()) return it->second;
    CompiledShader c;
    const GlslShader glsl = TranslateShaderCode(view.code, view.tokens);
    if (glsl.ok) {
        const std::string text = gl::CoreProgramText(glsl);
        if (std::getenv("RYO_GL_DEBUG")) platform::Log(platform::LogLevel::Notice, text);
        c.object = Compile(glsl.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, text);
        c.text = text;
        c.constantSlots = gl::ConstantSlots(glsl);
        c.constantArray = glsl.constantArray;
        c.constantCount = glsl.floatConstants;
        c.samplers = glsl.samplers;
    } else {
        platform::LogFormat(platform::LogLevel::Error, "shader code does not translate: %s", glsl.error.c_str());
    }
    // A failure is stored too, with object 0, so bad code is reported once and not translated
    // again at every draw.
    return shaders_.emplace(id, std::move(c)).first->second;
}

// Finds or links the program for the current shaders, with fixed function on a side that has none.
// Null means it cannot be built, and Draw then skips the draw.
ShaderProgram* GlBackend::ShaderProgramFor(const DrawInputs& in, const FfKey& ffKey)
{
    ShaderPairKey key;
    // The code ids of the last draw's shaders serve while the shaders stay.
    if (in.vertexShader.key != lastVertexKey_) {
        // Both members change together: CodeId returns 0 when the shader was taken away, and that
        // value is remembered as well.
        lastVertexKey_ = in.vertexShader.key;
        lastVertexCode_ = CodeId(in.vertexShader);
    }
    if (in.pixelShader.key != lastPixelKey_) {
        lastPixelKey_ = in.pixelShader.key;
        lastPixelCode_ = CodeId(in.pixelShader);
    }
    key.vertex = lastVertexCode_;
    key.pixel = lastPixelCode_;
    // With shaders on both sides the fixed-function part stays at its defaults, so changing lights
    // or texture stages does not make a new program.
    if (!key.vertex || !key.pixel) key.ff = ffKey;
    if (key.pixel && !key.vertex) {
        // Fixed-function vertices feed a pixel shader: every stage's
        // coordinates reach it (the shader's t<n> is stage n's), whatever
        // the stage operations say.
        for (int s = 0; s < kStages; ++s) {
            gl::FfStage& st = key.ff.stages[s];
            const auto& t = in.tss[s];
            // Starting from defaults removes the stage's own operations and arguments. Draws that
            // differ in those alone then share a program, as the pixel shader does not read them.
            st = gl::FfStage{};
            st.colorOp = D3DTOP_SELECTARG1;
            st.colorArg1 = D3DTA_TEXTURE;
            st.alphaOp = D3DTOP_SELECTARG1;
            st.alphaArg1 = D3DTA_TEXTURE;
            // The low half of the state is the coordinate set and the high half the way of
            // generating coordinates. 0x00020001 is set 1 with generator 2.
            st.coordIndex = static_cast<std::uint8_t>(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
            st.coordGen = static_cast<std::uint8_t>(t[D3DTSS_TEXCOORDINDEX] >> 16);
            st.transformCount = static_cast<std::uint8_t>(t[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF);
            st.projected = (t[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
        }
        // The pixel side is a shader here and gets its alpha test through a uniform, so the test
        // must not split the key.
        key.ff.alphaTest = key.ff.alphaFunc = 0;
    }
    auto it = shaderPrograms_.find(key);
    if (it != shaderPrograms_.end()) {
        ++stats_.programHits;
        // A pair that failed before is found with the name 0 and answered with null, without
        // linking again.
        return it->second.name ? &it->second : nullptr;
    }
    ++stats_.programsBuilt;
    ShaderProgram p;
    GLuint vs = 0, fs = 0;
    bool ownVs = false, ownFs = false;
    std::string vsText, fsText;
    if (key.vertex) {
        vs = ShaderFor(in.vertexShader).object;
        vsText = ShaderFor(in.vertexShader).text;
    } else {
        // Uses the adjusted key, while the pixel text below uses the caller's. With a
        // fixed-function pixel side the two are equal, since the adjustment applies only under a
        // pixel shader.
        vsText = gl::VertexProgramText(key.ff);
        vs = Compile(GL_VERTEX_SHADER, vsText);
        ownVs = true;
    }
    if (key.pixel) {
        fs = ShaderFor(in.pixelShader).object;
        fsText = ShaderFor(in.pixelShader).text;
    } else {
        fsText = gl::PixelProgramText(ffKey);
        fs = Compile(GL_FRAGMENT_SHADER, fsText);
        ownFs = true;
    }
    if (vs && fs) {
        p.name = Link(vs, fs);
        if (p.name) programTexts_[p.name] = {std::move(vsText), std::move(fsText)};
    }
    // Only shaders compiled here are deleted. Those from ShaderFor belong to `shaders_` and are
    // used again for other pairs.
    if (ownVs && vs) glDeleteShader(vs);
    if (ownFs && fs) glDeleteShader(fs);
    if (p.name) {
        // Whether element i of a constant array is at its location + i.
        auto runs = [&](const CompiledShader& c, GLint at) {
            // An array that is absent or has one element at most has nothing to check.
            if (at < 0 || c.constantCount <= 1) return true;
            const std::string last = c.constantArray + "[" + std::to_string(c.constantCount - 1) + "]";
            // GL does not promise that array elements follow each other, so the last one is asked
            // for: 32 registers at location 5 must end at 36. If they do not, the array is sent
            // whole.
            return glGetUniformLocation(p.name, last.c_str()) == at + c.constantCount - 1;
        };
        if (key.vertex) {
            const CompiledShader& c = ShaderFor(in.vertexShader);
            p.vertex = &c;
            p.vertexConstants = glGetUniformLocation(p.name, c.constantArray.c_str());
            p.vertexRuns = runs(c, p.vertexConstants);
        }
        if (key.pixel) {
            const CompiledShader& c = ShaderFor(in.pixelShader);
            p.pixel = &c;
            p.pixelConstants = glGetUniformLocation(p.name, c.constantArray.c_str());
            p.pixelRuns = runs(c, p.pixelConstants);
        }
        if (!key.vertex) p.world.Find(p.name);
        p.fixup = glGetUniformLocation(p.name, gl::kPositionFixup);
        p.alphaTest = glGetUniformLocation(p.name, gl::kAlphaTest);
        if (key.pixel) {
            for (const auto& smp : ShaderFor(in.pixelShader).samplers) {
                const GLint loc = glGetUniformLocation(p.name, smp.name.c_str());
                // The unit a sampler reads is stored in the program and stays, so it is set once
                // here and not at every draw.
                if (loc >= 0) glProgramUniform1i(p.name, loc, smp.index);
            }
        }
    }
    // Stored even when linking failed. The address stays good for as long as the map does, so the
    // caller may keep the pointer.
    auto& stored = shaderPrograms_.emplace(key, std::move(p)).first->second;
    return stored.name ? &stored : nullptr;
}

// The constant registers the program reads, sent when they changed since
// the program's last draw: the run from the first changed register to the
// last, the driver then copying no more than that.
void GlBackend::SetShaderUniforms(const DrawInputs& in, ShaderProgram& p)
{
    auto send = [&](const CompiledShader* shader, const float* regs, std::size_t regCount, GLint location, bool runs,
                    std::vector<float>& last) {
        if (!shader || location < 0 || !regs) return;
        const CompiledShader& c = *shader;
        std::vector<float>& values = constantScratch_;
        // The registers are first gathered into the program's own order. Slots {4, 0} and {7, 1}
        // put register 4 into the first four floats and register 7 into the next four.
        values.assign(static_cast<std::size_t>(c.constantCount) * 4, 0.0f);
        for (const auto& [reg, slot] : c.constantSlots) {
            // Registers beyond what the device supplies keep the zeros assigned above, and nothing
            // is read past the end of its array.
            if (reg < 0 || static_cast<std::size_t>(reg) >= regCount || slot < 0 || slot >= c.constantCount) continue;
            std::memcpy(&values[static_cast<std::size_t>(slot) * 4], regs + static_cast<std::size_t>(reg) * 4,
                        4 * sizeof(float));
        }
        if (values.empty()) return;
        // The first draw, when nothing has been sent, and arrays without consecutive locations
        // both go this way: all or nothing.
        if (last.size() != values.size() || !runs) {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): compared as sent, bytewise
            if (last.size() == values.size() && std::memcmp(last.data(), values.data(), values.size() * 4) == 0) return;
            glProgramUniform4fv(p.name, location, c.constantCount, values.data());
            // The program's copy keeps its room from draw to draw.
            last.assign(values.begin(), values.end());
            return;
        }
        const std::size_t slots = values.size() / 4;
        auto same = [&](std::size_t i) {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): as above
            return std::memcmp(&last[i * 4], &values[i * 4], 4 * sizeof(float)) == 0;
        };
        std::size_t first = 0;
        while (first < slots && same(first)) ++first;
        if (first == slots) return;
        // `first` differs, so the search from the back stops there at the latest and at least one
        // register is sent. If only slot 1 of 2 changed, first is 1 and end is 2, and one vector
        // goes to location + 1.
        std::size_t end = slots;
        while (end > first + 1 && same(end - 1)) --end;
        glProgramUniform4fv(p.name, location + static_cast<GLint>(first), static_cast<GLsizei>(end - first),
                            &values[first * 4]);
        // Only the run that was sent is copied; outside it the old values were found equal.
        std::memcpy(&last[first * 4], &values[first * 4], (end - first) * 4 * sizeof(float));
    };
    send(p.vertex, in.vertexConstants, in.vertexConstantCount, p.vertexConstants, p.vertexRuns, p.vertexLast);
    send(p.pixel, in.pixelConstants, in.pixelConstantCount, p.pixelConstants, p.pixelRuns, p.pixelLast);
    if (p.alphaTest >= 0) {
        // 0 is none of Direct3D's compare functions, so it can mean that the test is off. The
        // reference stays on the scale 0 to 255.
        const DWORD func = in.rs[D3DRS_ALPHATESTENABLE] ? in.rs[D3DRS_ALPHAFUNC] : 0;
        const std::array<float, 2> test{static_cast<float>(func), static_cast<float>(in.rs[D3DRS_ALPHAREF] & 0xFF)};
        if (!p.alphaTestSent || test != p.alphaTestLast) {
            glProgramUniform2fv(p.name, p.alphaTest, 1, test.data());
            p.alphaTestLast = test;
            p.alphaTestSent = true;
        }
    }
    if (p.fixup >= 0) {
        // At least 1, so an empty viewport does not divide by zero.
        const float w = static_cast<float>(std::max<DWORD>(1, in.viewport.Width));
        const float h = static_cast<float>(std::max<DWORD>(1, in.viewport.Height));
        // Half a pixel: the viewport is 2 wide in normalised coordinates, so at 800 pixels one
        // pixel is 0.0025 and 1 / 800 = 0.00125 is half of it. Direct3D 9 has its pixel centres at
        // whole coordinates, GL halfway between them.
        const std::array<float, 4> fixup{1.0f / w, -1.0f / h, 0.0f, 0.0f};
        if (!p.fixupSent || fixup != p.fixupLast) {
            glProgramUniform4fv(p.name, p.fixup, 1, fixup.data());
            p.fixupLast = fixup;
            p.fixupSent = true;
        }
    }
}

// The program for a fixed-function key, built on first use. The result is stored even when it
// failed. The reference stays valid, which Draw uses for `lastProgram_`.
Program& GlBackend::ProgramFor(const FfKey& key)
{
    auto it = programs_.find(key);
    if (it != programs_.end()) {
        ++stats_.programHits;
        return it->second;
    }
    ++stats_.programsBuilt;
    if (std::getenv("RYO_GL_DEBUG"))
        platform::Log(platform::LogLevel::Notice, gl::VertexProgramText(key) + "\n" + gl::PixelProgramText(key));
    std::string vsText = gl::VertexProgramText(key), fsText = gl::PixelProgramText(key);
    const GLuint vs = Compile(GL_VERTEX_SHADER, vsText);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fsText);
    Program p;
    p.name = vs && fs ? Link(vs, fs) : 0;
    if (p.name) {
        p.world.Find(p.name);
        programTexts_[p.name] = {std::move(vsText), std::move(fsText)};
    }
    // The linked program keeps what it needs, and no other program shares these two shaders.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return programs_.emplace(key, p).first->second;
}

void GlBackend::BuildKey(const DrawInputs& in, const Layout& l, FfKey& k)
{
    // Clears padding and every field that is not set below. States that have no effect therefore
    // stay 0, and draws differing only in them share a program.
    std::memset(&k, 0, sizeof k);
    const DWORD* rs = in.rs;
    k.rhw = l.rhw;
    k.hasNormal = l.has[gl::kAttrNormal];
    k.hasColor0 = l.has[gl::kAttrColor0];
    k.hasColor1 = l.has[gl::kAttrColor1];
    k.hasPointSize = l.has[gl::kAttrPointSize];
    const bool points = in.draw && in.draw->type == D3DPT_POINTLIST;
    k.pointSprite = points && rs[D3DRS_POINTSPRITEENABLE] != 0;
    k.pointScale = points && rs[D3DRS_POINTSCALEENABLE] != 0;
    k.vertexWeights = l.weights;
    std::memcpy(k.texCoordSize, l.texSize, sizeof k.texCoordSize);
    if (!l.rhw) {
        const DWORD blend = rs[D3DRS_VERTEXBLEND];
        // n weights blend n + 1 matrices, the last weight being 1 minus the sum of the others:
        // D3DVBF_2WEIGHTS gives 3. When the vertices carry fewer weights than the state asks for,
        // blending stays off.
        if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS && l.weights >= blend)
            k.blendMatrices = static_cast<std::uint8_t>(blend + 1);
        k.lighting = rs[D3DRS_LIGHTING] != 0;
        k.clipPlanes = static_cast<std::uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
    }
    if (k.lighting) {
        k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        k.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        // Without colour vertices all four sources are 0, which is the material.
        k.diffuseSource = colorVertex ? static_cast<std::uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE]) : 0;
        k.ambientSource = colorVertex ? static_cast<std::uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE]) : 0;
        k.specularSource = colorVertex ? static_cast<std::uint8_t>(rs[D3DRS_SPECULARMATERIALSOURCE]) : 0;
        k.emissiveSource = colorVertex ? static_cast<std::uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE]) : 0;
        k.lightCount = static_cast<std::uint8_t>(in.lightCount);
        for (int i = 0; i < in.lightCount; ++i) k.lightTypes[i] = static_cast<std::uint8_t>(in.lights[i]->Type);
    }
    k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    k.fog = rs[D3DRS_FOGENABLE] != 0;
    if (k.fog) {
        k.fogTableMode = static_cast<std::uint8_t>(rs[D3DRS_FOGTABLEMODE]);
        k.fogVertexMode = static_cast<std::uint8_t>(rs[D3DRS_FOGVERTEXMODE]);
        k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
    k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // A test that always passes is treated as none, so it needs no program of its own.
    k.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0 && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS;
    if (k.alphaTest) k.alphaFunc = static_cast<std::uint8_t>(rs[D3DRS_ALPHAFUNC]);
    for (int s = 0; s < kStages; ++s) {
        const auto& t = in.tss[s];
        gl::FfStage& st = k.stages[s];
        st.colorOp = static_cast<std::uint8_t>(t[D3DTSS_COLOROP]);
        // Direct3D ends the cascade at the first disabled stage. Its operation is recorded, the
        // later stages stay 0, and ApplySamplers stops at the same mark.
        if (st.colorOp == D3DTOP_DISABLE) break;
        st.colorArg0 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG0]);
        st.colorArg1 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG1]);
        st.colorArg2 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG2]);
        st.alphaOp = static_cast<std::uint8_t>(t[D3DTSS_ALPHAOP]);
        st.alphaArg0 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG0]);
        st.alphaArg1 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG1]);
        st.alphaArg2 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG2]);
        st.resultArg = static_cast<std::uint8_t>(t[D3DTSS_RESULTARG]);
        st.texture = in.textures[s].key != 0;
        st.coordIndex = static_cast<std::uint8_t>(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        st.coordGen = static_cast<std::uint8_t>(t[D3DTSS_TEXCOORDINDEX] >> 16);
        // Without a texture, an operation that reads the stage's texture
        // passes the current colour on, as Direct3D drivers do.
        if (!st.texture) {
            auto reads = [](std::uint8_t op, std::uint8_t a0, std::uint8_t a1, std::uint8_t a2) {
                // The mask drops the modifiers, so a complemented or alpha-replicated texture
                // argument still counts as the texture.
                auto tex = [](std::uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
                // An argument counts only if the operation uses it: SELECTARG1 ignores the second
                // and SELECTARG2 the first, while the third matters to MULTIPLYADD and LERP alone.
                // The two texture-alpha blends read the texture without naming it in an argument.
                return (tex(a1) && op != D3DTOP_SELECTARG2) || (tex(a2) && op != D3DTOP_SELECTARG1) ||
                       (tex(a0) && (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP)) || op == D3DTOP_BLENDTEXTUREALPHA ||
                       op == D3DTOP_BLENDTEXTUREALPHAPM;
            };
            if (reads(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2)) {
                st.colorOp = D3DTOP_SELECTARG1;
                st.colorArg1 = D3DTA_CURRENT;
            }
            if (st.alphaOp != D3DTOP_DISABLE && reads(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2)) {
                st.alphaOp = D3DTOP_SELECTARG1;
                st.alphaArg1 = D3DTA_CURRENT;
            }
        }
        const DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The flags hold the count in the low byte and projection above it: COUNT2 with PROJECTED
        // is 0x102, so the count is 2 and projected is set.
        st.transformCount = static_cast<std::uint8_t>(ttff & 0xFF);
        st.projected = (ttff & D3DTTFF_PROJECTED) != 0;
        if (st.projected && st.transformCount == 0) st.transformCount = 0;
    }
}

void GlBackend::FillUniforms(const DrawInputs& in, const FfKey& k, FfUniforms& u, FfPixelUniforms& pixel)
{
    // Both blocks are compared bytewise in Draw. Zeroing them first keeps the padding and the
    // unused lights equal from draw to draw, so an unchanged scene sends nothing.
    std::memset(&u, 0, sizeof u);
    std::memset(&pixel, 0, sizeof pixel);
    const D3DMATRIX* tr = in.transforms;
    const Mat view = ToMat(tr[D3DTS_VIEW]);
    if (!k.rhw) std::memcpy(u.projection, &tr[D3DTS_PROJECTION], sizeof(float) * 16);
    // Stages without a transform keep a zero matrix, so a change to a matrix nobody uses does not
    // cause the block to be sent.
    for (int s = 0; s < kStages; ++s)
        if (k.stages[s].transformCount) std::memcpy(u.textureMatrix[s], &tr[D3DTS_TEXTURE0 + s], sizeof(float) * 16);
    const D3DVIEWPORT9& vp = in.viewport;
    u.viewport[0] = static_cast<float>(vp.X);
    u.viewport[1] = static_cast<float>(vp.Y);
    u.viewport[2] = static_cast<float>(vp.Width);
    u.viewport[3] = static_cast<float>(vp.Height);
    const DWORD* rs = in.rs;
    u.fog[0] = F(rs[D3DRS_FOGSTART]);
    u.fog[1] = F(rs[D3DRS_FOGEND]);
    u.fog[2] = F(rs[D3DRS_FOGDENSITY]);
    // The fourth component is free in the fog vector and carries the alpha test's reference, on
    // the scale 0 to 255. The copy below takes it to the pixel side.
    u.fog[3] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    std::memcpy(pixel.fog, u.fog, sizeof pixel.fog);
    ColorOf(rs[D3DRS_FOGCOLOR], pixel.fogColor);
    ColorOf(rs[D3DRS_TEXTUREFACTOR], pixel.textureFactor);
    for (int s = 0; s < kStages; ++s) ColorOf(in.tss[s][D3DTSS_CONSTANT], pixel.stageConstant[s]);
    u.misc[0] = F(rs[D3DRS_POINTSIZE]);
    u.misc[1] = F(rs[D3DRS_POINTSIZE_MIN]);
    u.pointScale[0] = F(rs[D3DRS_POINTSCALE_A]);
    u.pointScale[1] = F(rs[D3DRS_POINTSCALE_B]);
    u.pointScale[2] = F(rs[D3DRS_POINTSCALE_C]);
    u.pointScale[3] = F(rs[D3DRS_POINTSIZE_MAX]);
    if (k.lighting) {
        ColorOf(in.material->Diffuse, u.materialDiffuse);
        ColorOf(in.material->Ambient, u.materialAmbient);
        ColorOf(in.material->Specular, u.materialSpecular);
        ColorOf(in.material->Emissive, u.materialEmissive);
        ColorOf(rs[D3DRS_AMBIENT], u.globalAmbient);
        // The ambient colour needs no alpha, so its fourth place takes the material's specular
        // power.
        u.globalAmbient[3] = in.material->Power;
        for (int i = 0; i < in.lightCount; ++i) {
            const D3DLIGHT9& l = *in.lights[i];
            ColorOf(l.Diffuse, u.lightDiffuse[i]);
            ColorOf(l.Specular, u.lightSpecular[i]);
            ColorOf(l.Ambient, u.lightAmbient[i]);
            // Lights are given in world space and the programs light in view space. The position
            // has w = 1 and so moves with the view's translation; the direction has w = 0 and is
            // only turned.
            const float p[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            const float d[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
            float pe[4] = {}, de[4] = {};
            for (int j = 0; j < 4; ++j)
                for (int r = 0; r < 4; ++r) {
                    pe[j] += p[r] * view[r * 4 + j];
                    de[j] += d[r] * view[r * 4 + j];
                }
            std::memcpy(u.lightPosition[i], pe, sizeof pe);
            const float len = std::sqrt(de[0] * de[0] + de[1] * de[1] + de[2] * de[2]);
            // Stored negated and at unit length, so it points towards the light: a light shining
            // along +z with an identity view gives 0, 0, -1. A direction of zero length stays zero
            // instead of being divided by zero.
            if (len > 0.0f)
                for (int j = 0; j < 3; ++j) u.lightDirection[i][j] = -de[j] / len;
            u.lightAttenuation[i][0] = l.Range;
            u.lightAttenuation[i][1] = l.Attenuation0;
            u.lightAttenuation[i][2] = l.Attenuation1;
            u.lightAttenuation[i][3] = l.Attenuation2;
            // Direct3D gives the full cone angles in radians, and the cosine of half of each can
            // be compared with a dot product. A Phi of 60 degrees gives cos 30 degrees, about
            // 0.866.
            u.lightSpot[i][0] = std::cos(l.Theta / 2.0f);
            u.lightSpot[i][1] = std::cos(l.Phi / 2.0f);
            u.lightSpot[i][2] = l.Falloff;
        }
    }
    if (k.clipPlanes) {
        Mat inverse;
        // A plane goes over to view space through the inverse of the view, as a column. If the
        // view moves z by 5, the world plane z >= 0, stored as 0, 0, 1, 0, becomes 0, 0, 1, -5: a
        // point at world z = 2 has view z = 7 and still the distance 2.
        if (Invert(view, inverse)) {
            for (int i = 0; i < gl::kMaxClipPlanes; ++i) {
                if (!(k.clipPlanes & (1u << i))) continue;
                const auto& p = in.clipPlanes[i];
                for (std::size_t r = 0; r < 4; ++r)
                    u.clipPlane[i][r] = inverse[r * 4] * p[0] + inverse[r * 4 + 1] * p[1] + inverse[r * 4 + 2] * p[2] +
                                        inverse[r * 4 + 3] * p[3];
            }
        }
    }
}

// World x view for each blend matrix (and the normal matrices with them),
// sent when they differ from what the program was last sent.
void GlBackend::SendWorldMatrices(const DrawInputs& in, const FfKey& k, GLuint program, WorldUniforms& w)
{
    // Pretransformed vertices use no matrices, and a program without the uniform has nowhere to
    // put them.
    if (k.rhw || w.worldViewAt < 0) return;
    // Without blending one matrix is sent, the plain world matrix.
    const int count = std::min<int>(k.blendMatrices ? k.blendMatrices : 1, gl::kMaxWorldMatrices);
    const Mat view = ToMat(in.transforms[D3DTS_VIEW]);
    std::array<float, kWorldFloats> worldView;
    const std::size_t floats = static_cast<std::size_t>(count) * 16;
    for (int i = 0; i < count; ++i) {
        // Direct3D numbers the world matrices from 256 on, with D3DTS_WORLD as the first.
        const Mat wv = Mul(ToMat(in.transforms[256 + i]), view);
        std::memcpy(&worldView[static_cast<std::size_t>(i) * 16], wv.data(), sizeof(float) * 16);
    }
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): compared as sent, bytewise
    if (w.sentCount == count && std::memcmp(worldView.data(), w.sent.data(), floats * sizeof(float)) == 0) return;
    glProgramUniformMatrix4fv(program, w.worldViewAt, count, GL_FALSE, worldView.data());
    if (w.normalAt >= 0) {
        // Worked out only after the products are known to differ, since each normal matrix costs a
        // full inversion.
        std::array<float, kWorldFloats> normals;
        for (int i = 0; i < count; ++i) {
            Mat wv;
            std::memcpy(wv.data(), &worldView[static_cast<std::size_t>(i) * 16], sizeof(float) * 16);
            const Mat n = NormalMatrix(wv);
            std::memcpy(&normals[static_cast<std::size_t>(i) * 16], n.data(), sizeof(float) * 16);
        }
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): compared as sent, bytewise
        if (w.sentNormalCount != count ||
            std::memcmp(normals.data(), w.sentNormals.data(), floats * sizeof(float)) != 0) {
            glProgramUniformMatrix4fv(program, w.normalAt, count, GL_FALSE, normals.data());
            std::memcpy(w.sentNormals.data(), normals.data(), floats * sizeof(float));
            w.sentNormalCount = count;
        }
    }
    // Copied last, and only as many matrices as were sent; `sentCount` keeps the rest from being
    // compared.
    std::memcpy(w.sent.data(), worldView.data(), floats * sizeof(float));
    w.sentCount = count;
}

void GlBackend::Unbind(GLuint buffer)
{
    // All vertex array objects are searched, not just the bound one, since each keeps its own
    // bindings and any of them may have used the buffer.
    for (auto& [k, a] : vertexArrays_) {
        for (auto& bound : a.streams)
            if (bound.buffer == buffer) bound = {};
        if (a.indices == buffer) a.indices = 0;
    }
}

// The buffer a draw reads the device buffer's bytes from, and `at`, where
// in it the draw's bytes [from, from + used) start.
GLuint GlBackend::BufferFor(BufferSync& sync, const std::uint8_t* bytes, std::size_t length, std::size_t from,
                            std::size_t used, std::size_t align, std::size_t& at)
{
    // Right for a buffer object, whose offsets are the device buffer's own. The ways through the
    // ring replace it.
    at = from;
    GlBuffer& b = buffers_[sync.key];
    // The dirty range covers the buffer from end to end.
    const bool whole = sync.dirtyEnd > sync.dirtyBegin && sync.dirtyBegin == 0 && sync.dirtyEnd >= length;
    if (!b.streamed && b.name && b.version != sync.version && whole) {
        // A buffer rewritten whole after its first upload is taken for one refilled again and
        // again. From here on its contents go through the ring, and the buffer object is given up.
        b.streamed = true;
        Unbind(b.name);
        glDeleteBuffers(1, &b.name);
        b.name = 0;
        b.pendingEnd = 0;
    }
    if (b.streamed) {
        // Both must hold: the same contents, and a ring that has not moved since, because after a
        // move the bytes may have been written over.
        if (b.ringVersion == sync.version && b.ringEpoch == ring_.epoch()) {
            at = b.ringAt + from;
            return b.ringName;
        }
        // All of the buffer goes in, not just the part this draw reads, so later draws from other
        // parts of it find their bytes at the same place.
        const std::size_t put = ring_.Put(bytes, length, align);
        if (put != static_cast<std::size_t>(-1)) {
            b.ringName = ring_.name();
            b.ringAt = put;
            at = put + from;
            b.ringVersion = b.version = sync.version;
            // Read after Put, which may itself have moved the ring.
            b.ringEpoch = ring_.epoch();
            // Tells the device that the changes were taken over, so the next range starts empty.
            sync.dirtyEnd = 0;
            ++stats_.uploads;
            return b.ringName;
        }
        // Larger than the ring takes: a buffer object of its own again.
        b.streamed = false;
    }
    // New contents and new storage in one call. This also serves a buffer that has just stopped
    // streaming, whose name is 0 by then.
    if (!b.name || b.size != length) {
        if (b.name) {
            Unbind(b.name);
            glDeleteBuffers(1, &b.name);
        }
        glCreateBuffers(1, &b.name);
        glNamedBufferData(b.name, static_cast<GLsizeiptr>(length), bytes, GL_DYNAMIC_DRAW);
        b.size = length;
        b.version = sync.version;
        b.pendingEnd = 0;
        b.drawnFrame = frame_;
        sync.dirtyEnd = 0;
        ++stats_.uploads;
        return b.name;
    }
    if (b.version != sync.version) {
        // A part written again (a whole rewrite streams, above): what the
        // buffer object lacks.
        if (sync.dirtyEnd > sync.dirtyBegin) {
            if (b.pendingEnd == 0) {
                b.pendingBegin = sync.dirtyBegin;
                b.pendingEnd = sync.dirtyEnd;
            } else {
                // Ranges are joined into one that spans both: 0 to 64 and 256 to 320 become 0 to
                // 320.
                b.pendingBegin = std::min(b.pendingBegin, sync.dirtyBegin);
                b.pendingEnd = std::max(b.pendingEnd, sync.dirtyEnd);
            }
        }
        b.version = sync.version;
        sync.dirtyEnd = 0;
    }
    if (b.pendingEnd > b.pendingBegin) {
        // A draw of this frame has read the buffer object, and the bytes wanted now fit into half
        // the ring.
        if (b.drawnFrame == frame_ && used > 0 && used <= ring_.size() / 2) {
            // The draws of this frame may still read the buffer object:
            // writing into it would wait for them all (or copy it whole).
            // The bytes this draw reads go into the ring instead, until the
            // next frame catches the buffer object up.
            if (b.ringVersion == b.version && b.ringEpoch == ring_.epoch() && from >= b.ringFrom &&
                from + used <= b.ringFrom + b.ringUsed) {
                // An earlier copy that contains the wanted bytes serves again. If the copy starts
                // at byte 1024 of the buffer and at 65536 in the ring, a draw from 1280 reads at
                // 65536 + 256 = 65792.
                at = b.ringAt + (from - b.ringFrom);
                return b.ringName;
            }
            const std::size_t put = ring_.Put(bytes + from, used, align);
            if (put != static_cast<std::size_t>(-1)) {
                b.ringName = ring_.name();
                b.ringAt = at = put;
                b.ringFrom = from;
                b.ringUsed = used;
                b.ringVersion = b.version;
                b.ringEpoch = ring_.epoch();
                ++stats_.uploads;
                return b.ringName;
            }
        }
        // Not drawn from since the last present (or more than the ring
        // takes): written in place.
        glNamedBufferSubData(b.name, static_cast<GLintptr>(b.pendingBegin),
                             static_cast<GLsizeiptr>(b.pendingEnd - b.pendingBegin), bytes + b.pendingBegin);
        // The buffer object is complete again, and later draws use it directly.
        b.pendingEnd = 0;
        ++stats_.uploads;
    }
    // Marked only where the buffer object itself is drawn from. Draws served by the ring leave the
    // mark alone, so the first draw after the next present can write the pending part in place.
    b.drawnFrame = frame_;
    return b.name;
}

// Binds the vertex array object of a layout, made on first use. It sets the formats only; Draw
// attaches the buffers afterwards and needs `vertexArray_` for that.
void GlBackend::BindLayout(const Layout& l)
{
    if (vertexArray_ && l.elements == layout_) return;
    auto found = vertexArrays_.find(l.elements);
    if (found == vertexArrays_.end()) {
        VertexArray a;
        glCreateVertexArrays(1, &a.name);
        for (const Element& e : l.elements) {
            AttribFormat(a.name, e);
            // Each attribute reads from the binding point with its stream's number, so replacing a
            // stream's buffer is one call however many attributes come from it.
            glVertexArrayAttribBinding(a.name, e.location, e.stream);
            glEnableVertexArrayAttrib(a.name, e.location);
        }
        found = vertexArrays_.emplace(l.elements, a).first;
    }
    // The bind is also needed after Adopt cleared the pointer, even when the layout is the same as
    // before.
    if (vertexArray_ != &found->second) glBindVertexArray(found->second.name);
    vertexArray_ = &found->second;
    layout_ = l.elements;
}

void GlBackend::ApplySamplers(const DrawInputs& in, const FfKey& key, const ShaderProgram* program)
{
    if (program && program->pixel) {
        // A pixel shader samples what it declares, whatever the stages say.
        for (const auto& smp : program->pixel->samplers)
            if (smp.index >= 0 && smp.index < kStages) ApplySampler(in, smp.index);
        return;
    }
    for (int s = 0; s < kStages; ++s) {
        // Stages from the first disabled one on are not part of the program, so their textures are
        // neither uploaded nor bound.
        if (key.stages[s].colorOp == D3DTOP_DISABLE) break;
        if (key.stages[s].texture) ApplySampler(in, s);
    }
}

void GlBackend::ApplySampler(const DrawInputs& in, int s)
{
    {
        const TextureView& view = in.textures[s];
        if (!view.key) return;
        GlTexture* t = nullptr;
        // The short way needs a texture that exists and whose levels belong to it by key.
        // Otherwise each level finds or makes its texture through TextureFor.
        if (auto known = textures_.find(view.key);
            known != textures_.end() && !view.levels->empty() && (*view.levels)[0]->ownerKey == view.key) {
            // One look-up for the texture, its levels compared by version.
            t = &known->second;
            for (const auto& level : *view.levels) SyncLevel(*t, *level);
        } else {
            for (const auto& level : *view.levels) {
                t = &TextureFor(*level);
                SyncLevel(*t, *level);
            }
        }
        // `t` stays null when the view has no levels; the unit then keeps what it had.
        if (t && boundTextures_[s] != t->name) {
            glBindTextureUnit(static_cast<GLuint>(s), t->name);
            boundTextures_[s] = t->name;
        }
        const auto& smp = in.samp[s];
        // Compared in full first, as most draws leave the states alone. The key below holds just
        // the states that go into a sampler object.
        if (smp == samplerStates_[s]) return;
        samplerStates_[s] = smp;
        const std::array<DWORD, 10> key{smp[D3DSAMP_MINFILTER],    smp[D3DSAMP_MAGFILTER],     smp[D3DSAMP_MIPFILTER],
                                        smp[D3DSAMP_ADDRESSU],     smp[D3DSAMP_ADDRESSV],      smp[D3DSAMP_ADDRESSW],
                                        smp[D3DSAMP_BORDERCOLOR],  smp[D3DSAMP_MIPMAPLODBIAS], smp[D3DSAMP_MAXMIPLEVEL],
                                        smp[D3DSAMP_MAXANISOTROPY]};
        // Looked up before anything is added: a map's emplace makes its node
        // first, an allocation even when the states are known.
        auto known = samplerObjects_.find(key);
        if (known != samplerObjects_.end()) {
            if (boundSamplers_[s] != known->second) {
                glBindSampler(static_cast<GLuint>(s), known->second);
                boundSamplers_[s] = known->second;
            }
            return;
        }
        known = samplerObjects_.emplace(key, 0).first;
        glCreateSamplers(1, &known->second);
        const GLuint so = known->second;
        glBindSampler(static_cast<GLuint>(s), so);
        boundSamplers_[s] = so;
        const DWORD minf = smp[D3DSAMP_MINFILTER], magf = smp[D3DSAMP_MAGFILTER], mipf = smp[D3DSAMP_MIPFILTER];
        const bool minLinear = minf == D3DTEXF_LINEAR || minf == D3DTEXF_ANISOTROPIC;
        GLenum min = minLinear ? GL_LINEAR : GL_NEAREST;
        // Without a mip filter the plain filters stay, and GL then samples the base level alone.
        // Point and linear mip filters choose between the nearest level and a blend of two.
        if (mipf == D3DTEXF_POINT) min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (mipf == D3DTEXF_LINEAR) min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(so, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
        glSamplerParameteri(so, GL_TEXTURE_MAG_FILTER,
                            magf == D3DTEXF_POINT || magf == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(so, GL_TEXTURE_WRAP_S, static_cast<GLint>(Address(smp[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(so, GL_TEXTURE_WRAP_T, static_cast<GLint>(Address(smp[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(so, GL_TEXTURE_WRAP_R, static_cast<GLint>(Address(smp[D3DSAMP_ADDRESSW])));
        float border[4];
        ColorOf(smp[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(so, GL_TEXTURE_LOD_BIAS, F(smp[D3DSAMP_MIPMAPLODBIAS]));
        // Despite its name, the Direct3D state is the number of the most detailed level that may
        // be used, which is GL's lowest level of detail: 2 keeps levels 0 and 1 from being
        // sampled.
        glSamplerParameterf(so, GL_TEXTURE_MIN_LOD, static_cast<float>(smp[D3DSAMP_MAXMIPLEVEL]));
        if (anisotropy_) {
            const bool aniso = minf == D3DTEXF_ANISOTROPIC || magf == D3DTEXF_ANISOTROPIC;
            // Set to 1 when neither filter is anisotropic, whatever the maximum says. The
            // extension rejects values below 1, hence the lower bound.
            glSamplerParameterf(so, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                aniso ? static_cast<float>(std::max<DWORD>(1, smp[D3DSAMP_MAXANISOTROPY])) : 1.0f);
        }
    }
}

void GlBackend::ApplyRasterState(const DrawInputs& in, bool rhw)
{
    const DWORD* rs = in.rs;
    // After ForceState nothing in the caches is trusted, and `changed` answers true for every
    // state.
    const bool all = !stateValid_;
    auto changed = [&](std::initializer_list<DWORD> states) {
        if (all) return true;
        for (DWORD s : states)
            if (rsCache_[s] != rs[s]) return true;
        return false;
    };
    // Blending.
    // Blending: switched on and off apart from its factors, which are sent
    // only when blending is on and they changed.
    if (changed({D3DRS_ALPHABLENDENABLE})) {
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (rs[D3DRS_ALPHABLENDENABLE] &&
        (!blendValid_ || changed({D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP, D3DRS_SEPARATEALPHABLENDENABLE,
                                  D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA, D3DRS_BLENDFACTOR}))) {
        blendValid_ = true;
        {
            GLenum s, d, sa, da;
            BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s, d);
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
                glBlendFuncSeparate(s, d, sa, da);
                glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(rs[D3DRS_BLENDOPALPHA]));
            } else {
                glBlendFunc(s, d);
                glBlendEquation(BlendOp(rs[D3DRS_BLENDOP]));
            }
            float f[4];
            ColorOf(rs[D3DRS_BLENDFACTOR], f);
            glBlendColor(f[0], f[1], f[2], f[3]);
        }
    }
    // Depth and stencil (none without a depth buffer).
    const bool hasDepth = in.depth != nullptr;
    // A target with or without depth changes the outcome even when the states stay, so its
    // presence is compared as well.
    if (all || changed({D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC}) || hasDepthCache_ != hasDepth) {
        if (hasDepth && rs[D3DRS_ZENABLE]) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
            // With the depth test off GL writes no depth at all, so the mask needs no value in the
            // other branch.
            glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
    if (all || hasDepthCache_ != hasDepth ||
        changed({D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
                 D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_TWOSIDEDSTENCILMODE,
                 D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC})) {
        if (hasDepth && rs[D3DRS_STENCILENABLE]) {
            glEnable(GL_STENCIL_TEST);
            const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
            const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
            // One write mask for both faces, as Direct3D has a single state for it.
            glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
            glStencilFuncSeparate(GL_FRONT, Compare(rs[D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                                StencilOp(rs[D3DRS_STENCILPASS]));
            // In one-sided mode the back face gets the front's settings. In two-sided mode it
            // takes the CCW states: front faces are the clockwise ones here, so the back faces are
            // the counter-clockwise ones these states are meant for.
            const bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
            glStencilFuncSeparate(GL_BACK, Compare(rs[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, StencilOp(rs[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                                StencilOp(rs[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                                StencilOp(rs[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        } else {
            glDisable(GL_STENCIL_TEST);
        }
    }
    hasDepthCache_ = hasDepth;
    if (changed({D3DRS_CULLMODE})) {
        // The front face is set once: clockwise. Direct3D's CCW mode culls
        // counter-clockwise triangles, the back ones.
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
    }
    if (changed({D3DRS_FILLMODE}))
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                   : GL_FILL);
    if (changed({D3DRS_COLORWRITEENABLE})) {
        const DWORD m = rs[D3DRS_COLORWRITEENABLE];
        // Bits 0 to 3 are red, green, blue and alpha, so a value of 7 writes the colour and keeps
        // the alpha.
        glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                    m & 8 ? GL_TRUE : GL_FALSE);
    }
    if (changed({D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS})) {
        const float bias = F(rs[D3DRS_DEPTHBIAS]), slope = F(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f) {
            // GL has a switch for each polygon mode, and the fill mode may change without coming
            // back here, so all three are set together.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            // Direct3D's bias is a distance in the depth range 0 to 1, while GL counts in the
            // smallest steps of the depth buffer. For 24 bits that makes 0.0001 about 1678 steps.
            glPolygonOffset(slope, bias * 16777215.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    }
    // Pretransformed vertices are already past clipping, and BuildKey leaves the planes out of
    // their programs in the same way.
    const DWORD clip = rhw ? 0 : rs[D3DRS_CLIPPLANEENABLE] & 0x3F;
    if (all || clip != clipCache_) {
        for (int i = 0; i < gl::kMaxClipPlanes; ++i) {
            if (clip & (1u << i)) {
                glEnable(GL_CLIP_DISTANCE0 + i);
            } else {
                glDisable(GL_CLIP_DISTANCE0 + i);
            }
        }
        clipCache_ = clip;
    }
    // Viewport, depth range and scissor.
    const D3DVIEWPORT9& vp = in.viewport;
    // The caches compare bytes: a difference only in representation sends the
    // same values again.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (all || std::memcmp(&vp, &viewportCache_, sizeof vp) != 0 || rhw != rhwCache_) {
        glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                   static_cast<GLsizei>(vp.Height));
        // Pretransformed vertices carry their depth as it is.
        if (rhw) {
            // MinZ and MaxZ apply to transformed vertices only. `rhw` is therefore part of the
            // comparison above: the viewport can be equal and the depth range still differ.
            glDepthRangef(0.0f, 1.0f);
        } else {
            glDepthRangef(vp.MinZ, vp.MaxZ);
        }
        viewportCache_ = vp;
        rhwCache_ = rhw;
    }
    // The rectangle is compared only while the test is on. Changes made while it is off are picked
    // up when it is switched on, since that counts as a change itself.
    if (changed({D3DRS_SCISSORTESTENABLE}) || (rs[D3DRS_SCISSORTESTENABLE] && !EqualRectangles(in.scissor))) {
        if (rs[D3DRS_SCISSORTESTENABLE]) {
            glEnable(GL_SCISSOR_TEST);
            const RECT& r = in.scissor;
            // A rectangle with crossed edges becomes an empty one, as GL refuses negative sizes.
            glScissor(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
            scissorCache_ = r;
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    // Comes last, because the comparisons above need the previous draw's values.
    std::memcpy(rsCache_.data(), rs, sizeof(DWORD) * kRenderStates);
    stateValid_ = true;
}

// Sets up everything a draw reads and issues it. The order matters: the target is bound first,
// since that can disturb the raster state; the program comes before its uniforms; the vertex array
// object comes before the buffers attached to it. The ring is told last, so its fence covers this
// draw.
void GlBackend::Draw(const DrawInputs& in)
{
    if (!Enter()) return;
    if (ring_.ReleaseRetired()) {
        // The names of the old ring may come back for other buffers.
        ForgetStreams();
        std::memset(lastUniforms_, 0xFF, sizeof *lastUniforms_);
        std::memset(lastPixelUniforms_, 0xFF, sizeof *lastPixelUniforms_);
    }
    // The layout of the last draw's vertex format serves again while the
    // format stays.
    if (!layoutSourceValid_ || in.declaration != layoutDeclaration_ || (!in.declaration && in.fvf != layoutFvf_) ||
        (in.declaration && (in.declaration->size() != layoutElements_.size() ||
                            std::memcmp(in.declaration->data(), layoutElements_.data(),
                                        layoutElements_.size() * sizeof(D3DVERTEXELEMENT9)) != 0))) {
        // Started afresh, since both layout functions only add to what they are given.
        lastLayout_ = Layout{};
        if (in.declaration) {
            DeclarationLayout(*in.declaration, lastLayout_);
            layoutElements_ = *in.declaration;
        } else {
            FvfLayout(in.fvf, lastLayout_);
        }
        layoutDeclaration_ = in.declaration;
        layoutFvf_ = in.fvf;
        layoutSourceValid_ = true;
    }
    const Layout& layout = lastLayout_;
    // Without a position there is nothing to place, and without a target nowhere to draw. The draw
    // is counted as skipped.
    if (!layout.has[gl::kAttrPosition] || !in.target) {
        ++stats_.skippedDraws;
        return;
    }
    if (in.target != drawTarget_ || in.depth != drawDepth_ || in.target->version != drawTargetVersion_ ||
        boundFbo_ != drawFbo_) {
        // A new version means the device wrote into the target's memory, which has to be uploaded
        // before more is drawn over it.
        BindTarget(*in.target, in.depth);
        drawTarget_ = in.target;
        drawDepth_ = in.depth;
        drawFbo_ = boundFbo_;
        drawTexture_ = &TextureFor(*in.target);
    }
    FfKey key;
    BuildKey(in, layout, key);
    GLuint programName = 0;
    ShaderProgram* shaderProgram = nullptr;
    if (in.shaders) {
        shaderProgram = ShaderProgramFor(in, key);
        if (!shaderProgram) {
            ++stats_.skippedDraws;
            return;
        }
        programName = shaderProgram->name;
    } else {
        Program* found = lastProgram_;
        // Comparing the key with the last one is cheaper than hashing it for the map, and most
        // draws in a row use the same program.
        if (found && key == lastKey_) {
            ++stats_.programHits;
        } else {
            found = &ProgramFor(key);
            lastKey_ = key;
            lastProgram_ = found;
        }
        programName = found->name;
    }
    if (programName != boundProgram_) {
        glUseProgram(programName);
        boundProgram_ = programName;
    }
    if (shaderProgram) {
        SetShaderUniforms(in, *shaderProgram);
        // With a vertex shader the matrices come in through its constants, so only fixed-function
        // vertices need them here.
        if (!in.vertexShader.key) SendWorldMatrices(in, key, programName, shaderProgram->world);
    } else {
        // In this branch `lastProgram_` is the program just chosen, either kept or set anew above.
        SendWorldMatrices(in, key, programName, lastProgram_->world);
    }
    FfUniforms& u = *uniforms_;
    FfPixelUniforms& pixel = *pixelUniforms_;
    FillUniforms(in, key, u, pixel);
    // Each block is sent when it changed, or when the ring has moved on
    // from where it was put (which may then be written over).
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): as above
    if (std::memcmp(&u, lastUniforms_, sizeof u) != 0 || uniformEpoch_ != ring_.epoch()) {
        // The offset must be a multiple of the driver's uniform alignment, or the bind below
        // fails.
        const std::size_t at = ring_.Put(&u, sizeof u, uniformAlign_);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, ring_.name(), static_cast<GLintptr>(at), sizeof u);
        // The block just sent becomes the one to compare with. `u` still refers to it, while
        // `uniforms_` now points at the older block, which the next draw fills from zero.
        std::swap(lastUniforms_, uniforms_);
        // Taken after Put, which may have moved the ring. If a later Put of this same draw moves
        // it again, the epochs differ and the next draw sends the block once more.
        uniformEpoch_ = ring_.epoch();
    }
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): as above
    if (std::memcmp(&pixel, lastPixelUniforms_, sizeof pixel) != 0 || pixelUniformEpoch_ != ring_.epoch()) {
        const std::size_t at = ring_.Put(&pixel, sizeof pixel, uniformAlign_);
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, ring_.name(), static_cast<GLintptr>(at), sizeof pixel);
        std::swap(lastPixelUniforms_, pixelUniforms_);
        pixelUniformEpoch_ = ring_.epoch();
    }
    ApplySamplers(in, key, shaderProgram);
    ApplyRasterState(in, layout.rhw);
    BindLayout(layout);
    // Streams. A single stream whose bytes start at a whole vertex of its
    // buffer stays bound at the buffer's start, the draw starting that many
    // vertices in instead: the binding then changes only with the buffer.
    GLint first = 0;
    // With several streams the offsets need not be the same number of vertices, and GL has one
    // first vertex for all of them, so each then keeps its own offset.
    const bool single = in.streams.size() == 1;
    for (const StreamView& s : in.streams) {
        BoundStream b;
        // Blocks put into the ring start at a whole vertex too.
        const std::size_t align = single && s.stride % 4 == 0 && s.stride > 0 ? s.stride : 16;
        if (s.sync) {
            // For a device buffer BufferFor answers where the drawn bytes lie, either in a buffer
            // object or in the ring.
            std::size_t at = 0;
            b.buffer = BufferFor(*s.sync, s.bytes, s.length, s.offset, s.used, align, at);
            b.offset = static_cast<GLintptr>(at);
        } else {
            // Vertices passed by pointer have no device buffer behind them and are copied into the
            // ring for each draw.
            b.offset = static_cast<GLintptr>(ring_.Put(s.bytes, s.length, align));
            b.buffer = ring_.name();
        }
        b.stride = static_cast<GLsizei>(s.stride);
        // At stride 32 a block at 65536 is vertex 2048, so the draw starts there and the binding
        // stays at 0. An offset that is no whole vertex stays in the binding: the second half of a
        // 2 MiB ring starts at 1048576, which is 4 bytes past a multiple of 12.
        if (single && b.stride > 0 && b.offset % b.stride == 0 && b.offset / b.stride <= 0x7FFFFFFF) {
            first = static_cast<GLint>(b.offset / b.stride);
            b.offset = 0;
        }
        // GL is called only for a binding that changed. The record belongs to the bound vertex
        // array object, so it is still right when the draw comes back to this layout.
        BoundStream& cur = vertexArray_->streams[s.stream & 15];
        if (cur.buffer != b.buffer || cur.offset != b.offset || cur.stride != b.stride) {
            glVertexArrayVertexBuffer(vertexArray_->name, s.stream, b.buffer, b.offset, b.stride);
            cur = b;
        }
    }
    const DrawRecord& d = *in.draw;
    const GLenum mode = Primitive(d.type);
    // After all state is set and before the draw call, since the capture asks GL for most of what
    // it records.
    if (capture_) CaptureDraw(in, layout, programName);
    if (d.kind == DrawRecord::kIndexed || d.kind == DrawRecord::kIndexedUP) {
        const UINT size = d.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        GLuint ib;
        std::size_t offset;
        if (in.indexSync) {
            ib = BufferFor(*in.indexSync, in.indexBytes, in.indexLength, in.indexOffset, in.indexUsed, 4, offset);
        } else {
            // An alignment of 4 suits 16-bit and 32-bit indices alike.
            offset = ring_.Put(in.indexBytes, in.indexLength, 4);
            ib = ring_.name();
        }
        // The index buffer is part of the vertex array object, so it is remembered there and not
        // for the whole backend.
        if (ib != vertexArray_->indices) {
            glVertexArrayElementBuffer(vertexArray_->name, ib);
            vertexArray_->indices = ib;
        }
        // `offset` is a byte offset into the index buffer that GL takes in the form of a pointer.
        // The vertices that `first` stands for are added to the bias, since indexed draws have no
        // first vertex.
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(d.indexCount),
                                 size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                                 in.indexBias + first);
    } else {
        glDrawArrays(mode, first, static_cast<GLsizei>(d.vertexCount));
    }
    ring_.Drawn();
    ++stats_.draws;
    // The same marks Rendered makes, through the texture pointer kept for the target instead of a
    // look-up at every draw.
    in.target->gpuNewer = true;
    if (in.target->level < drawTexture_->levels) drawTexture_->versions[in.target->level] = in.target->version;
    drawTargetVersion_ = in.target->version;
}

// ------------------------------------------------------------ capture

int GlBackend::CapturedTexture(const GlTexture& t)
{
    // Answers a texture's place in the capture's table. The number offered is the table's size, so
    // it is right only if the push below follows whenever the entry is new; an entry already there
    // keeps its number.
    auto [it, added] = capturedTextures_.emplace(t.name, static_cast<int>(capture_->textures.size()));
    if (added) capture_->textures.push_back({t.format.internal, t.width, t.height, t.levels});
    return it->second;
}

int GlBackend::CapturedDepth(const Image& depth)
{
    // The target is already bound when a draw or clear is captured. The renderbuffer is normally
    // found and not made, so recording leaves GL's state alone.
    const GLuint name = DepthFor(depth);
    auto [it, added] = capturedDepths_.emplace(name, static_cast<int>(capture_->depthBuffers.size()));
    if (added) {
        const bool floating = depth.format == D3DFMT_D32F_LOCKABLE || depth.format == D3DFMT_D24FS8;
        capture_->depthBuffers.push_back(
            {static_cast<std::uint32_t>(floating ? GL_DEPTH32F_STENCIL8 : GL_DEPTH24_STENCIL8), depth.width,
             depth.height});
    }
    return it->second;
}

void GlBackend::CaptureTarget(GlCapture::Step& step, Image& target, const Image* depth)
{
    step.color = CapturedTexture(TextureFor(target));
    step.colorLevel = static_cast<std::int32_t>(target.level);
    // -1 stands for no depth buffer.
    step.depth = depth ? CapturedDepth(*depth) : -1;
}

void GlBackend::CaptureClear(const ClearInputs& in, bool depth)
{
    GlCapture::Step step;
    step.clear = true;
    CaptureTarget(step, *in.target, depth ? in.depth : nullptr);
    // Flags the clear does not act on are taken out: TARGET with ZBUFFER is 3, and without a depth
    // buffer 1 is recorded.
    step.clearFlags = in.flags & (depth ? ~DWORD{0} : ~DWORD{D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL});
    ForEachClearArea(in, [&](const RECT& r) {
        // Each area adds four numbers, x, y, width and height, after the same cut to the viewport
        // that the real clear uses.
        step.rects.insert(step.rects.end(), {r.left, r.top, r.right - r.left, r.bottom - r.top});
    });
    ColorOf(in.color, step.clearColor);
    step.clearDepth = in.z;
    step.clearStencil = static_cast<std::int32_t>(in.stencil);
    capture_->steps.push_back(std::move(step));
}

// The draw as GL has it now, its state asked from GL itself.
void GlBackend::CaptureDraw(const DrawInputs& in, const Layout& layout, GLuint program)
{
    GlCapture::Step step;
    CaptureTarget(step, *in.target, in.depth);
    auto [programAt, added] = capturedPrograms_.emplace(program, static_cast<int>(capture_->programs.size()));
    if (added) {
        // Both places that link a program store its text under its name, so the entry is there for
        // any program that draws.
        const auto& texts = programTexts_[program];
        capture_->programs.push_back({texts.first, texts.second});
    }
    step.program = programAt->second;
    // Plain uniforms, with the units the samplers read.
    GLint active = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    for (GLuint i = 0; i < static_cast<GLuint>(active); ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, i, sizeof name, &length, &size, &type, name);
        GLint block = -1;
        glGetActiveUniformsiv(program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
        // Members of uniform blocks are listed among the active uniforms as well; their values are
        // taken from the blocks further down.
        if (block >= 0) continue;
        int components = 0;
        bool integer = false;
        switch (type) {
        case GL_FLOAT: components = 1; break;
        case GL_FLOAT_VEC2: components = 2; break;
        case GL_FLOAT_VEC3: components = 3; break;
        case GL_FLOAT_VEC4: components = 4; break;
        case GL_FLOAT_MAT3: components = 9; break;
        case GL_FLOAT_MAT4: components = 16; break;
        case GL_INT:
        case GL_BOOL:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_3D:
            components = 1;
            integer = true;
            break;
        // Uniforms of other types are left out of the step; the `continue` goes on with the next
        // uniform.
        default: continue;
        }
        GlCapture::Uniform u;
        u.name = name;
        u.type = type;
        u.size = size;
        std::string base = u.name;
        // GL reports an array as its first element, such as "c[0]" with size 3. The suffix is cut
        // so that "c[0]", "c[1]" and "c[2]" can be asked for in turn, because a query returns one
        // element only.
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
        for (GLint e = 0; e < size; ++e) {
            const std::string element = size > 1 ? base + "[" + std::to_string(e) + "]" : u.name;
            const GLint at = glGetUniformLocation(program, element.c_str());
            float f[16] = {};
            GLint n[16] = {};
            if (integer) {
                glGetUniformiv(program, at, n);
                // The capture keeps all values as floats, which hold the small numbers of units
                // and switches exactly.
                for (int c = 0; c < components; ++c) f[c] = static_cast<float>(n[c]);
                // For a sampler the value is a texture unit, and that leads to the texture and the
                // sampler object in use.
                if (type != GL_INT && type != GL_BOOL && n[0] >= 0 && n[0] < kStages) {
                    const int unit = n[0];
                    // The cache knows the bound texture by its GL name only, so the map is
                    // searched for the entry with its format and size.
                    for (const auto& [key, t] : textures_)
                        if (t.name == boundTextures_[unit]) step.textures[unit] = CapturedTexture(t);
                    GlCapture::Sampler& smp = step.samplers[unit];
                    const GLuint so = boundSamplers_[unit];
                    glGetSamplerParameteriv(so, GL_TEXTURE_MIN_FILTER, &smp.minFilter);
                    glGetSamplerParameteriv(so, GL_TEXTURE_MAG_FILTER, &smp.magFilter);
                    glGetSamplerParameteriv(so, GL_TEXTURE_WRAP_S, &smp.wrapS);
                    glGetSamplerParameteriv(so, GL_TEXTURE_WRAP_T, &smp.wrapT);
                    glGetSamplerParameteriv(so, GL_TEXTURE_WRAP_R, &smp.wrapR);
                    glGetSamplerParameterfv(so, GL_TEXTURE_BORDER_COLOR, smp.border);
                    glGetSamplerParameterfv(so, GL_TEXTURE_LOD_BIAS, &smp.lodBias);
                    glGetSamplerParameterfv(so, GL_TEXTURE_MIN_LOD, &smp.minLod);
                    if (anisotropy_) glGetSamplerParameterfv(so, GL_TEXTURE_MAX_ANISOTROPY_EXT, &smp.maxAnisotropy);
                }
            } else {
                glGetUniformfv(program, at, f);
            }
            u.values.insert(u.values.end(), f, f + components);
        }
        step.uniforms.push_back(std::move(u));
    }
    // The uniform blocks the program reads: what is bound to their bindings.
    GLint blocks = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLuint b = 0; b < static_cast<GLuint>(blocks); ++b) {
        GLint binding = -1;
        glGetActiveUniformBlockiv(program, b, GL_UNIFORM_BLOCK_BINDING, &binding);
        // Draw has already exchanged the slots of any block it sent, so the "last" blocks are what
        // this draw reads. Binding 0 is the vertex side and 1 the pixel side, as bound there.
        const auto* bytes = binding == 0   ? reinterpret_cast<const std::uint8_t*>(lastUniforms_)
                            : binding == 1 ? reinterpret_cast<const std::uint8_t*>(lastPixelUniforms_)
                                           : nullptr;
        const std::size_t size = binding == 0 ? sizeof *lastUniforms_ : sizeof *lastPixelUniforms_;
        if (bytes) step.blocks[binding].assign(bytes, bytes + size);
    }
    // The fixed state.
    GlCapture::State& st = step.state;
    auto on = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
    auto integer = [](GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    };
    auto unsignedOf = [&](GLenum what) { return static_cast<std::uint32_t>(integer(what)); };
    st.blend = on(GL_BLEND);
    st.blendSrc = unsignedOf(GL_BLEND_SRC_RGB);
    st.blendDst = unsignedOf(GL_BLEND_DST_RGB);
    st.blendSrcAlpha = unsignedOf(GL_BLEND_SRC_ALPHA);
    st.blendDstAlpha = unsignedOf(GL_BLEND_DST_ALPHA);
    st.blendEquation = unsignedOf(GL_BLEND_EQUATION_RGB);
    st.blendEquationAlpha = unsignedOf(GL_BLEND_EQUATION_ALPHA);
    glGetFloatv(GL_BLEND_COLOR, st.blendColor);
    st.depthTest = on(GL_DEPTH_TEST);
    st.depthMask = integer(GL_DEPTH_WRITEMASK) != 0;
    st.depthFunc = unsignedOf(GL_DEPTH_FUNC);
    st.stencilTest = on(GL_STENCIL_TEST);
    // Front in the first row and back in the second, in the same order, so one loop fills both
    // faces.
    const GLenum stencilStates[2][7] = {
        {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
         GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK},
        {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_FAIL,
         GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_WRITEMASK}};
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 7; ++i) st.stencil[f][i] = integer(stencilStates[f][i]);
    st.cull = on(GL_CULL_FACE);
    st.cullFace = unsignedOf(GL_CULL_FACE_MODE);
    // Some contexts answer with two values, front and back, so there must be room for both. They
    // are equal here, since ApplyRasterState sets both faces together.
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    st.polygonMode = static_cast<std::uint32_t>(polygonMode[0]);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) st.colorMask[i] = mask[i] == GL_TRUE;
    st.polygonOffset[0] = on(GL_POLYGON_OFFSET_FILL);
    st.polygonOffset[1] = on(GL_POLYGON_OFFSET_LINE);
    st.polygonOffset[2] = on(GL_POLYGON_OFFSET_POINT);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &st.offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &st.offsetUnits);
    for (int i = 0; i < gl::kMaxClipPlanes; ++i)
        if (on(GL_CLIP_DISTANCE0 + i)) st.clipDistances |= 1u << i;
    glGetIntegerv(GL_VIEWPORT, st.viewport);
    glGetFloatv(GL_DEPTH_RANGE, st.depthRange);
    st.scissorTest = on(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, st.scissor);
    // Vertices and indices.
    for (const Element& e : layout.elements) {
        const AttribShape shape = ShapeOf(e);
        if (!shape.size) continue;
        step.attributes.push_back(
            {e.location, e.stream, shape.size, shape.type, shape.normalized == GL_TRUE, e.offset});
    }
    for (const StreamView& v : in.streams) {
        GlCapture::Stream stream;
        stream.binding = v.stream;
        stream.stride = v.stride;
        // For a device buffer the drawn bytes start at `offset`; memory passed by pointer starts
        // at its first byte. Only the bytes in use are kept.
        const std::uint8_t* from = v.bytes + (v.sync ? v.offset : 0);
        stream.bytes.assign(from, from + v.used);
        step.streams.push_back(std::move(stream));
    }
    const DrawRecord& d = *in.draw;
    step.mode = Primitive(d.type);
    if (d.kind == DrawRecord::kIndexed || d.kind == DrawRecord::kIndexedUP) {
        step.indexType = d.indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        step.count = static_cast<std::int32_t>(d.indexCount);
        const std::uint8_t* from = in.indexBytes + in.indexOffset;
        step.indices.assign(from, from + in.indexUsed);
        // Without the `first` that Draw adds: the captured stream begins at the drawn bytes, so
        // there are no vertices before them to skip.
        step.baseVertex = in.indexBias;
    } else {
        step.count = static_cast<std::int32_t>(d.vertexCount);
    }
    capture_->steps.push_back(std::move(step));
}

}  // namespace

// Makes the context and the backend on it, or answers null. `why` may be null; otherwise it is
// handed to the context's creation and filled in here when the version is too low.
std::unique_ptr<DrawBackend> CreateGlBackend(HWND window, bool surfaceless, std::string* why)
{
    auto context = gl::CreateContext(window, surfaceless, why);
    if (!context) return nullptr;
    // epoxy gives the version as ten times the major number plus the minor one, so 4.5 is 45. The
    // check has to wait for the context, and returning null destroys it again.
    if (epoxy_gl_version() < 45) {
        if (why) *why = "OpenGL 4.5 is needed, the context offers " + std::to_string(epoxy_gl_version());
        return nullptr;
    }
    return std::make_unique<GlBackend>(std::move(context));
}

}  // namespace d3d9sim::internal
