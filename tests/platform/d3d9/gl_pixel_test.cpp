// The OpenGL backend by pixel: what Direct3D 9 would put in the back buffer
// for clears, pretransformed and transformed draws, textures, blending,
// alpha test, fog, lighting, culling and render-target textures.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <epoxy/gl.h>
#include <unistd.h>

#include "gl_fixture.h"

namespace d3d9test {
namespace {

// A vertex already in screen coordinates, 20 bytes long. The order of the fields must match
// kScreenFvf, since Direct3D derives the offsets from the format: position with rhw first, then
// the colour at byte 16.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD color;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The screen vertex with one pair of texture coordinates after the colour, at byte 20; 28 bytes in
// all, laid out as kTexturedFvf says.
struct TexturedVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Direct3D 9's coverage of one triangle: pixel centres on whole numbers, a
// centre on an edge belongs to the triangle when the edge is a left edge or
// a top edge. Vertices are on the 1/16 pixel grid so the test is exact.
bool Covers(const float (*v)[2], int px, int py)
{
    // Positions become whole sixteenths of a pixel, so the edge tests below are exact integer
    // arithmetic: 20.25 becomes 324 and 35.125 becomes 562. A position off that grid would be
    // rounded and the answer could differ from the drawn one.
    long long X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround(v[i][0] * 16);
        Y[i] = std::llround(v[i][1] * 16);
    }
    const long long x = px * 16LL, y = py * 16LL;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // The normal of the edge from corner i to corner j. Its sign depends on the winding, so it
        // is flipped where needed to point at the third corner k; the function then works for both
        // windings.
        long long nx = -(Y[j] - Y[i]), ny = X[j] - X[i];
        if (nx * (X[k] - X[i]) + ny * (Y[k] - Y[i]) < 0) {
            nx = -nx;
            ny = -ny;
        }
        // Proportional to the distance of the pixel centre from the edge: positive inside, zero
        // exactly on the edge, negative outside.
        const long long d = nx * (x - X[i]) + ny * (y - Y[i]);
        // With y growing downwards, a normal pointing right marks a left edge, and one pointing
        // straight down a top edge. For the triangle (2,2) (10,2) (10,10), pixel (5,2) on the top
        // edge counts and pixel (10,5) on the right edge does not. On the diagonal, (5,5) counts
        // here and not in the triangle on the other side.
        const bool topLeft = nx > 0 || (nx == 0 && ny > 0);
        if (d < 0 || (d == 0 && !topLeft)) return false;
    }
    return true;
}

// Helpers that draw in screen coordinates straight from memory. They draw with whatever render and
// stage states are set, so a test sets its states first, and reads the pixels back after its last
// draw.
class GlPixelTest : public GlDeviceTest {
protected:
    // Draws the vertices as a list or, for other types, as a strip or fan, where n vertices give n
    // - 2 triangles; these need at least three vertices. A failed ASSERT here leaves this helper
    // but not the test that called it.
    void DrawScreen(const std::vector<ScreenVertex>& v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
    {
        ASSERT_EQ(dev_->SetFVF(kScreenFvf), D3D_OK);
        const UINT prims =
            type == D3DPT_TRIANGLELIST ? static_cast<UINT>(v.size() / 3) : static_cast<UINT>(v.size() - 2);
        // The vertices are consumed during the call, so callers may pass temporaries.
        ASSERT_EQ(dev_->DrawPrimitiveUP(type, prims, v.data(), sizeof(ScreenVertex)), D3D_OK);
    }
    // Covers the pixels x0 to x1 - 1 and y0 to y1 - 1 when the corners are whole numbers, as right
    // and bottom edges are excluded. The corner order makes the first triangle clockwise on the
    // screen, so the default culling keeps it, and depth 0.5 passes against a buffer cleared to 1.
    void Quad(float x0, float y0, float x1, float y1, DWORD color, float z = 0.5f)
    {
        DrawScreen({{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x0, y1, z, 1, color}, {x1, y1, z, 1, color}},
                   D3DPT_TRIANGLESTRIP);
    }
    // Makes a texture with one level and copies the rows into it; rowBytes is the length of a row
    // in the source. The caller owns the returned reference and unbinds and releases the texture
    // at the end.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, D3DFORMAT format, const void* bytes, UINT rowBytes)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // DXT1 stores 4 x 4 blocks, so a row of memory holds four rows of texels: a height of 4
        // gives (4 + 3) / 4 = 1 row to copy, and a height of 5 would give 2.
        const UINT rows = format == D3DFMT_DXT1 ? (h + 3) / 4 : h;
        // Copied row by row because the pitch of the locked texture may be larger than the row in
        // the source.
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch,
                        static_cast<const std::uint8_t*>(bytes) + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        t->UnlockRect(0);
        return t;
    }
    // Makes a pixel show exactly one texel, so tests can compare colours for equality. Mip
    // filtering is off as well, since these textures have a single level.
    void PointSampling(DWORD stage = 0)
    {
        dev_->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev_->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev_->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }
    // Spreads the whole texture over the rectangle. The vertices are white, so the default
    // modulation with the vertex colour leaves the texels as they are. For one texel per pixel the
    // corners have to lie half a pixel before the first pixel centre.
    void TexturedQuad(float x0, float y0, float x1, float y1)
    {
        const TexturedVertex v[4] = {{x0, y0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {x1, y0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                     {x0, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                     {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(dev_->SetFVF(kTexturedFvf), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
};

// Clear rectangles leave out their right and bottom edges: (29,39) is the last pixel filled by the
// first one, and (30,39) and (29,40) keep the background.
TEST_F(GlPixelTest, ClearFillsTheViewportAndItsRectangles)
{
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), D3D_OK);
    const D3DRECT rects[2] = {{10, 20, 30, 40}, {600, 400, 700, 500}};  // the second is clipped to the target
    ASSERT_EQ(dev_->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0), D3D_OK);
    const Pixels p = ReadBack("clear");
    ASSERT_EQ(p.width, 640u);
    EXPECT_EQ(p.at(0, 0), 0xFF336699u);
    // The last pixel of the target lies inside the second rectangle after clipping, while
    // (599,399) lies just before its corner.
    EXPECT_EQ(p.at(639, 479), 0xFFFF8000u);
    EXPECT_EQ(p.at(599, 399), 0xFF336699u);
    EXPECT_EQ(p.at(10, 20), 0xFFFF8000u);
    EXPECT_EQ(p.at(29, 39), 0xFFFF8000u);
    EXPECT_EQ(p.at(30, 39), 0xFF336699u);
    EXPECT_EQ(p.at(29, 40), 0xFF336699u);
}

TEST_F(GlPixelTest, PretransformedTrianglesCoverTheDirect3DPixelsOnceOnSharedEdges)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Additive blending turns the green channel into a counter: each triangle covering a pixel
    // adds 0x40 to the black background. A gap on a shared edge reads 0 and a pixel drawn twice
    // reads 0x80.
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // A square cut along its diagonal, and a fan of three triangles around an
    // inner point at fractional positions: every pixel centre on a shared
    // edge must be drawn exactly once.
    const float triangles[][3][2] = {
        {{2, 2}, {10, 2}, {10, 10}},
        {{2, 2}, {10, 10}, {2, 10}},
        {{20.25f, 3.5f}, {40.75f, 6.0f}, {27.5f, 12.0f}},
        {{40.75f, 6.0f}, {35.125f, 25.875f}, {27.5f, 12.0f}},
        {{35.125f, 25.875f}, {20.25f, 3.5f}, {27.5f, 12.0f}},
        {{3, 30}, {9, 30}, {3, 36}},
    };
    for (const auto& t : triangles)
        DrawScreen({{t[0][0], t[0][1], 0.5f, 1, 0xFF404040},
                    {t[1][0], t[1][1], 0.5f, 1, 0xFF404040},
                    {t[2][0], t[2][1], 0.5f, 1, 0xFF404040}});
    const Pixels p = ReadBack("coverage");
    int wrong = 0;
    // The 48 x 48 corner holds all the triangles with a margin, so pixels drawn wrongly outside
    // them are counted too.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            int count = 0;
            // The expected value is worked out from the same corner positions by the integer rule
            // in Covers, and not from a stored picture.
            for (const auto& t : triangles) count += Covers(t, x, y) ? 1 : 0;
            const int expected = count * 0x40;
            // Reports at most nine pixels one by one, so a shifted edge does not flood the log;
            // the full number is checked after the loop.
            if (Green(p.at(x, y)) != expected && ++wrong < 10)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") has " << Green(p.at(x, y)) << ", Direct3D gives "
                              << expected;
        }
    EXPECT_EQ(wrong, 0);
}

// Vertices given by pointer stream through a ring of mapped memory; a draw
// larger than half of it (here 1.6 MB of vertices, all but the last
// triangle empty) is drawn whole, and the draws before and after it too.
TEST_F(GlPixelTest, UserPointerDrawLargerThanTheStreamingRingIsDrawnWithItsNeighbours)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // A small draw before the large one, checked at the end to see that the large draw did not
    // disturb it.
    Quad(0, 0, 16, 16, 0xFFFF0000);
    // 84000 vertices of 20 bytes are 1,680,000 bytes. The three corners of a filler triangle
    // coincide, so it covers no pixel.
    std::vector<ScreenVertex> big(std::size_t{3} * 28000, ScreenVertex{1, 1, 0.5f, 1, 0xFF0000FF});
    // The visible triangle is put at the very end, so it appears only if the draw reached its last
    // vertices.
    const std::size_t last = big.size() - 3;
    big[last] = {100, 100, 0.5f, 1, 0xFF00FF00};
    big[last + 1] = {200, 100, 0.5f, 1, 0xFF00FF00};
    big[last + 2] = {100, 200, 0.5f, 1, 0xFF00FF00};
    DrawScreen(big);
    // Two more small draws, to check that streaming goes on correctly after the large one.
    Quad(300, 300, 316, 316, 0xFFFFFF00);
    Quad(0, 40, 16, 56, 0xFF00FFFF);
    const Pixels p = ReadBack("large_user_draw");
    EXPECT_EQ(p.at(8, 8), 0xFFFF0000u);
    // The long edge runs along x + y = 300: (120,120) lies inside it and (190,190) beyond it.
    EXPECT_EQ(p.at(120, 120), 0xFF00FF00u);
    EXPECT_EQ(p.at(190, 190), 0xFF000000u);  // beyond the triangle's long edge
    EXPECT_EQ(p.at(308, 308), 0xFFFFFF00u);
    EXPECT_EQ(p.at(8, 48), 0xFF00FFFFu);
}

// The uniform blocks a draw reads (here the texture factor of the pixel
// stages and the viewport that places pretransformed vertices) stay bound
// while the state stays; the ring they were put in goes round under later
// draws' vertices (3 MB in draws of 300 kB, each smaller than half the
// ring), and a square drawn after that still has its colour and place.
TEST_F(GlPixelTest, UnchangedStateSurvivesTheStreamingRingGoingRound)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Set once and left alone for the rest of the test, so the second square depends on the value
    // put in the ring for the first.
    dev_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF20C040);
    // The stage passes the texture factor through, so the white of the vertices does not show and
    // the colour of a square comes from that state alone.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    // Triangles of one point each: nothing drawn, every byte streamed.
    const std::vector<ScreenVertex> empty(std::size_t{3} * 5000, ScreenVertex{1, 1, 0.5f, 1, 0xFFFFFFFF});
    // 15000 vertices of 20 bytes are 300,000 bytes a draw, 3,000,000 in ten draws.
    for (int i = 0; i < 10; ++i) DrawScreen(empty);
    Quad(40, 20, 56, 36, 0xFFFFFFFF);
    const Pixels p = ReadBack("ring_round");
    EXPECT_EQ(p.at(8, 8), 0xFF20C040u);
    // The colour shows that the texture factor survived, and the place that the viewport did; the
    // two black pixels beside and below the square would catch one drawn too large.
    EXPECT_EQ(p.at(48, 28), 0xFF20C040u);
    EXPECT_EQ(p.at(60, 28), 0xFF000000u);
    EXPECT_EQ(p.at(48, 40), 0xFF000000u);
}

// A dynamic vertex and index buffer written whole before each draw of a
// frame (as a batcher does with discarding locks): every draw shows the
// contents it was drawn with, read at its base vertex and first index.
TEST_F(GlPixelTest, BuffersWrittenWholeBeforeEachDrawShowThatDrawsContents)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(dev_->SetFVF(kScreenFvf), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Room for exactly the eight vertices written in each round. The default pool is needed
    // because managed buffers cannot be dynamic.
    ASSERT_EQ(dev_->CreateVertexBuffer(8 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFvf,
                                       D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer(12 * sizeof(WORD), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_DEFAULT, &ib, nullptr),
              D3D_OK);
    const DWORD colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) {
        // Vertices 0..3 cover the screen in white, 4..7 are this draw's
        // square; indices 0..5 read the white ones, 6..11 the square.
        const float x0 = 20.0f + 100.0f * static_cast<float>(i), x1 = x0 + 40.0f;
        const ScreenVertex v[8] = {{0, 0, 0.5f, 1, 0xFFFFFFFF},   {640, 0, 0.5f, 1, 0xFFFFFFFF},
                                   {0, 480, 0.5f, 1, 0xFFFFFFFF}, {640, 480, 0.5f, 1, 0xFFFFFFFF},
                                   {x0, 20, 0.5f, 1, colors[i]},  {x1, 20, 0.5f, 1, colors[i]},
                                   {x0, 60, 0.5f, 1, colors[i]},  {x1, 60, 0.5f, 1, colors[i]}};
        const WORD ix[12] = {0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3};
        void* p = nullptr;
        // An offset and size of 0 lock the whole buffer. Discarding gives up the old contents for
        // new writes, while a draw already issued must still show what it read.
        ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        ASSERT_EQ(ib->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(p, ix, sizeof ix);
        ib->Unlock();
        dev_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        dev_->SetIndices(ib);
        // Base vertex 4 is added to the indices 0..3, so the draw reads vertices 4..7. If the base
        // were ignored, the white vertices 0..3 would cover the whole screen.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 6, 2), D3D_OK);
    }
    // Unbinds the buffers before their references are given up.
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
    const Pixels p = ReadBack("rewritten_buffers");
    // The squares lie 100 pixels apart, so a draw that showed the contents of a later round would
    // leave its own place black.
    EXPECT_EQ(p.at(40, 40), 0xFFFF0000u);
    EXPECT_EQ(p.at(140, 40), 0xFF00FF00u);
    EXPECT_EQ(p.at(240, 40), 0xFF0000FFu);
    EXPECT_EQ(p.at(90, 40), 0xFF000000u);
    // Far from the squares; white here would mean that vertices 0..3 had been drawn.
    EXPECT_EQ(p.at(320, 240), 0xFF000000u);
}

// A dynamic vertex and index buffer written in parts between the draws of
// a frame (appended to without overwriting, and a part that a draw already
// read written again with a plain lock): each draw shows the bytes it was
// drawn with, also after a present, when the parts are written again.
TEST_F(GlPixelTest, BuffersWrittenInPartsBetweenDrawsShowThatDrawsContents)
{
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(12 * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFvf,
                                       D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(dev_->CreateIndexBuffer(18 * sizeof(WORD), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_DEFAULT, &ib, nullptr),
              D3D_OK);
    // Square `n` of the buffer (vertices 4n..4n+3, indices 6n..6n+5) at x0.
    auto write = [&](UINT n, float x0, DWORD color, DWORD flags) {
        const float x1 = x0 + 40.0f;
        const ScreenVertex v[4] = {
            {x0, 20, 0.5f, 1, color}, {x1, 20, 0.5f, 1, color}, {x0, 60, 0.5f, 1, color}, {x1, 60, 0.5f, 1, color}};
        const WORD ix[6] = {0, 1, 2, 2, 1, 3};
        void* p = nullptr;
        // Locks just the 80 bytes of square n, and below its 12 bytes of indices, so the other
        // squares stay as they were. A failed ASSERT ends this lambda and not the test.
        ASSERT_EQ(vb->Lock(n * sizeof v, sizeof v, &p, flags), D3D_OK);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        ASSERT_EQ(ib->Lock(n * sizeof ix, sizeof ix, &p, flags), D3D_OK);
        std::memcpy(p, ix, sizeof ix);
        ib->Unlock();
    };
    auto draw = [&](UINT n) {
        // The indices of a square count from 0, so the base vertex 4n picks its vertices and the
        // first index 6n its indices.
        ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(4 * n), 0, 4, 6 * n, 2), D3D_OK);
    };
    ASSERT_EQ(dev_->SetFVF(kScreenFvf), D3D_OK);
    // Bound once for both frames: the buffers are rewritten in place and stay the same objects,
    // and no user-pointer draw comes between to unbind the stream.
    dev_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    dev_->SetIndices(ib);
    struct Expected {
        UINT x;
        DWORD color;
    };
    // The second frame repeats the writes with other colours, so contents left over from the first
    // frame cannot pass for the right ones.
    const struct {
        const char* name;
        DWORD first, second, third;  // the colours written for the three draws
    } frames[] = {{"parts_first", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                  {"parts_after_present", 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Starts the frame with a discard, which drops what the last frame left in the buffer.
        write(0, 20, f.first, D3DLOCK_DISCARD);
        draw(0);
        // D3DLOCK_NOOVERWRITE is a promise not to touch bytes that earlier draws read. It holds
        // here, since square 1 lies behind the square already drawn.
        write(1, 120, f.second, D3DLOCK_NOOVERWRITE);
        draw(1);
        // Square 0 again, elsewhere: the first draw keeps what it read.
        write(0, 220, f.third, 0);
        // Draws square 0 a second time, now from the rewritten bytes at x 220. The first draw must
        // still stand at x 20 in its own colour.
        draw(0);
        write(2, 320, f.second, D3DLOCK_NOOVERWRITE);
        draw(2);
        const Pixels p = ReadBack(f.name);
        // One sample in the middle of each square at y 40, and two in the gaps at x 90 and x 400,
        // where nothing may be drawn.
        for (const Expected& e : {Expected{40, f.first}, Expected{140, f.second}, Expected{240, f.third},
                                  Expected{340, f.second}, Expected{90, 0xFF000000}, Expected{400, 0xFF000000}})
            EXPECT_EQ(p.at(e.x, 40), e.color) << "at x " << e.x;
        // ReadBack has opened a scene again, and a present belongs outside a scene, so it is
        // closed here and a new one opened for the next frame.
        dev_->EndScene();
        ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        dev_->BeginScene();
    }
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(GlPixelTest, PointSampledTextureLandsTexelForPixel)
{
    // Red rises and green falls by 4 per texel, so the 64 colours all differ (63 * 4 = 252 still
    // fits in a byte) and a shift by even one texel is noticed.
    std::vector<std::uint32_t> texels(8 * 8);
    for (UINT i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | (i * 4u) << 16 | (255 - i * 4u) << 8 | (i % 3) * 100u;
    // The source rows are 8 texels of 4 bytes, hence 32.
    IDirect3DTexture9* t = MakeTexture(8, 8, D3DFMT_A8R8G8B8, texels.data(), 32);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetTexture(0, t);
    PointSampling();
    // Direct3D maps texel centres to pixel centres when the quad's corners
    // sit half a pixel off the centres.
    TexturedQuad(15.5f, 23.5f, 23.5f, 31.5f);
    const Pixels p = ReadBack("texels");
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) EXPECT_EQ(p.at(16 + x, 24 + y), texels[y * 8 + x]) << x << ", " << y;
    // The pixels just left and right of the quad must keep the background.
    EXPECT_EQ(p.at(15, 24), 0xFF000000u);
    EXPECT_EQ(p.at(24, 24), 0xFF000000u);
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlPixelTest, AlphaBlendingAndAlphaTestGiveDirect3DResults)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF2040C0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Drawn with the alpha 0x60 of the vertex colour over the blue background. No texture is
    // bound, so the vertex alpha reaches the blend.
    Quad(0, 0, 10, 10, 0x60FF8000);
    // Blending goes off before the alpha test, so a square that passes shows its plain colour and
    // one that fails shows the background.
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ALPHAREF, 0x80);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    Quad(20, 0, 30, 10, 0x80FFFFFF);  // equal to the reference: fails
    Quad(40, 0, 50, 10, 0x81FFFFFF);  // passes
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    Quad(60, 0, 70, 10, 0x80FFFFFF);  // passes
    const Pixels p = ReadBack("blend");
    // Worked in floating point: alpha is 96 / 255, about 0.376, which gives about 116, 88 and 120.
    // One step either way is allowed for rounding in the driver.
    const double a = 0x60 / 255.0;
    const int r = static_cast<int>(std::lround(0xFF * a + 0x20 * (1 - a)));
    const int g = static_cast<int>(std::lround(0x80 * a + 0x40 * (1 - a)));
    const int b = static_cast<int>(std::lround(0x00 * a + 0xC0 * (1 - a)));
    EXPECT_NEAR(Red(p.at(5, 5)), r, 1);
    EXPECT_NEAR(Green(p.at(5, 5)), g, 1);
    EXPECT_NEAR(Blue(p.at(5, 5)), b, 1);
    EXPECT_EQ(p.at(25, 5), 0xFF2040C0u);
    EXPECT_EQ(p.at(45, 5), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(65, 5), 0xFFFFFFFFu);
}

TEST_F(GlPixelTest, CullingFollowsDirect3DWindings)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Depth would play no part in culling, so it is switched off and a missing triangle can only
    // be due to the cull mode.
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Clockwise on the screen (y grows downwards), then counter-clockwise.
    const std::vector<ScreenVertex> cw = {
        {0, 0, 0.5f, 1, 0xFFFF0000}, {10, 0, 0.5f, 1, 0xFFFF0000}, {0, 10, 0.5f, 1, 0xFFFF0000}};
    const std::vector<ScreenVertex> ccw = {
        {20, 0, 0.5f, 1, 0xFF00FF00}, {20, 10, 0.5f, 1, 0xFF00FF00}, {30, 0, 0.5f, 1, 0xFF00FF00}};
    // The mode names the winding that is thrown away: D3DCULL_CCW keeps the clockwise triangle.
    const struct {
        DWORD mode;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const auto& c : cases) {
        // The target is cleared for each mode, as a triangle left from the mode before would count
        // as drawn.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev_->SetRenderState(D3DRS_CULLMODE, c.mode);
        DrawScreen(cw);
        DrawScreen(ccw);
        const Pixels p = ReadBack("cull");
        EXPECT_EQ(p.at(2, 2) == 0xFFFF0000u, c.cwDrawn) << "cull mode " << c.mode;
        EXPECT_EQ(p.at(22, 2) == 0xFF00FF00u, c.ccwDrawn) << "cull mode " << c.mode;
    }
}

// An untransformed vertex with a normal and no colour, 24 bytes long, matching D3DFVF_XYZ |
// D3DFVF_NORMAL. The colour then comes from the material and the lights.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Starts each test with identity transforms and a black, cleared target. Positions are then given
// from -1 to 1 with y upwards; on the 640 x 480 target (x, y) lands at pixel (320 + 320x, 240 -
// 240y), so (-0.5, 0.5) is pixel (160, 120).
class GlTransformTest : public GlPixelTest {
protected:
    void SetUp() override
    {
        GlPixelTest::SetUp();
        // A skip or a fatal failure in the base returns only from the base's SetUp, so it has to
        // be asked about here before the device is used.
        if (IsSkipped() || HasFatalFailure()) return;
        const D3DMATRIX id = Identity();
        dev_->SetTransform(D3DTS_WORLD, &id);
        dev_->SetTransform(D3DTS_VIEW, &id);
        dev_->SetTransform(D3DTS_PROJECTION, &id);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    // A square around the centre of the screen at eye depth z (the
    // transforms are identities, so eye space is clip space).
    void Square(float x0, float y0, float x1, float y1, float z, DWORD color)
    {
        // Sixteen bytes, matching the position and diffuse format below. The upper corners come
        // first because y grows upwards here; the strip is then clockwise on the screen and passes
        // the default culling.
        struct V {
            float x, y, z;
            DWORD c;
        } v[4] = {{x0, y1, z, color}, {x1, y1, z, color}, {x0, y0, z, color}, {x1, y0, z, color}};
        ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
};

TEST_F(GlTransformTest, LinearFogAtKnownDepths)
{
    // Lighting is on by default and would replace the vertex colours, as these vertices have no
    // normals.
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev_->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    // Fog distances are floats handed over as their bit pattern. With start 0 and end 1 the fog
    // factor is simply 1 - z.
    dev_->SetRenderState(D3DRS_FOGSTART, AsDword(0.0f));
    dev_->SetRenderState(D3DRS_FOGEND, AsDword(1.0f));
    // Vertex fog on the left, table (pixel) fog on the right.
    dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Square(-0.9f, 0.1f, -0.1f, 0.9f, 0.25f, 0xFFFFFFFF);
    Square(-0.9f, -0.9f, -0.1f, -0.1f, 0.75f, 0xFF0000FF);
    // The vertex mode is switched off before the table mode goes on, so the right square gets its
    // fog per pixel alone.
    dev_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    dev_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    Square(0.1f, 0.1f, 0.9f, 0.9f, 0.25f, 0xFFFFFFFF);
    const Pixels p = ReadBack("fog");
    // f = (end - d) / (end - start); colour = f * colour + (1 - f) * fog.
    const struct {
        UINT x, y;
        double f;
        // At z 0.25 white keeps three quarters: red stays 255 as the fog is red too, green and
        // blue fall to about 191. At z 0.75 blue keeps a quarter, about 64, and the fog adds about
        // 191 of red.
        int r, g, b;
    } expect[] = {{160, 120, 0.75, 255, 255, 255}, {160, 360, 0.25, 0, 0, 255}, {480, 120, 0.75, 255, 255, 255}};
    for (const auto& e : expect) {
        const std::uint32_t c = p.at(e.x, e.y);
        EXPECT_NEAR(Red(c), e.f * e.r + (1 - e.f) * 255, 1.0) << e.x << ", " << e.y;
        EXPECT_NEAR(Green(c), e.f * e.g, 1.0) << e.x << ", " << e.y;
        EXPECT_NEAR(Blue(c), e.f * e.b, 1.0) << e.x << ", " << e.y;
    }
}

TEST_F(GlTransformTest, DirectionalLightGivesTheLightingFormulasColour)
{
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The global ambient is multiplied by the ambient colour of the material, as the ambient of
    // the light is.
    dev_->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    D3DMATERIAL9 m{};
    // The material values differ between the channels, so two swapped channels or a mixed-up pair
    // of material colours would give another result.
    m.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    m.Ambient = {1.0f, 0.5f, 1.0f, 1.0f};
    m.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
    dev_->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.8f, 0.8f, 0.4f, 1.0f};
    l.Ambient = {0.1f, 0.2f, 0.3f, 1.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    dev_->SetLight(0, &l);
    dev_->LightEnable(0, TRUE);
    // A normal of length 1 (0.36 + 0.64) tilted away from the light. The light shines along +z, so
    // N . -direction is 0.8, which tells the cosine from a plain on or off.
    const float n[3] = {0.0f, 0.6f, -0.8f};
    const LitVertex v[4] = {{-0.5f, 0.5f, 0.5f, n[0], n[1], n[2]},
                            {0.5f, 0.5f, 0.5f, n[0], n[1], n[2]},
                            {-0.5f, -0.5f, 0.5f, n[0], n[1], n[2]},
                            {0.5f, -0.5f, 0.5f, n[0], n[1], n[2]}};
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    const Pixels p = ReadBack("light");
    // colour = emissive + ambient material * (global ambient + light ambient)
    //        + diffuse material * light diffuse * max(0, N . -direction)
    const double ga = 0x20 / 255.0, nl = 0.8;
    const double r = 0.0 + 1.0 * (ga + 0.1) + 0.5 * 0.8 * nl;
    const double g = 0.0 + 0.5 * (ga + 0.2) + 0.25 * 0.8 * nl;
    const double b = 0.1 + 1.0 * (ga + 0.3) + 1.0 * 0.4 * nl;
    const std::uint32_t c = p.at(320, 240);
    EXPECT_NEAR(Red(c), r * 255, 1.0);
    EXPECT_NEAR(Green(c), g * 255, 1.0);
    EXPECT_NEAR(Blue(c), std::min(1.0, b) * 255, 1.0);
    // Outside the square, which spans x 160 to 480 and y 120 to 360.
    EXPECT_EQ(p.at(10, 10), 0xFF000000u);
}

TEST_F(GlTransformTest, PointLightFallsOffWithDistance)
{
    dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 m{};
    // Only the diffuse colour is set; the other material colours are zero, so the result is the
    // diffuse term alone.
    m.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    dev_->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Position = {0.0f, 0.0f, 0.0f};
    // The corners lie about 0.87 away, well within the range, so the range does not cut the light
    // off.
    l.Range = 10.0f;
    l.Attenuation0 = 1.0f;
    // A linear term without a quadratic one, so the light falls as 1 / (1 + 2d).
    l.Attenuation1 = 2.0f;
    dev_->SetLight(0, &l);
    dev_->LightEnable(0, TRUE);
    // Every corner lies at the same distance and angle from the light, so
    // the square is lit evenly (lighting is per vertex).
    const LitVertex v[4] = {{-0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {0.5f, 0.5f, 0.5f, 0, 0, -1},
                            {-0.5f, -0.5f, 0.5f, 0, 0, -1},
                            {0.5f, -0.5f, 0.5f, 0, 0, -1}};
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    const Pixels p = ReadBack("point_light");
    // The distance from the origin to a corner at (0.5, 0.5, 0.5), about 0.866. The cosine is 0.5
    // / d, about 0.577, and the attenuation about 0.366, so lit is about 0.211 and red about 54.
    const double d = std::sqrt(0.75);
    const double lit = (0.5 / d) / (1.0 + 2.0 * d);  // N.L times 1 / (a0 + a1 d)
    const std::uint32_t c = p.at(320, 240);
    EXPECT_NEAR(Red(c), lit * 1.0 * 255, 1.0);
    EXPECT_NEAR(Green(c), lit * 0.5 * 255, 1.0);
    EXPECT_NEAR(Blue(c), lit * 0.25 * 255, 1.0);
}

TEST_F(GlTransformTest, DepthTestKeepsTheNearerSurface)
{
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    Square(-0.5f, -0.5f, 0.5f, 0.5f, 0.3f, 0xFF00FF00);
    // Drawn after the green square but further away, so the overlap stays green only if the depth
    // test rejects it.
    Square(-0.8f, -0.8f, 0.2f, 0.2f, 0.6f, 0xFFFF0000);  // behind the green one where they overlap
    dev_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Square(0.3f, 0.3f, 0.9f, 0.9f, 0.1f, 0xFF0000FF);  // in front, not written
    // At 0.2 this would fail against a stored 0.1. It passes because depth writing was off for the
    // blue square, and so it ends up white.
    Square(0.3f, 0.3f, 0.9f, 0.9f, 0.2f, 0xFFFFFFFF);  // passes as the blue one left no depth
    const Pixels p = ReadBack("depth");
    // The middle of the screen lies in both of the first two squares; (100,400) lies in the red
    // one alone, and (580,40) in the last pair alone.
    EXPECT_EQ(p.at(320, 240), 0xFF00FF00u);
    EXPECT_EQ(p.at(100, 400), 0xFFFF0000u);
    EXPECT_EQ(p.at(580, 40), 0xFFFFFFFFu);
}

// Programs keep their world matrices from draw to draw: each program of a
// frame that alternates between two, and a blended one reading two world
// matrices, draws where its own draw's matrices put it.
TEST_F(GlTransformTest, EachDrawOfAlternatingProgramsTakesItsWorldMatrices)
{
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // An identity with a translation in the bottom row, where Direct3D keeps it for row vectors.
    auto at = [](float x, float y) {
        D3DMATRIX m = Identity();
        m._41 = x;
        m._42 = y;
        return m;
    };
    const D3DMATRIX topLeft = at(-0.5f, 0.5f), bottomLeft = at(-0.5f, -0.5f), bottomRight = at(0.5f, -0.5f);
    dev_->SetTransform(D3DTS_WORLD, &topLeft);
    Square(-0.3f, -0.3f, 0.3f, 0.3f, 0.5f, 0xFFFF0000);
    // Flat shading: the other program, at the bottom left.
    dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    dev_->SetTransform(D3DTS_WORLD, &bottomLeft);
    Square(-0.3f, -0.3f, 0.3f, 0.3f, 0.5f, 0xFF00FF00);
    // The first program again with the matrix the other one drew with.
    dev_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // No transform is set here on purpose. A program that still had its own earlier matrix would
    // draw blue over the red square at the top left and leave the green one showing at the bottom
    // left.
    Square(-0.3f, -0.3f, 0.3f, 0.3f, 0.5f, 0xFF0000FF);
    // One weight 0: the whole vertex from the second world matrix.
    struct Blended {
        float x, y, z, weight;
        DWORD c;
    } v[4] = {{-0.3f, 0.3f, 0.5f, 0, 0xFFFFFF00},
              {0.3f, 0.3f, 0.5f, 0, 0xFFFFFF00},
              {-0.3f, -0.3f, 0.5f, 0, 0xFFFFFF00},
              {0.3f, -0.3f, 0.5f, 0, 0xFFFFFF00}};
    dev_->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    // The first matrix is set to the top left although it has no weight, so reading the wrong
    // matrix would put yellow over the red square.
    dev_->SetTransform(D3DTS_WORLD, &topLeft);
    dev_->SetTransform(D3DTS_WORLD1, &bottomRight);
    ASSERT_EQ(dev_->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    const Pixels p = ReadBack("world_matrices");
    EXPECT_EQ(p.at(160, 120), 0xFFFF0000u);
    EXPECT_EQ(p.at(160, 360), 0xFF0000FFu);
    EXPECT_EQ(p.at(480, 360), 0xFFFFFF00u);
    // No draw goes to the top right; a colour there would mean that parts of two matrices had been
    // mixed.
    EXPECT_EQ(p.at(480, 120), 0xFF000000u);
}

TEST_F(GlTransformTest, ClipPlaneKeepsThePositiveSide)
{
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The four numbers are multiplied with (x, y, z, 1), so a point at x = -0.2 gives -0.2 and is
    // cut.
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // keeps x >= 0 in world space
    ASSERT_EQ(dev_->SetClipPlane(0, plane), D3D_OK);
    // A bit mask with one bit per plane; 1 turns on plane 0. Setting the plane alone has no
    // effect.
    dev_->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    Square(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFFFFFF00);
    const Pixels p = ReadBack("clip");
    // Pixel 250 lies at x -0.22 and pixel 390 at x 0.22. Both are inside the square, so the plane
    // alone makes them differ.
    EXPECT_EQ(p.at(250, 240), 0xFF000000u);
    EXPECT_EQ(p.at(390, 240), 0xFFFFFF00u);
}

// A second stage that cuts by height: camera-space positions through the
// stage's texture matrix (u = eye y + 0.5) read an alpha ramp, and the
// alpha test drops what lies where the ramp is 0, as the sea's reflection
// cuts below the water.
TEST_F(GlTransformTest, CameraSpaceCoordinatesThroughATextureMatrixCutWithARamp)
{
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Two texels of alpha: u below 0.5 reads 0 and u above it reads 255, which puts the cut at eye
    // y 0.
    const std::uint8_t ramp[2] = {0, 255};
    IDirect3DTexture9* t = MakeTexture(2, 1, D3DFMT_A8, ramp, 2);
    // Stage 0 passes the vertex colour and alpha on unchanged, so stage 1 only has to deal with
    // the ramp.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev_->SetTexture(1, t);
    PointSampling(1);
    // Clamping is needed because u leaves 0 to 1 on this square: at eye y 0.6 it is 1.1, which
    // would wrap round to 0.1 and read the wrong end of the ramp.
    dev_->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev_->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The colour goes through stage 1 untouched and only the alpha is multiplied by the ramp.
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
    // Two coordinates leave the matrix. Without this flag the matrix set below would not be
    // applied.
    dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX m{};
    // With row vectors u = y * _21 + _41, so y goes into u with 0.5 added. The second column is
    // zero, so v stays 0.
    m._21 = 1.0f;
    m._41 = 0.5f;
    dev_->SetTransform(D3DTS_TEXTURE1, &m);
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Alpha must be greater than 0, so pixels reading the first texel are dropped and the others
    // are kept whole.
    dev_->SetRenderState(D3DRS_ALPHAREF, 0);
    Square(-0.9f, -0.9f, 0.9f, 0.9f, 0.5f, 0xFFFFFF00);
    const Pixels p = ReadBack("ramp_cut");
    // The states are put back after the pixels have been read, and the texture is unbound before
    // its release.
    dev_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    dev_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    dev_->SetTexture(1, nullptr);
    t->Release();
    // Eye y 0.6 (u 1.1: the ramp's top) is kept; eye y -0.6 (u -0.1) is
    // cut.
    EXPECT_EQ(p.at(p.width / 2, p.height / 5), 0xFFFFFF00u);
    EXPECT_EQ(p.at(p.width / 2, p.height * 4 / 5), 0xFF000000u);
}

// Once a device draws through the driver, the adapter identifier names the
// driver's renderer as its description (the video card of the system
// report), not the recording profile's.
TEST_F(GlPixelTest, TheAdapterIdentifierNamesTheDriversRenderer)
{
    // GetDirect3D hands out a reference to the object that made the device; it is released as soon
    // as the identifier has been read.
    IDirect3D9* d3d = nullptr;
    ASSERT_EQ(dev_->GetDirect3D(&d3d), D3D_OK);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id), D3D_OK);
    d3d->Release();
    const std::string description(id.Description);
    ASSERT_FALSE(description.empty());
    // The default profile has a description of its own, so equality would mean that the identifier
    // still came from there.
    EXPECT_NE(description, d3d9sim::DeviceProfile::Default().description);
    // The backend's text holds the renderer between " on " and " (", which ties the identifier to
    // the context actually in use.
    EXPECT_NE(d3d9sim::BackendDescription(dev_).find(" on " + description + " ("), std::string::npos)
        << d3d9sim::BackendDescription(dev_) << " / " << description;
}

TEST_F(GlPixelTest, StageCascadeCombinesFactorDiffuseAndComplement)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The four bytes are alpha, red, green and blue, so the factor is 0x40 in each colour channel.
    // Its complement, 0xBF, is what stage 1 adds.
    dev_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80404040);
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_COMPLEMENT);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    // Stage 2 doubles the product of the factor and the running colour. Changing this one state
    // between the two squares makes the cascade three stages long and then two.
    dev_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE2X);  // a third stage for the first square
    dev_->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    dev_->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev_->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Quad(0, 0, 16, 16, 0xFF8040C0);
    dev_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Quad(20, 0, 36, 16, 0xFF8040C0);
    const Pixels p = ReadBack("cascade");
    // Stage 0: factor * diffuse; stage 1: + (1 - factor); saturated.
    const double f = 0x40 / 255.0;
    const double d[3] = {0x80 / 255.0, 0x40 / 255.0, 0xC0 / 255.0};
    // The first square, at x 0 to 15, was drawn with three stages; the second, at x 20 to 35, with
    // two.
    const std::uint32_t twoStages = p.at(28, 8), threeStages = p.at(8, 8);
    const int channels[3] = {Red(twoStages), Green(twoStages), Blue(twoStages)};
    const int withThird[3] = {Red(threeStages), Green(threeStages), Blue(threeStages)};
    for (int c = 0; c < 3; ++c) {
        // For red: 0.251 * 0.502 + 0.749 = 0.875, which is 223 after two stages. The third stage
        // gives 2 * 0.251 * 0.875 = 0.439, which is 112.
        const double two = std::min(1.0, f * d[c] + (1 - f));
        EXPECT_NEAR(channels[c], two * 255, 1.0) << "channel " << c;
        EXPECT_NEAR(withThird[c], std::min(1.0, 2 * f * two) * 255, 1.0) << "channel " << c;
    }
}

TEST_F(GlPixelTest, Dxt1TextureShowsItsBlocks)
{
    // Two 4 x 4 blocks side by side: red over blue, green over white.
    auto block = [](std::uint16_t c0, std::uint16_t c1) {
        // A block is two 5-6-5 colours, low byte first, then a byte of 2-bit indices for each row.
        // 0x00 picks the first colour for a whole row and 0x55 the second, so the upper two rows
        // show c0 and the lower two c1. The blended colours in between are not used.
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(c0),
                                         static_cast<std::uint8_t>(c0 >> 8),
                                         static_cast<std::uint8_t>(c1),
                                         static_cast<std::uint8_t>(c1 >> 8),
                                         0x00,
                                         0x00,
                                         0x55,
                                         0x55};
    };
    // Full red and full blue in 5-6-5. Full channels expand to exactly 255, so the pixels can be
    // compared for equality.
    std::vector<std::uint8_t> bytes = block(0xF800, 0x001F);
    const auto second = block(0x07E0, 0xFFFF);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // One row of two blocks at 8 bytes each, hence 16 bytes for a row of texels four high.
    IDirect3DTexture9* t = MakeTexture(8, 4, D3DFMT_DXT1, bytes.data(), 16);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetTexture(0, t);
    PointSampling();
    TexturedQuad(99.5f, 49.5f, 107.5f, 53.5f);
    const Pixels p = ReadBack("dxt1");
    // Column 1 lies in the first block and columns 5 and 6 in the second. Rows 0 and 1 show the
    // upper colour, rows 2 and 3 the lower one.
    EXPECT_EQ(p.at(101, 50), 0xFFFF0000u);
    EXPECT_EQ(p.at(101, 53), 0xFF0000FFu);
    EXPECT_EQ(p.at(105, 51), 0xFF00FF00u);
    EXPECT_EQ(p.at(106, 52), 0xFFFFFFFFu);
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlPixelTest, RenderTargetTextureFeedsASecondPass)
{
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    // The back buffer is remembered so that the second pass can return to it; the call adds a
    // reference that is released at the end.
    ASSERT_EQ(dev_->GetRenderTarget(0, &back), D3D_OK);
    // First pass: into the texture.
    ASSERT_EQ(dev_->SetRenderTarget(0, level), D3D_OK);
    // This test does not clear the depth buffer, so the draws must not depend on what it holds.
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // Setting the target also set the viewport to its 16 x 16 pixels, so these are coordinates in
    // the texture: the left half turns yellow.
    Quad(0, 0, 8, 16, 0xFFFFFF00);
    // Second pass: the texture on the back buffer, texel for pixel.
    ASSERT_EQ(dev_->SetRenderTarget(0, back), D3D_OK);
    // The back buffer is the target again before the texture is bound for sampling, as a texture
    // must not be read while it is being drawn to.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev_->SetTexture(0, rt);
    PointSampling();
    TexturedQuad(199.5f, 99.5f, 215.5f, 115.5f);
    const Pixels p = ReadBack("render_target");
    // Columns 200 to 207 show the yellow half and 208 to 215 the blue one; 216 is the first pixel
    // past the quad.
    EXPECT_EQ(p.at(200, 100), 0xFFFFFF00u);
    EXPECT_EQ(p.at(207, 115), 0xFFFFFF00u);
    EXPECT_EQ(p.at(208, 100), 0xFF0000FFu);
    EXPECT_EQ(p.at(215, 115), 0xFF0000FFu);
    EXPECT_EQ(p.at(216, 100), 0xFF000000u);
    dev_->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    rt->Release();
}

// A render target made after another of its size went (a scene change makes
// the same targets again) starts from its own memory: what the one before
// held shows nowhere, drawn over in part or not at all.
TEST_F(GlPixelTest, ARenderTargetMadeAfterAnotherWentShowsNothingOfIt)
{
    IDirect3DSurface9* back = nullptr;
    // Kept for the whole test, as both passes of the loop return to this target.
    ASSERT_EQ(dev_->GetRenderTarget(0, &back), D3D_OK);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Fills in both the texture and its surface, each with a reference that the loop has to
    // release before it ends.
    auto makeTarget = [&](IDirect3DTexture9*& rt, IDirect3DSurface9*& level) {
        ASSERT_EQ(dev_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
                  D3D_OK);
        ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    };
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn over in part" : "not drawn");
        IDirect3DTexture9* first = nullptr;
        IDirect3DSurface9* firstLevel = nullptr;
        makeTarget(first, firstLevel);
        ASSERT_EQ(dev_->SetRenderTarget(0, firstLevel), D3D_OK);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        ASSERT_EQ(dev_->SetRenderTarget(0, back), D3D_OK);
        // Shows that the red really reached the first target; without that, finding none of it
        // later would prove nothing.
        EXPECT_EQ(ReadRenderTarget(dev_, firstLevel).at(12, 8), 0xFFFF0000u);
        // Both references go before the second target is made, and the device has already been
        // turned away from this one, so its memory can be given up and used again.
        firstLevel->Release();
        first->Release();

        IDirect3DTexture9* second = nullptr;
        IDirect3DSurface9* level = nullptr;
        makeTarget(second, level);
        if (drawn) {
            ASSERT_EQ(dev_->SetRenderTarget(0, level), D3D_OK);
            // Draws the left half without a clear, so the right half shows what the new memory
            // held.
            Quad(0, 0, 8, 16, 0xFFFFFF00);
            ASSERT_EQ(dev_->SetRenderTarget(0, back), D3D_OK);
        }
        // The second target on the back buffer, texel for pixel: its
        // memory is zero where nothing was drawn.
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        dev_->SetTexture(0, second);
        PointSampling();
        TexturedQuad(199.5f, 99.5f, 215.5f, 115.5f);
        const Pixels p = ReadBack(drawn ? "target_after_another_drawn" : "target_after_another");
        // A point in the left half, yellow only in the pass that drew there. The next line looks
        // at the right half, where red would be left from the first target.
        EXPECT_EQ(p.at(200, 100), drawn ? 0xFFFFFF00u : 0xFF000000u);
        EXPECT_EQ(p.at(212, 108), 0xFF000000u);
        // The same question asked of the surface itself, so that a difference between sampling and
        // reading back would show.
        EXPECT_EQ(ReadRenderTarget(dev_, level).at(12, 8), 0xFF000000u);
        dev_->SetTexture(0, nullptr);
        level->Release();
        second->Release();
    }
    back->Release();
}

TEST_F(GlPixelTest, MemoryWritesAndDrawsMeetInOneSurface)
{
    // ColorFill writes the memory of a render target, a draw then covers
    // part of it, and a lock of the lockable back buffer sees both.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The fill ends at x 320 and the quad below spans 300 to 340, so it lies half on filled and
    // half on cleared pixels.
    const RECT left{0, 0, 320, 480};
    ASSERT_EQ(dev_->ColorFill(back, &left, 0xFF00FFFF), D3D_OK);
    Quad(300, 0, 340, 10, 0xFFFF00FF);
    // The scene is closed before the lock, as for the other read-backs, and opened again at the
    // end for TearDown to close.
    dev_->EndScene();
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Steps by the pitch in bytes, then by x in pixels. The top byte is forced to 0xFF because the
    // expected colours are written as opaque.
    auto at = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch)[x] |
               0xFF000000u;
    };
    EXPECT_EQ(at(10, 100), 0xFF00FFFFu);
    // To the right of the fill the clear still shows, so ColorFill kept to its rectangle without
    // losing what had been drawn before.
    EXPECT_EQ(at(400, 100), 0xFF000000u);
    EXPECT_EQ(at(310, 5), 0xFFFF00FFu);
    EXPECT_EQ(at(330, 5), 0xFFFF00FFu);
    back->UnlockRect();
    back->Release();
    dev_->BeginScene();
}

// Takes a frame through the encoder, a real file and the decoder. The last comparisons sit on both
// sides of the corners of the square, so a wrong row length or row order would be noticed.
TEST_F(GlPixelTest, ScreenshotReadBackIsWrittenAsAFile)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    Quad(64, 32, 128, 96, 0xFFE0C0A0);
    const Pixels shot = ReadBack();
    // The process id keeps test processes running at the same time from writing the same file.
    const auto file = std::filesystem::temp_directory_path() / ("ryo_gl_shot_" + std::to_string(::getpid()) + ".png");
    const auto png = EncodePng(shot);
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // flushed and closed before it is opened for reading below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator stop the line from being read as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the checks, so a failing ASSERT leaves no file behind.
    std::filesystem::remove(file);
    Pixels again;
    ASSERT_TRUE(DecodePng(bytes, again));
    ASSERT_EQ(again.width, 640u);
    ASSERT_EQ(again.height, 480u);
    EXPECT_EQ(again.at(0, 0), 0xFF102030u);
    EXPECT_EQ(again.at(64, 32), 0xFFE0C0A0u);
    EXPECT_EQ(again.at(127, 95), 0xFFE0C0A0u);
    EXPECT_EQ(again.at(128, 96), 0xFF102030u);
}

TEST_F(GlPixelTest, ResetMakesTheBackBufferAnewAtItsNewSize)
{
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0);
    // The reset happens outside a scene. Nothing from the default pool may be held by the test at
    // this point, or Reset would refuse.
    dev_->EndScene();
    D3DPRESENT_PARAMETERS pp = WindowedParameters(320, 200);
    ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
    // Opened again for the draws below and for ReadBack, which begins by closing a scene.
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    Quad(10, 10, 20, 20, 0xFFFFFFFF);
    const Pixels p = ReadBack("reset");
    ASSERT_EQ(p.width, 320u);
    ASSERT_EQ(p.height, 200u);
    EXPECT_EQ(p.at(0, 0), 0xFF0000FFu);
    // The last pixel of the new size; it is blue only if the viewport grew or shrank with the back
    // buffer.
    EXPECT_EQ(p.at(319, 199), 0xFF0000FFu);
    EXPECT_EQ(p.at(15, 15), 0xFFFFFFFFu);
}

TEST_F(GlPixelTest, BufferDrawsStartAtTheirStreamOffsetAndStartVertex)
{
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Squares 0..2 from the buffer's start, squares 3..5 four bytes further
    // on (their vertices then start between two whole vertices).
    constexpr UINT kStride = sizeof(ScreenVertex);
    // Twelve vertices of 20 bytes and 4 more bytes make 244, which is not a multiple of the
    // stride. An offset like this cannot be turned into a whole number of vertices to skip.
    constexpr UINT kShifted = 4 + 12 * kStride;
    const DWORD colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<std::uint8_t> bytes(kShifted + 12 * kStride, 0);
    for (UINT n = 0; n < 6; ++n) {
        const float x0 = 10.0f + 50.0f * static_cast<float>(n), x1 = x0 + 30.0f;
        const ScreenVertex v[4] = {{x0, 20, 0.5f, 1, colors[n]},
                                   {x1, 20, 0.5f, 1, colors[n]},
                                   {x0, 50, 0.5f, 1, colors[n]},
                                   {x1, 50, 0.5f, 1, colors[n]}};
        // Squares 0..2 fill bytes 0 to 239 and squares 3..5 bytes 244 to 483; the 4 bytes between
        // stay zero.
        std::memcpy(&bytes[(n < 3 ? 0 : kShifted) + (n % 3) * sizeof v], v, sizeof v);
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(static_cast<UINT>(bytes.size()), D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_MANAGED,
                                       &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(
        dev_->CreateIndexBuffer(8 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
        D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, bytes.data(), bytes.size());
    vb->Unlock();
    // The indices simply count up, so the first index, the base vertex and the stream offset alone
    // decide which square a draw shows.
    const WORD indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    ASSERT_EQ(dev_->SetFVF(kScreenFvf), D3D_OK);
    dev_->SetIndices(ib);
    // Each row reaches its square in another way. In the last one the offset skips 4 vertices and
    // the base another 4, so it starts at vertex 8, which is square 2.
    const struct {
        const char* name;
        UINT offset;
        bool indexed;
        UINT start;  // start vertex, or base vertex index
        UINT minIndex, startIndex;
        int square;
    } draws[] = {
        {"start vertex 0", 0, false, 0, 0, 0, 0},
        {"start vertex 4", 0, false, 4, 0, 0, 1},
        {"offset of whole vertices", 8 * kStride, false, 0, 0, 0, 2},
        {"offset between vertices", kShifted, false, 0, 0, 0, 3},
        {"offset between vertices, start vertex 4", kShifted, false, 4, 0, 0, 4},
        {"indexed, base vertex 8 past an offset between vertices", kShifted, true, 8, 0, 0, 5},
        {"indexed, indices from 4", 0, true, 0, 4, 4, 1},
        {"indexed, base vertex 4 past whole vertices", 4 * kStride, true, 4, 0, 0, 2},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.name);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // Set again for each draw, because a user-pointer draw like the one at the end of the loop
        // leaves stream 0 empty. The index buffer is not affected by it and stays bound.
        dev_->SetStreamSource(0, vb, d.offset, kStride);
        if (d.indexed) {
            ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, static_cast<INT>(d.start), d.minIndex, 4,
                                                 d.startIndex, 2),
                      D3D_OK);
        } else {
            ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, d.start, 2), D3D_OK);
        }
        // A user-pointer draw between them moves the streaming ring on.
        Quad(0, 70, 5, 75, 0xFF808080);
        const Pixels px = ReadBack();
        // Samples the middle of all six places: 25 + 50n lies inside square n, which begins at 10
        // + 50n. The expected square must show its colour and the other five places must be black.
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(px.at(static_cast<UINT>(25 + 50 * n), 35), n == d.square ? colors[n] : 0xFF000000u)
                << "square " << n;
    }
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(GlPixelTest, EachDrawSamplesWithItsOwnSamplerStates)
{
    // Two texels, black and white, stretched over 16 pixels: point sampling
    // gives two colours, linear sampling a ramp between them.
    const std::uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    IDirect3DTexture9* t = MakeTexture(2, 1, D3DFMT_A8R8G8B8, texels, 8);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->SetTexture(0, t);
    // With clamping, linear sampling at the ends stays on the end texel and does not mix in the
    // texel from the opposite side.
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The filters alternate, so a state left over from the draw before would show in the next row.
    const struct {
        DWORD filter;
        float y;
    } rows[] = {{D3DTEXF_POINT, 10}, {D3DTEXF_LINEAR, 20}, {D3DTEXF_POINT, 30}, {D3DTEXF_LINEAR, 40}};
    for (const auto& r : rows) {
        dev_->SetSamplerState(0, D3DSAMP_MINFILTER, r.filter);
        dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, r.filter);
        dev_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        // Sixteen pixels wide from pixel 16 to 31, and four rows high from r.y on, with the rows
        // of the table ten pixels apart.
        TexturedQuad(15.5f, r.y - 0.5f, 31.5f, r.y + 3.5f);
    }
    const Pixels p = ReadBack("sampler_rows");
    for (const auto& r : rows) {
        // The second row of pixels in each strip, away from its edges.
        const UINT y = static_cast<UINT>(r.y) + 1;
        int between = 0;
        for (UINT x = 16; x < 32; ++x) {
            const std::uint32_t c = p.at(x, y) & 0xFF;
            // Counts the greys, comparing only the blue channel, which is enough as the texels are
            // black and white.
            between += c != 0 && c != 0xFF;
        }
        SCOPED_TRACE(r.y);
        if (r.filter == D3DTEXF_POINT) {
            EXPECT_EQ(between, 0);
            EXPECT_EQ(p.at(16, y), 0xFF000000u);
            EXPECT_EQ(p.at(31, y), 0xFFFFFFFFu);
        } else {
            // Linear sampling mixes between the two texel centres, which lie 8 pixels apart, so
            // about 8 greys are expected; 6 leaves room for the precision of the driver.
            EXPECT_GE(between, 6);
        }
    }
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlPixelTest, CaptureTellsEachClearAndDrawAsSentToOpenGL)
{
    const std::uint32_t texels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                     0xFF000000, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF};
    // Made before the capture starts. Its 4 x 2 size differs from that of the back buffer, so the
    // two cannot be confused in the capture.
    IDirect3DTexture9* t = MakeTexture(4, 2, D3DFMT_A8R8G8B8, texels, 16);
    d3d9sim::GlCapture capture;
    // The backend writes into the local object from here until the call with nullptr, which has to
    // come before the object goes out of scope.
    ASSERT_TRUE(d3d9sim::CaptureBackend(dev_, &capture));
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    dev_->SetTexture(0, t);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const TexturedVertex v[4] = {{10, 10, 0.5f, 1, 0x80FFFFFF, 0, 0},
                                 {30, 10, 0.5f, 1, 0x80FFFFFF, 1, 0},
                                 {10, 30, 0.5f, 1, 0x80FFFFFF, 0, 1},
                                 {30, 30, 0.5f, 1, 0x80FFFFFF, 1, 1}};
    ASSERT_EQ(dev_->SetFVF(kTexturedFvf), D3D_OK);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    ASSERT_TRUE(d3d9sim::CaptureBackend(dev_, nullptr));
    // Stopped: nothing more goes in.
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);

    // One clear and one draw. The state calls between them make no steps of their own, and the
    // draw after the stop is not counted.
    ASSERT_EQ(capture.steps.size(), 2u);
    const d3d9sim::GlCapture::Step& clear = capture.steps[0];
    EXPECT_TRUE(clear.clear);
    EXPECT_EQ(clear.clearFlags, DWORD{D3DCLEAR_TARGET});
    EXPECT_FLOAT_EQ(clear.clearColor[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(clear.clearColor[2], 0x99 / 255.0f);
    const d3d9sim::GlCapture::Step& draw = capture.steps[1];
    EXPECT_FALSE(draw.clear);
    // Steps name their textures by index into one shared list, so the same index means that both
    // went to the same target. -1 stands for none, which is why the index is checked before it is
    // used.
    EXPECT_EQ(draw.color, clear.color);
    // The back buffer: the device's 640 x 480.
    ASSERT_GE(draw.color, 0);
    EXPECT_EQ(capture.textures[static_cast<std::size_t>(draw.color)].width, 640u);
    EXPECT_EQ(capture.textures[static_cast<std::size_t>(draw.color)].height, 480u);
    // The list of programs holds one entry, as a single draw was captured; both of its sources
    // must contain a main function.
    ASSERT_EQ(capture.programs.size(), 1u);
    EXPECT_NE(capture.programs[0].vertex.find("void main"), std::string::npos);
    EXPECT_NE(capture.programs[0].pixel.find("void main"), std::string::npos);
    ASSERT_GE(draw.textures[0], 0);
    const d3d9sim::GlCapture::Texture& shape = capture.textures[static_cast<std::size_t>(draw.textures[0])];
    EXPECT_EQ(shape.internalFormat, std::uint32_t{GL_RGBA8});
    EXPECT_EQ(shape.width, 4u);
    EXPECT_EQ(shape.height, 2u);
    EXPECT_EQ(shape.levels, 1u);
    EXPECT_EQ(draw.textures[1], -1);
    EXPECT_TRUE(draw.state.blend);
    // The Direct3D factors set above in the terms of OpenGL: source alpha and one minus source
    // alpha.
    EXPECT_EQ(draw.state.blendSrc, std::uint32_t{GL_SRC_ALPHA});
    EXPECT_EQ(draw.state.blendDst, std::uint32_t{GL_ONE_MINUS_SRC_ALPHA});
    EXPECT_FALSE(draw.state.depthTest);
    EXPECT_EQ(draw.state.viewport[2], 640);
    EXPECT_EQ(draw.state.viewport[3], 480);
    EXPECT_EQ(draw.mode, std::uint32_t{GL_TRIANGLE_STRIP});
    // A strip of two triangles takes four vertices. The index type is 0 because the draw had no
    // indices.
    EXPECT_EQ(draw.count, 4);
    EXPECT_EQ(draw.indexType, 0u);
    ASSERT_EQ(draw.streams.size(), 1u);
    EXPECT_EQ(draw.streams[0].stride, sizeof v[0]);
    const auto* given = reinterpret_cast<const std::uint8_t*>(v);
    // The bytes must equal the array passed in, all four vertices of 28 bytes, with nothing
    // converted on the way.
    EXPECT_EQ(draw.streams[0].bytes, std::vector<std::uint8_t>(given, given + sizeof v));
    // Position, colour and texture coordinates where the vertex has them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> offsets;  // type, offset
    for (const auto& a : draw.attributes) offsets.emplace_back(a.type, a.offset);
    // The offsets follow the fields of TexturedVertex: four floats, then four colour bytes at 16,
    // then the texture coordinates at 20.
    EXPECT_EQ(offsets, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                           {GL_FLOAT, 0}, {GL_UNSIGNED_BYTE, 16}, {GL_FLOAT, 20}}));
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST(GlBackendChoice, TheEnvironmentOrTheProfileChoosesTheNullBackend)
{
    // The objects alive before the test; the same count at the end shows that the devices made
    // here were fully released.
    const long baseline = d3d9sim::LiveObjectCount();
    // Makes a small device with the given backend name in the profile and returns what the backend
    // calls itself. The profile is set for the whole process, so it must be in place before
    // Direct3DCreate9 and is put back when the test ends.
    auto backendOf = [](const std::string& fromProfile) {
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.backend = fromProfile;
        d3d9sim::SetDeviceProfile(profile);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = WindowedParameters(64, 64);
        IDirect3DDevice9* dev = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), 0x44, &pp, &dev), D3D_OK);
        const std::string name = dev ? d3d9sim::BackendDescription(dev) : "";
        if (dev) dev->Release();
        d3d->Release();
        return name;
    };
    ::setenv("RYO_D3D9_BACKEND", "null", 1);
    // The profile names no backend here, so the variable alone makes the choice. It is removed
    // before the next call, where the profile has to make it.
    EXPECT_EQ(backendOf(""), "null");
    ::unsetenv("RYO_D3D9_BACKEND");
    EXPECT_EQ(backendOf("null"), "null");
    // With neither set, the result depends on the machine: OpenGL where a context can be made,
    // else the null backend. Both are accepted, but a backend that is not null must name OpenGL.
    const std::string chosen = backendOf("");
    if (chosen != "null") {
        EXPECT_NE(chosen.find("OpenGL"), std::string::npos) << chosen;
    }
    d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    EXPECT_EQ(d3d9sim::LiveObjectCount(), baseline);
}

}  // namespace
}  // namespace d3d9test
